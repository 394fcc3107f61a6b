/*
 * Helpers for link parameters and the texts and bytes around them: filling a connection request,
 * naming codes, building HTTP header lines, converting IPv4 addresses and endpoints, and reading
 * or writing big-endian numbers. The functions share constant tables but no changing state, so
 * they can be called in any order. Codes outside a name table give an empty text instead of an
 * error. The byte routines take bare pointers and leave it to the caller to provide enough bytes.
 */
#include "kernel/lib/link_params.h"

#include <array>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"

namespace {

// Dictionary texts of the protocol modes ("Automatic", "Master", "Slave").
constexpr std::array<uint32_t, 3> kProtocolModeTextIds = {
    kTextProtocolModeAuto, kTextProtocolModeMaster, kTextProtocolModeSlave};

// These names have no dictionary entry; they are the same in every language.
constexpr std::array<std::string_view, 5> kConnectionModeNames = {
    "---", "Customer", "Multi-Server", "Mono-Server", "Server Agent"};
// The position in the table is the code, so a new name goes at the end.
constexpr std::array<std::string_view, 8> kSendStateNames = {
    "---", "To Send", "Sending", "Sent", "TimeOut", "Unknown", "Parameters", "Full"};

// One bit for each protocol number from 0 to kProtocolNumberMax. A maximum of 3, for example,
// would give (1 << 4) - 1, binary 1111.
constexpr TProtocolSet kAllProtocols = (TProtocolSet{1} << (kProtocolNumberMax + 1)) - 1;

template <size_t N>
std::string NameOf(const std::array<std::string_view, N>& names, int32_t code) {
  // The negative test must come before the cast, which would turn -1 into a huge index.
  if (code < 0 || static_cast<size_t>(code) >= N) return {};
  return std::string(names[static_cast<size_t>(code)]);
}

}  // namespace

// ---- link-parameter record ----

void ClearCnxRequest(TCnxRequest& record) { record = TCnxRequest(); }

// logon_text, password and login come in this order and share one type, so swapped arguments still
// compile.
void InitCnxRequest(int32_t net_class_id, uint8_t protocol_number, std::string_view identity,
                    TCnxRequest& record, uint8_t station_type, uint8_t connection_mode,
                    std::string_view logon_text, std::string_view password,
                    std::string_view login) {
  // Starts from the defaults, so nothing from an earlier use of the record survives in a field not
  // set below.
  ClearCnxRequest(record);
  record.NetClassId = net_class_id;
  record.ProtocolNumber = protocol_number;
  record.Identity = Cut(identity, kCnxIdentityMax);
  record.Login = Cut(login, kCnxLoginMax);
  record.Password = Cut(password, kCnxPasswordMax);
  record.LogonText = Cut(logon_text, kCnxLogonTextMax);
  record.ConnectionMode = connection_mode;
  record.StationType = station_type;
}

// 0 means refused, but number 0 also returns 0, so the result alone does not tell them apart. An
// empty allowed set means no restriction. With allowed = binary 110, number 2 returns 2 and number
// 3 returns 0.
uint8_t CheckProtocolNumber(int32_t number, TProtocolSet allowed) {
  // Must precede the shift below, which is undefined for a negative count.
  if (number < 0 || number > kProtocolNumberMax) return 0;
  if (allowed != 0 && (allowed >> number & 1) == 0) return 0;
  return static_cast<uint8_t>(number);
}

// Bits above kProtocolNumberMax are ignored. An empty set meets nothing here, whereas
// CheckProtocolNumber takes it as no restriction.
bool ProtocolSetsMeet(TProtocolSet a, TProtocolSet b) { return (a & b & kAllProtocols) != 0; }

uint8_t ClampProtocolMode(int32_t value) {
  return static_cast<uint8_t>(ClampInt(value, kProtocolModeAuto, kProtocolModeSlave));
}

std::string ProtocolModeText(int32_t mode) {
  if (mode < 0 || mode > kProtocolModeSlave) return {};
  return std::string(GetLangText(kProtocolModeTextIds[static_cast<size_t>(mode)]));
}

std::string ConnectionModeText(int32_t mode) { return NameOf(kConnectionModeNames, mode); }

std::string StationTypeText(int32_t type) {
  if (type < 0 || type > 254) return {};
  // Fields are counted from 1, hence type + 1: type 0 is the first name in the dictionary text.
  return StrField(GetLangText(kTextStationTypeNames), type + 1, '|');
}

std::string SendStateText(int32_t state) { return NameOf(kSendStateNames, state); }

// ---- HTTP texts ----

namespace {

// The type of a content code, with the charset parameter for the text
// kinds; closed: the parameter ends with ';' (the mail form).
std::string TypeLine(int32_t content, int32_t charset, bool closed) {
  struct TType {
    std::string_view mime;
    bool text;
  };
  // Content codes start at 1 and follow the order of this table. The flag decides whether a
  // charset parameter is added.
  static constexpr std::array<TType, 13> kTypes = {{
      {"application/octet-stream", false},
      {"text/plain", true},
      {"image/*", false},
      {"text/html", true},
      {"image/gif", false},
      {"image/png", false},
      {"image/vnd.microsoft.icon", false},
      {"image/jpeg", false},
      {"application/javascript", true},
      {"application/json", true},
      {"text/css", true},
      {"audio/mpeg", false},
      {"audio/wav", false},
  }};
  if (content < 1 || content > static_cast<int32_t>(kTypes.size())) return {};
  const TType& t = kTypes[static_cast<size_t>(content - 1)];
  std::string line = "Content-Type: ";
  line += t.mime;
  if (!t.text) return line;
  std::string suffix = CharsetSuffix(charset);
  // CharsetSuffix ends with ';', which the HTTP form drops: content 2 with charset 3 gives
  // "Content-Type: text/plain; charset=utf-8". An unknown charset gives an empty suffix, and
  // pop_back on an empty string is undefined, hence the test.
  if (!closed && !suffix.empty()) suffix.pop_back();
  return line + suffix;
}

}  // namespace

std::string ContentTypeLine(int32_t content, int32_t charset) {
  return TypeLine(content, charset, true);
}

std::string HttpContentTypeLine(int32_t content, int32_t charset) {
  return TypeLine(content, charset, false);
}

std::string_view CharsetName(int32_t charset) {
  static constexpr std::array<std::string_view, 5> kNames = {
      "ascii", "windows-1252", "utf-8", "iso-8859-1", "iso-8859-15"};
  // Charset codes count from 1, so 0 and unknown codes give an empty view. The views point at
  // literals and stay valid.
  if (charset < 1 || charset > static_cast<int32_t>(kNames.size())) return {};
  return kNames[static_cast<size_t>(charset - 1)];
}

std::string CharsetSuffix(int32_t charset) {
  const std::string_view name = CharsetName(charset);
  if (name.empty()) return {};
  return "; charset=" + std::string(name) + ";";
}

std::string_view ContentEncodingLine(int32_t encoding) {
  switch (encoding) {
    case kContentEncodingGzip: return "content-encoding: gzip";
    case kContentEncodingDeflate: return "content-encoding: deflate";
    case kContentEncodingGzip2: return "content-encoding: gzip2";
    default: return {};
  }
}

// ---- IPv4 and endpoints ----

bool IPSameNet(uint32_t a, uint32_t b, uint32_t mask) {
  // A broadcast address on either side matches whatever the mask; a mask of 0 matches any two
  // addresses.
  return (a & mask) == (b & mask) || IsBroadcastIP(a) || IsBroadcastIP(b);
}

uint32_t DefaultNetMask(uint32_t a) {
  const uint32_t first = a >> 24;
  if (first < 128) return 0xFF000000u;
  if (first < 192) return 0xFFFF0000u;
  return 0xFFFFFF00u;
}

std::string IPToText(uint32_t a) {
  std::string text;
  // The first number is the top byte of the value: 0xC0A80001 reads 192.168.0.1.
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (shift != 24) text.push_back('.');
    text += IntToText(static_cast<int32_t>(a >> shift & 0xFF));
  }
  return text;
}

uint32_t TextToIP(std::string_view text) {
  uint32_t a = 0;
  // Each field pushes the earlier ones up by a byte, so the first ends on top, the order IPToText
  // expects.
  for (int k = 1; k <= 4; ++k) a = a << 8 | TextToByteClamp(StrField(text, k, '.'));
  return a;
}

void ClearEndpointPair(TIPEndpointPair& pair) { pair = TIPEndpointPair(); }

std::string EndpointToText(const TIPEndpoint& e) {
  return IPToText(e.Address) + ":" + IntToText(e.Port);
}

TIPEndpoint TextToEndpoint(std::string_view text) {
  TIPEndpoint e;
  e.Address = TextToIP(StrBeforeChar(text, ':'));
  e.Port = TextToWordClamp(StrAfterChar(text, ':'));
  return e;
}

bool SameEndpoint(const TIPEndpoint& a, const TIPEndpoint& b) {
  return a.Address == b.Address && a.Port == b.Port;
}

bool EndpointEqual(const TIPEndpoint& a, const TIPEndpoint& b) { return SameEndpoint(a, b); }

bool EndpointSet(const TIPEndpoint& e) { return e.Address != 0 || e.Port != 0; }

// ---- big-endian numbers ----

uint16_t ReadWordBE(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

uint32_t ReadDWordBE(const uint8_t* p) {
  // The bytes are widened before the shift; as a plain int, a first byte of 0x80 or more would not
  // fit when shifted by 24.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The same four bytes read as two's complement: FF FF FF FE gives -2.
int32_t ReadLongBE(const uint8_t* p) { return static_cast<int32_t>(ReadDWordBE(p)); }

void WriteWordBE(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
}

void WriteDWordBE(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

// The cast keeps the bit pattern, so ReadLongBE gets the negative number back.
void WriteLongBE(uint8_t* p, int32_t value) { WriteDWordBE(p, static_cast<uint32_t>(value)); }

// ---- reply codes ----

uint16_t ReplyCode3(std::string_view line) {
  // A code must stand alone or be followed by a space: "250 OK" and "250" pass, while "250-OK",
  // the form of a continued reply line in SMTP, gives 0.
  if (line.size() < 3 || (line.size() > 3 && line[3] != ' ')) return 0;
  return TextToWordClamp(line.substr(0, 3));
}
