// HTTP/1.x request framing and the response header, on bytes.
//
// THttpRequestReader collects the received bytes of one connection and cuts
// them into requests: the header up to the blank line, then exactly the
// announced body. Bytes past that body stay for the next request
// (pipelining), so the driver serves them after the answer is sent. The
// reader never grows past its caps: a header over kHttpMaxHeader answers
// 431, a body over the configured cap 413.
//
// Refusals (the connection is closed after the answer):
//   501 unknown or lower-case method, a version other than HTTP/1.0 or 1.1,
//       a transfer coding (chunked bodies are not taken);
//   400 no target, a malformed or repeated, different Content-Length;
//   411 POST or PUT without Content-Length;
//   413 body larger than the cap; 431 header larger than kHttpMaxHeader.
//
// Keep-alive: HTTP/1.1 keeps the connection unless "Connection: close";
// HTTP/1.0 only with "Connection: Keep-Alive".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "web/toolkit/html_buffer.h"

inline constexpr uint32_t kHttpMaxHeader = 16384;
// Cookies kept of a request (all "Cookie" lines together); more is dropped.
inline constexpr size_t kHttpMaxCookies = 4096;
inline constexpr uint32_t kHttpDefaultMaxBody = 8u << 20;

struct THttpRequestHead {
  uint8_t Method = kHttpNone;
  uint8_t Version = 0;  // 1 HTTP/1.0, 2 HTTP/1.1
  std::string Path;     // decoded path, before '?', at most 255
  std::string Query;    // encoded query (NormalizeQueryText)
  bool KeepAlive = false;
  bool HasContentLength = false;
  uint32_t ContentLength = 0;
  std::string ContentEncoding;  // 31
  std::string AcceptEncoding;   // 127; empty: no coding accepted
  std::string ContentType;      // 63
  std::string AuthScheme;       // first word of Authorization
  std::string AuthText;         // decoded second word, 127
  int32_t IfModifiedSince = 0;
  std::string Origin;
  std::string Host;
  uint16_t HostPort = 80;
  std::string From;  // 127
  std::string Cookie;  // the "Cookie" lines joined by "; ", kHttpMaxCookies
  bool HasLanguage = false;
  uint8_t Language = 0;
  uint8_t ScreenKind = 3;
  uint16_t WindowWidth = 0;
  uint16_t WindowHeight = 0;
};

enum class THttpStep : uint8_t { kAgain, kReady, kRefused };

class THttpRequestReader {
 public:
  explicit THttpRequestReader(uint32_t max_body = kHttpDefaultMaxBody);

  // Appends received bytes; false when they cannot be stored.
  bool Feed(const void* bytes, uint32_t n);
  // Takes the buffer's bytes (and its block, when the reader holds none: no
  // copy), leaving it empty; false when they cannot be stored.
  bool Feed(TBuffer& bytes);
  // Parses what is there: kReady when one whole request is in, kRefused with
  // Status() set, kAgain while bytes are missing.
  THttpStep Step();
  int16_t Status() const { return status_; }
  const THttpRequestHead& Head() const { return head_; }
  // Moves the ready request's body into the page buffer, fills its request
  // fields and starts on the next request (the bytes after the body stay).
  void TakeRequest(THTMLBuffer& page);
  // Bytes received and not yet taken.
  uint32_t Pending() const { return in_.Count(); }
  // The header of the request being read is complete (its body may not be).
  bool HeaderDone() const { return header_len_ != 0; }

 private:
  bool ParseRequestLine(std::string_view line);
  bool ParseHeaderLine(std::string_view line);
  THttpStep Refuse(int16_t status);

  TBuffer in_;
  uint32_t max_body_;
  THttpRequestHead head_;
  uint32_t header_len_ = 0;  // 0 while the header is incomplete
  int16_t status_ = 0;
};

// "HTTP/1.1 " + the status text of the table ("404 Not Found"), the number
// alone for other statuses.
std::string HttpStatusText(int16_t status);

// What the response header says besides the page's own fields.
struct THttpAnswer {
  int16_t Status = 200;
  uint8_t Method = kHttpGet;
  bool KeepAlive = false;
  int32_t Now = 0;  // UTC kernel seconds
  // Value of Access-Control-Allow-Origin; empty: no cross-origin lines.
  std::string AllowOrigin;
  // The origin may send credentials (an exact entry of the allow-list).
  bool Credentials = false;
  // The body's coding follows the request's Accept-Encoding.
  bool VaryCoding = false;
};

// Writes the response header for the page into out and answers the body
// length (0 for HEAD). The page's content code, charset, encoding, download
// name, cookies (SetCookies), expiry and modification times give their
// lines.
uint32_t WriteResponseHeader(const THttpAnswer& answer, const THTMLBuffer& page, TBuffer& out);

// The allowed origin for a request's Origin: the origin itself when the
// allow-list (entries split at '|', compared without case) names it exactly;
// "*" only when the list is "*" and then never with credentials; else empty.
// credentials tells whether the answer may say Allow-Credentials.
std::string AllowedOrigin(std::string_view allow_list, std::string_view origin,
                          bool& credentials);
