// The typed points' pages through the HTTP dispatcher with real sessions:
// the command panels on the small-screen resource tab (the forcing rows of
// the directions the point serves and the number points' thresholds, in
// French and in English; only the tokened post of a user with the command
// right forces a point), and the chain drawing of section 40 (the blocks,
// the point's picture and each chain's editors where the layout puts them).
#include "remote/core/ie_point_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "remote/core/ie_test_fixture.h"
#include "remote/core/remote_ids.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/small_screen/ppc_resource_parts.h"
#include "tree/core/service_guard.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "web/pages/small_screen_pages.h"
#include "web/pages/small_screen_resources.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_text.h"

namespace {

// Adds to the point fixture what a page request needs: user and session folders, a small-screen
// node set as the sessions' home, and a site with one digital and one real point. The page fixture
// below takes this class as its tree, so each test starts with fresh points of both kinds.
class IEPanelTree : public ie_test::IEFixture {
 protected:
  void SetUp() override {
    IEFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    auto* sessions = NodCast<TNodSessionFolder>(
        root->AddChild(TNodSessionFolder::StaticClass(), "Session", false));
    sessions->ApplyAction(kActStart);
    RegisterSmallScreenPages();
    ppc = root->AddChild(TNodPPC::StaticClass(), "PPC", true);
    sessions->SetSmallScreenHome(ppc);
    RegisterSmallScreenResourceParts();
    RegisterIEPointCommandPanels();
    site = NewSite();
    digital = Make<TNodRessIEDigital>(site);
    real = Make<TNodRessIEReal>(site);
    // IDs are given out once the nodes above are in the tree. A test that adds a point later has
    // to call this again, as the status section test does for its text point.
    root->AssignMissingIDs();
    Seconds(1);
  }
  void TearDown() override {
    // Passing nullptr takes the panels out again. The registrations and the language live outside
    // the tree, so without these lines a test that ends in English would hand that state to the
    // next one.
    RegisterRessCommandPanel(TNodRessIEDigital::StaticClass(), nullptr);
    RegisterRessCommandPanel(TNodRessIEAnalog_::StaticClass(), nullptr);
    SetLanguage(kLangFrench);
    IEFixture::TearDown();
  }

  // As a member, the guard is constructed before SetUp registers the resource parts and destroyed
  // only after TearDown has run.
  TServiceGuard<TSmallScreenResources> registered_{SetSmallScreenResources,
                                                   SmallScreenResources, nullptr};
  TNod* ppc = nullptr;
  TNodRessIESite* site = nullptr;
  TNodRessIEDigital* digital = nullptr;
  TNodRessIEReal* real = nullptr;
};

// Tab and Force send the requests; Select and the text helpers then read the answer the last
// request left, so a check has to follow its own request directly.
class IEPointPanel : public ress_test::RessPagesFixture<IEPanelTree> {
 protected:
  void SetUp() override {
    RessPagesFixture::SetUp();
    // Both users see and command the resources of group 0.
    TNodFolderUser* users = TNodFolderUser::Instance();
    // Both users get the same group lists, so a difference between their answers comes from the
    // users' own rights and not from the group of the resource.
    for (TNodUser* u : {users->PrincipalUser(), users->GetOrCreateUser("Viewer", 2, false)}) {
      ASSERT_NE(u, nullptr);
      u->PropertyNode(14)->SetText("0;");
      u->PropertyNode(15)->SetText("0;");
    }
  }
  std::string Query(TNod* point) const {
    return "PPCScreen=1&ITEM=" + QueryEncodeValue(point->FullPath());
  }
  int16_t Tab(uint32_t session, TNod* point) {
    return Dispatch(session, kHttpGet, ppc->WebPath() + "-2", Query(point), {});
  }
  // Posts to the address Tab reads, with the property's encoded full path as the field name. The
  // status doesn't tell whether the value was taken: a refused post answers 200 too, so callers
  // have to look at the point.
  int16_t Force(uint32_t session, TNod* point, int32_t index, int value, bool token) {
    const std::string field =
        QueryEncodeValue(point->PropertyNode(index)->FullPath()) + "=" + std::to_string(value);
    return Dispatch(session, kHttpPost, ppc->WebPath() + "-2", Query(point),
                    token ? WithToken(session, field) : field);
  }
  // The select of the property, up to its end.
  std::string Select(TNod* point, int32_t index) const {
    const std::string name = "name=\"" + HtmlAttrEscapeRaw(point->PropertyNode(index)->FullPath());
    const size_t at = answer.find(name);
    if (at == std::string::npos) return "none";
    // Cutting at the closing tag keeps the options of the next row out of the result; otherwise a
    // check on one direction could be met by the other one's select.
    return answer.substr(at, answer.find("</select>", at) - at);
  }
  // The text is looked up at the time of the call, so the expected caption follows the last
  // SetLanguage.
  static std::string Label(uint32_t id) {
    return HtmlEscapeText(std::string(GetLangText(id)) + ": ");
  }
  static std::string Forced(std::string_view legend) {
    return HtmlEscapeText(std::string(GetLangText(104547)) + ": " + std::string(legend));
  }
};

TEST_F(IEPointPanel, DigitalPanelForcesEachDirectionToALegendInBothLanguages) {
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    SCOPED_TRACE(lang);
    for (const uint8_t kind : {kIEKindBoth, kIEKindImport, kIEKindExport}) {
      SCOPED_TRACE(kind);
      digital->SetKind(kind);
      ASSERT_EQ(Tab(admin, digital), 200);
      const std::string in = Select(digital, kIEPropInManual);
      const std::string out = Select(digital, kIEPropOutManual);
      // The In forcing belongs to the export and the Out forcing to the import. An import-only
      // point therefore shows just the Out select, an export-only point just the In select, and
      // kind both shows the two.
      EXPECT_EQ(in != "none", kind != kIEKindImport) << answer;
      EXPECT_EQ(out != "none", kind != kIEKindExport) << answer;
      for (const std::string& select : {in, out}) {
        // A missing select was already judged by the two checks above; here it only has no options
        // to look at.
        if (select == "none") continue;
        // Nothing has forced the point yet, so choice 0 is the selected one. Choices 1 and 2 carry
        // the true and the false legend, in that order.
        EXPECT_NE(select.find("<option value=\"0\" selected>" +
                              HtmlEscapeText(GetLangText(104483))),
                  std::string::npos)
            << select;
        EXPECT_NE(select.find("<option value=\"1\">" + Forced("ON")), std::string::npos) << select;
        EXPECT_NE(select.find("<option value=\"2\">" + Forced("OFF")), std::string::npos) << select;
      }
      EXPECT_EQ(Has(Label(kTextIEExport)), kind != kIEKindImport);
      EXPECT_EQ(Has(Label(kTextIEImport)), kind != kIEKindExport);
      // Both rows: the grid's separator between them.
      EXPECT_EQ(Count("</select></td></tr><tr class=\"Grid\"><td colspan=\"3\" "
                      "class=\"lastcell\"><b>" + Label(kTextIEImport)),
                kind == kIEKindBoth ? 1u : 0u);
    }
  }
}

TEST_F(IEPointPanel, AnalogPanelForcesWithTheManualValueAndEditsTheThresholds) {
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    SCOPED_TRACE(lang);
    ASSERT_EQ(Tab(admin, real), 200);
    EXPECT_NE(Select(real, kIEPropInManual), "none");
    EXPECT_NE(Select(real, kIEPropOutManual), "none");
    for (const uint32_t caption : {kTextIEMaxThreshold, kTextIEMinThreshold, kTextIEThresholdHyst})
      EXPECT_TRUE(Has(HtmlEscapeText(GetLangText(caption)))) << caption << answer;
    EXPECT_TRUE(Has(HtmlAttrEscapeRaw(real->PropertyNode(kIEAnaPropWMax)->FullPath())));
    EXPECT_TRUE(Has(HtmlAttrEscapeRaw(real->PropertyNode(kIEAnaPropWMin)->FullPath())));
    EXPECT_FALSE(Has(HtmlAttrEscapeRaw(real->PropertyNode(kIEAnaPropWHysteresis)->FullPath())))
        << "the hysteresis is shown, not edited";
  }
  // A forcing of 2 forces the number points too: it shows as forced (and a
  // post of the panel as drawn keeps it forced).
  Set(real, kIEPropInManual, 2);
  ASSERT_EQ(Tab(admin, real), 200);
  // The panel has one forced choice for a number point, so the stored 2 is drawn as option 1 being
  // selected.
  EXPECT_NE(Select(real, kIEPropInManual).find("<option value=\"1\" selected>"), std::string::npos)
      << Select(real, kIEPropInManual);
  Set(real, kIEPropInManual, 0);
  // Forced, the manual values are edited beside the choice.
  ASSERT_EQ(Force(admin, real, kIEPropOutManual, 1, true), 200);
  // A new GET replaces the answer to the post, so the check reads a page drawn from the stored
  // forcing.
  ASSERT_EQ(Tab(admin, real), 200);
  EXPECT_TRUE(Has(HtmlAttrEscapeRaw(real->PropertyNode(kIEAnaPropOutMVal)->FullPath()))) << answer;
}

TEST_F(IEPointPanel, OnlyATokenedPostWithTheCommandRightForcesThePoint) {
  // The order matters: the cases run on the same point, and the two refused posts come first,
  // while its forcing is still 0. The accepted one is last and leaves the point forced for the
  // checks after the loop.
  struct {
    const char* who;
    bool admin_session, token;
    int expected;
  } cases[] = {
      {"admin without token", true, false, 0},
      {"viewer below the command level", false, true, 0},
      {"admin with token", true, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    ASSERT_EQ(Force(c.admin_session ? admin : viewer, digital, kIEPropInManual, 1, c.token), 200);
    EXPECT_EQ(digital->InManual(), c.expected);
  }
  // The post only sets the property; the cycle carries the forcing into the export value, and that
  // change is what makes an export pending.
  Cycle();
  EXPECT_TRUE(digital->ExportValue()) << "forced to its true legend";
  EXPECT_TRUE(digital->ExportPending());
}

// Where the page places the element named by the property: "left:Lpx;top:Tpx;",
// or "none".
class IEPointChain : public IEPointPanel {
 protected:
  bool Shows(uint32_t id) const { return Has(HtmlEscapeText(GetLangText(id))); }
  std::string At(TNod* point, int32_t index) const {
    // The closing quote makes the match exact, so a path that merely begins with this one is not
    // taken for it.
    const size_t name = answer.find("name=\"" + HtmlAttrEscapeRaw(point->PropertyNode(index)->FullPath()) + "\"");
    if (name == std::string::npos) return "none";
    const size_t tag = answer.rfind('<', name);
    const size_t at = answer.find("position:absolute;", tag);
    // The style has to lie inside the tag that holds the name. A position found beyond that tag's
    // end belongs to a later element and counts as none.
    if (at == std::string::npos || at > answer.find('>', name)) return "none";
    // 18 is the length of "position:absolute;". The end is just past the second "px;": in
    // "left:50px;top:70px;" these stand at 7 and 16, which gives 19, the whole text.
    const size_t from = at + 18;
    const size_t end = answer.find("px;", answer.find("px;", from) + 3) + 3;
    return answer.substr(from, end - from);
  }
  // The n-th chain box's place.
  std::string BoxAt(size_t n) const {
    size_t at = 0;
    for (size_t i = 0; i <= n; ++i) {
      // The first search starts at 0, later ones a character past the last hit, so the same box
      // isn't found twice. For n = 1 the loop runs twice and stops at the second box, or gives
      // "none" if there is just one.
      at = answer.find("class=\"IEChain\"", at == 0 ? 0 : at + 1);
      if (at == std::string::npos) return "none";
    }
    const size_t from = answer.find("position:absolute;", at) + 18;
    const size_t end = answer.find("px;", answer.find("px;", from) + 3) + 3;
    return answer.substr(from, end - from);
  }
};

TEST_F(IEPointChain, EachDirectionsChainIsDrawnWhereTheLayoutPutsIt) {
  struct {
    uint8_t kind;
    const char* export_box;
    const char* import_box;
    int32_t export_left;  // the export chain's editors
    const char* picture;  // the point's picture between the blocks
  } cases[] = {
      {kIEKindBoth, "left:50px;top:70px;", "left:460px;top:70px;", 50, "left:370px;top:70px;"},
      {kIEKindImport, "none", "left:340px;top:70px;", 0, "left:250px;top:70px;"},
      {kIEKindExport, "left:300px;top:70px;", "none", 300, "left:620px;top:70px;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    real->SetKind(c.kind);
    ASSERT_EQ(Get(admin, real, kIESecChain), 200);
    // Boxes are counted in page order, so box 0 is the export chain unless the point only imports.
    // A second box exists for kind both alone.
    EXPECT_EQ(BoxAt(0), c.kind == kIEKindImport ? c.import_box : c.export_box) << answer;
    EXPECT_EQ(BoxAt(1), c.kind == kIEKindBoth ? c.import_box : "none");
    EXPECT_TRUE(Has("position:absolute;" + std::string(c.picture)));
    EXPECT_EQ(Shows(kTextIEChainExport), c.kind != kIEKindImport);
    EXPECT_EQ(Shows(kTextIEChainImport), c.kind != kIEKindExport);
    // Without an export chain there are no export editors to place, so the 0 in that case's
    // export_left is never used.
    if (c.kind == kIEKindImport) continue;
    // The editors sit at fixed distances from their box's corner. With the box at 300, place(55,
    // 31) gives left 355 and top 101; with the box at 50 it gives left 105 and the same top.
    const auto place = [&](int dx, int dy) {
      return "left:" + std::to_string(c.export_left + dx) + "px;top:" + std::to_string(70 + dy) +
             "px;";
    };
    EXPECT_EQ(At(real, kIEPropInManual), place(55, 31));
    EXPECT_EQ(At(real, kIEAnaPropInMVal), place(55, 51));
    EXPECT_EQ(At(real, kIEAnaPropInFA), place(55, 151));
    EXPECT_EQ(At(real, kIEAnaPropInFB), place(55, 171));
    EXPECT_EQ(At(real, kIEAnaPropInHyst), place(145, 151));
    EXPECT_EQ(At(real, kIEAnaPropInLMax), place(235, 31));
    EXPECT_EQ(At(real, kIEAnaPropInLMin), place(235, 151));
  }
  // The last case left the point export-only, so both directions are switched on again before the
  // import chain is measured.
  real->SetKind(kIEKindBoth);
  ASSERT_EQ(Get(admin, real, kIESecChain), 200);
  // The import chain uses the export chain's distances: 460 + 55 = 515 and 70 + 31 = 101, and for
  // the lower limit 460 + 235 = 695 and 70 + 151 = 221.
  EXPECT_EQ(At(real, kIEPropOutManual), "left:515px;top:101px;") << "the import chain from 460";
  EXPECT_EQ(At(real, kIEAnaPropOutLMin), "left:695px;top:221px;");
}

TEST_F(IEPointChain, TheChainSpeaksTheUsersLanguageAndItsEditorsPost) {
  // The argument's name contains markup characters on purpose, so the checks below can tell
  // escaped output from raw output.
  SetText(real, kIEAnaPropInFArg, "T<ext>");
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    ASSERT_EQ(Get(admin, real, kIESecChain), 200);
    for (const uint32_t id : {kTextIEChainExport, kTextIEChainImport, kTextIEChainValue,
                              kTextIEChainHysteresis, kTextIEChainMaximum, kTextIEChainMinimum})
      EXPECT_TRUE(Shows(id)) << int(lang) << " " << id;
    // The byte D7 is the multiplication sign in Latin-1. The space after it also ends the hex
    // escape in the literal.
    EXPECT_TRUE(Has(HtmlEscapeText("a \xD7 T<ext> + b"))) << "the argument named, escaped";
    EXPECT_FALSE(Has("T<ext>"));
  }
  // Only installers see the chain.
  ASSERT_EQ(Get(viewer, real, kIESecChain), 200);
  EXPECT_EQ(At(real, kIEAnaPropInFA), "none");
  // Its editors are the point's properties: a tokened post sets them.
  const std::string field = QueryEncodeValue(real->PropertyNode(kIEAnaPropInFA)->FullPath()) + "=2";
  ASSERT_EQ(Post(admin, real, kIESecChain, WithToken(admin, field + "&BP_12=1")), 200);
  EXPECT_EQ(Double(real, kIEAnaPropInFA), 2);
}

// The status section forces each direction the point serves; the text
// point forces its export only.
TEST_F(IEPointPanel, StatusSectionForcesTheDirectionsThePointServes) {
  auto* text = Make<TNodRessIEString>(site);
  root->AssignMissingIDs();
  Seconds(1);
  struct {
    // The common base class lets one table hold three different point types.
    TNodRessIEStandard_* point;
    bool import_forcing;
  } points[] = {{digital, true}, {real, true}, {text, false}};
  for (const auto& c : points) {
    for (const uint8_t kind : {kIEKindBoth, kIEKindImport, kIEKindExport}) {
      SCOPED_TRACE(std::string(c.point->Class().Name()) + " kind " + std::to_string(kind));
      c.point->SetKind(kind);
      ASSERT_EQ(Get(admin, c.point, kIESecStatus), 200);
      EXPECT_EQ(Select(c.point, kIEPropInManual) != "none", kind != kIEKindImport);
      // For the text point this is false for each kind, so a text point that only imports is
      // expected to show no forcing at all.
      EXPECT_EQ(Select(c.point, kIEPropOutManual) != "none",
                c.import_forcing && kind != kIEKindExport);
    }
  }
}

}  // namespace
