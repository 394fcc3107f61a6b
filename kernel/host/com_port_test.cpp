// TCom against a real peer: one end of a socat pty pair is mapped to a COM
// port through the PC host's INI file, the test holds the other end.
#include <chrono>

#include <gtest/gtest.h>

#include "kernel/host/hard_pc.h"
#include "kernel/host/host_files.h"
#include "kernel/host/linux/pty_pair_for_tests.h"
#include "kernel/host/result_codes.h"
#include "kernel/host/serial.h"
#include "kernel/lib/buffer.h"

namespace {

// Upper bound in milliseconds for the wait loops below. They measure it on the steady clock and
// sleep at most 20 ms at a time, so a byte that never comes ends in a failed comparison instead of
// a hang.
constexpr int kWaitMs = 5000;

// A field-bus port runs code 12 at its real 96000.
class TBusPort : public TCom {
 protected:
  // The constructor is protected, so TSerial::Create can build the port only as a friend.
  friend class TSerial;
  TBusPort() = default;
  // Replaces the rate for this one baud code. Every other code keeps the rate TCom gives it, and
  // TCom itself runs this code at 9600.
  uint32_t LineRate() const override {
    return BaudCode() == kBaud96000 ? 96000 : TCom::LineRate();
  }
};

class ComPortTest : public ::testing::Test {
 protected:
  // The order matters: the pty pair must be up before its A end has a name to map, and COM7 must
  // be mapped before a test opens it. mkdtemp writes the final name over the X's, hence a local
  // array and not a literal.
  void SetUp() override {
    ASSERT_TRUE(pair_.Start()) << pair_.Failure();
    char tmpl[] = "/tmp/brixy-com-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    hard_ = THard::Create<THard_Win>(dir_);
    hard_->IniWriteString("COM", "COM7", pair_.A());
  }
  // The host goes first, as it was created on the directory deleted next.
  void TearDown() override {
    hard_.reset();
    HostDeleteDirTree(dir_);
  }

  // The callback captures the fixture and moves what arrived into received_, so a port must not
  // outlive the test body. The open is checked with EXPECT because a fatal assertion cannot be
  // used in a function that returns a value.
  template <class T = TCom>
  std::unique_ptr<T> OpenCom(uint8_t baud, uint8_t parity, uint8_t eight, uint32_t rx = 4096) {
    auto port = TSerial::Create<T>("COM7", [this](TSerial& p) {
      ++arrivals_;
      p.ReadAll(&received_);
    }, rx, 4096, baud, parity, eight, 0, 0);
    EXPECT_EQ(port->OpenResult(), kComOk);
    return port;
  }
  // Polls the port, as its network does each pass, until n bytes arrived
  // (bounded wait).
  std::string PollFor(TSerial& port, size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (received_.Count() < n && std::chrono::steady_clock::now() < deadline) {
      port.Poll();
      // Skips a needless wait of up to 20 ms once the last byte is in.
      if (received_.Count() >= n) break;
      WaitForFd(static_cast<TCom&>(port).HostFd(), false, 20);
    }
    // On a timeout this is the shorter text, and the caller's comparison shows what is missing.
    // Clearing received_ lets the next exchange start from nothing.
    std::string s(received_.View());
    received_.Clear();
    return s;
  }
  // Reads from the peer until n bytes came (bounded wait).
  std::string PeerRead(THostSerialPort& peer, size_t n) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
      WaitForFd(peer.Fd(), false, 20);
      char buf[512];
      const int32_t r = peer.Read(buf, sizeof buf);
      if (r < 0) break;
      got.append(buf, static_cast<size_t>(r));
    }
    return got;
  }
  // A write may take only part of the data, so done advances by what was accepted and the rest is
  // offered again. When nothing was accepted, it waits until the peer's end is writable.
  void PeerWrite(THostSerialPort& peer, const std::string& data) {
    size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (done < data.size() && std::chrono::steady_clock::now() < deadline) {
      const int32_t w = peer.Write(data.data() + done, data.size() - done);
      ASSERT_GE(w, 0);
      done += static_cast<size_t>(w);
      if (w == 0) {
        WaitForFd(peer.Fd(), true, 20);
      }
    }
    ASSERT_EQ(done, data.size());
  }
  // Bytes both ways: a line from the peer, a reply from the port.
  void Exchange(TCom& port, THostSerialPort& peer, const std::string& block) {
    PeerWrite(peer, block);
    EXPECT_EQ(PollFor(port, block.size()), block);
    ASSERT_EQ(port.WriteText("reply\r"), kComOk);
    // WriteText only queues the reply; this pass sends it, which the empty transmit queue below
    // confirms.
    port.Poll();
    EXPECT_EQ(PeerRead(peer, 6), "reply\r");
    EXPECT_EQ(port.TxPending(), 0u);
  }

  TPtyPair pair_;
  std::string dir_;
  THardPtr<THard_Win> hard_;
  TBuffer received_;
  // Counts runs of the callback, not bytes.
  int arrivals_ = 0;
};

struct TLine {
  const char* name;
  uint8_t baud;
  uint8_t parity;
  // 1 for eight data bits, 0 for seven.
  uint8_t eight;
  uint32_t rate;  // what the device runs at
};

class ComPortLines : public ComPortTest, public ::testing::WithParamInterface<TLine> {};

TEST_P(ComPortLines, BytesCrossBothWays) {
  const TLine line = GetParam();
  auto port = OpenCom(line.baud, line.parity, line.eight);
  ASSERT_TRUE(port->IsOpen());
  EXPECT_EQ(port->Device(), pair_.A());
  EXPECT_EQ(port->State(), TSerial::kStateOpen);
  THostSerialLine held;
  // Read back from the device, so the rate checked is the one in force and not the code asked for.
  ASSERT_TRUE(port->HostPort().ReadLine(held));
  EXPECT_EQ(held.Rate, line.rate);
  THostSerialPort peer;
  ASSERT_TRUE(peer.Open(pair_.B(), {line.rate, line.parity, static_cast<uint8_t>(line.eight ? 8 : 7), 1}));
  std::string block;
  // The characters run from 32 to 121 and start over at i = 90. All stay below 128, so they also
  // fit the line with seven data bits.
  for (int i = 0; i < 600; ++i) block.push_back(static_cast<char>(32 + i % 90));
  Exchange(*port, peer, block);
  EXPECT_GT(arrivals_, 0);
}

// Code 12 (96000) runs a COM port at 9600.
INSTANTIATE_TEST_SUITE_P(Lines, ComPortLines,
                         ::testing::Values(TLine{"b9600_8N1", kBaud9600, kParityNone, 1, 9600},
                                           TLine{"b19200_7E1", kBaud19200, kParityEven, 0, 19200},
                                           TLine{"b96000_on_COM", kBaud96000, kParityNone, 1,
                                                 9600}),
                         [](const ::testing::TestParamInfo<TLine>& info) {
                           return info.param.name;
                         });

TEST_F(ComPortTest, AFieldBusPortRunsAt96000) {
  auto port = OpenCom<TBusPort>(kBaud96000, kParityNone, 1);
  THostSerialLine held;
  ASSERT_TRUE(port->HostPort().ReadLine(held));
  EXPECT_EQ(held.Rate, 96000u);
  THostSerialPort peer;
  ASSERT_TRUE(peer.Open(pair_.B(), {96000, 0, 8, 1}));
  // Control bytes and one above 127 must cross unchanged.
  Exchange(*port, peer, "frame\x01\x02\xFE");
}

// More than the ring holds: the rest waits in the driver, nothing is lost.
TEST_F(ComPortTest, ARingFullOfUnreadBytesLosesNothing) {
  // Without a callback, bytes stay in the ring until ReadByte takes them.
  auto port = TSerial::Create<TCom>("COM7", nullptr, 64, 64, kBaud9600, kParityNone, 1, 0, 0);
  ASSERT_EQ(port->OpenResult(), kComOk);
  THostSerialPort peer;
  ASSERT_TRUE(peer.Open(pair_.B(), {}));
  std::string block;
  // The values 0 to 199 are all different, so a lost, doubled or swapped byte shows. They include
  // 13, 17 and 19, which a terminal line not in raw mode could translate or swallow.
  for (int i = 0; i < 200; ++i) block.push_back(static_cast<char>(i));
  PeerWrite(peer, block);
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (got.size() < block.size() && std::chrono::steady_clock::now() < deadline) {
    WaitForFd(port->HostFd(), false, 20);
    port->Poll();
    // A ring created with 64 must never report more than 63 bytes.
    EXPECT_LE(port->RxCount(), 63u);
    // Read a little each pass, slower than the line brings it.
    uint8_t b;
    // At ten bytes a pass, the 200 need at least 20 passes, while the ring keeps filling up.
    for (int i = 0; i < 10 && port->ReadByte(b) == kComOk; ++i) got.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(got, block);
  EXPECT_EQ(port->RxOverruns(), 0u);
}

TEST_F(ComPortTest, SixHundredQueuedBytesTakeThreeReads) {
  auto port = OpenCom(kBaud9600, kParityNone, 1);
  THostSerialPort peer;
  ASSERT_TRUE(peer.Open(pair_.B(), {}));
  PeerWrite(peer, std::string(600, 'q'));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  // All 600 bytes must be queued before the single Receive, or the number of reads would depend on
  // timing.
  while (port->HostPort().InputQueued() < 600 && std::chrono::steady_clock::now() < deadline) {
    WaitForFd(port->HostFd(), false, 20);
  }
  ASSERT_EQ(port->HostPort().InputQueued(), 600);
  EXPECT_EQ(port->Receive(), kComOk);
  EXPECT_EQ(port->LastReceiveReads(), 3u);
  // Receive does not run the callback: its ReadAll would have emptied the ring.
  EXPECT_EQ(port->RxCount(), 600u);
}

TEST_F(ComPortTest, ClearRxPurgesTheDriverAndTheRing) {
  auto port = TSerial::Create<TCom>("COM7", nullptr, 4096, 4096, kBaud9600, kParityNone, 1, 0, 0);
  THostSerialPort peer;
  ASSERT_TRUE(peer.Open(pair_.B(), {}));
  PeerWrite(peer, "stale bytes");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (port->HostPort().InputQueued() < 11 && std::chrono::steady_clock::now() < deadline) {
    WaitForFd(port->HostFd(), false, 20);
  }
  // Moves the first 11 bytes into the ring. The 4 sent next stay in the driver, so ClearRx finds
  // something to discard in both places.
  port->Receive();
  PeerWrite(peer, "more");
  while (port->HostPort().InputQueued() < 4 && std::chrono::steady_clock::now() < deadline) {
    WaitForFd(port->HostFd(), false, 20);
  }
  port->ClearRx();
  EXPECT_EQ(port->RxCount(), 0u);
  EXPECT_EQ(port->HostPort().InputQueued(), 0);
  EXPECT_EQ(port->Receive(), kComNo);
}

TEST_F(ComPortTest, APortThatCannotOpenGivesItsStatus) {
  // COM98's default device does not exist here.
  auto missing = TSerial::Create<TCom>("COM98", nullptr, 64, 64, kBaud9600, 0, 1, 0, 0);
  EXPECT_EQ(missing->OpenResult(), kComBusy);
  // The default device number is one below the port's: COM98 gives ttyS97.
  EXPECT_EQ(missing->Device(), "/dev/ttyS97");
  EXPECT_FALSE(missing->IsOpen());
  EXPECT_EQ(missing->Receive(), kComErrorMemory);
  EXPECT_EQ(missing->Transmit(), kComErrorMemory);
  missing->Poll();  // harmless
  // A pipe name without a device in the INI file.
  auto pipe = TSerial::Create<TCom>("PIPE1", nullptr, 64, 64, kBaud9600, 0, 1, 0, 0);
  EXPECT_EQ(pipe->OpenResult(), kComBusy);
  // Not a terminal: its settings are refused.
  hard_->IniWriteString("COM", "COM8", "/dev/null");
  auto not_tty = TSerial::Create<TCom>("COM8", nullptr, 64, 64, kBaud9600, 0, 1, 0, 0);
  EXPECT_EQ(not_tty->OpenResult(), kComBusy);
  EXPECT_FALSE(not_tty->IsOpen());
  // An unknown baud code.
  auto bad = TSerial::Create<TCom>("COM7", nullptr, 64, 64, 40, 0, 1, 0, 0);
  // COM7 has a working device here, so the refusal comes from the code 40 alone.
  EXPECT_EQ(bad->OpenResult(), kComErrorParam);
}

TEST_F(ComPortTest, ReopeningKeepsOnePortAndAReadyLine) {
  auto port = OpenCom(kBaud9600, kParityNone, 1);
  // Queued but never polled. If the reopening kept it, the peer would read it ahead of the reply
  // in Exchange.
  ASSERT_TRUE(port->WriteText("dropped") == kComOk);
  EXPECT_EQ(port->Open(), kComOk) << "closed first, then opened again";
  EXPECT_EQ(port->TxPending(), 0u) << "rings emptied by the open";
  THostSerialPort peer;
  ASSERT_TRUE(peer.Open(pair_.B(), {}));
  Exchange(*port, peer, "after reopen\r");
  port->Close();
  EXPECT_FALSE(port->IsOpen());
  EXPECT_EQ(port->State(), TSerial::kStateClosed);
}

}  // namespace
