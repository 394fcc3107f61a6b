// A station tree for an alarm agent's whole road on loopback: users, the
// journal, the telegestion folder and a resource whose events go out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "alarms/core/alarm_test_tree.h"
#include "links/core/connexion.h"
#include "links/core/lan_test_support.h"
#include "logic/scripted/scripted_peer_process.h"

namespace paging_test {

using scripted_test::TPeerProcess;

inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Tests build on this order: SetUp makes the tree, NewUser ties a user to an agent already in it,
// and AddEvent then raises an event for that user's group.
class PagingAgentFixture : public links_test::LanFixture {
 protected:
  void SetUp() override {
    LanFixture::SetUp();
    tick_ms = 100;
    alarm_test::RegisterAlarmTestClasses();
    SetJrnlLinks(&links);
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    folder = NodCast<TNodFolderTelegestion>(
        root->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", true));
    source = root->AddChild(TNodFolder::StaticClass(), "Pump", true);
    // IDs are assigned once all the folders above exist; a node added later is not covered by this
    // call.
    root->AssignMissingIDs();
    ASSERT_NE(folder, nullptr);
    RunFor(10000);  // the journal's first run
  }
  void TearDown() override {
    LanFixture::TearDown();
    // The journal was given a pointer to a member of this fixture, so it must be cleared before
    // the fixture goes.
    SetJrnlLinks(nullptr);
  }
  void RunFor(int64_t ms) {
    // UptimeMs moves in steps of 1000, so short waits end at a change of second: RunFor(100) begun
    // at 5.9 s reads 5000, waits for 5100 and stops at 6.0 s, while one begun at 5.0 s takes a
    // full second.
    const int64_t until = UptimeMs() + ms;
    RunUntil([&] { return UptimeMs() >= until; }, 60000);
  }
  static int64_t UptimeMs() { return int64_t(UptimeSecs()) * 1000; }

  TNodUser* NewUser(TNod* agent, std::string_view param, std::string_view name = "Bob") {
    TNodUser* user = users->GetOrCreateUser(name, kUserLevelUser, false);
    // "1;" puts the user in group 1, the group AddEvent includes; entry 1 then holds the agent in
    // property 1 and the number in property 2.
    user->PropertyNode(kUserPropGroupDiff)->SetText("1;");
    TNodPropUserDiffArg* entry = user->DiffArg(1);
    auto* alias = NodCast<TNodAliasTeleAgent>(entry->PropertyNode(1));
    // The agent is referred to by path, so it must be in the tree before this call.
    alias->SetTargetPath(agent->FullPath());
    entry->PropertyNode(2)->SetText(param);  // Param
    TVODRecord rec;
    MakeValueSmall(rec, 2);
    user->SetProperty(kUserPropDiffType, rec);
    user->SelectDiffArg();
    RunFor(100);
    return user;
  }
  int32_t AddEvent(std::string_view status) {
    JrnlEvent ev;
    ev.StatusText = status;
    ev.SourceLegend = "Pump #1";
    ev.EventType = kJrnlAppear;
    ev.Equipment = -1;
    ev.Diffuse = 1;
    JrnlSetInclude(ev.Groups, 1, true);
    jrnl->AddEvent(source, ev);
    RunFor(100);
    // Read after the run, so this is the journal's newest id at that moment.
    return jrnl->LastId();
  }

  journal_test::TUserGroupJrnlLinks links{20};
  TNodFolderUser* users = nullptr;
  TNodJrnl* jrnl = nullptr;
  TNodFolderTelegestion* folder = nullptr;
  TNod* source = nullptr;
};

}  // namespace paging_test
