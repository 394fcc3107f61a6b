#include "links/core/net_monitor.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "links/core/net_trace.h"

namespace {

class NetMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KernelClock().SetSource(&clock);
    ClockTick();
  }
  void TearDown() override { KernelClock().SetSource(nullptr); }
  std::string Export(const TNetMonitor& ring) {
    TBuffer out;
    EXPECT_TRUE(ring.Export(out));
    return std::string(out.View());
  }
  // 2023-01-01 12:34:56 UTC (zone 0, no summer time).
  TManualClockSource clock{725846400 + 12 * 3600 + 34 * 60 + 56};
};

TEST_F(NetMonitorTest, EmptyRingExportsOnlyTheHeader) {
  TNetMonitor ring(nullptr);
  EXPECT_TRUE(ring.AutoRefresh());
  EXPECT_EQ(Export(ring), "KIND\tTIME\tDATA\r");
}

TEST_F(NetMonitorTest, LinesCarryKindTimeAndEscapedText) {
  TNetMonitor ring(nullptr);
  ring.Add(kTraceTx, "GET /");
  ring.Add(kTraceRx, std::string("a\tb\nc\rd\x01\x81\x0D", 10));
  ring.Add(kTraceError, "bad");
  ring.Add(kTraceEvent, "=> Open");
  ring.Add(9, "odd kind");
  EXPECT_EQ(Export(ring),
            "KIND\tTIME\tDATA\r"
            "<Tx\t12:34:56\tGET /\r"
            "Rx>\t12:34:56\ta\\tb\\nc\\rd\\x01\\x01\\r\r"
            "ERR\t12:34:56\tbad\r"
            "---\t12:34:56\t=> Open\r"
            "ERR\t12:34:56\todd kind\r");
}

TEST_F(NetMonitorTest, TheThousandAndFirstLineDropsTheOldest) {
  TNetMonitor ring(nullptr);
  for (int i = 0; i < 1001; ++i) ring.Add(kTraceEvent, "L" + std::to_string(i));
  EXPECT_EQ(ring.UsedCount(), 1000);
  EXPECT_EQ(ring.NextSlot(), 1);
  const std::string text = Export(ring);
  EXPECT_EQ(text.find("\tL0\r"), std::string::npos);
  EXPECT_NE(text.find("KIND\tTIME\tDATA\r---\t12:34:56\tL1\r"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 6), "L1000\r");
  ring.Clear();
  EXPECT_EQ(ring.UsedCount(), 0);
  EXPECT_EQ(ring.NextSlot(), 0);
}

TEST_F(NetMonitorTest, TextsAreCutTo127) {
  TNetMonitor ring(nullptr);
  ring.Add(kTraceRx, std::string(300, 'z'));
  EXPECT_EQ(ring.Slot(0).Length, 127);
}

TEST(NetTrace, SecretsAreMaskedInEveryLine) {
  struct Case {
    const char* text;
    const char* secret;
    const char* masked;
  };
  const Case cases[] = {
      {"USER bob\r\nPASS hunter2\r\nSTAT\r\n", "", "USER bob\r\nPASS ****\r\nSTAT\r\n"},
      {"AT+CPIN=1234\r", "", "AT+CPIN=****\r"},
      {"GET /?VLOG=admin:pw&x=1", "", "GET /?VLOG=****&x=1"},
      {"Authorization: Basic YWRtaW46cHc=\r\n", "", "Authorization: ****\r\n"},
      {"PAP PSW:topsecret", "", "PAP PSW:****"},
      {"login zorro s3cr3t now", "s3cr3t", "login zorro **** now"},
      {"password = abc", "", "password = ****"},
      {"nothing here", "", "nothing here"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactTraceText(c.text, c.secret), c.masked) << c.text;
}

TEST(NetTrace, DataTextsOfSentAndReceivedBytes) {
  EXPECT_EQ(TraceDataText("ab\r\ncd", 6, true, false), "(L:6)\tab__cd");
  EXPECT_EQ(TraceDataText("ab\r\ncd", 6, false, false), "(L:6)\tabcd");
  EXPECT_EQ(TraceDataText("hunter2", 7, false, true), "(L:7)\t****");
  EXPECT_EQ(TraceDataText(std::string(400, 'q'), 400, true, false).size(), 8u + 255u);
  EXPECT_EQ(TraceKindText(kTraceTx), "<Tx");
  EXPECT_EQ(TraceKindText(kTraceRx), "Rx>");
  EXPECT_EQ(TraceKindText(kTraceError), "ERR");
  EXPECT_EQ(TraceKindText(kTraceEvent), "---");
}

}  // namespace
