// The VidUZ calling side between two station processes on loopback, each
// with its own directory and ports: station A calls station B through a
// small TCP relay in this process, which forwards every byte both ways and
// notes when the lines of interest pass, so that a scan or a catch-up is
// timed from A's first request to B's last reply. The relay adds one
// loopback hop each way.
//
// B: 1,000 digital resources numbered 0..999 in group 1 and 1,000 journal
// events of group 1 (all its journal file brings back at a start); its
// answering connection names "oper".
// BM_FullScan1000: A's site of 1,000 points (MaxReadRess 20) scans B's
// states: 50 round trips of ETAT? over 20 numbers, from "ETAT? 0 20" to the
// reply of "ETAT? 980 20". BM_JournalCatchUp1000: a fresh A whose site
// collects B's journal from before its oldest event, from the first J? to
// the End that follows the last event.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_driver.h"
#include "resources/points/digital_point.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace {

using namespace station_system;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr const char* kOperPassword = "Oper-Bench-4k";
constexpr int32_t kResources = 1000;
// B's events come from its journal file, which holds at most 1,000 records
// (kJrnlFileMostRecords): a station starts with no more than that.
constexpr int32_t kEvents = 1000;
// A's journal keeps every event it collects.
constexpr int32_t kJournalCapacity = 10000;

uint64_t ProcessCpuNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  uint64_t ns = 0;
  in >> ns;
  return ns;
}

// ---------------------------------------------------------------------------
// The relay: one listening port; each connection A opens is paired with one
// to B. Lines are cut at CR or ETX with bit 7 cleared and handed to the
// watcher with the time they passed.

class TRelay {
 public:
  // from_a: a request line of A; otherwise a reply line of B.
  using TWatch = std::function<void(bool from_a, const std::string& line, TClock::time_point)>;

  bool Start(uint16_t target, TWatch watch) {
    target_ = target;
    watch_ = std::move(watch);
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    port_ = FreePort();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 4) != 0)
      return false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  ~TRelay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : {listen_, a_, b_})
      if (fd >= 0) close(fd);
  }
  uint16_t Port() const { return port_; }

 private:
  void Run() {
    char data[65536];
    while (!stop_) {
      pollfd fds[3] = {{listen_, POLLIN, 0}, {a_, POLLIN, 0}, {b_, POLLIN, 0}};
      if (poll(fds, 3, 100) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        const int got = accept(listen_, nullptr, nullptr);
        if (got >= 0) {
          Drop();
          a_ = got;
          b_ = Connect();
          if (b_ < 0) Drop();
        }
        continue;
      }
      for (int side = 1; side <= 2; ++side) {
        if ((fds[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const int from = side == 1 ? a_ : b_;
        const int to = side == 1 ? b_ : a_;
        const ssize_t n = recv(from, data, sizeof data, 0);
        if (n <= 0) {
          Drop();
          break;
        }
        const auto now = TClock::now();
        for (ssize_t sent = 0; sent < n;) {
          const ssize_t w = send(to, data + sent, size_t(n - sent), MSG_NOSIGNAL);
          if (w <= 0) break;
          sent += w;
        }
        Cut(side == 1, data, size_t(n), now);
      }
    }
  }
  int Connect() const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(target_);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  void Drop() {
    for (int* fd : {&a_, &b_}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    pending_[0].clear();
    pending_[1].clear();
  }
  void Cut(bool from_a, const char* data, size_t n, TClock::time_point now) {
    std::string& line = pending_[from_a ? 0 : 1];
    for (size_t i = 0; i < n; ++i) {
      const char c = char(data[i] & 0x7F);
      if (c == '\r' || c == '\x03') {
        if (!line.empty()) watch_(from_a, line, now);
        line.clear();
      } else if (c != '\n' && line.size() < 1 << 20) {
        line.push_back(c);
      }
    }
  }

  uint16_t target_ = 0;
  uint16_t port_ = 0;
  int listen_ = -1;
  int a_ = -1;
  int b_ = -1;
  std::string pending_[2];
  TWatch watch_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

// ---------------------------------------------------------------------------
// Stations

bool WaitListening(TStationProcess& station, const std::set<uint16_t>& wanted) {
  const auto end = TClock::now() + 300s;
  while (station.Running() && TClock::now() < end) {
    std::set<uint16_t> open = ListeningPorts(station.Pid());
    bool all = true;
    for (uint16_t p : wanted) all = all && open.count(p) == 1;
    if (all) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

struct TStationB {
  TStationDir dir;
  std::unique_ptr<TStationProcess> process;
  uint16_t port = FreePort();
  bool ok = false;
  std::string journal_max;    // console paths of B's journal capacity
  std::string journal_count;  // and count

  TStationB() {
    const uint16_t p = port;
    if (!dir.WriteConfig("STATION-B") || !EditSavedTree(dir, [&](TNodRoot& root) {
          auto* vzb = AddLanConnexion(root, "VZB", kProtocolVidUZNumber, kCnxModeMultiServer, p, 0);
          TNodFolderUser* users = TNodFolderUser::Instance();
          TNodFolderRessource* folder = TNodFolderRessource::Instance();
          TNodJrnl* journal = TNodJrnl::Instance();
          if (vzb == nullptr || users == nullptr || folder == nullptr || journal == nullptr)
            return false;
          vzb->SetChildText(kCnxPropLogin, "oper");
          TNodUser* oper = users->GetOrCreateUser("oper", kUserLevelUser, false);
          if (oper == nullptr || !oper->SetPassword(kOperPassword)) return false;
          oper->SetChildText(kUserPropGroupView, "1;");
          oper->SetChildText(kUserPropGroupDiff, "1;");
          journal->SetChildLong(kJrnlPropEventMax, kEvents);
          journal_max = journal->PropertyNode(kJrnlPropEventMax)->FullPath();
          journal_count = journal->PropertyNode(kJrnlPropEventCount)->FullPath();
          for (int32_t n = 0; n < kResources; ++n) {
            auto* res = NodCast<TNodRess>(
                folder->AddChild(TNodRessDigital::StaticClass(), "P" + std::to_string(n), true));
            if (res == nullptr) return false;
            res->SetChildLong(kRessPropVNVarLabel, n);
            res->SetChildText(kRessPropGroupSet, "1;");
            if (n == 0) {
              for (int32_t e = 0; e < kEvents; ++e)
                res->NewJournalEntry(2, "Event " + std::to_string(e), true);
            }
          }
          return true;
        })) {
      return;
    }
    process = std::make_unique<TStationProcess>(dir);
    std::set<uint16_t> wanted = dir.Ports();
    wanted.insert(port);
    ok = WaitListening(*process, wanted);
  }
  ~TStationB() {
    if (process) process->Kill();
  }
};

TStationB& StationB() {
  static TStationB b;
  return b;
}

// A station A whose one site calls B through the relay's port.
struct TStationA {
  TStationDir dir;
  std::unique_ptr<TStationProcess> process;
  std::string journal_count;  // the console path of A's journal count
  bool ok = false;

  // points: the site's points 0..points-1; journal: the site collects
  // B's journal from before its oldest event.
  TStationA(uint16_t relay, int32_t points, bool journal) {
    std::string count_path;
    if (!dir.WriteConfig("STATION-A") ||
        !EditSavedTree(dir, [&](TNodRoot& root) {
          auto* cnx = AddLanConnexion(root, "ToB", kProtocolVidUZNumber, kCnxModeCustomer, 0, relay);
          TNodFolderRessource* folder = TNodFolderRessource::Instance();
          TNodJrnl* own = TNodJrnl::Instance();
          if (cnx == nullptr || folder == nullptr || own == nullptr) return false;
          own->SetChildLong(kJrnlPropEventMax, kJournalCapacity);
          count_path = own->PropertyNode(kJrnlPropEventCount)->FullPath();
          cnx->SetChildText(kCnxPropProtocolMode, "1");
          cnx->SetChildText(kCnxPropWaitDelay, "3");
          // A scan every second; the other collections out of the way.
          cnx->SetChildText(kVidUZCnxPropEtatCycle, "1");
          cnx->SetChildText(kVidUZCnxPropTraceCycle, "3600");
          cnx->SetChildText(kVidUZCnxPropJrnlCycle, "3600");
          auto* site = NodCast<TNodRessIESiteVN>(
              folder->AddChild(TNodRessIESiteVN::StaticClass(), "B", true));
          if (site == nullptr) return false;
          site->SetIdentity("STATION-B");
          site->SetPSW(kOperPassword);
          site->SetChildLong(kIESitePropBuild, 0);
          site->SetChildLong(kVNSitePropMaxReadRess, 20);
          site->SetChildLong(kTeleSitePropRecordJrnl, journal ? 1 : 0);
          // B's events are dated 2023-01-01 (its tree was made on the
          // manual clock): the collection starts the day before.
          if (journal) site->SetChildText(kVNSitePropLastEventDate, "20221231000000");
          site->SetConnexion(cnx);
          for (int32_t n = 0; n < points; ++n) {
            auto* point = NodCast<TNodRessIEVNet>(
                site->AddChild(TNodRessIEVNet::StaticClass(), "P" + std::to_string(n), true));
            if (point == nullptr) return false;
            auto* address = NodCast<TNodPropIEAddressVN>(point->PropertyNode(kIEPropAddress));
            if (address == nullptr) return false;
            address->SetNumber(n);
          }
          return true;
        })) {
      return;
    }
    journal_count = count_path;
    process = std::make_unique<TStationProcess>(dir);
    ok = WaitListening(*process, dir.Ports());
  }
  ~TStationA() {
    if (process) process->Kill();
  }
};

// ---------------------------------------------------------------------------
// What the relay saw

struct TScanWatch {
  std::mutex lock;
  std::condition_variable changed;
  pid_t a = 0, b = 0;
  // The scan under way.
  bool started = false;
  bool last_asked = false;
  int trips = 0;
  TClock::time_point start;
  uint64_t a_cpu = 0, b_cpu = 0;
  // Scans done: time, round trips, CPU of A and of B.
  struct TScan {
    double seconds;
    int trips;
    uint64_t a_ns, b_ns;
  };
  std::vector<TScan> done;

  void See(bool from_a, const std::string& line, TClock::time_point now) {
    std::lock_guard<std::mutex> hold(lock);
    if (from_a) {
      if (line.find("ETAT?\t0\t") != std::string::npos) {
        started = true;
        last_asked = false;
        trips = 0;
        start = now;
        a_cpu = ProcessCpuNs(a);
        b_cpu = ProcessCpuNs(b);
      }
      if (started && line.find("ETAT?\t") != std::string::npos) ++trips;
      if (started && line.find("ETAT?\t980\t") != std::string::npos) last_asked = true;
      return;
    }
    if (!started || !last_asked) return;
    done.push_back({std::chrono::duration<double>(now - start).count(), trips,
                    ProcessCpuNs(a) - a_cpu, ProcessCpuNs(b) - b_cpu});
    started = last_asked = false;
    changed.notify_all();
  }
};

struct TJournalWatch {
  std::mutex lock;
  std::condition_variable changed;
  pid_t a = 0, b = 0;
  bool started = false;
  bool asked = false;  // the last request was a J?
  int trips = 0;
  int64_t events = 0;
  TClock::time_point start;
  uint64_t a_cpu = 0, b_cpu = 0;
  bool finished = false;
  double seconds = 0;
  uint64_t a_ns = 0, b_ns = 0;
  // A may ask before its process id is known here: its CPU is then not told.
  bool a_known = false;

  void See(bool from_a, const std::string& line, TClock::time_point now) {
    std::lock_guard<std::mutex> hold(lock);
    if (from_a) {
      asked = line.find("J?\t") != std::string::npos;
      if (asked && !started) {
        started = true;
        start = now;
        a_known = a != 0;
        a_cpu = ProcessCpuNs(a);
        b_cpu = ProcessCpuNs(b);
      }
      if (asked) ++trips;
      return;
    }
    if (!started || finished || !asked) return;
    if (line.find("J=\t") != std::string::npos) {
      for (size_t at = line.find("\t#"); at != std::string::npos; at = line.find("\t#", at + 2))
        ++events;
    } else if (line.find("STATUT\t001") != std::string::npos && events > 0) {
      finished = true;
      seconds = std::chrono::duration<double>(now - start).count();
      a_ns = a_known ? ProcessCpuNs(a) - a_cpu : 0;
      b_ns = ProcessCpuNs(b) - b_cpu;
      changed.notify_all();
    }
  }
};

// ---------------------------------------------------------------------------
// Benchmarks

void BM_FullScan1000(benchmark::State& state) {
  TStationB& b = StationB();
  if (!b.ok) return state.SkipWithError("station B did not start");
  static TScanWatch watch;
  static TRelay relay;
  static bool started =
      relay.Start(b.port, [](bool from_a, const std::string& line, TClock::time_point now) {
        watch.See(from_a, line, now);
      });
  if (!started) return state.SkipWithError("the relay did not start");
  static TStationA a(relay.Port(), kResources, false);
  if (!a.ok) return state.SkipWithError("station A did not start");
  watch.a = a.process->Pid();
  watch.b = b.process->Pid();
  double seconds = 0;
  uint64_t a_ns = 0, b_ns = 0;
  int trips = 0;
  for (auto _ : state) {
    std::unique_lock<std::mutex> hold(watch.lock);
    const size_t before = watch.done.size();
    if (!watch.changed.wait_for(hold, 120s, [&] { return watch.done.size() > before; })) {
      state.SkipWithError("no scan ended within 120 s");
      return;
    }
    const TScanWatch::TScan& s = watch.done.back();
    state.SetIterationTime(s.seconds);
    seconds += s.seconds;
    a_ns += s.a_ns;
    b_ns += s.b_ns;
    trips += s.trips;
  }
  const double n = double(state.iterations());
  state.counters["round_trips"] = trips / n;
  state.counters["ms/round_trip"] = seconds * 1000.0 / trips;
  state.counters["A_cpu_ms/scan"] = double(a_ns) / 1e6 / n;
  state.counters["B_cpu_ms/scan"] = double(b_ns) / 1e6 / n;
}
BENCHMARK(BM_FullScan1000)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_JournalCatchUp1000(benchmark::State& state) {
  TStationB& b = StationB();
  if (!b.ok) return state.SkipWithError("station B did not start");
  double seconds = 0;
  uint64_t a_ns = 0, b_ns = 0;
  int64_t events = 0;
  int trips = 0;
  std::string landed;
  for (auto _ : state) {
    // A fresh A each time: a station that caught up goes on from its cursor.
    TJournalWatch watch;
    TRelay relay;
    if (!relay.Start(b.port, [&watch](bool from_a, const std::string& line,
                                      TClock::time_point now) { watch.See(from_a, line, now); }))
      return state.SkipWithError("the relay did not start");
    TStationA a(relay.Port(), 0, true);
    if (!a.ok) return state.SkipWithError("station A did not start");
    {
      std::lock_guard<std::mutex> hold(watch.lock);
      watch.a = a.process->Pid();
      watch.b = b.process->Pid();
    }
    std::unique_lock<std::mutex> hold(watch.lock);
    if (!watch.changed.wait_for(hold, 900s, [&] { return watch.finished; })) {
      state.SkipWithError(("no end of the journal within 900 s; events " +
                           std::to_string(watch.events))
                              .c_str());
      return;
    }
    state.SetIterationTime(watch.seconds);
    seconds += watch.seconds;
    a_ns += watch.a_ns;
    b_ns += watch.b_ns;
    events += watch.events;
    trips += watch.trips;
    hold.unlock();
    landed = ConsoleNode(a.dir, a.journal_count);
  }
  const double n = double(state.iterations());
  state.counters["events"] = double(events) / n;
  state.counters["events/s"] = double(events) / seconds;
  state.counters["round_trips"] = trips / n;
  state.counters["A_cpu_ms"] = double(a_ns) / 1e6 / n;
  state.counters["B_cpu_ms"] = double(b_ns) / 1e6 / n;
  state.counters["A_journal_count"] = std::atof(landed.c_str());
  state.counters["B_journal_max"] = std::atof(ConsoleNode(b.dir, b.journal_max).c_str());
  state.counters["B_journal_count"] = std::atof(ConsoleNode(b.dir, b.journal_count).c_str());
}
BENCHMARK(BM_JournalCatchUp1000)->UseManualTime()->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
