// A user's terminal profile through a save and a load of the structure
// file: it comes back as a profile, with its code and landing screen.
#include "terminals/graphic/dolmec2_profile.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "terminals/graphic/terminals_graphic_subsystem.h"
#include "tree/core/memory_store_for_tests.h"
#include "tree/core/root.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/users/user_terminals.h"

namespace {

// Runs a tree on a manual clock, with a structure store that outlives the root, so a second tree
// can load what the first one saved.
class Dolmec2Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterUserClasses();
    RegisterTerminalsGraphicClasses();
    KernelClock().SetSource(&clock);
    Build();
  }
  void TearDown() override {
    // The root goes first, while the terminals hook and the clock source are still in place for
    // its nodes.
    root.reset();
    SetUserTerminals(nullptr);
    KernelClock().SetSource(nullptr);
  }
  // Used for the first tree and again for the reloaded one; both get the same users folder and
  // store before their tasks run.
  void Build() {
    root = TNodRoot::CreateRoot();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false);
    root->AssignMissingIDs();
    root->SetStructureStore(&store);
    Pass(3000);
  }
  void Pass(int ms) {
    // Steps of 100 ms: 3000 gives 30 rounds of clock tick and tasks, and less than 100 gives none.
    for (int i = 0; i < ms / 100; ++i) {
      clock.Advance(100);
      ClockTick();
      root->RunTasks();
    }
  }
  TManualClockSource clock;
  TMemoryStore store;
  TNodRootPtr root;
};

TEST_F(Dolmec2Profile, ComesBackWithItsCodeAfterASaveAndALoad) {
  auto* user = NodCast<TNodUser>(
      TNodFolderUser::Instance()->AddChild(TNodUser::StaticClass(), "bob", true));
  ASSERT_NE(user, nullptr);
  user->SetBoolean(true);
  user->SetChildBoolean(kUserPropVarava2Ena, true);
  // The tasks run before the profile is looked up, since switching the access on does not hand
  // back a node here.
  Pass(500);
  TNodDolmec2* profile = TNodDolmec2::Of(user);
  ASSERT_NE(profile, nullptr);
  profile->SetCode(123456);
  TVODRecord home;
  MakeValueLong(home, 2);
  profile->SetProperty(kD2ProfPropHomeScreen, home);
  ASSERT_TRUE(root->SaveStructure());
  const std::string saved = store.file;

  // The first tree is gone before the second is built, so what is found below can come from the
  // store alone.
  root.reset();
  Build();
  ASSERT_TRUE(root->LoadStructure());
  Pass(1000);
  auto* loaded = NodCast<TNodUser>(root->FindByPath(":User.bob"));
  ASSERT_NE(loaded, nullptr);
  TNodDolmec2* back = TNodDolmec2::Of(loaded);
  ASSERT_NE(back, nullptr) << "the profile comes back as a profile";
  EXPECT_EQ(back->Code(), 123456);
  EXPECT_EQ(back->HomeScreen(), 2);
  // The lookup skips disabled users, so this also shows that the user came back enabled.
  EXPECT_EQ(TNodDolmec2::UserOfCode(123456), loaded);
}

}  // namespace
