// A shell command run in the background whose output (standard output, and
// standard error when the command redirects it) a thread gathers line by
// line, so that a peer's "ready" is seen while it runs. Ends with the
// command: the destructor waits for it.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

class TPipedCommand {
 public:
  explicit TPipedCommand(std::string command) {
    thread_ = std::thread([this, command] {
      FILE* pipe = popen(command.c_str(), "r");
      if (pipe != nullptr) {
        char buf[4096];
        while (std::fgets(buf, sizeof buf, pipe) != nullptr) {
          std::lock_guard<std::mutex> lock(mutex_);
          output_.append(buf);
        }
        pclose(pipe);
      }
      done_ = true;
    });
  }
  ~TPipedCommand() { thread_.join(); }
  TPipedCommand(const TPipedCommand&) = delete;
  TPipedCommand& operator=(const TPipedCommand&) = delete;
  bool Done() const { return done_; }
  std::string Output() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }

 private:
  mutable std::mutex mutex_;
  std::string output_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};
