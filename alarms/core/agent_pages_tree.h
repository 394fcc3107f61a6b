// Test support: the tree of the agents' page tests, with sessions. The
// attribute folder, a RAM journal and the telegestion folder (users may
// view it; installers, level 3, edit it); a test registers its agents'
// classes and adds what else it needs before the identifiers are given.
#pragma once

#include "alarms/core/alarm_test_tree.h"
#include "links/core/links_registry.h"
#include "web/server/session_test_tree.h"

namespace alarm_test {

class AgentPagesTree : public session_test::SessionFixture {
 protected:
  // The agents' classes (and their protocols), before the tree is made.
  virtual void RegisterAgents() = 0;
  // Nodes a test needs beside the telegestion folder.
  virtual void AddMore() {}

  void SetUp() override {
    RegisterAlarmTestClasses();
    RegisterLinksCoreClasses();
    RegisterAgents();
    SetJrnlLinks(&links);
    SessionFixture::SetUp();
    root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true);
    folder = NodCast<TNodFolderTelegestion>(
        root->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", true));
    folder->SetViewLevel(1);
    folder->SetEditLevel(3);
    AddMore();
    root->AssignMissingIDs();
    RunFor(10);
  }
  void TearDown() override {
    SessionFixture::TearDown();
    SetJrnlLinks(nullptr);
  }

  journal_test::TUserGroupJrnlLinks links{20};
  TNodFolderTelegestion* folder = nullptr;
};

}  // namespace alarm_test
