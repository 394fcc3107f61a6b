/*
 * Writes the store's keys as text, one line per record, and reads such text or fixed-size binary
 * records back into the store. ImportKeyList cuts the text at each CR and hands the pieces to
 * ImportLine, which pulls the fields in order through TLineFields, finds or adds the record and
 * overwrites what the line supplies. ExportKeyList emits its fields in that same order, so the two
 * must change together. ImportKeyRecords copies records by byte offset instead. Imports change the
 * store's records in place.
 */
#include "terminals/keys/key_list.h"

#include <algorithm>
#include <cstring>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "terminals/keys/key_box.h"
#include "terminals/keys/key_constants.h"
#include "terminals/keys/key_texts.h"

namespace {

constexpr int kDateDigits = 8;  // YYYYMMDDhhmmss
constexpr size_t kFieldMax = 255;

// Skips spaces, stops at the first other non-digit and sticks at 4294967295 instead of wrapping:
// "1 200x5" gives 1200, an empty text 0.
uint32_t ReadUnsigned(std::string_view text) {
  uint64_t n = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    n = std::min<uint64_t>(n * 10 + uint64_t(c - '0'), 0xFFFFFFFFu);
  }
  return uint32_t(n);
}

// The fields of one line, each cut at 255 characters; "ended" tells
// whether a separator followed the field.
struct TField {
  std::string_view Text;
  bool Ended = false;
};

class TLineFields {
 public:
  TLineFields(std::string_view line, char sep) : line_(line), sep_(sep) {}
  TField Next() {
    TField f;
    // Past the last field pos_ is size + 1, so further calls answer empty fields with Ended false;
    // ImportLine can ask for all its fields on a short line.
    if (pos_ > line_.size()) return f;
    size_t end = line_.find(sep_, pos_);
    f.Ended = end != std::string_view::npos;
    if (!f.Ended) end = line_.size();
    f.Text = line_.substr(pos_, std::min(end - pos_, kFieldMax));
    // Moves past the real separator, not past the cut, so the tail of an overlong field is dropped
    // and does not shift the next ones.
    pos_ = end + 1;
    return f;
  }

 private:
  std::string_view line_;
  char sep_;
  size_t pos_ = 0;
};

std::string Cut(std::string_view text) { return std::string(text.substr(0, kKeyTextMax)); }

void ImportLine(TEKeyBox& box, std::string_view line, const TKeyImportOptions& options,
                bool& any) {
  TLineFields fields(line, options.Semicolon ? ';' : '\t');
  std::string code = CleanKeyCode(fields.Next().Text);
  // Where the command is not obeyed the line is the key "CLEAR": the list
  // of a store holding that key then reads back whole.
  if (code == "[CLEAR]" && options.AllowClear) {
    box.Clear();
    return;
  }
  // Drops blank lines and "[]"; without this the bracket cut below would start past the end of an
  // empty code.
  if (code.size() <= 2) return;
  const TField label = fields.Next();
  const TField groups = fields.Next();
  const TField birth = fields.Next();
  // Tested on the fourth field because the first three captions are translated and change with the
  // language.
  if (KeyTextEqual(birth.Text, "GMTBirthTime")) return;  // the header line
  const TField dead = fields.Next();
  const TField count = fields.Next();
  const TField limit = fields.Next();
  const TField status = fields.Next();
  const TField kind_text = fields.Next();
  const TField roles = fields.Next();
  const TField pin = fields.Next();
  const uint8_t kind = KeyKindFromText(kind_text.Text);
  // The code is written between brackets.
  code = code.substr(1, code.size() - 2);
  TEKeyRecord* key = box.FindExact(code, kind);
  if (key == nullptr || !key->InUse()) key = box.AddKey(code, kind, false);
  if (key == nullptr) return;  // the store is full
  any = true;
  // From here an empty field means "leave as it is", so a short line updates a known key partly.
  if (!label.Text.empty()) key->Label = Cut(label.Text);
  if (!birth.Text.empty()) key->GMTBirthTime = ParseSecs(birth.Text, kDateDigits);
  if (!dead.Text.empty()) key->GMTDeadTime = ParseSecs(dead.Text, kDateDigits);
  if (!count.Text.empty()) key->KeyUseCount = ReadUnsigned(count.Text);
  if (!limit.Text.empty()) key->KeyUseLimit = ReadUnsigned(limit.Text);
  if (!status.Text.empty()) key->KeyStatus = KeyStatusFromText(status.Text);
  if (!roles.Text.empty()) key->KeyApplic = KeyApplicFromText(roles.Text);
  if (!pin.Text.empty()) key->KeyPIN = Cut(pin.Text);
  // Ranges end with ";" in the TAB form, with "|" in the csv form.
  if (groups.Ended) key->Groups = AttribSetFromString(groups.Text, !options.Semicolon);
  key->KeyKind = kind;
}

// Built byte by byte, so neither the host's byte order nor the alignment matters: 05 01 00 00
// gives 261.
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string Counted(const uint8_t* p) {
  const size_t n = std::min<size_t>(p[0], kKeyTextMax);
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

}  // namespace

std::string ExportKeyList(TEKeyBox& box, const TKeyListOptions& options) {
  const char sep = options.Semicolon ? ';' : '\t';
  std::string out;
  out.reserve(size_t(box.Count()) * 128 + 128);
  const std::string headers[] = {Lang(kTextKeyListCode), Lang(kTextKeyListLabel),
                                 Lang(kTextKeyListGroups), "GMTBirthTime", "GMTDeadTime",
                                 "KeyUseCount", "KeyUseLimit", "KeyStatus", "KeyKind",
                                 "KeyApplic", "KeyPIN", "KeyOwner"};
  for (size_t i = 0; i < std::size(headers); ++i) {
    if (i != 0) out += sep;
    out += headers[i];
  }
  out += "\r\n";
  for (int32_t slot = 1; slot <= box.HighWater(); ++slot) {
    const TEKeyRecord* key = box.GetKey(slot);
    if (key == nullptr || key->KeyStatus == kKeyObsolete) continue;
    if (options.ZoneOnly) {
      const bool in_zone = options.ZoneExists != nullptr ? options.ZoneExists(key->PresenceZone)
                                                         : key->PresenceZone != 0;
      if (!in_zone) continue;
    }
    // The order must match the headers above. AttribSetText takes true for the "|" form, while
    // AttribSetFromString takes true for the ";" form, hence the negation in ImportLine.
    const std::string fields[] = {"[" + key->Code + "]",
                                  key->Label,
                                  AttribSetText(key->Groups, kAttribMemberCount, options.Semicolon),
                                  FormatSecs(key->GMTBirthTime, kDateDigits),
                                  FormatSecs(key->GMTDeadTime, kDateDigits),
                                  std::to_string(key->KeyUseCount),
                                  std::to_string(key->KeyUseLimit),
                                  std::string(KeyStatusText(key->KeyStatus)),
                                  KeyKindName(key->KeyKind),
                                  KeyApplicText(key->KeyApplic),
                                  options.WithPins ? key->KeyPIN : std::string(),
                                  std::string()};
    for (size_t i = 0; i < std::size(fields); ++i) {
      if (i != 0) out += sep;
      out += fields[i];
    }
    out += "\r\n";
  }
  return out;
}

bool ImportKeyList(TEKeyBox& box, std::string_view text, const TKeyImportOptions& options) {
  bool any = false;
  size_t pos = 0;
  while (pos < text.size()) {
    // Cutting at CR alone leaves the LF at the head of the next line's code field; the LF after
    // the last CR makes a line too short to be a key.
    size_t end = text.find('\r', pos);
    // A last line without CR is read too: files saved by hand often lack it.
    if (end == std::string_view::npos) end = text.size();
    ImportLine(box, text.substr(pos, end - pos), options, any);
    pos = end + 1;
  }
  return any;
}

bool ImportKeyRecords(TEKeyBox& box, std::string_view stream) {
  if (stream.size() < 2) return true;
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  if (bytes[0] != 0 || bytes[1] != 0) return false;
  bool ok = true;
  // A tail shorter than a record is ignored and does not make the answer false.
  for (size_t at = 2; at + kLegacyKeyRecordSize <= stream.size(); at += kLegacyKeyRecordSize) {
    const uint8_t* r = bytes + at;
    TEKeyRecord* key = box.FindOrAddKey(Counted(r), r[209]);
    if (key == nullptr) {
      // Later records are still tried.
      ok = false;
      continue;
    }
    key->Code = CleanKeyCode(Counted(r));
    key->Label = Counted(r + 32);
    key->Groups = AttribSetFromBytes(r + 64);
    key->GMTBirthTime = int32_t(Le32(r + 192));
    key->GMTDeadTime = int32_t(Le32(r + 196));
    key->KeyUseCount = Le32(r + 200);
    key->KeyUseLimit = Le32(r + 204);
    // A record of status 0 frees the slot, as the stored bytes say.
    key->KeyStatus = r[208];
    // A status byte beyond the known ones must not enable a key, so it is stored as disabled.
    if (r[208] > kKeyObsolete) key->KeyStatus = kKeyDisabled;
    key->KeyKind = r[209];
    key->KeyApplic = r[210];
    // The record has no PIN field, so a key already in the store loses its PIN here, unlike with
    // the text import.
    key->KeyPIN.clear();
  }
  // Statuses were written straight into the records, so the store recounts once after the loop,
  // even when a record found no room.
  box.Recount();
  return ok;
}
