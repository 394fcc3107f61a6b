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
#include "tree/values/links.h"
#include "tree/values/variables.h"
#include "tree/groups/groups_resources.h"
#include "web/pages/attrib_pages.h"
#include "web/pages/page_registry.h"
#include "web/pages/set_pages_common.h"
#include "web/pages/zone_pages.h"
#include "web/server/http_dispatch.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr const char* kSetFormBoundary = "----setform";

class SetPagesTest : public session_test::DispatchFixture<session_test::SessionFixture> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    command_status = 200;  // every command is answered with a page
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
    OpenSessions(NewUser("Low", kUserLevelUser, "pw"));
    inst = folder->CreateSession(NewUser("Inst", kUserLevelInstaller, "pw"))->Id();
  }
  void TearDown() override {
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
  }
  int16_t Send(uint32_t id, uint8_t method, std::string_view path, std::string_view query,
               std::string_view body, bool token) {
    return Dispatch(id, method, path, query, token ? WithToken(id, body) : std::string(body));
  }
  std::string SetPath() const { return set->WebPath(); }
  std::string Multipart(uint32_t id, std::string_view file_name, std::string_view data) {
    const std::string b = std::string("--") + kSetFormBoundary + "\r\n";
    return b + "Content-Disposition: form-data; name=\"VTOK\"\r\n\r\n" +
           folder->SessionToken(id) + "\r\n" + b +
           "Content-Disposition: form-data; name=\"UpLoad\"; filename=\"" +
           std::string(file_name) + "\"\r\nContent-Type: text/plain\r\n\r\n" + std::string(data) +
           "\r\n--" + kSetFormBoundary + "--\r\n";
  }

  TNodFolderSet* sets = nullptr;
  TNodSet* set = nullptr;
  TNod* box = nullptr;
  TNod* val = nullptr;
  TNod* fixed_val = nullptr;
  TNod* hidden = nullptr;
  uint32_t inst = 0;
};

TEST_F(SetPagesTest, MembersChangeOnlyByTokenedPostOfAnEditor) {
  ExpectOnlyTokenedPostApplies(inst, viewer, SetPath(), "KILL=" + QueryEncodeValue(box->FullPath()),
                               [&] { return !set->HasMember(box); }, kInQuery);

  // Adding: a node the viewer may see; never one above his view level.
  ASSERT_EQ(Send(inst, kHttpPost, SetPath(), "NOD=" + QueryEncodeValue(hidden->FullPath()), {},
                 true),
            200);
  EXPECT_FALSE(set->HasMember(hidden));
  ExpectOnlyTokenedPostApplies(inst, viewer, SetPath(), "NOD=" + QueryEncodeValue(val->FullPath()),
                               [&] { return set->HasMember(val); }, kInQuery);

  // Emptying (argument 5): never by a link.
  ExpectOnlyTokenedPostApplies(inst, viewer, SetPath() + "-5", {}, [&] {
    EXPECT_LE(set->MemberCount(), 1);
    return set->MemberCount() == 0;
  });
}

TEST_F(SetPagesTest, ImportSetsOnlySettableNodesAndNeedsTheToken) {
  // The import form is the page's only form: one nested in another is
  // dropped by browsers, and its file never arrives.
  ASSERT_EQ(Send(admin, kHttpGet, SetPath() + "-8", {}, {}, false), 200);
  size_t forms = 0;
  for (size_t at = answer.find("<form"); at != std::string::npos; at = answer.find("<form", at + 1))
    ++forms;
  for (size_t at = answer.find("<FORM"); at != std::string::npos; at = answer.find("<FORM", at + 1))
    ++forms;
  EXPECT_EQ(forms, 1u) << answer;
  EXPECT_NE(answer.find("multipart/form-data"), std::string::npos);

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
  const auto count = [&] {
    root->RunTasks();
    return sets->CountChildrenOfClass(TNodSet::StaticClass());
  };
  ExpectOnlyTokenedPostApplies(sets->WebPath() + "-4", item, [&] {
    EXPECT_LE(count(), before + 1);
    return count() == before + 1;
  }, kInQuery);
  // The copy freed from its list (argument 3), the set by KILL.
  TNod* copy = sets->LastChildOfClass(TNodSet::StaticClass());
  ASSERT_NE(copy, set);
  ExpectOnlyTokenedPostApplies(inst, viewer, sets->WebPath() + "-3",
                               "ITEM=" + QueryEncodeValue(copy->FullPath()), [&] {
                                 EXPECT_GE(count(), before);
                                 return count() == before;
                               }, kInQuery);
  ExpectOnlyTokenedPostApplies(inst, viewer, sets->WebPath(),
                               "KILL=" + QueryEncodeValue(set->FullPath()), [&] {
                                 EXPECT_GE(count(), before - 1);
                                 return count() == before - 1;
                               }, kInQuery);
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
  ExpectOnlyTokenedPostApplies(group->WebPath(), add_view, [&] {
    EXPECT_EQ(has5(bob), has5(carl));
    return has5(bob);
  });
  // The buttons are offered to editors only.
  EXPECT_NE(answer.find(FieldKey(1, 2)), std::string::npos);
  ASSERT_EQ(Send(viewer, kHttpGet, group->WebPath(), {}, {}, false), 200);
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
  ExpectOnlyTokenedPostApplies(inst, viewer, zones->WebPath(), "BP_13=1", [&] {
    EXPECT_LE(count(), before + 1);
    return count() == before + 1;
  });
  ASSERT_EQ(count(), before + 1);
  TNod* zone = zones->LastChildOfClass(TNodAttribZone::StaticClass());
  ASSERT_NE(zone, nullptr);
  // The choice frame shows the new zone.
  EXPECT_NE(answer.find("\"ITEM=" + JSEscape(QueryEncodeValue(zone->FullPath()), false) +
                        "&LABEL="),
            std::string::npos);
  // Its title, a posted value of its page: with the token only.
  TNod* title = zone->PropertyNode(kZonePropTitle);
  ExpectOnlyTokenedPostChanges(inst, viewer, zone->WebPath(),
                               QueryEncodeValue(title->FullPath()) + "=Hall",
                               [&] { return NodCast<TNodAttribZone>(zone)->Title(); },
                               NodCast<TNodAttribZone>(zone)->Title(), "Hall");
  EXPECT_NE(answer.find(HtmlAttrEscapeRaw(title->FullPath())), std::string::npos);
  ExpectOnlyTokenedPostApplies(inst, viewer, zones->WebPath() + "-3",
                               "ITEM=" + QueryEncodeValue(zone->FullPath()), [&] {
                                 root->RunTasks();
                                 EXPECT_GE(count(), before);
                                 return count() == before;
                               }, kInQuery);
  // The choice frame is reloaded without the freed zone.
  EXPECT_NE(answer.find("MyFrCh.document.URL,1,\"?\")+\"?\"); }"), std::string::npos);
}

TEST_F(SetPagesTest, MembersMoveOnlyByTokenedPostOfAnEditor) {
  set->AddMember(val);
  ASSERT_EQ(set->Member(1), box);
  const std::string item = "ITEM=" + QueryEncodeValue(val->FullPath());
  ExpectOnlyTokenedPostApplies(inst, viewer, SetPath() + "-6", item, [&] {
    EXPECT_EQ(set->MemberCount(), 2);
    return set->Member(1) == val;
  }, kInQuery);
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
  const auto members = [&] {
    for (int i = 0; i < 5 && set->CurrentAction() > kSetActionRefused; ++i) root->RunTasks();
    return set->MemberCount();
  };
  // From the members tab: nothing.
  ASSERT_EQ(Send(inst, kHttpPost, SetPath(), {}, fields, true), 200);
  EXPECT_EQ(members(), 0);
  // From its tab: only an editor's (level 3) tokened POST.
  ExpectOnlyTokenedPostApplies(inst, viewer, SetPath() + "-2", fields, [&] {
    EXPECT_LE(members(), 1);
    return members() == 1;
  });
  EXPECT_TRUE(set->HasMember(fixed_val));
  // Removing by the same filter.
  const std::string remove = fields.substr(0, fields.size() - 6) + "&BP_3=1";
  ASSERT_EQ(Send(inst, kHttpPost, SetPath() + "-2", {}, remove, true), 200);
  for (int i = 0; i < 5 && set->CurrentAction() > kSetActionRefused; ++i) root->RunTasks();
  EXPECT_EQ(set->MemberCount(), 0);
}

TEST_F(SetPagesTest, SearchTabsAreOfferedFromLevelThree) {
  ASSERT_EQ(Send(viewer, kHttpGet, SetPath() + "-3", {}, {}, false), 200);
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
  ExpectOnlyTokenedPostApplies(inst, viewer, SetPath(),
                               key(pump) + "=Main+pump&" + key(other) + "=X", [&] {
                                 EXPECT_EQ(other->GetCaption(), "Other");
                                 const bool set_title = pump->GetCaption() == "Main pump";
                                 if (!set_title) {
                                   EXPECT_EQ(pump->GetCaption(), "Pump");
                                 }
                                 return set_title;
                               });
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
  ExpectOnlyTokenedPostChanges(inst, viewer, url + "?" + link, body, view_text, before,
                               "0;5;12;");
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
  ExpectOnlyTokenedPostChanges(inst, viewer, member->WebPath(),
                               QueryEncodeValue(title->FullPath()) + "=Pumps",
                               [&] { return member->GetCaption(); }, member->GetCaption(),
                               "Pumps");
  // The group folder's page (argument 2): button 1 adds a member.
  const int32_t count = TextToIntLoose(groups->AsText());
  ExpectOnlyTokenedPostApplies(inst, viewer, groups->WebPath() + "-2", "BP_1=1", [&] {
    EXPECT_LE(TextToIntLoose(groups->AsText()), count + 1);
    return TextToIntLoose(groups->AsText()) == count + 1;
  });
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
  {
    groups_test::TFakeGroupsResources resources;
    resources.folder = ress;
    TServiceGuard<TGroupsResources> guard(SetGroupsResources, GroupsResources, &resources);
    ASSERT_EQ(Send(viewer, kHttpGet, zones->WebPath() + "-4", {}, {}, false), 200);
  }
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
  ASSERT_EQ(Send(viewer, kHttpGet, sets->WebPath(), "SCD=800,1000", {}, false), 200);
  EXPECT_EQ(count(">Alpha"), 9);
  EXPECT_EQ(answer.find(GetLangText(16692)), std::string::npos);
}


// A resource page as the resource layer writes one: the class and equipment
// choices (the class one filtered by a class set), the zone choice and the
// zone grid with the representation filter of the query "ZF".
TNodPropAttribSet* g_class_filter = nullptr;

void WriteChoicePage(TNod& node, THTMLBuffer& page) {
  // The posted fields apply as the commands are read, through the guard.
  set_pages::ForEachPostedCommand(page, [](uint8_t, const std::string&) { return true; });
  page.Clear();
  page.BeginForm("R", 0, false, true, 0, page.Arg, &node);
  page.BeginFormTable(0, 0);
  HtmlAttribMemberSelectRow(page, TNodAttribFolderClass::Instance(),
                            node.PropertyNode(kRessPropClass), g_class_filter, true, true, 0,
                            true, true);
  HtmlAttribMemberSelectRow(page, TNodAttribFolderEquipment::Instance(),
                            node.PropertyNode(kRessPropEquipment), nullptr, true, false, 0, true,
                            true);
  HtmlZoneSelectRow(page, TNodFolderAttribZone::Instance(), node.PropertyNode(kRessPropZone),
                    true, 0, true, true);
  page.EndTable();
  auto* grid = new THTMLGridZone(&page, TNodFolderAttribZone::Instance(), nullptr, 20,
                                 page.GetQueryParamInt("ZF"));
  grid->Prepare();
  grid->Render();
}

class ChoiceRowsTest : public SetPagesTest {
 protected:
  void SetUp() override {
    SetPagesTest::SetUp();
    groups_test::RegisterAll();
    attrib = root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    ASSERT_NE(attrib, nullptr);
    root->RunTasks();
    TNodAttribFolderEquipment::Instance()->SetText("2");
    zones = TNodFolderAttribZone::Instance();
    ASSERT_NE(zones, nullptr);
    hall = ZoneByPath(zones, "Hall");
    floor = ZoneByPath(zones, "Hall.Floor");
    yard = ZoneByPath(zones, "Yard");
    ASSERT_NE(floor, nullptr);
    pump = static_cast<groups_test::TFakeRess*>(
        box->AddChild(groups_test::TFakeRess::StaticClass(), "Pump", true));
    root->AssignMissingIDs();
    for (TNod* n : {static_cast<TNod*>(pump), pump->PropertyNode(kRessPropClass),
                    pump->PropertyNode(kRessPropEquipment), pump->PropertyNode(kRessPropZone)}) {
      n->SetViewLevel(kUserLevelUser);
      n->SetEditLevel(kUserLevelInstaller);
    }
    g_class_filter = NodCast<TNodPropAttribSet>(set->PropertyNode(kSetPropFilterClass));
    ASSERT_NE(g_class_filter, nullptr);
    g_class_filter->SetText("1;3;");
    RegisterNodePage(groups_test::TFakeRess::StaticClass(), WriteChoicePage);
  }
  void TearDown() override {
    g_class_filter = nullptr;
    SetPagesTest::TearDown();
  }
  std::string Option(std::string_view value, bool selected) const {
    return "<option value=\"" + HtmlAttrEscapeRaw(value) + "\"" + (selected ? " selected" : "") +
           ">";
  }
  bool Has(const std::string& what) const { return answer.find(what) != std::string::npos; }

  TNod* attrib = nullptr;
  TNodFolderAttribZone* zones = nullptr;
  TNodAttribZone *hall = nullptr, *floor = nullptr, *yard = nullptr;
  groups_test::TFakeRess* pump = nullptr;
};

// The choices offer the members the filter allows and the zones in tree
// order, the current one selected; posting one sets the value only by a
// tokened POST of a viewer who may edit it.
TEST_F(ChoiceRowsTest, MemberAndZoneChoicesSelectAndPostThroughTheGuard) {
  TNod* cls = pump->PropertyNode(kRessPropClass);
  TNod* zone = pump->PropertyNode(kRessPropZone);
  ASSERT_EQ(Send(inst, kHttpGet, pump->WebPath(), {}, {}, false), 200);
  EXPECT_TRUE(Has("name=\"" + HtmlAttrEscapeRaw(cls->FullPath()) + "\"")) << answer;
  EXPECT_TRUE(Has(Option("-1", true)));
  EXPECT_TRUE(Has(Option("1", false)));
  EXPECT_TRUE(Has(Option("3", false)));
  // Class 2 is outside the filter; equipment 1 is offered (no filter).
  const size_t equipment_at = answer.find(
      "name=\"" + HtmlAttrEscapeRaw(pump->PropertyNode(kRessPropEquipment)->FullPath()) + "\"");
  ASSERT_NE(equipment_at, std::string::npos);
  EXPECT_EQ(answer.substr(0, equipment_at).find(Option("2", false)), std::string::npos);
  EXPECT_NE(answer.find(Option("1", false), equipment_at), std::string::npos);
  // Zones: "---" selected, then Hall, Hall > Floor, Yard in tree order.
  EXPECT_TRUE(Has(Option("", true) + "---"));
  const size_t at_hall = answer.find(Option(hall->FullPath(), false));
  const size_t at_floor = answer.find(Option(floor->FullPath(), false));
  const size_t at_yard = answer.find(Option(yard->FullPath(), false));
  ASSERT_NE(at_floor, std::string::npos);
  EXPECT_LT(at_hall, at_floor);
  EXPECT_LT(at_floor, at_yard);

  const std::string body = QueryEncodeValue(cls->FullPath()) + "=3&" +
                           QueryEncodeValue(zone->FullPath()) + "=" +
                           QueryEncodeValue(floor->FullPath());
  ExpectOnlyTokenedPostApplies(inst, viewer, pump->WebPath(), body, [&] {
    const bool chosen = TextToIntLoose(cls->AsText()) == 3;
    EXPECT_EQ(TextToIntLoose(cls->AsText()), chosen ? 3 : -1);
    EXPECT_EQ(NodResolveAlias(zone), chosen ? floor : nullptr);
    return chosen;
  });
  ASSERT_EQ(Send(inst, kHttpGet, pump->WebPath(), {}, {}, false), 200);
  EXPECT_TRUE(Has(Option("3", true)));
  EXPECT_TRUE(Has(Option(floor->FullPath(), true)));
  EXPECT_TRUE(Has(Option("", false) + "---"));
  // A viewer who may not edit reads the captions, without a choice.
  ASSERT_EQ(Send(viewer, kHttpGet, pump->WebPath(), {}, {}, false), 200);
  EXPECT_FALSE(Has("name=\"" + HtmlAttrEscapeRaw(cls->FullPath()) + "\""));
  EXPECT_TRUE(Has(HtmlEscapeText(floor->GetCaption())));
  EXPECT_TRUE(Has(HtmlEscapeText(AttribMemberNode(TNodAttribFolderClass::Instance(), 3)
                                     ->GetCaption())));
}

// The zone grid keeps the zones of its representation filter: all, alarm
// in service, alarm held in service, alarm out of service.
TEST_F(ChoiceRowsTest, TheZoneGridFiltersByAlarmFlags) {
  // The fake resources' zone part answers their zone_alarm (they stay
  // enabled).
  TNodAttribZone* gate = ZoneByPath(zones, "Gate");
  ASSERT_NE(gate, nullptr);
  auto add = [&](const char* name, TNodAttribZone* zone) {
    auto* r = static_cast<groups_test::TFakeRess*>(
        box->AddChild(groups_test::TFakeRess::StaticClass(), name, true));
    r->SetZone(zone);
    r->zone_alarm = true;
    return r;
  };
  pump->SetZone(hall);
  pump->zone_alarm = true;
  add("Other", yard);
  add("Siren", gate);
  yard->SetBoolean(false);
  bool alarm = false, appeared = false;
  for (TNodAttribZone* z : {hall, yard, gate}) ZoneRefresh(z, alarm, appeared);
  // Hall's alarm ends: it holds Alarm without AlarmIS.
  pump->zone_alarm = false;
  ZoneRefresh(hall, alarm, appeared);
  ASSERT_TRUE(hall->Alarm() && !hall->AlarmIS());
  ASSERT_TRUE(gate->AlarmIS() && yard->AlarmOS());
  struct Case {
    int filter;
    const char* rows;
  };
  const Case cases[] = {
      {0, "Hall,Floor,Yard,Gate,"}, {1, "Gate,"}, {2, "Hall,Gate,"}, {3, "Yard,"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    ASSERT_EQ(Send(inst, kHttpGet, pump->WebPath(), "ZF=" + std::to_string(c.filter), {}, false),
              200);
    std::string rows;
    for (TNodAttribZone* z : {hall, floor, yard, gate})
      if (Has("<td>" + HtmlEscapeText(z->GetCaption()) + "</td>")) rows += z->Title() + ",";
    EXPECT_EQ(rows, c.rows);
  }
}

// The zone page offers the key cancelling only where the key access runs.
TEST_F(ChoiceRowsTest, TheZonePageOffersKeyCancellingWithTheKeyAccess) {
  TNod* cancel_key = hall->PropertyNode(kZonePropCancelKey);
  ASSERT_NE(cancel_key, nullptr);
  for (TNod* n : {static_cast<TNod*>(hall), cancel_key}) {
    n->SetViewLevel(kUserLevelUser);
    n->SetEditLevel(kUserLevelInstaller);
  }
  const std::string cancel = HtmlEscapeText(std::string(GetLangText(56564)));
  ASSERT_EQ(Send(inst, kHttpGet, hall->WebPath(), {}, {}, false), 200);
  EXPECT_FALSE(Has(cancel));
  groups_test::TFakeZoneKeys keys;
  TServiceGuard<TZoneKeys> guard(SetZoneKeys, ZoneKeys, &keys);
  ASSERT_EQ(Send(inst, kHttpGet, hall->WebPath(), {}, {}, false), 200);
  EXPECT_TRUE(Has(cancel));
  EXPECT_TRUE(Has("name=\"" + HtmlAttrEscapeRaw(cancel_key->FullPath()) + "\""))
      << answer.substr(answer.find(cancel), 1500);
}


// The zone list: rows of 21 pixels fill the window less 75 pixels, the
// editor's first row (the drop target of the folder) counting as one; a
// filler row and the pager row close the table. Editors get the drag cells
// and the delete cells, other viewers the link, title, caption and state.
TEST_F(ChoiceRowsTest, TheZoneListFitsTheWindowWithTheDropRowForEditors) {
  for (int i = 1; i <= 9; ++i) ASSERT_NE(ZoneByPath(zones, "More" + std::to_string(i)), nullptr);
  for (TNod* n = zones; n != nullptr; n = n->NextInTreeOfClass(zones, TNodAttribZone::StaticClass()))
    n->SetViewLevel(kUserLevelUser);
  zones->SetEditLevel(kUserLevelInstaller);
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t at = answer.find(what); at != std::string::npos; at = answer.find(what, at + 1))
      ++n;
    return n;
  };
  const std::string row = "<tr height=\"21px\">";
  const std::string drop_row =
      "value=\"" + HtmlAttrEscapeRaw(zones->FullPath()) + "\">";
  const std::string folder_text = HtmlEscapeText(std::string(GetLangText(54528)));
  struct Case {
    const char* what;
    uint32_t session;
    std::string query;
    int rows;        // rows of 21 pixels written
    bool drop_row;   // the folder's drop row among them
    bool several;    // the pager offers pages
  };
  // 12 zones; 180 pixels hold (180 - 75) / 21 = 5 rows.
  const Case cases[] = {
      {"editor, first page", inst, "SCD=800,180", 5, true, true},
      {"editor, second page", inst, "SCD=800,180&PAGE=1", 5, false, true},
      {"editor, last page", inst, "SCD=800,180&PAGE=2", 3, false, true},
      {"viewer, first page", viewer, "SCD=800,180", 5, false, true},
      {"viewer, last page", viewer, "SCD=800,180&PAGE=2", 2, false, true},
      // A small window still holds 50 pixels of rows: two.
      {"small window", viewer, "SCD=800,90", 2, false, true},
      {"tall window", inst, "SCD=800,1000", 13, true, false},
      // Without a window height a page holds 20.
      {"no window height", viewer, "", 12, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Send(c.session, kHttpGet, zones->WebPath(), c.query, {}, false), 200);
    EXPECT_EQ(count(row), c.rows);
    EXPECT_EQ(Has(drop_row), c.drop_row);
    EXPECT_EQ(Has(folder_text), c.drop_row);
    EXPECT_EQ(Has("name=\"BP_22\""), c.several);
    // The filler row comes after the last zone row, then the pager row.
    const size_t filler = answer.find("<tr style=\"height:100%;\"><td colspan=\"");
    ASSERT_NE(filler, std::string::npos);
    EXPECT_GT(filler, answer.rfind(row));
    EXPECT_GT(answer.find("height=\"30px\"", filler), filler);
  }
  // Editors: six columns, the zone's title indented by its depth, the
  // delete cell; others: four, without drag or delete cells.
  ASSERT_EQ(Send(inst, kHttpGet, zones->WebPath(), "SCD=800,1000", {}, false), 200);
  EXPECT_TRUE(Has("<td colspan=\"6\"></td>"));
  EXPECT_TRUE(Has("<td class=\"nobr\">&nbsp;&nbsp;&nbsp;" + HtmlEscapeText(hall->Title()) +
                  "</td>"))
      << answer;
  EXPECT_TRUE(Has("<td class=\"nobr\">&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" +
                  HtmlEscapeText(floor->Title()) + "</td>"));
  EXPECT_TRUE(Has("KILL=" + QueryEncodeValue(floor->FullPath())));
  EXPECT_TRUE(Has("value=\"" + HtmlAttrEscapeRaw(floor->FullPath()) + "\""));
  ASSERT_EQ(Send(viewer, kHttpGet, zones->WebPath(), "SCD=800,1000", {}, false), 200);
  EXPECT_TRUE(Has("<td colspan=\"4\"></td>"));
  EXPECT_FALSE(Has("KILL="));
  EXPECT_FALSE(Has("class=\"WDD\""));
  EXPECT_TRUE(Has("<td>" + HtmlEscapeText(floor->Title()) + "</td><td>" +
                  HtmlEscapeText(floor->GetCaption()) + "</td>"));
}

// A zone dropped on the list (the page script posts "|WDDV=dragged;target"
// in the context list) moves onto a zone or the folder, never into its own
// subtree and nothing but a zone, only by a tokened POST of a viewer who may
// edit both; the choice frame then shows the moved zone, and the drop is
// not posted again with the form.
TEST_F(ChoiceRowsTest, ZonesDroppedOnTheZoneListMoveOnlyByTokenedPost) {
  for (TNod* n : {static_cast<TNod*>(zones), static_cast<TNod*>(hall),
                  static_cast<TNod*>(floor), static_cast<TNod*>(yard)}) {
    n->SetViewLevel(kUserLevelUser);
    n->SetEditLevel(kUserLevelInstaller);
  }
  TNod* g5 = AttribMemberNode(TNodAttribFolderGroup::Instance(), 5);
  ASSERT_NE(g5, nullptr);
  auto drop = [&](TNod* from, std::string_view to) {
    return "WLVID=" + QueryEncodeValue("|WDDV=" + from->FullPath() + ";" + std::string(to) +
                                       "|CTX=1");
  };
  // Where the dropped node is after a posted drop; the choice frame is
  // reloaded on it when it moved. (A GET keeps its query in the form's
  // address.)
  const auto moved_to = [&](TNod* from, TNod* parent_after, bool moved, bool posted = true) {
    EXPECT_EQ(from->Parent(), parent_after);
    EXPECT_EQ(Has("&LABEL="), moved);
    EXPECT_EQ(Has("\"ITEM=" + JSEscape(QueryEncodeValue(from->FullPath()), false) + "&LABEL="),
              moved);
    if (posted) {
      EXPECT_FALSE(Has("WDDV"));
    }
  };
  // The editor's tokened drops that move nothing.
  struct Case {
    const char* what;
    TNod* from;
    std::string to;
    TNod* parent_after;
  };
  const Case cases[] = {
      {"into its own subtree", hall, floor->FullPath(), zones},
      {"onto itself", hall, hall->FullPath(), zones},
      {"not a zone", g5, hall->FullPath(), TNodAttribFolderGroup::Instance()},
      {"onto a node outside the zones", yard, box->FullPath(), zones},
      {"a relative path", yard, "Hall", zones},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Send(inst, kHttpPost, zones->WebPath(), {}, drop(c.from, c.to), true), 200);
    moved_to(c.from, c.parent_after, false);
  }
  // Onto a zone: only by the editor's tokened POST.
  ExpectOnlyTokenedPostApplies(
      inst, viewer, zones->WebPath(), drop(yard, hall->FullPath()),
      [&](const session_test::TTokenedPostCase& c) {
        const bool moved = yard->Parent() == hall;
        moved_to(yard, moved ? static_cast<TNod*>(hall) : zones, moved, c.method == kHttpPost);
        return moved;
      });
  // Onto the folder.
  ASSERT_EQ(Send(inst, kHttpPost, zones->WebPath(), {}, drop(floor, zones->FullPath()), true), 200);
  moved_to(floor, zones, true);
}


// The attribute tree page served as the attribute folder's page, so that
// requests reach it through the dispatcher with their sessions.
void ServeAttribTree(TNod& node, THTMLBuffer& page) {
  const std::string address = WriteAttribTreePage(node, page);
  page.BeginPage("", 0, false, 0);
  page.WriteText("[address " + address + "]");
}

// The tree's item flags of the item keyed by a node's path: open, has
// children, selected ("" when the tree holds no such item).
std::string ItemFlags(const std::string& page, const TNod* node) {
  const std::string key = "\t" + node->FullPath();
  for (size_t at = page.find(key); at != std::string::npos; at = page.find(key, at + 1)) {
    // A path below the node goes on with '.'.
    if (at + key.size() < page.size() && page[at + key.size()] == '.') continue;
    // The record: 22 header characters, TAB, caption, TAB, link, TAB, key.
    const size_t link_tab = page.rfind('\t', at - 1);
    const size_t caption_tab = page.rfind('\t', link_tab - 1);
    if (caption_tab == std::string::npos || caption_tab < 22) return {};
    return page.substr(caption_tab - 22 + 10, 3);
  }
  return {};
}

TEST_F(ChoiceRowsTest, TheAttributeTreeListsFamiliesAndMovesDroppedZones) {
  RegisterNodePage(TNodAttribFolderSet::StaticClass(), ServeAttribTree);
  for (TNod* n : {attrib, static_cast<TNod*>(zones), static_cast<TNod*>(hall),
                  static_cast<TNod*>(floor), static_cast<TNod*>(yard)}) {
    n->SetViewLevel(kUserLevelUser);
    n->SetEditLevel(kUserLevelInstaller);
  }
  TNodAttribFolderEquipment::Instance()->SetText("0");
  TNod* g5 = AttribMemberNode(TNodAttribFolderGroup::Instance(), 5);
  ASSERT_NE(g5, nullptr);
  const std::string equipment_title = HtmlEscapeText(std::string(GetLangText(15179)));
  ASSERT_EQ(Send(inst, kHttpGet, attrib->WebPath(), "ITEM=" + QueryEncodeValue(g5->WebPath()),
                 {}, false),
            200);
  EXPECT_EQ((ItemFlags(answer, g5) + "---").substr(1, 2), "01");
  EXPECT_EQ(ItemFlags(answer, TNodAttribFolderGroup::Instance()), "110");
  EXPECT_EQ(ItemFlags(answer, AttribMemberNode(TNodAttribFolderClass::Instance(), 2)), "000");
  EXPECT_EQ(ItemFlags(answer, floor), "000");
  EXPECT_EQ(answer.find(equipment_title), std::string::npos);
  TNodAttribFolderEquipment::Instance()->SetText("2");
  ASSERT_EQ(Send(inst, kHttpGet, attrib->WebPath(), {}, {}, false), 200);
  EXPECT_NE(answer.find(equipment_title), std::string::npos);
  EXPECT_EQ(ItemFlags(answer, g5), "000");

  // Drops: only a zone, onto a zone or the folder outside its own subtree,
  // by a tokened POST of a viewer who may edit both.
  auto drop = [&](TNod* from, TNod* to) {
    return FieldKey(2, 1) + "=" + QueryEncodeValue(from->FullPath() + "^" + to->FullPath());
  };
  // The editor's tokened drops that move nothing.
  struct Case {
    const char* what;
    TNod* from;
    TNod* to;
    TNod* parent_after;
  };
  const Case cases[] = {
      {"into its own subtree", hall, floor, zones},
      {"not a zone", g5, hall, TNodAttribFolderGroup::Instance()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Send(inst, kHttpPost, attrib->WebPath(), {}, drop(c.from, c.to), true), 200);
    EXPECT_EQ(c.from->Parent(), c.parent_after);
  }
  // Onto a zone: only by the editor's tokened POST.
  ExpectOnlyTokenedPostChanges(inst, viewer, attrib->WebPath(), drop(yard, hall),
                               [&] { return yard->Parent(); }, zones, hall);
  // Onto the folder.
  ASSERT_EQ(Send(inst, kHttpPost, attrib->WebPath(), {}, drop(floor, zones), true), 200);
  EXPECT_EQ(floor->Parent(), zones);
  // The zone moved last is selected in the zone tree.
  EXPECT_EQ((ItemFlags(answer, floor) + "---").substr(1, 2), "01");
}

}  // namespace
