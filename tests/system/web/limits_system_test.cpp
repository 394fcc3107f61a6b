// The station's limits before log-in, against the real program: idle
// connections beyond the caps give way while a logged-in user still gets
// in, a client that drips its header is cut at the deadline, a console link
// that never logs in is closed, a busy port is reported and taken once
// freed, and a station out of descriptors neither spins nor drops the
// connections it has.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "station_process.h"

namespace {

using namespace station_system;

constexpr uint32_t kLoopback = 0x7F000001;
constexpr uint32_t kLoopback2 = 0x7F000002;

// A raw TCP client from a chosen loopback address.
class TClient {
 public:
  TClient(uint16_t port, uint32_t from = kLoopback) : fd_(HostSocketOpen(false)) {
    if (fd_ < 0) return;
    HostSocketBind(fd_, from, 0);
    HostSocketConnect(fd_, kLoopback, port);
  }
  ~TClient() { HostSocketClose(fd_); }
  TClient(const TClient&) = delete;
  TClient& operator=(const TClient&) = delete;

  bool Send(std::string_view text) {
    return HostSocketSend(fd_, text.data(), text.size()) == int64_t(text.size());
  }
  // Reads what waits; true once the peer has ended the connection.
  bool Ended() {
    if (ended_) return true;
    for (;;) {
      char buffer[4096];
      THostError error;
      const int64_t n = HostSocketReceive(fd_, buffer, sizeof buffer, &error);
      if (n > 0) {
        got_.append(buffer, size_t(n));
        continue;
      }
      if (n == 0 || !HostSocketWouldBlock(error)) ended_ = true;
      return ended_;
    }
  }
  // Collects until the text arrived (true), the peer ended or time is up.
  bool ReadUntil(std::string_view text, std::chrono::seconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (got_.find(text) == std::string::npos) {
      if (Ended() && got_.find(text) == std::string::npos) return false;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }
  bool WaitEnd(std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!Ended()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }
  const std::string& Got() const { return got_; }
  void Clear() { got_.clear(); }

 private:
  int fd_;
  std::string got_;
  bool ended_ = false;
};

// Waits until pred holds (checked every 100 ms); false when time ran out.
template <class F>
bool Eventually(F&& pred, std::chrono::seconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

size_t CountOpen(std::vector<std::unique_ptr<TClient>>& clients) {
  size_t open = 0;
  for (auto& c : clients) open += c->Ended() ? 0 : 1;
  return open;
}

// A request of a logged-in user (HTTP Basic), kept alive.
std::string UserRequest() {
  return "GET /System/Session-2 HTTP/1.1\r\nHost: x\r\nConnection: Keep-Alive\r\n"
         "Authorization: Basic QWRtaW46Lg==\r\n\r\n";  // Admin:.
}

// User and system CPU time of a process in clock ticks (/proc/PID/stat).
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  // Fields after the name start at 3 (state); utime is 14, stime 15.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::stol(field);
    if (n == 15) stime = std::stol(field);
  }
  return utime + stime;
}

TEST(LimitsSystem, IdleConnectionsBeforeLogInAreCappedAndAUserStillGetsIn) {
  TStationDir dir;
  dir.AddConfigLine("COM.LanMaxPerAddress=6");
  dir.AddConfigLine("COM.LanMaxConnexions=10");
  ASSERT_TRUE(dir.WriteConfig("LIMITS"));
  TStationProcess station(dir);
  ASSERT_TRUE(station.WaitReady()) << station.Errors();

  // One address: never more than 6 of its idle connections stay.
  std::vector<std::unique_ptr<TClient>> first;
  for (int i = 0; i < 15; ++i) first.push_back(std::make_unique<TClient>(dir.HttpPort()));
  EXPECT_TRUE(Eventually([&] { return CountOpen(first) == 6; })) << CountOpen(first);
  for (size_t i = 0; i < 9; ++i) EXPECT_TRUE(first[i]->Ended()) << "the oldest give way, " << i;

  // A second address: room until the total of 10, then the oldest go.
  std::vector<std::unique_ptr<TClient>> second;
  for (int i = 0; i < 6; ++i) {
    second.push_back(std::make_unique<TClient>(dir.HttpPort(), kLoopback2));
  }
  EXPECT_TRUE(Eventually([&] { return CountOpen(first) + CountOpen(second) == 10; }))
      << CountOpen(first) << " + " << CountOpen(second);
  EXPECT_EQ(CountOpen(second), 6u);

  // A user from the crowded address gets in, and once logged in the
  // connection no longer counts: more idle ones do not end it.
  TClient user(dir.HttpPort());
  ASSERT_TRUE(user.Send(UserRequest()));
  ASSERT_TRUE(user.ReadUntil("</html>")) << user.Got().substr(0, 400);
  EXPECT_EQ(user.Got().rfind("HTTP/1.1 200", 0), 0u) << user.Got().substr(0, 200);
  EXPECT_EQ(user.Got().find("_top"), std::string::npos) << "no way back to the log-in";
  std::vector<std::unique_ptr<TClient>> third;
  for (int i = 0; i < 12; ++i) third.push_back(std::make_unique<TClient>(dir.HttpPort()));
  EXPECT_TRUE(Eventually([&] { return CountOpen(third) == 6; })) << CountOpen(third);
  EXPECT_FALSE(user.Ended());
  user.Clear();
  ASSERT_TRUE(user.Send(UserRequest()));
  EXPECT_TRUE(user.ReadUntil("</html>")) << user.Got().substr(0, 400);
}

TEST(LimitsSystem, AClientThatDripsItsHeaderIsCutAtTheDeadline) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("DRIP"));
  TStationProcess station(dir);
  ASSERT_TRUE(station.WaitReady()) << station.Errors();
  TClient drip(dir.HttpPort());
  const std::string request = "GET /System HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: yes\r\n\r\n";
  // One byte every 5 s: each byte restarts the idle time-out (30 s), but
  // not the header's own deadline (20 s by default).
  size_t sent = 0;
  while (sent < request.size() && !drip.Ended()) {
    drip.Send(request.substr(sent, 1));
    ++sent;
    for (int i = 0; i < 50 && !drip.Ended(); ++i) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(drip.Ended()) << "the whole header went through in " << sent << " bytes";
  EXPECT_LT(sent, 10u);
  EXPECT_EQ(drip.Got(), "") << "no answer to a header that never came whole";
  // The server itself goes on.
  TClient next(dir.HttpPort());
  next.Send("GET /System HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(next.ReadUntil("HTTP/1.1 200")) << next.Got();
}

// A whole header, then its body a byte every 5 s: each byte restarts the
// idle time-out, the request's deadline (20 s, a second more per 500 bytes
// that came) cuts it all the same.
TEST(LimitsSystem, AClientThatDripsItsBodyIsCutAtTheDeadline) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("DRIPBODY"));
  TStationProcess station(dir);
  ASSERT_TRUE(station.WaitReady()) << station.Errors();
  TClient drip(dir.HttpPort());
  const std::string body = "C_00010001=Admin&C_00010002=.&BP_12=Enable";
  ASSERT_TRUE(drip.Send("POST /System/Session-1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n"));
  size_t sent = 0;
  while (sent < body.size() && !drip.Ended()) {
    for (int i = 0; i < 50 && !drip.Ended(); ++i) std::this_thread::sleep_for(100ms);
    if (!drip.Ended()) drip.Send(body.substr(sent++, 1));
  }
  EXPECT_TRUE(drip.Ended()) << "the whole body went through in " << sent << " bytes";
  EXPECT_LT(sent, 10u);
  EXPECT_EQ(drip.Got(), "") << "no answer to a body that never came whole";
  TClient next(dir.HttpPort());
  next.Send("GET /System HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(next.ReadUntil("HTTP/1.1 200")) << next.Got();
}

TEST(LimitsSystem, AConsoleLinkThatNeverLogsInIsClosed) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("IDLECONSOLE"));
  TStationProcess station(dir);
  ASSERT_TRUE(station.WaitReady()) << station.Errors();
  TClient console(dir.TelnetPort());
  ASSERT_TRUE(console.ReadUntil("Login: ", 30s)) << console.Got();
  // The console's inactivity time is 120 s.
  EXPECT_TRUE(console.WaitEnd(180s));
  EXPECT_EQ(console.Got().find("Password"), std::string::npos);
}

TEST(LimitsSystem, ABusyPortIsReportedAndTakenOnceFreed) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("BUSYPORT"));
  // Someone else holds the console's port.
  const int holder = HostSocketOpen(false);
  ASSERT_GE(holder, 0);
  HostSocketSetReuseAddress(holder, true);
  ASSERT_TRUE(HostSocketBind(holder, 0, dir.TelnetPort()));
  ASSERT_TRUE(HostSocketListen(holder, 4));
  TStationProcess station(dir);
  const std::string report =
      "TELNET: cannot listen on port " + std::to_string(dir.TelnetPort()) + ": Busy";
  ASSERT_TRUE(Eventually([&] { return station.Errors().find(report) != std::string::npos; },
                         120s))
      << station.Errors();
  EXPECT_EQ(ListeningPorts(station.Pid()).count(dir.TelnetPort()), 0u);
  // The connection's page says so too, in the station's language (French
  // here): stopped, port busy.
  const std::string tab =
      Shell("curl -s --max-time 10 -u Admin:. 'http://127.0.0.1:" + std::to_string(dir.HttpPort()) +
            "/Net/LAN/TELNET'");
  EXPECT_NE(tab.find("<nobr>Arr\xEAt,&nbsp;Occup\xE9</nobr>"), std::string::npos)
      << tab.substr(0, 3000);
  // Said once, not at every retry.
  std::this_thread::sleep_for(10s);
  const std::string errors = station.Errors();
  EXPECT_EQ(errors.find(report), errors.rfind(report)) << errors;

  HostSocketClose(holder);
  EXPECT_TRUE(Eventually([&] { return ListeningPorts(station.Pid()).count(dir.TelnetPort()) != 0; },
                         30s));
  EXPECT_TRUE(Eventually([&] {
    return station.Errors().find("TELNET: listening on port " + std::to_string(dir.TelnetPort())) !=
           std::string::npos;
  }));
  TClient console(dir.TelnetPort());
  EXPECT_TRUE(console.ReadUntil("Login: ", 30s)) << console.Got();
}

TEST(LimitsSystem, TheWebAddressLineSaysWhenItsPortIsBusy) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("BUSYWEB"));
  const int holder = HostSocketOpen(false);
  ASSERT_GE(holder, 0);
  HostSocketSetReuseAddress(holder, true);
  ASSERT_TRUE(HostSocketBind(holder, 0, dir.HttpPort()));
  ASSERT_TRUE(HostSocketListen(holder, 4));
  TStationProcess station(dir);
  const std::string address = "http://127.0.0.1:" + std::to_string(dir.HttpPort()) + "/";
  ASSERT_TRUE(Eventually(
      [&] { return station.Output().find("web interface:") != std::string::npos; }, 120s))
      << station.Output();
  EXPECT_NE(station.Output().find(address + " (not listening: Busy; trying again)"),
            std::string::npos)
      << station.Output();
  EXPECT_NE(station.Errors().find("HTTP: cannot listen on port " +
                                  std::to_string(dir.HttpPort()) + ": Busy"),
            std::string::npos)
      << station.Errors();
  HostSocketClose(holder);
  EXPECT_TRUE(Eventually([&] {
    return Shell("curl -s --max-time 5 -o /dev/null -w '%{http_code}' '" + address + "System'") ==
           "200";
  }, 30s));
}

// While its port is busy the web address is never printed as if it
// answered: the first line says it is not listening, and the plain address
// comes once the port is held.
TEST(LimitsSystem, TheWebAddressIsPrintedPlainOnlyOnceItsPortIsHeld) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("BUSYWEB2"));
  const int holder = HostSocketOpen(false);
  ASSERT_GE(holder, 0);
  HostSocketSetReuseAddress(holder, true);
  ASSERT_TRUE(HostSocketBind(holder, 0, dir.HttpPort()));
  ASSERT_TRUE(HostSocketListen(holder, 4));
  TStationProcess station(dir);
  const std::string plain =
      "web interface:     http://127.0.0.1:" + std::to_string(dir.HttpPort()) + "/\n";
  ASSERT_TRUE(Eventually(
      [&] { return station.Output().find("web interface:") != std::string::npos; }, 120s))
      << station.Output();
  const std::string first = station.Output();
  EXPECT_EQ(first.find(plain), std::string::npos) << first;
  EXPECT_NE(first.find("(not listening: Busy; trying again)"), std::string::npos) << first;
  HostSocketClose(holder);
  EXPECT_TRUE(Eventually([&] { return station.Output().find(plain) != std::string::npos; }, 60s))
      << station.Output();
  // The plain line came after the station held the port.
  EXPECT_NE(ListeningPorts(station.Pid()).count(dir.HttpPort()), 0u);
}

TEST(LimitsSystem, OutOfDescriptorsTheStationPausesAndServesWhatItHas) {
  TStationDir dir;
  // The caps out of the way: this is about the host's own limit.
  dir.AddConfigLine("COM.LanMaxPerAddress=10000");
  dir.AddConfigLine("COM.LanMaxConnexions=10000");
  ASSERT_TRUE(dir.WriteConfig("EMFILE"));
  TStationProcess station(dir, {}, false, 64);
  ASSERT_TRUE(station.WaitReady()) << station.Errors();

  TClient user(dir.HttpPort());
  ASSERT_TRUE(user.Send(UserRequest()));
  ASSERT_TRUE(user.ReadUntil("</html>")) << user.Got().substr(0, 400);

  // More clients than the station has descriptors: the host's backlog keeps
  // the rest waiting.
  std::vector<std::unique_ptr<TClient>> crowd;
  for (int i = 0; i < 100; ++i) crowd.push_back(std::make_unique<TClient>(dir.HttpPort()));
  std::this_thread::sleep_for(2s);

  // Not spinning on the listening socket: well under one CPU over 3 s.
  const long before = CpuTicks(station.Pid());
  std::this_thread::sleep_for(3s);
  const long used = CpuTicks(station.Pid()) - before;
  const long ticks_per_sec = sysconf(_SC_CLK_TCK);
  EXPECT_LT(used, ticks_per_sec * 3 / 2) << "CPU ticks in 3 s: " << used;

  // The connection it has is served.
  user.Clear();
  ASSERT_TRUE(user.Send(UserRequest()));
  EXPECT_TRUE(user.ReadUntil("</html>")) << user.Got().substr(0, 400);

  // Descriptors come back: the waiting clients are taken and answered.
  crowd.erase(crowd.begin(), crowd.begin() + 60);
  std::this_thread::sleep_for(1s);
  for (int i = 0; i < 3; ++i) crowd[size_t(i)]->Send("GET /System HTTP/1.0\r\n\r\n");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(crowd[size_t(i)]->ReadUntil("HTTP/1.1 200", 20s)) << i << crowd[size_t(i)]->Got();
  }
  EXPECT_TRUE(station.Running());
}

}  // namespace
