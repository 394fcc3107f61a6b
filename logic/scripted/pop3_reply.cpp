/*
 * Turns the bytes a mail server sends into answers for a dialogue run elsewhere: a status, a
 * count, a finished message, its headers, whether its sender is wanted. The two readers keep their
 * state between calls, so a reply may be cut anywhere, and they advance the caller's view past
 * what they took, which leaves the start of a following reply in it. A retrieval reads its status
 * line first, then hands the text to Line, which undoes the dot-stuffing, and on to Keep, which
 * applies the size cap. Header parsing and the sender check work on finished text and keep no
 * state.
 */
#include "logic/scripted/pop3_reply.h"

#include "kernel/lib/text_ops.h"

namespace {

// Bytes of a line gathered before a long line is kept in parts.
constexpr size_t kLongLinePart = 8192;

std::string_view Head(std::string_view reply) {
  const size_t lf = reply.find('\n');
  return lf == std::string_view::npos ? reply : reply.substr(0, lf);
}

// The words of a line, blanks (space, TAB) between them.
std::string_view NextWord(std::string_view& text) {
  // Advances text past the word: "+OK 2 320" gives "+OK", then "2". CR and LF end a word but are
  // not skipped, so at the line's end the result is empty.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t j = i;
  while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\r' &&
         text[j] != '\n') {
    ++j;
  }
  const std::string_view word = text.substr(i, j - i);
  text.remove_prefix(j);
  return word;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

size_t FindNoCase(std::string_view text, std::string_view what) {
  // An empty what counts as not found, unlike string_view::find, which reports position 0.
  if (what.empty() || text.size() < what.size()) return std::string_view::npos;
  for (size_t i = 0; i + what.size() <= text.size(); ++i) {
    if (StartsNoCase(text.substr(i), what)) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string Pop3StatusWord(std::string_view reply) {
  std::string word;
  for (char c : reply) {
    if (c == ' ') break;
    // Control bytes other than LF are dropped without ending the word, TAB included: "+OK\tlogged"
    // reads as "+OKlogged".
    if (static_cast<unsigned char>(c) < 32) {
      if (c == '\n') break;
      continue;
    }
    word += c;
  }
  return word;
}

bool Pop3IsOk(std::string_view reply) { return StrSameText(Pop3StatusWord(reply), "+OK"); }

bool Pop3StatCount(std::string_view reply, uint32_t& count) {
  count = 0;
  std::string_view rest = Head(reply);
  if (!StrSameText(NextWord(rest), "+OK")) return false;
  const std::string_view digits = NextWord(rest);
  // Ten digits hold 4294967295 and cannot overflow the 64-bit n; the check after the loop then
  // refuses ten-digit values above it, such as 4294967296.
  if (digits.empty() || digits.size() > 10) return false;
  uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + uint64_t(c - '0');
  }
  if (n > UINT32_MAX) return false;
  count = uint32_t(n);
  return true;
}

// ---------------------------------------------------------------------------

TPop3LineReader::TResult TPop3LineReader::Feed(std::string_view& data) {
  // The line returned last stays readable until this next call.
  if (done_) Clear();
  while (!data.empty()) {
    const char c = data.front();
    data.remove_prefix(1);
    if (c == '\n') {
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      done_ = true;
      return TResult::kLine;
    }
    // Tested before the append: 512 bytes fit, and the 513th, a CR included, gives kTooLong. done_
    // stays false then, so the caller must Clear before another line.
    if (line_.size() >= kPop3LineMax) return TResult::kTooLong;
    line_ += c;
  }
  return TResult::kMore;
}

// ---------------------------------------------------------------------------

void TPop3Retrieval::Clear() {
  line_.clear();
  message_.clear();
  status_read_ = false;
  in_long_line_ = false;
  truncated_ = false;
}

void TPop3Retrieval::Keep(std::string_view bytes) {
  // message_ never passes the cap, so this cannot wrap. With 10 bytes of room, a piece of 12 keeps
  // its first 10 and sets truncated_.
  const size_t room = kPop3MessageMax - message_.size();
  if (bytes.size() > room) truncated_ = true;
  message_.append(bytes.substr(0, room));
}

void TPop3Retrieval::Line(std::string_view line, bool complete) {
  // Only the first part of a line can carry the stuffed dot.
  if (!in_long_line_ && !line.empty() && line.front() == '.') line.remove_prefix(1);
  Keep(line);
  if (complete) Keep("\r\n");
  // Tells the next call that it continues a line: a leading dot is then text, and a remainder of
  // "." is not the end line.
  in_long_line_ = !complete;
}

TPop3Retrieval::TResult TPop3Retrieval::Feed(std::string_view& data) {
  while (!data.empty()) {
    const char c = data.front();
    data.remove_prefix(1);
    if (c != '\n') {
      line_ += c;
      if (!status_read_ && line_.size() > kPop3LineMax) return TResult::kRefused;
      // The cap applies only in Keep, so without this a line with no end would grow line_ without
      // limit. 9000 bytes go out as 8192, then 808.
      if (status_read_ && line_.size() >= kLongLinePart) {
        Line(line_, false);
        line_.clear();
      }
      continue;
    }
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    if (!status_read_) {
      if (!Pop3IsOk(line_)) return TResult::kRefused;
      status_read_ = true;
    } else if (!in_long_line_ && line_ == ".") {
      // The comparison used the line as received: a stuffed ".." is no end and becomes "." in the
      // message.
      line_.clear();
      return TResult::kDone;
    } else {
      Line(line_, true);
    }
    line_.clear();
  }
  return TResult::kMore;
}

// ---------------------------------------------------------------------------

bool Pop3ParseMessage(std::string_view text, TPop3Message& out) {
  out = TPop3Message{};
  const size_t blank = text.find("\r\n\r\n");
  const std::string_view headers =
      blank == std::string_view::npos ? text : text.substr(0, blank + 2);
  out.Body = blank == std::string_view::npos ? std::string(text)
                                             : std::string(text.substr(blank + 4));
  bool has_from = false;
  size_t at = 0;
  while (at < headers.size()) {
    size_t end = headers.find('\n', at);
    if (end == std::string_view::npos) end = headers.size();
    std::string_view line = headers.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (StartsNoCase(line, "From:")) {
      // The first From counts even when empty, whereas an empty Subject or Date gives way to a
      // later one.
      if (has_from) continue;
      has_from = true;
      std::string_view value = line.substr(5).substr(0, kPop3HeaderMax);
      const size_t open = value.find('<');
      if (open != std::string_view::npos) {
        const size_t close = value.find('>', open + 1);
        value = value.substr(open + 1, close == std::string_view::npos ? std::string_view::npos
                                                                         : close - open - 1);
      }
      out.From = Cut(value, kPop3HeaderMax);
    } else if (StartsNoCase(line, "Subject:") && out.Subject.empty()) {
      out.Subject = Cut(line.substr(8), kPop3HeaderMax);
    } else if (StartsNoCase(line, "Date:") && out.DateText.empty()) {
      out.DateText = Cut(StrTrim(line.substr(5)), kPop3HeaderMax);
    }
  }
  return has_from;
}

bool Pop3SenderAccepted(std::string_view address, std::string_view filter) {
  if (filter.empty()) return true;
  const std::string trimmed = StrTrim(address);
  if (trimmed.empty()) return false;
  return FindNoCase(filter, trimmed) != std::string_view::npos;
}
