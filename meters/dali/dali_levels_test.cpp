// The percent and arc-power curve and the forward frames of each request
// bit, for a short address and for a group.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "meters/dali/dali_levels.h"

namespace {

TEST(DaliCurve, PercentAndArcFollowTheLogarithmicCurve) {
  const std::pair<int, int> to_arc[] = {{0, 0},    {1, 85},   {10, 170}, {50, 229},
                                        {100, 254}, {150, 254}, {-5, 0}};
  for (auto [percent, arc] : to_arc) EXPECT_EQ(DaliPercentToArc(percent), arc) << percent;
  const std::pair<int, int> to_percent[] = {{0, 0}, {1, 0}, {85, 1}, {170, 10}, {254, 100},
                                            {255, 100}};
  for (auto [arc, percent] : to_percent) EXPECT_EQ(DaliArcToPercent(uint8_t(arc)), percent) << arc;
  // Each level comes back from its arc within the curve's step (finer
  // than 1 % low down, about 3 % near the top), and the arc never falls.
  for (int p = 1; p <= 100; ++p) {
    EXPECT_NEAR(DaliArcToPercent(DaliPercentToArc(p)), p, p / 30 + 1) << p;
    EXPECT_GE(DaliPercentToArc(p), DaliPercentToArc(p - 1)) << p;
  }
}

TEST(DaliFrames, EachRequestBitGivesItsForwardFrames) {
  TDaliSettings s;
  s.Level = 50;
  s.MaxLevel = 100;
  s.MinLevel = 10;
  s.FadeChoice = 3;
  s.PowerOnLevel = 1;
  s.FailureLevel = 0;
  s.GroupToAdd = 3;
  s.GroupsToRemove = 0x0101;
  using Frames = std::vector<std::pair<int, int>>;
  struct Case {
    uint8_t bit;
    uint8_t base;
    Frames expect;
  } cases[] = {
      {kDaliReqLevel, 0x0A, {{0x0A, 229}}},
      {kDaliReqLevel, 0x86, {{0x86, 229}}},  // group 3
      {kDaliReqMax, 0x0A, {{0xA3, 254}, {0x0B, 42}}},
      {kDaliReqMin, 0x86, {{0xA3, 170}, {0x87, 43}}},
      {kDaliReqFade, 0x0A, {{0xA3, 8}, {0x0B, 46}}},
      {kDaliReqPowerOn, 0x0A, {{0xA3, 85}, {0x0B, 45}}},
      {kDaliReqFailure, 0x0A, {{0xA3, 0}, {0x0B, 44}}},
      {kDaliReqPhysMin, 0x0A, {{0x0B, 154}}},
      {kDaliReqStatus, 0x7E, {{0x7F, 144}}},  // short address 63
      {kDaliReqGroups, 0x0A, {{0x0B, 192}, {0x0B, 193}}},
      {kDaliReqAddGroup, 0x0A, {{0x0B, 99}}},
      {kDaliReqRemoveGroups, 0x0A, {{0x0B, 112}, {0x0B, 120}}},
      {6, 0x0A, {}},  // no frames for an unknown bit
  };
  for (const Case& c : cases) {
    TDaliQueue q;
    DaliQueueRequest(q, c.bit, c.base, s);
    Frames got;
    for (size_t i = 0; i < q.Count(); ++i) got.emplace_back(q.At(i).Address, q.At(i).Data);
    EXPECT_EQ(got, c.expect) << "bit " << int(c.bit) << " base " << int(c.base);
  }
  TDaliQueue q;
  s.Winking = true;
  DaliQueueRequest(q, kDaliReqFade, 0x0A, s);
  EXPECT_EQ(q.At(0).Data, 0) << "no fade while winking";
}

}  // namespace
