// THttpAnswerReader: reads the bytes of an HTTP/1.x answer, in whatever
// pieces they arrive, into an exchange record (http_exchange.h).
//
// Header. Collected until the blank line (CR LF CR LF); the status is the
// second blank-separated field of the status line. An answer that does not
// begin with "HTTP/" has status 0. Interim answers (1xx) are dropped and the
// next header is read.
//
// Body, by the answer's framing (standard HTTP/1.1), whatever the status: a
// refused answer's body (a server's error text) is read whole like any other;
// - no body at all for 204, 304 and the answer to a HEAD request;
// - "Transfer-Encoding: chunked": chunks are joined into the body as they
//   come; the answer ends after the last chunk (size 0) and its trailer;
// - "Content-Length": that many bytes; extra bytes are cut off;
// - neither: the body runs until the server closes the connection (End).
//
// Bounds. A header longer than kHttpAnswerHeaderMax, a body longer than
// kHttpAnswerBodyMax and a chunk-size line that is not one are failures;
// nothing grows without limit on bytes from outside.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/host/result_codes.h"
#include "links/http/http_exchange.h"

inline constexpr uint32_t kHttpAnswerHeaderMax = 16384;
inline constexpr uint32_t kHttpAnswerBodyMax = 16 * 1024 * 1024;

enum class THttpFraming : uint8_t {
  kNone,     // the answer has no body (or the header decided it)
  kLength,   // Content-Length
  kChunked,  // Transfer-Encoding: chunked
  kClose,    // until the server closes
};

enum class THttpFeed : uint8_t {
  kMore,    // the answer goes on
  kHeader,  // the header just completed and a body follows
  kDone,    // the answer is complete
  kFailed,  // the bytes are no HTTP answer this reader can take (Error says why)
};

class THttpAnswerReader {
 public:
  // A new answer; head_request: the request was a HEAD (no body follows).
  void Reset(bool head_request);
  // Takes received bytes into the exchange (its answer buffers are made
  // when missing). kHeader is answered once, on the piece that completes the
  // header of an answer whose body follows; kDone and kFailed are final.
  THttpFeed Feed(THttpExchange& x, std::string_view bytes);
  // The server closed the connection: a body delimited by the close is
  // complete (kDone); an answer cut short is kFailed; a finished one stays
  // kDone.
  THttpFeed End(THttpExchange& x);

  THttpFraming Framing() const { return framing_; }
  TComResult Error() const { return error_; }
  bool Finished() const { return finished_; }

 private:
  THttpFeed Fail(TComResult reason);
  THttpFeed Finish(THttpExchange& x);
  THttpFeed TakeHeader(THttpExchange& x);
  THttpFeed TakeBody(THttpExchange& x, std::string_view bytes);
  THttpFeed TakeChunks(THttpExchange& x, std::string_view bytes);
  bool AppendBody(THttpExchange& x, std::string_view bytes);

  enum class TChunk : uint8_t { kSize, kData, kDataEnd, kTrailer };

  bool head_request_ = false;
  bool finished_ = false;
  bool failed_ = false;
  THttpFraming framing_ = THttpFraming::kNone;
  TComResult error_ = kComOk;
  TChunk chunk_state_ = TChunk::kSize;
  uint32_t chunk_left_ = 0;
  // The line being read between chunks (size line or trailer line).
  std::string line_;
};
