// The HTTP client (protocol 28) on the real event loop against a Python
// http.server on loopback (tests/peers/http_peer.py): answers with a
// length, ended by the close, chunked, in pieces with extra bytes, a 404 and
// a 500 whose bodies come a byte at a time, a request body echoed back, a
// refused port and a server that never answers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "links/core/lan_test_support.h"
#include "links/http/http_client.h"

#ifndef HTTP_PEER
#error "HTTP_PEER names the peer script"
#endif

namespace links_test {
namespace {

constexpr int64_t kPeerWaitMs = 20000;

// The peer server in a thread of its own; its output is collected.
class THttpPeer {
 public:
  THttpPeer()
      : stop_((std::filesystem::temp_directory_path() /
               ("http-peer-stop-" + std::to_string(::getpid()) + "-" + std::to_string(++count_)))
                  .string()) {
    std::filesystem::remove(stop_);
    thread_ = std::thread([this] {
      const std::string command = std::string("python3 ") + HTTP_PEER + " " + stop_;
      FILE* pipe = popen(command.c_str(), "r");
      if (pipe == nullptr) return;
      char buf[256];
      while (std::fgets(buf, sizeof buf, pipe) != nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        output_.append(buf);
      }
      pclose(pipe);
    });
  }
  ~THttpPeer() {
    std::ofstream(stop_).put('x');
    thread_.join();
    std::filesystem::remove(stop_);
  }
  // The port once the peer said "ready"; 0 before.
  uint16_t Port() const {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t at = output_.find("ready ");
    return at == std::string::npos ? 0 : uint16_t(std::stoi(output_.substr(at + 6)));
  }

 private:
  static inline int count_ = 0;
  std::string stop_;
  mutable std::mutex mutex_;
  std::string output_;
  std::thread thread_;
};

// What the requesting code does: writes its request at stages 1 and 2 and
// keeps what it saw.
struct TProbe {
  std::string RequestLine;
  std::string Body;
  std::vector<uint8_t> Stages;
  std::vector<int32_t> ReceivedAtStage3;
  int32_t Status = -1;
  int32_t AnswerLength = -1;
  std::string Answer;
  bool Closed = false;
  TComResult CloseReason = kComOk;
  // Further requests to ask for on the same connection, and what each
  // answer said of keeping it.
  int More = 0;
  std::vector<std::string> Answers;
  std::vector<bool> KeptAlive;

  static void Handler(void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& record,
                      int kind) {
    auto* probe = static_cast<TProbe*>(data);
    if (kind == kCnxEventClosed && !probe->Stages.empty()) {
      if (!probe->Closed) probe->CloseReason = record.ResultCode;
      probe->Closed = true;
      return;
    }
    THttpExchange* x = record.Http;
    if (kind != kCnxEventTerminal || x == nullptr) return;
    probe->Stages.push_back(x->Stage);
    switch (x->Stage) {
      case kHttpStageRequestHeader:
        x->RequestHeader->AppendStr(probe->RequestLine + "\r\nUser-Agent: station-test\r\n");
        break;
      case kHttpStageRequestBody:
        x->RequestBody->AppendStr(probe->Body);
        break;
      case kHttpStageReceiving:
        probe->ReceivedAtStage3.push_back(x->ReceivedLength);
        break;
      case kHttpStageAnswer:
        probe->Status = x->HttpStatus;
        probe->AnswerLength = x->AnswerLength;
        probe->Answer = x->AnswerBody ? std::string(x->AnswerBody->View()) : std::string();
        probe->Answers.push_back(probe->Answer);
        probe->KeptAlive.push_back(x->KeepAlive);
        if (probe->More > 0) {
          --probe->More;
          x->Again = true;
        }
        break;
      default:
        break;
    }
  }
  int Count(uint8_t stage) const { return int(std::count(Stages.begin(), Stages.end(), stage)); }
};

class HttpClientSystemTest : public LanFixture {
 protected:
  void SetUp() override {
    LanFixture::SetUp();
    RegisterHttpClientDriver();
  }
  void TearDown() override {
    UnregisterProtocolClass(kProtocolHTTPCustomer);
    LanFixture::TearDown();
  }
  // One exchange with the peer (or the port): the connection is enabled
  // until its session closed once, then disabled.
  void Exchange(TProbe& probe, uint16_t port, const std::string& line,
                const std::string& body = "") {
    probe.RequestLine = line;
    probe.Body = body;
    TNodConnexionTCP* client =
        AddTcp("Http" + std::to_string(++made_), kProtocolHTTPCustomer, kCnxModeCustomer, port);
    client->SetHandler({&TProbe::Handler, &probe});
    client->SetBoolean(true);
    const bool closed = RunUntil(
        [&] { return probe.Closed || (client->Error() != kComOk && client->Session() == nullptr); },
        kPeerWaitMs);
    EXPECT_TRUE(closed) << line;
    error = client->Error();
    client->SetHandler({});
    client->SetBoolean(false);
    Pass();
  }
  uint16_t PeerPort(const THttpPeer& peer) {
    EXPECT_TRUE(RunUntil([&] { return peer.Port() != 0; }, kPeerWaitMs));
    return peer.Port();
  }

  int made_ = 0;
  TComResult error = kComOk;
};

TEST_F(HttpClientSystemTest, AnswersByLengthByCloseAndChunked) {
  THttpPeer peer;
  const uint16_t port = PeerPort(peer);
  struct TCase {
    std::string Path;
    std::string Body;
    int32_t Length;
  };
  const TCase cases[] = {
      {"/length", "hello length", 12},
      // Without a length the body runs until the server closes.
      {"/close", "first part, second part", 0},
      // Chunks joined, whatever the writes cut (a size line in two).
      {"/chunked", "hello, chunked world!", 0},
  };
  for (const TCase& c : cases) {
    TProbe probe;
    Exchange(probe, port, "GET " + c.Path + " HTTP/1.1");
    EXPECT_EQ(probe.Status, 200) << c.Path;
    EXPECT_EQ(probe.Answer, c.Body) << c.Path;
    EXPECT_EQ(probe.AnswerLength, c.Length) << c.Path;
    EXPECT_EQ(probe.Count(kHttpStageAnswer), 1) << c.Path;
    EXPECT_EQ(probe.Stages.front(), kHttpStageRequestHeader) << c.Path;
    EXPECT_EQ(probe.Stages.back(), kHttpStageAnswer) << c.Path;
    EXPECT_EQ(probe.CloseReason, kComEnd) << c.Path;
  }
}

// A server that keeps the connection takes further requests on it when the
// requesting code asks at stage 4; one that does not say so gets none: the
// session ends after its answer as always.
TEST_F(HttpClientSystemTest, FurtherRequestsGoOnAConnectionTheServerKeeps) {
  THttpPeer peer;
  const uint16_t port = PeerPort(peer);
  TProbe kept;
  kept.More = 2;
  Exchange(kept, port, "GET /keep HTTP/1.1");
  EXPECT_EQ(kept.Answers, (std::vector<std::string>{"request 1", "request 2", "request 3"}));
  EXPECT_EQ(kept.Count(kHttpStageRequestHeader), 3);
  EXPECT_EQ(kept.KeptAlive, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(kept.CloseReason, kComEnd);

  TProbe plain;
  plain.More = 1;
  Exchange(plain, port, "GET /length HTTP/1.1");
  EXPECT_EQ(plain.Answers, (std::vector<std::string>{"hello length"}));
  EXPECT_EQ(plain.KeptAlive, (std::vector<bool>{false}));
  EXPECT_EQ(plain.Count(kHttpStageRequestHeader), 1);
  EXPECT_EQ(plain.CloseReason, kComEnd);
}

TEST_F(HttpClientSystemTest, SplitBodyIsReportedAsItGrowsAndCutAtItsLength) {
  THttpPeer peer;
  TProbe probe;
  Exchange(probe, PeerPort(peer), "GET /split HTTP/1.1");
  EXPECT_EQ(probe.Status, 200);
  EXPECT_EQ(probe.Answer, "0123456789abcdefghijKLMNOPQRST");
  EXPECT_EQ(probe.AnswerLength, 30);
  ASSERT_FALSE(probe.ReceivedAtStage3.empty());
  EXPECT_EQ(probe.ReceivedAtStage3.back(), 30);
  // Each report saw more than the one before.
  for (size_t i = 1; i < probe.ReceivedAtStage3.size(); ++i)
    EXPECT_GE(probe.ReceivedAtStage3[i], probe.ReceivedAtStage3[i - 1]);
  EXPECT_EQ(probe.Count(kHttpStageAnswer), 1);
}

TEST_F(HttpClientSystemTest, RequestBodyGetsItsLengthAndHost) {
  THttpPeer peer;
  const uint16_t port = PeerPort(peer);
  TProbe post;
  Exchange(post, port, "POST /echo HTTP/1.1", "a=1&b=2");
  EXPECT_EQ(post.Answer, "POST|127.0.0.1:" + std::to_string(port) + "|a=1&b=2");
  // An empty body has no Content-Length line.
  TProbe get;
  Exchange(get, port, "GET /echo HTTP/1.1");
  EXPECT_EQ(get.Answer, "GET|127.0.0.1:" + std::to_string(port) + "||no length");
}

TEST_F(HttpClientSystemTest, NotFoundAndRefusedPortAreFailures) {
  THttpPeer peer;
  TProbe missing;
  Exchange(missing, PeerPort(peer), "GET /missing HTTP/1.1");
  EXPECT_EQ(missing.Status, 404);
  EXPECT_EQ(missing.Answer, "no such page");
  EXPECT_EQ(missing.Count(kHttpStageReceiving), 0);
  EXPECT_EQ(missing.CloseReason, kComRefused);
  EXPECT_EQ(error, kComRefused);

  // Without a length, a refused answer's body runs to the close.
  TProbe broken;
  Exchange(broken, PeerPort(peer), "GET /broken HTTP/1.1");
  EXPECT_EQ(broken.Status, 500);
  EXPECT_EQ(broken.Answer, "server broke");
  EXPECT_EQ(broken.Count(kHttpStageReceiving), 0);
  EXPECT_EQ(broken.Count(kHttpStageAnswer), 1);
  EXPECT_EQ(broken.CloseReason, kComRefused);
  EXPECT_EQ(error, kComRefused);

  TProbe refused;
  Exchange(refused, ClosedPort(), "GET / HTTP/1.1");
  EXPECT_EQ(error, kComRefused);
  EXPECT_EQ(refused.Count(kHttpStageAnswer), 0);
}

TEST_F(HttpClientSystemTest, SilentServerTimesOutAfter120Seconds) {
  THttpPeer peer;
  const uint16_t port = PeerPort(peer);
  tick_ms = 1000;  // a simulated second per loop tick
  TProbe probe;
  Exchange(probe, port, "GET /silent HTTP/1.1");
  EXPECT_EQ(probe.CloseReason, kComTimeOut);
  EXPECT_EQ(probe.Count(kHttpStageAnswer), 0);
}

}  // namespace
}  // namespace links_test
