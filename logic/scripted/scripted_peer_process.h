// Test support: a peer program of tests/peers run in a thread of its own
// (the link layer stays on the test's main thread); its standard output is
// collected line by line as it comes. Peers print "ready PORT" once they
// listen.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#ifndef SCRIPTED_PEERS_DIR
#error "SCRIPTED_PEERS_DIR names the folder of the peer scripts"
#endif

namespace scripted_test {

class TPeerProcess {
 public:
  // Runs "python3 tests/peers/SCRIPT ARGS".
  TPeerProcess(const std::string& script, const std::string& args) {
    const std::string command =
        std::string("python3 ") + SCRIPTED_PEERS_DIR + "/" + script + " " + args;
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
  ~TPeerProcess() { thread_.join(); }
  TPeerProcess(const TPeerProcess&) = delete;
  TPeerProcess& operator=(const TPeerProcess&) = delete;

  bool Done() const { return done_; }
  std::string Output() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  // The port of its "ready PORT" line; 0 until it came.
  uint16_t Port() const {
    const std::string out = Output();
    const size_t at = out.find("ready ");
    if (at == std::string::npos || out.find('\n', at) == std::string::npos) return 0;
    return uint16_t(std::stoi(out.substr(at + 6)));
  }
  // The bytes of its "D: hex" lines, in order.
  std::string Data() const {
    const std::string out = Output();
    std::string data;
    size_t at = 0;
    while ((at = out.find("D: ", at)) != std::string::npos) {
      at += 3;
      while (at + 1 < out.size() && out[at] != '\n') {
        data += char(std::stoi(out.substr(at, 2), nullptr, 16));
        at += 2;
      }
    }
    return data;
  }

 private:
  mutable std::mutex mutex_;
  std::string output_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace scripted_test
