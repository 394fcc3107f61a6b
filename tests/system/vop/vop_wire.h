// Tests only: the test's own end of a VOP link to a station process, for
// the system tests that play a VOP peer (another station, a QuorV unit).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "kernel/host/host_socket.h"
#include "remote/vop/vop_link.h"
#include "remote/vop/vop_message.h"

namespace station_system {

// The test's end of a VOP link: whole messages out, whole messages in; a
// Ping that arrives meanwhile is answered with a Pong.
class TVOPWire {
 public:
  explicit TVOPWire(int fd = -1) : fd_(fd) {}
  ~TVOPWire() { HostSocketClose(fd_); }
  bool Connect(uint16_t port) {
    fd_ = HostSocketOpen(false);
    if (fd_ < 0 || HostSocketConnect(fd_, 0x7F000001, port) == THostConnect::kFailed) return false;
    // The station pings first and logs in on its own; a Pong settles it.
    return true;
  }
  void SendRaw(const std::string& bytes) {
    size_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (done < bytes.size() && std::chrono::steady_clock::now() < end) {
      const int64_t n = HostSocketSend(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += size_t(n);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  void Say(const std::string& message) {
    TVOPSegmenter out;
    out.Start(message);
    std::string frames;
    while (out.NextFrame(1024, frames)) {
    }
    SendRaw(frames);
  }
  // The next message that is not a Ping; empty after the limit.
  std::string Hear(std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      for (TVOPReceived r = in_.Step(false); r != TVOPReceived::kNothing; r = in_.Step(false)) {
        if (r != TVOPReceived::kMessage) continue;
        const std::string m = in_.Message();
        if (uint8_t(m[0]) >> 4 == kVOPPing) {
          Say(VOPPong(uint8_t(m[0]) & 0x0F, "TEST-A", kVOPOk));
          continue;
        }
        return m;
      }
      char buffer[65536];
      const int64_t n = HostSocketReceive(fd_, buffer, sizeof buffer);
      if (n > 0) {
        in_.Feed(std::string_view(buffer, size_t(n)));
      } else if (n == 0) {
        return {};
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return {};
  }
  TVOPMessage Ask(const std::string& request) {
    Say(request);
    TVOPMessage reply;
    const std::string heard = Hear();
    EXPECT_EQ(VOPParseMessage(heard, reply), TVOPParse::kOk) << request.size();
    EXPECT_EQ(reply.Seq, uint8_t(request[0]) & 0x0F);
    return reply;
  }
  uint8_t StatusOf(const std::string& request) {
    const TVOPMessage reply = Ask(request);
    EXPECT_EQ(reply.Kind, kVOPStatus);
    return reply.Kind == kVOPStatus ? reply.Status : 0xFF;
  }

 private:
  int fd_ = -1;
  TVOPReassembler in_;
};

}  // namespace station_system
