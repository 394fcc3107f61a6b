// The definition file: the block of the device type, its channels and
// parameters, whatever the line ends, comments and letter case.
#include "drivers/sma/sma_definition.h"

#include <gtest/gtest.h>

namespace {

// SENS0500 has two blocks here. The channel "Never" of the later one must not appear, because the
// reading stops at the "[DEVICE]" line that follows the first match.
constexpr const char* kFile =
    "; definitions\r\n"
    "[DEVICE]\r\n"
    "ID|WR21TL06\r\n"
    "[CHANNEL]\r\n"
    "Pac|Analog\r\n"
    "\r\n"
    "[device]\n"
    "  ID | SENS0500  \n"
    "Name|Sensor box\n"
    "ImageBig|/img/sensor.png\n"
    "[Channel]\n"
    "IntSolIrr|Analog\n"
    "IntSolIrr|Analog\n"
    "Alarm|digital\n"
    "Msg|Str\n"
    "Ana|Analo\n"
    "[PARAMETER]\n"
    "Limit|Analog\n"
    "Serial|String|r\n"
    "[DEVICE]\n"
    "ID|SENS0500\n"
    "[CHANNEL]\n"
    "Never|Analog\n";

// One definition object is reused for all the calls, so the empty name after the second read and
// the empty channel list at the end also show that each call clears it.
TEST(SmaDefinition, TakesTheBlockOfTheDeviceType) {
  TSmaDefinition def;
  ASSERT_TRUE(SmaReadDefinition(kFile, "SENS0500", def));
  EXPECT_EQ(def.Name, "Sensor box");
  EXPECT_EQ(def.ImageBig, "/img/sensor.png");
  ASSERT_EQ(def.Channels.size(), 4u);  // the channel listed twice comes once
  EXPECT_EQ(def.Channels[0].Name, "IntSolIrr");
  EXPECT_EQ(def.Channels[0].Type, TSmaPointType::Analog);
  EXPECT_EQ(def.Channels[1].Type, TSmaPointType::Digital);
  EXPECT_EQ(def.Channels[2].Type, TSmaPointType::String);
  EXPECT_EQ(def.Channels[3].Type, TSmaPointType::String);  // not quite "Analog"
  ASSERT_EQ(def.Parameters.size(), 2u);
  EXPECT_FALSE(def.Parameters[0].ReadOnly);
  // The file marks this one with a small "r", so the letter case of the mark doesn't matter.
  EXPECT_TRUE(def.Parameters[1].ReadOnly);

  ASSERT_TRUE(SmaReadDefinition(kFile, "WR21TL06", def));
  ASSERT_EQ(def.Channels.size(), 1u);
  EXPECT_EQ(def.Channels[0].Name, "Pac");
  EXPECT_TRUE(def.Name.empty());

  // "SENS" is only the start of "SENS0500"; an ID has to match as a whole.
  EXPECT_FALSE(SmaReadDefinition(kFile, "SENS", def));
  EXPECT_FALSE(SmaReadDefinition("", "SENS0500", def));
  EXPECT_TRUE(def.Channels.empty());
}

}  // namespace
