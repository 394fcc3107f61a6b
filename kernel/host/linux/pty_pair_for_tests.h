// Tests only: a pair of linked pseudo-terminals made by socat, the peer of
// the serial tests. What one side writes the other reads.
//
//   TPtyPair pair;
//   ASSERT_TRUE(pair.Start()) << pair.Failure();
//   ... open pair.A() and pair.B() ...
//
// Start waits (bounded) until both links exist; the destructor stops socat
// by its pid and removes the directory.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

// Waits at most ms for fd to become readable (or writable); a bounded step of
// the tests' polling loops.
inline bool WaitForFd(int fd, bool for_write, int ms) {
  pollfd p{fd, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
  return poll(&p, 1, ms) > 0;
}

class TPtyPair {
 public:
  TPtyPair() = default;
  ~TPtyPair() { Stop(); }
  TPtyPair(const TPtyPair&) = delete;
  TPtyPair& operator=(const TPtyPair&) = delete;

  bool Start() {
    char tmpl[] = "/tmp/brixy-pty-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return Fail("mkdtemp");
    dir_ = tmpl;
    a_ = dir_ + "/a";
    b_ = dir_ + "/b";
    const std::string left = "pty,raw,echo=0,link=" + a_;
    const std::string right = "pty,raw,echo=0,link=" + b_;
    const char* argv[] = {"socat", left.c_str(), right.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "socat", &actions, nullptr, const_cast<char**>(argv),
                                environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = -1;
      return Fail("socat could not be started (is it installed?)");
    }
    // Bounded wait for both links; polling, not timing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      struct stat st {};
      if (stat(a_.c_str(), &st) == 0 && stat(b_.c_str(), &st) == 0) return true;
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return Fail("socat ended before making its links");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Fail("socat made no links within 10 s");
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (!dir_.empty()) {
      unlink(a_.c_str());
      unlink(b_.c_str());
      rmdir(dir_.c_str());
      dir_.clear();
    }
  }

  const std::string& A() const { return a_; }
  const std::string& B() const { return b_; }
  const std::string& Failure() const { return failure_; }

 private:
  bool Fail(const char* what) {
    failure_ = what;
    return false;
  }

  pid_t pid_ = -1;
  std::string dir_;
  std::string a_;
  std::string b_;
  std::string failure_;
};
