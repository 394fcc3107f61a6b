// A current sensor below a stand-in host, on the manual clock: the
// identification, the configuration each minute, measurements into the
// energy nodes, replacement with counter presets, the identification's
// refusals and retries, the host's alarm, and the firmware update.
#include "fieldbus/sensors/ov_sensor.h"

#include <cstring>
#include <vector>

#include "fieldbus/sensors/sensor_test_host.h"
#include "fieldbus/sensors/sensor_test_float.h"

namespace {

using sensors_test::Float;

using sensor_test::TRequest;

constexpr uint32_t kSerial = 0x00020001;
constexpr uint32_t kVersion = 0x0340;

// Builds the answer to a configuration: seven 32-bit indicators, then the 16-bit phase flags, 7 *
// 4 + 2 = 30 bytes. The argument lands in the first indicator, which the sensor gives back as
// Indicator(0).
std::string Indicators(uint32_t restarts) {
  std::string p;
  PelmoPutU32(p, restarts);
  for (int i = 1; i < 7; ++i) PelmoPutU32(p, 0);
  PelmoPutU16(p, 0);
  return p;
}

// Counters: phase 1 active FF FF FF FF FF (-1), the others 1000 * n.
std::string Measure(size_t size = kOvMeasureAnswer) {
  // One leading byte, 9 counters of 5 bytes and 19 singles of 4 bytes make 1 + 45 + 76 = 122
  // bytes, so the quality byte pushed below stands at offset 122.
  std::string p(1, '\0');
  for (int i = 0; i < 9; ++i) {
    if (i == 0) {
      p.append(5, '\xFF');
    } else {
      // Counter n holds 1000 * n, so a mixed-up order shows in the value: the second one reads
      // 2000, which the replacement test expects again in a preset.
      PelmoPutInt40(p, 1000 * (i + 1));
    }
  }
  for (int i = 0; i < 19; ++i) p += Float(i == 0 ? 230.5f : i == 1 ? 12.25f : i == 18 ? 50.0f : 1.0f);
  p.push_back(1);
  // A size of 122 cuts the quality byte off again, which gives the answer of the older firmware; a
  // larger size pads with zeros.
  p.resize(size, '\0');
  return p;
}

class OvSensorTest : public sensor_test::SensorFixture {
 protected:
  void SetUp() override {
    SensorFixture::SetUp();
    sensor = MakeSensor<TNodRessOVSensor>(147, 1);
    ASSERT_NE(sensor, nullptr);
  }
  // Identification, then the first configuration.
  void Connect(uint32_t serial = kSerial, uint32_t version = kVersion) {
    TRequest r = Next(sensor);
    // A failing ASSERT here leaves only Connect, not the test that called it. The test then goes
    // on with a sensor that was never configured.
    ASSERT_EQ(r.Command, 0);
    Reply(sensor, 0, serial, Identity(serial, version, 1));
    r = Next(sensor);
    ASSERT_EQ(r.Command, 2);
    Reply(sensor, 2, serial, Indicators(0));
  }

  TNodRessOVSensor* sensor = nullptr;
};

TEST_F(OvSensorTest, MeasurementsReachTheEnergyNodes) {
  TNodRessNEM* nem = sensor->Child(1);
  ASSERT_NE(nem, nullptr);
  EXPECT_EQ(nem->GetName().Str(), "NEM1");
  Connect();
  EXPECT_TRUE(sensor->Connected());
  EXPECT_EQ(sensor->VID(), int32_t(kSerial));
  TRequest r = Next(sensor);
  ASSERT_EQ(r.Command, 4);
  // The request carries one zero byte rather than an empty payload.
  EXPECT_EQ(r.Payload, std::string(1, '\0')) << "firmware 0x340: the full measurement";
  Reply(sensor, 4, kSerial, Measure());
  Pass(100);
  EXPECT_EQ(sensor->Measure().Counters[0], -1) << "FF FF FF FF FF reads -1";
  EXPECT_EQ(sensor->Quality(), 1);
  // Identification and configuration were answered before this, yet the count is 1, so only the
  // measurement has raised it.
  EXPECT_EQ(sensor->CountExchange(), 1);
  EXPECT_EQ(nem->ChannelValue(0), -1) << "active energy of L1";
  EXPECT_DOUBLE_EQ(nem->ChannelValue(35), 230.5);
  // An answer of another serial is a failed exchange; three in a row wait.
  for (int i = 0; i < 3; ++i) {
    r = Next(sensor);
    ASSERT_EQ(r.Command, 4) << i;
    // The answer is well formed and differs only in its serial, so nothing but the serial check
    // can refuse it.
    Reply(sensor, 4, kSerial + 1, Measure());
  }
  Pass(100);
  EXPECT_EQ(sensor->ExchangeState(), kPelmoStWait);
  // The three refused answers left the count where the one good measurement had put it.
  EXPECT_EQ(sensor->CountExchange(), 1);
}

TEST_F(OvSensorTest, OneConfigurationEachStationMinute) {
  Connect();
  int configs = 0, measures = 0;
  // Two minutes of exchanges: the configuration comes once a minute and
  // never twice without a measurement between.
  uint8_t last = 0;
  for (int i = 0; i < 150; ++i) {
    TRequest r = Next(sensor);
    ASSERT_NE(r.Command, 0xFF);
    if (r.Command == 2) {
      ++configs;
      EXPECT_NE(last, 2) << "two configurations in a row";
      Reply(sensor, 2, kSerial, Indicators(0));
    } else {
      ++measures;
      Reply(sensor, 4, kSerial, Measure());
    }
    last = r.Command;
  }
  // The bounds leave room for the point within a minute at which the loop begins and for how many
  // minute changes fall inside it.
  EXPECT_GE(configs, 2);
  EXPECT_LE(configs, 4);
  EXPECT_GT(measures, 100);
  // A clock change to another minute brings one configuration.
  clock.SetUTC(UTCNow() + 600);
  ClockTick();
  TRequest r = Next(sensor);
  // A measurement may already be due when the clock moves, so one is let through before the
  // configuration is required.
  if (r.Command == 4) {
    Reply(sensor, 4, kSerial, Measure());
    r = Next(sensor);
  }
  EXPECT_EQ(r.Command, 2);
}

TEST_F(OvSensorTest, AnotherSerialIsRefusedUnlessReplacing) {
  Connect();
  TRequest r = Next(sensor);
  // This measurement fills the energy node with -1 and 2000, the values which the presets at the
  // end of the test must carry.
  Reply(sensor, 4, kSerial, Measure());
  Pass(100);
  // The sensor is swapped: its identification answers another serial.
  sensor->ExchangeBuffer().clear();
  for (int wait = 0; wait < 3; ++wait) {
    r = Next(sensor, 8);
    if (r.Command == 4) {
      Silence(sensor);
      continue;
    }
    break;
  }
  // One refusal is not enough to lose the connection. BaseStep drops it when the third wait runs
  // out, so the new serial is answered until then, with 12 rounds as a limit.
  for (int i = 0; i < 12 && sensor->Connected(); ++i) {
    r = Next(sensor, 8);
    if (r.Command == 0) {
      Reply(sensor, 0, 777, Identity(777, kVersion, 1));
    } else {
      Silence(sensor);
    }
  }
  Pass(100);  // the last refusal is read
  EXPECT_FALSE(sensor->Connected());
  // A refused identity leaves the stored serial as it was, and the mismatch remark appears only
  // because the sensor is now unconnected.
  EXPECT_EQ(sensor->VID(), int32_t(kSerial));
  EXPECT_NE(sensor->ValueText().find("Discordance VID"), std::string::npos) << sensor->ValueText();
  // ReplaceMode: the new sensor takes over, its counters preset from the
  // node before the configuration.
  sensor->SetReplaceMode(true);
  r = Next(sensor, 8);
  ASSERT_EQ(r.Command, 0);
  Reply(sensor, 0, 777, Identity(777, kVersion, 1));
  std::vector<std::string> presets;
  // The loop ends on the first request that is not a preset and keeps it in r, so the
  // configuration can be checked after it.
  for (r = Next(sensor); r.Command == 13; r = Next(sensor)) {
    presets.push_back(r.Payload);
    // An answer with command 15 and a single zero byte accepts the request; the wink and firmware
    // tests use the same form.
    Reply(sensor, 15, 777, std::string(1, '\0'));
  }
  ASSERT_EQ(presets.size(), 3u) << "three energies of one phase";
  // These are the node's counters 1 and 2 from the earlier measurement: -1 shows that a negative
  // value survives the round trip, and 2000 is 1000 * 2.
  EXPECT_EQ(presets[0], OvPresetPayload(1, -1));
  EXPECT_EQ(presets[1], OvPresetPayload(2, 2000));
  EXPECT_EQ(r.Command, 2) << "the configuration follows the presets";
  EXPECT_EQ(sensor->VID(), 777);
  // The mode serves for one replacement only; left on, it would let the next foreign serial in as
  // well.
  EXPECT_FALSE(sensor->ReplaceMode());
}

TEST_F(OvSensorTest, IdentificationRefusalsAndRetries) {
  // A sensor of another type is refused.
  TRequest r = Next(sensor);
  // The identity carries type key 3 where Connect uses 1, so ReadIdentity sets the type state to 2
  // and the connection is never made.
  Reply(sensor, 0, kSerial, Identity(kSerial, kVersion, 3));
  Pass(100);
  EXPECT_EQ(sensor->TypeState(), 2);
  EXPECT_NE(sensor->ValueText().find("Discordance type de capteur"), std::string::npos);
  // Retried every 5 s: the next request comes after the wait.
  for (int i = 0; i < 40; ++i) {
    Pass(100);
    ASSERT_FALSE(sensor->RequestPending()) << "asked again after " << i * 100 << " ms";
  }
  // The 40 passes of 100 ms cover 4 s of the 5 s wait, so the request has to come within the time
  // given here.
  r = Next(sensor, 2);
  ASSERT_EQ(r.Command, 0);
  // Boot mode (version 0): accepted whatever the type, an update needed.
  Reply(sensor, 0, kSerial, Identity(kSerial, 0, 4));
  Pass(100);
  EXPECT_TRUE(sensor->Connected());
  EXPECT_TRUE(sensor->BootMode());
  EXPECT_NE(sensor->ValueText().find("Mise \xE0" " jour n\xE9" "cessaire"), std::string::npos) << sensor->ValueText();
}

TEST_F(OvSensorTest, ThirdFailedWaitUnconnects) {
  Connect();
  Next(sensor);
  Reply(sensor, 4, kSerial, Measure());
  Pass(100);
  ASSERT_TRUE(sensor->Connected());
  // Silence: three failed measurements, then identifications that fail.
  int waits = 0;
  // Each wait that runs out raises the retry count. It reaches 1 and 2 with the sensor still
  // connected, and 3 is above the limit and drops it. That same step returns to identification, so
  // a third request is still sent and counted before the loop sees the lost connection.
  for (int i = 0; i < 30 && sensor->Connected(); ++i) {
    TRequest r = Next(sensor, 8);
    if (r.Command == 0) ++waits;
    Silence(sensor);
  }
  EXPECT_FALSE(sensor->Connected());
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(Next(sensor, 8).Command, 0) << "it keeps trying";
}

TEST_F(OvSensorTest, WinkOnAndOff) {
  Connect();
  struct Case {
    int32_t wink;
    char payload;
    std::string result;
    bool identify_again;
  };
  // The order of the rows matters: the second switches off what the first switched on, and it is
  // the change of value that raises a wink request.
  const Case cases[] = {
      {1, '\x01', std::string(1, '\0'), false},
      {0, '\x02', std::string(1, '\x03'), true},  // refused: identified again, the wink kept
  };
  for (const Case& c : cases) {
    Set(sensor, kPelmoPropWink, c.wink);
    TRequest r = Next(sensor);
    // Measurements and configurations may be due before the wink, and they are answered so that
    // the sensor comes back to the point where it can send it.
    while (r.Command == 4 || r.Command == 2) {
      Reply(sensor, r.Command, kSerial, r.Command == 4 ? Measure() : Indicators(0));
      r = Next(sensor);
    }
    ASSERT_EQ(r.Command, 1);
    EXPECT_EQ(r.Payload, std::string(1, c.payload));
    Reply(sensor, 15, kSerial, c.result);
    Pass(100);
    EXPECT_EQ(sensor->WinkRequested(), c.identify_again);
    // After a refusal the sensor either still stands in the identify state or has just sent its
    // request, so both are accepted. After a success the next request must be something other than
    // an identification.
    EXPECT_EQ(sensor->ExchangeState() == kPelmoStIdentify || Next(sensor).Command == 0, c.identify_again);
  }
}

TEST_F(OvSensorTest, HostAlarmDropsTheSensor) {
  Connect();
  ASSERT_TRUE(sensor->Connected());
  host->condition = true;
  Seconds(2);
  // This makes sure that the host's alarm really is up, so that a failure below belongs to the
  // sensor.
  ASSERT_TRUE(host->Witness());
  EXPECT_FALSE(sensor->Connected());
  // LoseHost drops the open request too; otherwise an answer to it could still be awaited after
  // the alarm.
  EXPECT_FALSE(sensor->RequestPending());
  host->condition = false;
  Seconds(2);
  EXPECT_EQ(Next(sensor).Command, 0) << "identified again";
}

TEST_F(OvSensorTest, ThreePhaseWithDeltaWiringTravelsInTheConfiguration) {
  // Sector type 0 is three-phase: the sensor sets the phase count itself and replaces the child
  // NEM1 by NEMTri.
  Set(sensor, kOvPropSectorType, 0);
  EXPECT_EQ(sensor->PhaseCount(), 3);
  ASSERT_NE(sensor->Child(1), nullptr);
  EXPECT_EQ(sensor->Child(1)->GetName().Str(), "NEMTri");
  EXPECT_EQ(sensor->ChildByName("NEM1"), nullptr);
  Set(sensor, kOvPropMode, 1);
  EXPECT_TRUE(sensor->EnergyDeltaWiring());
  TRequest r = Next(sensor);
  Reply(sensor, 0, kSerial, Identity(kSerial, kVersion, 1));
  r = Next(sensor);
  ASSERT_EQ(r.Command, 2);
  // The fields (time 4, wiring 1 + 1, 4 zero bytes, flags, range) make 12.
  ASSERT_EQ(r.Payload.size(), 12u);
  EXPECT_EQ(r.Payload[4], 0) << "three-phase";
  EXPECT_EQ(r.Payload[5], 3);
  // The whole byte is compared with 4, so bit 1, the statistics reset, must be clear as well.
  EXPECT_EQ(uint8_t(r.Payload[10]), 1 << 2) << "Mode in bits 2 and up";
  // Back to single-phase: the mode returns to star.
  Set(sensor, kOvPropSectorType, 1);
  EXPECT_EQ(sensor->Mode(), 0);
  EXPECT_EQ(sensor->ChildByName("NEMTri"), nullptr);
}

TEST_F(OvSensorTest, FirstConfigurationWritesNoIndicatorEvents) {
  Set(sensor, kOvPropEvCptError, 1);
  Set(sensor, kRessPropJrnl, 1);
  TRequest r = Next(sensor);
  Reply(sensor, 0, kSerial, Identity(kSerial, kVersion, 1));
  r = Next(sensor);
  // The journal is read after the identification, so that an event written by connecting does not
  // count in the comparisons below.
  const std::string before = Events(sensor);
  Reply(sensor, 2, kSerial, Indicators(5));
  Pass(100);
  EXPECT_EQ(sensor->Indicator(0), 5u);
  EXPECT_EQ(Events(sensor).size(), before.size()) << "no indicator event the first time";
  sensor->RequestStatsInit();
  // The next configuration comes with a new station minute, and the measurements due until then
  // are answered.
  for (r = Next(sensor); r.Command != 2; r = Next(sensor)) Reply(sensor, 4, kSerial, Measure());
  EXPECT_EQ(uint8_t(r.Payload[10]) & 2, 2) << "statistics reset from firmware 0x130";
  Reply(sensor, 2, kSerial, Indicators(6));
  Pass(100);
  // The indicator goes from 5 to 6 and there is now an earlier value to compare with, so exactly
  // one event is added.
  EXPECT_EQ(Events(sensor).size(), before.size() + 1);
  EXPECT_FALSE(sensor->StatsInitRequested());
}

// A firmware file: its first line with the version in characters 33..36.
std::string FirmwareFile(const char* version, int lines) {
  // The 4 characters of the family mark and 28 dots fill the first 32 places, so the version
  // starts at the 33rd.
  std::string f = std::string(";OV_") + std::string(28, '.') + version + " first\r\n";
  for (int i = 1; i <= lines; ++i) f += ":L" + std::to_string(i) + "\r\n";
  return f;
}

TEST_F(OvSensorTest, FirmwareUpdateSendsTheFileByLines) {
  Connect();
  hard->files["ov.hex"] = FirmwareFile("0350", 6);
  const std::string before = hard->files["ov.hex"];
  sensor->RequestFirmware(true, "ov.hex");
  std::vector<std::string> sent;
  for (TRequest r = Next(sensor); r.Command == 5 || r.Command == 4; r = Next(sensor)) {
    if (r.Command == 4) {
      Reply(sensor, 4, kSerial, Measure());
      continue;
    }
    sent.push_back(r.Payload);
    if (sent.size() == 2) {
      // Refused once: the same text again.
      Reply(sensor, 15, kSerial, std::string(1, '\x02'));
      continue;
    }
    Reply(sensor, 15, kSerial, std::string(1, '\0'));
    // This stops the loop if the sensor keeps sending the same text without end.
    if (sent.size() > 10) break;
  }
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0].substr(0, 4), ";OV_") << "the first request carries the first line";
  EXPECT_EQ(sent[1], ":L1:L2:L3:L4") << "four lines a request from firmware 0x100";
  EXPECT_EQ(sent[2], sent[1]);
  EXPECT_EQ(sent[3], ":L5:L6");
  EXPECT_EQ(sensor->FirmwareResult(), kPelmoFwOk);
  EXPECT_FALSE(sensor->FirmwareRequested());
  EXPECT_EQ(sensor->ExchangeState(), kPelmoStWait) << "identified again on its new firmware";
  EXPECT_EQ(hard->files["ov.hex"], before);
}

TEST_F(OvSensorTest, FirmwareChecksBeforeSending) {
  Connect();
  struct Case {
    std::string file;
    uint8_t result;
    const char* text;
  };
  // The rows are a file with the sensor's own version 0x340, a file of another sensor family, and
  // a file with a line of over 300 characters.
  const Case cases[] = {
      {FirmwareFile("0340", 3), kPelmoFwUpToDate, "Version \xE0" " jour"},
      {";PELMO100 room firmware\n:L1\n", kPelmoFwFormat, "Mauvais format"},
      {FirmwareFile("0350", 1) + std::string(300, 'x') + "\n", kPelmoFwFormat, "Mauvais format"},
  };
  for (const Case& c : cases) {
    hard->files["ov.hex"] = c.file;
    sensor->RequestFirmware(true, "ov.hex");
    for (int i = 0; i < 10 && sensor->FirmwareRequested(); ++i) {
      TRequest r = Next(sensor);
      ASSERT_NE(r.Command, 5) << "nothing sent";
      Reply(sensor, 4, kSerial, Measure());
    }
    EXPECT_EQ(sensor->FirmwareResult(), c.result);
    EXPECT_NE(sensor->ValueText().find(c.text), std::string::npos) << sensor->ValueText();
  }
  sensor->RequestFirmware(true, "../escape");
  // The request is taken up only between two measurements, so some must be answered before the
  // result stands.
  for (int i = 0; i < 10 && sensor->FirmwareRequested(); ++i) {
    Next(sensor);
    Reply(sensor, 4, kSerial, Measure());
  }
  EXPECT_EQ(sensor->FirmwareResult(), kPelmoFwFile) << "a name with a path is refused";
}

TEST_F(OvSensorTest, CancellingBetweenTwoRequestsInterrupts) {
  Connect();
  hard->files["ov.hex"] = FirmwareFile("0350", 9);
  const std::string before = hard->files["ov.hex"];
  sensor->RequestFirmware(true, "ov.hex");
  TRequest r = Next(sensor);
  while (r.Command == 4) {
    Reply(sensor, 4, kSerial, Measure());
    r = Next(sensor);
  }
  ASSERT_EQ(r.Command, 5);
  Reply(sensor, 15, kSerial, std::string(1, '\0'));
  // The request is withdrawn after the answer was sent but before it is read, and FirmwareReply
  // looks at the withdrawal before the answer.
  sensor->RequestFirmware(false, {});
  Pass(100);
  EXPECT_EQ(sensor->FirmwareResult(), kPelmoFwInterrupted);
  EXPECT_NE(sensor->ValueText().find("T\xE9l\xE9" "chargement interrompu"), std::string::npos);
  EXPECT_EQ(hard->files["ov.hex"], before) << "the file stays untouched";
  r = Next(sensor);
  EXPECT_NE(r.Command, 5);
}

}  // namespace
