// The journal page through the dispatcher with real sessions: the list
// shows the events of the viewer's journal groups under the filters kept
// for the session; acknowledging and deleting need a tokened POST, and
// deleting needs the level.
#include "web/pages/journal_pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/vod.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/process_node.h"
#include "tree/users/rights_set.h"
#include "web/pages/journal_filters.h"
#include "web/pages/journal_pages_pref.h"
#include "web/pages/page_registry.h"
#include "web/pages/tree_page_registry.h"
#include "web/server/http_dispatch.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"
#include "web/pages/journal_test_links.h"

namespace {

class JournalPagesTest : public session_test::DispatchFixture<session_test::SessionFixture> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    command_status = 200;  // every command is answered with a page
    SetJrnlLinks(&links);
    InstallNodePageRegistry();
    RegisterJournalPages();
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    ASSERT_NE(jrnl, nullptr);
    jrnl->SetViewLevel(kUserLevelUser);
    jrnl->SetEditLevel(kUserLevelUser);  // deleting still asks for level 4
    source = root->AddChild(TNodFolder::StaticClass(), "Pump", true);
    root->AssignMissingIDs();
    RunFor(10);
    Admin()->PropertyNode(kUserPropGroupJrnl)->SetText("1;");
    bob = NewUser("Bob", kUserLevelUser, "pw");
    bob->PropertyNode(kUserPropGroupJrnl)->SetText("1;");
    cleo = NewUser("Cleo", kUserLevelInstaller, "pw");
    cleo->PropertyNode(kUserPropGroupJrnl)->SetText("1;");
    a = Add("seen-one", 1);
    b = Add("seen-two", 1);
    hidden = Add("other-group", 2);
    OpenSessions(bob);
    bob_s = viewer;
    cleo_s = folder->CreateSession(cleo)->Id();
  }
  void TearDown() override {
    SetDefaultNodePage(nullptr);
    DispatchFixture::TearDown();
    SetJrnlLinks(nullptr);
  }
  int32_t Add(std::string_view status, int32_t group) {
    const int32_t id = journal_test::AddGroupEvent(*jrnl, source, status, group);
    RunFor(10);
    if (id != 0) return id;
    return jrnl->LastId();
  }
  int16_t Send(uint32_t id, uint8_t method, std::string_view path, std::string_view query,
               std::string_view body, bool token) {
    return Dispatch(id, method, path, query, token ? WithToken(id, body) : std::string(body));
  }
  int16_t Get(uint32_t id, std::string_view query = {}, std::string_view path = "/JRNL") {
    return Send(id, kHttpGet, path, query, {}, false);
  }
  int16_t Post(uint32_t id, std::string_view query, std::string body = {}, bool token = true,
               std::string_view path = "/JRNL") {
    return Send(id, kHttpPost, path, query, body, token);
  }
  bool Shows(std::string_view text) const { return answer.find(text) != std::string::npos; }

  journal_test::TUserGroupJrnlLinks links;
  TNodJrnl* jrnl = nullptr;
  TNod* source = nullptr;
  TNodUser* bob = nullptr;
  TNodUser* cleo = nullptr;
  int32_t a = 0, b = 0, hidden = 0;
  uint32_t bob_s = 0, cleo_s = 0;  // bob_s: the viewer
  // The filter tree as the session's choice frame gets it.
  std::string TreePage(uint32_t id, int32_t arg) {
    auto page = Request("/JRNL");
    EXPECT_TRUE(page->AttachSession(id));
    page->Arg = arg;
    const std::string address = WriteNodeTreePage(*jrnl, *page);
    EXPECT_EQ(address, "");
    std::string text(page->View());
    for (TBuffer* slot = ScriptSlot(1); slot != nullptr; slot = nullptr) text += slot->View();
    page->FreeControls();
    return text;
  }
  static bool Has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
  }
};

TEST_F(JournalPagesTest, ListShowsTheViewersGroupsOnly) {
  ASSERT_NE(a, 0);
  ASSERT_EQ(Get(bob_s), 200);
  EXPECT_TRUE(Shows("seen-one")) << answer;
  EXPECT_TRUE(Shows("seen-two"));
  EXPECT_FALSE(Shows("other-group"));
  // Bob may not delete: no delete action offered.
  EXPECT_FALSE(Shows("EvKill"));
  // The acknowledge link's script reaches the browser whole.
  EXPECT_TRUE(Shows("EvAcq=" + std::to_string(a)));
  EXPECT_TRUE(Shows("f.submit();return false;\"")) << answer;
}

TEST_F(JournalPagesTest, DeletionsNeedTokenedPostAndLevel) {
  // Deleting is for level 4, where the grid offers it: Cleo (level 3) may not.
  ExpectOnlyTokenedPostApplies(admin, cleo_s, "/JRNL", "EvKill=" + std::to_string(a),
                               [&] { return !jrnl->EventExists(a); }, kInQuery);

  // Kill-all deletes what the viewer lists, never another group's events.
  ExpectOnlyTokenedPostApplies(admin, cleo_s, "/JRNL", "EvKillAll=1", [&] {
    EXPECT_TRUE(jrnl->EventExists(hidden));
    return !jrnl->EventExists(b);
  }, kInQuery);

  // Clearing the whole journal: level 4 with the token only.
  ExpectOnlyTokenedPostApplies(admin, cleo_s, "/JRNL", "BP_15=1",
                               [&] { return !jrnl->EventExists(hidden); });
}

// A form posted with its Cancel button (8) carries the token too, but its
// values are void: it acknowledges and deletes nothing.
TEST_F(JournalPagesTest, ACancelledPostChangesNothing) {
  JrnlEvent ev;
  ASSERT_EQ(Post(bob_s, "EvAcq=" + std::to_string(a), "BP_8=x"), 200);
  ASSERT_TRUE(jrnl->GetEvent(ev, a));
  EXPECT_FALSE(JrnlSetHas(ev.AckGroups, 1));
  ASSERT_EQ(Post(admin, "EvKill=" + std::to_string(a), "BP_8=x"), 200);
  EXPECT_TRUE(jrnl->GetEvent(ev, a));
  // The same posts without Cancel do both.
  ASSERT_EQ(Post(bob_s, "EvAcq=" + std::to_string(a)), 200);
  ASSERT_TRUE(jrnl->GetEvent(ev, a));
  EXPECT_TRUE(JrnlSetHas(ev.AckGroups, 1));
  ASSERT_EQ(Post(admin, "EvKill=" + std::to_string(a)), 200);
  EXPECT_FALSE(jrnl->GetEvent(ev, a));
}

TEST_F(JournalPagesTest, AcknowledgeByTokenedPostAndFilterOnIt) {
  // Bob acknowledges; a guest, who sees the journal, may not.
  jrnl->SetViewLevel(kUserLevelGuest);
  TNodUser* guest = NewUser("Gus", kUserLevelGuest, "pw");
  guest->PropertyNode(kUserPropGroupJrnl)->SetText("1;");
  JrnlEvent ev;
  ExpectOnlyTokenedPostApplies(bob_s, folder->CreateSession(guest)->Id(), "/JRNL",
                               "EvAcq=" + std::to_string(a), [&] {
                                 EXPECT_TRUE(jrnl->GetEvent(ev, a));
                                 EXPECT_FALSE(JrnlSetHas(ev.AckGroups, 2));
                                 return JrnlSetHas(ev.AckGroups, 1);
                               }, kInQuery);
  jrnl->SetViewLevel(kUserLevelUser);
  // Only events still awaiting acknowledgement offer it.
  ASSERT_EQ(Get(bob_s), 200);
  EXPECT_FALSE(Shows("EvAcq=" + std::to_string(a)));
  EXPECT_TRUE(Shows("EvAcq=" + std::to_string(b)));

  // The filter page keeps "unacknowledged only" for Bob's session.
  ASSERT_EQ(Get(bob_s, "JrnlAckN=1", "/JRNL-4"), 200);
  EXPECT_FALSE(Shows("seen-one"));
  EXPECT_TRUE(Shows("seen-two"));
  ASSERT_EQ(Get(bob_s), 200);
  EXPECT_FALSE(Shows("seen-one"));
  // Another session is not filtered.
  ASSERT_EQ(Get(admin), 200);
  EXPECT_TRUE(Shows("seen-one"));
  // "JrnlClear" forgets the choice.
  ASSERT_EQ(Get(bob_s, "JrnlClear=1", "/JRNL-4"), 200);
  EXPECT_TRUE(Shows("seen-one"));
}

TEST_F(JournalPagesTest, AcknowledgeAllTakesTheListedEventsOfTheViewersGroups) {
  ASSERT_EQ(Get(bob_s), 200);
  EXPECT_FALSE(Shows("EvAcqAll"));  // the button is for level 3 and above
  ASSERT_EQ(Get(cleo_s), 200);
  EXPECT_TRUE(Shows("EvAcqAll=1")) << answer;
  JrnlEvent ev;
  ExpectOnlyTokenedPostApplies(cleo_s, bob_s, "/JRNL", "EvAcqAll=1", [&] {
    EXPECT_TRUE(jrnl->GetEvent(ev, b));
    const bool b_acknowledged = JrnlSetHas(ev.AckGroups, 1);
    EXPECT_TRUE(jrnl->GetEvent(ev, a));
    EXPECT_EQ(JrnlSetHas(ev.AckGroups, 1), b_acknowledged);
    return b_acknowledged;
  }, kInQuery);
  ASSERT_TRUE(jrnl->GetEvent(ev, hidden));
  EXPECT_TRUE(JrnlSetIsEmpty(ev.AckGroups));
}

TEST_F(JournalPagesTest, HeaderButtonsActOnExactlyTheListedEventsOfTheViewersGroups) {
  // The header offers acknowledge-all from level 3, delete-all at level 4.
  const struct {
    uint32_t* session;
    bool ack_all, kill_all;
  } offers[] = {{&bob_s, false, false}, {&cleo_s, true, false}, {&admin, true, true}};
  for (const auto& o : offers) {
    ASSERT_EQ(Get(*o.session), 200);
    EXPECT_EQ(Shows("EvAcqAll=1"), o.ack_all) << answer;
    EXPECT_EQ(Shows("EvKillAll=1"), o.kill_all);
    // Posted with the session's token after a question, never a plain link.
    EXPECT_FALSE(Shows("href=\"/JRNL?EvAcqAll"));
    EXPECT_FALSE(Shows("location.href"));
  }
  ASSERT_EQ(Get(admin), 200);
  EXPECT_TRUE(Shows(JSEscape(folder->SessionToken(admin), false)));

  // Acknowledged a, the list of events awaiting acknowledgement holds b.
  ASSERT_TRUE(jrnl->AcknowledgeByUser(a, Admin()));
  ASSERT_EQ(Get(admin, "JrnlAckN=1", "/JRNL-4"), 200);
  const int32_t c = Add("seen-three", 1);
  // Acknowledge-all, then delete-all: the listed events (b, c) only, and
  // only by a tokened POST of a user offered the button.
  JrnlEvent ev;
  ExpectOnlyTokenedPostApplies(admin, bob_s, "/JRNL", "EvAcqAll=1", [&] {
    for (int32_t id : {a, b, c, hidden}) EXPECT_TRUE(jrnl->EventExists(id)) << id;
    EXPECT_TRUE(jrnl->GetEvent(ev, hidden));
    EXPECT_TRUE(JrnlSetIsEmpty(ev.AckGroups));
    EXPECT_TRUE(jrnl->GetEvent(ev, c));
    const bool acknowledged = JrnlSetHas(ev.AckGroups, 1);
    EXPECT_TRUE(jrnl->GetEvent(ev, b));
    EXPECT_EQ(JrnlSetHas(ev.AckGroups, 1), acknowledged);
    if (!acknowledged) {
      EXPECT_TRUE(JrnlSetIsEmpty(ev.AckGroups));
    }
    return acknowledged;
  }, kInQuery);
  // The filter now lists nothing: delete-all deletes nothing.
  ASSERT_EQ(Post(admin, "EvKillAll=1"), 200);
  for (int32_t id : {a, b, c, hidden}) EXPECT_TRUE(jrnl->EventExists(id)) << id;
  ASSERT_EQ(Get(admin, "JrnlAckN=2", "/JRNL-4"), 200);
  ExpectOnlyTokenedPostApplies(admin, bob_s, "/JRNL", "EvKillAll=1", [&] {
    EXPECT_TRUE(jrnl->EventExists(hidden));
    const bool deleted = !jrnl->EventExists(a);
    for (int32_t id : {b, c}) EXPECT_EQ(jrnl->EventExists(id), !deleted) << id;
    return deleted;
  }, kInQuery);
}

TEST_F(JournalPagesTest, GuestsNeitherAcknowledgeNorAreOffered) {
  jrnl->SetViewLevel(kUserLevelGuest);
  TNodUser* guest = NewUser("Gus", kUserLevelGuest, "pw");
  guest->PropertyNode(kUserPropGroupJrnl)->SetText("1;");
  const uint32_t s = folder->CreateSession(guest)->Id();
  ASSERT_EQ(Get(s), 200);
  EXPECT_TRUE(Shows("seen-one"));
  EXPECT_FALSE(Shows("EvAcq="));  // the picture alone
  ASSERT_EQ(Post(s, "EvAcq=" + std::to_string(a)), 200);
  ASSERT_EQ(Post(s, "EvAcqAll=1"), 200);
  JrnlEvent ev;
  ASSERT_TRUE(jrnl->GetEvent(ev, a));
  EXPECT_TRUE(JrnlSetIsEmpty(ev.AckGroups));
  // Cleo (level 3) is offered acknowledge-all but not delete-all.
  ASSERT_EQ(Post(cleo_s, "EvAcqAll=1"), 200);
  ASSERT_TRUE(jrnl->GetEvent(ev, a));
  EXPECT_TRUE(JrnlSetHas(ev.AckGroups, 1));
}

TEST_F(JournalPagesTest, ExportIsTheGridsTextOfTheListedEvents) {
  ASSERT_EQ(Post(bob_s, {}, "BP_25=1"), 200);
  EXPECT_EQ(download.substr(download.size() - 8), "JRNL.Txt") << download;
  // The default columns: acknowledgement, broadcast, origin date, legend,
  // status; each field after a tab, each line ended by CR LF.
  const std::string header = "\t" + std::string(GetLangText(5789)) + "\t" +
                             std::string(GetLangText(8076)) + "\t" +
                             std::string(GetLangText(57829)) + "\t" +
                             std::string(GetLangText(6981)) + "\t" +
                             std::string(GetLangText(8132)) + "\r\n";
  EXPECT_EQ(answer.substr(0, header.size()), header) << answer;
  EXPECT_TRUE(Shows("\tseen-one\r\n"));
  EXPECT_TRUE(Shows("\tseen-two\r\n"));
  EXPECT_FALSE(Shows("other-group"));
}

TEST_F(JournalPagesTest, AttachedFilesOnlyOfEventsTheViewerMaySee) {
  TBuffer report;
  report.AppendStr("balance: 42");
  ASSERT_TRUE(jrnl->AttachFile(a, "report.txt", report));
  ASSERT_TRUE(jrnl->AttachFile(hidden, "secret.txt", report));
  const std::string ev_a = "EvID=" + std::to_string(a);

  ASSERT_EQ(Get(bob_s, ev_a, "/JRNL-2"), 200);
  EXPECT_TRUE(Shows("report.txt")) << answer;
  EXPECT_TRUE(Shows("EvJFileID=1"));
  EXPECT_TRUE(Shows("FrJFile"));
  // The list links the event to its files.
  ASSERT_EQ(Get(bob_s), 200);
  EXPECT_TRUE(Shows("JRNL-2?EvID=" + std::to_string(a))) << answer;

  ASSERT_EQ(Get(bob_s, ev_a + "&EvJFileID=1", "/JRNL-3"), 200);
  EXPECT_EQ(answer, "balance: 42");
  EXPECT_EQ(download, "report.txt");

  // Another group's event, a file that is not there, an event without
  // files: the close-window page.
  const struct {
    const char* path;
    std::string query;
  } refused[] = {
      {"/JRNL-2", "EvID=" + std::to_string(hidden)},
      {"/JRNL-3", "EvID=" + std::to_string(hidden) + "&EvJFileID=1"},
      {"/JRNL-3", ev_a + "&EvJFileID=2"},
      {"/JRNL-2", "EvID=" + std::to_string(b)},
      {"/JRNL-2", "EvID=999999"},
  };
  for (const auto& r : refused) {
    ASSERT_EQ(Get(bob_s, r.query, r.path), 200);
    EXPECT_TRUE(Shows("window.close()")) << r.path << "?" << r.query;
    EXPECT_FALSE(Shows("balance")) << r.query;
  }
}

TEST_F(JournalPagesTest, FilterTreeOffersTheChoicesOfTheListOrTheOngoingList) {
  const std::string list = TreePage(bob_s, 0);
  EXPECT_TRUE(Has(list, "Jrnl1")) << list;
  EXPECT_TRUE(Has(list, "JRNL-4")) << list;
  for (const char* key : {"JrnlItemSetN", "JrnlAckN=1", "JrnlPJN=2", "JrnlDiffusionN=1"})
    EXPECT_TRUE(Has(list, key)) << key;
  EXPECT_FALSE(Has(list, "JrnlEC"));
  const std::string ongoing = TreePage(bob_s, 1);
  EXPECT_TRUE(Has(ongoing, "JRNL-5"));
  EXPECT_TRUE(Has(ongoing, "JrnlECAckN=2"));
}

TEST_F(JournalPagesTest, ChosenFiltersAreCheckedAndNeverWidenTheViewersGroups) {
  TBuffer report;
  report.AppendStr("r");
  ASSERT_TRUE(jrnl->AttachFile(a, "r.txt", report));
  const struct {
    const char* query;
    bool one, two, other;
  } cases[] = {
      {"JrnlPJN=1", true, false, false},
      {"JrnlPJN=2", false, true, false},
      {"JrnlPJN=7", true, true, false},        // out of range: forgotten
      {"JrnlGroupN=2", false, false, false},   // not Bob's group: nothing
      {"JrnlGroupN=1000", true, true, false},  // no group: forgotten
      {"JrnlItemSetN=:Nowhere", true, true, false},
      {"JrnlItemSetN=:Pump", true, true, false},
      // Any node that is no set and no remote site stands for the station.
      {"JrnlItemSetN=:JRNL", true, true, false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Get(bob_s, "JrnlClear=1", "/JRNL-4"), 200);
    ASSERT_EQ(Get(bob_s, c.query, "/JRNL-4"), 200);
    EXPECT_EQ(Shows("seen-one"), c.one) << c.query;
    EXPECT_EQ(Shows("seen-two"), c.two) << c.query;
    EXPECT_EQ(Shows("other-group"), c.other) << c.query;
    // The choice stays with the list of the session.
    ASSERT_EQ(Get(bob_s), 200);
    EXPECT_EQ(Shows("seen-one"), c.one) << c.query;
  }
}

TEST_F(JournalPagesTest, RefreshSwitchNeedsTheTokenAndStaysWithTheSession) {
  const std::string meta = "HTTP-EQUIV=\"Refresh\" CONTENT=\"30;";
  ASSERT_EQ(Post(bob_s, {}, "BP_26=1", false), 200);
  EXPECT_FALSE(Shows(meta));
  ASSERT_EQ(Post(bob_s, {}, "BP_26=1"), 200);
  EXPECT_TRUE(Shows(meta)) << answer;
  ASSERT_EQ(Get(bob_s), 200);
  EXPECT_TRUE(Shows(meta));
  ASSERT_EQ(Get(admin), 200);
  EXPECT_FALSE(Shows(meta));
  ASSERT_EQ(Post(bob_s, {}, "BP_26=1"), 200);
  EXPECT_FALSE(Shows(meta));
}

TEST_F(JournalPagesTest, PreferencesChooseTheColumnsAndTheTextStyle) {
  auto* pref = NodCast<TNodPropGridPrefJrnl>(jrnl->PropertyNode(kJrnlPropPrefJrnl));
  ASSERT_NE(pref, nullptr);
  EXPECT_EQ(pref->GetName().Str(), "PrefJrnl");
  EXPECT_EQ(pref->AsText(),
            "S;|cIconAcq|cIconDiff|cDateOrg|cCaption|cState|cIconPJ|cIconNote|cIconSyn|cIconURL|"
            "cIconDel|cRessNum|");
  ASSERT_EQ(Get(cleo_s), 200);
  // Rows of small text.
  EXPECT_TRUE(Shows("height=\"15\" style=\"font-size:12px;\">")) << answer;
  EXPECT_TRUE(Shows(pref->WebPath()));  // the preferences button, for level 3
  ASSERT_EQ(Get(bob_s), 200);
  EXPECT_FALSE(Shows(pref->WebPath()));

  // The editor page: status first, then the id; bold, not small. Only a
  // tokened POST by a user who may edit the property changes it.
  const std::string post = FieldKey(1, 1) + "=0&" + FieldKey(1, 2) + "=1&" + FieldKey(2, 1) + "=7&" + FieldKey(2, 2) +
                           "=1&" + FieldKey(2, 3) + "=0";
  // Bob reaches the property's edit level (the journal's); a guest does not.
  const uint32_t guest = folder->CreateSession(NewUser("Gus", kUserLevelGuest, "pw"))->Id();
  ExpectOnlyTokenedPostApplies(admin, guest, pref->WebPath(), post, [&] {
    const bool stored = !pref->SmallText();
    if (stored) {
      EXPECT_EQ(pref->AsText(), "B;|cState|cID|cCaption|cState|cIconPJ|cIconNote|cIconSyn|"
                                "cIconURL|cIconDel|cRessNum|");
    }
    return stored;
  });
  pref->SetText("B;|cState|cID|");
  ASSERT_EQ(Get(cleo_s), 200);
  EXPECT_TRUE(Shows("height=\"15\" style=\"font-size:14px;font-weight:bolder;\">")) << answer;
  EXPECT_FALSE(Shows("font-size:12px;"));
  // The header's sort links, in the chosen order.
  const size_t state = answer.find(">" + std::string(GetLangText(8132)) + "<");
  const size_t id = answer.find(">" + std::string(GetLangText(18637)) + "<");
  ASSERT_NE(state, std::string::npos);
  ASSERT_NE(id, std::string::npos);
  EXPECT_LT(state, id);
  EXPECT_TRUE(Shows("<td>seen-one</td><td>" + std::to_string(a) + "</td>")) << answer;
  // Without the acknowledge and delete columns neither action is offered.
  EXPECT_FALSE(Shows("EvAcq="));
  EXPECT_FALSE(Shows("EvKill="));
  EXPECT_FALSE(Shows(std::string(GetLangText(57829))));  // no origin date column
}

TEST_F(JournalPagesTest, PreferencesTravelWithTheStructureFile) {
  auto* pref = NodCast<TNodPropGridPrefJrnl>(jrnl->PropertyNode(kJrnlPropPrefJrnl));
  ASSERT_NE(pref, nullptr);
  pref->SetText("S;B;|cDateRec|cNoSuchColumn|cZone|");
  EXPECT_EQ(pref->AsText(), "S;B;|cDateRec|cZone|");  // an unknown key is dropped
  TVOD stream(0, 1 << 20);
  root->SetSaving(true);
  ASSERT_TRUE(jrnl->WriteRecords(stream, true));
  root->SetSaving(false);
  pref->SetText("|cID|");
  TVOD in(0, 1 << 20);
  in.AppendStr(stream.View());
  ASSERT_TRUE(jrnl->LoadFromStream(in));
  EXPECT_EQ(jrnl->PropertyNode(kJrnlPropPrefJrnl), pref);
  EXPECT_EQ(pref->AsText(), "S;B;|cDateRec|cZone|");
}

TEST(JournalDates, ChoicesGiveTheirWindowsInLocalTime) {
  TManualClockSource manual;
  KernelClock().SetSource(&manual);
  struct Case {
    int year, month, day;  // today (a Wednesday in each case but January)
    int32_t choice;
    int32_t from, to;      // expected; to 0: open
  };
  auto at = [](int y, int m, int d) { return EncodeSecs(y, m, d, 0, 0, 0); };
  const Case cases[] = {
      {2024, 1, 10, 7, at(2023, 12, 1), at(2024, 1, 1) - 1},
      {2024, 3, 13, 8, at(2023, 12, 1), at(2024, 3, 1) - 1},
      {2024, 6, 12, 9, at(2023, 12, 1), at(2024, 6, 1) - 1},
      {2024, 6, 12, 6, at(2024, 6, 1), 0},
      {2024, 6, 12, 4, at(2024, 6, 10), 0},
      {2024, 6, 12, 5, at(2024, 6, 3), at(2024, 6, 10) - 1},
      {2024, 6, 12, 2, at(2024, 6, 12), 0},
      {2024, 6, 12, 3, at(2024, 6, 11), at(2024, 6, 12) - 1},
      {2024, 6, 12, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Noon, so that the local date is the same whatever the zone.
    manual.SetUTC(EncodeSecs(c.year, c.month, c.day, 12, 0, 0));
    ClockTick();
    uint32_t from = 77, to = 77;
    JrnlDateRange(c.choice, from, to);
    EXPECT_EQ(from, uint32_t(c.from)) << c.month << " choice " << c.choice;
    EXPECT_EQ(to, uint32_t(c.to)) << c.month << " choice " << c.choice;
  }
  uint32_t from = 0, to = 0;
  JrnlDateRange(1, from, to);
  EXPECT_EQ(from, uint32_t(LocalNow() - 86400));
  EXPECT_EQ(to, 0u);
  from = 5, to = 5;
  JrnlDateRange(10, from, to);  // not a choice: from kept, open end
  EXPECT_EQ(from, 5u);
  EXPECT_EQ(to, 0u);
  KernelClock().SetSource(nullptr);
}

TEST_F(JournalPagesTest, DateChoicesFilterTheListOnTheOriginDate) {
  const int32_t now = LocalNow();
  const int32_t today = now - now % 86400;
  auto add_at = [&](std::string_view status, int32_t origin) {
    JrnlEvent ev;
    ev.StatusText = status;
    ev.EventType = kJrnlAppear;
    ev.Equipment = -1;
    ev.OriginDate = uint32_t(origin);
    JrnlSetInclude(ev.Groups, 1, true);
    jrnl->AddEvent(source, ev);
  };
  add_at("from-yesterday", today - 3600);
  add_at("three-days-old", today - 3 * 86400 + 60);
  const struct {
    const char* query;
    bool recent, yesterday, old;
  } cases[] = {
      {"JrnlDateN=0", true, true, true},   {"JrnlDateN=1", true, true, false},
      {"JrnlDateN=2", true, false, false}, {"JrnlDateN=3", false, true, false},
      {"JrnlDateN=12", true, true, false},  // not a choice: the past 24 hours
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Get(bob_s, c.query, "/JRNL-4"), 200);
    EXPECT_EQ(Shows("seen-one"), c.recent) << c.query;
    EXPECT_EQ(Shows("from-yesterday"), c.yesterday) << c.query;
    EXPECT_EQ(Shows("three-days-old"), c.old) << c.query;
    // The export lists the same events.
    ASSERT_EQ(Post(bob_s, {}, "BP_25=1"), 200);
    EXPECT_EQ(Shows("from-yesterday"), c.yesterday) << c.query;
    EXPECT_EQ(Shows("three-days-old"), c.old) << c.query;
  }
  // Clearing lifts the limit.
  ASSERT_EQ(Get(bob_s, "JrnlDateN=3", "/JRNL-4"), 200);
  EXPECT_FALSE(Shows("three-days-old"));
  ASSERT_EQ(Get(bob_s, "JrnlClear=1", "/JRNL-4"), 200);
  EXPECT_TRUE(Shows("three-days-old"));
  EXPECT_TRUE(Shows("seen-one"));
  // The filter tree offers the ten windows.
  const std::string tree = TreePage(bob_s, 0);
  for (const char* key : {"JrnlDateN=0", "JrnlDateN=1", "JrnlDateN=9"})
    EXPECT_TRUE(Has(tree, key)) << key;
  EXPECT_TRUE(Has(tree, std::string(GetLangText(24645)))) << tree;  // "yesterday"
}

TEST_F(JournalPagesTest, FilterPanelListsTheStationAndItsRemoteSites) {
  // Without a resources folder, no site items.
  EXPECT_FALSE(Has(TreePage(bob_s, 0), std::string(GetLangText(16201))));
  TNod* process = root->AddChild(TNodProcess::StaticClass(), "brix", false);
  ASSERT_NE(process, nullptr);
  TNod* ress = process->PropertyNode(kProcFolderRess);
  ASSERT_NE(ress, nullptr);
  TNod* site = ress->AddChild(TNodFolder::StaticClass(), "SiteA", true);
  TNod* meter = site->AddChild(TNodFolder::StaticClass(), "Meter", true);
  links.site = site;
  root->AssignMissingIDs();
  JrnlEvent ev;
  ev.StatusText = "from-site";
  ev.EventType = kJrnlAppear;
  ev.Equipment = -1;
  JrnlSetInclude(ev.Groups, 1, true);
  jrnl->AddEvent(meter, ev);
  RunFor(10);

  const std::string tree = TreePage(bob_s, 0);
  EXPECT_TRUE(Has(tree, "JrnlClear=1")) << tree;
  EXPECT_TRUE(Has(tree, std::string(GetLangText(16201)))) << tree;  // "Sites"
  EXPECT_TRUE(Has(tree, "SiteA")) << tree;
  EXPECT_TRUE(Has(tree, QueryPair("JrnlItemSetN", site->WebPath()))) << tree;
  EXPECT_TRUE(Has(tree, QueryPair("JrnlItemSetN", root->WebPath()))) << tree;
  // The site's link lists its events; the station's, the others.
  ASSERT_EQ(Get(bob_s, QueryPair("JrnlItemSetN", site->WebPath()), "/JRNL-4"), 200);
  EXPECT_TRUE(Shows("from-site")) << answer;
  EXPECT_FALSE(Shows("seen-one"));
  ASSERT_EQ(Get(bob_s, QueryPair("JrnlItemSetN", root->WebPath()), "/JRNL-4"), 200);
  EXPECT_FALSE(Shows("from-site"));
  EXPECT_TRUE(Shows("seen-one"));
  // The chosen site is the selected item.
  ASSERT_EQ(Get(bob_s, QueryPair("JrnlItemSetN", site->WebPath()), "/JRNL-4"), 200);
  EXPECT_TRUE(Has(TreePage(bob_s, 0), site->FullPath()));
}

TEST_F(JournalPagesTest, UnsetDateShowsThePastDayAndByteKeysAboveTheRangeCountAsUnset) {
  JrnlEvent ev;
  ev.StatusText = "two-days-old";
  ev.EventType = kJrnlAppear;
  ev.Equipment = -1;
  ev.OriginDate = uint32_t(LocalNow() - 2 * 86400);
  JrnlSetInclude(ev.Groups, 1, true);
  jrnl->AddEvent(source, ev);
  ASSERT_EQ(Get(bob_s), 200);
  EXPECT_TRUE(Shows("seen-one"));
  EXPECT_FALSE(Shows("two-days-old")) << answer;
  auto page = Request("/JRNL");
  ASSERT_TRUE(page->AttachSession(bob_s));
  page->SetSessVar("JrnlAck", "300");
  page->SetSessVar("JrnlECAck", "2");
  EXPECT_EQ(JrnlByteVar(*page, "JrnlAck", 0), 0);
  EXPECT_EQ(JrnlByteVar(*page, "JrnlECAck", 0), 2);
  EXPECT_EQ(JrnlByteVar(*page, "JrnlDate", 1), 1);
}

TEST(JournalRows, ItemParameterIsClamped) {
  const struct {
    const char* text;
    int32_t rows;
  } cases[] = {{"", 0}, {"1", 2}, {"2", 2}, {"35", 35}, {"50000", 10000}, {"x", 2}};
  for (const auto& c : cases) EXPECT_EQ(JournalRowsParam(c.text), c.rows) << c.text;
}

}  // namespace
