/*
 * Checks the conversion property and the curves behind it with counts and resistances at the edges
 * of each range. The fixture declares the property under an owner that records change notices, and
 * Raw sets the kind through the normal write path before converting, so clamping is part of the
 * route. Expected values come from the segment formulas or from the table points themselves, and
 * the sentinels are checked on both sides of a range.
 */
#include "tree/values/conversions.h"

#include <gtest/gtest.h>

#include "kernel/lib/dictionary.h"
#include "tree/core/class_registry.h"
#include "tree/values/value_ids.h"
#include "tree/values/values_test_fixture.h"

namespace values_test {
namespace {

class Conversions : public ValuesFixture {
 protected:
  void SetUp() override {
    ValuesFixture::SetUp();
    owner = Add<TChangeWatch>(root.get(), "AI");
    // The cast relies on the class passed to DeclareProperty, which decides the type of the node
    // created.
    prop = static_cast<TNodPropConvert*>(
        owner->DeclareProperty(1, TNodPropConvert::StaticClass(), 0xB7, kTextPropSize));
  }
  double Raw(int kind, int32_t raw) {
    prop->SetLong(kind);
    return ConvertRaw(prop, raw);
  }

  TChangeWatch* owner = nullptr;
  TNodPropConvert* prop = nullptr;
};

TEST_F(Conversions, PropertyKeepsAKindFromZeroToNine) {
  const TNodDescriptor& d = TNodPropConvert::StaticClass().Descriptor();
  EXPECT_EQ(d.ClassId, 29);
  EXPECT_EQ(d.ValueType, kVtSingle);
  EXPECT_EQ(&NodClassByID(29), &TNodPropConvert::StaticClass());
  EXPECT_EQ(prop->Kind(), 0);
  prop->SetLong(12);
  // Kinds outside the range are pulled to the nearest end, 12 to 9 and -1 to 0, not refused.
  EXPECT_EQ(prop->Kind(), 9);
  prop->SetLong(-1);
  EXPECT_EQ(prop->Kind(), 0);
  TVODRecord rec;
  prop->SetLong(4);
  ASSERT_TRUE(prop->GetValue(rec));
  EXPECT_EQ(rec.ValueType, kVtSmall);
  EXPECT_EQ(rec.SmallValue(), 4);
  // Drops the notices of the writes above, so that only the repeated write of 4 is judged.
  owner->changed.clear();
  prop->SetLong(4);
  EXPECT_TRUE(owner->changed.empty());
}

TEST_F(Conversions, KindsOfARawCount) {
  struct Case {
    int kind;
    int32_t raw;
    double value;
  };
  // A maximum or lowest threshold still converts and the next count outside does not: 12480 gives
  // 12480 * 0.1045 - 453.766 = 850.394, 12481 the high sentinel. For kind 7, count 0 is -15 ohms
  // and reads 0, and 100000 is about 35011 ohms and reads 2250.
  const Case cases[] = {
      {0, 1234, 1234},
      {3, 12480, 850.394},
      {3, 12481, kConvertSegmentsAbove},
      {3, 592, -199.9904},
      {3, -1, kConvertSegmentsBelow},
      {1, 5000, -30.0},
      {1, 4720, -23.0},
      {1, 959, 0.0},
      {1, 5001, kConvertSegmentsAbove},
      {6, 6052, 6052 * 0.0989 - 298.5},
      {6, 536, 536 * 0.0835 - 244.7},
      {4, 1000, 1.375},
      {5, 1000, 1.25},
      {7, 0, 0.0},
      {7, 100000, 2250.0},
      {9, 7, 3.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Raw(c.kind, c.raw), c.value, 1e-9) << "kind " << c.kind << " raw " << c.raw;
  }
  // The nickel kinds read the resistance count / 2.855 - 15: 1000 ohms.
  const int32_t raw_1000 = int32_t((1000 + 15) * 2.855 + 0.5);
  // The rounded count is 2898, which reads back as 1000.06 ohms. That is about 0.01 degrees off
  // zero, hence the wider tolerance.
  EXPECT_NEAR(Raw(8, raw_1000), 0.0, 0.05);
  EXPECT_NEAR(Raw(2, raw_1000), 0.0, 0.05);
}

TEST_F(Conversions, UnderRangeProbesReadTheLowSentinel) {
  // Below the lowest platinum threshold: under range, not over.
  EXPECT_EQ(Raw(3, 591), kConvertSegmentsBelow);
  // Compared exactly, since a sentinel of 2.9E-39 cannot be told from 0 with a tolerance.
  EXPECT_EQ(Raw(6, 535), kConvertSegmentsBelow);
  // Nickel at 700..799 ohms and platinum at 20..29 ohms (Pt100) have no
  // point below them to interpolate with: under range too.
  EXPECT_EQ(ConvertNiTemperature(0, 750), kConvertProbeBelow);
  EXPECT_EQ(ConvertNiTemperature(1, 750), kConvertProbeBelow);
  EXPECT_EQ(ConvertPtTemperature(0, 25), kConvertProbeBelow);
  EXPECT_EQ(ConvertPtTemperature(1, 250), kConvertProbeBelow);
}

TEST_F(Conversions, ProbeInterpolation) {
  struct Case {
    bool nickel;
    int choice;
    double ohms;
    double celsius;
  };
  // On a whole step t is 0 and the result is the table point itself, as for 800, 2000 and 190
  // ohms. 200 ohms has a Pt100 point but none above it, so it counts as over range.
  const Case cases[] = {
      {true, 0, 1000, 0.0},
      {true, 0, 2100, kConvertProbeAbove},
      {true, 0, 699, kConvertProbeBelow},
      {true, 0, 800, -38.2476},
      {true, 1, 2000, 180.4291},
      {false, 0, 100, 0.0},
      {false, 1, 1000, 0.0},
      {false, 0, 190, 238.756},
      {false, 0, 200, kConvertProbeAbove},
      {false, 0, 30, -173.118},
      {false, 0, 200.5, kConvertProbeAbove},
      {false, 0, 19.9, kConvertProbeBelow},
      {false, 0, -5, kConvertProbeBelow},
  };
  for (const Case& c : cases) {
    const double got =
        c.nickel ? ConvertNiTemperature(c.choice, c.ohms) : ConvertPtTemperature(c.choice, c.ohms);
    EXPECT_NEAR(got, c.celsius, 0.05) << (c.nickel ? "Ni " : "Pt ") << c.choice << " " << c.ohms;
  }
  // Between points the curve passes through the middle point's neighbours.
  const double mid = ConvertPtTemperature(0, 105);
  EXPECT_GT(mid, 0.0);
  EXPECT_LT(mid, 25.686);
}

TEST_F(Conversions, NamesChoicesAndProbes) {
  EXPECT_EQ(ConvertKindName(prop, 1), "CTN");
  EXPECT_EQ(ConvertKindName(prop, 3), std::string(GetLangText(kTextPt100)));
  EXPECT_EQ(ConvertKindName(prop, 0), std::string(GetLangText(kTextNo)));
  EXPECT_EQ(ConvertKindName(prop, 12), std::string(GetLangText(kTextNo)));
  prop->SetLong(4);
  std::string text;
  ConvertChoiceText(prop, text);
  std::vector<std::string> entries;
  size_t start = 0;
  // Each entry ends with a bar, the last one included, so ten bars give ten entries and nothing is
  // left over.
  for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1) {
    entries.push_back(text.substr(start, bar - start));
  }
  // This also needs the language texts to be short enough that the whole list fits within the
  // length limit.
  ASSERT_EQ(entries.size(), 10u);
  EXPECT_EQ(entries[4], "#4=Volt");
  EXPECT_EQ(entries[1], "1=CTN");
  EXPECT_EQ(entries[7], "7=0-2250 Ohms");
  for (int kind = 0; kind <= 9; ++kind) {
    prop->SetLong(kind);
    const bool probe = kind == 1 || kind == 2 || kind == 3 || kind == 6 || kind == 7 || kind == 8;
    EXPECT_EQ(ConvertIsProbe(prop), probe) << kind;
  }
}

}  // namespace
}  // namespace values_test
