// The FTP server's command reader and the client's reply reader on
// arbitrary received bytes, fed in two pieces: every line read stays within
// its bound, the buffers never keep a line that cannot end, a listing's path
// is a piece of its argument, and the host and port text of PORT and 227
// parses only into six fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "drivers/ftp/ftp_lines.h"
#include "kernel/lib/buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t half = size / 2;
  TBuffer commands;
  TBuffer replies;
  for (std::string_view piece : {text.substr(0, half), text.substr(half)}) {
    commands.AppendStr(piece);
    replies.AppendStr(piece);
    TFtpCommand c;
    while (FtpReadCommand(commands, c)) {
      if (c.Line.size() > kFtpLineMax || c.Number < kFtpCmdUnknown ||
          (c.Number > kFtpCmdNoop && c.Number != kFtpCmdAllo && c.Number != kFtpCmdNlst)) {
        std::abort();
      }
      // A listing's path is a part of its argument, without blanks or
      // option words in front.
      const std::string_view path = FtpListPath(c.Argument);
      if (path.size() > c.Argument.size() ||
          (!path.empty() && (path.front() == ' ' || path.front() == '-' || path.back() == ' '))) {
        std::abort();
      }
      for (char ch : c.Line) {
        if (static_cast<unsigned char>(ch) < 32) std::abort();
      }
    }
    int32_t code = 0;
    std::string line;
    while (FtpReadReply(replies, code, line)) {
      if (code < 0 || code > 999 || line.size() > kFtpLineMax || line.size() < 4) std::abort();
    }
  }
  uint32_t address = 0;
  uint16_t port = 0;
  if (FtpParseHostPort(text, address, port) &&
      FtpParseHostPort(FtpHostPortText(address, port), address, port) == false) {
    std::abort();
  }
  return 0;
}
