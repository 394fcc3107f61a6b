// The HTTP driver on the LAN over loopback: a server connection of protocol
// 8, the test's own socket as the browser. Answers split over ticks by a
// full channel, pipelined requests, the idle time-out on the tick clock,
// and the connection's properties.
#include "web/server/http_driver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "links/core/lan_test_support.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"

namespace {

using links_test::LanFixture;
using links_test::TPeer;

// A public page whose body is size bytes of its argument's letter.
class TBigPage : public TNodFolder {
  BRIXY_NOD_CLASS(TBigPage)

 public:
  void HtmlPage(THTMLBuffer& page) override {
    page.BeginRaw();
    page.WriteMarkup(std::string(size, char('a' + page.Arg % 26)));
    page.EndRaw();
  }
  uint32_t size = 10;

 protected:
  TBigPage() = default;
};
BRIXY_NOD_CLASS_DEFINE(TBigPage, TNodFolder)

class HttpDriver : public LanFixture {
 protected:
  void SetUp() override {
    LanFixture::SetUp();
    RegisterHttpDriver();
    page = static_cast<TBigPage*>(root->AddChild(TBigPage::StaticClass(), "Big", true));
    page->SetViewLevel(0);
    server = AddTcp("HTTP", kProtocolHTTP, kCnxModeMultiServer);
    server->SetBoolean(true);
    ASSERT_TRUE(RunUntil([&] { return ListenPort(server) != 0; }));
    ASSERT_TRUE(peer.Connect(ListenPort(server)));
  }
  void TearDown() override {
    server->SetBoolean(false);
    Pass();
    UnregisterProtocolClass(kProtocolHTTP);
    LanFixture::TearDown();
  }
  // Runs the loop until the peer holds count whole answers (or ended).
  std::vector<std::string> Answers(size_t count) {
    std::vector<std::string> out;
    RunUntil([&] {
      peer.Pump();
      out = Split();
      return out.size() >= count || peer.eof;
    });
    return out;
  }
  std::vector<std::string> Split() const {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
      const size_t end = peer.got.find("\r\n\r\n", at);
      if (end == std::string::npos) return out;
      const size_t cl = peer.got.find("Content-Length:", at);
      const size_t length = cl < end ? std::stoul(peer.got.substr(cl + 15)) : 0;
      if (peer.got.size() < end + 4 + length) return out;
      out.push_back(peer.got.substr(at, end + 4 + length - at));
      at = end + 4 + length;
    }
  }

  TBigPage* page = nullptr;
  TNodConnexionTCP* server = nullptr;
  TPeer peer;
};

TEST_F(HttpDriver, TheConnectionCarriesItsTwoProperties) {
  EXPECT_EQ(server->PropertyNode(kHttpPropKeepAliveTimeOut)->GetName().Str(),
            "KeepAliveTimeOut");
  EXPECT_EQ(server->PropertyNode(kHttpPropAllowedCORsOrigins)->GetName().Str(),
            "AllowedCORsOrigins");
  EXPECT_EQ(HttpIdleSecsOf(server), 30);
  EXPECT_EQ(HttpCorsOriginsOf(server), "");
  struct Case {
    int32_t set;
    int32_t used;
  };
  for (const Case& c : {Case{0, 5}, Case{4, 5}, Case{60, 60}, Case{901, 900}, Case{-7, 5}}) {
    server->PropertyNode(kHttpPropKeepAliveTimeOut)->SetLong(c.set);
    EXPECT_EQ(HttpIdleSecsOf(server), c.used) << c.set;
  }
  EXPECT_EQ(HttpIdleSecsOf(nullptr), 30);
  // The connection's page shows both, with their labels.
  THTMLBuffer rows;
  rows.PageNode = server;
  rows.FormNode = server;
  SetCurrentPageBuffer(&rows);
  TMessagerieHTTP::StaticClass().OptionText(server, rows);
  SetCurrentPageBuffer(nullptr);
  const std::string text(rows.View());
  EXPECT_NE(text.find("Time-Out&nbsp;du&nbsp;Keep-Alive&nbsp;(s)"), std::string::npos) << text;
  EXPECT_NE(text.find("URIs&nbsp;Cross-Domain"), std::string::npos) << text;
}

TEST_F(HttpDriver, LargeAnswersToPipelinedRequestsArriveWholeAndInOrder) {
  // Three answers of 300 KB: the channel's output fills up, the rest of
  // each answer waits for later ticks, the next request waits its turn.
  page->size = 300000;
  ASSERT_TRUE(peer.Send("GET /Big-0 HTTP/1.1\r\n\r\nGET /Big-1 HTTP/1.1\r\n\r\n"
                        "HEAD /Big-2 HTTP/1.1\r\n\r\nGET /Big-3 HTTP/1.1\r\n\r\n"));
  std::vector<std::string> got;
  ASSERT_TRUE(RunUntil([&] {
    peer.Pump();
    got = Split();
    // The HEAD answer says 0 and carries nothing.
    return got.size() >= 4 || peer.eof;
  }, 20000));
  ASSERT_EQ(got.size(), 4u);
  const char letters[] = {'a', 'b', 0, 'd'};
  for (int i : {0, 1, 3}) {
    EXPECT_EQ(got[size_t(i)].rfind("HTTP/1.1 200 Ok\r\n", 0), 0u);
    const std::string body = got[size_t(i)].substr(got[size_t(i)].find("\r\n\r\n") + 4);
    EXPECT_EQ(body, std::string(300000, letters[i])) << i;
  }
  EXPECT_NE(got[2].find("Content-Length:0\r\n"), std::string::npos);
  EXPECT_EQ(got[2].substr(got[2].size() - 4), "\r\n\r\n");
  EXPECT_FALSE(peer.eof);
}

TEST_F(HttpDriver, AnswersAreWholeWhetherTheHeaderFitsInThePagesBlockOrNot) {
  // The header goes in front of the page inside the page's 64 KB block when
  // the block has room for it, else page and header are copied into a block
  // of their own: sizes on both sides of that edge, one after the other on
  // one connection.
  for (const uint32_t size : {10u, 1000u, 65536u - 400u, 65536u - 100u, 65536u, 65537u,
                              131072u - 50u}) {
    SCOPED_TRACE(size);
    page->size = size;
    peer.got.clear();
    ASSERT_TRUE(peer.Send("GET /Big-2 HTTP/1.1\r\n\r\n"));
    const std::vector<std::string> got = Answers(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rfind("HTTP/1.1 200 Ok\r\n", 0), 0u);
    EXPECT_NE(got[0].find("Content-Length:" + std::to_string(size) + "\r\n"), std::string::npos);
    EXPECT_EQ(got[0].substr(got[0].find("\r\n\r\n") + 4), std::string(size, 'c'));
  }
  EXPECT_FALSE(peer.eof);
}

TEST_F(HttpDriver, AnIdleRequestIsClosedAfterTheKeepAliveTimeOut) {
  server->PropertyNode(kHttpPropKeepAliveTimeOut)->SetLong(5);
  TPeer second;
  ASSERT_TRUE(second.Connect(ListenPort(server)));
  // Each loop tick is a second of the station's clock.
  tick_ms = 1000;
  // The first peer (made before the change) keeps 30 s; the second sends
  // half a header and stalls: it is let go after 5 s without new bytes.
  ASSERT_TRUE(second.Send("GET /Big HTTP/1.1\r\nHo"));
  int ticks = 0;
  ASSERT_TRUE(RunUntil([&] {
    ++ticks;
    second.Pump();
    return second.eof;
  }, 20000));
  EXPECT_GE(ticks, 5);
  EXPECT_EQ(second.got, "");
  // A kept-alive connection waiting for its next request is let go too.
  TPeer third;
  ASSERT_TRUE(third.Connect(ListenPort(server)));
  ASSERT_TRUE(third.Send("GET /Big HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(RunUntil([&] {
    third.Pump();
    return third.eof;
  }, 20000));
  EXPECT_EQ(third.got.rfind("HTTP/1.1 200 Ok\r\n", 0), 0u);
}

TEST_F(HttpDriver, AHeaderThatTricklesInIsCutAtItsDeadline) {
  // Each loop tick is a second of the station's clock; a byte every 5 s
  // keeps the idle time-out (30 s) from firing, the header's deadline
  // (20 s from its first byte) cuts it all the same.
  tick_ms = 1000;
  const std::string header = "GET /Big HTTP/1.1\r\nHost: station\r\nX-Slow: 1\r\n\r\n";
  size_t sent = 0;
  const int32_t start = UptimeSecs();
  int32_t next = start;
  ASSERT_TRUE(RunUntil([&] {
    if (UptimeSecs() >= next && sent < header.size()) {
      peer.Send(header.substr(sent++, 1));
      next += 5;
    }
    peer.Pump();
    return peer.eof;
  }, 200000));
  const int32_t elapsed = UptimeSecs() - start;
  EXPECT_EQ(peer.got, "");
  EXPECT_LT(sent, header.size());
  EXPECT_GE(elapsed, kHttpHeaderDefaultSecs);
  EXPECT_LE(elapsed, kHttpHeaderDefaultSecs + 6);
  // A whole header sent after a long wait is no late header: the deadline
  // counts from its first byte.
  TPeer patient;
  ASSERT_TRUE(patient.Connect(ListenPort(server)));
  const int32_t wait_end = UptimeSecs() + 25;
  RunUntil([&] { return UptimeSecs() >= wait_end; }, 200000);
  ASSERT_TRUE(patient.Send(header));
  ASSERT_TRUE(RunUntil([&] {
    patient.Pump();
    return patient.got.find("HTTP/1.1 200 Ok") != std::string::npos || patient.eof;
  }, 20000));
  EXPECT_EQ(patient.got.rfind("HTTP/1.1 200 Ok\r\n", 0), 0u) << patient.got;
}

// A body dripped a byte every 5 s after a whole header: the idle time-out
// never fires, the request's deadline (20 s, plus a second per 500 bytes
// that came) does.
TEST_F(HttpDriver, ABodyThatTricklesInIsCutAtItsDeadline) {
  tick_ms = 1000;
  const std::string body(40, 'b');
  ASSERT_TRUE(peer.Send("POST /Big HTTP/1.1\r\nContent-Length: 40\r\n\r\n"));
  size_t sent = 0;
  const int32_t start = UptimeSecs();
  int32_t next = start + 5;
  ASSERT_TRUE(RunUntil([&] {
    if (UptimeSecs() >= next && sent < body.size()) {
      peer.Send(body.substr(sent++, 1));
      next += 5;
    }
    peer.Pump();
    return peer.eof;
  }, 200000));
  const int32_t elapsed = UptimeSecs() - start;
  EXPECT_EQ(peer.got, "");
  EXPECT_LT(sent, body.size());
  EXPECT_GE(elapsed, kHttpHeaderDefaultSecs);
  EXPECT_LE(elapsed, kHttpHeaderDefaultSecs + 6);
}

TEST_F(HttpDriver, AnAnswerGoesOnlyAfterTheWholeBody) {
  ASSERT_TRUE(peer.Send("POST /Big HTTP/1.1\r\nContent-Length: 10\r\n\r\n12345"));
  for (int i = 0; i < 5; ++i) {
    Pass();
    loop->RunUntil([] { return false; }, 20);
    peer.Pump();
  }
  EXPECT_EQ(peer.got, "");
  ASSERT_TRUE(peer.Send("67890GET /Big HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(Answers(2).size(), 2u);
}

// A request that asks to close gets "Connection: close", and the channel
// ends with the answer's last byte, not on a later tick: an HTTP/1.1 client
// never sends its next request into a closing socket.
TEST_F(HttpDriver, ConnectionCloseIsAnsweredAndEndsWithTheLastByte) {
  for (const char* request : {"GET /Big HTTP/1.1\r\nConnection: close\r\n\r\n",
                              "GET /Big HTTP/1.0\r\n\r\n"}) {
    TPeer client;
    ASSERT_TRUE(client.Connect(ListenPort(server)));
    ASSERT_TRUE(client.Send(request));
    ASSERT_TRUE(RunUntil([&] {
      client.Pump();
      return client.got.find("aaaaaaaaaa") != std::string::npos || client.eof;
    }));
    EXPECT_NE(client.got.find("\r\nConnection: close\r\n"), std::string::npos) << client.got;
    // No loop pass in between: the end came with the answer.
    for (int i = 0; i < 50 && !client.eof; ++i) {
      client.Pump();
      if (!client.eof) usleep(1000);
    }
    EXPECT_TRUE(client.eof) << request;
  }
  // A kept-alive answer says so and the connection stays.
  ASSERT_TRUE(peer.Send("GET /Big HTTP/1.1\r\n\r\n"));
  const std::vector<std::string> got = Answers(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].find("\r\nConnection: Keep-Alive\r\n"), std::string::npos) << got[0];
  EXPECT_FALSE(peer.eof);
}

// The log-in form's password never reaches a trace line, whether it comes
// whole or split over two segments; the rest of the request does.
TEST_F(HttpDriver, TheLogInFormsPasswordIsMaskedInTraces) {
  std::string trace;
  SetNetTraceHook([&](TNodNet*, uint8_t, TNod*, int, std::string_view text) {
    trace += text;
    trace += '\n';
  });
  lan->SetMonitor(true);
  const std::string body = "C_00010001=Admin&C_00010002=swordfish&BP_12=Enable";
  const std::string head =
      "POST /Big HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  ASSERT_TRUE(peer.Send(head + body));
  ASSERT_EQ(Answers(1).size(), 1u);
  const size_t cut = body.find("sword") + 3;
  ASSERT_TRUE(peer.Send(head + body.substr(0, cut)));
  for (int i = 0; i < 5; ++i) {
    loop->RunUntil([] { return false; }, 20);
    peer.Pump();
  }
  ASSERT_TRUE(peer.Send(body.substr(cut)));
  ASSERT_EQ(Answers(2).size(), 2u);
  EXPECT_NE(trace.find("C_00010001=Admin&C_00010002=****&BP_12=Enable"), std::string::npos)
      << trace;
  for (const char* part : {"swordfish", "swo", "rdfish"}) {
    EXPECT_EQ(trace.find(part), std::string::npos) << part << "\n" << trace;
  }
  lan->SetMonitor(false);
  SetNetTraceHook(nullptr);
}

}  // namespace
