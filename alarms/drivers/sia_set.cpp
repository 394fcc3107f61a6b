/*
 * Moves a member's SIA codes between three forms: TSiaCodes, the 9-byte record in the member list,
 * and the tab-separated fields of a stored list line. Reading and writing a line both go through
 * Codes and SetCodes, which use Unpack and Pack on the record. SetCodes normalises both codes
 * first, so the records it writes hold codes of exactly two characters.
 */
#include "alarms/drivers/sia_set.h"

#include <algorithm>
#include <cstring>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

BRIXY_NOD_CLASS_DEFINE(TNodSetSIA, TNodSet)

namespace {

using TRecord = uint8_t[kSiaMemberBytes];

// Writes a length byte and two characters, with unused places zeroed: "BA" becomes 2, 'B', 'A'.
void PutCode(uint8_t* at, const std::string& code) {
  at[0] = uint8_t(std::min<size_t>(code.size(), 2));
  at[1] = at[0] > 0 ? uint8_t(code[0]) : 0;
  at[2] = at[0] > 1 ? uint8_t(code[1]) : 0;
}

std::string GetCode(const uint8_t* at) {
  return std::string(reinterpret_cast<const char*>(at + 1), std::min<uint8_t>(at[0], 2));
}

void Pack(const TSiaCodes& c, TRecord& r) {
  r[0] = c.selected ? 1 : 0;
  PutCode(r + 1, c.alarm);
  PutCode(r + 4, c.restore);
  // Low byte first: zone 300 is stored as 44, 1 and read back as 44 + 256.
  r[7] = uint8_t(c.zone & 0xFF);
  r[8] = uint8_t(c.zone >> 8);
}

TSiaCodes Unpack(const TRecord& r) {
  TSiaCodes c;
  c.selected = r[0] != 0;
  c.alarm = GetCode(r + 1);
  c.restore = GetCode(r + 4);
  c.zone = uint16_t(r[7] | (r[8] << 8));
  return c;
}

}  // namespace

std::string SiaStoredCode(std::string_view code, bool restore) {
  if (code.size() == 2) return std::string(code);
  return restore ? "UR" : "UA";
}

std::unique_ptr<TObjList> TNodSetSIA::CreateMemberList() { return std::make_unique<TObjListSIA>(); }

bool TNodSetSIA::Codes(const TNod* node, TSiaCodes& codes) const {
  codes = TSiaCodes{};
  TRecord r = {};
  if (MemberList() == nullptr || !MemberList()->GetData(node, r)) return false;
  // A member just added carries a zero record: the defaults.
  if (r[1] == 0 && r[4] == 0) return true;
  codes = Unpack(r);
  return true;
}

bool TNodSetSIA::SetCodes(const TNod* node, const TSiaCodes& codes) {
  TRecord r = {};
  TSiaCodes stored = codes;
  stored.alarm = SiaStoredCode(codes.alarm, false);
  stored.restore = SiaStoredCode(codes.restore, true);
  Pack(stored, r);
  return MemberList() != nullptr && MemberList()->SetData(node, r);
}

void TNodSetSIA::WriteMemberData(TNod* node, TBuffer& buffer) {
  TSiaCodes c;
  // The result may be ignored: for a non-member Codes has already put the defaults in c.
  Codes(node, c);
  buffer.AppendStr("\t" + c.alarm + "\t" + c.restore + "\t" + IntToText(c.zone));
}

void TNodSetSIA::ReadMemberData(TNod* node, std::string_view line) {
  TSiaCodes c;
  // Field 1 is the path. Cutting to two characters comes before the check, so "BAX" in a line is
  // read as "BA", while SetCodes given "BAX" stores "UA".
  c.alarm = SiaStoredCode(StrField(line, 2, '\t').substr(0, 2), false);
  c.restore = SiaStoredCode(StrField(line, 3, '\t').substr(0, 2), true);
  c.zone = TextToWordClamp(StrField(line, 4, '\t'));
  SetCodes(node, c);
}
