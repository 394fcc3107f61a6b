// The host routine that puts a sensor on a channel: made with the type's
// class and named after the channel, a connected sensor never replaced
// whatever the type asked, a sensor of another type replaced while
// unconnected, type 0 freeing the channel, and the sensors leading the
// host's children in channel order.
#include <gtest/gtest.h>

#include "fieldbus/sensors/ov_sensor.h"
#include "fieldbus/sensors/room_sensor.h"
#include "fieldbus/sensors/sensor_test_host.h"

namespace {

using sensor_test::TRequest;

class ChannelSensorTest : public sensor_test::SensorFixture {
 protected:
  std::vector<std::string> ChildNames() {
    std::vector<std::string> names;
    for (TNod* c = host->FirstChild(); c != nullptr; c = c->NextSibling()) {
      if (NodCast<TNodRessPelmoBasic>(c) != nullptr) names.emplace_back(c->GetName().Str());
    }
    return names;
  }
  TPelmoSlots slots;
};

TEST_F(ChannelSensorTest, MadeReplacedKeptAndFreed) {
  PelmoSetChannelSensor(*host, 3, 6, 4, slots);
  PelmoSetChannelSensor(*host, 1, 2, 4, slots);
  ASSERT_NE(slots.At(3), nullptr);
  EXPECT_EQ(slots.At(3)->ClassID(), 158);
  EXPECT_EQ(slots.At(3)->Channel(), 3);
  EXPECT_EQ(slots.At(1)->ClassID(), 152);
  EXPECT_EQ(slots.Count, 2);
  EXPECT_EQ(ChildNames(), (std::vector<std::string>{"Pelmo1", "Pelmo3"}));
  // Outside the slots: nothing.
  PelmoSetChannelSensor(*host, 5, 1, 4, slots);
  PelmoSetChannelSensor(*host, 0, 1, 4, slots);
  EXPECT_EQ(slots.Count, 2);
  // Another type replaces an unconnected sensor.
  PelmoSetChannelSensor(*host, 1, 4, 4, slots);
  EXPECT_EQ(slots.At(1)->ClassID(), 151);
  EXPECT_EQ(slots.Count, 2);
  // A connected sensor stays, whatever the type asked.
  TNodRessPelmoBasic* connected = slots.At(1);
  connected->SetBoolean(true);
  TRequest r = Next(connected);
  ASSERT_EQ(r.Command, 0);
  Reply(connected, 0, 77, Identity(77, 0x0340, 4));
  Pass(100);
  ASSERT_TRUE(connected->Connected());
  PelmoSetChannelSensor(*host, 1, 1, 4, slots);
  EXPECT_EQ(slots.At(1), connected);
  EXPECT_EQ(host->ChildByName("Pelmo1"), connected);
  // Type 0 frees even a connected sensor.
  PelmoSetChannelSensor(*host, 1, 0, 4, slots);
  EXPECT_EQ(slots.At(1), nullptr);
  EXPECT_EQ(slots.Count, 1);
  EXPECT_EQ(ChildNames(), (std::vector<std::string>{"Pelmo3"}));
}

}  // namespace
