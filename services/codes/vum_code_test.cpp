#include "services/codes/vum_code.h"

#include <gtest/gtest.h>

#include <random>

#include "resources/pages/ress_page_hooks.h"
#include "services/codes/vum_ress_tags.h"

namespace {

struct EncodeCase {
  uint32_t kind, function, unit, material;
  bool flag;
  uint32_t code;
};

// The published vectors, then each field alone at its top value, and values
// too wide for their field (masked, never spilling into a neighbour).
const EncodeCase kEncodeCases[] = {
    {0, 1, 136, 0, false, 0x00220800},  // MW setpoint
    {0, 1, 0, 0, true, 0x40000800},     // setpoint output
    {1, 0, 105, 10, false, 0x0A1A4100},  // cumulated kWh of electricity
    {0, 0, 0, 0, false, 0x00000000},
    {7, 0, 0, 0, false, 0x00000700},
    {0, 7, 0, 0, false, 0x00003800},
    {0, 0, 1023, 0, false, 0x00FFC000},
    {0, 0, 0, 63, false, 0x3F000000},
    {0, 0, 0, 0, true, 0x40000000},
    {7, 7, 1023, 63, true, 0x7FFFFF00},
    {8, 8, 1024, 64, false, 0x00000000},
    {0xFF, 0xFF, 0xFFFF, 0xFF, false, 0x3FFFFF00},
};

TEST(VumCode, EncodeTable) {
  for (const auto& c : kEncodeCases) {
    SCOPED_TRACE(testing::Message() << c.kind << "," << c.function << "," << c.unit << ","
                                    << c.material << "," << c.flag);
    EXPECT_EQ(static_cast<uint32_t>(VumEncode(c.kind, c.function, c.unit, c.material, c.flag)),
              c.code);
  }
}

TEST(VumCode, DecodeGivesTheFieldsBack) {
  const VumFields f = VumDecode(0x0A1A4100);
  EXPECT_EQ(f, (VumFields{false, 1, 0, 105, 10, false}));
  EXPECT_EQ(VumDecode(0x40000800), (VumFields{false, 0, 1, 0, 0, true}));
  EXPECT_EQ(VumDecode(0x00220800), (VumFields{false, 0, 1, 136, 0, false}));
}

TEST(VumCode, NoneDecodesToAllZeroAndPacksBack) {
  const VumFields none = VumDecode(kVumNone);
  EXPECT_EQ(none, (VumFields{true, 0, 0, 0, 0, false}));
  EXPECT_EQ(static_cast<uint32_t>(VumPack(none)), 0x80000000u);
  // Any negative code is "none", whatever its other bits.
  EXPECT_TRUE(VumDecode(static_cast<int32_t>(0xFFFFFFFFu)).none);
  EXPECT_EQ(VumPack(VumDecode(static_cast<int32_t>(0xC0000800u))), kVumNone);
}

TEST(VumCode, LowByteIsLostOnRepack) {
  EXPECT_EQ(static_cast<uint32_t>(VumPack(VumDecode(0x0A1A41FF))), 0x0A1A4100u);
  EXPECT_EQ(VumPack(VumDecode(0x7F)), 0);
}

TEST(VumCode, PackMasksEachFieldToItsWidth) {
  // A unit beyond 10 bits must not reach the material or the sign bit.
  EXPECT_EQ(VumPack(VumFields{false, 0, 0, 0xFFFF, 0, false}), VumEncode(0, 0, 0x3FF, 0, false));
  EXPECT_GE(VumPack(VumFields{false, 0xFF, 0xFF, 0xFFFF, 0xFF, true}), 0);
}

TEST(VumCode, RoundTripOverRandomCodes) {
  std::mt19937 random(20261215);
  std::uniform_int_distribution<uint32_t> any;
  for (int i = 0; i < 20000; ++i) {
    const uint32_t raw = any(random) & 0x7FFFFF00u;
    ASSERT_EQ(static_cast<uint32_t>(VumPack(VumDecode(static_cast<int32_t>(raw)))), raw);
  }
}

TEST(VumCode, FromText) {
  const struct {
    const char* text;
    int32_t code;
    uint16_t use;
  } cases[] = {
      {"169492736", 169492736, 0x4100},
      {"0", 0, 0},
      {"", 0, 0},
      {"abc", 0, 0},
      {"-2147483648", kVumNone, 0},
      {"70000", 70000, 70000 - 65536},
      {"-1", -1, 0xFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VumFromText(c.text), c.code);
    EXPECT_EQ(VuseFromText(c.text), c.use);
  }
}

}  // namespace

// The resources' repacking (an analog setpoint's pin code on start) goes
// through the codes: the low byte goes, a "none" code keeps only its bit.
TEST(VumCode, TheResourcesRepackThroughTheCodes) {
  InstallVumRessTags();
  TRessUnitTags* tags = RessUnitTags();
  ASSERT_NE(tags, nullptr);
  const int32_t setpoint = VumEncode(0, 1, 0, 1, false);
  EXPECT_EQ(tags->Repacked(setpoint), setpoint);
  EXPECT_EQ(tags->Repacked(setpoint | 0x5A), setpoint);
  EXPECT_EQ(tags->Repacked(static_cast<int32_t>(0x80000000u | 0x1234u)), kVumNone);
}
