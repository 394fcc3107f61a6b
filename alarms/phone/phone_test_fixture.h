// Simulated modem lines for the tests of the telephone dial-out: a test
// line class, lines that answer or not at once (TFakeLines, put in place of
// the modem networks), a telephone agent of protocol 2, and the fixture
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
#include "alarms/phone/phone_agent.h"
#include "kernel/host/result_codes.h"
#include "tree/groups/node_set.h"

namespace phone_test {

using namespace alarm_test;

// A modem line of the tests.
class TTestModemLine : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TTestModemLine)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBoolean, 993, kIconNode, 0); }

 protected:
  TTestModemLine() = default;
};

inline BRIXY_NOD_CLASS_DEFINE(TTestModemLine, TNodVarBoolean)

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

// What the far end does with a call.
enum class Far { kAnswer, kNoAnswer };

// Lines that dial at once: an answering far end connects on the next look.
class TFakeLines : public TModemLines {
 public:
  struct Line {
    bool ready = true;
    bool connected = false;
    bool calling = false;
    Far far = Far::kAnswer;
    std::vector<std::string> dialled;
    int ends = 0;
  };
  const TNodClass& LineClass() override { return TTestModemLine::StaticClass(); }
  TNod* HardwareTree() override { return hardware; }
  TNod* ResourceTree() override { return resources; }
  bool IsReady(TNod& l) override { return lines[&l].ready && !lines[&l].calling; }
  bool HasDriver(TNod&) override { return true; }
  bool HasDataLink(TNod&) override { return true; }
  void StartCall(TNod& l, const TCnxRequest& request) override {
    Line& line = lines[&l];
    line.dialled.push_back(request.Phone);
    line.calling = true;
    line.connected = line.far == Far::kAnswer;
  }
  bool CallState(TNod& l, uint8_t& status, uint8_t& result) override {
    const Line& line = lines[&l];
    status = line.calling && line.far == Far::kAnswer ? 1 : 0;
    result = line.far == Far::kAnswer ? 0 : 9;
    return true;
  }
  bool IsConnected(TNod& l) override { return lines[&l].connected; }
  void EndCall(TNod& l, uint8_t) override {
    Line& line = lines[&l];
    line.calling = false;
    line.connected = false;
    ++line.ends;
  }

  TNod* hardware = nullptr;
  TNod* resources = nullptr;
  std::map<TNod*, Line> lines;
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
