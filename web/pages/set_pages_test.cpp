// The set pages through the dispatcher with real sessions: members are
// removed, added, emptied and imported, and sets are freed, only by a
// tokened POST of a viewer who may edit; an added node must be visible to
// the viewer; an import sets only settable nodes.
#include "web/pages/set_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_registry.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "tree/users/rights_set.h"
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
  ASSERT_EQ(Send(inst, kHttpPost, zones->WebPath() + "-3", item, {}, true), 200);
  root->RunTasks();
  EXPECT_EQ(count(), before);
}

}  // namespace
