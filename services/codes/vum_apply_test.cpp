#include "services/codes/vum_apply.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "services/codes/vum_code.h"

namespace {

using Post = std::vector<std::pair<int, const char*>>;

// One request: the fields in form order with a fresh cascade byte.
int32_t Apply(int32_t code, const Post& post, int32_t& family) {
  uint8_t cascade = 0;
  for (const auto& [field, text] : post) code = VumApplyField(code, text, field, cascade, family);
  return code;
}

int UnitOf(int32_t code) { return VumDecode(code).unit; }

const int32_t kKwh = VumEncode(1, 0, 105, 10, false);

TEST(VumApplyField, FamilyDropsAUnitOutsideIt) {
  int32_t family = 0;
  EXPECT_EQ(UnitOf(Apply(kKwh, {{kVumFieldFamily, "3"}}, family)), 0);
  EXPECT_EQ(family, 3);
  family = 0;
  EXPECT_EQ(Apply(kKwh, {{kVumFieldFamily, "5"}}, family), kKwh);
  EXPECT_EQ(family, 5);
  // Family 0 forgets the filter and keeps the unit.
  EXPECT_EQ(Apply(kKwh, {{kVumFieldFamily, "0"}}, family), kKwh);
  EXPECT_EQ(family, 0);
  // Not a family: the filter stays.
  family = 5;
  EXPECT_EQ(Apply(kKwh, {{kVumFieldFamily, "10"}}, family), kKwh);
  EXPECT_EQ(family, 5);
}

TEST(VumApplyField, QuantityPicksItsFirstBaseUnit) {
  for (int32_t start_family : {0, 3}) {
    int32_t family = start_family;
    const int32_t code = Apply(kKwh, {{kVumFieldFamily, start_family == 0 ? "0" : "3"},
                                      {kVumFieldQuantity, "22"}}, family);
    // With family 3 the kWh row is dropped by the family field itself.
    EXPECT_EQ(UnitOf(code), start_family == 0 ? 43 : 0) << start_family;
  }
  int32_t family = 3;
  EXPECT_EQ(UnitOf(Apply(0, {{kVumFieldFamily, "3"}, {kVumFieldQuantity, "22"}}, family)), 43);
  // Pressure in family 9: the first row of multiplier 1 is "Pa" (22).
  family = 0;
  EXPECT_EQ(UnitOf(Apply(0, {{kVumFieldFamily, "9"}, {kVumFieldQuantity, "11"}}, family)), 22);
}

TEST(VumApplyField, UnitNamePicksTheBaseMultiple) {
  int32_t family = 0;
  const int32_t m3 = VumEncode(0, 0, 43, 1, false);
  EXPECT_EQ(UnitOf(Apply(m3, {{kVumFieldFamily, "0"}, {kVumFieldQuantity, "22"},
                              {kVumFieldUnitName, "10"}}, family)), 32);
  // A unit name of another quantity has no row: unchanged.
  EXPECT_EQ(Apply(m3, {{kVumFieldFamily, "0"}, {kVumFieldUnitName, "33"}}, family), m3);
}

TEST(VumApplyField, StaleLowerSelectorsAreIgnored) {
  int32_t family = 0;
  // The whole form of a kWh code whose quantity was changed to Volume: the
  // unit name and key still say Watt-hour / kWh and must not win.
  const int32_t code = Apply(kKwh, {{kVumFieldFamily, "0"}, {kVumFieldQuantity, "22"},
                                    {kVumFieldUnitName, "33"}, {kVumFieldUnitKey, "105"},
                                    {kVumFieldMaterial, "1"}, {kVumFieldKind, "1"},
                                    {kVumFieldFunction, "0"}}, family);
  EXPECT_EQ(code, VumEncode(1, 0, 43, 1, false));
  // Without a change above it, the multiple applies.
  EXPECT_EQ(UnitOf(Apply(kKwh, {{kVumFieldFamily, "0"}, {kVumFieldQuantity, "4"},
                                {kVumFieldUnitName, "33"}, {kVumFieldUnitKey, "106"}}, family)),
            106);
  // Without the family field first, the unit fields are not taken at all.
  EXPECT_EQ(Apply(kKwh, {{kVumFieldUnitKey, "106"}}, family), kKwh);
}

TEST(VumApplyField, SmallFieldsAndRefusals) {
  const struct {
    int field;
    const char* text;
    int32_t code;
  } cases[] = {
      {kVumFieldKind, "5", VumEncode(5, 0, 105, 10, false)},
      {kVumFieldKind, "6", kKwh},
      {kVumFieldKind, "261", kKwh},  // not cut to 5
      {kVumFieldKind, "-1", kKwh},
      {kVumFieldFunction, "7", VumEncode(1, 7, 105, 10, false)},
      {kVumFieldFunction, "8", kKwh},
      {kVumFieldMaterial, "12", VumEncode(1, 0, 105, 12, false)},
      {kVumFieldMaterial, "13", kKwh},
      {kVumFieldMaterial, "abc", VumEncode(1, 0, 105, 0, false)},  // a non-number reads 0
      {kVumFieldUnitKey, "999", kKwh},
      {kVumFieldUnitKey, "65641", kKwh},  // 105 + 65536: no 16-bit wrap
      {kVumFieldUnitKey, "-1", kKwh},
      {99, "1", kKwh},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.field << " " << c.text);
    int32_t family = 0;
    EXPECT_EQ(Apply(kKwh, {{kVumFieldFamily, "0"}, {c.field, c.text}}, family), c.code);
  }
}

TEST(VumApplyField, FlagIsKeptAndNoneStaysNone) {
  int32_t family = 0;
  const int32_t setpoint = VumEncode(0, 1, 0, 0, true);
  EXPECT_EQ(Apply(setpoint, {{kVumFieldFamily, "0"}, {kVumFieldQuantity, "20"}}, family),
            VumEncode(0, 1, 123, 0, true));
  EXPECT_EQ(Apply(kVumNone, {{kVumFieldFamily, "0"}, {kVumFieldQuantity, "20"},
                             {kVumFieldKind, "2"}}, family),
            kVumNone);
}

}  // namespace
