// Integrator, linearisation, conversion, flow-rate and flow blocks: the
// documented cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "logic/blocks/blocks_test_fixture.h"
#include "logic/blocks/fnct_conv.h"
#include "logic/blocks/fnct_flow.h"
#include "logic/blocks/fnct_regul.h"

namespace {

using blocks_test::BlocksFixture;

class FnctRegul : public BlocksFixture {};

TEST_F(FnctRegul, IntegratorSmoothsOncePerSecond) {
  auto* integ = Add<TNodFnctIntegrAnalog>();
  Set(integ, TNodFnctIntegrAnalog::kPropStepCount, 4);  // restarts from In (0)
  Cycle();
  EXPECT_EQ(D(integ, TNodFnctIntegrAnalog::kPropOut), 0);
  Run(900);  // to the end of the present second
  SetD(integ, TNodFnctIntegrAnalog::kPropIn, 8);
  Run(1000);
  EXPECT_EQ(D(integ, TNodFnctIntegrAnalog::kPropOut), 2);
  Run(1000);
  EXPECT_EQ(D(integ, TNodFnctIntegrAnalog::kPropOut), 3.5);
  SetB(integ, TNodFnctIntegrAnalog::kPropReset, true);
  Cycle();
  EXPECT_EQ(D(integ, TNodFnctIntegrAnalog::kPropOut), 8);
}

TEST_F(FnctRegul, LinearisationInterpolatesSortedPoints) {
  auto* lin = Add<TNodFnctLinearisation>();
  EXPECT_NE(lin->ChildByName("X2"), nullptr);
  EXPECT_EQ(lin->ChildByName("X3"), nullptr);
  Set(lin, TNodFnctLinearisation::kPropCount, 3);
  // Entered out of order: (20, 150), (0, 0), (10, 100).
  SetD(lin, 6, 20);
  SetD(lin, 7, 150);
  SetD(lin, 8, 0);
  SetD(lin, 9, 0);
  SetD(lin, 10, 10);
  SetD(lin, 11, 100);
  const struct {
    double in;
    double out;
    bool error;
  } cases[] = {{5, 50, false}, {15, 125, false}, {25, 125, true}, {10, 100, false}, {0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    SetD(lin, TNodFnctLinearisation::kPropIn, c.in);
    Cycle();
    Cycle();  // a new segment is searched in one cycle, used in the next
    EXPECT_DOUBLE_EQ(D(lin, TNodFnctLinearisation::kPropOut), c.out);
    EXPECT_EQ(B(lin, TNodFnctLinearisation::kPropError), c.error);
  }
  EXPECT_EQ(D(lin, 6), 0);  // sorted by X
  EXPECT_EQ(D(lin, 11), 150);
  Set(lin, TNodFnctLinearisation::kPropCount, 9);
  EXPECT_EQ(lin->Points(), 8);
  EXPECT_NE(lin->ChildByName("Y8"), nullptr);
  Set(lin, TNodFnctLinearisation::kPropCount, 2);
  EXPECT_EQ(lin->ChildByName("X3"), nullptr);
}

std::string Bits(TNod* block, int32_t first, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += block->ChildBoolean(first + i) ? '1' : '0';
  return s;
}

// Pin 3 is the coded value (an input of a splitter, served by its own pin
// node; the output of a joiner, served by the block), pin 4 the splitter's
// fault: each read and written by the block in its own type.
TEST_F(FnctRegul, TheCodedPinsAreTheConvertersOwnByDirection) {
  struct {
    const TNodClass& (*cls)();
    int32_t index;
    uint8_t type;
  } const cases[] = {
      {&TNodFnctConvBinAna::StaticClass, TNodFnctConv::kPropOutput, kVtDouble},
      {&TNodFnctConvGrayAna::StaticClass, TNodFnctConv::kPropOutput, kVtDouble},
      {&TNodFnctConvAnaBin::StaticClass, TNodFnctConv::kPropFault, kVtBoolean},
      {&TNodFnctConvAnaGray::StaticClass, TNodFnctConv::kPropFault, kVtBoolean},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cls().Name()));
    TNod* block = Add<TNod>(c.cls());
    ASSERT_NE(block, nullptr);
    TVODRecord rec;
    if (c.type == kVtDouble) {
      MakeValueDouble(rec, 6);
    } else {
      MakeValueBoolean(rec, true);
    }
    EXPECT_TRUE(block->SetProperty(c.index, rec));
    TVODRecord read;
    ASSERT_TRUE(block->GetProperty(c.index, read));
    EXPECT_EQ(read.ValueType, c.type);
    EXPECT_EQ(ValueAsText(read), ValueAsText(rec));
    EXPECT_EQ(block->PropertyNode(c.index)->AsText(), ValueAsText(rec));
  }
  // A splitter's pin 3 is its input pin's: the block serves no value there.
  TNod* bin = Add<TNodFnctConvAnaBin>();
  TVODRecord rec;
  EXPECT_FALSE(bin->GetProperty(TNodFnctConv::kPropInput, rec));
}

TEST_F(FnctRegul, BinaryAndGrayConversions) {
  auto* bin = Add<TNodFnctConvAnaBin>();
  Set(bin, TNodFnctDynIO::kPropInCount, 4);
  EXPECT_NE(bin->ChildByName("B0"), nullptr);
  EXPECT_NE(bin->ChildByName("B3"), nullptr);
  SetD(bin, TNodFnctConv::kPropInput, 5);
  Cycle();
  EXPECT_EQ(Bits(bin, 5, 4), "1010");
  EXPECT_FALSE(B(bin, TNodFnctConv::kPropFault));
  SetD(bin, TNodFnctConv::kPropInput, 16);
  Cycle();
  EXPECT_EQ(Bits(bin, 5, 4), "0000");
  EXPECT_TRUE(B(bin, TNodFnctConv::kPropFault));

  auto* gray = Add<TNodFnctConvAnaGray>();
  Set(gray, TNodFnctDynIO::kPropInCount, 3);
  EXPECT_NE(gray->ChildByName("G2"), nullptr);
  SetD(gray, TNodFnctConv::kPropInput, 5);
  Cycle();
  EXPECT_EQ(Bits(gray, 5, 3), "111");
  SetD(gray, TNodFnctConv::kPropInput, -1);
  Cycle();
  EXPECT_EQ(Bits(gray, 5, 3), "111");  // unchanged on a fault
  EXPECT_TRUE(B(gray, TNodFnctConv::kPropFault));

  auto* back = Add<TNodFnctConvGrayAna>();
  Set(back, TNodFnctDynIO::kPropInCount, 3);
  for (int i = 0; i < 3; ++i) SetB(back, 4 + i, true);
  Cycle();
  EXPECT_EQ(D(back, TNodFnctConv::kPropOutput), 5);
  auto* sum = Add<TNodFnctConvBinAna>();
  Set(sum, TNodFnctDynIO::kPropInCount, 3);
  SetB(sum, 4, true);
  SetB(sum, 6, true);
  Cycle();
  EXPECT_EQ(D(sum, TNodFnctConv::kPropOutput), 5);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(TNodFnctConv::GrayInverse(TNodFnctConv::Gray(uint8_t(v))), v);
  }
}

TEST_F(FnctRegul, FlowRateIntegratesInStepsOfTwoSeconds) {
  auto* vol = Add<TNodFnctConvDebVol>();
  Set(vol, TNodFnctConvDebVol::kPropUnit, 2);  // per hour
  SetD(vol, TNodFnctConvDebVol::kPropFlowRate, 3600);
  Run(2000);
  EXPECT_EQ(D(vol, TNodFnctConvDebVol::kPropVolume), 0);
  Run(100);
  EXPECT_NEAR(D(vol, TNodFnctConvDebVol::kPropVolume), 2.1, 0.11);
  Run(7900);  // 10 s: four steps of 2.1 s so far
  EXPECT_NEAR(D(vol, TNodFnctConvDebVol::kPropVolume), 8.4, 1e-9);
  SetB(vol, TNodFnctConvDebVol::kPropClear, true);
  Cycle();
  EXPECT_EQ(D(vol, TNodFnctConvDebVol::kPropVolume), 0);
}

TEST_F(FnctRegul, FlowBlockPublishesTheRateOfEachMinute) {
  Run(3000);  // the block counts once the station has been up 5 s
  auto* flow = Add<TNodFnctFlow>();
  double index = 100;
  SetD(flow, TNodFnctFlow::kPropIn, index);
  // A new period setting restarts from the present index.
  Set(flow, TNodFnctFlow::kPropPeriod, 3);
  Set(flow, TNodFnctFlow::kPropPeriod, 2);
  // The index grows by 0.5 a minute: 30 an hour, over the first (partial)
  // minute as over the full ones.
  std::vector<double> seen;
  int32_t last_minute = root->LocalDate().minute;
  for (int s = 0; s < 3 * 60 + 30; ++s) {
    index += 0.5 / 60;
    SetD(flow, TNodFnctFlow::kPropIn, index);
    Run(1000);
    if (root->LocalDate().minute != last_minute) {
      last_minute = root->LocalDate().minute;
      seen.push_back(D(flow, TNodFnctFlow::kPropFlow));
    }
  }
  ASSERT_EQ(seen.size(), 3u);
  // The partial minute is measured over its real length (to the second).
  EXPECT_NEAR(seen[0], 30, 1);
  EXPECT_NEAR(seen[1], 30, 1e-9);
  EXPECT_NEAR(seen[2], 30, 1e-9);
  // A meter reset adds nothing: only the increases after it count.
  while (root->LocalDate().second != 0) Run(1000);
  index = 0;
  SetD(flow, TNodFnctFlow::kPropIn, index);
  for (int s = 0; s < 60; ++s) {
    if (s < 30) index += 0.5 / 60;
    SetD(flow, TNodFnctFlow::kPropIn, index);
    Run(1000);
  }
  EXPECT_EQ(std::lround(D(flow, TNodFnctFlow::kPropFlow)), 15);
  // A coefficient of 0 is ignored.
  SetD(flow, TNodFnctFlow::kPropCoef, 0);
  EXPECT_EQ(D(flow, TNodFnctFlow::kPropCoef), 1);
  // The time unit converts at once.
  Set(flow, TNodFnctFlow::kPropTimeUnit, 1);
  EXPECT_NEAR(D(flow, TNodFnctFlow::kPropFlow), 0.25, 1e-9);
}

}  // namespace
