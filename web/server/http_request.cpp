/*
 * Turns the bytes of a connection into HTTP requests and builds the header text of the answers.
 * Feed gathers bytes in in_, and Step parses the header once it is whole, then waits until
 * Content-Length bytes of body follow. After kReady, TakeRequest hands the body and parsed fields
 * to a page and removes exactly that request, so pipelined bytes behind it become the start of the
 * next one. A refusal is kept in status_, and later Steps repeat it. WriteResponseHeader and
 * AllowedOrigin use no reader state and work from their arguments alone.
 */
#include "web/server/http_request.h"

#include <algorithm>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/product_names.h"
#include "kernel/lib/text_ops.h"
#include "web/toolkit/html_text.h"

namespace {

// Drops bytes below 32, so tabs and stray CR or LF vanish. The cast keeps bytes from 128 up, which
// a signed char would make negative.
std::string WithoutControls(std::string_view text) {
  std::string out;
  for (char c : text)
    if (uint8_t(c) >= 32) out += c;
  return out;
}

std::string TrimLeadingBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return std::string(text.substr(i));
}

// Matches anywhere in the text, not just whole words or list entries.
bool ContainsNoCase(std::string_view where, std::string_view what) {
  return StrUpper(where).find(StrUpper(what)) != std::string::npos;
}

// Language number of "fr", "en", "de", "it", "es", "pl", "ca".
bool LanguageOfAccept(std::string_view value, uint8_t& lang) {
  static constexpr std::string_view kCodes[] = {"fr", "en", "de", "it", "es", "pl", "ca"};
  // Entries are tried in the client's order and the first known one wins; q weights are not
  // compared. "pt, en-US;q=0.8" skips "pt", then cuts "en-US;q=0.8" to "en-US" and "en", giving 1.
  // Without a match lang keeps its value.
  for (int n = 1; n <= StrFieldCount(value, ','); ++n) {
    std::string entry = StrTrimLeft(StrField(value, n, ','));
    entry = StrLower(StrField(StrField(entry, 1, ';'), 1, '-'));
    for (uint8_t i = 0; i < 7; ++i) {
      if (entry == kCodes[i]) {
        lang = i;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// No block between requests: an idle kept-alive connection holds none.
THttpRequestReader::THttpRequestReader(uint32_t max_body) : in_(0, 4096), max_body_(max_body) {}

bool THttpRequestReader::Feed(const void* bytes, uint32_t n) { return in_.AppendBytes(bytes, n); }

bool THttpRequestReader::Feed(TBuffer& bytes) { return in_.TakeFrom(&bytes, false); }

// Parsers call this before they return false, so Step can pass on the refusal without choosing a
// status itself.
THttpStep THttpRequestReader::Refuse(int16_t status) {
  status_ = status;
  return THttpStep::kRefused;
}

THttpStep THttpRequestReader::Step() {
  if (status_ != 0) return THttpStep::kRefused;
  // Zero means the current header is not parsed yet. Once it is set, later calls skip the parsing
  // and only compare byte counts, however many pieces the body comes in.
  if (header_len_ == 0) {
    uint32_t end = 0;
    if (!in_.FindStr("\r\n\r\n", 0, true, end)) {
      // An unfinished header of exactly kHttpMaxHeader bytes may still wait; one byte more is
      // refused, which bounds what a header without an end can pile up.
      return in_.Count() > kHttpMaxHeader ? Refuse(431) : THttpStep::kAgain;
    }
    // Needed as well as the check above: an oversized header may arrive together with its end
    // mark.
    if (end + 4 > kHttpMaxHeader) return Refuse(431);
    head_ = THttpRequestHead{};
    // Keeps the CRLF of the last line but not the empty line. Each line, the last included, then
    // ends in CRLF, so the finds below succeed and the loop stops on an empty view.
    std::string_view header = in_.View().substr(0, end + 2);
    size_t eol = header.find("\r\n");
    if (!ParseRequestLine(header.substr(0, eol))) return THttpStep::kRefused;
    header.remove_prefix(eol + 2);
    while (!header.empty()) {
      eol = header.find("\r\n");
      if (!ParseHeaderLine(header.substr(0, eol))) return THttpStep::kRefused;
      header.remove_prefix(eol + 2);
    }
    // Without a length the end of the posted body could not be told from the next request. Other
    // methods may omit it.
    if ((head_.Method == kHttpPost || head_.Method == kHttpPut) && !head_.HasContentLength)
      return Refuse(411);
    // Checked on the announced length, before the body has to be received.
    if (head_.ContentLength > max_body_) return Refuse(413);
    // Set last, when all checks have passed. For "POST /Big HTTP/1.1" with "Content-Length: 10",
    // end is 38 and the header takes 42 bytes: 47 bytes received give kAgain, 52 give kReady.
    header_len_ = end + 4;
  }
  // The difference cannot fall below zero, because in_ holds the whole header by now. Bytes beyond
  // the body belong to the next request and do no harm here.
  return in_.Count() - header_len_ >= head_.ContentLength ? THttpStep::kReady : THttpStep::kAgain;
}

bool THttpRequestReader::ParseRequestLine(std::string_view line) {
  // The blank is part of each word, so "GETS /" does not pass as GET. Case matters.
  static constexpr std::pair<std::string_view, uint8_t> kMethods[] = {
      {"GET ", kHttpGet},     {"HEAD ", kHttpHead}, {"POST ", kHttpPost},
      {"OPTIONS ", kHttpOptions}, {"PUT ", kHttpPut},   {"DELETE ", kHttpDelete}};
  for (const auto& [word, code] : kMethods) {
    if (line.substr(0, word.size()) == word) {
      head_.Method = code;
      line.remove_prefix(word.size());
      break;
    }
  }
  if (head_.Method == kHttpNone) return Refuse(501), false;
  const size_t blank = line.find(' ');
  // Refuses an empty target (two blanks after the method) and a line without a version.
  if (blank == 0 || blank == std::string_view::npos) return Refuse(400), false;
  const std::string_view target = line.substr(0, blank);
  // All after the first blank counts as version, so a raw blank inside the target ends in the 501
  // below.
  const std::string version = WithoutControls(line.substr(blank + 1));
  if (version == "HTTP/1.0")
    head_.Version = 1;
  else if (version == "HTTP/1.1")
    head_.Version = 2;
  else
    return Refuse(501), false;
  const size_t q = target.find('?');
  // The split at '?' comes before decoding: an encoded "%3F" stays part of the path and starts no
  // query. The cut to 255 applies to the decoded text.
  head_.Path = Cut(UrlDecode(target.substr(0, q)), 255);
  if (q != std::string_view::npos) head_.Query = NormalizeQueryText(target.substr(q + 1));
  // HTTP/1.1 connections persist unless the client says otherwise.
  head_.KeepAlive = head_.Version == 2;
  return true;
}

// Lines without a colon and unknown names are skipped. False is returned only after Refuse has set
// the status.
bool THttpRequestReader::ParseHeaderLine(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return true;
  const std::string name = StrTrim(line.substr(0, colon));
  const std::string value = WithoutControls(line.substr(colon + 1));
  auto is = [&name](std::string_view n) { return StrSameText(name, n); };
  if (is("Authorization")) {
    head_.AuthScheme = StrWord(value, 1);
    head_.AuthText = Cut(Base64TextDecode(StrWord(value, 2)), 127);
  } else if (is("From")) {
    head_.From = Cut(value, 127);
  } else if (is("If-Modified-Since")) {
    // Format 10 is the one HttpDateText writes, so a client can send back the Last-Modified date
    // it was given.
    head_.IfModifiedSince = ParseSecs(TrimLeadingBlanks(value), 10);
  } else if (is("Connection")) {
    if (ContainsNoCase(value, "Keep-Alive")) head_.KeepAlive = true;
    // Tested second, so "close" wins when one line names both.
    if (ContainsNoCase(value, "close")) head_.KeepAlive = false;
  } else if (is("Content-Encoding")) {
    head_.ContentEncoding = Cut(TrimLeadingBlanks(value), 31);
  } else if (is("Accept-Encoding")) {
    std::string& accepted = head_.AcceptEncoding;
    if (!accepted.empty()) accepted += ",";
    accepted += StrTrim(value);
    // Cut at an entry's end: half an entry ("gzip;q") could read as a yes.
    if (accepted.size() > 127) {
      // A comma at index 127 still counts and leaves 127 bytes. A single entry too long to fit is
      // dropped whole.
      const size_t comma = accepted.rfind(',', 127);
      accepted.resize(comma == std::string::npos ? 0 : comma);
    }
  } else if (is("Content-Type")) {
    head_.ContentType = Cut(StrLower(StrTrim(value)), 63);
  } else if (is("Content-Length")) {
    const std::string digits = StrTrim(value);
    // At most ten digits, so stoull can neither throw nor overflow; signs are refused too.
    // 4294967296 passes here and fails the UINT32_MAX test below.
    if (digits.empty() || digits.size() > 10 || !IsDigitText(digits)) return Refuse(400), false;
    const uint64_t n = std::stoull(digits);
    if (n > UINT32_MAX) return Refuse(413), false;
    // A repeated equal length is harmless. Two different ones would leave the end of the body, and
    // so the start of the next request, in doubt.
    if (head_.HasContentLength && head_.ContentLength != n) return Refuse(400), false;
    head_.HasContentLength = true;
    head_.ContentLength = uint32_t(n);
  } else if (is("Transfer-Encoding")) {
    // Bodies are measured by Content-Length alone, so a chunked one could not be delimited.
    return Refuse(501), false;
  } else if (is("Accept-Language")) {
    head_.HasLanguage = LanguageOfAccept(value, head_.Language);
  } else if (is("Origin")) {
    head_.Origin = Cut(TrimLeadingBlanks(value), 255);
  } else if (is("UA-OS") || is("User-Agent")) {
    if (value.find("Windows CE") != std::string::npos) head_.ScreenKind = 5;
  } else if (is("UA-pixels")) {
    const std::string v = StrTrim(value);
    // "240x320" gives width 240 and height 320. The clamp also keeps the values within uint16_t.
    head_.WindowWidth = uint16_t(TextToIntClamp(StrField(v, 1, 'x'), 0, 2000));
    head_.WindowHeight = uint16_t(TextToIntClamp(StrField(v, 2, 'x'), 0, 2000));
  } else if (is("Cookie")) {
    std::string& cookies = head_.Cookie;
    // Several Cookie lines are joined as if sent in one; the total is limited to kHttpMaxCookies.
    if (!cookies.empty()) cookies += "; ";
    cookies += StrTrim(value);
    if (cookies.size() > kHttpMaxCookies) cookies.resize(kHttpMaxCookies);
  } else if (is("Host")) {
    head_.Host = Cut(TrimLeadingBlanks(value), 255);
    // Splits the whole line, name included: "Host: station:8080" has the port as its third field.
    // Without one, 80 is taken.
    const std::string port = StrField(line, 3, ':');
    head_.HostPort = port.empty() ? 80 : uint16_t(TextToIntClamp(port, 0, 65535));
  }
  return true;
}

// Call only after Step returned kReady: the copy relies on header_len_ and on the whole body being
// in in_.
void THttpRequestReader::TakeRequest(THTMLBuffer& page) {
  page.TBuffer::Clear();
  page.AppendBytes(in_.Data() + header_len_, head_.ContentLength);
  // Must follow the copy above. What remains is the start of the next pipelined request.
  in_.DeleteRange(0, header_len_ + head_.ContentLength, false);
  if (in_.Count() == 0) in_.Reset();
  // Makes the next Step look for a new header. head_ stays readable until that header is complete.
  header_len_ = 0;
  page.Method = head_.Method;
  page.RequestPath = head_.Path;
  page.QueryText = head_.Query;
  page.FromHeader = head_.From;
  page.HostHeader = head_.Host;
  page.CookieHeader = head_.Cookie;
  page.ContentTypeHeader = head_.ContentType;
  page.HostPort = head_.HostPort;
  page.ScreenKind = head_.ScreenKind;
  // With neither size sent, the page keeps the values it had; the language below is treated the
  // same way.
  if (head_.WindowWidth || head_.WindowHeight) {
    page.WindowWidth = head_.WindowWidth;
    page.WindowHeight = head_.WindowHeight;
  }
  if (head_.HasLanguage) page.PageLanguage = head_.Language;
  page.NoHeader = false;
}

std::string HttpStatusText(int16_t status) {
  static constexpr std::pair<int16_t, std::string_view> kTexts[] = {
      {200, "200 Ok"},
      {201, "201 Created"},
      {202, "202 Accepted"},
      {204, "204 No Content"},
      {300, "300 Multiple Choices"},
      {301, "301 Moved Permanently"},
      {302, "302 Moved Temporarily"},
      {304, "304 Not Modified"},
      {400, "400 Bad Request"},
      {401, "401 Unauthorized"},
      {403, "403 Forbidden"},
      {404, "404 Not Found"},
      {405, "405 Method not Allowed"},
      {406, "406 Not Acceptable"},
      {410, "410 Gone"},
      {411, "411 Length Required"},
      {413, "413 Payload Too Large"},
      {415, "415 Unsupported media Type"},
      {418, "418 I'm a teapot"},
      {431, "431 Request Header Fields Too Large"},
      {500, "500 Internal Server Error"},
      {501, "501 Not Implemented"},
      {502, "502 Bad Gateway"},
      {503, "503 Service Unavailable"},
  };
  for (const auto& [code, text] : kTexts)
    if (code == status) return "HTTP/1.1 " + std::string(text);
  // A code outside the table goes out as its number without a reason text.
  return "HTTP/1.1 " + IntToText(status);
}

namespace {

// An HTTP date ("Tue, 15 Dec 2026 03:16:20 GMT") of a second already written:
// every answer carries the current second and most the same Expires date, so
// the last few are kept rather than written again for each answer.
const std::string& HttpDateText(int32_t secs) {
  struct TKept {
    int32_t Secs = 0;
    std::string Text;
  };
  // Slots are reused in turn, so a returned reference holds its date only until four further
  // misses have come round. Callers copy the text at once.
  static TKept kept[4];
  static size_t next = 0;
  // An empty Text marks an unused slot; without that test, second 0 would match one.
  for (const TKept& k : kept)
    if (!k.Text.empty() && k.Secs == secs) return k.Text;
  TKept& k = kept[next];
  next = (next + 1) % std::size(kept);
  k.Secs = secs;
  k.Text = FormatSecs(secs, 10);
  return k.Text;
}

}  // namespace

// Appends the header to out and returns how many body bytes are to follow it: 0 for HEAD, with
// Content-Length saying 0 too.
uint32_t WriteResponseHeader(const THttpAnswer& answer, const THTMLBuffer& page, TBuffer& out) {
  const uint32_t body = answer.Method == kHttpHead ? 0 : page.Count();
  // The lines are gathered first and appended once.
  std::string head;
  head.reserve(320);
  auto line = [&head](std::string_view a, std::string_view b = {}) {
    head.append(a).append(b).append("\r\n");
  };
  line(HttpStatusText(answer.Status));
  head.append("Server:").append(kProductName).append(" ").append(kProductVersion).append(" ");
  line(kProductBuildDate);
  // A client that is not told the connection ends would send its next
  // request into the closing socket.
  line(answer.KeepAlive ? "Connection: Keep-Alive" : "Connection: close");
  line("Content-Length:", CardinalToText(body));
  const std::string type = HttpContentTypeLine(page.ContentCode, page.CharsetCode);
  if (!type.empty()) line(type);
  const std::string encoding(ContentEncodingLine(page.EncodingCode));
  if (!encoding.empty()) line(encoding);
  // Whether a kept-compressed body goes out compressed depends on the
  // request's Accept-Encoding: caches must keep the two apart.
  if (answer.VaryCoding) line("Vary: Accept-Encoding");
  for (const std::string& cookie : page.SetCookies) {
    // A header value: a control byte in it would end the line early.
    if (std::none_of(cookie.begin(), cookie.end(), [](char c) { return uint8_t(c) < 32; }))
      line("Set-Cookie: ", cookie);
  }
  if (!page.DownloadName.empty()) {
    // The name is a header value: no quote or control byte may end it early.
    std::string name;
    // The backslash goes as well, since it escapes the next character in a quoted value and could
    // swallow the closing quote.
    for (char c : page.DownloadName)
      if (uint8_t(c) >= 32 && c != '"' && c != '\\') name += c;
    line("Content-Disposition:attachment; filename=\"" + name + "\"");
  }
  line("Date:", HttpDateText(answer.Now));
  line("Expires:", HttpDateText(page.Expires));
  if (page.LastModified > 0) line("Last-Modified:", HttpDateText(page.LastModified));
  // A refusal of the web service: the client may answer with Basic
  // credentials (HTTP asks a 401 to name the scheme).
  if (answer.Status == 401) {
    head.append("WWW-Authenticate: Basic realm=\"").append(kProductName);
    line("\"");
  }
  line("X-Content-Type-Options: nosniff");
  line("Referrer-Policy: same-origin");
  if (!answer.AllowOrigin.empty()) {
    line("Access-Control-Allow-Headers:Content-Type, authorization, access-control-allow-origin");
    line("Access-Control-Allow-Methods:GET, POST, PUT, DELETE, PATCH, OPTIONS");
    line("Access-Control-Allow-Origin:", answer.AllowOrigin);
    // Browsers reject credentials combined with the "*" origin, so the two are not sent together.
    if (answer.Credentials && answer.AllowOrigin != "*")
      line("Access-Control-Allow-Credentials: true");
    // The answer depends on the request's Origin: caches must keep them apart.
    line("Vary: Origin");
  }
  head.append("\r\n");
  out.AppendStr(head);
  return body;
}

// The list separates origins with '|'. A lone "*" admits any origin, even an absent one, but
// without credentials; a "*" among other entries is ignored. An empty result means no cross-origin
// lines are written.
std::string AllowedOrigin(std::string_view allow_list, std::string_view origin,
                          bool& credentials) {
  credentials = false;
  const std::string list = StrTrim(allow_list);
  if (list == "*") return "*";
  if (origin.empty()) return {};
  for (int n = 1; n <= StrFieldCount(list, '|'); ++n) {
    const std::string entry = StrTrim(StrField(list, n, '|'));
    // Only an exact entry names an origin that may send credentials.
    if (!entry.empty() && entry != "*" && StrSameText(entry, origin)) {
      credentials = true;
      // Returns the origin as the request wrote it, because the browser compares the answer with
      // its own text.
      return std::string(origin);
    }
  }
  return {};
}
