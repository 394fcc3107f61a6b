// The set, attribute and zone pages through the dispatcher with real
// sessions: members are removed, added, moved, emptied and imported, sets
// are searched, freed and duplicated, attribute sets, titles and counts are
// edited, only by a tokened POST of a viewer who may edit; an added node
// must be visible to the viewer; an import sets only settable nodes.
#include "web/pages/set_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>
#include <memory>
#include <string>

#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_test_fixture.h"
#include "tree/groups/groups_registry.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "tree/users/rights_set.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/values/variables.h"
#include "web/pages/page_registry.h"
#include "web/server/http_dispatch.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr const char* kBoundary = "----setform";

class SetPagesTest : public session_test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    RegisterNodeSetClasses();
    InstallNodePageRegistry();
    RegisterSetPages();
    sets = NodCast<TNodFolderSet>(root->AddChild(TNodFolderSet::StaticClass(), "Set", true));
    ASSERT_NE(sets, nullptr);
    set = sets->CreateSet("Pumps", nullptr, false);
    ASSERT_NE(set, nullptr);
    box = root->AddChild(TNodFolder::StaticClass(), "Box", true);
    val = box->AddChild(TNodVarLong::StaticClass(), "Val", true);
    fixed_val = box->AddChild(TNodVarLong::StaticClass(), "Fixed", true);
    fixed_val->SetFlags(fixed_val->Flags() & ~kNodSettable);
    val->SetViewLevel(kUserLevelGuest);
    hidden = root->AddChild(TNodFolder::StaticClass(), "Hidden", true);
    hidden->SetViewLevel(4);
    for (TNod* n : {static_cast<TNod*>(sets), static_cast<TNod*>(set)}) {
      n->SetViewLevel(kUserLevelUser);
      n->SetEditLevel(kUserLevelInstaller);
    }
    root->AssignMissingIDs();
    set->AddMember(box);
    admin = folder->CreateSession(Admin())->Id();
    low = folder->CreateSession(NewUser("Low", kUserLevelUser, "pw"))->Id();
    inst = folder->CreateSession(NewUser("Inst", kUserLevelInstaller, "pw"))->Id();
  }
  void TearDown() override {
    SetDefaultNodePage(nullptr);
    SessionFixture::TearDown();
  }
  int16_t Send(uint32_t id, uint8_t method, std::string_view path, std::string_view query,
               std::string body, bool token) {
    if (token) body += "&VTOK=" + folder->SessionToken(id);
    auto page = Request(path, query, method);
    page->WriteMarkup(body);
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = id;
    const int16_t status = HttpDispatch(*page, context).Status;
    answer = std::string(page->View());
    return status;
  }
  std::string SetPath() const { return set->WebPath(); }
  std::string Multipart(uint32_t id, std::string_view file_name, std::string_view data) {
    const std::string b = std::string("--") + kBoundary + "\r\n";
    return b + "Content-Disposition: form-data; name=\"VTOK\"\r\n\r\n" +
           folder->SessionToken(id) + "\r\n" + b +
           "Content-Disposition: form-data; name=\"UpLoad\"; filename=\"" +
           std::string(file_name) + "\"\r\nContent-Type: text/plain\r\n\r\n" + std::string(data) +
           "\r\n--" + kBoundary + "--\r\n";
  }

  TNodFolderSet* sets = nullptr;
  TNodSet* set = nullptr;
  TNod* box = nullptr;
  TNod* val = nullptr;
  TNod* fixed_val = nullptr;
  TNod* hidden = nullptr;
  uint32_t admin = 0, low = 0, inst = 0;
  std::string answer;
};

TEST_F(SetPagesTest, MembersChangeOnlyByTokenedPostOfAnEditor) {
  const std::string kill = "KILL=" + QueryEncodeValue(box->FullPath());
  ASSERT_EQ(Send(inst, kHttpGet, SetPath(), kill, {}, false), 200);
  EXPECT_TRUE(set->HasMember(box));
  ASSERT_EQ(Send(inst, kHttpPost, SetPath(), kill, {}, false), 200);
  EXPECT_TRUE(set->HasMember(box));
  ASSERT_EQ(Send(low, kHttpPost, SetPath(), kill, {}, true), 200);
  EXPECT_TRUE(set->HasMember(box));
  ASSERT_EQ(Send(inst, kHttpPost, SetPath(), kill, {}, true), 200);
  EXPECT_FALSE(set->HasMember(box));

  // Adding: a node the viewer may see; never one above his view level.
  ASSERT_EQ(Send(inst, kHttpPost, SetPath(), "NOD=" + QueryEncodeValue(hidden->FullPath()), {},
                 true),
            200);
  EXPECT_FALSE(set->HasMember(hidden));
  ASSERT_EQ(Send(inst, kHttpPost, SetPath(), "NOD=" + QueryEncodeValue(val->FullPath()), {}, true),
            200);
  EXPECT_TRUE(set->HasMember(val));

  // Emptying (argument 5): never by a link.
  ASSERT_EQ(Send(inst, kHttpGet, SetPath() + "-5", {}, {}, false), 200);
  EXPECT_EQ(set->MemberCount(), 1);
  ASSERT_EQ(Send(inst, kHttpPost, SetPath() + "-5", {}, {}, true), 200);
  EXPECT_EQ(set->MemberCount(), 0);
}

TEST_F(SetPagesTest, ImportSetsOnlySettableNodesAndNeedsTheToken) {
  const std::string text = "ID;.Val;.Fixed\r" + std::to_string(box->NodId()) + ";42;7\r";
  // A multipart body without the token is dropped.
  std::string untokened = Multipart(admin, "list.csv", text);
  untokened.replace(untokened.find(folder->SessionToken(admin)),
                    folder->SessionToken(admin).size(), "nope");
  ASSERT_EQ(Send(admin, kHttpPost, SetPath() + "-9", {}, untokened, false), 200);
  EXPECT_EQ(val->AsText(), "0");
  // An installer may edit the set but not import into it.
  ASSERT_EQ(Send(inst, kHttpPost, SetPath() + "-9", {}, Multipart(inst, "list.csv", text), false),
            200);
  EXPECT_EQ(val->AsText(), "0");
  ASSERT_EQ(Send(admin, kHttpPost, SetPath() + "-9", {}, Multipart(admin, "list.csv", text), false),
            200);
  EXPECT_EQ(val->AsText(), "42");
  EXPECT_EQ(fixed_val->AsText(), "0");
  EXPECT_NE(answer.find("VUMO.H.reload(parent);"), std::string::npos);
}

TEST_F(SetPagesTest, SetsAreFreedAndDuplicatedOnlyByTokenedPost) {
  const std::string item = "ITEM=" + QueryEncodeValue(set->FullPath());
  const int32_t before = sets->CountChildrenOfClass(TNodSet::StaticClass());
  ASSERT_EQ(Send(admin, kHttpGet, sets->WebPath() + "-4", item, {}, false), 200);
  EXPECT_EQ(sets->CountChildrenOfClass(TNodSet::StaticClass()), before);
  ASSERT_EQ(Send(admin, kHttpPost, sets->WebPath() + "-4", item, {}, true), 200);
  EXPECT_EQ(sets->CountChildrenOfClass(TNodSet::StaticClass()), before + 1);

  ASSERT_EQ(Send(admin, kHttpGet, sets->WebPath() + "-3", item, {}, false), 200);
  ASSERT_EQ(Send(low, kHttpPost, sets->WebPath() + "-3", item, {}, true), 200);
  root->RunTasks();
  EXPECT_EQ(sets->CountChildrenOfClass(TNodSet::StaticClass()), before + 1);
  ASSERT_EQ(Send(inst, kHttpPost, sets->WebPath(), "KILL=" + QueryEncodeValue(set->FullPath()), {},
                 true),
            200);
  root->RunTasks();
  EXPECT_EQ(sets->CountChildrenOfClass(TNodSet::StaticClass()), before);
}

// The bulk commands of a group's page rewrite every user's rights: only a
// tokened POST of a viewer who may edit the group runs them.
TEST_F(SetPagesTest, GroupCommandsRewriteRightsOnlyByTokenedPostOfAnEditor) {
  RegisterTreeGroupsClasses();
  TNod* attrib = root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
  ASSERT_NE(attrib, nullptr);
  root->RunTasks();
  TNod* group = attrib->FindByPath(".Group.G005");
  ASSERT_NE(group, nullptr);
  group->SetViewLevel(kUserLevelUser);
  group->SetEditLevel(kUserLevelInstaller);
  TNodUser* bob = users->GetOrCreateUser("Low", kUserLevelUser, false);
  TNodUser* carl = users->GetOrCreateUser("Inst", kUserLevelInstaller, false);
  auto has5 = [&](TNodUser* u) {
    TAttribSet view;
    u->GetViewGroups(view);
    return AttribSetHas(view, 5);
  };
  const std::string add_view = FieldKey(1, 1) + "=x";
  ASSERT_EQ(Send(admin, kHttpPost, group->WebPath(), {}, add_view, false), 200);
  EXPECT_FALSE(has5(bob));
  ASSERT_EQ(Send(low, kHttpPost, group->WebPath(), {}, add_view, true), 200);
  EXPECT_FALSE(has5(bob));
  EXPECT_FALSE(has5(carl));
  ASSERT_EQ(Send(admin, kHttpPost, group->WebPath(), {}, add_view, true), 200);
  EXPECT_TRUE(has5(bob));
  EXPECT_TRUE(has5(carl));
  // The buttons are offered to editors only.
  EXPECT_NE(answer.find(FieldKey(1, 2)), std::string::npos);
  ASSERT_EQ(Send(low, kHttpGet, group->WebPath(), {}, {}, false), 200);
  EXPECT_EQ(answer.find(FieldKey(1, 2)), std::string::npos);
}

TEST_F(SetPagesTest, ZonesAreAddedAndFreedOnlyByTokenedPostOfAnEditor) {
  RegisterTreeGroupsClasses();
  TNod* attrib = root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
  root->RunTasks();
  TNod* zones = attrib ? attrib->PropertyNode(kAttribChildZone) : nullptr;
  ASSERT_NE(zones, nullptr);
  zones->SetViewLevel(kUserLevelUser);
  zones->SetEditLevel(kUserLevelInstaller);
  auto count = [&] { return zones->CountInTreeOfClass(TNodAttribZone::StaticClass()); };
  const int32_t before = count();
  ASSERT_EQ(Send(admin, kHttpPost, zones->WebPath(), {}, "BP_13=1", false), 200);
  ASSERT_EQ(Send(low, kHttpPost, zones->WebPath(), {}, "BP_13=1", true), 200);
  EXPECT_EQ(count(), before);
  ASSERT_EQ(Send(inst, kHttpPost, zones->WebPath(), {}, "BP_13=1", true), 200);
  ASSERT_EQ(count(), before + 1);
  TNod* zone = zones->LastChildOfClass(TNodAttribZone::StaticClass());
  ASSERT_NE(zone, nullptr);
  const std::string item = "ITEM=" + QueryEncodeValue(zone->FullPath());
  ASSERT_EQ(Send(inst, kHttpGet, zones->WebPath() + "-3", item, {}, false), 200);
  ASSERT_EQ(Send(low, kHttpPost, zones->WebPath() + "-3", item, {}, true), 200);
  root->RunTasks();
  EXPECT_EQ(count(), before + 1);
  // Its title, a posted value of its page: with the token only.
  TNod* title = zone->PropertyNode(kZonePropTitle);
  const std::string field = QueryEncodeValue(title->FullPath()) + "=Hall";
  ASSERT_EQ(Send(inst, kHttpPost, zone->WebPath(), {}, field, false), 200);
  EXPECT_NE(NodCast<TNodAttribZone>(zone)->Title(), "Hall");
  ASSERT_EQ(Send(inst, kHttpPost, zone->WebPath(), {}, field, true), 200);
  EXPECT_EQ(NodCast<TNodAttribZone>(zone)->Title(), "Hall");
  EXPECT_NE(answer.find(HtmlAttrEscapeRaw(title->FullPath())), std::string::npos);
  ASSERT_EQ(Send(inst, kHttpPost, zones->WebPath() + "-3", item, {}, true), 200);
  root->RunTasks();
  EXPECT_EQ(count(), before);
}

TEST_F(SetPagesTest, MembersMoveOnlyByTokenedPostOfAnEditor) {
  set->AddMember(val);
  ASSERT_EQ(set->Member(1), box);
  const std::string item = "ITEM=" + QueryEncodeValue(val->FullPath());
  ASSERT_EQ(Send(inst, kHttpGet, SetPath() + "-6", item, {}, false), 200);
  ASSERT_EQ(Send(low, kHttpPost, SetPath() + "-6", item, {}, true), 200);
  EXPECT_EQ(set->Member(1), box);
  ASSERT_EQ(Send(inst, kHttpPost, SetPath() + "-6", item, {}, true), 200);
  EXPECT_EQ(set->Member(1), val);
  ASSERT_EQ(Send(inst, kHttpPost, SetPath() + "-7", item, {}, true), 200);
  EXPECT_EQ(set->Member(1), box);
  EXPECT_EQ(set->Member(2), val);
  // A node that is no member moves nothing.
  ASSERT_EQ(Send(inst, kHttpPost, SetPath() + "-6",
                 "ITEM=" + QueryEncodeValue(fixed_val->FullPath()), {}, true),
            200);
  EXPECT_EQ(set->MemberCount(), 2);
  // The page offers the arrows as posting pictures, never as links.
  ASSERT_EQ(Send(inst, kHttpGet, SetPath(), {}, {}, false), 200);
  EXPECT_EQ(answer.find("href=\"" + set->WebPath() + "-6"), std::string::npos);
  EXPECT_NE(answer.find("f.method=&#39;post&#39;"), std::string::npos);
  // The drop row posts the dropped path with the token too.
  EXPECT_EQ(answer.find("WDD3(event,"), std::string::npos);
  EXPECT_NE(answer.find("NOD=&#39;+encodeURIComponent(t)"), std::string::npos) << answer;
}

// The object search adds (button 2) and removes (button 3) the nodes that
// pass the filter, on its own tab only, for a tokened POST of an editor of
// level 3; the filter fields posted with the button apply first.
TEST_F(SetPagesTest, TheObjectSearchRunsOnlyFromItsTabByTokenedPost) {
  set->Clear();
  TNod* label = set->PropertyNode(kSetPropFilterLibelle);
  TNod* root_prop = set->PropertyNode(kSetPropFilterRoot);
  ASSERT_NE(label, nullptr);
  const std::string fields = QueryEncodeValue(label->FullPath()) + "=FIX&" +
                             QueryEncodeValue(root_prop->FullPath()) + "=" +
                             QueryEncodeValue(box->FullPath()) + "&BP_2=1";
  struct Case {
    const char* what;
    uint32_t session;
    std::string arg;
    bool token;
    int32_t members;
  };
  const Case cases[] = {
      {"no token", inst, "-2", false, 0},
      {"below level 3", low, "-2", true, 0},
      {"members tab", inst, "", true, 0},
      {"search tab", inst, "-2", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Send(c.session, kHttpPost, SetPath() + c.arg, {}, fields, c.token), 200);
    for (int i = 0; i < 5 && set->CurrentAction() > kSetActionRefused; ++i) root->RunTasks();
    EXPECT_EQ(set->MemberCount(), c.members);
  }
  EXPECT_TRUE(set->HasMember(fixed_val));
  // Removing by the same filter.
  const std::string remove = fields.substr(0, fields.size() - 6) + "&BP_3=1";
  ASSERT_EQ(Send(inst, kHttpPost, SetPath() + "-2", {}, remove, true), 200);
  for (int i = 0; i < 5 && set->CurrentAction() > kSetActionRefused; ++i) root->RunTasks();
  EXPECT_EQ(set->MemberCount(), 0);
}

TEST_F(SetPagesTest, SearchTabsAreOfferedFromLevelThree) {
  ASSERT_EQ(Send(low, kHttpGet, SetPath() + "-3", {}, {}, false), 200);
  EXPECT_EQ(answer.find(HtmlEscapeText(std::string(GetLangText(106100)))), std::string::npos);
  EXPECT_EQ(answer.find(HtmlEscapeText(std::string(GetLangText(106012)))), std::string::npos);
  ASSERT_EQ(Send(inst, kHttpGet, SetPath() + "-3", {}, {}, false), 200);
  EXPECT_NE(answer.find(HtmlEscapeText(std::string(GetLangText(106100)))), std::string::npos);
  EXPECT_NE(answer.find(HtmlEscapeText(std::string(GetLangText(106012)))), std::string::npos);
  // The enabled filter's choice, named by the property's path.
  EXPECT_NE(answer.find(HtmlAttrEscapeRaw(set->PropertyNode(kSetPropFilterRessEnabled)->FullPath())),
            std::string::npos);
}

// A member resource's title is posted as "C_" and its node id in eight
// digits; only a member of the set whose edit level the viewer reaches.
TEST_F(SetPagesTest, MemberTitlesChangeOnlyForMemberResources) {
  groups_test::RegisterAll();
  TNod* pump = box->AddChild(groups_test::TFakeRess::StaticClass(), "Pump", true);
  TNod* other = box->AddChild(groups_test::TFakeRess::StaticClass(), "Other", true);
  root->AssignMissingIDs();
  box->SetEditLevel(kUserLevelInstaller);
  set->AddMember(pump);
  auto key = [](TNod* n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "C_%08d", int(n->NodId()));
    return std::string(digits);
  };
  ASSERT_EQ(Send(inst, kHttpPost, SetPath(), {}, key(pump) + "=Main+pump", false), 200);
  EXPECT_EQ(pump->GetCaption(), "Pump");
  ASSERT_EQ(Send(inst, kHttpPost, SetPath(), {}, key(pump) + "=Main+pump&" + key(other) + "=X",
                 true),
            200);
  EXPECT_EQ(pump->GetCaption(), "Main pump");
  EXPECT_EQ(other->GetCaption(), "Other");
  // The grid offers the title input to editors.
  EXPECT_NE(answer.find("name=\"" + key(pump) + "\""), std::string::npos);
}

// The set editor pop-up of a family folder (argument 1) edits the set
// property named by LINK: check boxes posted with button 12 are stored,
// button 1 clears all but the class groups; only by a tokened POST of a
// viewer who may edit the property, never a user's rights above his level.
TEST_F(SetPagesTest, TheSetEditorStoresOnlyForAViewerWhoMayEditTheProperty) {
  groups_test::RegisterAll();
  TNod* attrib = root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
  ASSERT_NE(attrib, nullptr);
  root->RunTasks();
  TNod* groups = attrib->PropertyNode(kAttribChildGroup);
  ASSERT_NE(groups, nullptr);
  groups->SetViewLevel(kUserLevelUser);
  groups->SetEditLevel(kUserLevelUser);
  TNodUser* bob = users->GetOrCreateUser("Low", kUserLevelUser, false);
  TNod* view = bob->PropertyNode(14);
  ASSERT_NE(view, nullptr);
  view->SetViewLevel(kUserLevelUser);
  view->SetEditLevel(kUserLevelInstaller);
  const std::string link = "LINK=" + QueryEncodeValue(view->FullPath());
  const std::string url = groups->WebPath() + "-1";
  const std::string body = FieldKey(5, 0) + "=1&" + FieldKey(12, 0) + "=1&BP_12=1";
  auto view_text = [&] { return view->AsText(); };
  const std::string before = view_text();
  // The resource search row of a set opens this editor on its own filter.
  ASSERT_EQ(Send(inst, kHttpGet, SetPath() + "-3", {}, {}, false), 200);
  EXPECT_NE(answer.find(JSEscapeUrl(groups->WebPath() + "-1?LINK=" +
                                    QueryEncodeValue(set->PropertyNode(kSetPropFilterGroup)
                                                         ->FullPath()))),
            std::string::npos)
      << answer;
  ASSERT_EQ(Send(inst, kHttpPost, url, link, body, false), 200);
  EXPECT_EQ(view_text(), before);
  ASSERT_EQ(Send(low, kHttpPost, url, link, body, true), 200);
  EXPECT_EQ(view_text(), before);
  ASSERT_EQ(Send(inst, kHttpPost, url, link, body, true), 200);
  EXPECT_EQ(view_text(), "0;5;12;");
  // The matrix shows the stored members checked.
  EXPECT_NE(answer.find("name=\"" + FieldKey(5, 0) + "\" value=\"1\""), std::string::npos);
  // Button 1 empties the set at once, class group 12 kept; what follows it
  // is not read.
  ASSERT_EQ(Send(inst, kHttpPost, url, link, "BP_1=1&" + body, true), 200);
  EXPECT_EQ(view_text(), "12;");
  // The administrator's rights stay out of an installer's reach.
  TNod* admin_view = Admin()->PropertyNode(14);
  admin_view->SetViewLevel(kUserLevelUser);
  admin_view->SetEditLevel(kUserLevelInstaller);
  const std::string admin_before = admin_view->AsText();
  ASSERT_EQ(Send(inst, kHttpPost, url, "LINK=" + QueryEncodeValue(admin_view->FullPath()), body,
                 true),
            200);
  EXPECT_EQ(admin_view->AsText(), admin_before);
}

// A member's title and the folder's count are posted values: applied only
// with the token and the edit level; the member table offers the inputs.
TEST_F(SetPagesTest, MemberTitlesAndCountsChangeOnlyByTokenedPost) {
  groups_test::RegisterAll();
  TNod* attrib = root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
  root->RunTasks();
  TNod* groups = attrib->PropertyNode(kAttribChildGroup);
  TNod* member = attrib->FindByPath(".Group.G005");
  ASSERT_NE(member, nullptr);
  for (TNod* n : {groups, member}) {
    n->SetViewLevel(kUserLevelUser);
    n->SetEditLevel(kUserLevelInstaller);
  }
  TNod* title = member->PropertyNode(kAttribPropTitle);
  const std::string field = QueryEncodeValue(title->FullPath()) + "=Pumps";
  ASSERT_EQ(Send(inst, kHttpPost, member->WebPath(), {}, field, false), 200);
  ASSERT_EQ(Send(low, kHttpPost, member->WebPath(), {}, field, true), 200);
  EXPECT_NE(member->GetCaption(), "Pumps");
  ASSERT_EQ(Send(inst, kHttpPost, member->WebPath(), {}, field, true), 200);
  EXPECT_EQ(member->GetCaption(), "Pumps");
  // The group folder's page (argument 2): button 1 adds a member.
  const int32_t count = TextToIntLoose(groups->AsText());
  ASSERT_EQ(Send(low, kHttpPost, groups->WebPath() + "-2", {}, "BP_1=1", true), 200);
  EXPECT_EQ(TextToIntLoose(groups->AsText()), count);
  ASSERT_EQ(Send(inst, kHttpPost, groups->WebPath() + "-2", {}, "BP_1=1", true), 200);
  EXPECT_EQ(TextToIntLoose(groups->AsText()), count + 1);
  EXPECT_NE(answer.find(HtmlAttrEscapeRaw(title->FullPath())), std::string::npos);
}

// The zone state page lists every zone with its state, linking to the
// resource status grid of that zone, and clears the grid's filters.
TEST_F(SetPagesTest, TheZoneStatePageLinksEachZoneToTheStatusGrid) {
  groups_test::RegisterAll();
  TNod* attrib = root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
  root->RunTasks();
  TNod* zones = attrib->PropertyNode(kAttribChildZone);
  ASSERT_NE(zones, nullptr);
  zones->SetViewLevel(kUserLevelUser);
  TNod* hall = ZoneByPath(zones, "Hall.Floor");
  ASSERT_NE(hall, nullptr);
  TNod* ress = root->AddChild(TNodFolder::StaticClass(), "RESS", true);
  GroupsHooks().resources_folder = [ress] { return ress; };
  ASSERT_EQ(Send(low, kHttpGet, zones->WebPath() + "-4", {}, {}, false), 200);
  GroupsHooks() = {};
  EXPECT_NE(answer.find(HtmlAttrEscapeRaw(ress->WebPath() + "-65?ItemZone=" +
                                          QueryEncodeValue(hall->FullPath()))),
            std::string::npos)
      << answer;
  EXPECT_NE(answer.find(HtmlEscapeText(hall->GetCaption())), std::string::npos);
}


// The key a grid names its filter or search by, read from the page it wrote
// ("GF_..." in the filter bar's links, "GS_..." as the search box's name).
std::string GridKey(const std::string& page, const std::string& prefix) {
  const size_t at = page.find(prefix);
  if (at == std::string::npos) return {};
  const size_t end = page.find_first_of("=\"&", at);
  return page.substr(at, end - at);
}

// The member grid sorts by kind and by caption (ascending, descending) and
// its filter bar keeps the members of one kind.
TEST_F(SetPagesTest, TheMemberGridSortsAndFiltersByKind) {
  set->AddMember(val);
  set->AddMember(fixed_val);
  TNod* crate = root->AddChild(TNodFolder::StaticClass(), "Crate", true);
  crate->SetViewLevel(kUserLevelGuest);
  set->AddMember(crate);
  auto order = [&](std::string_view query) {
    EXPECT_EQ(Send(inst, kHttpGet, SetPath(), query, {}, false), 200);
    // The captions in the order of the page.
    std::vector<std::pair<size_t, std::string>> rows;
    for (TNod* n : {box, val, fixed_val, crate}) {
      const size_t at = answer.find("<td>" + n->GetCaption() + "</td>");
      if (at != std::string::npos) rows.emplace_back(at, n->DisplayName());
    }
    std::sort(rows.begin(), rows.end());
    std::string names;
    for (auto& r : rows) names += r.second + ",";
    return names;
  };
  struct Case {
    const char* query;
    const char* rows;
  };
  const std::string legend = std::to_string(THTMLGridSet::kFieldLegend);
  const std::string kind = std::to_string(THTMLGridSet::kFieldKind);
  const std::string by_legend = "FieldOrder=" + legend, by_legend_desc = "FieldOrder=-" + legend;
  const Case cases[] = {
      {"", "Box,Val,Fixed,Crate,"},
      {by_legend.c_str(), "Box,Fixed,Val,Crate,"},
      {by_legend_desc.c_str(), "Crate,Val,Fixed,Box,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(order(c.query), c.rows);
  }
  // The header links ask for the sort of each sortable column.
  ASSERT_EQ(Send(inst, kHttpGet, SetPath(), {}, {}, false), 200);
  EXPECT_NE(answer.find("FieldOrder=%2D" + kind), std::string::npos);
  EXPECT_NE(answer.find("FieldOrder=%2D" + legend), std::string::npos);
  // The filter bar offers the kinds; choosing the folders' kind keeps them.
  const std::string key = GridKey(answer, "GF_");
  ASSERT_FALSE(key.empty()) << answer;
  const std::string folder_kind(GetLangText(box->LabelID()));
  ASSERT_FALSE(folder_kind.empty());
  ASSERT_NE(folder_kind, std::string(GetLangText(val->LabelID())));
  EXPECT_NE(answer.find("<option value=\"" + HtmlAttrEscapeRaw(folder_kind) + "\""),
            std::string::npos);
  EXPECT_EQ(order(key + "=" + QueryEncodeValue(folder_kind)), "Box,Crate,");
  EXPECT_EQ(order(key + "=" + QueryEncodeValue(folder_kind) + "&" + by_legend_desc),
            "Crate,Box,");
}

// The set folder's grid fits the window (rows of 30 pixels, one less for
// the search row) and its search box keeps the sets whose caption or name
// holds the text.
TEST_F(SetPagesTest, TheSetFolderGridFitsTheWindowAndSearches) {
  for (int i = 1; i <= 9; ++i) sets->CreateSet("Alpha" + std::to_string(i), nullptr, false);
  TNodSet* beta = sets->CreateSet("Beta", nullptr, false);
  ASSERT_NE(beta, nullptr);
  for (TNod* n = sets->FirstChildOfClass(TNodSet::StaticClass()); n != nullptr;
       n = n->NextSiblingOfClass(TNodSet::StaticClass()))
    n->SetViewLevel(kUserLevelUser);
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t at = answer.find(what); at != std::string::npos; at = answer.find(what, at + 1))
      ++n;
    return n;
  };
  // 255 pixels: (255 - 75) / 30 = 6 rows, one given to the search row.
  ASSERT_EQ(Send(inst, kHttpGet, sets->WebPath(), "SCD=800,255", {}, false), 200);
  EXPECT_EQ(count("<td class=\"nobr\">"), 5);
  // A tall window shows them all.
  ASSERT_EQ(Send(inst, kHttpGet, sets->WebPath(), "SCD=800,1000", {}, false), 200);
  EXPECT_EQ(count(">Alpha"), 9);
  EXPECT_EQ(count(">Beta<"), 1);
  const std::string key = GridKey(answer, "GS_");
  ASSERT_FALSE(key.empty()) << answer;
  struct Case {
    const char* text;
    int alphas, betas, pumps;
  };
  const std::string beta_name = beta->DisplayName();
  const Case cases[] = {
      {"alpha", 9, 0, 0},
      {"ETA", 0, 1, 0},
      {beta_name.c_str(), 0, 1, 0},  // by node name
      {"zzz", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(Send(inst, kHttpPost, sets->WebPath(), "SCD=800,1000",
                   key + "=" + QueryEncodeValue(c.text), true),
              200);
    EXPECT_EQ(count(">Alpha"), c.alphas);
    EXPECT_EQ(count(">Beta<"), c.betas);
    EXPECT_EQ(count(">Pumps<"), c.pumps);
  }
  // Viewers below level 3 see the link and the caption only.
  ASSERT_EQ(Send(low, kHttpGet, sets->WebPath(), "SCD=800,1000", {}, false), 200);
  EXPECT_EQ(count(">Alpha"), 9);
  EXPECT_EQ(answer.find(GetLangText(16692)), std::string::npos);
}

}  // namespace
