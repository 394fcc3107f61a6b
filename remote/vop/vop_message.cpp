/*
 * Builds outgoing VOP messages as byte strings and takes received ones apart into a TVOPMessage.
 * Builders start from the header byte Begin makes, append their fields in wire order, and give up
 * with an empty string when a text or record cannot be encoded. Parsing walks the same order
 * through a TFieldReader, whose Cut flag stays set after a short read, so VOPParseMessage needs to
 * test it just once at the end. Record bytes pass through as an opaque tail. No state is kept
 * between calls.
 */
#include "remote/vop/vop_message.h"

#include <array>

#include "kernel/lib/vod.h"

namespace {

// Indexed by the header's four kind bits, so the order must follow TVOPKind and all 16 slots must
// be filled.
constexpr std::array<std::string_view, 16> kKindNames = {
    "VOP_?",          "VOP_ReadVOD",  "VOP_WriteVOD", "VOP_ReadValue", "VOP_WriteValue",
    "VOP_LinkStart",  "VOP_LinkValue", "VOP_LinkStop", "VOP_Ping",      "VOP_Edite",
    "VOP_Agent",      "VOP_Pong",     "VOP_LinkAck",  "VOP_RepValue",  "VOP_RepVOD",
    "VOP_Status"};

// Indexed by status code in TVOPStatus order; VOPStatusName takes its bound from this array's
// size.
constexpr std::array<std::string_view, 10> kStatusNames = {
    "VOP_Ok",        "VOP_Busy",      "VOP_NotFound",   "VOP_NotPermiss", "VOP_ErrSeq",
    "VOP_TooBig",    "VOP_TimeLimit", "VOP_FullSyncro", "VOP_ErrTrame",   "VOP_ErrProcess"};

// The empty first entry keeps each index equal to its command number, as commands start at 1.
constexpr std::array<std::string_view, 19> kCommandNames = {
    "",           "ChildCreate",      "Kill",           "Rename",           "Duplique",
    "MoveFirst",  "MovePrev",         "MoveNext",       "MoveLast",         "Changed",
    "GetClass",   "GetClassFamille",  "GetClassStructure", "GetValue",      "GetValueFamille",
    "GetValueStructure", "PutValue",  "PublicSet",      "PublicClear"};

// Appends a short text; false when it is too long to be one.
bool PutShort(std::string& out, std::string_view text) {
  // Tested before anything is appended, so a refused text leaves out unchanged. A longer size
  // would wrap in the single length byte: 256 would be sent as 0.
  if (text.size() > 255) return false;
  out += char(text.size());
  out.append(text);
  return true;
}

std::string Begin(uint8_t kind, uint8_t seq) { return std::string(1, char(VOPHeader(kind, seq))); }

// Encodes a copy, because the marks sent may differ from those of the caller's record. Callers
// take an empty result as the codec's refusal.
std::string ValueRecord(const TVODRecord& rec, uint8_t marks) {
  TVODRecord copy = rec;
  copy.Marks = marks;
  TVOD vod;
  if (!vod.AppendRecord(copy, false)) return {};
  return std::string(vod.View());
}

// Reads fields from the front of a payload; any read past the end sets
// Cut and gives an empty value.
struct TFieldReader {
  // A view into the message being parsed, so the reader must not outlive those bytes.
  std::string_view Rest;
  // Tells a field that really is 0 or empty from one that could not be read.
  bool Cut = false;

  uint8_t Byte() {
    if (Rest.empty()) return Fail(), 0;
    const uint8_t b = uint8_t(Rest[0]);
    Rest.remove_prefix(1);
    return b;
  }
  int32_t Le32() {
    if (Rest.size() < 4) return Fail(), 0;
    uint32_t v = 0;
    // Starts at the last byte and shifts down to the first: 4, 3, 2, 1 gives 0x01020304. The sum
    // stays unsigned until the final cast, which restores negative ids.
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(Rest[i]);
    Rest.remove_prefix(4);
    return int32_t(v);
  }
  std::string Short() {
    const size_t n = Byte();
    // A length larger than what is left counts as a cut: 5 followed by a single 'a' fails instead
    // of giving a shortened text.
    if (Cut || Rest.size() < n) return Fail(), std::string();
    std::string s(Rest.substr(0, n));
    Rest.remove_prefix(n);
    return s;
  }
  // Dropping the remaining bytes keeps later fields, and a Records tail, from being filled from a
  // wrong position.
  void Fail() {
    Cut = true;
    Rest = {};
  }
};

void ReadPing(TFieldReader& r, TVOPMessage& m) {
  m.Identity = r.Short();
  // Exactly two bytes after the identity mark the older form, and they are dropped unread. Three
  // bytes such as 1, 'u', 0 go on to be read as log-in "u" and no options.
  if (r.Rest.size() == 2) {
    m.Legacy = true;
    r.Rest = {};
    return;
  }
  m.Login = r.Short();
  m.Options = r.Short();
}

void ReadPong(TFieldReader& r, TVOPMessage& m) {
  m.Identity = r.Short();
  // Must come before the empty test: Fail also empties Rest, so a cut identity would otherwise
  // pass for an older Pong without status.
  if (r.Cut) return;
  if (r.Rest.empty()) {
    m.Legacy = true;
    return;
  }
  m.Status = r.Byte();
  m.HasStatus = true;
  // The size is taken after the status byte is consumed, so this asks for exactly one byte beyond
  // it. Status 0 with an extra byte is not Legacy, nor is status 1 alone.
  m.Legacy = r.Rest.size() == 1 && (m.Status == 1 || m.Status == 10);
  r.Rest = {};
}

}  // namespace

std::string VOPKindName(uint8_t kind) {
  std::string name(kKindNames[kind < 16 ? kind : 0]);
  // The longest name has 14 characters, so this pads and never cuts; a longer name added to the
  // table would be truncated.
  name.resize(15, ' ');
  return name;
}

std::string_view VOPStatusName(uint8_t status) {
  return status < kStatusNames.size() ? kStatusNames[status] : "?";
}

std::string_view VOPCommandName(uint8_t command) {
  return command < kCommandNames.size() ? kCommandNames[command] : "";
}

std::string VOPReadVOD(uint8_t seq, uint8_t flags, std::string_view path) {
  std::string m = Begin(kVOPReadVOD, seq);
  m += char(flags);
  return PutShort(m, path) ? m : std::string();
}

std::string VOPWriteVOD(uint8_t seq, uint8_t flags, std::string_view path, std::string_view records) {
  std::string m = Begin(kVOPWriteVOD, seq);
  m += char(flags);
  if (!PutShort(m, path)) return {};
  // The records carry no length of their own: they run to the end of the message, so nothing may
  // be appended after them.
  return m.append(records);
}

std::string VOPReadValue(uint8_t seq, std::string_view path) {
  std::string m = Begin(kVOPReadValue, seq);
  return PutShort(m, path) ? m : std::string();
}

std::string VOPWriteValue(uint8_t seq, std::string_view path, const TVODRecord& rec) {
  std::string m = Begin(kVOPWriteValue, seq);
  // Keeps the record's own marks, unlike VOPRepValue.
  const std::string record = ValueRecord(rec, rec.Marks);
  if (record.empty() || !PutShort(m, path)) return {};
  return m.append(record);
}

std::string VOPPing(uint8_t seq, std::string_view identity, std::string_view login,
                    std::string_view options) {
  std::string m = Begin(kVOPPing, seq);
  if (!PutShort(m, identity) || !PutShort(m, login) || !PutShort(m, options)) return {};
  return m;
}

std::string VOPEdite(uint8_t seq, uint8_t command, int32_t class_id, std::string_view path,
                     std::string_view argument) {
  std::string m = Begin(kVOPEdite, seq);
  m += char(command);
  // Low byte first, through uint32_t so that negative ids shift cleanly: -5 goes out as FB FF FF
  // FF.
  for (int i = 0; i < 4; ++i) m += char((uint32_t(class_id) >> (8 * i)) & 0xFF);
  if (!PutShort(m, path) || !PutShort(m, argument)) return {};
  return m;
}

std::string VOPAgent(uint8_t seq, uint8_t sub_kind, std::string_view path, std::string_view records) {
  std::string m = Begin(kVOPAgent, seq);
  m += char(sub_kind);
  if (!PutShort(m, path)) return {};
  return m.append(records);
}

std::string VOPPong(uint8_t seq, std::string_view identity, uint8_t status) {
  std::string m = Begin(kVOPPong, seq);
  if (!PutShort(m, identity)) return {};
  // The status is written even when it is 0, and nothing follows it, so ReadPong does not take
  // this form for Legacy.
  m += char(status);
  return m;
}

std::string VOPRepValue(uint8_t seq, const TVODRecord& rec) {
  const std::string record = ValueRecord(rec, kMarkFirst | kMarkLast);
  if (record.empty()) return {};
  return Begin(kVOPRepValue, seq) + record;
}

std::string VOPRepVOD(uint8_t seq, uint8_t flags, std::string_view records) {
  std::string m = Begin(kVOPRepVOD, seq);
  m += char(flags);
  return m.append(records);
}

std::string VOPStatusMessage(uint8_t seq, uint8_t status) {
  std::string m = Begin(kVOPStatus, seq);
  m += char(status);
  return m;
}

TVOPParse VOPParseMessage(std::string_view message, TVOPMessage& out) {
  // Clears whatever an earlier parse left, so one TVOPMessage can be reused, even when this
  // message is ignored.
  out = TVOPMessage();
  if (message.size() < 2) return TVOPParse::kIgnored;
  // Kind and Seq are set before any field is read, so they are usable after kMalformed, for
  // instance to number the reply.
  out.Kind = uint8_t(message[0]) >> 4;
  out.Seq = uint8_t(message[0]) & 0x0F;
  TFieldReader r{message.substr(1)};
  switch (out.Kind) {
    case kVOPReadVOD:
      out.Flags = r.Byte();
      out.Path = r.Short();
      break;
    case kVOPWriteVOD:
      out.Flags = r.Byte();
      out.Path = r.Short();
      // Copied without a look at the content; VOPRecordsWhole is the check for that.
      out.Records = r.Rest;
      break;
    case kVOPReadValue:
      out.Path = r.Short();
      break;
    case kVOPWriteValue:
      out.Path = r.Short();
      out.Records = r.Rest;
      break;
    case kVOPPing:
      ReadPing(r, out);
      break;
    case kVOPEdite:
      out.Command = r.Byte();
      out.ClassId = r.Le32();
      out.Path = r.Short();
      out.Argument = r.Short();
      break;
    case kVOPAgent:
      out.SubKind = r.Byte();
      out.Path = r.Short();
      out.Records = r.Rest;
      break;
    case kVOPPong:
      ReadPong(r, out);
      break;
    case kVOPRepValue:
      out.Records = r.Rest;
      break;
    case kVOPRepVOD:
      out.Flags = r.Byte();
      out.Records = r.Rest;
      break;
    case kVOPStatus:
      // Cannot fail here: the size test above leaves at least one byte after the header.
      out.Status = r.Byte();
      out.HasStatus = true;
      break;
    default:
      return TVOPParse::kIgnored;
  }
  // On kMalformed, the fields read before the cut keep their values and the later ones are empty
  // or zero. Surplus bytes are not an error.
  return r.Cut ? TVOPParse::kMalformed : TVOPParse::kOk;
}

// Without a colon the whole text is the user and the password is empty. The login view must not
// point into user, which is overwritten before the password is taken from login.
void VOPSplitLogin(std::string_view login, std::string& user, std::string& password) {
  const size_t colon = login.find(':');
  user = std::string(login.substr(0, colon));
  password = colon == std::string_view::npos ? std::string() : std::string(login.substr(colon + 1));
}

std::string VOPMaskedLogin(std::string_view login) {
  std::string user, password;
  VOPSplitLogin(login, user, password);
  // The stars are fixed, so they do not give away the password's length. "op:" comes out as "op",
  // its colon dropped.
  return password.empty() ? user : user + ":***";
}

// Walks the stream record by record up to its end; one record that cannot be skipped fails the
// whole, even if those before it were good.
bool VOPRecordsWhole(std::string_view records) {
  if (records.empty()) return true;
  TVOD stream;
  if (!stream.SetStr(records)) return false;
  while (stream.Position() < stream.Count()) {
    if (!stream.SkipRecord()) return false;
  }
  return true;
}
