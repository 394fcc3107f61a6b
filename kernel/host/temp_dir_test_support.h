// Test helper: a fixture with a fresh directory of its own under /tmp, deleted
// with all it holds after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>

#include "kernel/host/host_files.h"

namespace host_test {

class TempDirTest : public ::testing::Test {
 protected:
  // The directory is "/tmp/<prefix>XXXXXX".
  explicit TempDirTest(std::string prefix) : prefix_(std::move(prefix)) {}

  // A fixture's own SetUp calls this first, in ASSERT_NO_FATAL_FAILURE.
  void SetUp() override {
    std::string tmpl = "/tmp/" + prefix_ + "XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    if (!dir.empty()) HostDeleteDirTree(dir);
  }

  std::string dir;

 private:
  std::string prefix_;
};

}  // namespace host_test
