// VOP messages: the header byte, the fifteen kinds, the status codes, the
// object commands of Edite and the payload of every kind the station sends
// or reads. Messages are built whole here and cut into segments by
// vop_link.h.
//
// Header: kind in bits 7..4 (1..15), sequence number in bits 3..0; a reply
// carries its request's number. Short texts are a length byte and up to 255
// bytes; 32-bit integers are little-endian; node records are the value-record
// codec's (TVOD), value-only or full.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TVODRecord;

enum TVOPKind : uint8_t {
  kVOPReadVOD = 1,
  kVOPWriteVOD = 2,
  kVOPReadValue = 3,
  kVOPWriteValue = 4,
  kVOPLinkStart = 5,  // these four are named only: never built, never read
  kVOPLinkValue = 6,
  kVOPLinkStop = 7,
  kVOPPing = 8,
  kVOPEdite = 9,
  kVOPAgent = 10,
  kVOPPong = 11,
  kVOPLinkAck = 12,
  kVOPRepValue = 13,
  kVOPRepVOD = 14,
  kVOPStatus = 15,
};

enum TVOPStatus : uint8_t {
  kVOPOk = 0,
  kVOPBusy = 1,
  kVOPNotFound = 2,
  kVOPNotPermiss = 3,
  kVOPErrSeq = 4,
  kVOPTooBig = 5,
  kVOPTimeLimit = 6,
  kVOPFullSyncro = 7,
  kVOPErrTrame = 8,
  kVOPErrProcess = 9,
};

enum TVOPCommand : uint8_t {
  kVOPChildCreate = 1,
  kVOPKill = 2,
  kVOPRename = 3,
  kVOPDuplique = 4,
  kVOPMoveFirst = 5,
  kVOPMovePrev = 6,
  kVOPMoveNext = 7,
  kVOPMoveLast = 8,
  kVOPChanged = 9,
  kVOPGetClass = 10,
  kVOPGetClassFamille = 11,
  kVOPGetClassStructure = 12,
  kVOPGetValue = 13,
  kVOPGetValueFamille = 14,
  kVOPGetValueStructure = 15,
  kVOPPutValue = 16,
  kVOPPublicSet = 17,
  kVOPPublicClear = 18,
};

// ReadVOD flags (echoed in RepVOD) and the WriteVOD flag.
inline constexpr uint8_t kVOPFullRecords = 0x80;
inline constexpr uint8_t kVOPChildrenOnly = 0x40;
inline constexpr uint8_t kVOPReplaceChild = 0x20;
// Agent sub-kinds.
inline constexpr uint8_t kVOPAgentRequest = 1;
inline constexpr uint8_t kVOPAgentReply = 2;
// Ping option letters, in the order they are sent.
inline constexpr std::string_view kVOPPingOptions = "ETVB";

// Trace names: kinds padded with blanks to 15 ("VOP_?" for 0), statuses
// ("?" past 9), commands ("" outside 1..18).
std::string VOPKindName(uint8_t kind);
std::string_view VOPStatusName(uint8_t status);
std::string_view VOPCommandName(uint8_t command);

inline uint8_t VOPHeader(uint8_t kind, uint8_t seq) { return uint8_t(kind << 4 | (seq & 0x0F)); }
inline uint8_t VOPNextSeq(uint8_t seq) { return uint8_t((seq + 1) & 0x0F); }

// Builders: each returns the whole message, header first. A text longer
// than 255 bytes cannot be sent as a short text: the builder returns "".
// Record payloads are the codec's bytes, written by the caller into a TVOD.
std::string VOPReadVOD(uint8_t seq, uint8_t flags, std::string_view path);
std::string VOPWriteVOD(uint8_t seq, uint8_t flags, std::string_view path, std::string_view records);
std::string VOPReadValue(uint8_t seq, std::string_view path);
// The record in its value-only form; "" when the codec refuses it.
std::string VOPWriteValue(uint8_t seq, std::string_view path, const TVODRecord& rec);
std::string VOPPing(uint8_t seq, std::string_view identity, std::string_view login,
                    std::string_view options);
std::string VOPEdite(uint8_t seq, uint8_t command, int32_t class_id, std::string_view path,
                     std::string_view argument);
std::string VOPAgent(uint8_t seq, uint8_t sub_kind, std::string_view path, std::string_view records);
std::string VOPPong(uint8_t seq, std::string_view identity, uint8_t status);
// The record in its value-only form, marked first and last among siblings.
std::string VOPRepValue(uint8_t seq, const TVODRecord& rec);
std::string VOPRepVOD(uint8_t seq, uint8_t flags, std::string_view records);
std::string VOPStatusMessage(uint8_t seq, uint8_t status);

// A received message taken apart. Fields a kind does not carry stay empty.
struct TVOPMessage {
  uint8_t Kind = 0;
  uint8_t Seq = 0;
  uint8_t Flags = 0;    // ReadVOD, WriteVOD, RepVOD
  uint8_t Status = 0;   // Pong (when HasStatus), Status
  bool HasStatus = false;
  uint8_t Command = 0;  // Edite
  uint8_t SubKind = 0;  // Agent
  int32_t ClassId = 0;  // Edite
  bool Legacy = false;  // Ping or Pong from an older peer
  std::string Path;
  std::string Identity;  // Ping, Pong
  std::string Login;     // Ping: "user:password" or "user" or ""
  std::string Options;   // Ping
  std::string Argument;  // Edite
  // The record bytes after the fields (WriteVOD, WriteValue, Agent,
  // RepValue, RepVOD); read them with TVOD::ReadRecord.
  std::string Records;
};

enum class TVOPParse : uint8_t {
  kOk,
  kIgnored,    // kinds 0, 5, 6, 7, 12, or a header alone: dropped, no reply
  kMalformed,  // fields cut short or a wrong value: answered with status 8
};

TVOPParse VOPParseMessage(std::string_view message, TVOPMessage& out);

// The bytes are whole records of the codec back to back, none cut short
// (none at all counts).
bool VOPRecordsWhole(std::string_view records);

// The Ping's log-in split at its first colon. The password must never reach
// a trace: use VOPMaskedLogin there.
void VOPSplitLogin(std::string_view login, std::string& user, std::string& password);
std::string VOPMaskedLogin(std::string_view login);
