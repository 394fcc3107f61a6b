/*
 * Runs the serial port class over a linked pair of pseudo-terminals, so no hardware is needed:
 * what goes into one port must come out of the other. The helpers loop over the non-blocking Read
 * and Write with short polls and an overall deadline, so a lost byte fails a test instead of
 * hanging it. The tests cover several line settings, queue counting and purging, the error texts
 * of failed opens, and exclusive use.
 */
#include "kernel/host/serial_port.h"

#include <poll.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "kernel/host/linux/pty_pair_for_tests.h"

namespace {

constexpr int kPortWaitMs = 5000;

// Reads from port until n bytes came or the bounded wait ends.
std::string ReadAtLeast(THostSerialPort& port, size_t n) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPortWaitMs);
  while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
    pollfd p{port.Fd(), POLLIN, 0};
    // Each wait is short so that the deadline is looked at again; a read that finds nothing just
    // adds zero bytes.
    poll(&p, 1, 50);
    char buf[256];
    const int32_t r = port.Read(buf, sizeof buf);
    if (r < 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  return got;
}

// Write may take only part of the data, so the rest is offered again, with a wait for room when
// nothing was taken.
void WriteAll(THostSerialPort& port, const std::string& data) {
  size_t done = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPortWaitMs);
  while (done < data.size() && std::chrono::steady_clock::now() < deadline) {
    const int32_t w = port.Write(data.data() + done, data.size() - done);
    ASSERT_GE(w, 0);
    done += static_cast<size_t>(w);
    if (w == 0) {
      pollfd p{port.Fd(), POLLOUT, 0};
      poll(&p, 1, 50);
    }
  }
  ASSERT_EQ(done, data.size());
}

struct TLineCase {
  // Used as the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  THostSerialLine line;
};

class SerialPortLines : public ::testing::TestWithParam<TLineCase> {};

TEST_P(SerialPortLines, BytesCrossBothWaysAtTheLineSettings) {
  // Declared before the ports, so it is destroyed after them and socat still runs while they
  // close.
  TPtyPair pair;
  ASSERT_TRUE(pair.Start()) << pair.Failure();
  const THostSerialLine line = GetParam().line;
  THostSerialPort a;
  THostSerialPort b;
  THostError error;
  ASSERT_TRUE(a.Open(pair.A(), line, &error)) << error.Text();
  ASSERT_TRUE(b.Open(pair.B(), line, &error)) << error.Text();

  THostSerialLine held;
  ASSERT_TRUE(a.ReadLine(held, &error)) << error.Text();
  // A pseudo-terminal keeps the rate and stop bits it is given but always
  // reports 8 data bits without parity, so only those two can be checked.
  EXPECT_EQ(held.Rate, line.Rate);
  EXPECT_EQ(held.StopBits, line.StopBits);

  WriteAll(a, "hello");
  EXPECT_EQ(ReadAtLeast(b, 5), "hello");
  // 7-bit lines carry 7-bit bytes.
  std::string block;
  // The values 0 to 127 repeat, so control bytes such as 3 and 17 are included. A terminal not in
  // raw mode would act on them instead of passing them through.
  for (int i = 0; i < 600; ++i) block.push_back(static_cast<char>(i % 128));
  WriteAll(b, block);
  EXPECT_EQ(ReadAtLeast(a, block.size()), block);
  EXPECT_EQ(a.InputQueued(), 0);
  EXPECT_GE(a.OutputQueued(), 0);
}

// The numbers are rate, parity, data bits and stop bits: {19200, 2, 7, 1} is 7E1. 96000 has no
// standard rate constant and so needs the numeric rate.
INSTANTIATE_TEST_SUITE_P(
    Lines, SerialPortLines,
    ::testing::Values(TLineCase{"r9600_8N1", {9600, 0, 8, 1}},
                      TLineCase{"r19200_7E1", {19200, 2, 7, 1}},
                      TLineCase{"r96000_8N1", {96000, 0, 8, 1}},
                      TLineCase{"r4800_8O2", {4800, 1, 8, 2}},
                      TLineCase{"r1200_7M1", {1200, 3, 7, 1}},
                      TLineCase{"r2400_7S1", {2400, 4, 7, 1}}),
    [](const ::testing::TestParamInfo<TLineCase>& info) { return info.param.name; });

TEST(SerialPort, QueuedInputIsCountedAndPurged) {
  TPtyPair pair;
  ASSERT_TRUE(pair.Start()) << pair.Failure();
  THostSerialPort a;
  THostSerialPort b;
  ASSERT_TRUE(a.Open(pair.A(), {}));
  ASSERT_TRUE(b.Open(pair.B(), {}));
  WriteAll(a, "0123456789");
  // Bounded wait until the driver holds all ten.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPortWaitMs);
  while (b.InputQueued() < 10 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{b.Fd(), POLLIN, 0};
    poll(&p, 1, 20);
  }
  EXPECT_EQ(b.InputQueued(), 10);
  // Only the input side is purged; the ten bytes counted above must be gone.
  ASSERT_TRUE(b.Purge(true, false));
  EXPECT_EQ(b.InputQueued(), 0);
  char c;
  EXPECT_EQ(b.Read(&c, 1), 0) << "nothing waits: no blocking, no error";
}

TEST(SerialPort, OpenFailuresNameTheirCall) {
  THostSerialPort port;
  THostError error;
  EXPECT_FALSE(port.Open("/dev/brixy-no-such-tty", {}, &error));
  EXPECT_EQ(error.Text(), "open: no such file or directory");
  EXPECT_FALSE(port.IsOpen());
  // A file that is no terminal.
  EXPECT_FALSE(port.Open("/dev/null", {}, &error));
  // Here the open call itself succeeds and the first terminal ioctl fails, so Open has to close
  // the descriptor again.
  EXPECT_FALSE(port.IsOpen());
  EXPECT_NE(error.Text().find("inappropriate ioctl"), std::string::npos) << error.Text();
}

TEST(SerialPort, SecondOpenIsRefusedWhileExclusive) {
  // A privileged process may open the terminal despite TIOCEXCL, so the refusal cannot be seen as
  // root.
  if (geteuid() == 0) GTEST_SKIP() << "root passes TIOCEXCL";
  TPtyPair pair;
  ASSERT_TRUE(pair.Start()) << pair.Failure();
  THostSerialPort first;
  THostSerialPort second;
  ASSERT_TRUE(first.Open(pair.A(), {}));
  THostError error;
  // The first port set TIOCEXCL while opening, so the second is refused by the open call itself
  // with EBUSY, before any setting is touched.
  EXPECT_FALSE(second.Open(pair.A(), {}, &error));
  EXPECT_EQ(error.Text(), "open: device or resource busy");
}

}  // namespace
