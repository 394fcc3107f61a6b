// The firewall folder: its two levels guard the subtree (through the
// inherited view and edit levels the dispatcher asks), clamped stores, and
// its page by the user's level.
#include "web/server/firewall.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/root.h"
#include "web/server/http_dispatch.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Gives the parent a page that is easy to recognise, for the test of the back button.
class TParentPage : public TNodFolder {
  BRIXY_NOD_CLASS(TParentPage)

 public:
  void HtmlPage(THTMLBuffer& page) override {
    page.Clear();
    page.WriteMarkup("parent-page");
  }

 protected:
  TParentPage() = default;
};
BRIXY_NOD_CLASS_DEFINE(TParentPage, TNodFolder)

class FireWall : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manual clock is installed before the tree is created, so nothing in the tree runs on
    // real time.
    KernelClock().SetSource(&clock);
    ClockTick();
    RegisterFireWallClasses();
    root = TNodRoot::CreateRoot();
    parent = root->AddChild(TParentPage::StaticClass(), "Top", false);
    fw = static_cast<TNodFolderFireWall*>(
        parent->AddChild(TNodFolderFireWall::StaticClass(), "Guard", false));
    child = fw->AddChild(TNodFolder::StaticClass(), "Inner", false);
    root->RunTasks();
  }
  void TearDown() override {
    SetCurrentPageBuffer(nullptr);
    // The tree goes while the clock source is still set. The source is unset afterwards because it
    // is a member of this fixture and must not be used once the fixture is gone.
    root.reset();
    KernelClock().SetSource(nullptr);
  }
  void SetLevel(int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    // Goes through the property node, as any other writer would, so the clamping of the property
    // table is tested along with the store.
    fw->PropertyNode(index)->SetValueIfSettable(rec);
  }
  // Renders the folder without the dispatcher, so the user level and the edit right are set by
  // hand. A non-empty body makes the request a POST.
  std::string Page(int level, std::string_view body = "") {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.UserLevel = uint8_t(level);
    page.CanEdit = level >= fw->EditLevel();
    page.Method = body.empty() ? kHttpGet : kHttpPost;
    // The body travels in the page buffer itself: ScanRequest has to read it before HtmlPage
    // clears the buffer for the answer.
    page.AppendStr(body);
    SetCurrentPageBuffer(&page);
    page.ScanRequest();
    fw->HtmlPage(page);
    page.EndPage();
    // The page is local, so the global pointer to it is dropped before the function returns; the
    // text is returned as a copy.
    SetCurrentPageBuffer(nullptr);
    return std::string(page.View());
  }

  TManualClockSource clock;
  TNodRootPtr root;
  TNod* parent = nullptr;
  TNodFolderFireWall* fw = nullptr;
  TNod* child = nullptr;
};

TEST_F(FireWall, LevelsGuardTheSubtreeAndAreClamped) {
  EXPECT_EQ(fw->PropertyNode(kFireWallPropRead)->GetName().Str(), "ReadAcces");
  EXPECT_EQ(fw->PropertyNode(kFireWallPropWrite)->GetName().Str(), "WriteAcces");
  // The child has no levels of its own and answers with those of the folder above it.
  EXPECT_EQ(child->ViewLevel(), 4);
  EXPECT_EQ(child->EditLevel(), 4);
  struct Case {
    int32_t set;
    int stored;
  };
  // One value above the range, one below it and one inside: 7 is stored as 4, -3 as 0 and 1 as it
  // is.
  for (const Case& c : {Case{7, 4}, Case{-3, 0}, Case{1, 1}}) {
    SetLevel(kFireWallPropRead, c.set);
    EXPECT_EQ(fw->ReadLevel(), c.stored) << c.set;
    EXPECT_EQ(fw->PropertyNode(kFireWallPropRead)->AsLong(), c.stored);
    EXPECT_EQ(child->ViewLevel(), c.stored);
  }
  // The read level moved three times, yet the write level still holds its initial 4.
  EXPECT_EQ(child->EditLevel(), 4);
  // A child with its own level keeps it.
  child->SetViewLevel(3);
  EXPECT_EQ(child->ViewLevel(), 3);
}

TEST_F(FireWall, TheDispatcherAsksTheFoldersLevels) {
  // No session is set in the context, so the request arrives as an anonymous user.
  auto get = [this](std::string_view path) {
    THTMLBuffer page;
    page.Method = kHttpGet;
    page.RequestPath = std::string(path);
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    HttpDispatch(page, context);
    return std::string(page.View());
  };
  // Anonymous (level 0) is refused while the read level is 4.
  EXPECT_EQ(get("/Top/Guard").find("Inner"), std::string::npos);
  SetLevel(kFireWallPropRead, 0);
  const std::string out = get("/Top/Guard");
  EXPECT_NE(out.find(">&nbsp;Inner</a>"), std::string::npos) << out;
  // Seeing the folder does not bring the level choices: level 0 gets the plain list of links.
  EXPECT_EQ(out.find("<select"), std::string::npos);
}

TEST_F(FireWall, OnlyTheHighestLevelChoosesTheLevels) {
  const std::string admin = Page(4);
  EXPECT_NE(admin.find("<select name=\":Top.Guard.ReadAcces\""), std::string::npos) << admin;
  EXPECT_NE(admin.find("<select name=\":Top.Guard.WriteAcces\""), std::string::npos);
  // Level 4 is preselected because the folder was just created.
  EXPECT_NE(admin.find("<option value=\"4\" selected>"), std::string::npos);
  EXPECT_NE(admin.find(">&nbsp;Inner</a>"), std::string::npos);
  // The two level properties are not listed as children.
  EXPECT_EQ(admin.find(">ReadAcces</a>"), std::string::npos);
  // Level 3 is the closest case below the top, so it shows where the choices end.
  const std::string installer = Page(3);
  EXPECT_EQ(installer.find("<select"), std::string::npos);
  EXPECT_NE(installer.find(">&nbsp;Inner</a>"), std::string::npos);
}

TEST_F(FireWall, ThePostedLevelIsStoredAndBackShowsTheParent) {
  // The field name is the one the select carries, with its leading colon written %3A. The value is
  // stored while the same request is served.
  Page(4, "%3ATop.Guard.ReadAcces=2&BP_12=1");
  EXPECT_EQ(fw->ReadLevel(), 2);
  // Button 19 is the back button. Position 0 proves that the parent's page stands alone, with
  // nothing of the folder's own page before it.
  EXPECT_EQ(Page(4, "BP_19=1").find("parent-page"), 0u);
}

}  // namespace
