// The resource folder's pages through the dispatcher with real sessions:
// acknowledgement, the folder commands (move, copy, delete, create) and the
// add panel act only for a tokened POST of a viewer with the rights; the
// status list exports its grid as a TAB text download; the child list and
// the tree show what the folder holds.
#include "resources/grid/ress_folder_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "resources/grid/ress_grid_texts.h"
#include "resources/pages/ress_child_grid.h"
#include "resources/pages/ress_page_hooks.h"
#include "resources/pages/ress_pages.h"
#include "resources/grid/ress_kinds.h"
#include "resources/ress_info.h"
#include "resources/ress_test_fixture.h"
#include "web/pages/page_registry.h"
#include "web/pages/tree_page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

using ress_test::TTestRess;

// Adds a user folder and a session folder to the resource tree, because the dispatch fixture on
// top of it opens real sessions. Both are started before the missing ids are assigned.
class PagesTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    root->AssignMissingIDs();
  }
};

// Each test starts with the sub-folder "Pumps" holding two resources in this order: alarm, whose
// condition is set, and idle, whose condition is not. Tests that compare row order or counts rely
// on that order and on the starting count of two.
class RessFolderPages : public session_test::DispatchFixture<PagesTree> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    command_status = 200;
    // The expected texts below are English; TearDown switches back to French.
    SetLanguage(kLangEnglish);
    ResetRessKindTable();
    InstallNodePageRegistry();
    RegisterRessFolderPages();
    sub = folder->CreateFolder(nullptr);
    ASSERT_NE(sub, nullptr);
    sub->SetText("Pumps");
    alarm = Make("Pump 1", sub);
    idle = Make("Pump 2", sub);
    // The witness does not follow the condition at once. The fixture's clock runs two seconds
    // first, and the assertion stops the test early if the alarm has not come on.
    alarm->condition = true;
    Seconds(2);
    ASSERT_TRUE(alarm->Witness());
    root->AssignMissingIDs();
    // A viewer of level 1: it may see, never command nor edit.
    OpenSessions("Viewer", 1);
  }
  // The page registrations and the kind table are global, so they are cleared here, before the
  // tree goes, to keep one test from leaking into the next.
  void TearDown() override {
    RegisterNodePage(TNodFolderRessource::StaticClass(), nullptr);
    RegisterNodePage(TNodRessFolder::StaticClass(), nullptr);
    RegisterNodeTreePage(TNodFolderRessource::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    ResetRessKindTable();
    SetLanguage(kLangFrench);
    DispatchFixture::TearDown();
  }
  // Puts the resource into all groups, so the group filters of the grid and of acknowledgement
  // cannot hide it whatever groups the viewer has. A null parent leaves the placing to the
  // fixture, which uses the resource folder.
  TTestRess* Make(std::string_view title, TNod* parent) {
    TTestRess* r = NewRess(TTestRess::StaticClass(), parent);
    SetText(r, kRessPropTitle, title);
    Set(r, kRessPropWAlarm, 1);
    TAttribSet all;
    AttribSetFill(all);
    r->GroupProperty()->StoreSet(all);
    return r;
  }
  // Counts direct children only. A deleted node can still hang in the tree with its deletion
  // pending, so such nodes are left out, otherwise a delete would not lower the count.
  int32_t Count(TNod* node) const {
    int32_t n = 0;
    for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling())
      if (c->IsA(TNodRess::StaticClass()) && !c->DeletePending()) ++n;
    return n;
  }
  // Builds the address of one page of a node: web path, a dash, then the page argument. Argument
  // 35 gives "<path>-35".
  std::string Path(TNod* node, int32_t arg) const {
    return node->WebPath() + "-" + std::to_string(arg);
  }
  bool Has(std::string_view text) const { return answer.find(text) != std::string::npos; }

  TNodRessFolder* sub = nullptr;
  TTestRess* alarm = nullptr;
  TTestRess* idle = nullptr;
};

// The predicate reads the live node, so the helper can ask it again after each kind of request.
// The command travels in the query, as the grid's own link sends it.
TEST_F(RessFolderPages, StatusListAcknowledgesOnlyByTokenedPostOfACommander) {
  ExpectOnlyTokenedPostApplies(Path(sub, kRessArgStatusList),
                               "ItemAck=" + QueryEncodeValue(alarm->FullPath()),
                               [&] { return alarm->WAck(); }, kInQuery);
}

TEST_F(RessFolderPages, StatusListShowsTheChildrenAndAnAckPost) {
  ASSERT_EQ(Dispatch(admin, kHttpGet, Path(sub, kRessArgStatusList), {}, {}), 200);
  // The toolkit writes blanks as &nbsp; and quotes as entities, so expected texts must be given in
  // that form.
  EXPECT_TRUE(Has("Resources&nbsp;Status&nbsp;of&nbsp;&quot;Pumps&quot;")) << answer;
  EXPECT_TRUE(Has("Pump&nbsp;1"));
  EXPECT_TRUE(Has("Pump&nbsp;2"));
  // The alarm's state cell posts ItemAck with the token; a plain link never.
  EXPECT_TRUE(Has("class=\"RessAck\""));
  EXPECT_TRUE(Has("ItemAck="));
  // A link starting with the folder's address could trigger a command by GET, hence the check that
  // none exists.
  EXPECT_FALSE(Has("href=\"" + sub->WebPath()));
}

TEST_F(RessFolderPages, ExportIsATabTextDownload) {
  // The tab inside the title would split the line into an extra column; the export must turn it
  // into a blank, giving "Pump 2".
  SetText(idle, kRessPropTitle, "Pump\t2");
  // A browser sends an image button as its name with .x and .y click coordinates, so the press is
  // imitated with both fields.
  ASSERT_EQ(Dispatch(admin, kHttpPost, Path(sub, kRessArgStatusList), {},
                     WithToken(admin, "BP_25.x=1&BP_25.y=1")),
            200);
  EXPECT_NE(download.find("ETAT"), std::string::npos) << download;
  EXPECT_EQ(download.substr(download.size() - 4), ".Txt");
  // The idle resource has no information, yet its line keeps the last tab so that the columns stay
  // aligned.
  EXPECT_EQ(answer,
            "Legend\tStatus\tInformation\r\n"
            "Pump 1\tON\tAlarm\r\n"
            "Pump 2\tOFF\t\r\n");
}

// The cases run in sequence on one tree and build on each other. With two resources at the start,
// copy makes three and create makes four. Move down then swaps alarm behind idle, and delete comes
// last because copy and delete both need idle.
TEST_F(RessFolderPages, FolderCommandsNeedATokenedPostOfAnEditor) {
  struct Case {
    const char* name;
    int32_t arg;
    std::string fields;
    std::function<bool()> applied;
  };
  const int32_t before = Count(sub);
  const Case cases[] = {
      {"copy", kRessArgCopy, "ITEM=" + QueryEncodeValue(idle->FullPath()),
       [&] { return Count(sub) == before + 1; }},
      {"create by kind", kRessArgCreate, "VODClass=990", [&] { return Count(sub) == before + 2; }},
      {"move down", kRessArgMoveDown, "ITEM=" + QueryEncodeValue(alarm->FullPath()),
       [&] { return alarm->PrevSibling() == idle; }},
      {"delete", kRessArgFree, "ITEM=" + QueryEncodeValue(idle->FullPath()),
       [&] { return idle->DeletePending(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOnlyTokenedPostApplies(Path(sub, c.arg), c.fields, c.applied, kInQuery);
  }
}

// A refused class is still answered with 200, so the unchanged count is what proves the refusal.
// The last two ids cover zero and text that is not a number.
TEST_F(RessFolderPages, CreateRefusesClassesTheAddPanelDoesNotOffer) {
  const int32_t before = Count(sub);
  // The base resource is fixed; 78 is the folder's own customer resource.
  for (const char* id : {"62", "78", "0", "x"}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(SendCommand(admin, kHttpPost, true, Path(sub, kRessArgCreate),
                          std::string("VODClass=") + id, kInQuery),
              200);
    EXPECT_EQ(Count(sub), before);
  }
}

// VODClass carries either a class number or a node's full path; a path asks for a move. Three
// moves are tried: a node from outside the resource folder, the target folder itself, and a
// resource beside it, which is the one that succeeds.
TEST_F(RessFolderPages, MoveByPathStaysInsideTheResourceFolder) {
  TNod* outside = root->AddChild(TNodFolder::StaticClass(), "Outside", true);
  root->AssignMissingIDs();
  ASSERT_EQ(SendCommand(admin, kHttpPost, true, Path(sub, kRessArgCreate),
                        "VODClass=" + QueryEncodeValue(outside->FullPath()), kInQuery),
            200);
  EXPECT_EQ(outside->Parent(), root.get());
  // A folder never moves into itself.
  ASSERT_EQ(SendCommand(admin, kHttpPost, true, Path(sub, kRessArgCreate),
                        "VODClass=" + QueryEncodeValue(sub->FullPath()), kInQuery),
            200);
  EXPECT_EQ(sub->Parent(), folder);
  TTestRess* top = Make("Top", nullptr);
  root->AssignMissingIDs();
  ASSERT_EQ(SendCommand(admin, kHttpPost, true, Path(sub, kRessArgCreate),
                        "VODClass=" + QueryEncodeValue(top->FullPath()), kInQuery),
            200);
  EXPECT_EQ(top->Parent(), sub);
}

// The plain address, without an argument, shows the child list with its totals and commands.
TEST_F(RessFolderPages, FolderPageListsTheChildrenWithTheirCommands) {
  ASSERT_EQ(Dispatch(admin, kHttpGet, sub->WebPath(), {}, {}), 200);
  EXPECT_TRUE(Has("Pump&nbsp;1")) << answer;
  EXPECT_TRUE(Has("Number&nbsp;of&nbsp;resources"));
  EXPECT_TRUE(Has("-35?ITEM="));  // delete posts to the folder page
}

TEST_F(RessFolderPages, ChildListSortsByLegend) {
  Make("Alpha", sub);
  // Reduces the page to the order of its rows: it finds the offset of each caption, sorts by
  // offset and joins one letter per row. Offsets 900 for Alpha, 300 for Pump 1 and 600 for Pump 2
  // give "12A".
  const auto order = [&](std::string_view query) {
    EXPECT_EQ(Dispatch(admin, kHttpGet, sub->WebPath(), query, {}), 200);
    const size_t a = answer.find(">Alpha<"), p1 = answer.find(">Pump&nbsp;1<"),
                 p2 = answer.find(">Pump&nbsp;2<");
    // A caption that is not found would have the largest offset and pass as the last row, so it is
    // reported as "missing" instead.
    if (a == std::string::npos || p1 == std::string::npos || p2 == std::string::npos)
      return std::string("missing");
    std::string out;
    std::vector<std::pair<size_t, char>> rows = {{a, 'A'}, {p1, '1'}, {p2, '2'}};
    std::sort(rows.begin(), rows.end());
    for (const auto& r : rows) out += r.second;
    return out;
  };
  EXPECT_EQ(order({}), "12A");               // child order
  EXPECT_EQ(order("FieldOrder=3"), "A12");   // by the legend
  EXPECT_EQ(order("FieldOrder=-3"), "21A");  // descending
}

TEST_F(RessFolderPages, TreePageAddsAKindOnlyForATokenedPost) {
  // Calls the tree page directly with a hand-built request. Editing and the posted form are marked
  // valid for both users, so the refusals come from the missing token or from the viewer's lack of
  // user and level. An empty address means nothing was done, "#" that a resource was added.
  auto send = [&](uint32_t id, bool token) {
    auto page = session_test::MakeRequest(root.get(), "/GUI/x", {}, kHttpPost);
    page->SessionId = id;
    page->User = id == admin ? static_cast<TNod*>(TNodFolderUser::Instance()->PrincipalUser())
                             : nullptr;
    page->UserLevel = id == admin ? 4 : 1;
    page->CanEdit = true;
    page->PostValid = true;
    page->WriteMarkup(token ? WithToken(id, "C_00000001=990") : std::string("C_00000001=990"));
    const std::string address = WriteRessFolderTreePage(*folder, *page);
    page->FreeControls();
    return address;
  };
  const int32_t before = Count(folder);
  EXPECT_EQ(send(admin, false), "");
  EXPECT_EQ(send(viewer, true), "");
  EXPECT_EQ(Count(folder), before);
  EXPECT_EQ(send(admin, true), "#");
  EXPECT_EQ(Count(folder), before + 1);
}

// The folder's commands as the resource pages reach them.
class TTestFolderPages final : public TRessFolderPages {
 public:
  // The leading :: is needed because this method hides the free function of the same name, which
  // also takes its arguments in the other order.
  bool HandleNodCommands(TNod& node, THTMLBuffer& page) override {
    return ::HandleNodCommands(page, node);
  }
  void StatusList(TNod& node, THTMLBuffer& page) override { HtmlRessStatusList(page, node); }
  void ResourceRow(TNodRess& resource, THTMLBuffer& page) override { (void)resource, (void)page; }
};

// A resource's children tab: its drop row posts the dropped item with the
// session's token, and the post makes the dropped kind (or moves the
// dropped resource) under the resource; a plain link or a GET makes
// nothing. The answer is the children tab again, with the new child.
TEST_F(RessFolderPages, ChildrenDropRowOfAResourceMakesWhatIsDropped) {
  TTestFolderPages pages;
  // The hook keeps a pointer to a local object, so it has to be cleared again before the test
  // returns.
  SetRessFolderPages(&pages);
  RegisterRessPages();
  ASSERT_EQ(Dispatch(admin, kHttpGet, Path(alarm, kRessArgCommandDone), {}, {}), 200);
  // The script sits inside an HTML attribute, so its quotes appear as &#39; in the answer.
  EXPECT_TRUE(Has("f.method=&#39;post&#39;")) << answer;
  EXPECT_TRUE(Has(alarm->WebPath() + "-36?VODClass=")) << answer;
  EXPECT_FALSE(Has("WDD3(event,'")) << "no drop row that loads a plain link";

  const int32_t before = Count(alarm);
  // The helper's accepted post adds one child and the direct post below a second, which is why the
  // tab must then count before + 2.
  ExpectOnlyTokenedPostApplies(Path(alarm, kRessArgCreateChild), "VODClass=990",
                               [&] { return Count(alarm) == before + 1; }, kInQuery);
  ASSERT_EQ(SendCommand(admin, kHttpPost, true, Path(alarm, kRessArgCreateChild), "VODClass=990",
                        kInQuery),
            200);
  EXPECT_EQ(Count(alarm), before + 2);
  EXPECT_TRUE(Has("Children&nbsp;(" + std::to_string(before + 2) + ")")) << answer;

  // A resource dragged from the tree moves under it.
  root->AssignMissingIDs();
  ASSERT_EQ(SendCommand(admin, kHttpPost, true, Path(alarm, kRessArgCreateChild),
                        "VODClass=" + QueryEncodeValue(idle->FullPath()), kInQuery),
            200);
  EXPECT_EQ(idle->Parent(), alarm);

  // TearDown clears the folder classes only, so the two resource classes registered here are
  // removed by the test itself.
  RegisterNodePage(TNodRess::StaticClass(), nullptr);
  RegisterNodePage(TNodRessInfo::StaticClass(), nullptr);
  SetRessFolderPages(nullptr);
}

}  // namespace
