/*
 * Turns the raw bytes of an FTP control connection into commands and replies, and builds the texts
 * that go back. Both readers take whole lines off the front of the caller's buffer and leave an
 * unfinished line there, so they are called again as more bytes arrive. Lines pass through the
 * same control-character filter before being split into a command word and argument, or a reply
 * code and text. The other functions convert single arguments and lines, and nothing is kept
 * between calls.
 */
#include "drivers/ftp/ftp_lines.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "kernel/lib/buffer.h"
#include "kernel/lib/text_ops.h"

namespace {

// The order is part of the numbering: a command's number is its index plus 2, so USER is 2 and
// NOOP is 28. Inserting or moving an entry renumbers those after it.
constexpr std::array<std::string_view, 27> kCommands = {
    "USER", "PASS", "CWD",  "PROT", "CDUP", "REIN", "QUIT", "PORT", "PASV",
    "TYPE", "STRU", "MODE", "SIZE", "RETR", "STOR", "REST", "RNFR", "RNTO",
    "ABOR", "DELE", "RMD",  "MKD",  "PWD",  "LIST", "SYST", "OPTS", "NOOP"};

// The cast matters where char is signed: accented bytes such as 0xE9 would be negative and pass
// for controls.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

// Also drops the line end that TakeFront leaves on a line, and the LF of a preceding CR LF.
std::string WithoutControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!IsControl(c)) out += c;
  }
  return out;
}

// Takes the bytes [0, n) out of the buffer as text.
std::string TakeFront(TBuffer& in, uint32_t n) {
  // Copied before the delete, since the view points into the buffer.
  std::string text(in.View().substr(0, n));
  in.DeleteRange(0, n, false);
  return text;
}

}  // namespace

uint8_t FtpCommandNumber(std::string_view word) {
  for (size_t i = 0; i < kCommands.size(); ++i) {
    if (StrSameText(word, kCommands[i])) return static_cast<uint8_t>(i + 2);
  }
  if (StrSameText(word, "ALLO")) return kFtpCmdAllo;
  if (StrSameText(word, "NLST")) return kFtpCmdNlst;
  return kFtpCmdUnknown;
}

// Reads the leading digits only: "12 34" gives 12, and no digit gives 0. Clamping at each step,
// not at the end, keeps a long digit string from overflowing: with max 100, "2505" goes 2, 25,
// 100, 100.
int64_t FtpNumberArgument(std::string_view argument, int64_t max) {
  int64_t value = 0;
  for (char ch : argument) {
    if (ch < '0' || ch > '9') break;
    value = std::min<int64_t>(value * 10 + (ch - '0'), max);
  }
  return value;
}

// Words sent with an argument carry their trailing blank, so the caller appends the argument
// directly. A number not listed gives an empty view.
std::string_view FtpCommandWord(uint8_t number) {
  switch (number) {
    case kFtpCmdUser: return "USER ";
    case kFtpCmdPass: return "PASS ";
    case kFtpCmdCwd: return "CWD ";
    case kFtpCmdProt: return "PROT ";
    case kFtpCmdRest: return "REST ";
    case kFtpCmdRnfr: return "RNFR ";
    case kFtpCmdRnto: return "RNTO ";
    case kFtpCmdDele: return "DELE ";
    case kFtpCmdMkd: return "MKD ";
    case kFtpCmdType: return "TYPE ";
    case kFtpCmdRein: return "REIN";
    case kFtpCmdAbor: return "ABOR";
    case kFtpCmdNoop: return "NOOP";
    case kFtpCmdPasv: return "PASV";
    case kFtpCmdRetr: return "RETR ";
    case kFtpCmdStor: return "STOR ";
    case kFtpCmdList: return "LIST ";
    default: return {};
  }
}

bool FtpReadCommand(TBuffer& in, TFtpCommand& out) {
  out = TFtpCommand{};
  while (in.Count() != 0) {
    uint32_t cr = 0;
    if (!in.FindByte('\r', 0, cr)) {
      // A line that can never end within the limit is dropped whole.
      if (in.Count() > kFtpLineMax) in.Clear();
      return false;
    }
    std::string raw = TakeFront(in, cr + 1);
    // The whole line has already left the buffer, so the cut tail is not read as another command.
    if (raw.size() > kFtpLineMax) raw.resize(kFtpLineMax);
    const std::string line = WithoutControls(raw);
    if (line.empty()) return false;
    const size_t blank = line.find(' ');
    const std::string_view word = std::string_view(line).substr(0, blank);
    const uint8_t number = FtpCommandNumber(word);
    // A NOOP is answered only when no complete line follows it.
    uint32_t next = 0;
    if (number == kFtpCmdNoop && in.FindByte('\r', 0, next)) continue;
    out.Number = number;
    out.Line = line;
    if (blank != std::string::npos) out.Argument = line.substr(blank + 1);
    return true;
  }
  return false;
}

// Each non-empty line goes to the trace, but only three digits and a blank end the reply:
// "230-Welcome" is traced and skipped, "230 Logged in" returns 230.
bool FtpReadReply(TBuffer& in, int32_t& code, std::string& line,
                  void (*traced)(void* data, std::string_view line), void* data) {
  code = 0;
  line.clear();
  while (in.Count() != 0) {
    uint32_t end = 0;
    const bool has_cr = in.FindByte('\r', 0, end);
    uint32_t lf = 0;
    const bool has_lf = in.FindByte('\n', 0, lf);
    if (!has_cr && !has_lf) {
      if (in.Count() > kFtpLineMax) in.Clear();
      return false;
    }
    // The first line end of either kind; CR LF leaves its LF for the next
    // round, where it makes an empty line.
    if (!has_cr || (has_lf && lf < end)) end = lf;
    std::string raw = TakeFront(in, end + 1);
    if (raw.size() > kFtpLineMax) raw.resize(kFtpLineMax);
    std::string text = StrTrimLeft(WithoutControls(raw));
    // A lone line end left behind is dropped, so the buffer counts as empty once the reply is
    // read.
    if (in.Count() == 1 && (in.Data()[0] == '\n' || in.Data()[0] == '\r')) in.Clear();
    if (text.empty()) continue;
    if (traced != nullptr) traced(data, text);
    if (text.size() < 4 || text[3] != ' ') continue;
    int32_t value = 0;
    for (size_t i = 0; i < 3; ++i) {
      if (text[i] < '0' || text[i] > '9') {
        value = -1;
        break;
      }
      value = value * 10 + (text[i] - '0');
    }
    if (value < 0) continue;
    code = value;
    line = std::move(text);
    return true;
  }
  return false;
}

bool FtpParseHostPort(std::string_view text, uint32_t& address, uint16_t& port) {
  address = 0;
  port = 0;
  std::array<uint32_t, 6> fields{};
  size_t count = 0;
  bool in_number = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (count >= fields.size()) return false;
      fields[count] = fields[count] * 10 + uint32_t(c - '0');
      // Checked after each digit, so a field cannot overflow.
      if (fields[count] > 255) return false;
      in_number = true;
    } else if (c == ',') {
      if (!in_number) return false;
      ++count;
      in_number = false;
    } else if (c != ' ') {
      return false;
    }
  }
  // Five commas and a digit after the last one: a missing field or a trailing comma fails.
  if (!in_number || count != 5) return false;
  address = (fields[0] << 24) | (fields[1] << 16) | (fields[2] << 8) | fields[3];
  port = static_cast<uint16_t>(fields[4] * 256 + fields[5]);
  return true;
}

std::string FtpHostPortText(uint32_t address, uint16_t port) {
  char text[40];
  std::snprintf(text, sizeof text, "%u,%u,%u,%u,%u,%u", (address >> 24) & 255,
                (address >> 16) & 255, (address >> 8) & 255, address & 255, unsigned(port >> 8),
                unsigned(port & 255));
  return text;
}

// Skips leading options: "-a -l /data" gives "/data", and "-la" alone gives an empty path. Blanks
// inside the path are kept. The result points into the caller's text.
std::string_view FtpListPath(std::string_view argument) {
  while (!argument.empty()) {
    while (!argument.empty() && argument.front() == ' ') argument.remove_prefix(1);
    if (argument.empty() || argument.front() != '-') break;
    const size_t blank = argument.find(' ');
    argument = blank == std::string_view::npos ? std::string_view{} : argument.substr(blank);
  }
  while (!argument.empty() && argument.back() == ' ') argument.remove_suffix(1);
  return argument;
}

std::string FtpNameLine(std::string_view name) {
  std::string line(name);
  line += "\r\n";
  return line;
}

std::string FtpListingLine(char kind, uint32_t size, std::string_view month, int day, int hour,
                           int minute, std::string_view name) {
  char head[64];
  std::snprintf(head, sizeof head, "%crwxrwxrwx   1    3    2%9u ", kind, size);
  char time[24];
  // The remainders hold each number to two digits, which bounds the text to its array.
  std::snprintf(time, sizeof time, " %02d %02d:%02d ", day % 100, hour % 100, minute % 100);
  std::string line = head;
  line += month.substr(0, 3);
  line += time;
  line += name;
  line += "\r\n";
  return line;
}
