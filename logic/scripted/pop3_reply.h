// Reading the replies of a POP3 server (RFC 1939) and the message it sends.
//
// Every piece here takes outside bytes and is bounded: a reply line is
// at most kPop3LineMax bytes, a retrieved message at most kPop3MessageMax
// (the rest is read and dropped, so the dialogue stays in step).
//
// - TPop3LineReader gathers a one-line reply that may arrive in pieces.
// - Pop3StatusWord / Pop3IsOk read its status; Pop3StatCount the message
//   count of a STAT reply, a full 32-bit count.
// - TPop3Retrieval reads a RETR reply: the status line, then the message
//   lines up to the line holding a single "." (CR LF "." CR LF); lines that
//   begin with "." lose that first dot (dot-stuffing undone). A "." at the
//   end of a piece, or a line "." cut by a piece's end, is no end.
// - Pop3ParseMessage takes sender, subject, date and body out of a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kPop3LineMax = 512;
inline constexpr size_t kPop3MessageMax = 1000000;
// Headers longer than this are cut (RxAdd, Subject).
inline constexpr size_t kPop3HeaderMax = 255;

// The first word of a reply: up to the first blank, control bytes removed.
std::string Pop3StatusWord(std::string_view reply);
// "+OK" in any letter case.
bool Pop3IsOk(std::string_view reply);
// A "+OK n m" STAT reply: n as a count (at most 4,294,967,295; more digits
// make the reply unreadable). False for any other reply.
bool Pop3StatCount(std::string_view reply, uint32_t& count);

class TPop3LineReader {
 public:
  enum class TResult : uint8_t { kMore, kLine, kTooLong };
  // Takes bytes from data (advancing it) up to and including the first LF.
  // kLine: Line() holds the reply without its line end; kTooLong: the line
  // passed kPop3LineMax bytes.
  TResult Feed(std::string_view& data);
  const std::string& Line() const { return line_; }
  void Clear() {
    line_.clear();
    done_ = false;
  }

 private:
  std::string line_;
  bool done_ = false;
};

class TPop3Retrieval {
 public:
  enum class TResult : uint8_t { kMore, kDone, kRefused };
  void Clear();
  // Takes bytes of the reply in order. kRefused: the status line is not
  // "+OK" (or too long); kDone: the end line came (bytes after it are left
  // in data).
  TResult Feed(std::string_view& data);
  // The message, dot-stuffing undone, lines ended by CR LF.
  const std::string& Message() const { return message_; }
  bool Truncated() const { return truncated_; }
  bool Started() const { return status_read_; }

 private:
  void Line(std::string_view line, bool complete);
  void Keep(std::string_view bytes);

  std::string line_;
  std::string message_;
  bool status_read_ = false;
  bool in_long_line_ = false;  // the current line was already partly kept
  bool truncated_ = false;
};

struct TPop3Message {
  std::string From;     // the address (between "<" and ">" when given)
  std::string Subject;
  std::string DateText;  // the Date header as written
  std::string Body;      // after the first empty line; the whole text without
};

// Reads the headers of a message (only header lines count, letter case
// ignored). False when it has no "From:" header.
bool Pop3ParseMessage(std::string_view text, TPop3Message& out);
// Whether the sender is accepted: an empty filter takes everyone; else the
// address, trimmed of blanks, must occur in the filter (letter case ignored).
bool Pop3SenderAccepted(std::string_view address, std::string_view filter);
