// The shared vocabulary of links: the link-parameter record that says what a
// link is, protocol sets, HTTP content-type lines, IPv4 addresses and
// endpoints, big-endian numbers and reply codes.
//
// Connection nodes fill a link-parameter record from their properties and
// hand it to their network; networks, channels, protocol instances and
// sessions each keep their own copy (the record is a plain value).
// The record carries the remote party's password: it is never written into
// a trace, a log, a page or an export, and this file offers no text form of
// the record for that reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---- Link-parameter record -------------------------------------------------

// Protocol numbers run 0..56; a set of them is 64 bits indexed by number.
inline constexpr uint8_t kProtocolNumberMax = 56;
using TProtocolSet = uint64_t;

enum : uint8_t {
  kProtocolModeAuto = 0,
  kProtocolModeMaster = 1,
  kProtocolModeSlave = 2,
};

enum : uint8_t {
  kCnxModeNone = 0,
  kCnxModeCustomer = 1,     // the station calls
  kCnxModeMultiServer = 2,  // one listening channel, many sessions
  kCnxModeMonoServer = 3,
  kCnxModeServerAgent = 4,
};

enum : uint8_t {
  kCallMediumPhone = 0,  // telephone line (modem)
  kCallMediumIP = 1,
  kCallMediumDtmf = 3,   // DTMF pager
};

inline constexpr size_t kCnxIdentityMax = 63;
inline constexpr size_t kCnxLoginMax = 63;
inline constexpr size_t kCnxPasswordMax = 15;
inline constexpr size_t kCnxLogonTextMax = 127;
inline constexpr size_t kCnxPhoneMax = 47;

struct TCnxRequest {
  uint8_t ProtocolNumber = 0;  // selects the protocol driver
  uint8_t ProtocolMode = kProtocolModeAuto;
  std::string Identity;  // station or remote identity, at most 63
  std::string Login;     // user name for the remote party, at most 63
  std::string Password;  // secret (see the file comment), at most 15
  // Protocol options as "|"-separated fields, at most 127.
  std::string LogonText;
  uint8_t ConnectionMode = kCnxModeNone;
  // Seconds without traffic after which modes 3 (with a session) and 4
  // close the channel with "Time-Out"; 0 disables.
  int32_t ServerIdleLimit = 0;
  uint8_t StationType = 0;  // StationTypeText
  uint8_t CallMedium = kCallMediumPhone;
  int32_t ActionId = 0;    // remote-management action that asked for the link
  int32_t NetClassId = 0;  // class id of the network that must carry it
  std::string Phone;       // number to dial or a destination text, at most 47
  uint16_t HostPort = 0;   // local port (servers listen on it)
  uint32_t DestAddress = 0;  // IPv4, first octet in the high byte
  uint16_t DestPort = 0;
  uint8_t Udp = 0;         // 1 UDP, 0 TCP
  uint32_t BusModule = 0;  // field-bus module whose serial port carries it
  uint8_t ModulePort = 0;
};

// Every field zero or empty.
void ClearCnxRequest(TCnxRequest& record);
// A cleared record with what the caller gives, texts cut to their widths.
void InitCnxRequest(int32_t net_class_id, uint8_t protocol_number, std::string_view identity,
                    TCnxRequest& record, uint8_t station_type, uint8_t connection_mode,
                    std::string_view logon_text, std::string_view password,
                    std::string_view login);

// The number when it lies in 0..56 and in the allowed set (any number 0..56
// when the set is empty); 0 otherwise.
uint8_t CheckProtocolNumber(int32_t number, TProtocolSet allowed);
// True when some number 0..56 lies in both sets.
bool ProtocolSetsMeet(TProtocolSet a, TProtocolSet b);
// Clamped to 0..2.
uint8_t ClampProtocolMode(int32_t value);
// Display texts in the current language; empty for an unknown code.
std::string ProtocolModeText(int32_t mode);      // "Automatic", "Master", "Slave"
std::string ConnectionModeText(int32_t mode);    // "---", "Customer", ...
std::string StationTypeText(int32_t type);       // fields of text 37817
// State of a queued message: "---", "To Send", "Sending", "Sent",
// "TimeOut", "Unknown", "Parameters", "Full" for 0..7.
std::string SendStateText(int32_t state);

// ---- HTTP texts --------------------------------------------------------------

enum : uint8_t {
  kContentOctetStream = 1,
  kContentTextPlain = 2,
  kContentImageAny = 3,
  kContentTextHtml = 4,
  kContentImageGif = 5,
  kContentImagePng = 6,
  kContentImageIcon = 7,
  kContentImageJpeg = 8,
  kContentJavascript = 9,
  kContentJson = 10,
  kContentTextCss = 11,
  kContentAudioMpeg = 12,
  kContentAudioWav = 13,
};

enum : uint8_t {
  kCharsetAscii = 1,
  kCharsetWindows1252 = 2,
  kCharsetUtf8 = 3,
  kCharsetIso8859_1 = 4,
  kCharsetIso8859_15 = 5,
};

enum : uint8_t {
  kContentEncodingGzip = 1,
  kContentEncodingDeflate = 2,
  kContentEncodingGzip2 = 3,
};

// "Content-Type: text/html; charset=utf-8;" and the like; the text types
// (2, 4, 9, 10, 11) take the charset suffix. Empty for an unknown code. The
// form of the mail parts, whose readers expect the closing ';'.
std::string ContentTypeLine(int32_t content, int32_t charset);
// The same line as an HTTP answer's header: the charset parameter without
// the closing ';' ("Content-Type: text/css; charset=utf-8"), since a
// parameter list may not end in an empty parameter.
std::string HttpContentTypeLine(int32_t content, int32_t charset);
// "ascii", "windows-1252", "utf-8", "iso-8859-1", "iso-8859-15"; empty else.
std::string_view CharsetName(int32_t charset);
// "; charset=", the name and ";"; empty when the code has no name.
std::string CharsetSuffix(int32_t charset);
// "content-encoding: gzip" / "deflate" / "gzip2"; empty else.
std::string_view ContentEncodingLine(int32_t encoding);

// ---- IPv4 and endpoints ------------------------------------------------------

// Addresses are 32-bit with the first octet in the high byte.
inline constexpr uint32_t IPNone() { return 0; }
inline constexpr bool IsValidIP(uint32_t a) { return a != 0; }
inline constexpr bool IsBroadcastIP(uint32_t a) { return a == 0xFFFFFFFFu; }
inline constexpr bool SameIP(uint32_t a, uint32_t b) { return a == b; }
// Same network under mask, or either address is the broadcast address.
bool IPSameNet(uint32_t a, uint32_t b, uint32_t mask);
// 255.0.0.0 below 128.x, 255.255.0.0 below 192.x, else 255.255.255.0.
uint32_t DefaultNetMask(uint32_t a);
// Dotted decimal, at most 15 characters.
std::string IPToText(uint32_t a);
// Four "."-separated fields read loosely and clamped to 0..255, the first
// into the high byte; missing fields are 0.
uint32_t TextToIP(std::string_view text);

struct TIPEndpoint {
  uint32_t Address = 0;
  uint16_t Port = 0;
};
struct TIPEndpointPair {
  TIPEndpoint Local;
  TIPEndpoint Remote;
};

void ClearEndpointPair(TIPEndpointPair& pair);
// "a.b.c.d:port".
std::string EndpointToText(const TIPEndpoint& e);
// Address from the part before the first ":", port (clamped) after it.
TIPEndpoint TextToEndpoint(std::string_view text);
bool SameEndpoint(const TIPEndpoint& a, const TIPEndpoint& b);
bool EndpointEqual(const TIPEndpoint& a, const TIPEndpoint& b);
// Address or port not 0.
bool EndpointSet(const TIPEndpoint& e);

// ---- Big-endian numbers --------------------------------------------------------

// 2 or 4 bytes at p, most significant first.
uint16_t ReadWordBE(const uint8_t* p);
int32_t ReadLongBE(const uint8_t* p);
uint32_t ReadDWordBE(const uint8_t* p);
void WriteWordBE(uint8_t* p, uint16_t value);
void WriteLongBE(uint8_t* p, int32_t value);
void WriteDWordBE(uint8_t* p, uint32_t value);

// ---- Reply codes ---------------------------------------------------------------

// The three-digit code of a final reply line ("250 OK", "220"); 0 for a
// continuation line ("250-...") or any other line.
uint16_t ReplyCode3(std::string_view line);
