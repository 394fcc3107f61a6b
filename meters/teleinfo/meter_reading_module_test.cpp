// The meter-reading module on its own: its sub-frames in both modes, the
// Euridis exchange driven by hand (placed requests, answers, time-outs),
// the overrun count and the monitor's cap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "kernel/lib/crc.h"
#include "meters/teleinfo/euridis_site.h"
#include "meters/teleinfo/meter_reading_module.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "meters/teleinfo/teleinfo_test_support.h"
#include "resources/ress_ids.h"
#include "resources/ress_test_fixture.h"

namespace {

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    out.push_back(digits[uint8_t(c) >> 4]);
    out.push_back(digits[uint8_t(c) & 15]);
  }
  return out;
}

class MeterReadingModuleTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    teleinfo_test::RegisterTeleinfoClasses();
    RegisterFieldbusTavelClasses();
    RegisterNodClass(TNodRessTAVEL515::StaticClass());
    RessFixture::SetUp();
    module = NodCast<TNodRessTAVEL515>(folder->CreateRessource(TNodRessTAVEL515::StaticClass(), nullptr));
    ASSERT_NE(module, nullptr);
    Pass(100);
  }
  static void Set(TNod* node, int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    node->SetProperty(index, rec);
  }
  static void SetText(TNod* node, int32_t index, std::string_view text) {
    TVODRecord rec;
    MakeValueString(rec, text);
    node->SetProperty(index, rec);
  }
  // A reply sub-frame: length, flags, type code 13, status, overrun, data.
  static std::string Reply(uint8_t status, uint8_t overrun, std::string_view data) {
    std::string sub = {char(5 + data.size()), 0, 13, char(status), char(overrun)};
    return sub + std::string(data);
  }
  // A meter's answer through the module: CRC started at 0.
  static std::string Answer(const std::string& address, uint8_t status, const std::vector<uint8_t>& data) {
    std::string frame = {char(12 + data.size())};
    frame += address;
    frame += {0, char(status), 0};
    frame.append(data.begin(), data.end());
    const uint16_t crc = Crc16Update(kEuridisModuleCrcStart, reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
    frame += {char(crc & 0xFF), char(crc >> 8)};
    return frame;
  }
  std::string Request() {
    std::string sub;
    module->BuildData(sub, 200);
    return sub;
  }
  TNodRessIECptEuridisBUS* AddMeter(const char* address) {
    Set(module, kTavel515PropType, TNodRessTAVEL515::kModeEuridis);
    auto* meter = NodCast<TNodRessIECptEuridisBUS>(
        folder->GetOrCreateChild(TNodRessIECptEuridisBUS::StaticClass(), module, "CBE"));
    SetText(meter, kEuridisPropAddress, address);
    Set(meter, kEuridisPropFrequence, 1);
    meter->SetVariableSelected(5, false);  // "Index Programmation": Offset 5, Octet 2
    Seconds(2);
    return meter;
  }
  static double Imported(TNod* point) {
    TVODRecord value;
    if (TNod* pin = point->ChildByName("Import")) pin->GetValue(value);
    return ValueAsDouble(value);
  }

  TNodRessTAVEL515* module = nullptr;
};

TEST_F(MeterReadingModuleTest, ANewModuleListensToATicMeterAndAsksByItsMode) {
  EXPECT_EQ(module->Mode(), TNodRessTAVEL515::kModeTic);
  TNodRessIECptEuridisTIC* meter = module->TicMeter();
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->GetName().Str(), "Compteur_TIC");
  // Nothing to ask for a meter without points.
  EXPECT_EQ(Request(), "");
  meter->SetVariableSelected(0, false);
  Pass(100);
  EXPECT_EQ(Hex(Request()), "04080101");
  // A standard-mode meter (type 16) is asked with mode 3.
  meter->UnselectAll();
  Set(meter, kEuridisPropEKind, 16);
  meter->SetVariableSelected(0, false);
  EXPECT_EQ(Hex(Request()), "04080301");
  // A Euridis answer is refused in this mode, tele-information taken.
  EXPECT_FALSE(module->DecodeData(Reply(0, 0, "")));
  EXPECT_TRUE(module->DecodeData(Reply(1, 0, "abc")));
  EXPECT_FALSE(module->DecodeData(std::string("\x04\x00\x0D\x01", 4)));
}

TEST_F(MeterReadingModuleTest, OverrunsAddWhatTheCounterGrewByAndClearPutsThemBack) {
  struct Step {
    uint8_t counter;
    int32_t total;
  } steps[] = {{3, 3}, {5, 5}, {5, 5}, {250, 250}, {3, 250}, {4, 251}};
  for (const Step& s : steps) {
    ASSERT_TRUE(module->DecodeData(Reply(1, s.counter, "")));
    EXPECT_EQ(module->OverRun(), s.total) << int(s.counter);
  }
  TNod* clear = module->PropertyNode(kTavel515PropClear);
  ASSERT_NE(clear, nullptr);
  clear->SetBoolean(true);
  Pass(100);
  EXPECT_EQ(module->OverRun(), 0);
}

TEST_F(MeterReadingModuleTest, TheMonitorKeepsItsLastHalfPastTenThousandBytes) {
  std::string all;
  for (int i = 0; all.size() < 10001; ++i) {
    std::string chunk(std::min<size_t>(200, 10001 - all.size()), char('a' + i % 26));
    all += chunk;
    ASSERT_TRUE(module->DecodeData(Reply(1, 0, chunk)));
  }
  EXPECT_EQ(module->Monitor().size(), 5001u);
  EXPECT_EQ(module->Monitor(), all.substr(5000));
  // Bit 7 drops what was being assembled, and shows nothing.
  ASSERT_TRUE(module->DecodeData(Reply(0x81, 0, "zz")));
  EXPECT_EQ(module->Monitor().size(), 5001u);
}

TEST_F(MeterReadingModuleTest, AnEuridisMeterIsAskedByItsAddressAndItsBytesReachThePoints) {
  TNodRessIECptEuridisBUS* meter = AddMeter("0123456789AB");
  EXPECT_EQ(module->TicMeter(), nullptr);
  // The addressed request: AB 89 67 45 23 01, command 00 01 11, CRC from 0.
  const std::string request = Request();
  ASSERT_EQ(request.size(), 16u);
  EXPECT_EQ(Hex(request.substr(0, 3)), "100800");
  const std::string frame = request.substr(4);
  EXPECT_EQ(Hex(frame.substr(0, 10)), "0CAB8967452301000111");
  EXPECT_EQ(Crc16Update(0, reinterpret_cast<const uint8_t*>(frame.data()), frame.size()), 0);
  // Placed by the interface module: now polls, and the answer is taken.
  module->SetRequestPlaced(true);
  Pass(100);
  EXPECT_EQ(module->ExchangeState(), TNodRessTAVEL515::kWait);
  EXPECT_EQ(Request().substr(0, 3), std::string("\x04\x08\x00", 3));
  const std::string address = frame.substr(1, 6);
  // Another meter's answer is ignored; the wait goes on.
  EXPECT_TRUE(module->DecodeData(Reply(0, 0, Answer("\x01\x02\x03\x04\x05\x06", 2, {1, 2, 3}))));
  EXPECT_EQ(module->ExchangeState(), TNodRessTAVEL515::kWait);
  std::vector<uint8_t> data(10, 0);
  data[5] = 0x12;
  data[6] = 0x13;
  EXPECT_TRUE(module->DecodeData(Reply(0, 0, Answer(address, 2, data))));
  Pass(100);
  EXPECT_EQ(Imported(meter->VariablePoint(5)), 0x1312);
  // A wrong status counts one error at once.
  Seconds(2);
  module->SetRequestPlaced(true);
  (void)Request();
  module->SetRequestPlaced(true);
  Pass(100);
  ASSERT_EQ(module->ExchangeState(), TNodRessTAVEL515::kWait);
  EXPECT_FALSE(module->DecodeData(Reply(0, 0, Answer(address, 3, data))));
  EXPECT_EQ(meter->ErrorCount(), 1);
}

TEST_F(MeterReadingModuleTest, TicModeDeletesTheEuridisMeters) {
  AddMeter("0123456789AB");
  EXPECT_EQ(module->EuridisMeterCount(), 1);
  Set(module, kTavel515PropType, TNodRessTAVEL515::kModeTic);
  EXPECT_EQ(module->EuridisMeterCount(), 0);
  EXPECT_NE(module->TicMeter(), nullptr);
  // The download's name keeps only plain characters of the caption.
  SetText(module, kRessPropTitle, "../Meter A;\"1\"");
  EXPECT_EQ(module->MonitorFileName(), "MonitorTIC____Meter_A__1_");
}

}  // namespace
