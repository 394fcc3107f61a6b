// For the tests of the agent resource: a resource that watches test
// agents, and an agent of another class than the one it wants.
#pragma once

#include "alarms/core/tele_resource.h"
#include "alarms/core/test_alarm_agent.h"
#include "resources/ress_registry.h"
#include "tree/core/class_registry.h"

namespace alarm_test {

inline constexpr int32_t kClassIdTestAgentRess = 991;
inline constexpr int32_t kClassIdOtherAgent = 992;

class TTestAgentRess : public TNodRessTelegestion {
  BRIXY_NOD_CLASS(TTestAgentRess)

 public:
  static void Describe(TNodDescriptor& d) {
    NodDescribeEx(d, kVtBoolean, kClassIdTestAgentRess, kIconRess, 0);
  }
  void Action(int action) override {
    if (action == kActCreate) wanted_class_ = &TTestAlarmAgent::StaticClass();
    TNodRessTelegestion::Action(action);
  }

 protected:
  TTestAgentRess() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TTestAgentRess, TNodRessTelegestion)

    class TOtherAgent : public TNodAgentTelegestion {
  BRIXY_NOD_CLASS(TOtherAgent)

 public:
  static void Describe(TNodDescriptor& d) {
    NodDescribeEx(d, kVtBoolean, kClassIdOtherAgent, kIconNode, 0);
  }

 protected:
  TOtherAgent() = default;
};
inline BRIXY_NOD_CLASS_DEFINE(TOtherAgent, TNodAgentTelegestion)

    inline void RegisterAgentRessTestClasses() {
  RegisterResourcesCoreClasses();
  RegisterNodClass(TTestAgentRess::StaticClass());
  RegisterAgentClass(TOtherAgent::StaticClass());
}

}  // namespace alarm_test
