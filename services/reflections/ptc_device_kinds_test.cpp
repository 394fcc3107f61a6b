// Reflections of devices and regulators: the command body rules of each
// kind, then each kind on the resource that carries it (an analog point with
// thresholds and with forcing, a PID regulation and a valve regulation, a
// TAVEL chrono-proportional output, a remote site), and the heating curve,
// pump and valve kinds on a stand-in device, as no resource of the station
// carries them yet.
#include <gtest/gtest.h>

#include "fieldbus/tavel/tavel_points.h"
#include "remote/core/ie_site.h"
#include "resources/outputs/outputs_test_fixture.h"
#include "resources/outputs/pid_point.h"
#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/points/point_ids.h"
#include "services/records/vca_text.h"
#include "services/reflections/ptc_device_kinds.h"
#include "services/reflections/ptc_lines.h"
#include "services/reflections/ptc_test_support.h"

// A device the data centre sees as a heating curve, a pump or a valve,
// whichever reflection it is given; it keeps the commands it took.
class TDeviceRess : public ress_test::TTestRess {
  BRIXY_NOD_CLASS(TDeviceRess)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 992, kIconRess, 0); }
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override {
    if (class_id == kClassIdPTCCurve || class_id == kClassIdPTCPump ||
        class_id == kClassIdPTCValve) {
      commandable = true;
      return true;
    }
    return TNodRess::AcceptsPTClass(class_id, commandable);
  }
  bool HasPTC() const override { return PTChild() != nullptr; }
  int32_t PTCKind() override {
    TRessDeviceExchange* device = RessDeviceExchange(PTChild());
    if (device == nullptr) return kRessPTCRefreshSecs;
    curve.CoordCons = coords;
    if (auto c = device->ExchangeCurve(curve)) curves.push_back(*c);
    if (auto c = device->ExchangePump(pump)) pumps.push_back(*c);
    if (auto c = device->ExchangeValve(valve)) valves.push_back(*c);
    return kRessPTCRefreshSecs;
  }

  TRessCurveReport curve;
  std::string coords;
  TRessPumpReport pump;
  TRessValveReport valve;
  std::vector<TRessCurveCommand> curves;
  std::vector<int32_t> pumps;
  std::vector<TRessValveCommand> valves;

 protected:
  TDeviceRess() = default;
};
BRIXY_NOD_CLASS_DEFINE(TDeviceRess, ress_test::TTestRess)

namespace {

using ptc_test::Answer;
using ptc_test::Ask;

using ptc_test::kCan;
using ptc_test::kPTPAR;
using ptc_test::kPTVAL;

// Fields 1..n-1 absent, then the texts given, each ended by a TAB (a
// nullptr is a field without value: CAN).
std::string Body(int first, std::initializer_list<const char*> fields) {
  std::string body(size_t(first - 1), '\x18');
  for (const char* f : fields) body += f == nullptr ? kCan : std::string(f) + "\t";
  return body;
}

TEST(PtcDeviceReaders, AnalogWithThresholdsReadsFieldsThreeSixAndSeven) {
  struct Case {
    const char* what;
    std::string body;
    bool forcing;
    bool accepted;
    double value, wmin, wmax;
    std::optional<bool> forced;
    std::optional<double> forced_value;
  } cases[] = {
      {"all three", Body(3, {"21,5", nullptr, nullptr, "10", "30"}), false, true, 21.5, 10, 30,
       {}, {}},
      {"field 7 without value (CAN)", Body(3, {"21", nullptr, nullptr, "10", nullptr}), false,
       true, 21, 10, 0, {}, {}},
      {"no field 7", Body(3, {"21", nullptr, nullptr, "10"}), false, false, 0, 0, 0, {}, {}},
      {"field 3 not ended by a tab", kCan + kCan + "21" + kCan + kCan + "1\t2\t", false, false, 0,
       0, 0, {}, {}},
      {"field 4 instead of 3", Body(4, {"21", nullptr, "10", "30"}), false, false, 0, 0, 0, {},
       {}},
      {"forcing given", Body(3, {"5", nullptr, nullptr, "1", "9", nullptr, "1", nullptr, "42,5"}),
       true, true, 5, 1, 9, true, 42.5},
      {"forcing left out (CAN)", Body(3, {"5", nullptr, nullptr, "1", "9", nullptr, nullptr}),
       true, true, 5, 1, 9, {}, {}},
  };
  for (const Case& c : cases) {
    const auto command = PtcReadAnalogWCommand(c.body, c.forcing);
    ASSERT_EQ(command.has_value(), c.accepted) << c.what;
    if (!command) continue;
    EXPECT_EQ(command->Value, c.value) << c.what;
    EXPECT_EQ(command->WMin, c.wmin) << c.what;
    EXPECT_EQ(command->WMax, c.wmax) << c.what;
    EXPECT_EQ(command->Forced, c.forced) << c.what;
    EXPECT_EQ(command->ForcedValue, c.forced_value) << c.what;
  }
}

TEST(PtcDeviceReaders, RegulatorsPumpsValvesAndOutputs) {
  // PID: field 4, the mode, clamped to a byte; the coefficients optional.
  auto pid = PtcReadPIDCommand(Body(4, {"1", nullptr, "2,5", nullptr, nullptr}));
  ASSERT_TRUE(pid);
  EXPECT_EQ(pid->ModeForced, 1);
  EXPECT_EQ(pid->P, 2.5);
  EXPECT_FALSE(pid->I);
  EXPECT_FALSE(pid->D);
  EXPECT_EQ(PtcReadPIDCommand(Body(4, {"900"}))->ModeForced, 255);
  EXPECT_FALSE(PtcReadPIDCommand(Body(5, {"1"})));  // no field 4
  EXPECT_FALSE(PtcReadPIDCommand(kCan + kCan + kCan + "1"));

  // Heating curve: field 7 as a whole number, the text cut to 255.
  const std::string long_text(300, 'c');
  auto curve = PtcReadCurveCommand(Body(7, {"3,7", nullptr, nullptr, "1", nullptr, nullptr,
                                            nullptr, "0", nullptr, nullptr, nullptr,
                                            long_text.c_str()}));
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->Offset, 3.0);
  EXPECT_EQ(curve->Reduced, true);
  EXPECT_EQ(curve->Stop, false);
  ASSERT_TRUE(curve->Coords);
  EXPECT_EQ(curve->Coords->size(), 255u);
  EXPECT_FALSE(PtcReadCurveCommand(Body(8, {"3"})));

  // Pump: field 19.
  EXPECT_EQ(PtcReadPumpCommand(Body(19, {"2"})), 2);
  EXPECT_FALSE(PtcReadPumpCommand(Body(18, {"2"})));

  // Valve: field 14; field 19 only when ended by a tab.
  auto valve = PtcReadValveCommand(Body(14, {"1", nullptr, nullptr, nullptr, nullptr, "7"}));
  ASSERT_TRUE(valve);
  EXPECT_TRUE(valve->Flag);
  EXPECT_EQ(valve->Number, 7);
  valve = PtcReadValveCommand(Body(14, {"0"}));
  ASSERT_TRUE(valve);
  EXPECT_FALSE(valve->Number);
  EXPECT_FALSE(PtcReadValveCommand(Body(13, {"1"})));

  // Chrono-proportional output: field 8, optional 10 and 12.
  auto duty = PtcReadDutyCommand(Body(8, {"40", nullptr, "1", nullptr, "60"}));
  ASSERT_TRUE(duty);
  EXPECT_EQ(duty->Value, 40);
  EXPECT_EQ(duty->Forced, true);
  EXPECT_EQ(duty->ForcedValue, 60);
  EXPECT_FALSE(PtcReadDutyCommand(Body(7, {"40"})));
}

class DeviceReflections : public outputs_test::OutputsFixture {
 protected:
  void SetUp() override {
    RegisterReflectionClasses();
    OutputsFixture::SetUp();
  }

  template <class Ptc>
  Ptc* Reflect(TNodRess* r, int32_t class_id, bool commandable = true) {
    Set(r, kRessPropPTClass, class_id);
    auto* ptc = NodCast<Ptc>(r->PTChild());
    if (ptc == nullptr) return nullptr;
    Set(ptc, kPtcPropSend, 1);
    TVODRecord on;
    MakeValueBoolean(on, commandable);
    ptc->SetValue(on);
    return ptc;
  }

  static ptc_test::TBuilt Describe(TNodPTC* ptc) {
    auto par = ptc_test::Build(*ptc);
    EXPECT_EQ(par.Cmd, kPTPAR);
    Answer(*ptc, kPTPAR, "1|");
    return par;
  }

  // The next value report, accepted.
  static std::string Value(TNodPTC* ptc) {
    const auto val = ptc_test::Build(*ptc);
    EXPECT_EQ(val.Cmd, kPTVAL);
    Answer(*ptc, kPTVAL, "1|");
    return val.Data;
  }

  static void Command(TNodPTC* ptc, int32_t id, std::string body, std::string date = {}) {
    const auto val = ptc_test::Build(*ptc);
    ASSERT_EQ(val.Cmd, kPTVAL);
    Answer(*ptc, kPTVAL, "1|" + date + "|", PTCKeyToText(id) + "|", std::move(body));
  }

  static int SlotOf(const TNodPTC* ptc, int32_t date) {
    for (int s = 2; s <= kPtcSlotMax; ++s) {
      if (ptc->Slots().Date(s) == date) return s;
    }
    return 0;
  }

  ptc_test::TFakeCustomer customer;
};

TEST_F(DeviceReflections, DigitalPointIsForcedRemotelyAndRunsAgainWhenLetGo) {
  auto* d = Make<TNodRessDigital>();
  ASSERT_NE(d, nullptr);
  auto* ptc = Reflect<TNodPTC_DigitalWForcage>(d, kClassIdPtcDigitalWForcage);
  ASSERT_NE(ptc, nullptr);
  EXPECT_EQ(ptc->PTInfo(), 13u | kPtcCommandableBit);
  Seconds(11);
  Describe(ptc);
  std::string val = Value(ptc);
  EXPECT_EQ(val.substr(0, 4), "1\t0\t") << val;  // the variable's kind, off
  // Forced to the on state (2).
  Command(ptc, 20, Body(4, {"1", nullptr, "2"}));
  EXPECT_EQ(ptc->CmdAck(), 20);
  Seconds(10);
  EXPECT_EQ(d->Manual(), 1);  // the point's own code for forced true
  EXPECT_TRUE(d->Value());
  Seconds(10);
  val = Value(ptc);
  EXPECT_EQ(val.substr(0, 5), "10\t1\t") << val;
  EXPECT_NE(val.find(kCan + "2\t" + kCan), std::string::npos) << val;
  // A forced point takes no command; let go on the station, it does.
  Command(ptc, 21, Body(4, {"0", nullptr, "0"}));
  EXPECT_EQ(ptc->CmdAck(), -21);
  Set(d, kDigPropManual, 0);
  Seconds(10);
  Value(ptc);
  // The value alone, automatic: it goes to the point's input.
  Command(ptc, 22, Body(4, {"1", nullptr, nullptr}));
  EXPECT_EQ(ptc->CmdAck(), 22);
  Seconds(10);
  EXPECT_EQ(d->Manual(), 0);
  EXPECT_TRUE(d->Value());
}

TEST_F(DeviceReflections, AnalogPointTakesThresholdsAndValueAtTheirDate) {
  auto* a = Make<TNodRessAnalog>();
  SetDouble(a, kAnaPropWMin, 5);
  SetDouble(a, kAnaPropWMax, 50);
  auto* ptc = Reflect<TNodPTC_AnalogWSeuils>(a, kClassIdPtcAnalogWSeuils);
  ASSERT_NE(ptc, nullptr);
  EXPECT_EQ(ptc->PTInfo(), 10u | kPtcCommandableBit);
  Seconds(11);  // the first exchange
  const std::string par = Describe(ptc).Data;
  // The value's three lines, the thresholds, then the two threshold
  // commands on one line.
  const std::string u6 = std::to_string(PtcFieldUnit(10, 6)), u7 = std::to_string(PtcFieldUnit(10, 7));
  EXPECT_NE(par.find("5,0\t" + std::to_string(PtcFieldUnit(10, 4)) + "\t" + kCan + "\t\r"),
            std::string::npos)
      << par;
  EXPECT_EQ(par.substr(par.size() - 2 * (u6.size() + 4)),
            kCan + u6 + "\t" + kCan + kCan + kCan + u7 + "\t" + kCan + kCan);
  std::string val = Value(ptc);
  EXPECT_EQ(val.substr(0, 2), "1\t");  // the variable's command kind
  EXPECT_NE(val.find("\t" + kCan + "5,0\t50,0\t" + kCan + kCan + "\r"), std::string::npos) << val;

  const int32_t due = UTCNow() + 60;
  Command(ptc, 31, Body(3, {"21", nullptr, nullptr, "10", "30"}), TimeToCompactText(due));
  EXPECT_EQ(ptc->CmdAck(), 31);
  const int slot = SlotOf(ptc, due);
  ASSERT_NE(slot, 0);
  EXPECT_EQ(ptc->CommandText(slot), "21&VPTF_WSeuilMin=10&VPTF_WSeuilMax=30");
  // A command without field 7 is refused before any slot is taken.
  Command(ptc, 32, Body(3, {"21", nullptr, nullptr, "10"}), TimeToCompactText(due + 5));
  EXPECT_EQ(ptc->CmdAck(), -32);
  EXPECT_EQ(ptc->Slots().CountPlanned(), 1);

  Seconds(40);
  EXPECT_EQ(a->Thresholds().Low, 5);
  Seconds(30);
  EXPECT_EQ(a->Thresholds().Low, 10);
  EXPECT_EQ(a->Thresholds().High, 30);
  EXPECT_EQ(a->Value(), 21);  // through its input, which nothing drives
  Seconds(10);
  val = Value(ptc);
  EXPECT_EQ(val.substr(0, 6), "1\t21,0") << val;
  EXPECT_NE(val.find("10,0\t30,0\t"), std::string::npos) << val;
}

TEST_F(DeviceReflections, ForcedAnalogKeepsTheForcingACommandLeavesOut) {
  auto* a = Make<TNodRessAnalog>();
  auto* ptc = Reflect<TNodPTC_AnalogWForcage>(a, kClassIdPtcAnalogWForcage);
  ASSERT_NE(ptc, nullptr);
  EXPECT_EQ(ptc->PTInfo() & 0xFFFF, 14u);
  SetDouble(a, kAnaPropManualVal, 33);
  Seconds(11);
  Describe(ptc);
  Value(ptc);
  // New thresholds without forcing fields: the forced value set on the
  // station stays (a fresh slot's zeros would have replaced it).
  Command(ptc, 41, Body(3, {"0", nullptr, nullptr, "2", "8", nullptr, nullptr}));
  EXPECT_EQ(ptc->CmdAck(), 41);
  Seconds(10);
  EXPECT_EQ(a->Thresholds().Low, 2);
  EXPECT_FALSE(a->Forced());
  EXPECT_EQ(a->ManualVal(), 33);
  // Forced to 42,5.
  Command(ptc, 40, Body(3, {"0", nullptr, nullptr, "1", "9", nullptr, "1", nullptr, "42,5"}));
  EXPECT_EQ(ptc->CmdAck(), 40);
  Seconds(10);
  EXPECT_TRUE(a->Forced());
  EXPECT_EQ(a->ManualVal(), 42.5);
  EXPECT_EQ(a->Value(), 42.5);
  Seconds(10);
  std::string val = Value(ptc);
  EXPECT_EQ(val.substr(0, 3), "10\t");  // the forced point's command kind
  EXPECT_NE(val.find("42,5\t" + kCan + "1\t" + kCan + "\r"), std::string::npos) << val;
  // A point forced takes no remote command while its command kind is 10.
  Command(ptc, 42, Body(3, {"0", nullptr, nullptr, "1", "9", nullptr, "0", nullptr, "0"}));
  EXPECT_EQ(ptc->CmdAck(), -42);
  Seconds(10);
  EXPECT_TRUE(a->Forced());
}

TEST_F(DeviceReflections, PIDRegulationReportsAndTakesItsSettings) {
  auto* pid = Make<TNodRessPID>();
  // A valve reflection is not a plain regulation's.
  Set(pid, kRessPropPTClass, kClassIdPtcPIDSVA);
  EXPECT_EQ(pid->PTClass(), 0);
  auto* ptc = Reflect<TNodPTC_PID>(pid, kClassIdPtcPID);
  ASSERT_NE(ptc, nullptr);
  EXPECT_EQ(ptc->PTInfo(), 16u | kPtcCommandableBit);
  Seconds(11);
  const std::string par = Describe(ptc).Data;
  EXPECT_NE(par.find("\r4\t" + std::to_string(PtcFieldUnit(16, 2)) + "\t" + kCan +
                     "P (Gain)|PI (Gain)|PID (Gain)|P (Proportional band)|PI (Proportional "
                     "band)|PID (Proportional band)\t\r"),
            std::string::npos)
      << par;
  std::string val = Value(ptc);
  // Mode, measure, kind 4, forced closed (0), P 20, I 120, D 1.
  EXPECT_NE(val.find("\t4\t0\t" + kCan + "20\t" + kCan + "120\t" + kCan + "1\t" + kCan + "\r"),
            std::string::npos)
      << val;

  // Automatic with a gain of 2,5; I and D left out keep theirs.
  Command(ptc, 50, Body(4, {"1", nullptr, "2,5", nullptr, nullptr, nullptr, nullptr}));
  EXPECT_EQ(ptc->CmdAck(), 50);
  Seconds(10);
  EXPECT_EQ(pid->Manual(), kPidAutomatic);
  EXPECT_EQ(pid->Regulator().CoefP, 2.5);
  EXPECT_EQ(pid->Regulator().CoefI, 120);
  EXPECT_EQ(pid->Regulator().CoefD, 1);
  Seconds(10);  // the next exchange reports them
  val = Value(ptc);
  EXPECT_NE(val.find("\t1\t" + kCan + "2,5\t" + kCan + "120\t"), std::string::npos) << val;
  // A mode the regulation does not have changes nothing.
  Command(ptc, 51, Body(4, {"9"}));
  EXPECT_EQ(ptc->CmdAck(), 51);
  Seconds(10);
  EXPECT_EQ(pid->Manual(), kPidAutomatic);
}

TEST_F(DeviceReflections, ValveRegulationReportsItsOutputs) {
  auto* sva = Make<TNodRess_PID_SVA>();
  auto* ptc = Reflect<TNodPTC_PIDSVA>(sva, kClassIdPtcPIDSVA);
  ASSERT_NE(ptc, nullptr);
  EXPECT_EQ(ptc->PTInfo() & 0xFFFF, 17u);
  Seconds(11);
  const std::string par = Describe(ptc).Data;
  const std::string u11 = std::to_string(PtcFieldUnit(17, 11));
  EXPECT_NE(par.find(std::string(sva->CloseOut() ? "1" : "0") + "\t" + u11 + "\t" + kCan + "\t\r"),
            std::string::npos)
      << par;
  const std::string val = Value(ptc);
  // Open, then Close, end the value line.
  const std::string tail = std::string(sva->OpenOut() ? "1" : "0") + "\t" +
                           (sva->CloseOut() ? "1" : "0") + "\t\r";
  EXPECT_EQ(val.substr(val.size() - tail.size()), tail) << val;
}

TEST_F(DeviceReflections, ChronoProportionalOutputIsForcedRemotely) {
  RegisterTavelPointClasses();
  auto* docp = Make<TNodRessTavelDOCP>();
  ASSERT_NE(docp, nullptr);
  auto* ptc = Reflect<TNodPTC_TavelDOCP>(docp, kClassIdPtcTavelDOCP);
  ASSERT_NE(ptc, nullptr);
  // Without its module the output does not cycle here: the exchange is
  // called as its cycle would.
  docp->PTCKind();
  Describe(ptc);
  std::string val = Value(ptc);
  EXPECT_NE(val.find("0\t" + kCan + "0\t" + kCan + "\r"), std::string::npos) << val;
  Command(ptc, 60, Body(8, {"30", nullptr, "1", nullptr, "75"}));
  EXPECT_EQ(ptc->CmdAck(), 60);
  docp->PTCKind();
  TVODRecord rec;
  ASSERT_TRUE(docp->GetProperty(kTavelDOCPPropManual, rec));
  EXPECT_EQ(ValueAsLong(rec), 1);
  ASSERT_TRUE(docp->GetProperty(kTavelDOCPPropManualVal, rec));
  EXPECT_EQ(ValueAsLong(rec), 75);
  docp->PTCKind();
  val = Value(ptc);
  EXPECT_NE(val.find("75\t" + kCan + "1\t" + kCan + "\r"), std::string::npos) << val;
}

TEST_F(DeviceReflections, RemoteSiteReportsItsLinkAndRefusesCommands) {
  auto* site = Make<TNodRessIESite>();
  ASSERT_NE(site, nullptr);
  auto* ptc = Reflect<TNodPTC_Site>(site, kClassIdPtcSite);
  ASSERT_NE(ptc, nullptr);
  // Not commandable, whatever is asked.
  EXPECT_FALSE(ptc->Commandable());
  EXPECT_EQ(ptc->PTInfo(), 21u);
  Seconds(11);
  const std::string par = Describe(ptc).Data;
  EXPECT_EQ(par.substr(par.size() - 2), "\r\r");  // one more CR ends it
  Value(ptc);
  site->ExchangeDone();
  site->ExchangeDone();
  Seconds(10);
  EXPECT_TRUE(Ask(*ptc, kVepEvFollowUp));
  const std::string val = Value(ptc);
  const std::string when = TimeToCompactText(LocalToUTC(site->DateExchange()));
  EXPECT_NE(val.find("\t1\t" + when + "\t2\t"), std::string::npos) << val;
  Command(ptc, 70, Body(1, {"1", "1", "1"}));
  EXPECT_EQ(ptc->CmdAck(), -70);
}

TEST_F(DeviceReflections, HeatingCurvePumpAndValveOnAStandInDevice) {
  auto* dev = NodCast<TDeviceRess>(NewRess(TDeviceRess::StaticClass()));
  ASSERT_NE(dev, nullptr);

  // Heating curve: a planned command; what it leaves out keeps the curve's.
  dev->curve.Reduced = true;
  dev->coords = "-10:70;20:25";
  auto* ccc = Reflect<TNodPTC_CCC>(dev, kClassIdPtcCCC);
  ASSERT_NE(ccc, nullptr);
  Seconds(11);
  const std::string par = Describe(ccc).Data;
  EXPECT_NE(par.find("-10:70;20:25\t"), std::string::npos) << par;
  std::string val = Value(ccc);
  EXPECT_NE(val.find("\t1\t" + kCan + "0\t"), std::string::npos) << val;  // reduced, not stopped
  const int32_t due = UTCNow() + 30;
  Command(ccc, 80, Body(7, {"-3", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "1"}),
          TimeToCompactText(due));
  EXPECT_EQ(ccc->CmdAck(), 80);
  Seconds(40);
  ASSERT_EQ(dev->curves.size(), 1u);
  EXPECT_EQ(dev->curves[0].RedOffset, -3);
  EXPECT_TRUE(dev->curves[0].Reduced);
  EXPECT_TRUE(dev->curves[0].Stop);
  EXPECT_EQ(dev->curves[0].CoordCons, "-10:70;20:25");
  // Its 366-byte payload comes back from the stored command state.
  Command(ccc, 81, Body(7, {"2"}), TimeToCompactText(due + 600));
  TVODRecord stored;
  ASSERT_TRUE(ccc->GetProperty(kPtcPropData, stored));
  EXPECT_EQ(ValueAsBLOB(stored)->View().size(), 8u + 8 * 100 + 366 * 100);

  // Pump: field 19 sets the manual mode; the grid shows the number.
  Set(dev, kRessPropPTClass, kClassIdPtcPump);
  auto* pump = NodCast<TNodPTC_Pump>(dev->PTChild());
  ASSERT_NE(pump, nullptr);
  Set(pump, kPtcPropSend, 1);
  TVODRecord on;
  MakeValueBoolean(on, true);
  pump->SetValue(on);
  dev->pump.Run = dev->pump.Run2 = true;
  dev->pump.Count2 = 17;
  Seconds(10);
  Describe(pump);
  val = Value(pump);
  EXPECT_EQ(val.substr(val.find('\t') + 1, 14), "1\t0\t1\t0\t0\t0\t0\t");
  EXPECT_NE(val.find("\t17\t"), std::string::npos) << val;
  Command(pump, 90, Body(19, {"2"}), TimeToCompactText(UTCNow() + 1000));
  const int slot = SlotOf(pump, UTCNow() + 1000);
  ASSERT_NE(slot, 0);
  EXPECT_EQ(pump->CommandText(slot), "2");
  Command(pump, 91, Body(19, {"1"}));
  Seconds(10);
  ASSERT_EQ(dev->pumps.size(), 1u);
  EXPECT_EQ(dev->pumps[0], 1);

  // Valve: without field 19 the slot keeps the number it held.
  Set(dev, kRessPropPTClass, kClassIdPtcValve);
  auto* valve = NodCast<TNodPTC_Valve>(dev->PTChild());
  ASSERT_NE(valve, nullptr);
  Set(valve, kPtcPropSend, 1);
  valve->SetValue(on);
  Seconds(10);
  Describe(valve);
  Value(valve);
  const int32_t at = UTCNow() + 500;
  Command(valve, 100, Body(14, {"0", nullptr, nullptr, nullptr, nullptr, "7"}),
          TimeToCompactText(at));
  const int vslot = SlotOf(valve, at);
  ASSERT_NE(vslot, 0);
  EXPECT_EQ(valve->CommandText(vslot), "7&False");
  Command(valve, 100, Body(14, {"1"}), TimeToCompactText(at));  // same date, same id
  EXPECT_EQ(valve->CmdAck(), 100);
  EXPECT_EQ(SlotOf(valve, at), vslot);
  EXPECT_EQ(valve->CommandText(vslot), "7&True");
  Seconds(510);
  ASSERT_EQ(dev->valves.size(), 1u);
  EXPECT_TRUE(dev->valves[0].Flag);
  EXPECT_EQ(dev->valves[0].Number, 7);
}

}  // namespace
