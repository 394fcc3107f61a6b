// The station's HTTP server beside nginx (one worker), on loopback, in the
// same run, with wrk as the client:
// - a small node page over keep-alive, beside nginx serving a static file
//   of the same size (goal: at least 30 % of nginx's requests per second);
// - a 100 KB answer, beside nginx serving a 100 KB file (goal: 50 %);
// - 1,000 idle kept-alive connections: resident memory of the process that
//   holds the station (goal: at most 100 MB) and heap bytes per connection,
//   beside nginx's worker.
// The station runs in this process on its one thread and loop (the LAN on
// host sockets, the HTTP driver, a page node); wrk and nginx are child
// processes. Run through bench/web/run.sh, which builds the release and
// records the command.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/lan_bench_support.h"
#include "kernel/host/host_loop.h"
#include "kernel/host/host_socket.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_lan.h"
#include "links/core/protocol_registry.h"
#include "tree/core/root.h"
#include "web/server/http_driver.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"

extern char** environ;

namespace {

using lan_bench::kLoopback;
constexpr size_t kLargeSize = 100 * 1024;

// A public page: argument 1 a small page through the page frame, argument 2
// a raw answer of 100 KB.
class TBenchPage : public TNodFolder {
  BRIXY_NOD_CLASS(TBenchPage)

 public:
  void HtmlPage(THTMLBuffer& page) override {
    if (page.Arg == 2) {
      page.BeginRaw();
      page.ContentCode = 4;
      page.WriteMarkup(std::string(kLargeSize, 'x'));
      page.EndRaw();
      return;
    }
    page.Clear();
    page.WriteMarkup("<html><head><title>Bench</title></head><body>");
    page.WriteText("Station page: the value of the point is 42.");
    page.WriteMarkup("</body></html>");
  }

 protected:
  TBenchPage() = default;
};
BRIXY_NOD_CLASS_DEFINE(TBenchPage, TNodFolder)

// The station: the bench page and the LAN's HTTP server.
class TWebStation : public lan_bench::TLanStation {
 public:
  TWebStation()
      : TLanStation("HTTP", kProtocolHTTP, &RegisterHttpDriver,
                    [](TNod& root, TNodConnexionTCP&) {
                      root.AddChild(TBenchPage::StaticClass(), "Bench", true)->SetViewLevel(0);
                    }) {}
};

TWebStation& Station() {
  static TWebStation* station = new TWebStation();
  return *station;
}

uint16_t FreePort() {
  const int fd = HostSocketOpen(false);
  HostSocketBind(fd, kLoopback, 0);
  THostSockAddr local;
  HostSocketLocalAddress(fd, local);
  HostSocketClose(fd);
  return local.Port;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_APPEND, 0644);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The body of the station's answer for a path (to give nginx the same bytes).
std::string StationBody(const std::string& path) {
  TWebStation& station = Station();
  const int fd = HostSocketOpen(false);
  HostSocketConnect(fd, kLoopback, station.Port());
  const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
  station.Loop().RunUntil([&] { return HostSocketSend(fd, request.data(), request.size()) > 0; },
                          2000);
  std::string got;
  bool ended = false;
  station.Loop().RunUntil(
      [&] {
        char buffer[65536];
        const int64_t n = HostSocketReceive(fd, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, size_t(n));
        if (n == 0) ended = true;
        return ended;
      },
      5000);
  HostSocketClose(fd);
  const size_t blank = got.find("\r\n\r\n");
  return blank == std::string::npos ? std::string() : got.substr(blank + 4);
}

// The nginx of the run, for the signal handler.
volatile pid_t g_nginx_pid = -1;

// nginx with one worker serving a directory on a free port.
class TNginx {
 public:
  TNginx() {
    char tmpl[] = "/tmp/web_bench_XXXXXX";
    dir_ = mkdtemp(tmpl) != nullptr ? tmpl : "";
    chmod(dir_.c_str(), 0755);
    port_ = FreePort();
    std::ofstream conf(dir_ + "/nginx.conf");
    conf << "worker_processes 1;\ndaemon off;\nerror_log " << dir_ << "/error.log;\npid " << dir_
         << "/nginx.pid;\nevents { worker_connections 4096; }\nhttp {\n access_log off;\n"
         << " sendfile on;\n keepalive_requests 10000000;\n keepalive_timeout 60;\n"
         << " default_type text/html;\n server {\n  listen 127.0.0.1:" << port_ << ";\n  root "
         << dir_ << "/www;\n }\n}\n";
    conf.close();
    mkdir((dir_ + "/www").c_str(), 0755);
  }
  ~TNginx() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      g_nginx_pid = -1;
    }
    if (!dir_.empty() && system(("rm -rf " + dir_).c_str()) != 0) dir_.clear();
  }
  void AddFile(const std::string& name, const std::string& body) {
    std::ofstream f(dir_ + "/www/" + name, std::ios::binary);
    f << body;
    f.close();
    chmod((dir_ + "/www/" + name).c_str(), 0644);
  }
  bool Start() {
    pid_ = Spawn({"nginx", "-c", dir_ + "/nginx.conf", "-p", dir_}, dir_ + "/out.txt");
    for (int i = 0; i < 100; ++i) {
      const int fd = HostSocketOpen(false);
      HostSocketConnect(fd, kLoopback, port_);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      THostError error;
      char c;
      const bool connected = HostSocketReceive(fd, &c, 1, &error) < 0 && HostSocketWouldBlock(error);
      HostSocketClose(fd);
      if (connected) return true;
    }
    return false;
  }
  uint16_t Port() const { return port_; }
  pid_t Pid() const { return pid_; }
  // The resident kilobytes of the worker (nginx's only child).
  long WorkerRssKb() const {
    std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                           "/children");
    long worker = 0;
    children >> worker;
    return worker > 0 ? RssKb(worker) : 0;
  }
  static long RssKb(long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return atol(line.c_str() + 6);
    }
    return 0;
  }

 private:
  std::string dir_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

// A benchmark stopped by a signal stops its nginx too.
void StopNginxAndDie(int sig) {
  if (g_nginx_pid > 0) kill(g_nginx_pid, SIGTERM);
  signal(sig, SIG_DFL);
  raise(sig);
}

TNginx& Nginx() {
  // A static object, not a leaked one: its destructor stops nginx and
  // removes its directory when the benchmark ends.
  static TNginx nginx;
  static const bool started = [] {
    nginx.AddFile("small.html", StationBody("/Bench-1"));
    nginx.AddFile("large.html", StationBody("/Bench-2"));
    const bool ok = nginx.Start();
    g_nginx_pid = nginx.Pid();
    signal(SIGINT, StopNginxAndDie);
    signal(SIGTERM, StopNginxAndDie);
    return ok;
  }();
  (void)started;
  return nginx;
}

// wrk against a URL for some seconds; the station's loop runs meanwhile.
double Wrk(uint16_t port, const std::string& path, int connections, bool run_station) {
  const std::string out = "/tmp/web_bench_wrk_" + std::to_string(getpid()) + ".txt";
  const char* secs = getenv("BRIXY_BENCH_WEB_SECS");
  const pid_t pid = Spawn({"wrk", "-t1", "-c" + std::to_string(connections),
                           "-d" + std::string(secs != nullptr ? secs : "5") + "s",
                           "http://127.0.0.1:" + std::to_string(port) + path},
                          out);
  if (pid < 0) return 0;
  int status = 0;
  if (run_station) {
    Station().Loop().RunUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 600000);
  } else {
    waitpid(pid, &status, 0);
  }
  const std::string text = ReadText(out);
  unlink(out.c_str());
  const size_t at = text.find("Requests/sec:");
  return at == std::string::npos ? 0 : atof(text.c_str() + at + 13);
}

void BM_SmallPageKeepAlive_Station(benchmark::State& state) {
  for (auto _ : state) {
    state.counters["req_per_s"] = Wrk(Station().Port(), "/Bench-1", 16, true);
  }
  state.counters["body_bytes"] = double(StationBody("/Bench-1").size());
}
BENCHMARK(BM_SmallPageKeepAlive_Station)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SmallPageKeepAlive_Nginx(benchmark::State& state) {
  TNginx& nginx = Nginx();
  for (auto _ : state) state.counters["req_per_s"] = Wrk(nginx.Port(), "/small.html", 16, false);
}
BENCHMARK(BM_SmallPageKeepAlive_Nginx)->Iterations(1)->Unit(benchmark::kSecond);

void BM_File100KB_Station(benchmark::State& state) {
  for (auto _ : state) {
    state.counters["req_per_s"] = Wrk(Station().Port(), "/Bench-2", 16, true);
  }
}
BENCHMARK(BM_File100KB_Station)->Iterations(1)->Unit(benchmark::kSecond);

void BM_File100KB_Nginx(benchmark::State& state) {
  TNginx& nginx = Nginx();
  for (auto _ : state) state.counters["req_per_s"] = Wrk(nginx.Port(), "/large.html", 16, false);
}
BENCHMARK(BM_File100KB_Nginx)->Iterations(1)->Unit(benchmark::kSecond);

// Opens n connections, each served one request and then left idle.
std::vector<int> IdleClients(uint16_t port, size_t n, bool run_station, size_t& answered) {
  std::vector<int> fds;
  const std::string request = "GET /Bench-1 HTTP/1.1\r\nHost: x\r\n\r\n";
  for (size_t i = 0; i < n; ++i) {
    const int fd = HostSocketOpen(false);
    HostSocketConnect(fd, kLoopback, port);
    fds.push_back(fd);
  }
  if (run_station) Station().Loop().RunUntil([&] { return Station().Agents() >= n; }, 5000);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int fd : fds) HostSocketSend(fd, request.data(), request.size());
  answered = 0;
  std::vector<bool> done(fds.size(), false);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (answered < n && std::chrono::steady_clock::now() < end) {
    if (run_station) {
      Station().Loop().RunOnce(10);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      if (done[i]) continue;
      char buffer[4096];
      if (HostSocketReceive(fds[i], buffer, sizeof buffer) > 0) {
        done[i] = true;
        ++answered;
      }
    }
  }
  return fds;
}

void RaiseFileLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

void BM_IdleKeepAlive1000_Station(benchmark::State& state) {
  RaiseFileLimit();
  TWebStation& station = Station();
  for (auto _ : state) {
    malloc_trim(0);
    const size_t heap_before = mallinfo2().uordblks;
    size_t answered = 0;
    std::vector<int> fds = IdleClients(station.Port(), 1000, true, answered);
    station.Loop().RunUntil([] { return false; }, 200);
    state.counters["rss_mb"] = double(TNginx::RssKb(getpid())) / 1024.0;
    state.counters["heap_bytes_per_connection"] =
        double(mallinfo2().uordblks - heap_before) / double(fds.size());
    state.counters["connections"] = double(station.Agents());
    state.counters["answered"] = double(answered);
    for (int fd : fds) HostSocketClose(fd);
    station.Loop().RunUntil([&] { return station.Agents() == 0; }, 20000);
  }
}
BENCHMARK(BM_IdleKeepAlive1000_Station)->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleKeepAlive1000_Nginx(benchmark::State& state) {
  RaiseFileLimit();
  TNginx& nginx = Nginx();
  for (auto _ : state) {
    const long before = nginx.WorkerRssKb();
    size_t answered = 0;
    std::vector<int> fds = IdleClients(nginx.Port(), 1000, false, answered);
    state.counters["answered"] = double(answered);
    state.counters["worker_rss_mb"] = double(nginx.WorkerRssKb()) / 1024.0;
    state.counters["rss_bytes_per_connection"] =
        double(nginx.WorkerRssKb() - before) * 1024.0 / double(fds.size());
    for (int fd : fds) HostSocketClose(fd);
  }
}
BENCHMARK(BM_IdleKeepAlive1000_Nginx)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
