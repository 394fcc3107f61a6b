// What the black-box tests of the drivers share: peers started in the
// background with their output in a log, waiting for a text in that log,
// and the station's node values read (or written) on its console.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "links/core/net_ip.h"
#include "tests/system/station/station_process.h"
#include "tree/core/node.h"

namespace station_system {

inline bool HaveProgram(const std::string& name) {
  return Shell("command -v " + name + " >/dev/null && echo yes").find("yes") == 0;
}

// A peer started in the background (its output into log); stopped and
// reaped at the end.
class TBackground {
 public:
  TBackground(const std::string& command, const std::string& log) {
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (!freopen("/dev/null", "r", stdin) || !freopen(log.c_str(), "w", stdout) ||
          !freopen(log.c_str(), "a", stderr)) {
        _exit(126);
      }
      execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~TBackground() { Stop(); }
  TBackground(const TBackground&) = delete;
  TBackground& operator=(const TBackground&) = delete;
  void Signal(int signo) {
    if (pid_ > 0) kill(pid_, signo);
  }
  // The peer's process (the command's own: it is started with exec).
  pid_t Pid() const { return pid_; }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

inline std::string ReadLog(const std::string& path) {
  std::string got;
  HostReadFileText(path, got, 1 << 20);
  return got;
}

inline bool WaitForText(const std::string& path, std::string_view text,
                        std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ReadLog(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A TCP (or UDP) connection on the LAN of a tree being prepared, enabled
// and started automatically; nil when the tree has no LAN.
inline TNodConnexionTCP* AddLanConnexion(TNodRoot& root, const char* name, uint8_t protocol,
                                         uint8_t mode, uint16_t local, uint16_t remote) {
  TNod* lan = root.FindByPath(":Net.LAN");
  if (lan == nullptr) return nullptr;
  auto* cnx = NodCast<TNodConnexionTCP>(
      lan->AddChild(TNodConnexionTCP::StaticClass(), name, lan->State() == kNodRunning));
  if (cnx == nullptr) return nullptr;
  cnx->Setup(true, 1, ":", lan->FullPath(), "", protocol, mode);
  cnx->SetHotePort(local);
  cnx->SetDestPort(remote);
  cnx->SetDestIPText("127.0.0.1");
  cnx->SetBoolean(true);
  return cnx;
}

// A node's value as the station's console reads it; with a value, writes
// it and gives "ok" once the console says so. "?" when it does not.
inline std::string ConsoleNode(const TStationDir& dir, const std::string& path,
                               const std::string& value = "") {
  static const std::string kPrompt = "\r\n\n>>";
  TPortClient console(dir.TelnetPort());
  if (!console.LogIn(".")) return "?";
  if (!value.empty()) {
    console.Send("NOD " + path + " " + value + "\r");
    return console.ReadUntil("Write OK!", std::chrono::seconds(10)) ? "ok" : "?";
  }
  const std::string mark = "Read OK! =\r\n";
  console.Send("NOD " + path + "\r");
  if (!console.ReadUntil(mark, std::chrono::seconds(10))) return "?";
  const size_t start = console.Got().find(mark) + mark.size();
  // The value ends at the next prompt.
  for (int i = 0; i < 10 && console.Got().find(kPrompt, start) == std::string::npos; ++i) {
    console.ReadUntil(std::string(1, '\0'), std::chrono::seconds(1));
  }
  const size_t end = console.Got().find(kPrompt, start);
  return end == std::string::npos ? "?" : console.Got().substr(start, end - start);
}

// Polls a node until it shows the value.
inline bool ConsoleNodeBecomes(const TStationDir& dir, const std::string& path,
                               const std::string& value,
                               std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ConsoleNode(dir, path) == value) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return false;
}

}  // namespace station_system
