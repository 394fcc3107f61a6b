// A station tree for the tests and the bench of the telegestion core, on a
// manual clock: the users folder, the attribute groups, a RAM journal and
// the telegestion folder with test agents, started; scheduler passes on
// simulated time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "alarms/core/alarm_services.h"
#include "alarms/core/tele_folder.h"
#include "alarms/core/tele_pages.h"
#include "alarms/core/test_alarm_agent.h"
#include "kernel/lib/clock.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_registry.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"
#include "web/pages/journal_test_links.h"

namespace alarm_test {

inline void RegisterAlarmTestClasses() {
  RegisterTypedPropertyClasses();
  RegisterVariableClasses();
  RegisterLinkClasses();
  RegisterUserClasses();
  RegisterTreeGroupsClasses();
  RegisterTreeJournalClasses();
  RegisterAlarmServices();
  RegisterNodClass(TNodFolderTelegestion::StaticClass());
  RegisterAgentClass(TTestAlarmAgent::StaticClass());
}

// The tree: "User", "Attribute", "JRNL", "Telegestion", and "Pump", the
// source of the events. Build() makes it (false when it could not).
class TAlarmTestTree {
 public:
  bool Build() {
    RegisterAlarmTestClasses();
    SetJrnlLinks(&links);
    KernelClock().SetSource(&clock);
    ClockInit();
    ClockTick();
    root = TNodRoot::CreateRoot();
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", false));
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", false);
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", false));
    folder = NodCast<TNodFolderTelegestion>(
        root->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", false));
    source = root->AddChild(TNodFolder::StaticClass(), "Pump", false);
    root->ApplyAction(kActStart);
    root->AssignMissingIDs();
    if (folder == nullptr || TeleActionFolder() != folder) return false;
    RunSecs(10);  // the journal's first run
    return true;
  }
  void Free() {
    root.reset();
    SetJrnlLinks(nullptr);
    KernelClock().SetSource(nullptr);
  }

  // Scheduler passes 10 ms apart for that long.
  void RunMs(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 10) {
      clock.Advance(10);
      ClockTick();
      root->RunTasks();
    }
  }
  void RunSecs(int32_t secs) { RunMs(int64_t(secs) * 1000); }
  // Passes until the condition holds, at most secs of simulated time.
  template <class F>
  bool RunUntil(F done, int32_t secs = 30) {
    for (int64_t t = 0; t < int64_t(secs) * 1000; t += 10) {
      if (done()) return true;
      RunMs(10);
    }
    return done();
  }

  TTestAlarmAgent* NewAgent(bool enabled = true) {
    auto* agent = static_cast<TTestAlarmAgent*>(folder->NewAgent(TTestAlarmAgent::StaticClass()));
    if (agent != nullptr) agent->SetBoolean(enabled);
    return agent;
  }
  // A user receiving group 1, its first entry active and bound to agent.
  TNodUser* NewUser(std::string_view name, TNod* agent) {
    TNodUser* user = users->GetOrCreateUser(name, kUserLevelUser, false);
    if (user == nullptr) return nullptr;
    user->PropertyNode(kUserPropGroupDiff)->SetText("1;");
    Bind(user, agent);
    TVODRecord rec;
    MakeValueSmall(rec, 2);  // priority rotation: entry 1 of 1 is active
    user->SetProperty(kUserPropDiffType, rec);
    user->SelectDiffArg();
    RunMs(20);  // the alias announces its new target on its next pass
    return user;
  }
  static TNodPropUserDiffArg* Entry(TNodUser* user) { return user->DiffArg(1); }
  static void Bind(TNodUser* user, TNod* agent) {
    auto* alias = NodCast<TNodAliasTeleAgent>(Entry(user)->PropertyNode(1));
    if (alias == nullptr) return;
    alias->SetTargetPath(agent != nullptr ? agent->FullPath() : std::string());
  }
  // An alarm of the pump in group 1, to broadcast, dated age seconds ago.
  int32_t AddEvent(std::string_view status, int32_t age = 0) {
    JrnlEvent ev;
    ev.StatusText = status;
    ev.EventType = kJrnlAppear;
    ev.Equipment = -1;
    ev.Diffuse = 1;
    if (age != 0) ev.OriginDate = uint32_t(LocalNow() - age);
    JrnlSetInclude(ev.Groups, 1, true);
    jrnl->AddEvent(source, ev);
    RunMs(20);  // the journal takes it on its next run
    return jrnl->LastId();
  }
  static TTestDelivery* Delivery(TATAction* a) { return dynamic_cast<TTestDelivery*>(a); }
  TATAction* ActionOf(const TNod* agent, const TNod* user) const {
    return folder->FindAction(agent, user);
  }

  TManualClockSource clock;
  journal_test::TUserGroupJrnlLinks links{20};
  TNodRootPtr root;
  TNodFolderUser* users = nullptr;
  TNodJrnl* jrnl = nullptr;
  TNodFolderTelegestion* folder = nullptr;
  TNod* source = nullptr;
};

}  // namespace alarm_test
