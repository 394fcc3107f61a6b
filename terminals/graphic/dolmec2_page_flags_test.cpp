// The terminal's pages that can be switched off (the journal, the state
// list and the screen views) and their redraw delays: the main menu shows
// the buttons of the pages offered, the home page and the login go to the
// screen views only while they are offered, the settings come back from
// the structure file, and the resource's page edits them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/number_text.h"
#include "resources/ress_test_fixture.h"
#include "resources/pages/ress_pages_test_support.h"
#include "terminals/graphic/dolmec2_ids.h"
#include "terminals/graphic/dolmec2_page_node.h"
#include "terminals/graphic/dolmec2_pages.h"
#include "terminals/graphic/dolmec2_profile.h"
#include "terminals/graphic/sview.h"
#include "terminals/graphic/sview_ids.h"
#include "terminals/graphic/terminals_graphic_subsystem.h"
#include "terminals/graphic/vui_draw.h"
#include "tree/system/system_test_fixture.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/users/user_terminals.h"
#include "web/toolkit/html_text.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The touch zone z at (x, y) as its command begins.
Bytes ZoneAt(uint8_t z, int16_t x, int16_t y) {
  // Coordinates go low byte first, so x = 225 becomes 225, 0 and x = 300 would become 44, 1. The
  // part stops after y, so a match proves the zone and its position, not its size.
  return {kVUIAddZone, z, kVUIZoneImage, uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8)};
}
// Without a position the match succeeds wherever the zone lies. That is what the checks for a
// missing button need: a button drawn at another height must fail them too.
Bytes FlagsZone(uint8_t z) { return {kVUIAddZone, z}; }

// Builds a tree with one terminal made through the resource folder, and gives the tests short ways
// to change its page nodes. The flag tests and the web page tests both stand on it.
class D2PagesTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first because the lines below hang nodes under its root.
    RessFixture::SetUp();
    RegisterTerminalsGraphicClasses();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    Make();
  }
  void TearDown() override {
    RessFixture::TearDown();
    SetUserTerminals(nullptr);
  }
  // Kept apart from SetUp so that creation, ID assignment and the first pass stay in this order.
  // Callers can use term and its page nodes afterwards.
  void Make() {
    term = NodCast<TNodRessDolmec2>(folder->CreateRessource(TNodRessDolmec2::StaticClass(), nullptr));
    ASSERT_NE(term, nullptr);
    root->AssignMissingIDs();
    Pass(100);
  }
  void Offer(int page, bool on) {
    // A failed ASSERT leaves only this helper, not the calling test, but it keeps the next line
    // from using a null node.
    ASSERT_NE(term->PageNode(page), nullptr) << page;
    term->PageNode(page)->SetBoolean(on);
  }
  // Writes through SetProperty, not to the field, so the property table's range applies as it does
  // for other writers.
  void SetRefresh(int page, int32_t secs) {
    TVODRecord rec;
    MakeValueLong(rec, secs);
    ASSERT_TRUE(term->PageNode(page)->SetProperty(kD2PagePropRefresh, rec));
  }
  TNodRessDolmec2* term = nullptr;
};

class D2PageFlags : public D2PagesTree {
 protected:
  // Makes one pass of the current page's handler. The frames of the pass before are dropped, so
  // Sent judges this pass alone. A key that changes the page usually draws nothing itself; the new
  // page needs another Run.
  void Run(TD2Input in = {}) {
    frames.clear();
    term->Page(term->Instruction().Page)->Handle(display, *term, in);
  }
  void Key(uint8_t key) {
    TD2Input in;
    in.HasKey = true;
    in.Key = key;
    Run(in);
  }
  // The part must lie whole within one frame; bytes split over two frames do not match.
  bool Sent(const Bytes& part) const {
    return std::any_of(frames.begin(), frames.end(), [&](const Bytes& f) {
      return std::search(f.begin(), f.end(), part.begin(), part.end()) != f.end();
    });
  }
  const TD2Instruction& I() { return term->Instruction(); }

  std::vector<Bytes> frames;
  // The sender hands out a span that owns nothing, so the bytes are copied into frames. Returning
  // true reports the frame as delivered.
  TVUIDisplaySender display{kVUIWidth, kVUIHeight, [this](std::span<const uint8_t> f) {
                              frames.emplace_back(f.begin(), f.end());
                              return true;
                            }};
};

TEST_F(D2PageFlags, TheJournalTheStatesAndTheScreenViewsAreOfferedFromTheStart) {
  const struct {
    int page;
    const char* name;
  } pages[] = {{55, "PJrnl"}, {57, "PEtats"}, {59, "PSViewList"}};
  for (const auto& p : pages) {
    TNodDolmec2_Page* node = term->PageNode(p.page);
    ASSERT_NE(node, nullptr) << p.page;
    EXPECT_EQ(node->GetName().Str(), p.name);
    EXPECT_EQ(node->PropertyName(kD2PagePropRefresh).View(), "Refresh");
    EXPECT_TRUE(term->PageEnabled(p.page));
    EXPECT_EQ(term->PageRefresh(p.page), 0);
  }
  // The other pages have no switch; a screen view redraws at the state
  // list's pace; the delay stays within a short's positive range.
  SetRefresh(57, 12);
  // A negative delay is stored as the lower bound, so -4 reads back as 0, which means no redraw.
  SetRefresh(55, -4);
  // Page 60 has no delay of its own: it answers with the 12 just given to page 57.
  EXPECT_EQ(term->PageRefresh(60), 12);
  EXPECT_EQ(term->PageRefresh(55), 0);
  EXPECT_EQ(term->PageRefresh(58), 0);
  // Page 53 cannot be switched off and counts as enabled.
  EXPECT_TRUE(term->PageEnabled(53));
}

TEST_F(D2PageFlags, TheMenuShowsTheButtonsOfTheOfferedPagesOnly) {
  const struct {
    bool journal, states, views;
  } cases[] = {{true, true, true}, {false, true, true}, {true, false, false}, {false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.journal) + std::to_string(c.states) + std::to_string(c.views));
    Offer(55, c.journal);
    Offer(57, c.states);
    Offer(59, c.views);
    // Operation 0 makes the menu draw itself; it then moves to 4, where it waits for a key.
    term->MutableInstruction() = {53, 0, 0, 0};
    Run();
    ASSERT_EQ(I().Operation, 4);
    // Without the screen views' second row the buttons sit lower.
    const int16_t y = c.views ? 55 : 105;
    // Each switched button is checked twice: at its expected place, and anywhere at all. With the
    // screen views on, the first row is at y = 55 and their button at 55 + 90 = 145; with them
    // off, the row is at 105.
    EXPECT_EQ(Sent(ZoneAt(9, 25, y)), c.journal);
    EXPECT_EQ(Sent(FlagsZone(9)), c.journal);
    EXPECT_TRUE(Sent(ZoneAt(10, 125, y)));  // the ongoing events have their own switch
    EXPECT_EQ(Sent(ZoneAt(11, 225, y)), c.states);
    EXPECT_EQ(Sent(FlagsZone(11)), c.states);
    EXPECT_EQ(Sent(ZoneAt(12, 25, int16_t(y + 90))), c.views);
    EXPECT_EQ(Sent(FlagsZone(12)), c.views);
    // A key of a button not shown leads nowhere; one shown opens its page.
    const struct {
      uint8_t key;
      bool offered;
      int16_t page;
    } keys[] = {{9, c.journal, 54}, {11, c.states, 54}, {12, c.views, 59}};
    for (const auto& k : keys) {
      // Operation 4 is set by hand because the menu reads keys only there, and the key before may
      // have left for another page.
      term->MutableInstruction() = {53, 4, 0, 0};
      Key(k.key);
      // The journal and the states open the selection page 54 first, while the screen views go
      // straight to 59. A refused key leaves the menu where it was.
      EXPECT_EQ(I().Page, k.offered ? k.page : 53) << int(k.key);
    }
  }
}

TEST_F(D2PageFlags, TheScreenViewHomeAndTheScreenViewLandingNeedTheScreenViews) {
  TNod* views = term->SViewFolder();
  ASSERT_NE(views, nullptr);
  ASSERT_NE(views->AddChild(TNodSV6Ress::StaticClass(), "HALL", true), nullptr);
  root->AssignMissingIDs();
  TVODRecord on;
  MakeValueBoolean(on, true);
  // Two settings are needed for this home: the mode, and the path of the view to open.
  ASSERT_TRUE(term->SetProperty(kD2PropSVMode, on));
  TVODRecord path;
  MakeValueString(path, "HALL");
  ASSERT_TRUE(term->SetProperty(kD2PropSVPath, path));

  // A user who lands on the screen views.
  auto* user = NodCast<TNodUser>(TNodFolderUser::Instance()->AddChild(TNodUser::StaticClass(), "eve", true));
  ASSERT_NE(user, nullptr);
  user->SetBoolean(true);
  user->SetChildBoolean(kUserPropVarava2Ena, true);
  // The profile is fetched only after this pass, which follows the enabling of the user's terminal
  // property.
  Pass(300);
  TNodDolmec2* profile = TNodDolmec2::Of(user);
  ASSERT_NE(profile, nullptr);
  profile->SetCode(4711);
  TVODRecord home;
  // Home screen 4 is the choice that sends the login to page 59.
  MakeValueLong(home, 4);
  ASSERT_TRUE(profile->SetProperty(kD2ProfPropHomeScreen, home));

  for (bool offered : {true, false}) {
    SCOPED_TRACE(offered);
    Offer(59, offered);
    // Operation 1 is the only drawing step of the home page that tries the screen view first.
    term->MutableInstruction() = {51, 1, 0, 0};
    Run();
    if (offered) {
      EXPECT_EQ(I().Page, 60);
      // Nobody has logged in here; level 4 comes from the screen view home itself.
      EXPECT_EQ(term->UserLevel(), 4);
    } else {
      // The standard home screen: its whole-screen touch zone.
      EXPECT_EQ(I().Page, 51);
      EXPECT_EQ(I().Operation, 4);
      EXPECT_TRUE(Sent(FlagsZone(kVUIZoneHome)));
    }
    // Starts the login page in its waiting step, as if the code entry were already open, so the
    // text is taken in a single pass.
    term->MutableInstruction() = {52, 5, 51, 6};
    TD2Input code;
    code.HasText = true;
    code.Text = "4711";
    Run(code);
    EXPECT_EQ(term->UserPath(), user->FullPath());
    // With the screen views off, the same profile falls back to the main menu.
    EXPECT_EQ(I().Page, offered ? 59 : 53);
  }
}

TEST_F(D2PageFlags, FlagsAndDelaysComeBackFromTheStructureFile) {
  Offer(55, false);
  Offer(59, false);
  SetRefresh(57, 30);
  SetRefresh(55, 7);
  // The store lives outside the tree, so it outlasts the root that is destroyed below.
  system_test::TMemoryStructureStore store;
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  root.reset();
  // The old terminal went with its root, so the pointer is cleared until the loaded one is found.
  term = nullptr;
  Build();
  // The new root knows nothing of the store and must be given it before loading.
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  Pass(100);
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling())
    if (auto* t = NodCast<TNodRessDolmec2>(c)) term = t;
  ASSERT_NE(term, nullptr);
  ASSERT_NE(term->PageNode(57), nullptr);
  // The exact class is compared because a plain Boolean node would keep the flag but have no
  // Refresh.
  EXPECT_EQ(&term->PageNode(57)->Class(), &TNodDolmec2_Page::StaticClass());
  EXPECT_FALSE(term->PageEnabled(55));
  EXPECT_TRUE(term->PageEnabled(57));
  EXPECT_FALSE(term->PageEnabled(59));
  EXPECT_EQ(term->PageRefresh(57), 30);
  EXPECT_EQ(term->PageRefresh(55), 7);
  // One node a page: the load made no second one.
  int pages = 0;
  for (TNod* c = term->FirstChild(); c != nullptr; c = c->NextSibling())
    if (NodCast<TNodDolmec2_Page>(c) != nullptr) ++pages;
  EXPECT_EQ(pages, 3);
}

// Adds the web page helpers to the same terminal tree, so Offer and the page nodes can be used
// beside Get and Has.
class D2PageSettings : public ress_test::RessPagesFixture<D2PagesTree> {};

TEST_F(D2PageSettings, TheParametersTabOffersThePagesAndTheirDelays) {
  // Texts are looked up by id, so the same checks hold in both languages.
  for (uint32_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    ASSERT_EQ(Get(admin, term, kD2SecParameters), 200);
    for (uint32_t id : {kTextD2Journal, kTextD2Ongoing, kTextD2States, kTextD2Smartview,
                        kTextD2StatesRefresh})
      EXPECT_TRUE(HasText(id)) << id << " " << answer;
    for (int page : {55, 57, 59}) EXPECT_TRUE(Has(term->PageNode(page)->FullPath())) << page;
    EXPECT_TRUE(Has(term->PageNode(57)->PropertyNode(kD2PagePropRefresh)->FullPath()));
    EXPECT_TRUE(Has(term->PageNode(55)->PropertyNode(kD2PagePropRefresh)->FullPath()));
  }
  SetLanguage(kLangFrench);
  // The form field is named by the property node's full path, encoded for a query.
  const std::string field =
      QueryEncodeValue(term->PageNode(57)->PropertyNode(kD2PagePropRefresh)->FullPath());
  // The predicate tells the helper whether a post took effect. The delay is still 0 beforehand, so
  // 20 can only come from the post.
  ExpectOnlyTokenedPostApplies(term->WebPath() + "-" + IntToText(kD2SecParameters), field + "=20",
                               [&] { return term->PageRefresh(57) == 20; });
}

TEST_F(D2PageSettings, TheSmartviewTabShowsWhileTheScreenViewsAreOffered) {
  const std::string tab = term->WebPath() + "-" + IntToText(kD2SecSmartview);
  ASSERT_EQ(Get(admin, term, kD2SecStatus), 200);
  EXPECT_TRUE(Has(tab)) << answer;
  Offer(59, false);
  ASSERT_EQ(Get(admin, term, kD2SecStatus), 200);
  EXPECT_FALSE(Has(tab)) << answer;
  // Asking for the hidden tab by its address still answers 200, but without the navigation
  // settings.
  ASSERT_EQ(Get(admin, term, kD2SecSmartview), 200);
  EXPECT_FALSE(HasText(kTextSVNavigation)) << answer;
}

}  // namespace
