// An alarm agent whose delivery the test decides, for the tests and the
// bench of the telegestion core: the folder, the queue, the users and the
// journal are the real ones; only the delivery (what a mail or a call would
// do) is the test's.
//
// Its action, on its first step and on each retry, starts and takes the
// next outcome from the agent's list: 0 delivers (transmitted, confirmed,
// the user's cursors raised to the event), another code fails with it; with
// the list empty the delivery is under way and waits (state 2) until the
// test adds an outcome. A failure whose shown result is 13 retries on the
// following step, as the real agents do. In a station the test drives from
// a browser (ParamDecides), the entry's "Param" decides instead: "ok"
// delivers, any other text is refused (12), an empty one waits.
#pragma once

#include <deque>
#include <memory>

#include "alarms/core/alarm_agent.h"
#include "alarms/core/alarms_texts.h"
#include "links/core/tele_action.h"
#include "tree/journal/jrnl_event.h"
#include "tree/users/user.h"

namespace alarm_test {

inline constexpr int32_t kClassIdTestAgent = 990;
inline constexpr uint32_t kPictTestAgentPage = 2925601;  // a letter

inline bool& ParamDecides() {
  static bool decides = false;
  return decides;
}

class TTestAlarmAgent : public TNodAgentTeleAlarm {
  BRIXY_NOD_CLASS(TTestAlarmAgent)

 public:
  static void Describe(TNodDescriptor& d) {
    NodDescribeEx(d, kVtBoolean, kClassIdTestAgent, kIconNode, kTextTeleTestAgentLabel);
  }
  void Action(int action) override {
    if (action == kActCreate) page_picture_ = kPictTestAgentPage;
    TNodAgentTeleAlarm::Action(action);
  }
  void CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) override;
  void NoEvent(TNodUser&, TNodPropUserDiffArg&, const JrnlEvent&) override { ++no_event; }
  bool UsesParam() const override { return true; }
  uint64_t KindSet() const override { return kinds; }

  // The outcome of the next attempt; nothing while the list is empty.
  bool TakeOutcome(uint8_t& code) {
    if (outcomes.empty()) return false;
    code = outcomes.front();
    outcomes.pop_front();
    return true;
  }

  std::deque<uint8_t> outcomes;
  int created = 0;
  int no_event = 0;
  int32_t last_event = 0;
  uint64_t kinds = 0;

 protected:
  TTestAlarmAgent() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestAlarmAgent, TNodAgentTeleAlarm)

    class TTestDelivery : public TATAction {
 public:
  TTestDelivery(TTestAlarmAgent* agent, TNodPropUserDiffArg* entry, TNodUser* user,
                int32_t event_id)
      : TATAction(agent, entry, user), event_id_(event_id) {}

  void Execute() override {
    ++steps;
    switch (State()) {
      case kActionWaitCall:
      case kActionWaitRetry:
        Start();
        [[fallthrough]];
      case kActionInit:
        Deliver();
        break;
      case kActionError:
        if (Result() == uint8_t(kComTimeOut)) Retry();
        break;
      default:
        break;
    }
  }
  int32_t EventId() const { return event_id_; }
  int steps = 0;

 private:
  void Deliver() {
    auto* agent = static_cast<TTestAlarmAgent*>(Agent());
    uint8_t code = 0;
    if (agent == nullptr) return;
    if (!agent->TakeOutcome(code)) {
      const std::string param = EntryParam();
      if (!ParamDecides() || param.empty()) return;
      code = param == "ok" ? 0 : uint8_t(kComRefused);
    }
    if (code != 0) {
      Fail(code, "refused");
      return;
    }
    Transmitted();
    Confirmed();
    if (auto* user = NodCast<TNodUser>(Recipient())) user->RaiseEventCursors(event_id_);
  }

  int32_t event_id_;
};

inline void TTestAlarmAgent::CreateAction(TNodUser& user, TNodPropUserDiffArg& entry,
                                          const JrnlEvent& event) {
  ++created;
  last_event = event.EventID;
  QueueTeleAction(std::make_unique<TTestDelivery>(this, &entry, &user, event.EventID));
}

}  // namespace alarm_test
