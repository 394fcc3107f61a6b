// The gtest fixture over the telegestion core's test tree
// (alarm_test_tree.h).
#pragma once

#include <gtest/gtest.h>

#include "alarms/core/alarm_test_tree.h"

namespace alarm_test {

class AlarmFixture : public ::testing::Test, public TAlarmTestTree {
 protected:
  void SetUp() override { ASSERT_TRUE(Build()); }
  void TearDown() override { Free(); }
};

}  // namespace alarm_test
