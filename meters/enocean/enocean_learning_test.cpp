/*
 * Checks the learning rules on telegrams built by hand: what the slot keeps in each search mode,
 * how profiles are unpacked and worded, and where the radio colours change. The tested functions
 * work on their arguments alone, so no site or gateway is set up.
 */
#include "meters/enocean/enocean_learning.h"

#include <gtest/gtest.h>

namespace {

// Most types carry their content in data; varData is for those with a payload of variable length,
// such as UTE.
TEnOceanTelegram Telegram(uint8_t type, uint32_t data, std::string varData = {}) {
  TEnOceanTelegram t;
  t.type = type;
  t.data = data;
  t.senderId = 0x01825DAB;
  t.varData = std::move(varData);
  return t;
}

TEST(EnOceanLearningTest, WhatTheSlotKeeps) {
  const struct {
    const char* name;
    TEnOceanTelegram telegram;
    bool candidate;
  } cases[] = {
      {"4bs data (learn bit set)", Telegram(0xA5, 0x00008008), false},
      {"4bs teach-in", Telegram(0xA5, 0x08280B80), true},
      {"esp2 4bs teach-in", Telegram(7, 0x08280B80), true},
      {"1bs data", Telegram(0xD5, 0x09000000), false},
      {"1bs teach-in", Telegram(0xD5, 0x00000000), true},
      {"rps", Telegram(0xF6, 0x30000000), true},
      {"esp2 rps", Telegram(5, 0x30000000), true},
      {"vld", Telegram(0xD2, 0, "\x01"), true},
      {"gateway answer", Telegram(0x98, 0xFF800000), false},
  };
  // Each case runs through all modes. With an empty slot, the teach-in search must follow the
  // candidate flag, the open search keeps even the gateway answer, and a search that is off keeps
  // nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(EnOceanTeachInCandidate(c.telegram), c.candidate) << c.name;
    EXPECT_EQ(EnOceanKeepForLearning(kEnOceanSearchTeachIn, true, c.telegram), c.candidate) << c.name;
    EXPECT_TRUE(EnOceanKeepForLearning(kEnOceanSearchAny, true, c.telegram)) << c.name;
    EXPECT_FALSE(EnOceanKeepForLearning(kEnOceanSearchAny, false, c.telegram)) << c.name;  // the first one only
    EXPECT_FALSE(EnOceanKeepForLearning(kEnOceanSearchOff, true, c.telegram)) << c.name;
  }
}

TEST(EnOceanLearningTest, ProfilesAndTheirText) {
  TEnOceanProfile p;
  ASSERT_TRUE(EnOceanTeachInProfile(Telegram(0xA5, 0x80080280), p));
  // DB3 0x80 >> 2 is 0x20, DB2 0x08 >> 3 is 0x01, and DB1 is 0x02.
  EXPECT_EQ(p, (TEnOceanProfile{7, 0x20, 0x01, 0x002}));
  EXPECT_EQ(EnOceanProfileText(p, "Manufacturer", "Kind"),
            "Manufacturer: Thermokon,  Kind: HVAC Components Battery powered actuator (BI-DIR)");
  ASSERT_TRUE(EnOceanTeachInProfile(Telegram(0xA5, 0x08280B80), p));
  EXPECT_EQ(p, (TEnOceanProfile{7, 0x02, 0x05, 0x00B}));
  // Manufacturer 0x00B is not in the table and function 0x02 has no named types, so only the kind
  // remains, with its trailing space.
  EXPECT_EQ(EnOceanProfileText(p, "Fabricant", "Type"), "Type: Temperature Sensor ");
  // Differs from the telegram above only in DB0: 0x88 has the learn bit set, so it is data.
  EXPECT_FALSE(EnOceanTeachInProfile(Telegram(0xA5, 0x08280B88), p));
  EXPECT_FALSE(EnOceanTeachInProfile(Telegram(0xF6, 0x30000000), p));
  // UTE: bytes 7..3 of the payload carry RORG, FUNC, TYPE and manufacturer.
  ASSERT_TRUE(EnOceanTeachInProfile(Telegram(0xD4, 0, std::string("\xA0\x01\x6D\x00\x30\x14\xD2", 7)), p));
  // The manufacturer comes low byte first: 6D 00 reads as 0x006D.
  EXPECT_EQ(p, (TEnOceanProfile{0xD2, 0x14, 0x30, 0x06D}));
  EXPECT_EQ(EnOceanProfileText(p, "Manufacturer", "Kind"),
            "Manufacturer: Nexelec,  Kind: Multi Function Sensors Sensor for Smoke, Air quality, Hygrothermal "
            "comfort, Temperature and Humidity");
  // Two payload bytes are fewer than the seven a UTE profile needs.
  EXPECT_FALSE(EnOceanTeachInProfile(Telegram(0xD4, 0, std::string("\x01\x02", 2)), p));
  EXPECT_EQ(EnOceanProfileText({7, 0x09, 0x04, 0x999}, "M", "K"), "K: Gas sensor CO2");
  // An unknown function drops the whole kind part, even though a type is given.
  EXPECT_EQ(EnOceanProfileText({7, 0x55, 0x04, 0x999}, "M", "K"), "");
}

TEST(EnOceanLearningTest, RadioLevelColours) {
  // The levels sit on both sides of each limit, 75/76 and 79/80; 255 is the marker for no level
  // and must not turn red.
  EXPECT_EQ(EnOceanRadioLevelColour(40), "00FF00");
  EXPECT_EQ(EnOceanRadioLevelColour(75), "00FF00");
  EXPECT_EQ(EnOceanRadioLevelColour(76), "D5D500");
  EXPECT_EQ(EnOceanRadioLevelColour(79), "D5D500");
  EXPECT_EQ(EnOceanRadioLevelColour(80), "FF0000");
  EXPECT_EQ(EnOceanRadioLevelColour(255), "");
}

}  // namespace
