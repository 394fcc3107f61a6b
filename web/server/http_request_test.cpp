/*
 * Drives the request reader and the response-header writer on in-memory bytes, without a socket.
 * The reader tests feed text, look at the step and the parsed head, then let the page buffer take
 * the request, which frees the reader for the next one. That order matters, because bytes left
 * behind are parsed as a new request. The answer tests fill a page and an answer record and search
 * the written header for exact lines, so spacing and line order inside an expected string are part
 * of what is checked.
 */
#include "web/server/http_request.h"

#include <gtest/gtest.h>

namespace {

// Parses once per piece, so a request split over several pieces needs one call for each, on the
// same reader.
THttpStep FeedAll(THttpRequestReader& r, std::string_view bytes) {
  r.Feed(bytes.data(), uint32_t(bytes.size()));
  return r.Step();
}

TEST(HttpReader, RequestLineAndQuery) {
  THttpRequestReader r;
  ASSERT_EQ(FeedAll(r, "GET /a/b-3?X=1&Q=%3Cb%3E\"x HTTP/1.1\r\nHost: h:8080\r\n\r\n"),
            THttpStep::kReady);
  EXPECT_EQ(r.Head().Method, kHttpGet);
  EXPECT_EQ(r.Head().Path, "/a/b-3");
  // The raw quote is stored as %22 while the escapes already present stay as they are. The page
  // therefore decodes just once and gets <b>"x below.
  EXPECT_EQ(r.Head().Query, "X=1&Q=%3Cb%3E%22x");
  EXPECT_EQ(r.Head().HostPort, 8080);
  EXPECT_TRUE(r.Head().KeepAlive);
  THTMLBuffer page;
  r.TakeRequest(page);
  EXPECT_EQ(page.GetQueryParamStr("Q"), "<b>\"x");
  EXPECT_EQ(page.RequestPath, "/a/b-3");
  EXPECT_EQ(r.Pending(), 0u);
}

TEST(HttpReader, Refusals) {
  struct Case {
    std::string bytes;
    int16_t status;
  } cases[] = {
      {"get / HTTP/1.1\r\n\r\n", 501},
      {"BREW / HTTP/1.1\r\n\r\n", 501},
      {"GET / HTTP/2.0\r\n\r\n", 501},
      {"GET  HTTP/1.1\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\n\r\n", 411},
      {"PUT / HTTP/1.1\r\nContent-Length: x1\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 101\r\n\r\n", 413},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
      {"GET /" + std::string(kHttpMaxHeader, 'a'), 431},
  };
  for (const auto& c : cases) {
    // A refusal ends the connection, so each case gets a fresh reader. With the cap at 100, a
    // length of 101 is just too large (413), but 99999999999 does not fit 32 bits and counts as
    // malformed (400). The last case has no blank line: its 5 + 16384 bytes pass the header cap,
    // and the reader must refuse instead of waiting for more.
    THttpRequestReader r(100);
    EXPECT_EQ(FeedAll(r, c.bytes), THttpStep::kRefused) << c.bytes.substr(0, 40);
    EXPECT_EQ(r.Status(), c.status) << c.bytes.substr(0, 40);
  }
}

TEST(HttpReader, BodyInPiecesAndPipelinedRequests) {
  THttpRequestReader r(100);
  EXPECT_EQ(FeedAll(r, "POST /f HTTP/1.0\r\nConnection: keep-alive\r\nContent-Length: 5\r\n\r\nA=1"),
            THttpStep::kAgain);
  // Three body bytes came before, so "&B" completes the announced five and the next request starts
  // right at "GET".
  EXPECT_EQ(FeedAll(r, "&BGET /n HTTP/1.1\r\nConnection: close\r\n\r\nHEAD"), THttpStep::kReady);
  EXPECT_TRUE(r.Head().KeepAlive);
  THTMLBuffer page;
  r.TakeRequest(page);
  EXPECT_EQ(page.View(), "A=1&B");
  EXPECT_EQ(page.Method, kHttpPost);
  // The next request was already there; its own bytes stay after it.
  ASSERT_EQ(r.Step(), THttpStep::kReady);
  EXPECT_EQ(r.Head().Path, "/n");
  EXPECT_FALSE(r.Head().KeepAlive);
  r.TakeRequest(page);
  // The page is reused, so this also checks that the POST body does not survive into a request
  // without one.
  EXPECT_EQ(page.Count(), 0u);
  // "HEAD" is only the start of a request line: its four bytes stay pending and give no refusal
  // yet.
  EXPECT_EQ(r.Pending(), 4u);
  EXPECT_EQ(r.Step(), THttpStep::kAgain);
}

TEST(HttpReader, Headers) {
  THttpRequestReader r;
  ASSERT_EQ(FeedAll(r,
                    "GET / HTTP/1.0\r\nAuthorization: Basic dTphOmI=\r\n"
                    "Accept-Language: de-CH;q=1, fr\r\nUA-pixels: 5000x300\r\n"
                    "User-Agent: Mozilla (Windows CE)\r\nOrigin:  http://a\r\n"
                    "Content-Encoding: gzip\r\nIf-Modified-Since: Thu, 14 Sep 2023 00:00:00 GMT\r\n"
                    "\r\n"),
            THttpStep::kReady);
  const THttpRequestHead& h = r.Head();
  EXPECT_EQ(h.AuthScheme, "Basic");
  EXPECT_EQ(h.AuthText, "u:a:b");
  EXPECT_EQ(h.Language, 2);
  // The announced width of 5000 is limited to 2000, while the height of 300 passes unchanged.
  EXPECT_EQ(h.WindowWidth, 2000);
  EXPECT_EQ(h.WindowHeight, 300);
  EXPECT_EQ(h.ScreenKind, 5);
  EXPECT_EQ(h.Origin, "http://a");
  // Seconds since 1 January 2000 UTC: 8657 days * 86400 = 747964800.
  EXPECT_EQ(h.IfModifiedSince, 747964800);
  EXPECT_FALSE(h.KeepAlive);
}

TEST(HttpReader, AcceptEncodingLinesJoinAndACutDropsTheHalfEntry) {
  THttpRequestReader r;
  ASSERT_EQ(FeedAll(r, "GET / HTTP/1.1\r\nAccept-Encoding: br\r\nAccept-Encoding:  gzip;q=0 \r\n\r\n"),
            THttpStep::kReady);
  // Repeated lines are trimmed and joined with a bare comma.
  EXPECT_EQ(r.Head().AcceptEncoding, "br,gzip;q=0");
  THTMLBuffer page;
  r.TakeRequest(page);
  // A long list: what passes 127 bytes goes, down to the last whole entry,
  // so "gzip;q=0" can never be cut into a "gzip" that reads as a yes.
  const std::string filler(118, 'a');
  ASSERT_EQ(FeedAll(r, "GET / HTTP/1.1\r\nAccept-Encoding: " + filler + ", br, gzip;q=0\r\n\r\n"),
            THttpStep::kReady);
  // 118 + 4 bytes for ", br" make 122 and fit; ", gzip;q=0" would make 132, so that entry goes
  // whole.
  EXPECT_EQ(r.Head().AcceptEncoding, filler + ", br");
  r.TakeRequest(page);
  // Without the header the value must be empty, not left over from the previous request.
  ASSERT_EQ(FeedAll(r, "GET / HTTP/1.1\r\n\r\n"), THttpStep::kReady);
  EXPECT_EQ(r.Head().AcceptEncoding, "");
}

TEST(HttpAnswer, HeaderLines) {
  THTMLBuffer page;
  page.AppendStr("<html></html>");
  page.ContentCode = 4;
  page.Expires = 1;
  // The quote and the line break must vanish from the name, or they would end the quoted value or
  // the header line early.
  page.DownloadName = "a\"b\r\n.txt";
  THttpAnswer a;
  a.Status = 200;
  a.KeepAlive = true;
  a.Now = 747964800;
  TBuffer out;
  EXPECT_EQ(WriteResponseHeader(a, page, out), 13u);
  const std::string h(out.View());
  EXPECT_EQ(h.substr(0, 17), "HTTP/1.1 200 Ok\r\n");
  EXPECT_NE(h.find("Server:brixy-Data-PC v10.2.3 14/09/2023\r\n"), std::string::npos);
  EXPECT_NE(h.find("Connection: Keep-Alive\r\nContent-Length:13\r\n"), std::string::npos);
  EXPECT_NE(h.find("Content-Type: text/html"), std::string::npos);
  EXPECT_NE(h.find("filename=\"ab.txt\"\r\n"), std::string::npos);
  EXPECT_NE(h.find("Date:Thu, 14 Sep 2023 00:00:00 GMT\r\n"), std::string::npos);
  EXPECT_EQ(h.find("Access-Control"), std::string::npos);
  EXPECT_EQ(h.find("Vary"), std::string::npos);
  EXPECT_EQ(h.substr(h.size() - 4), "\r\n\r\n");
  a.VaryCoding = true;
  out.Clear();
  WriteResponseHeader(a, page, out);
  EXPECT_NE(out.View().find("\r\nVary: Accept-Encoding\r\n"), std::string::npos);
  a.VaryCoding = false;
  a.Method = kHttpHead;
  out.Clear();
  // The page still holds its 13 bytes; the method alone turns the length to 0.
  EXPECT_EQ(WriteResponseHeader(a, page, out), 0u);
  EXPECT_NE(out.View().find("Content-Length:0\r\n"), std::string::npos);
  EXPECT_EQ(HttpStatusText(507), "HTTP/1.1 507");
}

TEST(HttpAnswer, CorsNeverReflectsWithWildcards) {
  bool cred = true;
  // Matching ignores case, and the answer repeats the request's spelling, not the list's.
  EXPECT_EQ(AllowedOrigin("http://a|http://b", "http://B", cred), "http://B");
  EXPECT_TRUE(cred);
  EXPECT_EQ(AllowedOrigin("http://a|http://b", "http://c", cred), "");
  EXPECT_FALSE(cred);
  // Beside other entries "*" is no wildcard; it counts only as the whole list.
  EXPECT_EQ(AllowedOrigin("http://a|*", "http://evil", cred), "");
  EXPECT_EQ(AllowedOrigin("*", "http://evil", cred), "*");
  EXPECT_FALSE(cred);
  THTMLBuffer page;
  THttpAnswer a;
  a.AllowOrigin = "*";
  TBuffer out;
  WriteResponseHeader(a, page, out);
  EXPECT_NE(out.View().find("Access-Control-Allow-Origin:*\r\n"), std::string::npos);
  EXPECT_EQ(out.View().find("Allow-Credentials"), std::string::npos);
  // An exact entry: credentials, and caches told the answer varies by origin.
  a.AllowOrigin = AllowedOrigin("http://a|http://b", "http://b", a.Credentials);
  out.Clear();
  WriteResponseHeader(a, page, out);
  EXPECT_NE(out.View().find("Access-Control-Allow-Origin:http://b\r\n"), std::string::npos);
  EXPECT_NE(out.View().find("Access-Control-Allow-Credentials: true\r\nVary: Origin\r\n"),
            std::string::npos);
}

}  // namespace
