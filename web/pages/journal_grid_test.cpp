// The journal grid over a real journal and real sessions: the columns it
// declares, the events it lists for the viewer's groups and filters, the
// actions it offers by level and screen, the header buttons, kill-all
// mode, acknowledge-all, the text export and the cells of the event's
// resource.
#include "web/pages/journal_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_registry.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/rights_set.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "web/pages/journal_pages_pref.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/html_text.h"
#include "web/pages/journal_test_links.h"

namespace {

// Hits may overlap, since the search resumes one character after each: "aa" is found twice in
// "aaa". A text that does not occur gives 0, so the same call serves to test absence.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Each test starts from one journal with three events: a (pump) and b (valve) in group 1, hidden
// (pump) in group 2. The users set up here have group 1 alone, so hidden shows whether a listing
// keeps to the viewer's groups. Tests that need another mix add events or change Admin's groups
// before they build their grid.
class JournalGridTest : public session_test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // The hook gets the address of a member of this fixture, which is why TearDown has to withdraw
    // it before the fixture is destroyed.
    SetJrnlLinks(&links);
    SetJrnlPrefClass(&TNodPropGridPrefJrnl::StaticClass());
    jrnl = NodCast<TNodJrnl>(root->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    ASSERT_NE(jrnl, nullptr);
    jrnl->SetEditLevel(kUserLevelUser);
    pump = root->AddChild(TNodFolder::StaticClass(), "Pump", true);
    valve = root->AddChild(TNodFolder::StaticClass(), "Valve", true);
    root->AssignMissingIDs();
    RunFor(10);
    Admin()->PropertyNode(kUserPropGroupJrnl)->SetText("1;");
    // Sessions are stored under the user's level, 4 being Admin's, so a test picks its viewer with
    // a plain number such as Grid(2).
    sessions[4] = folder->CreateSession(Admin())->Id();
    for (uint8_t level : {kUserLevelGuest, kUserLevelUser, kUserLevelInstaller}) {
      TNodUser* u = NewUser("U" + std::to_string(level), level, "pw");
      u->PropertyNode(kUserPropGroupJrnl)->SetText("1;");
      sessions[level] = folder->CreateSession(u)->Id();
    }
    // Events are added oldest first: a, then b, then hidden. The expected lists in the tests
    // depend on that order.
    a = Add(pump, "seen-one", 1, kJrnlAppear, "Pump legend");
    b = Add(valve, "seen-two", 1, kJrnlPulse, "Valve legend");
    hidden = Add(pump, "other-group", 2, kJrnlAppear, "Pump legend");
  }
  void TearDown() override {
    // The controls go before the page they were built on, and both before the base fixture's own
    // teardown. The two hooks are cleared last, while the members they refer to still exist.
    if (page) page->FreeControls();
    page.reset();
    SessionFixture::TearDown();
    SetJrnlPrefClass(nullptr);
    SetJrnlLinks(nullptr);
  }
  // Builds an event that belongs to a single group and returns its id. The id is the journal's
  // last one, so nothing else may add an event before it is read.
  int32_t Add(TNod* source, std::string_view status, int32_t group, uint8_t type,
              std::string_view legend, uint8_t diffuse = 0) {
    JrnlEvent ev;
    ev.StatusText = status;
    ev.SourceLegend = legend;
    ev.EventType = type;
    ev.Equipment = -1;
    ev.Diffuse = diffuse;
    JrnlSetInclude(ev.Groups, group, true);
    jrnl->AddEvent(source, ev);
    RunFor(10);
    return jrnl->LastId();
  }
  // A grid on the journal's page for the session of that level.
  THTMLGridJrnl* Grid(int level, TJrnlGridSetup setup = {}, bool small = false,
                      std::string_view query = {}) {
    // A second call invalidates the grid returned by the first: the old page's controls are freed
    // and the page is replaced. Finish with one grid before asking for the next.
    if (page) page->FreeControls();
    page = Request("/JRNL", query);
    EXPECT_TRUE(page->AttachSession(sessions[level]));
    // Session and screen size are settled before the grid is constructed, so it sees the final
    // state of the page from its first line on.
    page->SmallScreen = small;
    // The journal is filled in here, and the order too when the test left it at 0, so a test sets
    // just the switches it is about. The minus sign means descending, which lists the newest event
    // first.
    setup.Journal = jrnl;
    if (setup.DefaultOrder == 0) setup.DefaultOrder = -kJrnlColDateOrg;  // the pages' order
    return new THTMLGridJrnl(page.get(), jrnl, nullptr, setup);  // freed with the page's controls
  }
  // The grid with the journal's default columns, prepared and rendered.
  std::string Rendered(THTMLGridJrnl* grid) {
    // The columns have to be declared before Prepare, and the page is emptied before Render so
    // that the returned text is the grid's output alone. Tests that want their own set of columns
    // call AddPrefColumn, Prepare and Render themselves, because this would add the preferred
    // ones.
    ApplyJournalGridPrefs(*grid, *jrnl);
    grid->Prepare();
    page->Clear();
    grid->Render();
    return std::string(page->View());
  }

  // Stands in for the application behind the journal. Tests set its resource to give events a
  // node, and read cursors_reset_to to learn whether the cursors were moved.
  journal_test::TUserGroupJrnlLinks links;
  TNodJrnl* jrnl = nullptr;
  TNod* pump = nullptr;
  TNod* valve = nullptr;
  uint32_t sessions[5] = {};
  int32_t a = 0, b = 0, hidden = 0;
  std::unique_ptr<THTMLBuffer> page;
};

// Each case gets a fresh grid, so the column under test is its first. The caption column appears
// twice to show the effect of the screen: sortable on a wide one, not on a small one, filterable
// on both.
TEST_F(JournalGridTest, ColumnsFollowTheKindsAndTheScreen) {
  struct Case {
    int kind;
    bool small;
    int32_t width;
    uint8_t align;
    bool sortable, filterable;
    std::string caption;
  };
  const Case cases[] = {
      {kJrnlColID, false, -2, 1, true, false, Lang(18637)},
      {kJrnlColDateRec, false, -10, 2, true, false, Lang(57725)},
      {kJrnlColDateOrg, true, -1, 2, false, false, Lang(985)},
      {kJrnlColCaption, false, 0, 1, true, true, Lang(6981)},
      {kJrnlColCaption, true, 0, 1, false, true, Lang(6981)},
      {kJrnlColState, true, 0, 1, false, false, Lang(8132)},
      {kJrnlColKind, false, -2, 1, false, false, Lang(9458)},
      {kJrnlColZone, false, -2, 1, true, true, Lang(14954)},
      {kJrnlColAckInfo, false, -2, 1, false, false, Lang(311612)},
      {kJrnlColIconAcq, false, -2, 2, false, true, ""},
      {kJrnlColIconPJ, false, -2, 2, false, true, ""},
      {kJrnlColIconDel, false, -2, 2, false, false, ""},
      {kJrnlColRessNum, false, -5, 1, true, false, Lang(281905)},  // never "Rxxx"
  };
  for (const Case& c : cases) {
    THTMLGridJrnl* grid = Grid(4, {}, c.small);
    grid->AddPrefColumn(c.kind);
    TGridColumn col;
    // GetColumn counts from 1, whereas the Columns array used further down starts at 0. A failure
    // ends the test here, as the comparisons below need a filled col.
    ASSERT_TRUE(grid->GetColumn(1, col)) << c.kind;
    EXPECT_EQ(col.FieldId, c.kind);
    EXPECT_EQ(col.Width, c.width) << c.kind;
    EXPECT_EQ(col.Align, c.align) << c.kind;
    EXPECT_EQ(col.Sortable, c.sortable) << c.kind << " small " << c.small;
    EXPECT_EQ(col.Filterable, c.filterable) << c.kind;
    EXPECT_EQ(col.Caption, c.caption) << c.kind;
  }
  // 9, 15 and numbers past 24 declare nothing; without the switch the
  // resource-number column has no caption.
  THTMLGridJrnl* grid = Grid(4);
  for (int n : {0, 9, 15, 25, 200}) grid->AddPrefColumn(n);
  EXPECT_EQ(grid->ColCount, 0);
  TJrnlGridSetup no_number;
  no_number.ResourceNumber = false;
  grid = Grid(4, no_number);
  grid->AddPrefColumn(kJrnlColRessNum);
  EXPECT_EQ(grid->Columns[0].Caption, "");
  EXPECT_EQ(grid->RowHeight, 21);
  // The searched columns are named although this grid declares neither of them, so the text does
  // not depend on which columns were added.
  EXPECT_EQ(grid->SearchCols, Lang(8132) + ", " + Lang(6981));
}

TEST_F(JournalGridTest, ListsTheViewersGroupsUnderTheFilters) {
  // Two more events make the age order a, b, hidden, sys, sent. The last one alone carries the
  // broadcast flag.
  const int32_t sys = Add(valve, "sys-one", 1, kJrnlSystem, "System");
  const int32_t sent = Add(pump, "broadcast", 1, kJrnlAppear, "Pump legend", 1);
  // b becomes the one acknowledged event. It belongs to group 1 and so does Admin, so his
  // acknowledgement is enough to take it off the awaiting list.
  ASSERT_TRUE(jrnl->AcknowledgeByUser(b, Admin()));
  // The setter is a plain function pointer, so the lambdas in the table cannot capture; what they
  // need from the test is handed to them as arguments.
  struct Case {
    const char* name;
    void (*set)(THTMLGridJrnl& grid, TNod* pump, int32_t mark);
    std::vector<int32_t> ids;  // newest first
  };
  const Case cases[] = {
      {"all", [](THTMLGridJrnl&, TNod*, int32_t) {}, {sent, sys, b, a}},
      {"awaiting", [](THTMLGridJrnl& g, TNod*, int32_t) { g.AckFilter = 1; }, {sent, sys, a}},
      {"acknowledged", [](THTMLGridJrnl& g, TNod*, int32_t) { g.AckFilter = 2; }, {b}},
      {"no system", [](THTMLGridJrnl& g, TNod*, int32_t) { g.WithSystem = false; }, {sent, b, a}},
      {"resource", [](THTMLGridJrnl& g, TNod* p, int32_t) { g.ResourceFilter = p; }, {sent, a}},
      {"after the mark", [](THTMLGridJrnl& g, TNod*, int32_t m) { g.MinEventId = m; }, {sent}},
      {"broadcast", [](THTMLGridJrnl& g, TNod*, int32_t) { g.BroadcastFilter = 1; }, {sent}},
  };
  for (const Case& c : cases) {
    THTMLGridJrnl* grid = Grid(4);
    c.set(*grid, pump, a);
    grid->Prepare();
    // This compares the order as well as the content, and the row count has to agree with it.
    EXPECT_EQ(grid->EventIds(), c.ids) << c.name;
    EXPECT_EQ(grid->RowCount(), int32_t(c.ids.size())) << c.name;
  }
  // Asking for group 2 gives nothing: the viewer's groups are 1 only.
  TJrnlGridSetup other_group;
  // The set is emptied first, which makes group 2 the whole request. hidden is in that group and
  // would be listed if the request replaced the viewer's groups; zero rows show that an event must
  // pass both.
  other_group.Groups = {};
  JrnlSetInclude(other_group.Groups, 2, true);
  THTMLGridJrnl* grid = Grid(4, other_group);
  grid->Prepare();
  EXPECT_EQ(grid->RowCount(), 0);
  // The sort order of the query: origin date ascending lists oldest first.
  grid = Grid(4, {}, false, "FieldOrder=3");
  grid->Prepare();
  // The exact reverse of the first case in the table, with hidden left out here as well.
  EXPECT_EQ(grid->EventIds(), (std::vector<int32_t>{a, b, sys, sent}));
  // No user: nothing.
  page->FreeControls();
  // The page is requested by hand because Grid() would attach a session, and this case needs a
  // page without a viewer.
  page = Request("/JRNL");
  TJrnlGridSetup setup;
  setup.Journal = jrnl;
  grid = new THTMLGridJrnl(page.get(), jrnl, nullptr, setup);
  grid->Prepare();
  EXPECT_EQ(grid->RowCount(), 0);
  EXPECT_FALSE(grid->MayAcknowledge());
  // A grid without journal stays empty.
  TJrnlGridSetup none;
  // The journal is passed as the grid's node while setup.Journal stays null: events come from the
  // setup, not from the node.
  auto* empty = new THTMLGridJrnl(page.get(), jrnl, nullptr, none);
  empty->Prepare();
  EXPECT_EQ(empty->RowCount(), 0);
}

// Each viewer lists two rows, a and b, so actions in rows count 0 or 2 and header buttons 0 or 1.
// The last two cases differ in the screen alone and show what a small one takes away.
TEST_F(JournalGridTest, RightsDecideTheActionsOffered) {
  struct Case {
    int level;
    bool small;
    size_t ack_links, ack_pictures;  // in rows: a and b await acknowledgement
    bool ack_all, kill_links, kill_all;
  };
  const Case cases[] = {
      {1, false, 0, 2, false, false, false},  // picture without link
      {2, false, 2, 2, false, false, false},
      {3, false, 2, 2, true, false, false},   // level 3: no delete yet
      {4, false, 2, 2, true, true, true},
      {4, true, 2, 2, false, false, false},   // small screens: no header buttons, no delete
  };
  const std::string ack_pic = LibFileURL(72011);
  for (const Case& c : cases) {
    TJrnlGridSetup setup;
    // The same rule as in NewListGrid of the journal's pages. At level 4 on a small screen the
    // switch is therefore on, and the button must still be missing.
    setup.AcknowledgeAll = c.level >= kUserLevelInstaller;
    const std::string html = Rendered(Grid(c.level, setup, c.small));
    const std::string at = "level " + std::to_string(c.level) + (c.small ? " small" : "");
    // The equals sign keeps the header button out of this count, since "EvAcqAll=1" does not
    // contain "EvAcq=". The same holds for "EvKill=" and "EvKillAll=1" below.
    EXPECT_EQ(Count(html, "EvAcq="), c.ack_links) << at;
    EXPECT_EQ(Count(html, ack_pic), c.ack_pictures) << at << html;
    EXPECT_EQ(Count(html, "EvAcqAll=1"), c.ack_all ? 1u : 0u) << at;
    EXPECT_EQ(Count(html, "EvKill="), c.kill_links ? 2u : 0u) << at;
    EXPECT_EQ(Count(html, "EvKillAll=1"), c.kill_all ? 1u : 0u) << at;
    // Every action posts with the session's token, after a question for
    // the header buttons.
    if (c.ack_links > 0) {
      EXPECT_TRUE(html.find("f.method=") != std::string::npos) << at;
    }
    if (c.ack_all) {
      // The question stands inside a quoted string of the page's script, so it is searched for in
      // its escaped form; likewise the token below.
      EXPECT_TRUE(html.find(JSQuoteEscape(Lang(311665))) != std::string::npos) << at;
      EXPECT_TRUE(html.find(JSEscape(folder->SessionToken(sessions[c.level]), false)) !=
                  std::string::npos);
    }
  }
  // The action links keep the page's query.
  const std::string html = Rendered(Grid(4, {}, false, "ITEM=7"));
  // The script spells the ampersand as \x26, so the address ITEM=7&EvAcq=... has to be looked for
  // in that spelling.
  EXPECT_TRUE(html.find("ITEM=7\\x26EvAcq=" + std::to_string(a)) != std::string::npos) << html;
}

// The listing is prepared once and then used for two exports and one rendering, with b deleted
// between the exports. The grid thus has to read its events again each time and cope with one that
// is gone.
TEST_F(JournalGridTest, AcknowledgedEventsShowNoIconAndExportYes) {
  ASSERT_TRUE(jrnl->AcknowledgeByUser(a, Admin()));
  THTMLGridJrnl* grid = Grid(4);
  for (int n : {kJrnlColID, kJrnlColIconAcq, kJrnlColKind, kJrnlColCaption, kJrnlColState,
                kJrnlColIconDel, kJrnlColAckInfo})
    grid->AddPrefColumn(n);
  grid->Prepare();
  TBuffer text;
  grid->ExportText(text);
  // No ID nor delete column; a tab before each field, CR LF after each line.
  const std::string expected = "\t" + Lang(5789) + "\t" + Lang(9458) + "\t" + Lang(6981) + "\t" +
                               Lang(8132) + "\t" + Lang(311612) + "\r\n";
  const std::string out(text.View());
  ASSERT_EQ(out.substr(0, expected.size()), expected) << out;
  // The acknowledgement text is taken from the journal itself, as the test cannot spell out in
  // advance what was logged.
  JrnlEvent ev;
  ASSERT_TRUE(jrnl->GetEvent(ev, a));
  // In text form the icon turns into one word for an acknowledged event and another for an open
  // one, and the kind into one character: A for the appearance, a dot for the pulse.
  EXPECT_NE(out.find("\t" + Lang(7472) + "\tA\tPump legend\tseen-one\t" + ev.AckLog.Str() + "\r\n"),
            std::string::npos)
      << out;
  // b has no acknowledgement, so its last field is empty, but the tab before it stays and the line
  // keeps its five fields.
  EXPECT_NE(out.find("\t" + Lang(7451) + "\t.\tValve legend\tseen-two\t\r\n"), std::string::npos);
  // Three lines are the heading, a and b; once b is deleted the heading and a remain, which gives
  // the 2 below.
  EXPECT_EQ(Count(out, "\r\n"), 3u);
  // An event gone since the listing is passed over.
  ASSERT_TRUE(jrnl->KillEvent(b));
  text.Clear();
  grid->ExportText(text);
  EXPECT_EQ(Count(std::string(text.View()), "\r\n"), 2u);
  // The acknowledged event's row has no acknowledge picture.
  page->Clear();
  grid->Render();
  // Zero can be asked of the whole page because b, the one row still awaiting acknowledgement, has
  // just been deleted.
  EXPECT_EQ(Count(std::string(page->View()), LibFileURL(72011)), 0u);
}

TEST_F(JournalGridTest, KillAllModeDeletesTheListedEventsAndResetsCursorsWhenNoneIsLeft) {
  THTMLGridJrnl* grid = Grid(4);
  // With RawRows set, rendering deletes the listed events, so the call to Rendered on the next
  // line is what does the work.
  grid->RawRows = true;
  const std::string html = Rendered(grid);
  EXPECT_FALSE(jrnl->EventExists(a));
  EXPECT_FALSE(jrnl->EventExists(b));
  EXPECT_TRUE(jrnl->EventExists(hidden));  // not the viewer's
  EXPECT_EQ(html.find("seen-one"), std::string::npos);
  // Still -1 because hidden remains in the journal: the cursors move when it is empty, not when
  // one viewer's listing is.
  EXPECT_EQ(links.cursors_reset_to, -1);
  // The other group's viewer empties the journal: every cursor moves on.
  Admin()->PropertyNode(kUserPropGroupJrnl)->SetText("2;");
  // A new grid is built after the change of groups; the first one was prepared for group 1 and
  // would not list hidden.
  grid = Grid(4);
  grid->RawRows = true;
  Rendered(grid);
  EXPECT_FALSE(jrnl->EventExists(hidden));
  EXPECT_EQ(links.cursors_reset_to, jrnl->LastId());
}

TEST_F(JournalGridTest, AcknowledgeAllTakesTheListedEventsForTheUsersGroups) {
  const int32_t other = Add(valve, "both-groups", 1, kJrnlAppear, "Valve legend");
  {
    // Add() knows a single group, so the event is read back, given group 2 as well and written
    // again under its own id.
    JrnlEvent ev;
    ASSERT_TRUE(jrnl->GetEvent(ev, other));
    JrnlSetInclude(ev.Groups, 2, true);
    ASSERT_TRUE(jrnl->PutEvent(ev, other));
  }
  THTMLGridJrnl* grid = Grid(4);
  // The filter leaves b and the new event in the listing. a belongs to the pump and is the control
  // that must stay untouched.
  grid->ResourceFilter = valve;
  grid->Prepare();
  // A refused call must change nothing: the next one still finds events to acknowledge and returns
  // true.
  EXPECT_FALSE(grid->AcknowledgeAll(pump));  // not a user
  EXPECT_TRUE(grid->AcknowledgeAll(Admin()));
  JrnlEvent ev;
  ASSERT_TRUE(jrnl->GetEvent(ev, other));
  // The event carries groups 1 and 2 while Admin has 1 alone, so his acknowledgement covers the
  // overlap and leaves group 2 open.
  EXPECT_TRUE(JrnlSetHas(ev.AckGroups, 1));
  EXPECT_FALSE(JrnlSetHas(ev.AckGroups, 2));  // not the user's group
  // One character more than the identity's length takes in the colon; the rest of the log entry is
  // not compared.
  EXPECT_EQ(ev.AckLog.Str().substr(0, Admin()->Identity().size() + 1), Admin()->Identity() + ":");
  ASSERT_TRUE(jrnl->GetEvent(ev, b));
  EXPECT_TRUE(JrnlSetHas(ev.AckGroups, 1));
  ASSERT_TRUE(jrnl->GetEvent(ev, a));  // not listed
  EXPECT_TRUE(JrnlSetIsEmpty(ev.AckGroups));
  EXPECT_FALSE(grid->AcknowledgeAll(Admin()));  // nothing left to do
}

TEST_F(JournalGridTest, RowsTakeTheTypeColourTheTextStyleAndTheCut) {
  const std::string long_status(100, 'S');
  Add(valve, long_status, 1, kJrnlSystem, "System");
  THTMLGridJrnl* grid = Grid(4);
  // One column declared by hand, without the preferred ones, leaves a single cell per row to
  // compare.
  grid->AddPrefColumn(kJrnlColState);
  grid->BoldText = true;
  grid->Prepare();
  grid->Render();
  std::string html(page->View());
  // System rows take palette colour 16; appearances without class folder
  // no colour.
  const std::string style = "style=\"font-size:14px;font-weight:bolder;\">";
  // The pattern follows the order in which the row's attributes are written: the colour stands
  // between border and height. The next pattern has no colour there and so cannot match a coloured
  // row; it finds a and b.
  EXPECT_EQ(Count(html, "<tr border=\"1\" bgcolor=" + ColorToText(int32_t(PaletteColor(16))) +
                            " height=\"15\" " + style),
            1u)
      << html;
  EXPECT_EQ(Count(html, "<tr border=\"1\" height=\"15\" " + style), 2u);
  EXPECT_NE(html.find("<td>" + long_status + "</td>"), std::string::npos);
  // With the viewer's TruncJrnl the status is cut to 80 with its whole text
  // as title.
  Admin()->PropertyNode(kUserPropTruncJrnl)->SetText("1");
  grid = Grid(4);
  grid->AddPrefColumn(kJrnlColState);
  grid->Prepare();
  page->Clear();
  grid->Render();
  html = page->View();
  // The three dots count towards the limit: 77 characters and "..." make 80.
  EXPECT_NE(html.find("<td nowrap title=\"" + long_status + "\">" + std::string(77, 'S') + "...</td>"),
            std::string::npos)
      << html;
}

TEST_F(JournalGridTest, RowsWithoutTypeColourTakeTheClassFoldersColour) {
  RegisterTreeGroupsClasses();
  // The class folder is reached through Instance(), so its classes are registered and this branch
  // created first. The test before this one has no such branch, hence its rows without colour.
  root->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
  TNodAttribFolderClass* classes = TNodAttribFolderClass::Instance();
  ASSERT_NE(classes, nullptr);
  ASSERT_TRUE(classes->SetColor(0, kJrnlAppear, 0x123456));
  THTMLGridJrnl* grid = Grid(4);
  grid->AddPrefColumn(kJrnlColState);
  grid->Prepare();
  grid->Render();
  const std::string html(page->View());
  // hidden is an appearance too, but its group keeps it off the list, so the colour occurs once.
  EXPECT_EQ(Count(html, "bgcolor=#123456 "), 1u) << html;  // the appearance (a)
  // No colour was set for the pulse, so the folder's own answer serves as the expected value.
  EXPECT_EQ(Count(html, "bgcolor=" + ColorToText(classes->Color(0, kJrnlPulse)) + " "), 1u);
}

TEST_F(JournalGridTest, ResourceCellsNeedTheEventsResource) {
  links.resource = pump;
  // The numbers matter here, not the captions: the resource's information is its property 24, and
  // the site address is property 1 beneath that.
  TNod* info = pump->DeclareProperty(24, TNodPropBoolean::StaticClass(), 0xB7, 4472);
  ASSERT_NE(info, nullptr);
  TNod* url = info->DeclareProperty(1, TNodPropString::StaticClass(), 0xB7, 6747);
  ASSERT_NE(url, nullptr);
  url->SetText("http://example.org/pump");
  THTMLGridJrnl* grid = Grid(4);
  for (int n : {kJrnlColDateOrg, kJrnlColIconNote, kJrnlColIconSyn, kJrnlColIconURL,
                kJrnlColRessNum})
    grid->AddPrefColumn(n);
  grid->Prepare();
  grid->Render();
  const std::string html(page->View());
  // Only the pump's event (a) has the note and the site link.
  EXPECT_EQ(Count(html, LibFileURL(358192)), 1u) << html;
  EXPECT_EQ(Count(html, "http://example.org/pump"), 2u) << html;  // the link and its title
  EXPECT_NE(html.find(info->WebPath() + "-10"), std::string::npos);
  EXPECT_EQ(Count(html, LibFileURL(155643)), 0u);  // no synoptic page
  // The valve's event: every resource cell empty.
  const size_t valve_row = html.find(Lang(15751) + " #" + std::to_string(b));
  ASSERT_NE(valve_row, std::string::npos);
  const size_t row_end = html.find("</tr>", valve_row);
  // 5 is the length of "</td>": added to the start to step over the tag, and taken off the length
  // so that the cut ends right before "</tr>".
  const std::string tail = html.substr(html.find("</td>", valve_row) + 5,
                                       row_end - html.find("</td>", valve_row) - 5);
  EXPECT_EQ(tail, "<td align=\"center\"></td><td align=\"center\"></td><td align=\"center\"></td>"
                  "<td></td>");
}

TEST_F(JournalGridTest, TheSynopticLinkFollowsTheInformationAlias) {
  links.resource = pump;
  TNod* info = pump->DeclareProperty(24, TNodPropBoolean::StaticClass(), 0xB7, 4472);
  ASSERT_NE(info, nullptr);
  auto* syn_alias = NodCast<TNodAlias>(info->DeclareProperty(4, TNodAlias::StaticClass(), 0xB7, 9065));
  ASSERT_NE(syn_alias, nullptr);
  TNod* synoptic = root->AddChild(TNodFolder::StaticClass(), "Plant", false);
  ASSERT_NE(synoptic, nullptr);
  // The alias is aimed by path, so the target is created first and its full path read from the
  // node.
  syn_alias->SetTargetPath(synoptic->FullPath());
  // Event, resource and alias are the same in both passes, so a difference in the output can come
  // from the SynopticLink switch alone.
  for (bool allowed : {true, false}) {
    TJrnlGridSetup setup;
    setup.SynopticLink = allowed;
    THTMLGridJrnl* grid = Grid(4, setup);
    grid->AddPrefColumn(kJrnlColIconSyn);
    grid->Prepare();
    grid->Render();
    const std::string html(page->View());
    // Only the pump's event links to the page, titled with its caption.
    EXPECT_EQ(Count(html, LibFileURL(155643)), allowed ? 1u : 0u) << html;
    EXPECT_EQ(Count(html, NodPathURL(*page, synoptic, 0)), allowed ? 1u : 0u) << html;
    EXPECT_EQ(html.find("Plant") != std::string::npos, allowed);
  }
}

TEST_F(JournalGridTest, APrefSlotIsSetOnlyWithinTheSlotCount) {
  auto* pref = NodCast<TNodPropGridPrefJrnl>(jrnl->PropertyNode(kJrnlPropPrefJrnl));
  ASSERT_NE(pref, nullptr);
  // Slots count from 1, so slot 2 is cDateOrg, which the first call replaces. The other two calls,
  // one slot past the last and no preference at all, must leave the text as it is.
  pref->SetText("|cIconAcq|cDateOrg|cCaption|");
  JrnlPrefSetSlot(pref, 2, kJrnlColIconDiff);
  JrnlPrefSetSlot(pref, kJrnlPrefSlots + 1, kJrnlColIconPJ);
  JrnlPrefSetSlot(nullptr, 2, kJrnlColIconPJ);
  EXPECT_EQ(pref->AsText(), "|cIconAcq|cIconDiff|cCaption|");
  // The grid takes the preference's columns and text style.
  pref->SetText("S;|cState|cID|");
  // The part before the first bar holds the text style, here "S;" for small text; the names after
  // it become the columns in their order.
  THTMLGridJrnl* grid = Grid(4);
  ApplyJournalGridPrefs(*grid, *jrnl);
  ASSERT_EQ(grid->ColCount, 2);
  EXPECT_EQ(grid->Columns[0].FieldId, kJrnlColState);
  EXPECT_EQ(grid->Columns[1].FieldId, kJrnlColID);
  EXPECT_TRUE(grid->SmallText);
}

}  // namespace

namespace {

// What an actor tells its grid.
class TFlagsContext : public TGridActorContext {
 public:
  uint8_t Mode() const override { return 0; }
  const TWebStyleRec& Style() const override { return style; }
  int32_t ParentNodeId() const override { return 0; }
  // The address ends in "&" so that a parameter can be appended: kind 3 gives "/SYN_1-7?ITEM=K3&",
  // to which the grid adds "EvAcq=" and the id.
  std::string ItemURL(int kind) const override {
    return "/SYN_1-7?ITEM=K" + std::to_string(kind) + "&";
  }
  // The same K number as in ItemURL, which lets the test tell the elements apart in the page's
  // text.
  std::string ElementId(int kind) const override { return "K" + std::to_string(kind); }
  bool ActionFlag() const override { return action; }
  bool EditFlag() const override { return edit; }
  bool ScriptsSuppressed() const override { return quiet; }
  // The argument goes into the path: PageURL(13, "ITEM=K2") gives "/SYN_1-13?ITEM=K2", the text
  // looked for at the end of the test.
  std::string PageURL(int32_t arg, std::string_view query) const override {
    return "/SYN_1-" + std::to_string(arg) + "?" + std::string(query);
  }
  TWebStyleRec style;
  bool action = false, edit = false, quiet = false;
};

// The action flag brings the delete column, and links in rows need the edit flag as well. The
// user's level still counts: with both flags on, level 1 gets no action. The quiet flag takes away
// the header scripts and leaves the links in rows.
TEST_F(JournalGridTest, InsideAnActorItsFlagsNarrowTheActions) {
  struct Case {
    int level;
    bool action, edit, quiet;
    size_t ack_links;
    bool kill_column, kill_links, header_scripts;
  };
  const Case cases[] = {
      {4, false, false, false, 0, false, false, false},  // a context that tells nothing
      {4, true, false, false, 0, true, false, true},     // delete column, no links
      {4, false, true, false, 0, false, false, false},
      {4, true, true, false, 2, true, true, true},
      {4, true, true, true, 2, true, true, false},       // buttons without scripts
      {2, true, true, false, 2, false, false, true},     // level 2: acknowledging only
      {1, true, true, false, 0, false, false, false},
  };
  const std::string del_pic = LibFileURL(13896);
  for (const Case& c : cases) {
    const std::string at = "level " + std::to_string(c.level) + " action " +
                           std::to_string(c.action) + " edit " + std::to_string(c.edit) +
                           " quiet " + std::to_string(c.quiet);
    TFlagsContext context;
    context.action = c.action;
    context.edit = c.edit;
    context.quiet = c.quiet;
    // Called for its page and session. The grid it makes has no context, so it is left aside and
    // goes with the page's controls.
    Grid(c.level);
    TJrnlGridSetup setup;
    setup.Journal = jrnl;
    // On for each level, unlike on the journal's own page, so level 2 gets the acknowledge-all
    // button here.
    setup.AcknowledgeAll = true;
    setup.DefaultOrder = -kJrnlColDateOrg;
    auto* grid = new THTMLGridJrnl(page.get(), jrnl, &context, setup);
    const std::string html = Rendered(grid);
    EXPECT_EQ(Count(html, "EvAcq="), c.ack_links) << at;
    // Action links go to the actor's own click address.
    if (c.ack_links > 0) {
      EXPECT_TRUE(html.find("ITEM=K3\\x26EvAcq=" + std::to_string(a)) != std::string::npos)
          << at << html;
    }
    EXPECT_EQ(Count(html, "EvKill="), c.kill_links ? 2u : 0u) << at;
    EXPECT_EQ(Count(html, del_pic) > 0, c.kill_column) << at;
    // K4 belongs to acknowledge-all and K5 below to delete-all. Both need scripts, and each needs
    // its own action: with the action flag alone K5 appears and K4 does not.
    EXPECT_EQ(html.find("ITEM=K4") != std::string::npos, c.header_scripts && c.ack_links > 0)
        << at;
    EXPECT_EQ(html.find("ITEM=K5") != std::string::npos, c.header_scripts && c.kill_column)
        << at;
    // The pager's export button: the page's argument 13 with the element.
    EXPECT_TRUE(html.find("/SYN_1-13?ITEM=K2") != std::string::npos) << at << html;
    // The context ends with this pass of the loop and the grid was given its address, so the
    // controls are freed while it still exists.
    page->FreeControls();
  }
}

}  // namespace
