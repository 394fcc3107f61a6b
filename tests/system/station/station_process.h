// Helpers of the station's black-box tests: a station directory of its own
// with its own ports (given through the station's Config.ini, section COM
// and the connection properties), the real program started in it and
// stopped by signals, and readers of the flash image it leaves.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kernel/flash/flash_store.h"
#include "kernel/host/host_files.h"
#include "kernel/host/host_socket.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/vod.h"
#include "kernel/lib/vz4.h"
#include "tree/core/root.h"

#ifndef BRIXY_STATION_PROGRAM
#error "BRIXY_STATION_PROGRAM names the program under test"
#endif

namespace station_system {

using namespace std::chrono_literals;

inline constexpr uint64_t kImageBytes = 67108864;
inline constexpr uint16_t kSectorCount = 512;
inline constexpr uint32_t kSectorSize = 131072;

// A port nobody uses now, picked at random below the host's range of
// ephemeral ports (32768 and up): the client connections of tests running
// beside this one take their ports from that range, and could otherwise
// hold a station's port between this pick and the station's bind. A port
// is handed out once per test process.
// Test programs run side by side (ctest -j) and each picks ports long before
// its station or peer binds them: a port is this process's once it holds
// /tmp/brixy-test-ports/<port> (its pid inside). The file of a process that
// has ended is taken over.
inline bool ReserveTestPort(uint16_t port) {
  const std::string dir = "/tmp/brixy-test-ports";
  mkdir(dir.c_str(), 0777);
  const std::string file = dir + "/" + std::to_string(port);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      const std::string pid = std::to_string(getpid());
      const bool written = write(fd, pid.data(), pid.size()) == ssize_t(pid.size());
      close(fd);
      return written;
    }
    std::ifstream in(file);
    long owner = 0;
    in >> owner;
    if (owner > 0 && (kill(pid_t(owner), 0) == 0 || errno == EPERM)) return false;
    if (owner == 0 && in.fail()) {
      // Being written by its owner right now, or left empty: leave it.
      return false;
    }
    unlink(file.c_str());
  }
  return false;
}

inline uint16_t FreePort() {
  static std::mt19937 random{std::random_device{}()};
  static std::set<uint16_t> given;
  std::uniform_int_distribution<int> pick(20000, 32000);
  for (int attempt = 0; attempt < 500; ++attempt) {
    const uint16_t port = uint16_t(pick(random));
    if (given.count(port) != 0) continue;
    if (!ReserveTestPort(port)) continue;
    const int fd = HostSocketOpen(false);
    if (fd < 0) return 0;
    const bool free = HostSocketBind(fd, 0, port);
    HostSocketClose(fd);
    if (free) {
      given.insert(port);
      return port;
    }
  }
  return 0;
}

// The TCP ports the process listens on (its socket fds matched with the
// host's table of listening sockets).
inline std::set<uint16_t> ListeningPorts(pid_t pid) {
  std::set<std::string> inodes;
  std::vector<THostDirEntry> fds;
  HostListDir("/proc/" + std::to_string(pid) + "/fd", fds);
  for (const THostDirEntry& e : fds) {
    char target[256];
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + e.Name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string text(target, size_t(n));
    if (text.rfind("socket:[", 0) == 0) inodes.insert(text.substr(8, text.size() - 9));
  }
  std::set<uint16_t> ports;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string sl, local, remote, state, queues, timer, retr, uid, timeout, inode;
      fields >> sl >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
      if (state != "0A" || inodes.count(inode) == 0) continue;
      ports.insert(uint16_t(std::stoul(local.substr(local.find(':') + 1), nullptr, 16)));
    }
  }
  return ports;
}

// Connects to a local port and collects what arrives until it holds the
// text or the time is up.
inline std::string ReadFromPort(uint16_t port, std::string_view until,
                                std::chrono::seconds limit = 30s) {
  const int fd = HostSocketOpen(false);
  if (fd < 0) return {};
  HostSocketConnect(fd, 0x7F000001, port);
  std::string got;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end && got.find(until) == std::string::npos) {
    char buffer[512];
    const int64_t n = HostSocketReceive(fd, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, size_t(n));
    } else {
      std::this_thread::sleep_for(20ms);
    }
  }
  HostSocketClose(fd);
  return got;
}

// A TCP client of a local port, reading what arrives without blocking.
class TPortClient {
 public:
  explicit TPortClient(uint16_t port) : fd_(HostSocketOpen(false)) {
    if (fd_ >= 0) HostSocketConnect(fd_, 0x7F000001, port);
  }
  ~TPortClient() { HostSocketClose(fd_); }
  // Collects until the text arrived (true), the peer ended or the time is up.
  bool ReadUntil(std::string_view text, std::chrono::seconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (got_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end || ended_) return false;
      char buffer[512];
      THostError error;
      const int64_t n = HostSocketReceive(fd_, buffer, sizeof buffer, &error);
      if (n > 0) {
        got_.append(buffer, size_t(n));
      } else if (n == 0 || !HostSocketWouldBlock(error)) {
        ended_ = true;
      } else {
        std::this_thread::sleep_for(20ms);
      }
    }
    return true;
  }
  // Waits for the peer to end the connection.
  bool WaitEnd(std::chrono::seconds limit) {
    ReadUntil(std::string(1, '\0') + "never", limit);
    return ended_;
  }
  void Send(std::string_view text) { HostSocketSend(fd_, text.data(), text.size()); }
  // Logs in on the station's console as Admin; true once its prompt came.
  bool LogIn(std::string_view password, std::chrono::seconds prompt_limit = 30s) {
    if (!ReadUntil("Login: ")) return false;
    Send("Admin\r");
    if (!ReadUntil("Password: ")) return false;
    Send(std::string(password) + "\r");
    return ReadUntil(">>", prompt_limit);
  }
  const std::string& Got() const { return got_; }

 private:
  int fd_;
  std::string got_;
  bool ended_ = false;
};

// One record of a structure file: its path in the tree, class id, node id
// and value text.
struct TStructureEntry {
  int32_t ClassId = 0;
  int32_t NodId = 0;
  std::string Value;
  bool operator==(const TStructureEntry&) const = default;
};
using TStructureMap = std::map<std::string, TStructureEntry>;

inline bool ReadStructureNode(TVOD& stream, TVODRecord& rec, const std::string& parent,
                              TStructureMap& out, int depth) {
  const std::string path =
      parent.empty() ? std::string(":") : (parent == ":" ? ":" : parent + ".") + std::string(rec.Name());
  TStructureEntry entry;
  entry.ClassId = rec.ClassId;
  entry.NodId = rec.NodId;
  entry.Value = ValueAsText(rec);
  out[path] = entry;
  TVODRecord peek;
  if (depth > 64 || !stream.PeekRecord(peek) || !(peek.Marks & kMarkFirst)) return true;
  for (;;) {
    TVODRecord child;
    if (!stream.ReadRecord(child)) return false;
    const bool last = child.Marks & kMarkLast;
    if (!ReadStructureNode(stream, child, path, out, depth + 1)) return false;
    if (last) return true;
  }
}

// A station directory with its own ports.
class TStationDir {
 public:
  TStationDir() {
    char tmpl[] = "/tmp/station_system_XXXXXX";
    if (mkdtemp(tmpl) != nullptr) dir_ = tmpl;
    http_ = FreePort();
    ftp_ = FreePort();
    telnet_ = FreePort();
    vop_ = FreePort();
  }
  ~TStationDir() {
    if (!dir_.empty() && getenv("BRIXY_KEEP_STATION") == nullptr) HostDeleteDirTree(dir_);
  }
  const std::string& Dir() const { return dir_; }
  std::string ParamDir() const { return dir_ + "/param/"; }
  std::string ImagePath() const { return ParamDir() + "brixy-Data-PC.Flash"; }
  uint16_t HttpPort() const { return http_; }
  uint16_t TelnetPort() const { return telnet_; }
  uint16_t FtpPort() const { return ftp_; }
  uint16_t VopPort() const { return vop_; }
  std::set<uint16_t> Ports() const { return {http_, ftp_, telnet_, vop_}; }
  // A further line of Config.ini ("SECTION.KEY=value").
  void AddConfigLine(std::string line) { extra_config_.push_back(std::move(line)); }

  // The station's settings: its ports, and the identity it shows.
  std::string ConfigText(std::string_view identity) const {
    std::string text;
    auto line = [&text](std::string_view l) {
      text += l;
      text += '\r';
    };
    line("SYSTEM.IDENTITY=" + std::string(identity));
    line("SYSTEM.HTTP_PORT=" + std::to_string(http_));
    line("COM.HTTPDefPort=" + std::to_string(http_));
    line("USER.:Net.LAN.FTP.HotePort=" + std::to_string(ftp_));
    line("USER.:Net.LAN.TELNET.HotePort=" + std::to_string(telnet_));
    line("USER.:Net.LAN.VOP.HotePort=" + std::to_string(vop_));
    for (const std::string& extra : extra_config_) line(extra);
    return text;
  }

  // Opens the station's flash image in this process (a store of its own,
  // never saved unless changed) and runs f on it.
  template <class F>
  bool WithStore(F&& f) const {
    HostForceDirs(ParamDir());
    KernelClock().SetSource(nullptr);
    ClockInit();
    ClockTick();
    // Files are stamped in local time: the zone the station's clock starts with.
    KernelClock().SetSummerTime(true);
    KernelClock().SetZoneHours(1);
    RegisterFlashClasses();
    TNodRootPtr root = TNodRoot::CreateRoot();
    TNodFlashDisk* store =
        DeclareFlashDisk(root.get(), 5, "FlashDisk", kSectorCount, kSectorSize, ParamDir());
    if (store == nullptr) return false;
    root->RunTasks();
    f(*store);
    // Writes, if any, reach the image when the store stops.
    root.reset();
    return true;
  }

  // Writes Config.ini into the station's flash image (made when missing),
  // with extra lines (each ended by CR) after the standard ones.
  bool WriteConfig(std::string_view identity, std::string_view extra = {}) const {
    bool written = false;
    const std::string text = ConfigText(identity) + std::string(extra);
    WithStore([&](TNodFlashDisk& store) {
      TBuffer buffer;
      buffer.AppendStr(text);
      written = store.WriteFile("Config.ini", &buffer) && store.DrainAgents();
    });
    return written;
  }

  // The names of the files in the image.
  std::set<std::string> StoredFiles() const {
    std::set<std::string> names;
    WithStore([&](TNodFlashDisk& store) {
      for (TNod* c = store.FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (auto* file = NodCast<TNodFlashFile>(c)) names.insert(file->FileName());
      }
    });
    return names;
  }

  // The structure file the station would load (Structure.VZ4, else the one
  // a save kept as Structure.BAK) read into a map; false when there is none
  // or it does not read whole.
  bool ReadStructure(TStructureMap& out, std::string* which = nullptr) const {
    bool ok = false;
    WithStore([&](TNodFlashDisk& store) {
      TBuffer file;
      std::string name = "Structure.VZ4";
      if (store.FindFile(name, false) == nullptr) name = "Structure.BAK";
      if (!store.ReadFile(name, &file) || file.Count() == 0) return;
      if (which != nullptr) *which = name;
      std::unique_ptr<TVZ4> container = CreateVZ4From(&file);
      if (!container || !container->Unpack()) return;
      container->Seek(0);
      TVODRecord rec;
      if (!container->ReadRecord(rec)) return;
      out.clear();
      ok = ReadStructureNode(*container, rec, "", out, 0) && container->Position() == container->Count();
    });
    return ok;
  }

 private:
  std::string dir_;
  uint16_t http_ = 0;
  uint16_t ftp_ = 0;
  uint16_t telnet_ = 0;
  uint16_t vop_ = 0;
  std::vector<std::string> extra_config_;
};

// The program running in a station directory, without a terminal (its own
// session), its output in files of the directory.
class TStationProcess {
 public:
  // desktop: the station keeps the display it is given (the desktop test);
  // otherwise it runs in its terminal form.
  // open_files: the process's limit of open descriptors (0: inherited).
  explicit TStationProcess(const TStationDir& dir, std::vector<std::string> extra = {},
                           bool desktop = false, rlim_t open_files = 0)
      : dir_(dir) {
    out_ = dir.Dir() + "/stdout.txt";
    err_ = dir.Dir() + "/stderr.txt";
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      // The terminal form of the station: on a desktop its questions would
      // be boxes that nobody here answers.
      if (!desktop) unsetenv("DISPLAY");
      if (open_files != 0) {
        const rlimit limit{open_files, open_files};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
      }
      const std::string program = BRIXY_STATION_PROGRAM;
      std::vector<std::string> args = {program, "--dir", dir.Dir()};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (!freopen("/dev/null", "r", stdin) || !freopen(out_.c_str(), "w", stdout) ||
          !freopen(err_.c_str(), "w", stderr)) {
        _exit(126);
      }
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~TStationProcess() {
    if (Running()) Kill();
  }

  pid_t Pid() const { return pid_; }
  bool Running() const { return pid_ > 0 && !exited_; }

  // Up: the tree is built and the station listens on its own ports.
  bool WaitReady(std::chrono::seconds limit = 120s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Reap()) return false;
      if (ListeningPorts(pid_) == dir_.Ports()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // Listening on every one of the ports (its own and those a test set up
  // in its tree), at most the limit.
  bool WaitListening(const std::set<uint16_t>& wanted, std::chrono::seconds limit = 120s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Running() && std::chrono::steady_clock::now() < end) {
      const std::set<uint16_t> open = ListeningPorts(pid_);
      bool all = true;
      for (uint16_t p : wanted) all = all && open.count(p) == 1;
      if (all) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  void Signal(int signo) {
    if (Running()) kill(pid_, signo);
  }
  void Kill() {
    Signal(SIGKILL);
    Wait(60s);
  }
  // Asks the station to stop (SIGTERM: it saves first) and gives Wait's status.
  int Stop(std::chrono::seconds limit = 180s) {
    Signal(SIGTERM);
    return Wait(limit);
  }
  // The exit status (or 128 + signal); -1 when it did not end in time.
  int Wait(std::chrono::seconds limit = 180s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!Reap()) {
      if (std::chrono::steady_clock::now() >= end) return -1;
      std::this_thread::sleep_for(20ms);
    }
    return status_;
  }
  std::string Output() const { return ReadText(out_); }
  std::string Errors() const { return ReadText(err_); }

 private:
  bool Reap() {
    if (exited_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    exited_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }
  static std::string ReadText(const std::string& path) {
    std::string text;
    HostReadFileText(path, text, 1 << 20);
    return text;
  }

  const TStationDir& dir_;
  std::string out_;
  std::string err_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = -1;
};

// What the program wrote, for a failed check's message.
inline std::string Describe(const TStationProcess& p) {
  return "stdout:\n" + p.Output() + "\nstderr:\n" + p.Errors();
}

// Runs a command line and gives what it wrote (stdout and stderr; a
// redirection inside the command still wins), its exit status in *status.
inline std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(("{ " + command + "\n} 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int rc = pclose(p);
  if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// One station for a whole suite (starting it is the slow part), with the
// station identity Self::kIdentity in its Config.ini (and the lines of
// Self::kExtraConfig when the suite has them), its directory first prepared
// by Self::Prepare(dir) when the suite has one (false: not started); each
// test first checks that it still runs.
template <class Self>
class TSharedStationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TStationDir();
    std::string_view extra;
    if constexpr (requires { Self::kExtraConfig; }) extra = Self::kExtraConfig;
    ASSERT_TRUE(dir_->WriteConfig(Self::kIdentity, extra));
    if constexpr (requires { Self::Prepare(*dir_); }) {
      prepared_ = Self::Prepare(*dir_);
      if (!prepared_) return;
    }
    station_ = new TStationProcess(*dir_);
    ready_ = station_->WaitReady();
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) {
      station_->Signal(SIGKILL);
      station_->Wait(30s);
    }
    delete station_;
    delete dir_;
    station_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the station's directory could not be prepared";
    ASSERT_TRUE(ready_) << (station_ ? station_->Errors() : "");
    ASSERT_TRUE(station_->Running());
  }

  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline bool prepared_ = true;
  static inline bool ready_ = false;
};

// A shared station for suites that talk HTTP to it with curl: the quoted URL
// of a path, a request keeping the suite's cookies, the first group of a
// pattern, a page's form token and an Admin log-in (the session prefix).
template <class Self>
class TSharedStationHttpTest : public TSharedStationTest<Self> {
 protected:
  using TSharedStationTest<Self>::dir_;
  static std::string Url(std::string_view path) {
    return "'http://127.0.0.1:" + std::to_string(dir_->HttpPort()) + std::string(path) + "'";
  }
  static std::string Curl(const std::string& args) {
    const std::string jar = dir_->Dir() + "/cookies";
    return Shell("curl -s --max-time 10 -b '" + jar + "' -c '" + jar + "' " + args);
  }
  static std::string Match(const std::string& text, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m.str(1) : std::string();
  }
  static std::string Token(const std::string& page) {
    return Match(page, "name=\"VTOK\" value=\"([0-9A-Fa-f]+)\"");
  }
  static std::string LogIn() {
    const std::string login =
        Curl("-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' " + Url("/System/Session-1"));
    return Match(login, "(/VSID[0-9]{10})");
  }
};

}  // namespace station_system
