// Tests only: the scripted Hayes modem (tests/peers/hayes_modem.py) on one
// side of a socat pty pair; the station opens the other side, whose device
// path (/dev/pts/N) fits a serial link text.
//
//   TModemSim sim;
//   ASSERT_TRUE(sim.Start(peers_dir, {"--pin", "1234"})) << sim.Failure();
//   net->SetChildText(kModemPropFormat, sim.Device() + "|115200|N|8|1");
//
// The simulator writes every command it receives to its log (Log, LogHas);
// Control(name) drops a file in its control directory ("ring").
#pragma once

#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "kernel/lib/encodings.h"
#include "links/serial/sms_pdu.h"

extern char** environ;

// The text of a submit PDU's user data (GSM 7-bit alphabet), decoded as the
// modem's network would.
inline std::string SubmitText(const std::string& hex) {
  // 00 11 00, address (length in digits, type, semi-octets), PID, DCS, VP.
  const size_t digits = std::stoul(hex.substr(6, 2), nullptr, 16);
  size_t pos = 6 + 4 + (digits + 1) / 2 * 2 + 6;
  const size_t septets = std::stoul(hex.substr(pos, 2), nullptr, 16);
  pos += 2;
  std::string octets;
  for (; pos + 2 <= hex.size(); pos += 2) {
    octets.push_back(static_cast<char>(std::stoul(hex.substr(pos, 2), nullptr, 16)));
  }
  return Gsm7ToAnsi(Gsm7Unpack(octets).substr(0, septets));
}

class TModemSim {
 public:
  TModemSim() = default;
  ~TModemSim() { Stop(); }
  TModemSim(const TModemSim&) = delete;
  TModemSim& operator=(const TModemSim&) = delete;

  bool Start(std::string_view peers_dir, std::vector<std::string> extra) {
    if (!pair_.Start()) return Fail(pair_.Failure());
    char station_side[PATH_MAX];
    char modem_side[PATH_MAX];
    if (realpath(pair_.A().c_str(), station_side) == nullptr ||
        realpath(pair_.B().c_str(), modem_side) == nullptr) {
      return Fail("no pty behind the links");
    }
    device_ = station_side;
    char dir[] = "/tmp/bxmodemXXXXXX";
    if (mkdtemp(dir) == nullptr) return Fail("mkdtemp");
    work_ = dir;
    log_ = work_ + "/log";
    std::vector<std::string> args = {"python3", std::string(peers_dir) + "/hayes_modem.py",
                                     modem_side, log_, "--control", work_};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      return Fail("python3 could not be started");
    }
    // On line once it has opened its side (bounded wait).
    for (int i = 0; i < 1000 && !LogHas("READY"); ++i) usleep(10000);
    return LogHas("READY") || Fail("the modem simulator did not start");
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    pair_.Stop();
    if (!work_.empty()) {
      unlink(log_.c_str());
      for (const char* name : {"ring", "nocarrier", "send", "dropafter"}) unlink((work_ + "/" + name).c_str());
      rmdir(work_.c_str());
      work_.clear();
    }
  }

  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool LogHas(std::string_view text) const { return Log().find(text) != std::string::npos; }
  void Control(std::string_view name, std::string_view content = "1") const {
    // Written whole under another name first: the simulator polls for it.
    const std::string path = work_ + "/" + std::string(name);
    std::ofstream(path + ".tmp") << content;
    rename((path + ".tmp").c_str(), path.c_str());
  }
  // The station's side, at most 15 characters.
  const std::string& Device() const { return device_; }
  const std::string& Failure() const { return failure_; }

 private:
  bool Fail(std::string what) {
    failure_ = std::move(what);
    return false;
  }

  TPtyPair pair_;
  std::string device_;
  std::string work_;
  std::string log_;
  std::string failure_;
  pid_t pid_ = -1;
};
