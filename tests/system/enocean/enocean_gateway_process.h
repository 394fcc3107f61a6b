// The gateway simulator (tests/peers/enocean_gateway.py) as a child process
// of a test: commands on its standard input, its log in a temporary file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace enocean_test {

// Runs a Python script as a child with its standard input on a pipe and its output in a temporary
// file. Command writes lines to the pipe, while WaitFor polls the file through Log until a text
// shows up. Destruction kills and reaps the child, then removes the file.
inline constexpr int kWaitMs = 30000;  // a bound on each wait, never a measure

class TGatewayPeer {
 public:
  explicit TGatewayPeer(std::vector<std::string> options) : log_(TempLog()) {
    std::vector<std::string> args{"python3", std::string(ENOCEAN_PEERS_DIR) + "/enocean_gateway.py"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // These pointers reach into args, which must not change until the spawn is done.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int in[2];
    if (pipe(in) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Comes after descriptor 1 is opened on the log, so that errors land there too.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    commands_ = in[1];
  }
  ~TGatewayPeer() {
    if (commands_ >= 0) close(commands_);
    // A failed spawn leaves -1, and kill(-1) would signal every process the user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    unlink(log_.c_str());
  }
  void Command(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(commands_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Searches the whole log, so text from an earlier command matches at once. Only the sleeps count
  // toward the bound: 30000 / 20 gives 1500 tries.
  bool WaitFor(const std::string& text) const {
    for (int waited = 0; waited < kWaitMs; waited += 20) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  static std::string TempLog() {
    char name[] = "/tmp/enocean_gatewayXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return name;
  }
  std::string log_;
  pid_t pid_ = -1;
  int commands_ = -1;
};

}  // namespace enocean_test
