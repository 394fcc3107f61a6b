// The station's HTTP server from outside: one station program with its own
// HTTP port, spoken to with curl, nc and a raw socket client (status lines
// and headers, HEAD, keep-alive, pipelining, refusals of malformed requests).
#include <gtest/gtest.h>
#include <poll.h>
#include <stdio.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "station_process.h"

namespace {

using namespace station_system;

// One station for the whole suite: starting it is the slow part.
class WebSystem : public TSharedStationTest<WebSystem> {
 public:
  static constexpr const char* kIdentity = "WEBTEST";

 protected:
  static uint16_t Port() { return dir_->HttpPort(); }
  static std::string Url(std::string_view path) {
    return "http://127.0.0.1:" + std::to_string(Port()) + std::string(path);
  }
};

// A raw TCP client: sends bytes, collects whole responses.
class TRawClient {
 public:
  explicit TRawClient(uint16_t port) : fd_(HostSocketOpen(false)) {
    HostSocketConnect(fd_, 0x7F000001, port);
    pollfd p{fd_, POLLOUT, 0};
    poll(&p, 1, 5000);
  }
  ~TRawClient() { HostSocketClose(fd_); }
  void Send(std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
      const int64_t n = HostSocketSend(fd_, text.data() + done, text.size() - done);
      if (n < 0) return;
      if (n == 0) {
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 1000);
      }
      done += size_t(std::max<int64_t>(n, 0));
    }
  }
  // Reads until count whole responses are in (or the peer ends, or 10 s).
  std::vector<std::string> Responses(size_t count, bool head = false) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      std::vector<std::string> whole = Split(head);
      if (whole.size() >= count || ended_ || std::chrono::steady_clock::now() >= end) return whole;
      Pump(100);
    }
  }
  // Waits for the peer to end the connection; true when it did within 10 s.
  bool Ended() {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!ended_ && std::chrono::steady_clock::now() < end) Pump(100);
    return ended_;
  }
  // Nothing more arrives and the connection stays for a short while.
  bool StaysOpen() {
    Pump(300);
    return !ended_;
  }
  const std::string& Got() const { return got_; }

 private:
  void Pump(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buffer[65536];
    THostError error;
    const int64_t n = HostSocketReceive(fd_, buffer, sizeof buffer, &error);
    if (n > 0) {
      got_.append(buffer, size_t(n));
    } else if (n == 0 || !HostSocketWouldBlock(error)) {
      ended_ = true;
    }
  }
  std::vector<std::string> Split(bool head) const {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
      const size_t end = got_.find("\r\n\r\n", at);
      if (end == std::string::npos) return out;
      const std::string header = got_.substr(at, end + 4 - at);
      size_t length = 0;
      const size_t cl = header.find("Content-Length:");
      if (cl != std::string::npos && !head) length = std::stoul(header.substr(cl + 15));
      if (got_.size() < end + 4 + length) return out;
      out.push_back(got_.substr(at, end + 4 + length - at));
      at = end + 4 + length;
    }
  }

  int fd_;
  std::string got_;
  bool ended_ = false;
};

std::string StatusLine(const std::string& response) {
  return response.substr(0, response.find("\r\n"));
}

TEST_F(WebSystem, AnswersWithTheStationsHeaderLines) {
  const std::string out = Shell("curl -s -i --max-time 10 " + Url("/"));
  EXPECT_EQ(out.rfind("HTTP/1.1 ", 0), 0u) << out;
  for (const char* line : {"Server:brixy-Data-PC v10.2.3 14/09/2023\r\n",
                           "X-Content-Type-Options: nosniff\r\n",
                           "Referrer-Policy: same-origin\r\n", "Content-Type: text/html"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  EXPECT_NE(out.find("Date:"), std::string::npos);
  EXPECT_NE(out.find("Expires:"), std::string::npos);
}

TEST_F(WebSystem, AnUnknownPathAnswersTheNotFoundPageWithItsPathEscaped) {
  // Without a session the page speaks the station's language (French here).
  const std::string out = Shell("curl -s -i --max-time 10 '" + Url("/No/Such/Node%3Cb%3E") + "'");
  EXPECT_EQ(StatusLine(out), "HTTP/1.1 404 Not Found") << out;
  EXPECT_NE(out.find("Introuvable&nbsp;(404)&nbsp;&quot;/No/Such/Node&lt;b&gt;&quot;"), std::string::npos)
      << out;
  EXPECT_NE(out.find("<title>Introuvable</title>"), std::string::npos) << out;
  EXPECT_EQ(out.find("Node<b>"), std::string::npos);
  // In a fieldset whose legend is picture 8464.
  EXPECT_NE(out.find("<legend><b><i><img align=\"middle\" src=\"/WEB/LIB.gif-8464\""),
            std::string::npos)
      << out;
}

TEST_F(WebSystem, HeadGetsTheHeaderAlone) {
  TRawClient c(Port());
  c.Send("HEAD / HTTP/1.1\r\nHost: x\r\n\r\nGET /No/Such HTTP/1.1\r\nHost: x\r\n\r\n");
  const auto r = c.Responses(2);
  ASSERT_EQ(r.size(), 2u) << c.Got();
  EXPECT_NE(r[0].find("Content-Length:0\r\n"), std::string::npos) << r[0];
  // The next response begins right after the blank line of the HEAD answer.
  EXPECT_EQ(StatusLine(r[1]), "HTTP/1.1 404 Not Found");
  const std::string curl = Shell("curl -s -I --max-time 10 " + Url("/"));
  EXPECT_EQ(curl.rfind("HTTP/1.1 ", 0), 0u) << curl;
}

TEST_F(WebSystem, KeepAliveServesRequestsInTurnOnOneConnection) {
  // curl reuses its connection for the second URL.
  const std::string out =
      Shell("curl -s -v -o /dev/null -o /dev/null --max-time 10 " + Url("/a") + " " + Url("/b"));
  EXPECT_NE(out.find("Re-using existing connection"), std::string::npos) << out;

  TRawClient c(Port());
  c.Send("GET /one HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_EQ(c.Responses(1).size(), 1u);
  EXPECT_TRUE(c.StaysOpen());
  c.Send("GET /two HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
  auto r = c.Responses(2);
  ASSERT_EQ(r.size(), 2u) << c.Got();
  EXPECT_NE(r[1].find("Connection: Keep-Alive\r\n"), std::string::npos);
  EXPECT_NE(r[1].find("&quot;/two&quot;"), std::string::npos);
  EXPECT_TRUE(c.StaysOpen());
  // HTTP/1.0 without keep-alive, and HTTP/1.1 with "close", end it.
  c.Send("GET /three HTTP/1.1\r\nConnection: close\r\n\r\n");
  r = c.Responses(3);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(c.Ended());
  const std::string nc =
      Shell("printf 'GET /four HTTP/1.0\\r\\n\\r\\n' | nc -w 10 127.0.0.1 " + std::to_string(Port()));
  EXPECT_EQ(nc.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << nc;
  EXPECT_NE(nc.find("&quot;/four&quot;"), std::string::npos) << nc;
}

TEST_F(WebSystem, PipelinedRequestsAreAnsweredInOrderAndABodyIsNotTheNextRequest) {
  TRawClient c(Port());
  const std::string body = "GET /zzsmuggled HTTP/1.1\r\n\r\n";
  c.Send("POST /p1 HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
         body + "GET /p2 HTTP/1.1\r\n\r\nGET /p3 HTTP/1.1\r\n\r\n");
  const auto r = c.Responses(3);
  ASSERT_EQ(r.size(), 3u) << c.Got();
  EXPECT_NE(r[0].find("&quot;/p1&quot;"), std::string::npos) << r[0];
  EXPECT_NE(r[1].find("&quot;/p2&quot;"), std::string::npos) << r[1];
  EXPECT_NE(r[2].find("&quot;/p3&quot;"), std::string::npos) << r[2];
  EXPECT_EQ(c.Got().find("zzsmuggled"), std::string::npos) << c.Got();
  EXPECT_TRUE(c.StaysOpen());
}

TEST_F(WebSystem, MalformedRequestsAreRefusedAndTheConnectionCloses) {
  struct Case {
    const char* request;
    const char* status;
  };
  const Case cases[] = {
      {"get / HTTP/1.1\r\n\r\n", "HTTP/1.1 501 Not Implemented"},
      {"GET / HTTP/2.0\r\n\r\n", "HTTP/1.1 501 Not Implemented"},
      {"BREW / HTTP/1.1\r\n\r\n", "HTTP/1.1 501 Not Implemented"},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 501 Not Implemented"},
      {"POST / HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 411 Length Required"},
      {"GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"GET / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n",
       "HTTP/1.1 400 Bad Request"},
      {"POST / HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n", "HTTP/1.1 413 Payload Too Large"},
  };
  for (const Case& k : cases) {
    TRawClient c(Port());
    c.Send(k.request);
    const auto r = c.Responses(1);
    ASSERT_EQ(r.size(), 1u) << k.request << c.Got();
    EXPECT_EQ(StatusLine(r[0]), k.status) << k.request;
    EXPECT_NE(r[0].find("Content-Length:0\r\n"), std::string::npos);
    EXPECT_TRUE(c.Ended()) << k.request;
  }
  const std::string nc = Shell("printf 'get / HTTP/1.1\\r\\n\\r\\n' | nc -w 10 127.0.0.1 " +
                             std::to_string(Port()));
  EXPECT_EQ(nc.rfind("HTTP/1.1 501 Not Implemented\r\n", 0), 0u) << nc;
}

// The anonymous answer of a refused page: the whole window goes to the
// log-in page.
bool SentToLogin(const std::string& page) {
  return page.find("/System/Session-1") != std::string::npos;
}

std::string SessionPrefixIn(const std::string& page) {
  const size_t at = page.find("/VSID");
  return at == std::string::npos ? std::string() : page.substr(at, 15);
}

TEST_F(WebSystem, AnonymousRequestsAreSentToTheLoginPage) {
  const std::string out = Shell("curl -s --max-time 10 " + Url("/System"));
  EXPECT_TRUE(SentToLogin(out)) << out;
  EXPECT_NE(out.find("LINK=%2FSystem"), std::string::npos) << out;
  const std::string login = Shell("curl -s --max-time 10 " + Url("/System/Session-1"));
  EXPECT_NE(login.find("C_00010001"), std::string::npos) << login;
  EXPECT_NE(login.find("C_00010002"), std::string::npos);
}

TEST_F(WebSystem, LogInByTheFormThenUseAndEndTheSession) {
  const std::string jar = "-b '" + dir_->Dir() + "/cookies' -c '" + dir_->Dir() + "/cookies' ";
  const std::string in = Shell("curl -s -i --max-time 10 " + jar +
                               "-d 'C_00010001=Admin&C_00010002=.&BP_12=1' " +
                               Url("/System/Session-1"));
  const std::string prefix = SessionPrefixIn(in);
  ASSERT_EQ(prefix.size(), 15u) << in;
  // The session's key: a cookie named like the prefix, out of the scripts'
  // reach and never sent along by another site's pages.
  const std::string cookie = "\r\nSet-Cookie: " + prefix.substr(1) + "=";
  const size_t at = in.find(cookie);
  ASSERT_NE(at, std::string::npos) << in.substr(0, 800);
  const std::string line = in.substr(at + 2, in.find("\r\n", at + 2) - at - 2);
  EXPECT_NE(line.find("; Path=/; HttpOnly; SameSite=Strict"), std::string::npos) << line;
  const std::string page = Shell("curl -s -i --max-time 10 " + jar + Url(prefix + "/System"));
  EXPECT_EQ(StatusLine(page), "HTTP/1.1 200 Ok") << page;
  EXPECT_FALSE(SentToLogin(page)) << page;
  // The id alone (another client that read the URL) opens nothing.
  EXPECT_TRUE(SentToLogin(Shell("curl -s --max-time 10 " + Url(prefix + "/System"))));
  // Log-off ends the session: the same prefix is anonymous afterwards.
  Shell("curl -s --max-time 10 " + jar + "'" + Url(prefix + "/System?DoLogOff") + "'");
  EXPECT_TRUE(SentToLogin(Shell("curl -s --max-time 10 " + jar + Url(prefix + "/System"))));
}

TEST_F(WebSystem, LogInByBasicAuthorizationAndByVlog) {
  EXPECT_FALSE(SentToLogin(Shell("curl -s --max-time 10 -u Admin:. " + Url("/System"))));
  EXPECT_FALSE(SentToLogin(Shell("curl -s --max-time 10 '" + Url("/System?VLOG=Admin:.") + "'")));
}

// Last of the log-in tests: a failure puts the address in back-off.
TEST_F(WebSystem, WrongPasswordsLogNobodyIn) {
  const std::string wrong = Shell(
      "curl -s --max-time 10 -d 'C_00010001=Admin&C_00010002=no&BP_12=1' " +
      Url("/System/Session-1"));
  EXPECT_EQ(SessionPrefixIn(wrong), "") << wrong;
  EXPECT_TRUE(SentToLogin(Shell("curl -s --max-time 10 -u Admin:wrong " + Url("/System"))));
  EXPECT_TRUE(SentToLogin(Shell("curl -s --max-time 10 '" + Url("/System?VLOG=Admin:x") + "'")));
}

// The header block of `curl -D -` output (the first blank line ends it).
std::string HeaderOf(const std::string& out) { return out.substr(0, out.find("\r\n\r\n") + 2); }

bool HasLine(const std::string& header, const std::string& line) {
  return header.find("\r\n" + line + "\r\n") != std::string::npos;
}

// A library kept gzip-compressed in the program goes out compressed only to
// a client that accepts gzip; any other gets it decoded, as identity.
TEST_F(WebSystem, AGzipKeptFileIsSentCompressedOnlyWhenTheClientAcceptsGzip) {
  const std::string url = Url("/WEB/LIB.js-1972902");
  const std::string sum = " | sha256sum | cut -c1-64";
  // curl as it comes: no Accept-Encoding, so identity.
  const std::string plain = Shell("curl -s --max-time 10 -D - -o /dev/null " + url);
  EXPECT_EQ(StatusLine(plain), "HTTP/1.1 200 Ok") << plain;
  EXPECT_EQ(plain.find("ontent-encoding"), std::string::npos) << plain;
  EXPECT_TRUE(HasLine(HeaderOf(plain), "Vary: Accept-Encoding")) << plain;
  const std::string text = Shell("curl -s --max-time 10 " + url + " | head -c 300");
  EXPECT_NE(text.find("jQuery"), std::string::npos) << text.substr(0, 80);
  const std::string plain_sum = Shell("curl -s --max-time 10 " + url + sum);
  const std::string plain_size =
      Shell("curl -s --max-time 10 -o /dev/null -w '%{size_download}' " + url);
  EXPECT_NE(plain.find("Content-Length:" + plain_size + "\r\n"), std::string::npos) << plain;

  // With --compressed curl asks for gzip, gets it and decodes it: the same
  // bytes, fewer on the wire.
  const std::string packed = Shell("curl -s --compressed --max-time 10 -D - -o /dev/null " + url);
  EXPECT_TRUE(HasLine(HeaderOf(packed), "content-encoding: gzip")) << packed;
  EXPECT_EQ(Shell("curl -s --compressed --max-time 10 " + url + sum), plain_sum);
  const std::string packed_size =
      Shell("curl -s -H 'Accept-Encoding: gzip' --max-time 10 -o /dev/null -w '%{size_download}' " +
            url);
  EXPECT_LT(std::stoul(packed_size), std::stoul(plain_size));
  // The compressed bytes as sent decode to the identity answer.
  EXPECT_EQ(Shell("curl -s -H 'Accept-Encoding: gzip' --max-time 10 " + url + " | gzip -dc" + sum),
            plain_sum);

  // Accept-Encoding values that do not allow gzip: identity each time.
  for (const char* accept : {"gzip;q=0", "br", "identity", "*;q=0", "deflate, gzip;q=0.000"}) {
    const std::string out = Shell("curl -s --max-time 10 -D - -o /dev/null -H 'Accept-Encoding: " +
                                  std::string(accept) + "' " + url);
    EXPECT_EQ(out.find("ontent-encoding"), std::string::npos) << accept << "\n" << out;
    EXPECT_NE(out.find("Content-Length:" + plain_size + "\r\n"), std::string::npos) << accept;
  }
  // HEAD answers say what the GET would send.
  EXPECT_EQ(Shell("curl -s -I --max-time 10 " + url).find("ontent-encoding"), std::string::npos);
  EXPECT_NE(Shell("curl -s -I -H 'Accept-Encoding: x-gzip' --max-time 10 " + url)
                .find("content-encoding: gzip"),
            std::string::npos);
  // One connection, both kinds of request in turn (keep-alive).
  TRawClient raw(Port());
  raw.Send("GET /WEB/LIB.js-1972902 HTTP/1.1\r\nAccept-Encoding: gzip\r\n\r\n"
           "GET /WEB/LIB.js-1972902 HTTP/1.1\r\n\r\n");
  const std::vector<std::string> both = raw.Responses(2);
  ASSERT_EQ(both.size(), 2u) << raw.Got().substr(0, 400);
  EXPECT_NE(both[0].find("content-encoding: gzip"), std::string::npos);
  EXPECT_EQ(both[0].substr(both[0].find("\r\n\r\n") + 4, 2), "\x1f\x8b");
  EXPECT_EQ(both[1].find("ontent-encoding"), std::string::npos);
  EXPECT_EQ(both[1].size() - both[1].find("\r\n\r\n") - 4, std::stoul(plain_size));
}

TEST_F(WebSystem, TheStationStillServesAfterItAll) {
  const std::string out = Shell("curl -s -o /dev/null -w '%{http_code}' --max-time 10 " + Url("/x"));
  EXPECT_EQ(out, "404");
}

}  // namespace
