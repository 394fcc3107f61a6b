#include "links/core/net_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  ring.Add(kTraceEvent, "Init R\xE9seau \x80 \xFF");
  ring.Add(kTraceError, "bad");
  ring.Add(kTraceEvent, "=> Open");
  ring.Add(9, "odd kind");
  EXPECT_EQ(Export(ring),
            "KIND\tTIME\tDATA\r"
            "<Tx\t12:34:56\tGET /\r"
            "Rx>\t12:34:56\ta\\tb\\nc\\rd\\x01\\x81\\r\r"
            "---\t12:34:56\tInit R\xE9seau \x80 \xFF\r"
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

// A text line sent with even parity (bit 7 set on bytes with an odd count
// of one bits) hides neither its keyword nor its line end: the value is
// masked all the same, and the next line shows.
TEST(NetTrace, SecretsOfLinesWithParityBitsAreMasked) {
  auto even = [](std::string text) {
    for (char& c : text) {
      if (__builtin_popcount(static_cast<unsigned char>(c)) % 2 != 0) c = static_cast<char>(c | 0x80);
    }
    return text;
  };
  const std::string line = even("PAP PSW:topsecret\rNEXT");
  const std::string masked = RedactTraceText(line, "");
  EXPECT_EQ(masked.find(even("topsecret")), std::string::npos) << masked;
  EXPECT_NE(masked.find("****"), std::string::npos) << masked;
  EXPECT_NE(masked.find(even("NEXT")), std::string::npos) << masked;
}

// A secret cut by the end of a send or a receive is masked in the next
// chunk too, and one at the edge of the 255 bytes a line keeps is masked
// there; what the station sends keeps its control characters as "_".
TEST(NetTrace, SecretsSplitAcrossChunksAreMasked) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::string secret;  // the link's own password
    bool sent;
    std::vector<std::string> lines;  // the data part of each line
  };
  const std::string pad(240, 'a');
  const std::string long_pad(300, 'b');
  const Case cases[] = {
      {"value split", {"USER x\r\nPASSWORD=hun", "ter2\r\nSTAT\r\n"}, "", false,
       {"USER xPASSWORD=****", "****STAT"}},
      {"keyword split", {"x PASSW", "ORD=hunter2\r\nok"}, "", false, {"x PASSW", "ORD=****ok"}},
      {"separator after the cut", {"PASS", " hunter2\r\n"}, "", true, {"PASS", " ****__"}},
      {"value after the keyword's line", {"PSW:", "\r\nhunter2"}, "", false, {"PSW:", "hunter2"}},
      {"at the edge of the head", {pad + "PASSWORD=swordf", "ish\r\n"}, "", false,
       {(pad + "PASSWORD=****").substr(0, 255), "****"}},
      {"beyond the head", {long_pad + "PASS hun", "ter2\r\nok"}, "", false,
       {long_pad.substr(0, 255), "****ok"}},
      {"form field", {"C_00010001=Admin&C_00010002=sw", "ordfish&BP_12=1"}, "", false,
       {"C_00010001=Admin&C_00010002=****", "****&BP_12=1"}},
      {"known secret split", {"login zorro s3c", "r3t now"}, "s3cr3t", false,
       {"login zorro ****", "**** now"}},
      {"known secret cut after its first letter", {"x s", "3cr3t"}, "s3cr3t", true, {"x ****", "****"}},
      {"a start that is not the secret's", {"x s3cr", "3z"}, "s3cr3t", false, {"x ****", "3z"}},
      {"known secret at the edge", {pad + "..........s3cr3t!"}, "s3cr3t", false,
       {(pad + ".........." + "****!").substr(0, 255)}},
  };
  AddTraceSecretKey("C_00010002=");
  for (const Case& c : cases) {
    TTraceCarry carry;
    ASSERT_EQ(c.chunks.size(), c.lines.size()) << c.name;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      const std::string line =
          TraceChunkText(c.chunks[i], c.sent, c.secret, kTraceNoSecretInput, carry);
      EXPECT_EQ(line, "(L:" + std::to_string(c.chunks[i].size()) + ")\t" + c.lines[i])
          << c.name << " chunk " << i;
    }
  }
}

// A session key handed out in an answer, or sent back by a client, shows
// nowhere in the lines of its chunks, wherever the sends or receives cut
// it (in two or in three), and the lines read one after the other still
// show the masked header.
TEST(NetTrace, SessionKeyCutAnywhereShowsInNoLine) {
  AddTraceSecretKey("Cookie:");
  const std::string key = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
  const struct {
    const char* name;
    std::string text;
    bool sent;
    const char* shown;
  } cases[] = {
      {"answer",
       "HTTP/1.1 200 Ok\r\nContent-Type: text/html\r\nSet-Cookie: VSID0578902727=" + key +
           "; Path=/; HttpOnly\r\nDate: Wed\r\n\r\n<html>",
       true, "Set-Cookie: ****"},
      {"request", "GET /System HTTP/1.1\r\nAccept: */*\r\nCookie: VSID0578902727=" + key +
                      "\r\n\r\n",
       false, "*/*Cookie: ****"},
  };
  for (const auto& c : cases) {
    const size_t n = c.text.size();
    for (size_t a = 1; a < n; ++a) {
      for (size_t b = a; b <= n; ++b) {
        std::vector<std::string> chunks = {c.text.substr(0, a), c.text.substr(a, b - a)};
        if (b < n) chunks.push_back(c.text.substr(b));
        TTraceCarry carry;
        std::string joined;
        for (const std::string& chunk : chunks) {
          if (chunk.empty()) continue;
          const std::string line =
              TraceChunkText(chunk, c.sent, "", kTraceNoSecretInput, carry);
          joined += line.substr(line.find('\t') + 1);
          for (size_t k = 0; k + 4 <= key.size(); ++k) {
            ASSERT_EQ(line.find(key.substr(k, 4)), std::string::npos)
                << c.name << " cut at " << a << ", " << b << ": " << line;
          }
        }
        ASSERT_NE(joined.find(c.shown), std::string::npos)
            << c.name << " cut at " << a << ", " << b << ": " << joined;
      }
    }
  }
}

// Chunks that went while nobody recorded still bring the masking state on:
// a recording that begins within a secret's value or keyword masks the
// rest of it.
TEST(NetTrace, ARecordingThatBeginsWithinASecretMasksItsRest) {
  AddTraceSecretKey("Cookie:");
  struct Case {
    const char* name;
    std::string passed;  // went unrecorded
    std::string traced;
    std::string line;
  };
  const Case cases[] = {
      {"value", "Set-Cookie: VSID0001=0f1e2d", "3c4b5a69\r\nDate: x", "****__Date: x"},
      {"keyword", "Accept: */*\r\nCoo", "kie: VSID0001=0f1e2d\r\n", "kie: ****__"},
      {"line ended", "PASSWORD=abc\r\n", "ok", "ok"},
      // The last line end of the chunk, whichever kind comes last.
      {"value after the last &", "PWD=1\r" + std::string(600, 'y') + "&PWD=2", "3\r\nok",
       "****__ok"},
      {"& before the last CR", "PWD=1&" + std::string(20, 'y') + "\rok", "3", "3"},
      {"line end with bit 7", "PWD=12\x8d" + std::string(2, 'y'), "3", "3"},
      {"line end with bit 7, far", "PWD=12\x8d" + std::string(100, 'y'), "3", "3"},
      {"value after a far line end", "x\nPWD=" + std::string(100, 'z'), "3\r", "****_"},
      {"long line, no end", std::string(600, 'y') + "PWD=12", "3\r", "****_"},
  };
  for (const Case& c : cases) {
    TTraceCarry carry;
    TraceChunkPassed(c.passed, "", carry);
    EXPECT_EQ(TraceChunkText(c.traced, true, "", kTraceNoSecretInput, carry),
              "(L:" + std::to_string(c.traced.size()) + ")\t" + c.line)
        << c.name;
  }
}

TEST(NetTrace, SecretInputOfAChunk) {
  TTraceCarry carry;
  EXPECT_EQ(TraceChunkText("Admin\rswordfish\r", false, "", 6, carry), "(L:16)\tAdmin****");
  EXPECT_EQ(TraceChunkText("swordfish\r", false, "", 0, carry), "(L:10)\t****");
  EXPECT_EQ(TraceChunkText("HELP\r", false, "", kTraceNoSecretInput, carry), "(L:5)\tHELP");
  // A long chunk: its head alone is kept, its last line alone carries on.
  std::string big(100000, 'z');
  big.replace(50000, 9, "\nPWD=abcd");
  EXPECT_EQ(TraceChunkText(big, true, "", kTraceNoSecretInput, carry),
            "(L:100000)\t" + std::string(255, 'z'));
  EXPECT_EQ(TraceChunkText(big + "PWD=ab", true, "", kTraceNoSecretInput, carry).size(),
            11u + 255u);
  EXPECT_EQ(TraceChunkText("cd\r\nz", true, "", kTraceNoSecretInput, carry), "(L:5)\t****__z");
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
