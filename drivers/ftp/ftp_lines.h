// The FTP texts on the wire, without any session around them: reading a
// command line (server), reading a reply line (client), the six-number
// address of PORT and of the 227 reply, and the reply and listing lines the
// server writes. Everything here is bounded and takes outside bytes as they
// come, so the fuzz targets drive it directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TBuffer;

// Command numbers: the position in the command list plus 1 (1 = unknown),
// and the client's own numbers 9 (open a listening data link and send
// PORT), 29 (wait) and 0 (no command).
enum : uint8_t {
  kFtpCmdNone = 0,
  kFtpCmdUnknown = 1,
  kFtpCmdUser = 2,
  kFtpCmdPass = 3,
  kFtpCmdCwd = 4,
  kFtpCmdProt = 5,
  kFtpCmdCdup = 6,
  kFtpCmdRein = 7,
  kFtpCmdQuit = 8,
  kFtpCmdPort = 9,
  kFtpCmdPasv = 10,
  kFtpCmdType = 11,
  kFtpCmdStru = 12,
  kFtpCmdMode = 13,
  kFtpCmdSize = 14,
  kFtpCmdRetr = 15,
  kFtpCmdStor = 16,
  kFtpCmdRest = 17,
  kFtpCmdRnfr = 18,
  kFtpCmdRnto = 19,
  kFtpCmdAbor = 20,
  kFtpCmdDele = 21,
  kFtpCmdRmd = 22,
  kFtpCmdMkd = 23,
  kFtpCmdPwd = 24,
  kFtpCmdList = 25,
  kFtpCmdSyst = 26,
  kFtpCmdOpts = 27,
  kFtpCmdNoop = 28,
  kFtpCmdWait = 29,
  // ALLO, after the list: a client's announced size.
  kFtpCmdAllo = 30,
  // NLST: the names of a directory, one a line (RFC 959).
  kFtpCmdNlst = 31,
};

// A line holds at most this many bytes (CR included).
inline constexpr uint32_t kFtpLineMax = 255;

struct TFtpCommand {
  uint8_t Number = kFtpCmdNone;
  std::string Line;      // the line without control characters
  std::string Argument;  // the text after the first blank
};

// The command number of a word (case ignored); 1 when it is none.
uint8_t FtpCommandNumber(std::string_view word);
// The command word the client sends for a number ("USER ", "ABOR", ...);
// empty for numbers that send nothing.
std::string_view FtpCommandWord(uint8_t number);

// Takes the next command line out of the buffer: the bytes through the next
// CR (at most kFtpLineMax; nothing is taken while no CR has arrived) without
// their control characters. NOOP lines are consumed and skipped unless one
// is the last line in the buffer. False when no command was read (nothing
// complete, or an empty line). A buffer that holds kFtpLineMax bytes without
// a CR loses them, so a peer cannot grow it without bound.
bool FtpReadCommand(TBuffer& in, TFtpCommand& out);

// The decimal number that starts an argument (ALLO's size, REST's offset),
// clamped to max; 0 when it starts with no digit.
int64_t FtpNumberArgument(std::string_view argument, int64_t max);

// Reads reply lines from the buffer as the client does: true with the code
// and the line of a final reply ("ddd " form); continuation lines are
// skipped; an incomplete line stays. traced gets each non-empty line read.
bool FtpReadReply(TBuffer& in, int32_t& code, std::string& line,
                  void (*traced)(void* data, std::string_view line) = nullptr,
                  void* data = nullptr);

// Six numbers h1,h2,h3,h4,p1,p2 (blanks allowed, nothing else): the IPv4
// address (h1 in the high byte) and the port. False when the text does not
// hold exactly six numbers 0..255.
bool FtpParseHostPort(std::string_view text, uint32_t& address, uint16_t& port);
// The same six numbers written with ",".
std::string FtpHostPortText(uint32_t address, uint16_t port);

// The path a listing command names: its argument without the leading
// option words ("-a", "-l") that some clients put before it; empty for the
// current directory.
std::string_view FtpListPath(std::string_view argument);
// One line of a name list: the name and CR LF.
std::string FtpNameLine(std::string_view name);

// One listing line: kind ('-' or 'd'), the fixed rights text, the size in
// 9 columns, the month's abbreviation, "dd hh:mm", the name, CR LF.
std::string FtpListingLine(char kind, uint32_t size, std::string_view month, int day, int hour,
                           int minute, std::string_view name);
