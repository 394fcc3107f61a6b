// Tests only: a peer script run by /usr/bin/python3, commands on its stdin,
// its log lines in a temporary file; ended by its pid.
#pragma once

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel/host/linux/pty_pair_for_tests.h"

namespace teleinfo_peers {

// Starts a Python script as a child and exchanges text with it: the constructor wires a pipe and a
// log file before the spawn, Command feeds the pipe, and WaitFor polls the log for an answer. Call
// PeersAvailable first, because the constructor reports no failure and leaves an object without a
// child. The script's folder comes from the macro TELEINFO_PEERS_DIR.
inline constexpr const char* kPython = "/usr/bin/python3";
inline constexpr int kWaitMs = 10000;  // a bound on each wait, never a measure

// Whether the peers can run: python3 with python3-serial.
inline bool PeersAvailable() {
  return access(kPython, X_OK) == 0 && system("/usr/bin/python3 -c 'import serial' 2>/dev/null") == 0;
}

class TPeerProcess {
 public:
  TPeerProcess(const std::string& script, std::vector<std::string> options) : log_(TempLog()) {
    std::vector<std::string> args{kPython, std::string(TELEINFO_PEERS_DIR) + "/" + script};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change from here until
    // posix_spawn returns.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2];
    if (pipe(in) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    // The child drops its copy of the write end; while it held one, closing commands_ would not
    // give it end of input.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    commands_ = in[1];
  }
  ~TPeerProcess() {
    if (commands_ >= 0) close(commands_);
    if (pid_ > 0) {
      // SIGKILL cannot be caught, so the waitpid that reaps the child does not depend on the
      // script's cooperation.
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    unlink(log_.c_str());
  }
  TPeerProcess(const TPeerProcess&) = delete;
  TPeerProcess& operator=(const TPeerProcess&) = delete;

  bool Command(const std::string& line) {
    const std::string text = line + "\n";
    return write(commands_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool WaitFor(const std::string& text) const {
    // Each of up to 500 rounds (10000 / 20) searches the whole log, so text logged before the call
    // matches at once.
    for (int waited = 0; waited < kWaitMs; waited += 20) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  static std::string TempLog() {
    char name[] = "/tmp/teleinfo_peerXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return name;
  }
  std::string log_;
  pid_t pid_ = -1;
  int commands_ = -1;
};

}  // namespace teleinfo_peers
