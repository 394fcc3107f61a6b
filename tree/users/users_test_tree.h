// A station tree for the tests of tree/users: a root on a manual clock with
// a users folder, and helpers to save a subtree and load it into a new tree
// as the structure file does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/vod.h"
#include "tree/core/root.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/core/service_guard.h"
#include "tree/users/user_test_doubles.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"

namespace users_test {

inline void RegisterAll() {
  RegisterTypedPropertyClasses();
  RegisterVariableClasses();
  RegisterUserClasses();
}

// A tree with a users folder named "User", started.
struct TUsersTree {
  TUsersTree() {
    root = TNodRoot::CreateRoot();
    folder = NodCast<TNodFolderUser>(
        root->AddChild(TNodFolderUser::StaticClass(), "User", false));
  }
  void Start() { root->ApplyAction(kActStart); }
  TNodUser* User(std::string_view name) const {
    return NodCast<TNodUser>(folder->ChildByName(name));
  }

  TNodRootPtr root;
  TNodFolderUser* folder = nullptr;
};

class UsersFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAll();
    KernelClock().SetSource(&clock);
    ClockTick();
    tree = std::make_unique<TUsersTree>();
  }
  void TearDown() override {
    tree.reset();
    KernelClock().SetSource(nullptr);
  }

  void Advance(int64_t ms) {
    clock.Advance(ms);
    ClockTick();
  }
  // Advances the clock, then one scheduler pass.
  void Pass(int64_t ms = 10) {
    Advance(ms);
    tree->root->RunTasks();
  }
  TNodFolderUser* Folder() const { return tree->folder; }
  TNodUser* Admin() const { return tree->User("Admin"); }

  // The folder's subtree as the structure file holds it.
  std::unique_ptr<TVOD> Save(TNod* node) {
    auto stream = std::make_unique<TVOD>(4096, 4096);
    node->Root()->SetSaving(true);
    const bool ok = node->WriteRecords(*stream, true);
    node->Root()->SetSaving(false);
    EXPECT_TRUE(ok);
    return stream;
  }
  // A new tree (its folder made before the load, as the bootstrap does),
  // loaded from the stream. The old tree is freed first: its folder is the
  // station's users folder until then.
  void Reload(TVOD& stream) {
    tree.reset();
    tree = std::make_unique<TUsersTree>();
    stream.Seek(0);
    tree->root->SetLoading(true);
    EXPECT_TRUE(tree->folder->LoadFromStream(stream));
    tree->root->SetLoading(false);
  }

  TManualClockSource clock;
  std::unique_ptr<TUsersTree> tree;
};

}  // namespace users_test
