#include "kernel/lib/vep_record.h"

#include <array>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

namespace {

constexpr std::array<std::string_view, kVepCmdMax + 1> kVepCmdNames = {
    "",       "BP",     "VID",       "GF",      "PF",    "PTSyn",  "PTPAR",  "PTVAL", "EVENT",
    "VCASyn", "VCANew", "VCACancel", "VCAData", "BSSch", "BSData", "BSDSyn", "VRV",
};

constexpr std::string_view kCodingLetters = "NRHB";

// The value of attribute name in the tag: a blank, the name, "=" and a
// double quote, then the text up to the next double quote. Matches inside
// another attribute's quoted value are skipped, so a value cannot pass for
// an attribute. Empty when absent, unterminated or empty.
std::string_view FindAttr(std::string_view tag, std::string_view name) {
  bool in_quote = false;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (tag[i] == '"') {
      in_quote = !in_quote;
      continue;
    }
    if (in_quote || tag[i] != ' ' || tag.substr(i + 1, name.size()) != name) continue;
    const size_t eq = i + 1 + name.size();
    if (tag.substr(eq, 2) != "=\"") continue;
    const size_t start = eq + 2;
    const size_t end = tag.find('"', start);
    if (end == std::string_view::npos) return {};
    return tag.substr(start, end - start);
  }
  return {};
}

}  // namespace

std::string_view VepCmdName(uint8_t cmd) { return cmd <= kVepCmdMax ? kVepCmdNames[cmd] : ""; }

uint8_t VepCmdFromName(std::string_view name) {
  if (name.empty()) return 0;
  for (uint8_t cmd = 1; cmd <= kVepCmdMax; ++cmd) {
    if (StrSameText(name, kVepCmdNames[cmd])) return cmd;
  }
  return 0;
}

std::string VepAttrText(std::string_view text, size_t limit) {
  std::string out = Cut(text, std::min(limit, kShortTextMax));
  for (char& c : out) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 32 || b > 126 || c == '"') c = '_';
  }
  if (!out.empty() && out.back() == '.') out.back() = '_';
  return out;
}

bool TBuffer::AppendVepTag(const VepRecord& record) {
  const std::string id = Cut(StrAlnumOnly(record.ID), kVepIdMax);
  if (id.empty()) return false;
  const bool has_data = record.Data != nullptr && record.Data->Count() > 0;
  // "R" data would be refused by every reader; other codings are unknown.
  if (has_data && record.Coding != kVepCodingNone && record.Coding != kVepCodingHex &&
      record.Coding != kVepCodingBase64) {
    return false;
  }
  std::string tag = "\r<VEP CMD=\"";
  tag += VepCmdName(record.Cmd);
  tag += "\" ID=\"" + id + "\"";
  if (!record.St.empty()) tag += " ST=\"" + VepAttrText(record.St, kVepStMax) + "\"";
  if (!record.Arg.empty()) tag += " ARG=\"" + VepAttrText(record.Arg, kVepArgMax) + "\"";

  std::unique_ptr<TBuffer> copy;
  const TBuffer* coded = record.Data;
  if (has_data) {
    // A copy also when the data is this buffer, which the appends change.
    if (record.Coding != kVepCodingNone || record.Data == this) {
      copy = record.Data->Clone();
      if (copy == nullptr) return false;
      const bool ok = record.Coding == kVepCodingHex      ? copy->HexEncode()
                      : record.Coding == kVepCodingBase64 ? copy->Base64Encode()
                                                          : true;
      if (!ok) return false;
      coded = copy.get();
    }
    tag += " DATA=\"" + CardinalToText(coded->Count()) + "|" + kCodingLetters[record.Coding] +
           "|\"";
  }
  tag += "/>";
  const uint32_t old_count = FCount;
  if (!AppendStr(tag) || (has_data && !AppendBuffer(coded))) {
    SetLength(old_count, false);  // shrinking back never fails
    return false;
  }
  return true;
}

TBuffer::TVepParse TBuffer::ParseVepTag(VepRecord& record) {
  // Without a buffer of its own the record cannot take data: refused before
  // anything is read.
  if (record.Data == nullptr || record.Data == this) return TVepParse::kFailed;
  record.ID.clear();
  record.Cmd = 0;
  record.St.clear();
  record.Arg.clear();
  record.Coding = kVepCodingNone;
  record.Data->Clear();

  const auto fail = [this] {
    FPosition = FCount;
    return TVepParse::kFailed;
  };
  uint32_t start;
  if (!FindStr("<VEP", FPosition, false, start)) return fail();
  uint32_t close;
  if (!FindByte('>', start, close)) {
    // Cut off before its ">": wait for more bytes, unless it is already too
    // long to be a tag.
    return FCount - start > kVepTagMax ? fail() : TVepParse::kIncomplete;
  }
  if (close - start + 1 > kVepTagMax) return fail();
  const std::string_view tag = View().substr(start, close - start + 1);

  record.ID = Cut(StrAlnumOnly(FindAttr(tag, "ID")), kVepIdMax);
  record.Cmd = VepCmdFromName(FindAttr(tag, "CMD"));
  record.St = Cut(FindAttr(tag, "ST"), kVepStMax);
  record.Arg = Cut(FindAttr(tag, "ARG"), kVepArgMax);
  const std::string_view data_attr = FindAttr(tag, "DATA");
  const size_t bar = data_attr.find('|');
  const uint32_t length = static_cast<uint32_t>(DigitsToInt(data_attr.substr(0, bar)));
  if (length > 0) {
    // Data of a coding not named, or named by a letter not known, cannot be
    // told from what follows it: the reading ends there.
    if (bar == std::string_view::npos || bar + 1 >= data_attr.size()) return fail();
    switch (data_attr[bar + 1]) {
      case 'N': record.Coding = kVepCodingNone; break;
      case 'B': record.Coding = kVepCodingBase64; break;
      case 'H': record.Coding = kVepCodingHex; break;
      case 'R': record.Coding = kVepCodingR; break;
      default: return fail();
    }
  }

  const uint32_t data_start = close + 1;
  if (length > 0) {
    if (record.Coding == kVepCodingR) return fail();
    // Too few bytes yet: the record is read again once the rest is in.
    if (FCount - data_start < length) return TVepParse::kIncomplete;
    if (!record.Data->AppendBytes(FData + data_start, length)) return fail();
    if (record.Coding == kVepCodingHex && !record.Data->HexDecode()) return fail();
    if (record.Coding == kVepCodingBase64 && !record.Data->Base64Decode()) return fail();
  }
  FPosition = data_start + length;
  return TVepParse::kDone;
}
