// The user-defined, script and script-driver resources in a station tree on
// the injected clock, driven by scheduler passes only.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kernel/lib/buffer.h"
#include "logic/blocks/script_node.h"
#include "logic/scripted/diy_resource.h"
#include "logic/scripted/script_driver_resource.h"
#include "logic/scripted/script_vca_resource.h"
#include "logic/scripted/scripted_ids.h"
#include "logic/scripted/scripted_test_fixture.h"
#include "tree/values/pins.h"

namespace scripted_test {
namespace {

class ScriptedScenario : public ScriptedFixture {};

// The pins feed the resource's state on its next cycle.
TEST_F(ScriptedScenario, DIYPinsFeedTheResource) {
  Run(3500);  // resources wait for 3 s of uptime
  auto* diy = tree.New<TNodRessDIY>();
  ASSERT_NE(diy, nullptr);
  struct Case {
    const char* name;
    int32_t pin;
    bool value;
    bool fault, synchro, witness;
  };
  const Case cases[] = {
      {"fault", kDIYPropInFault, true, true, false, false},
      {"synchro", kDIYPropInSynchro, true, true, true, false},
      {"witness", kDIYPropInWitness, true, true, true, true},
      {"fault off", kDIYPropInFault, false, false, true, true},
      {"witness off", kDIYPropInWitness, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetB(diy, c.pin, c.value);
    Run(200);
    EXPECT_EQ(diy->Fault(), c.fault);
    EXPECT_EQ(diy->Synchro(), c.synchro);
    EXPECT_EQ(diy->Witness(), c.witness);
  }
  // An unlinked InStatus takes an output text (not a raw one) as status.
  diy->WriteOutputText(false, "abc");
  diy->WriteOutputText(true, "raw");
  Run(200);
  EXPECT_EQ(diy->StatusText(), "abc");
  EXPECT_EQ(diy->ValueText(), "abc");
  EXPECT_EQ(Text(diy, kDIYPropStatus), "abc");
  // The status is cut to 255 characters.
  diy->WriteOutputText(false, std::string(300, 's'));
  Run(200);
  EXPECT_EQ(diy->StatusText().size(), 255u);
  // Written as a property, the status takes a text only, cut the same way.
  TVODRecord number;
  MakeValueLong(number, 12);
  EXPECT_FALSE(diy->SetProperty(kDIYPropStatus, number));
  EXPECT_EQ(diy->StatusText().size(), 255u);
  TVODRecord text;
  MakeValueString(text, std::string(256, 't'));
  EXPECT_TRUE(diy->SetProperty(kDIYPropStatus, text));
  EXPECT_EQ(diy->StatusText(), std::string(255, 't'));
}

// The task runs one step per cycle, and none during the first 5 s of
// uptime, while the DIY part already works.
TEST_F(ScriptedScenario, ScriptStepsWaitForFiveSecondsOfUptime) {
  Run(3200);
  auto* res = tree.New<TNodRessScript>();
  ASSERT_NE(res, nullptr);
  ASSERT_NE(res->Task(), nullptr);
  SetScript(res->Task(), "VAR Analog N\rOUT Analog Steps\rMyN = MyN + 1\r.Steps = .Steps + 1");
  TNod* steps = res->ChildByName("Steps");  // a task's pins are its resource's
  ASSERT_NE(steps, nullptr);
  SetB(res, kDIYPropInFault, true);
  Run(2700);  // 5.9 s of uptime
  EXPECT_TRUE(res->Fault());
  EXPECT_EQ(steps->AsDouble(), 0.0);
  Run(300);
  const double after = steps->AsDouble();
  EXPECT_GT(after, 0.0);
  Run(500);
  EXPECT_EQ(steps->AsDouble(), after + 5);  // one step a cycle
}

// Without a record table (none registered here) the record-table script
// resource is in fault, its witness follows, and a step stores nothing; its
// StepTime pin and the task's own pins stay apart.
TEST_F(ScriptedScenario, RecordTableResourceWithoutTable) {
  Run(3200);
  auto* res = tree.New<TNodRessScriptVCA>();
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->InStatus(), nullptr);  // suppressed
  EXPECT_EQ(res->PropertyNode(kDIYPropInWitness), nullptr);
  SetScript(res->Task(), "OUT Analog Level\r.Level = 3");
  ASSERT_NE(res->PropertyNode(kVCAPropStepTime), nullptr);
  SetS(res, kVCAPropStepTime, "20261215100000");
  Run(3000);
  EXPECT_EQ(res->VCAChild(), nullptr);
  EXPECT_TRUE(res->Fault());
  EXPECT_TRUE(res->Witness());
  EXPECT_EQ(res->StepCount(), 0);
  ASSERT_NE(res->ChildByName("Level"), nullptr);
  EXPECT_EQ(res->ChildByName("Level")->AsDouble(), 3.0);
}

class ScriptDriverScenario : public ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    Run(3200);
    driver = tree.New<TNodRessScriptDriver>();
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(driver->RxBuffer(), nullptr);
  }
  std::string Rx() { return std::string(driver->RxBuffer()->View()); }

  TNodRessScriptDriver* driver = nullptr;
};

// What reaches the receive buffer, with and without screening; every byte
// read is consumed, screened or not.
TEST_F(ScriptDriverScenario, ReceptionScreening) {
  struct Case {
    bool strip;
    std::string in;
    std::string kept;
  };
  const Case cases[] = {
      {false, std::string("a\0\n\x1b\t\rz", 7), std::string("a\0\n\x1b\t\rz", 7)},
      {true, std::string("a\0\n\x1b\t\rz\xe9", 8), "a\t\rz\xe9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strip);
    SetB(driver, kDrvPropRxStrip, c.strip);
    TBuffer in;
    in.AppendStr(c.in);
    EXPECT_EQ(driver->ReceiveData(in), kComOk);
    EXPECT_EQ(in.Count(), 0u);
    EXPECT_EQ(Rx(), c.kept);
    EXPECT_EQ(driver->Task()->Channel().LineEnd, c.strip ? 13 : 0);
  }
}

// Bytes beyond the receive buffer's room wait in the link's input; a new
// size discards what the buffer held; a stopped driver takes nothing.
TEST_F(ScriptDriverScenario, RoomSizesAndStop) {
  SetL(driver, kDrvPropRxSize, 5);  // clamped to 100
  EXPECT_EQ(driver->RxSize(), kDrvBufferMin);
  const uint32_t room = driver->RxBuffer()->FreeSpace();
  TBuffer in;
  in.AppendStr(std::string(room + 30, 'x'));
  EXPECT_EQ(driver->ReceiveData(in), kComOk);
  EXPECT_EQ(in.Count(), 30u);
  EXPECT_EQ(driver->RxBuffer()->Count(), room);

  SetL(driver, kDrvPropRxSize, 2000);
  EXPECT_EQ(driver->RxBuffer()->Count(), 0u);
  EXPECT_EQ(driver->Task()->Channel().Rx, driver->RxBuffer());

  SetL(driver, kDrvPropTxSize, 99999999);
  EXPECT_EQ(driver->TxSize(), kDrvBufferMax);

  driver->ApplyAction(kActStop);
  EXPECT_EQ(driver->RxBuffer(), nullptr);
  EXPECT_FALSE(driver->Task()->Channel().Active);
  EXPECT_EQ(driver->ReceiveData(in), kComErrorMemory);
  EXPECT_EQ(in.Count(), 30u);
}

// The task sees the link connected while the session called in less than
// 3 s ago; its Disconnect stops the session once what it wrote went out.
TEST_F(ScriptDriverScenario, ConnectedFlagAndDisconnect) {
  SetScript(driver->Task(), "IF Connected\rTxString('up')\rDisconnect\rEND");
  Run(3000);  // past the first 6 s of uptime
  TBuffer* out = nullptr;
  EXPECT_TRUE(driver->TransmitData(out));
  EXPECT_EQ(out, driver->TxBuffer());
  EXPECT_TRUE(driver->TxBuffer()->Count() == 0);
  Run(200);  // the cycle marks it connected; the next step writes and hangs up
  EXPECT_EQ(std::string(driver->TxBuffer()->View()).substr(0, 2), "up");
  EXPECT_TRUE(driver->TransmitData(out));  // "up" goes out first
  driver->TxBuffer()->Clear();             // (the channel took it)
  EXPECT_FALSE(driver->TransmitData(out));
  EXPECT_TRUE(driver->TransmitData(out));  // the request was used up
  Run(3500);
  EXPECT_FALSE(driver->Task()->Channel().Connected);
}

// A script with many pins: none takes the number of one of the resource's
// own properties (a 17th input at 43 would have been TxSize, and its change
// would have emptied the receive buffer), and no input shares a number with
// an output.
TEST_F(ScriptDriverScenario, ScriptPinsStandClearOfTheResourceProperties) {
  std::string source;
  for (int i = 1; i <= 20; ++i) {
    source += "IN Analog I" + std::to_string(i) + "\rOUT Analog O" + std::to_string(i) + "\r";
  }
  SetScript(driver->Task(), source);
  TBuffer in;
  in.AppendStr("kept");
  ASSERT_EQ(driver->ReceiveData(in), kComOk);
  std::set<int32_t> seen;
  for (int i = 1; i <= 20; ++i) {
    for (const char* prefix : {"I", "O"}) {
      TNod* pin = driver->ChildByName(prefix + std::to_string(i));
      ASSERT_NE(pin, nullptr);
      const int32_t index = pin->PropertyIndex();
      EXPECT_GE(index, kScriptPinFirstIn);
      EXPECT_TRUE(seen.insert(index).second) << index;
      EXPECT_EQ(driver->PropertyNode(index), pin);
      SetL(driver, index, 7);  // the change reaches the resource
    }
  }
  for (int32_t own :
       std::initializer_list<int32_t>{kRessPropWUpDelay, kRessPropStatusID, kDrvPropConnexion,
                                      kDrvPropRxSize, kDrvPropTxSize, kDrvPropRxStrip}) {
    TNod* node = driver->PropertyNode(own);
    EXPECT_TRUE(node == nullptr || seen.count(node->PropertyIndex()) == 0) << own;
  }
  EXPECT_EQ(Rx(), "kept");
  EXPECT_EQ(driver->TxSize(), 200);
}

}  // namespace
}  // namespace scripted_test
