/*
 * Checks the sequence of log lines for one port through a failure, a repeat, a changed result and
 * the recovery, collecting them through the report hook.
 */
#include "links/core/listen_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links/core/link_runtime.h"

namespace {

class ListenReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetListenReports();
    // The hook holds this fixture's address, so TearDown must unhook it before the fixture is
    // destroyed.
    SetLinkReportHook([this](std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override {
    SetLinkReportHook(nullptr);
    ResetListenReports();
  }
  std::vector<std::string> lines;
};

TEST_F(ListenReportTest, AFailureIsSaidOnceAndTheRecoveryOnce) {
  ReportListening("HTTP", 8080);
  EXPECT_TRUE(lines.empty()) << "a port that never failed is not reported";
  ReportListenFailure("HTTP", 8080, kComBusy, "bind: Address already in use");
  ReportListenFailure("HTTP", 8080, kComBusy, "bind: Address already in use");
  // Same port with another result: the stored code changes, so a second line is due.
  ReportListenFailure("HTTP", 8080, kComRefused, "bind: Permission denied");
  ReportListening("HTTP", 8080);
  // The first recovery erased the entry, so this call adds no line.
  ReportListening("HTTP", 8080);
  const std::vector<std::string> expected = {
      "HTTP: cannot listen on port 8080: Busy (bind: Address already in use); trying again",
      "HTTP: cannot listen on port 8080: Refused (bind: Permission denied); trying again",
      "HTTP: listening on port 8080",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
