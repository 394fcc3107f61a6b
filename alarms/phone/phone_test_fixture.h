// The fixture of the telephone dial-out's tests: the simulated lines
// (phone_test_lines.h), a telephone agent of protocol 2, and the fixture
// over the telegestion core's test tree with a hardware and a resource
// folder for the lines.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alarms/core/alarm_test_fixture.h"
#include "alarms/phone/modem_lines.h"
#include "alarms/phone/phone_test_lines.h"
#include "alarms/phone/phone_agent.h"
#include "kernel/host/result_codes.h"
#include "tree/groups/node_set.h"

namespace phone_test {

using namespace alarm_test;

class TTestPhoneAgent : public TNodAgentTARTC {
  BRIXY_NOD_CLASS(TTestPhoneAgent)

 public:
  static void Describe(TNodDescriptor& d) {
    NodDescribeEx(d, kVtBoolean, 994, kIconNode, kTextTeleTestAgentLabel);
  }
  void Action(int action) override {
    TNodAgentTARTC::Action(action);
    if (action == kActCreate) protocol_ = 2;
  }
  // The code of every failure, as the action records it.
  void ActionStateChanged(TATAction& action, uint8_t state) override {
    if (state == kActionError) failures.push_back(action.Result());
  }

  std::vector<uint8_t> failures;

 protected:
  TTestPhoneAgent() = default;
};

inline BRIXY_NOD_CLASS_DEFINE(TTestPhoneAgent, TNodAgentTARTC)

// An action whose agent chooses its lines in a set.
class TSetAction : public TATActionTeleAlarmRTC {
 public:
  TSetAction(TNodTeleAgent* agent, TNodPropUserDiffArg* entry, TNod* user, const TNodSet* set)
      : TATActionTeleAlarmRTC(agent, entry, user), set_(set) {}
  const TNodSet* ModemSet() const override { return set_; }

 private:
  const TNodSet* set_;
};

class PhoneFixture : public AlarmFixture {
 protected:
  void SetUp() override {
    RegisterNodClass(TTestModemLine::StaticClass());
    RegisterAgentClass(TTestPhoneAgent::StaticClass());
    AlarmFixture::SetUp();
    SetModemLines(&fake);
    fake.hardware = root->AddChild(TNodFolder::StaticClass(), "Net", true);
    fake.resources = root->AddChild(TNodFolder::StaticClass(), "Ress", true);
    agent = static_cast<TTestPhoneAgent*>(folder->NewAgent(TTestPhoneAgent::StaticClass()));
    ASSERT_NE(agent, nullptr);
    agent->PropertyNode(kPhoneAgentPropPhoneNumber)->SetText("0140506070");
    agent->SetBoolean(true);
    user = NewUser("Bob", nullptr);  // bound to no agent: the tests queue by hand
  }
  void TearDown() override {
    SetModemLines(nullptr);
    AlarmFixture::TearDown();
  }
  TNod* AddLine(TNod* under, const char* name) {
    TNod* line = under->AddChild(TTestModemLine::StaticClass(), name, true);
    fake.lines[line];
    return line;
  }
  TATActionTeleAlarmRTC* Queue(const TNodSet* set = nullptr) {
    std::unique_ptr<TATActionTeleAlarmRTC> a;
    if (set != nullptr) {
      a = std::make_unique<TSetAction>(agent, Entry(user), user, set);
    } else {
      a = std::make_unique<TATActionTeleAlarmRTC>(agent, Entry(user), user);
    }
    return static_cast<TATActionTeleAlarmRTC*>(QueueTeleAction(std::move(a)));
  }
  void SetAgentLong(int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    agent->SetProperty(index, rec);
  }

  TFakeLines fake;
  TTestPhoneAgent* agent = nullptr;
  TNodUser* user = nullptr;
};

}  // namespace phone_test
