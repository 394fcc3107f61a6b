// The event-list actor on a synoptic page, through the dispatcher with real
// sessions: the journal grid of its parameters, the actions its flags and
// the viewer's level allow, the clicks that carry them out (a tokened POST,
// the viewer's journal groups) and its export.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/number_text.h"
#include "kernel/lib/vod.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actor_nod.h"
#include "synoptics/actors/actors_registry.h"
#include "synoptics/pages/synoptic_folder.h"
#include "synoptics/pages/synoptic_page.h"
#include "kernel/lib/date_text.h"
#include "tree/core/class_registry.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "tree/system/process_node.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/rights_set.h"
#include "web/controls/actor_controls.h"
#include "web/controls/grid_pref.h"
#include "web/pages/journal_actor.h"
#include "web/pages/journal_grid.h"
#include "web/pages/journal_pages.h"
#include "web/pages/journal_test_links.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"

namespace {

// Parameters of the list (children of its parameter node).
enum : int32_t {
  kPTitle = 3,
  kPFooter = 4,
  kPGroup = 13,
  kPIconAckAll = 15,
  kPEventCount = 21,
  kPShowPref = 22,
};
constexpr int32_t kActorPropModify = 15;

class EventListActorTest : public session_test::DispatchFixture<session_test::SessionFixture> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    SetJrnlLinks(&links);
    InstallNodePageRegistry();
    InstallDefaultActorControl();
    RegisterJournalPages();
    RegisterSynopticActorClasses();
    RegisterNodClass(TNodSynoptique::StaticClass());
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    ASSERT_NE(jrnl, nullptr);
    ASSERT_EQ(TNodJrnl::Instance(), jrnl);
    jrnl->SetViewLevel(kUserLevelUser);
    jrnl->SetEditLevel(kUserLevelUser);  // deleting still asks for level 4
    source = root->AddChild(TNodFolder::StaticClass(), "Pump", true);
    auto* folder_syn = root->AddChild(TNodFolderSynoptique::StaticClass(), "SYN", true);
    syn = NodCast<TNodSynoptique>(folder_syn->AddChild(TNodSynoptique::StaticClass(), "SYN_1", true));
    ASSERT_NE(syn, nullptr);
    syn->PropertyNode(kSynPropGroup)->SetText("1;");
    list = NodCast<TNodWebActEventList>(syn->AddChild(TNodWebActEventList::StaticClass(), "EL", true));
    ASSERT_NE(list, nullptr);
    syn->RenumberActors();
    ASSERT_EQ(list->ElementId(3), "C_00030001");
    folder_syn->SetViewLevel(kUserLevelUser);
    syn->SetViewLevel(kUserLevelUser);
    root->AssignMissingIDs();
    RunFor(10);
    TNod* p = list->ParamNode();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->PropertyNode(kPGroup), nullptr) << "the journal declares the parameters";
    p->PropertyNode(kPGroup)->SetText("1;");
    p->SetChildBoolean(kPTitle, true);
    p->SetChildBoolean(kPFooter, true);
    p->SetChildBoolean(kPIconAckAll, true);
    // The delete column joins the list's default ones.
    list->SetChildBoolean(kActorPropModify, true);
    for (TNodUser* u : {Admin(), bob = NewUser("Bob", kUserLevelUser, "pw"),
                        cleo = NewUser("Cleo", kUserLevelInstaller, "pw")}) {
      u->PropertyNode(kUserPropGroupJrnl)->SetText("1;");
      u->PropertyNode(kUserPropGroupView)->SetText("1;");
    }
    a = Add("seen-one", 1);
    b = Add("seen-two", 1);
    hidden = Add("other-group", 2);
    OpenSessions(bob);
    bob_s = viewer;
    cleo_s = folder->CreateSession(cleo)->Id();
  }
  void TearDown() override {
    SetJrnlActorControl(nullptr);
    SetDefaultActorControl(nullptr);
    SetDateActorControl(nullptr);
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
    SetJrnlLinks(nullptr);
  }
  int32_t Add(std::string_view status, int32_t group) {
    const int32_t id = journal_test::AddGroupEvent(*jrnl, source, status, group);
    RunFor(10);
    return id != 0 ? id : jrnl->LastId();
  }
  bool Shows(std::string_view text) const { return answer.find(text) != std::string::npos; }
  int16_t View(uint32_t session) { return Dispatch(session, kHttpGet, "/SYN/SYN_1-5", {}, {}); }
  // A click on the list's element of the kind, as its links send it: the
  // element and the session's token in the query; posted with the token in
  // the body, or followed as a link.
  int16_t Click(uint32_t session, int kind, std::string_view extra, bool post, bool body_token) {
    const std::string query = "ITEM=" + list->ElementId(kind) + "&" +
                              std::string(kSessionTokenKey) + "=" + Token(session) + "&" +
                              std::string(extra);
    return Dispatch(session, post ? kHttpPost : kHttpGet, "/SYN/SYN_1-7", query,
                    body_token ? WithToken(session, {}) : std::string());
  }
  bool Acknowledged(int32_t id) {
    JrnlEvent ev;
    return jrnl->GetEvent(ev, id) && JrnlSetHas(ev.AckGroups, 1);
  }

  journal_test::TUserGroupJrnlLinks links;
  TNodJrnl* jrnl = nullptr;
  TNod* source = nullptr;
  TNodSynoptique* syn = nullptr;
  TNodWebActEventList* list = nullptr;
  TNodUser* bob = nullptr;
  TNodUser* cleo = nullptr;
  int32_t a = 0, b = 0, hidden = 0;
  uint32_t bob_s = 0, cleo_s = 0;
};

TEST_F(EventListActorTest, ListsTheEventsOfItsGroupsForTheViewer) {
  ASSERT_EQ(View(admin), 200);
  EXPECT_TRUE(Shows("seen-one")) << answer;
  EXPECT_TRUE(Shows("seen-two"));
  EXPECT_FALSE(Shows("other-group"));
  EXPECT_EQ(TextToIntLoose(list->ParamNode()->PropertyNode(kPEventCount)->AsText()), 2);
  // The pager's export button answers through the page's argument 13.
  EXPECT_TRUE(Shows("SYN_1-13?ITEM=" + list->ElementId(2))) << answer;
}

// The list's search row posts with the page's form: the text narrows the
// list to the events whose status or legend holds it, for that session
// only, until its clear button (10) is pressed.
TEST_F(EventListActorTest, APostedSearchNarrowsTheListUntilItsClearButton) {
  const std::string key = "GS_" + IntToText(syn->NodId());
  ASSERT_EQ(View(admin), 200);
  EXPECT_TRUE(Shows("name=\"" + key + "\"")) << answer;
  ASSERT_EQ(Dispatch(admin, kHttpPost, "/SYN/SYN_1-5", {}, WithToken(admin, key + "=two")), 200);
  ASSERT_EQ(View(admin), 200);
  EXPECT_TRUE(Shows("seen-two")) << answer;
  EXPECT_FALSE(Shows("seen-one"));
  EXPECT_TRUE(Shows("value=\"two\""));
  // Another session's list is whole.
  ASSERT_EQ(View(bob_s), 200);
  EXPECT_TRUE(Shows("seen-one"));
  // The clear button forgets the text.
  ASSERT_EQ(Dispatch(admin, kHttpPost, "/SYN/SYN_1-5", {},
                     WithToken(admin, key + "=two&BP_10.x=3&BP_10.y=4")),
            200);
  ASSERT_EQ(View(admin), 200);
  EXPECT_TRUE(Shows("seen-one")) << answer;
  EXPECT_TRUE(Shows("seen-two"));
}

TEST_F(EventListActorTest, FlagsAndLevelGateTheOfferedActions) {
  const std::string ack = "EvAcq=" + std::to_string(b);
  const std::string kill = "EvKill=" + std::to_string(b);
  const std::string ack_all = "ITEM=" + list->ElementId(4);
  const std::string kill_all = "ITEM=" + list->ElementId(5);
  const struct {
    const char* name;
    uint32_t* session;
    bool modify, enabled;
    bool ack, kill, kill_all, ack_all;
  } cases[] = {
      {"administrator", &admin, true, true, true, true, true, true},
      // Without Modify the list shows the icons without their links; the
      // delete column (the action flag) stays.
      {"not modifiable", &admin, false, true, false, false, true, false},
      // A disabled actor takes no click: nothing is offered.
      {"disabled", &admin, true, false, false, false, false, false},
      {"level 2", &bob_s, true, true, true, false, false, true},
      {"level 3", &cleo_s, true, true, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list->SetChildBoolean(kActorPropModify, c.modify);
    list->SetChildBoolean(kActPropEnabled, c.enabled);
    ASSERT_EQ(View(*c.session), 200);
    ASSERT_TRUE(Shows("seen-two")) << answer;
    EXPECT_EQ(Shows(ack), c.ack);
    EXPECT_EQ(Shows(kill), c.kill);
    EXPECT_EQ(Shows(kill_all), c.kill_all);
    EXPECT_EQ(Shows(ack_all), c.ack_all);
    // Every action posts with the session's token, never a plain link.
    if (c.ack) {
      EXPECT_TRUE(Shows("f.method='post'"));
    }
  }
}

TEST_F(EventListActorTest, AcknowledgingNeedsATokenedPostModifyAndTheViewersGroups) {
  const std::string ack = "EvAcq=" + std::to_string(a);
  // A followed link, a POST without the token in its body, a guest: nothing.
  TNodUser* guest = NewUser("Gus", kUserLevelGuest, "pw");
  guest->PropertyNode(kUserPropGroupJrnl)->SetText("1;");
  guest->PropertyNode(kUserPropGroupView)->SetText("1;");
  const uint32_t guest_s = folder->CreateSession(guest)->Id();
  Click(bob_s, 3, ack, false, true);
  EXPECT_FALSE(Acknowledged(a)) << "GET";
  Click(bob_s, 3, ack, true, false);
  EXPECT_FALSE(Acknowledged(a)) << "no token in the body";
  Click(guest_s, 3, ack, true, true);
  EXPECT_FALSE(Acknowledged(a)) << "level 1";
  list->SetChildBoolean(kActorPropModify, false);
  Click(bob_s, 3, ack, true, true);
  EXPECT_FALSE(Acknowledged(a)) << "not modifiable";
  list->SetChildBoolean(kActorPropModify, true);
  Click(bob_s, 3, ack, true, true);
  EXPECT_TRUE(Acknowledged(a));
  EXPECT_FALSE(Acknowledged(b));
  // An event the list does not show the viewer stays as it is.
  JrnlEvent ev;
  Click(admin, 3, "EvAcq=" + std::to_string(hidden), true, true);
  ASSERT_TRUE(jrnl->GetEvent(ev, hidden));
  EXPECT_TRUE(JrnlSetIsEmpty(ev.AckGroups));
}

TEST_F(EventListActorTest, HeaderButtonsActAtOnceOnTheListedEventsOnly) {
  // Acknowledge-all: the clicking user's groups and the listed events.
  Click(bob_s, 4, {}, false, false);
  EXPECT_FALSE(Acknowledged(a));
  Click(bob_s, 4, {}, true, true);
  EXPECT_TRUE(Acknowledged(a));
  EXPECT_TRUE(Acknowledged(b));
  JrnlEvent ev;
  ASSERT_TRUE(jrnl->GetEvent(ev, hidden));
  EXPECT_TRUE(JrnlSetIsEmpty(ev.AckGroups));
  // Nothing is left pending for the next viewer's drawing.
  ASSERT_EQ(View(admin), 200);
  EXPECT_TRUE(jrnl->EventExists(a));

  // Delete-all: level 4 only, by a tokened POST.
  Click(cleo_s, 5, {}, true, true);
  EXPECT_TRUE(jrnl->EventExists(a)) << "level 3";
  Click(admin, 5, {}, false, true);
  EXPECT_TRUE(jrnl->EventExists(a)) << "GET";
  Click(admin, 5, {}, true, true);
  EXPECT_FALSE(jrnl->EventExists(a));
  EXPECT_FALSE(jrnl->EventExists(b));
  EXPECT_TRUE(jrnl->EventExists(hidden));
}

TEST_F(EventListActorTest, DeletingOneEventNeedsLevelFourAndModify) {
  const std::string kill = "EvKill=" + std::to_string(a);
  Click(cleo_s, 3, kill, true, true);
  EXPECT_TRUE(jrnl->EventExists(a)) << "level 3";
  list->SetChildBoolean(kActorPropModify, false);
  Click(admin, 3, kill, true, true);
  EXPECT_TRUE(jrnl->EventExists(a)) << "not modifiable";
  list->SetChildBoolean(kActorPropModify, true);
  Click(admin, 3, "EvKill=" + std::to_string(hidden), true, true);
  EXPECT_TRUE(jrnl->EventExists(hidden)) << "not listed";
  Click(admin, 3, kill, true, true);
  EXPECT_FALSE(jrnl->EventExists(a));
}

TEST_F(EventListActorTest, ExportListsTheViewersEventsAsText) {
  ASSERT_EQ(Dispatch(bob_s, kHttpGet, "/SYN/SYN_1-13", "ITEM=" + list->ElementId(2), {}), 200);
  EXPECT_NE(download.find("JRNL"), std::string::npos) << download;
  EXPECT_TRUE(Shows("seen-one")) << answer;
  EXPECT_FALSE(Shows("other-group"));
  EXPECT_FALSE(Shows("<table"));
}

TEST_F(EventListActorTest, LayoutViewWritesNoHeaderScripts) {
  auto page = Request("/SYN/SYN_1");
  ASSERT_TRUE(page->AttachSession(admin));
  list->RenderContent(*page, kActModeLayout, TWebStyleRec{});
  const std::string layout(page->View());
  page->Clear();
  list->RenderContent(*page, kActModeView, TWebStyleRec{});
  const std::string view(page->View());
  page->FreeControls();
  EXPECT_TRUE(view.find("ITEM=" + list->ElementId(5)) != std::string::npos) << view;
  EXPECT_TRUE(layout.find("seen-one") != std::string::npos) << layout;
  EXPECT_TRUE(layout.find("ITEM=" + list->ElementId(5)) == std::string::npos) << layout;
  EXPECT_TRUE(layout.find("EvAcq=") == std::string::npos);
}

TEST_F(EventListActorTest, ColumnPreferenceStartsWithoutTheLinkColumns) {
  auto* pref = NodCast<TNodPropGridPref>(list->ParamNode()->PropertyNode(kPShowPref));
  ASSERT_NE(pref, nullptr);
  EXPECT_EQ(pref->AsText(), "S;|cIconAcq|cDateOrg|cCaption|cState|cIconDel|cRessNum|");
  EXPECT_NE(pref->PrefHide() & 2, 0);
  // The older column switches land in their slots.
  JrnlPrefSetSlot(pref, 2, 13);
  EXPECT_EQ(pref->AsText(), "S;|cIconAcq|cIconDiff|cDateOrg|cCaption|cState|cIconDel|cRessNum|");
}

}  // namespace

namespace {

TEST_F(EventListActorTest, ParameterPageOffersTheListsSettings) {
  TNod* p = list->ParamNode();
  p->SetChildText(34, "100");  // state column
  p->SetChildText(35, "90");   // legend column: shown as 150 - 100
  auto page = Request("/SYN/SYN_1");
  ASSERT_TRUE(page->AttachSession(admin));
  page->CanEdit = true;
  list->EditRows(*page);
  const std::string rows(page->View());
  page->FreeControls();
  const auto has = [&](std::string_view part) { return rows.find(part) != std::string::npos; };
  for (int32_t n : {2, 9, 15, 28, 32, 34, 35, 36})
    EXPECT_TRUE(has("name=\"" + p->PropertyNode(n)->FullPath() + "\"")) << n << rows;
  EXPECT_TRUE(has("<option value=\"1\">Avec</option>")) << rows;
  EXPECT_TRUE(has("<option value=\"50\" selected>")) << rows;
  EXPECT_TRUE(has("<option value=\"100\" selected>"));
  // The column choice offers no number that names no column.
  EXPECT_TRUE(has("<option value=\"10\">")) << rows;
  EXPECT_FALSE(has("<option value=\"9\"></option>"));
  EXPECT_FALSE(has("<option value=\"15\"></option>"));
}

}  // namespace

namespace {

class EventListParamsTest : public EventListActorTest {
 protected:
  std::string Rows() {
    auto page = Request("/SYN/SYN_1");
    EXPECT_TRUE(page->AttachSession(admin));
    page->CanEdit = true;
    list->EditRows(*page);
    std::string rows(page->View());
    page->FreeControls();
    return rows;
  }
  static bool Has(const std::string& rows, std::string_view part) {
    return rows.find(part) != std::string::npos;
  }
  static std::string Option(std::string_view value, std::string_view caption) {
    return "<option value=\"" + std::string(value) + "\">" + std::string(caption) + "</option>";
  }
};

TEST_F(EventListParamsTest, SelectorsOfferTheSitesSetsEquipmentAndZonesThereAre) {
  const std::string bare = Rows();
  // No sets, equipment or zones: only "All" and the station.
  EXPECT_TRUE(Has(bare, Option(":", ":")) || Has(bare, "<option value=\":\"")) << bare;
  EXPECT_FALSE(Has(bare, "name=\"" + list->ParamNode()->PropertyNode(30)->FullPath() + "\""));
  EXPECT_FALSE(Has(bare, "name=\"" + list->ParamNode()->PropertyNode(31)->FullPath() + "\""));

  TNod* process = root->AddChild(TNodProcess::StaticClass(), "brix", false);
  ASSERT_NE(process, nullptr);
  TNod* site = process->PropertyNode(kProcFolderRess)->AddChild(TNodFolder::StaticClass(),
                                                                 "SiteA", true);
  links.site = site;
  auto* sets = root->AddChild(TNodFolderSet::StaticClass(), "Set", false);
  sets->AddChild(TNodSet::StaticClass(), "SET1", true);
  root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", false);
  RunFor(10);
  TNodAttribFolderEquipment* equipment = TNodAttribFolderEquipment::Instance();
  ASSERT_NE(equipment, nullptr);
  equipment->SetText("2");
  TNod* zone = TNodFolderAttribZone::Instance()->AddChild(TNodAttribZone::StaticClass(), "North",
                                                          true);
  TNod* inner = zone->AddChild(TNodAttribZone::StaticClass(), "Pumps", true);
  root->AssignMissingIDs();
  RunFor(10);

  const std::string rows = Rows();
  EXPECT_TRUE(Has(rows, Option(site->FullPath(), site->GetCaption()))) << rows;
  EXPECT_TRUE(Has(rows, "<option value=\"" + sets->FirstChild()->FullPath() + "\"")) << rows;
  EXPECT_TRUE(Has(rows, "name=\"" + list->ParamNode()->PropertyNode(30)->FullPath() + "\""));
  EXPECT_TRUE(Has(rows, "<option value=\"1\"")) << rows;
  EXPECT_TRUE(Has(rows, "<option value=\"" + zone->FullPath() + "\"")) << rows;
  EXPECT_TRUE(Has(rows, "<option value=\"" + inner->FullPath() + "\"")) << rows;

  // A chosen zone reads back selected, and filters the list.
  list->ParamNode()->SetChildText(31, inner->FullPath());
  EXPECT_TRUE(Has(Rows(), "<option value=\"" + inner->FullPath() + "\" selected>"));
}

TEST_F(EventListParamsTest, DateRowsFollowTheChosenWindow) {
  TNod* p = list->ParamNode();
  const std::string date_input = "name=\"C_00000001\"";
  const std::string range = "name=\"" + p->PropertyNode(32)->FullPath() + "\"";
  // A range is chosen (the past 24 hours by default): only the range.
  std::string rows = Rows();
  EXPECT_FALSE(Has(rows, date_input)) << rows;
  EXPECT_TRUE(Has(rows, range));
  // No range: the start date and delay, and the range.
  p->SetChildText(32, "0");
  rows = Rows();
  EXPECT_TRUE(Has(rows, date_input)) << rows;
  EXPECT_TRUE(Has(rows, range));
  // A start date: the date and delay only, the date written as dd/mm/yyyy.
  const int32_t start = ParseSecs("15/06/2026", 4);
  ASSERT_GT(start, 0);
  p->SetChildText(17, IntToText(start));
  rows = Rows();
  EXPECT_TRUE(Has(rows, "value=\"15/06/2026\"")) << rows;
  EXPECT_FALSE(Has(rows, range)) << rows;
}

TEST_F(EventListParamsTest, PostedStartDateSetsTheWindowStartForEditorsOnly) {
  TNod* p = list->ParamNode();
  const std::string url = "/SYN/SYN_1/" + std::string(list->GetName().View());
  ASSERT_EQ(Dispatch(admin, kHttpPost, url, {}, WithToken(admin, "C_00000001=03%2F02%2F2026")),
            200);
  EXPECT_EQ(TextToIntLoose(p->PropertyNode(17)->AsText()), ParseSecs("03/02/2026", 4)) << answer;
  // Text that is no date leaves it; an empty field clears it.
  Dispatch(admin, kHttpPost, url, {}, WithToken(admin, "C_00000001=soon"));
  EXPECT_EQ(TextToIntLoose(p->PropertyNode(17)->AsText()), ParseSecs("03/02/2026", 4));
  Dispatch(admin, kHttpPost, url, {}, WithToken(admin, "C_00000001="));
  EXPECT_EQ(TextToIntLoose(p->PropertyNode(17)->AsText()), 0);
  // Without the token nothing changes.
  Dispatch(admin, kHttpPost, url, {}, "C_00000001=03%2F02%2F2026");
  EXPECT_EQ(TextToIntLoose(p->PropertyNode(17)->AsText()), 0);
}

TEST_F(EventListParamsTest, ParametersAreNamedAndTakeTheValuesPostedUnderTheirPaths) {
  TNod* p = list->ParamNode();
  ASSERT_EQ(p->PropertyNode(32)->FullPath(), p->FullPath() + ".SelDate");
  EXPECT_EQ(p->PropertyNode(1)->GetName().View(), "Rows");
  const std::string url = "/SYN/SYN_1/" + std::string(list->GetName().View());
  ASSERT_EQ(Dispatch(admin, kHttpPost, url, {},
                     WithToken(admin, p->PropertyNode(32)->FullPath() + "=0&" +
                                          p->PropertyNode(1)->FullPath() + "=25")),
            200);
  EXPECT_EQ(p->PropertyNode(32)->AsText(), "0") << answer;
  EXPECT_EQ(p->PropertyNode(1)->AsText(), "25");
  // Saved and read back, they keep their names and values.
  TVOD stream(4096, 4096);
  root->SetSaving(true);
  ASSERT_TRUE(syn->WriteRecords(stream, true));
  root->SetSaving(false);
  stream.Seek(0);
  TNod* copy = root->InsertFromStream(stream, "SYN_COPY", 0, false);
  ASSERT_NE(copy, nullptr);
  auto* again = NodCast<TNodWebActEventList>(copy->ChildByName(list->GetName().View()));
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->ParamNode(), nullptr);
  EXPECT_EQ(again->ParamNode()->PropertyNode(1)->GetName().View(), "Rows");
  EXPECT_EQ(again->ParamNode()->PropertyNode(1)->AsText(), "25");
  EXPECT_EQ(again->ParamNode()->PropertyNode(32)->AsText(), "0");
}

TEST_F(EventListParamsTest, OlderColumnSwitchesAreDeclaredOnlyWhileLoading) {
  // A widget made now has none of them.
  EXPECT_EQ(list->ParamNode()->PropertyNode(23), nullptr);
  // One read from a stored file has them until it starts, then they are
  // folded into the column preference.
  root->SetLoading(true);
  auto* old = NodCast<TNodWebActEventList>(syn->AddChild(TNodWebActEventList::StaticClass(),
                                                         "OLD", false));
  ASSERT_NE(old, nullptr);
  TNod* p = old->ParamNode();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->PropertyNode(23), nullptr);
  ASSERT_NE(p->PropertyNode(26), nullptr);
  p->SetChildBoolean(23, true);
  p->SetChildBoolean(26, true);
  root->SetLoading(false);
  old->ApplyAction(kActStart);
  EXPECT_EQ(p->PropertyNode(23), nullptr);
  EXPECT_EQ(p->PropertyNode(26), nullptr);
  EXPECT_EQ(p->PropertyNode(kPShowPref)->AsText(),
            "S;|cIconAcq|cIconDiff|cDateOrg|cCaption|cState|cIconSyn|cIconDel|cRessNum|");
}

}  // namespace
