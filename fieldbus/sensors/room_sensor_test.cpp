// The room sensors below a stand-in host: the room exchange of each model,
// thresholds with hysteresis, the wheel and fan positions clamped, the
// format code fault, the TempFault input while unconnected, forcing, and
// the two children that share property number 51.
#include "fieldbus/sensors/room_sensor.h"

#include <cstring>

#include "fieldbus/sensors/sensor_test_host.h"
#include "fieldbus/sensors/sensor_test_float.h"
#include "tree/values/pins.h"

namespace {

using sensors_test::Float;

using sensor_test::TRequest;

constexpr uint32_t kRoomSerial = 4242;

// Builds an answer as the decoders expect it: a first byte of model - 99, the format code, the
// wheel byte from 106 on, the fan byte for 107, then the temperature. Answer(106, t) starts 07 02
// 02. The defaults mean wheel 0 (2 - 2) and fan 0 (1 - 1).
std::string Answer(int model, float temp, uint8_t format = 2, uint8_t shift = 2, uint8_t fan = 1) {
  std::string p(1, char(model - 99));
  p.push_back(char(format));
  if (model >= 106) p.push_back(char(shift));
  if (model >= 107) p.push_back(char(fan));
  return p + Float(temp);
}

class RoomSensorTest : public sensor_test::SensorFixture {
 protected:
  // Uses EXPECT because ASSERT needs a function returning void; a failed creation therefore still
  // returns null to the test.
  template <class T>
  T* Make(int32_t id) {
    auto* s = MakeSensor<T>(id, 1);
    EXPECT_NE(s, nullptr);
    return s;
  }
  // Must precede the first Exchange, since a new sensor opens with command 0. A failed ASSERT
  // leaves only this helper, and the test carries on.
  void Identify(TNodRessPelmoBasic* s, uint8_t type) {
    TRequest r = Next(s);
    ASSERT_EQ(r.Command, 0);
    Reply(s, 0, kRoomSerial, Identity(kRoomSerial, 0x0120, type));
  }
  // One room exchange answered; the request's payload.
  std::string Exchange(TNodRessPelmo100* s, const std::string& answer) {
    TRequest r = Next(s);
    EXPECT_EQ(r.Command, 6);
    Reply(s, 6, kRoomSerial, answer);
    // Read in this cycle, the temperature taken at the start of the next.
    Pass(100);
    Pass(100);
    // This request was sent before the answer was given, so an input set beforehand shows in it,
    // while the effects of the answer show only in the next one.
    return r.Payload;
  }
  // Writes to the pin itself, not through a property number, so that SetPoint can be reached
  // although it shares 51.
  static void SetInput(TNod* pin, double v) {
    TVODRecord rec;
    MakeValueDouble(rec, v);
    ASSERT_NE(pin, nullptr);
    pin->SetValue(rec);
  }
};

TEST_F(RoomSensorTest, RequestsAndAnswersOfTheThreeModels) {
  struct Case {
    int32_t id;
    uint8_t type;
    std::string request;
  };
  // Wheel 0 (+2), mark 1: 0x12; fan 0 (+1), mark 1: 0x11.
  const Case cases[] = {{157, 0, std::string("\x02\x02", 2)},
                        {158, 6, std::string("\x03\x02\x12", 3)},
                        {159, 7, std::string("\x04\x02\x12\x11", 4)}};
  // The expected requests start with 2, 3 and 4 for the three models, followed by format code 2.
  // In the position bytes the low digit is the position plus its offset and 0x10 is the mark.
  for (const Case& c : cases) {
    auto* s = Make<TNodRessPelmo100>(c.id);
    ASSERT_NE(s, nullptr);
    // 105 has no type code: its key is none of the table's.
    TRequest r = Next(s);
    Reply(s, 0, kRoomSerial, Identity(kRoomSerial, 0x0120, c.type));
    // 21.44 is sent and 21.4 expected, as the temperature is kept to one decimal. The exchange
    // count of 1 shows that identification is not included.
    EXPECT_EQ(Exchange(s, Answer(s->Model(), 21.44f)), c.request) << c.id;
    EXPECT_TRUE(s->Connected()) << c.id;
    EXPECT_DOUBLE_EQ(s->Temp(), 21.4) << c.id;
    EXPECT_EQ(s->CountExchange(), 1) << c.id;
    // A wrong length is refused: three failures wait and identify again.
    for (int i = 0; i < 3; ++i) {
      r = Next(s);
      ASSERT_EQ(r.Command, 6);
      Reply(s, 6, kRoomSerial, "\x01");
    }
    Pass(100);
    EXPECT_EQ(s->ExchangeState(), kPelmoStWait) << c.id;
    // Each case uses the same serial number, so the sensor is removed before the next one is made.
    folder->DeleteChild(s);
  }
}

TEST_F(RoomSensorTest, ThresholdsWithHysteresis) {
  auto* s = Make<TNodRessPelmo105>(157);
  Set(s, kRoomPropWMin, 10);
  Set(s, kRoomPropWMax, 25);
  Set(s, kRoomPropWHysteresis, 1);
  TRequest r = Next(s);
  Reply(s, 0, kRoomSerial, Identity(kRoomSerial, 0x0120, 0));
  struct Step {
    float temp;
    uint8_t state;
  };
  // Exactly WMax starts nothing; WMax - hysteresis ends the alarm.
  const Step steps[] = {{25.0f, 0}, {25.1f, 1}, {24.1f, 1}, {24.0f, 0}, {9.9f, 2}, {10.9f, 2}, {11.0f, 0}};
  // State 1 is above the maximum, 2 below the minimum. At the low end, 9.9 is under 10 and raises
  // the alarm, 10.9 keeps it because it is still under 10 + 1, and 11.0 ends it.
  for (const Step& st : steps) {
    Exchange(s, Answer(105, st.temp));
    // The extra cycle lets the thresholds work on the temperature just taken.
    Pass(100);
    EXPECT_EQ(s->ThresholdState(), st.state) << st.temp;
    EXPECT_EQ(s->Alarm(), st.state != 0) << st.temp;
  }
  // WMax below WMin is raised to it at the next cycle.
  Set(s, kRoomPropWMax, 5);
  Pass(100);
  EXPECT_EQ(Text(s, kRoomPropWMax), Text(s, kRoomPropWMin));
}

TEST_F(RoomSensorTest, AnotherFormatCodeIsAFaultYetAGoodExchange) {
  auto* s = Make<TNodRessPelmo105>(157);
  Identify(s, 0);
  Exchange(s, Answer(105, 20.0f));
  // Format 3 carries 30.0, unlike the 20.0 before it, so a temperature wrongly taken over would
  // show.
  Exchange(s, Answer(105, 30.0f, 3));
  EXPECT_EQ(s->FaultID(), 2);
  Pass(100);
  EXPECT_TRUE(s->Fault());
  EXPECT_EQ(s->CountExchange(), 2) << "the answer counts";
  EXPECT_TRUE(s->Connected());
  EXPECT_DOUBLE_EQ(s->Temp(), 20.0) << "its temperature is not taken";
  // The next answer with the right format code clears the fault by itself.
  Exchange(s, Answer(105, 22.0f));
  EXPECT_EQ(s->FaultID(), 0);
}

TEST_F(RoomSensorTest, WheelAndFanPositionsAreClamped) {
  auto* s = Make<TNodRessPelmo107>(159);
  // 20.04 is rounded to 20.0 before the shift is added, which is why the expectation below starts
  // from 20.0. With a coefficient of 1, each wheel step moves it by one degree.
  SetInput(s->Pin("SetPoint"), 20.04);
  Set(s, kRoomPropCoef, 1);
  Identify(s, 7);
  struct Case {
    uint8_t shift, fan;
    double want_shift;
    int want_fan_position;
    double want_fan;
    bool stop;
  };
  // The wheel byte is the position plus 2, the fan byte the position plus 1. Wheel 7 gives 5, held
  // to 2; fan 7 gives 6, held to 3. Fan byte 0 is position -1, which sets Stop and leaves Fan at
  // 0.
  const Case cases[] = {{7, 7, 2, 3, 3, false}, {5, 0, 2, -1, 0, true}, {0, 1, -2, 0, 0, false},
                        {3, 3, 1, 2, 2, false}};
  for (const Case& c : cases) {
    Exchange(s, Answer(107, 20.0f, 2, c.shift, c.fan));
    EXPECT_DOUBLE_EQ(s->Shift(), c.want_shift) << int(c.shift);
    EXPECT_EQ(s->FanPosition(), c.want_fan_position) << int(c.fan);
    EXPECT_DOUBLE_EQ(s->Fan(), c.want_fan) << int(c.fan);
    EXPECT_EQ(s->Stop(), c.stop) << int(c.fan);
    EXPECT_DOUBLE_EQ(s->ShiftedSetPoint(), std::clamp(20.0 + c.want_shift, 0.0, 40.0));
  }
  // FanValue inputs outside -1..3 are clamped in the request byte and the
  // status text.
  SetInput(s->Pin("FanValue"), 9);
  SetInput(s->Pin("ShiftValue"), -7);
  // The inputs were set before this request, so it carries them clamped: wheel -7 becomes -2, sent
  // as 0, and fan 9 becomes 3, sent as 4, each with mark 0x10.
  const std::string request = Exchange(s, Answer(107, 20.0f));
  ASSERT_EQ(request.size(), 4u);
  EXPECT_EQ(uint8_t(request[2]), 0x10) << "wheel -2";
  EXPECT_EQ(uint8_t(request[3]), 0x14) << "fan 3";
  EXPECT_EQ(TNodRessPelmo107::FanText(9), "Vitesse 3");
  EXPECT_EQ(TNodRessPelmo107::FanText(-4), "Arr\xEAt");
}

TEST_F(RoomSensorTest, ForcingTheWheelSetsTheForceBitOnce) {
  auto* s = Make<TNodRessPelmo106>(158);
  Identify(s, 6);
  Exchange(s, Answer(106, 20.0f));
  s->RequestShiftInit();
  // Only bit 0x80 is tested, so the position and mark bits sharing the byte do not matter.
  EXPECT_EQ(uint8_t(Exchange(s, Answer(106, 20.0f))[2]) & 0x80, 0x80) << "initialise: once";
  EXPECT_EQ(uint8_t(Exchange(s, Answer(106, 20.0f))[2]) & 0x80, 0);
  // Unlike the single initialise request above, freezing lasts, so the force bit has to appear in
  // both of the following requests.
  s->ToggleShiftForced();
  EXPECT_TRUE(s->ShiftForced());
  TVODRecord rec;
  ASSERT_TRUE(s->Pin("ShiftInit")->GetValue(rec));
  EXPECT_TRUE(ValueAsBoolean(rec)) << "the freeze is written into the ShiftInit input";
  EXPECT_EQ(uint8_t(Exchange(s, Answer(106, 20.0f))[2]) & 0x80, 0x80);
  EXPECT_EQ(uint8_t(Exchange(s, Answer(106, 20.0f))[2]) & 0x80, 0x80) << "frozen: every request";
}

TEST_F(RoomSensorTest, TempFaultInputFollowedWhileUnconnected) {
  // This second sensor serves only as a source: forced to manual, it publishes 31.26 as its
  // temperature, rounded to 31.3, without any exchange.
  auto* source = Make<TNodRessPelmo105>(157);
  Set(source, kRoomPropManual, 1);
  TVODRecord value;
  MakeValueDouble(value, 31.26);
  Put(source, kRoomPropManualVal, value);
  auto* s = Make<TNodRessPelmo105>(157);
  Set(s, kRoomPropWMax, 30);
  auto* in = NodCast<TNodPropIOIn>(s->Pin("TempFault"));
  ASSERT_NE(in, nullptr);
  // The link is given as the path of the source's Temp property; the second that follows leaves
  // time for it to resolve.
  in->Link()->SetText(source->PropertyNode(kRoomPropTemp)->FullPath());
  Seconds(1);
  ASSERT_TRUE(in->IsLinked());
  EXPECT_FALSE(s->Connected());
  EXPECT_DOUBLE_EQ(s->Temp(), 31.3);
  // 31.3 lies above the maximum of 30 set earlier, so the linked value alone raises the alarm.
  EXPECT_EQ(s->ThresholdState(), 1) << "thresholds keep working";
  EXPECT_TRUE(s->RawWitness());
  // Connected, the measured temperature wins.
  TRequest r = Next(s);
  Reply(s, 0, kRoomSerial, Identity(kRoomSerial, 0x0120, 0));
  Exchange(s, Answer(105, 19.0f));
  // The link is still in place here, so 19.0 instead of 31.3 proves that the measurement takes
  // precedence.
  EXPECT_DOUBLE_EQ(s->Temp(), 19.0);
}

TEST_F(RoomSensorTest, NumberFiftyOneIsHeldTwiceAndFoundByName) {
  auto* s = Make<TNodRessPelmo106>(158);
  TNod* key = s->ChildByNameOfClass("KeyStrEtat", TNodPropVirtualString::StaticClass());
  TNod* set_point = s->Pin("SetPoint");
  ASSERT_NE(key, nullptr);
  ASSERT_NE(set_point, nullptr);
  EXPECT_NE(key, set_point);
  EXPECT_EQ(Text(s, kRoomPropKeyStrEtat), s->KeyStrEtat()) << "the number serves the template";
  SetInput(set_point, 19.5);
  // No cycle runs between the write and this check: setting the pin recomputes the shifted
  // set-point at once. The wheel is still at 0, so the result equals the input.
  EXPECT_DOUBLE_EQ(s->ShiftedSetPoint(), 19.5);
  Identify(s, 6);
  Exchange(s, Answer(106, 21.0f));
  const std::string status = s->LinkStateText();
  // The literals are split after each \xE9 and \xB0 because the c, e or C that follows would
  // otherwise be read as part of the hex escape.
  EXPECT_EQ(status, "21.0\xB0" "C, Cons. d\xE9" "cal\xE9" "e: 19.5\xB0" "C ") << status;
}

TEST_F(RoomSensorTest, TypeMismatchSetsFaultOne) {
  auto* s = Make<TNodRessPelmo106>(158);
  TRequest r = Next(s);
  // Type 7 belongs to the 107, while this node is a 106 and expects 6. The identity is refused, so
  // the sensor never counts as connected.
  Reply(s, 0, kRoomSerial, Identity(kRoomSerial, 0x0120, 7));
  Pass(100);
  EXPECT_EQ(s->FaultID(), 1);
  EXPECT_EQ(s->TypeState(), 2);
  EXPECT_FALSE(s->Connected());
}

}  // namespace
