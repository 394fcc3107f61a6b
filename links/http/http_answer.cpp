/*
 * Turns answer bytes arriving in arbitrary pieces into status, header and body in the exchange
 * record. Feed gathers bytes in the header buffer until TakeHeader finds the blank line and picks
 * a framing; from then on Feed goes straight to TakeBody, which hands chunked bodies to
 * TakeChunks. Partial state between pieces lives in the reader (framing, chunk state, unfinished
 * line) and in the exchange's buffers, whose counts tell how far the answer has come. Reset must
 * come before each new answer, and End must be called when the connection closes, since a body
 * without a declared length completes only there.
 */
#include "links/http/http_answer.h"

#include <algorithm>
#include <string>

#include "kernel/lib/text_ops.h"

namespace {

// A chunk-size or trailer line longer than this is no HTTP.
constexpr size_t kLineMax = 1024;
// Trailer bytes taken after the last chunk.
constexpr uint32_t kTrailerMax = 16384;

// The result is a view into the caller's text. A trailing CR goes too, because the callers split
// lines at LF alone.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The value of the first header line of that name (case ignored); false
// when none. The status line is not a header line.
bool HeaderValue(std::string_view header, std::string_view name, std::string& value) {
  // Starting at the first LF skips the status line. The blank line that ends the header has no
  // colon and so never matches.
  size_t at = header.find('\n');
  while (at != std::string_view::npos && at + 1 < header.size()) {
    const size_t start = at + 1;
    const size_t end = header.find('\n', start);
    const std::string_view line =
        header.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && StrSameText(TrimBlanks(line.substr(0, colon)), name)) {
      value.assign(TrimBlanks(line.substr(colon + 1)));
      return true;
    }
    at = end;
  }
  return false;
}

// The status: the second blank-separated field of the status line, which
// must begin with "HTTP/"; 0 otherwise.
int32_t StatusOf(std::string_view header) {
  // "HTTP/1.1 200 OK" has its first blank at index 8, so the digits are read from index 9 and give
  // 200. Fewer than three digits give 0.
  if (header.substr(0, 5) != "HTTP/") return 0;
  const size_t blank = header.find(' ');
  if (blank == std::string_view::npos) return 0;
  int32_t status = 0;
  size_t i = blank + 1;
  int digits = 0;
  for (; i < header.size() && header[i] >= '0' && header[i] <= '9' && digits < 3; ++i, ++digits)
    status = status * 10 + (header[i] - '0');
  return digits == 3 ? status : 0;
}

// A decimal Content-Length; false for anything else or a value past the
// body limit.
bool ParseLength(std::string_view text, uint32_t& n) {
  // Ten digits fit easily in the 64-bit sum, so it cannot wrap before the limit check, and the
  // limit makes the narrowing to 32 bits lossless.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  if (v > kHttpAnswerBodyMax) return false;
  n = uint32_t(v);
  return true;
}

// A chunk-size line (extensions after ";" ignored); false when it is none.
bool ParseChunkSize(std::string_view line, uint32_t& n) {
  // "1A;x=1" is cut to "1A" and gives 1 * 16 + 10 = 26. Leading zeros count towards the eight
  // digits allowed.
  line = TrimBlanks(line.substr(0, line.find(';')));
  if (line.empty() || line.size() > 8) return false;
  uint64_t v = 0;
  for (char c : line) {
    int d = 0;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * 16 + uint64_t(d);
  }
  if (v > kHttpAnswerBodyMax) return false;
  n = uint32_t(v);
  return true;
}

bool IsChunked(std::string_view coding) {
  // The last coding of the list decides the framing.
  const size_t comma = coding.rfind(',');
  if (comma != std::string_view::npos) coding = coding.substr(comma + 1);
  return StrSameText(TrimBlanks(coding), "chunked");
}

}  // namespace

// Resets the reader alone. Feed appends to a header buffer it finds in the exchange, so the caller
// must hand over one that is empty or missing, or the old header would be parsed again.
void THttpAnswerReader::Reset(bool head_request) {
  head_request_ = head_request;
  finished_ = false;
  failed_ = false;
  framing_ = THttpFraming::kNone;
  error_ = kComOk;
  chunk_state_ = TChunk::kSize;
  chunk_left_ = 0;
  line_.clear();
}

THttpFeed THttpAnswerReader::Fail(TComResult reason) {
  failed_ = true;
  error_ = reason;
  return THttpFeed::kFailed;
}

THttpFeed THttpAnswerReader::Finish(THttpExchange& x) {
  finished_ = true;
  x.ReceivedLength = x.AnswerBody ? int32_t(x.AnswerBody->Count()) : 0;
  return THttpFeed::kDone;
}

// The limit is tested before appending, so a refused piece leaves the body as it was.
bool THttpAnswerReader::AppendBody(THttpExchange& x, std::string_view bytes) {
  if (!x.AnswerBody) x.AnswerBody = std::make_unique<TBuffer>(kHttpAnswerBodySize, kHttpAnswerBodySize);
  if (x.AnswerBody->Count() + bytes.size() > kHttpAnswerBodyMax) return false;
  if (!x.AnswerBody->AppendStr(bytes)) return false;
  x.ReceivedLength = int32_t(x.AnswerBody->Count());
  return true;
}

THttpFeed THttpAnswerReader::Feed(THttpExchange& x, std::string_view bytes) {
  if (finished_) return THttpFeed::kDone;
  if (failed_) return THttpFeed::kFailed;
  // Until the header is complete the framing is kNone, so this test also separates header bytes
  // from body bytes.
  if (framing_ != THttpFraming::kNone) return TakeBody(x, bytes);
  if (!x.AnswerHeader)
    x.AnswerHeader = std::make_unique<TBuffer>(kHttpAnswerHeaderSize, kHttpAnswerHeaderSize);
  if (!x.AnswerHeader->AppendStr(bytes)) return Fail(kComErrorMemory);
  return TakeHeader(x);
}

THttpFeed THttpAnswerReader::TakeHeader(THttpExchange& x) {
  for (;;) {
    uint32_t blank = 0;
    if (!x.AnswerHeader->FindStr("\r\n\r\n", 0, true, blank)) {
      if (x.AnswerHeader->Count() > kHttpAnswerHeaderMax) return Fail(kComTooBig);
      return THttpFeed::kMore;
    }
    const uint32_t end = blank + 4;
    if (end > kHttpAnswerHeaderMax) return Fail(kComTooBig);
    // The piece that completes the header may already hold body bytes or the next header. They are
    // copied out first because SetLength and Clear drop them from the buffer.
    const std::string tail(x.AnswerHeader->View().substr(end));
    x.AnswerHeader->SetLength(end, false);
    const std::string header(x.AnswerHeader->View());
    x.HttpStatus = StatusOf(header);
    if (x.HttpStatus >= 100 && x.HttpStatus < 200) {
      // An interim answer: the real one follows.
      x.AnswerHeader->Clear();
      // The rest goes back as the start of the next header and is searched at once, as a 100 and
      // the final answer can arrive in one piece.
      x.AnswerHeader->AppendStr(tail);
      continue;
    }
    if (x.AnswerBody) x.AnswerBody->Clear();
    x.AnswerLength = 0;
    x.ReceivedLength = 0;
    if (head_request_ || x.HttpStatus == 204 || x.HttpStatus == 304) return Finish(x);
    std::string value;
    // Chunked is tested first, so it wins over a Content-Length sent along with it; AnswerLength
    // then stays 0.
    if (HeaderValue(header, "Transfer-Encoding", value) && IsChunked(value)) {
      framing_ = THttpFraming::kChunked;
    } else if (HeaderValue(header, "Content-Length", value)) {
      uint32_t n = 0;
      if (!ParseLength(value, n)) return Fail(kComErrorParam);
      x.AnswerLength = int32_t(n);
      if (n == 0) return Finish(x);
      framing_ = THttpFraming::kLength;
    } else {
      framing_ = THttpFraming::kClose;
    }
    const THttpFeed r = TakeBody(x, tail);
    // If the tail already completes or breaks the body, that result is returned and the caller
    // never sees kHeader.
    return r == THttpFeed::kMore ? THttpFeed::kHeader : r;
  }
}

THttpFeed THttpAnswerReader::TakeBody(THttpExchange& x, std::string_view bytes) {
  switch (framing_) {
    case THttpFraming::kChunked:
      return TakeChunks(x, bytes);
    case THttpFraming::kLength: {
      const uint32_t have = x.AnswerBody ? x.AnswerBody->Count() : 0;
      // Cannot go below zero, since no more than the missing bytes are ever appended. With length
      // 10 and 7 bytes held, a piece of 5 gives 3 and finishes.
      const uint32_t want = uint32_t(x.AnswerLength) - have;
      if (!AppendBody(x, bytes.substr(0, std::min<size_t>(bytes.size(), want))))
        return Fail(kComTooBig);
      return bytes.size() >= want ? Finish(x) : THttpFeed::kMore;
    }
    case THttpFraming::kClose:
      if (!AppendBody(x, bytes)) return Fail(kComTooBig);
      return THttpFeed::kMore;
    default:
      return THttpFeed::kMore;
  }
}

THttpFeed THttpAnswerReader::TakeChunks(THttpExchange& x, std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (chunk_state_ == TChunk::kData) {
      // A chunk may span pieces and a piece may hold several chunks, so the smaller of the two
      // remainders is taken.
      const size_t n = std::min<size_t>(chunk_left_, bytes.size() - i);
      if (!AppendBody(x, bytes.substr(i, n))) return Fail(kComTooBig);
      chunk_left_ -= uint32_t(n);
      i += n;
      if (chunk_left_ == 0) chunk_state_ = TChunk::kDataEnd;
      continue;
    }
    // The line states: collect up to LF.
    const size_t lf = bytes.find('\n', i);
    const size_t stop = lf == std::string_view::npos ? bytes.size() : lf;
    // A line split between pieces is joined here: "1" and then "A" CR LF is read as size 1A. The
    // CR is removed only once the LF is seen, as a piece may end between them.
    line_.append(bytes.substr(i, stop - i));
    if (line_.size() > kLineMax) return Fail(kComErrorParam);
    if (lf == std::string_view::npos) return THttpFeed::kMore;
    i = lf + 1;
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    switch (chunk_state_) {
      case TChunk::kSize: {
        uint32_t n = 0;
        if (!ParseChunkSize(line_, n)) return Fail(kComErrorParam);
        chunk_left_ = n;
        // Size 0 also leaves chunk_left_ at 0, from where the trailer state uses it as its byte
        // count.
        chunk_state_ = n == 0 ? TChunk::kTrailer : TChunk::kData;
        break;
      }
      case TChunk::kDataEnd:
        // Only the line end may follow the chunk's data; anything else means the sizes and the
        // data no longer agree.
        if (!line_.empty()) return Fail(kComErrorParam);
        chunk_state_ = TChunk::kSize;
        break;
      case TChunk::kTrailer:
        if (line_.empty()) {
          line_.clear();
          return Finish(x);
        }
        if (chunk_left_ + line_.size() > kTrailerMax) return Fail(kComTooBig);
        chunk_left_ += uint32_t(line_.size());  // trailer bytes so far
        break;
      default:
        break;
    }
    line_.clear();
  }
  return THttpFeed::kMore;
}

THttpFeed THttpAnswerReader::End(THttpExchange& x) {
  if (finished_) return THttpFeed::kDone;
  if (failed_) return THttpFeed::kFailed;
  // This framing is set only after a complete header, so a close during the header falls through
  // to the failure, as does one inside a counted or chunked body.
  if (framing_ == THttpFraming::kClose) return Finish(x);
  return Fail(kComNoConnexion);
}
