// The link chooser through the HTTP dispatcher with real sessions: who gets
// it, which tab it opens on, what each tab lists, and how a choice goes
// back (a tokened POST for a link, a plain link for a form field).
#include "web/pages/folder_link_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "tree/system/process_node.h"
#include "tree/values/variables.h"
#include "web/pages/page_registry.h"
#include "web/pages/process_pages.h"
#include "web/server/http_dispatch.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

TEST(LinkChooserTab, FollowsTheArgumentTheKindsAndTheCurrentChoice) {
  const struct {
    int32_t arg, kinds, choice, tab;
  } cases[] = {
      {0, 2, 0, 2},    // Expension only
      {0, 0, 0, 0},    // nothing allowed: no tab
      {0, 0, 5, 5},    // no kinds: the choice's own kind
      {7, 0, 0, 7},    // the outputs tab always
      {3, 31, 0, 3},   // an argument with kinds stays
      {0, 31, 5, 1},   // Function allowed: always first
      {0, 28, 5, 5},   // the choice's kind when the kinds allow it
      {0, 28, 0, 4},   // else the first allowed: Digital before Analogic
      {0, 16, 0, 6},
      {5, 0, 4, 4},    // an argument without kinds gives the choice's kind
  };
  for (const auto& c : cases)
    EXPECT_EQ(LinkChooserTab(c.arg, c.kinds, c.choice), c.tab)
        << c.arg << " " << c.kinds << " " << c.choice;
}

class LinkChooserTest : public session_test::DispatchFixture<session_test::SessionFixture> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    command_status = 200;  // every command is answered with a page
    InstallNodePageRegistry();
    RegisterProcessPages();
    process = root->AddChild(TNodProcess::StaticClass(), "brix", false);
    ASSERT_NE(process, nullptr);
    chooser = NodCast<TNodProcess>(process)->LinkChooser();
    ASSERT_NE(chooser, nullptr);
    TNod* pumps = process->AddChild(TNodFolder::StaticClass(), "Pumps", false);
    run1 = Var(pumps, TNodVarBoolean::StaticClass(), "Run1");
    run2 = Var(pumps, TNodVarBoolean::StaticClass(), "Run2");
    temp = Var(process, TNodVarLong::StaticClass(), "Temp");
    hidden = process->AddChild(TNodVarBoolean::StaticClass(), "Hidden", false);
    link = process->AddChild(TNodVarString::StaticClass(), "Target", false);
    root->RunTasks();
    OpenSessions("Low", 2);
  }
  void TearDown() override {
    root.reset();
    RegisterNodePage(TNodProcess::StaticClass(), nullptr);
    RegisterNodePage(TNodFolderLink::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  TNod* Var(TNod* parent, const TNodClass& cls, std::string_view name) {
    TNod* v = parent->AddChild(cls, name, false);
    v->SetFlags(uint8_t(v->Flags() | kNodPublished | kNodReadable));
    return v;
  }
  static std::string Path(int32_t tab) {
    return "/brix/LINK" + (tab != 0 ? "-" + std::to_string(tab) : std::string());
  }
  int16_t Get(uint32_t id, int32_t tab, std::string_view query) {
    return Dispatch(id, kHttpGet, Path(tab), query, {});
  }
  bool Has(std::string_view text) const { return answer.find(text) != std::string::npos; }

  TNod* process = nullptr;
  TNod* chooser = nullptr;
  TNod *run1 = nullptr, *run2 = nullptr, *temp = nullptr, *hidden = nullptr, *link = nullptr;
};

TEST_F(LinkChooserTest, OnlyInstallersGetThePageAndNoKindsLeadBack) {
  Get(viewer, 4, "LinkKind=4");
  EXPECT_FALSE(Has("LinkChooser"));
  Get(admin, 4, "LinkKind=4");
  EXPECT_TRUE(Has("LinkChooser"));
  // Neither kinds nor a current choice: back to the process node's page.
  Get(admin, 0, "VALUE=");
  EXPECT_FALSE(Has("LinkChooser"));
  EXPECT_TRUE(Has("setUrl")) << answer;
}

TEST_F(LinkChooserTest, DigitalTabListsPublicBooleansGroupedByTheirCaptionsFirstPart) {
  // Captions are full paths: every candidate of the tab is in group ":brix".
  Get(admin, 0, "LinkKind=4&LABEL=F1&VALUE=");
  EXPECT_TRUE(Has(":brix"));
  EXPECT_FALSE(Has(":brix.Pumps.Run1"));  // collapsed
  Get(admin, 4, "LinkKind=4&LABEL=F1&VALUE=&EXP=:brix");
  EXPECT_TRUE(Has(":brix.Pumps.Run1"));
  EXPECT_TRUE(Has(":brix.Pumps.Run2"));
  EXPECT_FALSE(Has(":brix.Temp"));    // analog
  EXPECT_FALSE(Has(":brix.Hidden"));  // not public
  // The analog tab lists the number.
  Get(admin, 5, "LinkKind=12&LABEL=F1&VALUE=");
  EXPECT_FALSE(Has(":brix.Pumps.Run1"));
  // A single candidate in its group shows as itself.
  EXPECT_TRUE(Has(":brix.Temp"));
}

TEST_F(LinkChooserTest, FormFieldChoicesAreLinksAndNamelessValuesShowNoCurrentLink) {
  Get(admin, 0, "LinkKind=4&LABEL=Field1&VALUE=:brix.Nothing&EXP=:brix");
  EXPECT_FALSE(Has("CurrentLink"));
  EXPECT_TRUE(Has("VALUE=:brix%2EPumps%2ERun1"));
  Get(admin, 0, "LinkKind=4&LABEL=Field1&VALUE=:brix.Pumps.Run2&EXP=:brix");
  EXPECT_TRUE(Has("CurrentLink"));
}

TEST_F(LinkChooserTest, ALinkChoiceIsATokenedPostNeverAPlainLink) {
  link->SetText(":brix.Pumps.Run1");
  Get(admin, 0, "LinkKind=4&SET=0&LINK=:brix.Target&EXP=:brix");
  EXPECT_TRUE(Has("CurrentLink"));
  // The choice posts the link's path and the chosen path with the token.
  EXPECT_TRUE(Has("f.method=&#39;post&#39;") || Has("f.method='post'")) << answer;
  EXPECT_TRUE(Has(folder->SessionToken(admin)));
  EXPECT_FALSE(Has("?:brix.Target=") || Has("&:brix.Target=") || Has("%3Abrix.Target=%3A"));
}

TEST_F(LinkChooserTest, ThePostedChoiceSetsTheLinkOnlyWithTheTokenAndTheLevel) {
  link->SetText(":brix.Pumps.Run1");
  ExpectOnlyTokenedPostChanges(Path(4) + "?LinkKind=4&SET=0&LINK=:brix.Target",
                               ":brix.Target=:brix.Pumps.Run2", [&] { return link->AsText(); },
                               ":brix.Pumps.Run1", ":brix.Pumps.Run2");
}

}  // namespace
