// The telegestion site's pages through the HTTP dispatcher with real
// sessions: the call button and the agent's report on the status section,
// the parameters with the write-only password, the communication tab's
// agents and connection, and the call and stop posts, which only a user who
// may change the site makes, with the session's token.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "alarms/core/tele_folder.h"
#include "kernel/lib/dictionary.h"
#include "links/core/tele_action.h"
#include "remote/core/remote_ids.h"
#include "remote/core/tele_site.h"
#include "remote/core/tele_site_ids.h"
#include "remote/core/tele_site_test_support.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "tree/users/user.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Builds the tree behind the page tests: user and session folders for real logins, a telegestion
// folder with two collection agents, and one site. T001 keeps the test agent's default kind set
// (VidUZ) and T002 is switched to VOP, so that a choice filtered by protocol has one agent to show
// and one to leave out.
class TeleSiteTree : public ress_test::RessFixture {
 protected:
  // The language is set to English because the tests look for literal texts such as ">Call<". The
  // ids are assigned once all the nodes exist, and the telegestion folder is started after that.
  void SetUp() override {
    RessFixture::SetUp();
    SetLanguage(kLangEnglish);
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    tele = NodCast<TNodFolderTelegestion>(
        brix->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", false));
    collect =
        NodCast<TTestCollectAgent>(tele->AddChild(TTestCollectAgent::StaticClass(), "T001", false));
    other =
        NodCast<TTestCollectAgent>(tele->AddChild(TTestCollectAgent::StaticClass(), "T002", false));
    // The test site offers VidUZ and VidUZPlus, so this mask shares no bit with the site's
    // protocol set.
    other->kinds = uint64_t(1) << kTeleProtocolVOP;
    site = NodCast<TTestTeleSite>(folder->CreateRessource(TTestTeleSite::StaticClass(), nullptr));
    root->AssignMissingIDs();
    tele->ApplyAction(kActStart);
    Pass(100);
  }
  // SetLanguage is a free function whose effect outlives the fixture, so French is put back for
  // the tests that follow, whichever language a test ended in.
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }

  // Puts an action of the site straight into the queue, without a post. The queue takes over the
  // unique_ptr, so the returned pointer is borrowed: the tests copy its Id and look the action up
  // again after each request.
  TATAction* QueueCall() {
    auto action = std::make_unique<TATAction>(collect, nullptr, site);
    action->Target = site;
    return QueueTeleAction(std::move(action));
  }

  // Pointers to nodes that hang in the fixture's tree; nothing here deletes them.
  TNodFolderTelegestion* tele = nullptr;
  TTestCollectAgent* collect = nullptr;
  TTestCollectAgent* other = nullptr;
  TTestTeleSite* site = nullptr;
};

class TeleSitePages : public ress_test::RessPagesFixture<TeleSiteTree> {};

// The steps build on one another: no number, then a number and a report, then a running action,
// then a viewer, then French. Each state is set before a new Get, since HasText and Has look at
// the last answer.
TEST_F(TeleSitePages, TheStatusOffersACallAndShowsTheLastReading) {
  Get(admin, site, 10);
  EXPECT_FALSE(HasText(kTextTeleCallSite)) << "no telephone number: no call";
  SetText(site, kTeleSitePropPhoneNumber, "0102030405");
  site->SetAgentStatus("Done", 2, 0, 1000, 900);
  Get(admin, site, 10);
  EXPECT_TRUE(HasText(kTextTeleCallSite)) << answer;
  EXPECT_TRUE(Has(THTMLBuffer::ButtonKey(kTeleCmdCall))) << answer;
  EXPECT_TRUE(Has(">Call<"));
  EXPECT_TRUE(HasText(kTextTeleLastReading));
  EXPECT_TRUE(HasText(kTextTeleStartingDate));
  EXPECT_TRUE(Has(">Done<")) << answer;
  // While an action of the site runs, the button stops it.
  QueueCall();
  Get(admin, site, 10);
  EXPECT_TRUE(Has(THTMLBuffer::ButtonKey(kTeleCmdStop))) << answer;
  EXPECT_TRUE(Has(">Stop<"));
  // Below the edit level there is no button, but the report.
  Get(viewer, site, 10);
  EXPECT_FALSE(HasText(kTextTeleCallSite));
  EXPECT_TRUE(HasText(kTextTeleLastReading));
  // The same in French.
  SetLanguage(kLangFrench);
  Get(admin, site, 10);
  EXPECT_TRUE(HasText(kTextTeleCallSite));
  // The label may be written with plain or with non-breaking blanks; either form is accepted.
  EXPECT_TRUE(Has("Appeler&nbsp;le&nbsp;site") || Has("Appeler le site")) << answer;
  EXPECT_TRUE(HasText(kTextTeleLastReading));
}

// Each refused post differs from the accepted one in a single respect (the user, the token or the
// section), so a failure names the check that let it through.
TEST_F(TeleSitePages, OnlyATokenedPostOfAnEditorCallsOrStops) {
  SetText(site, kTeleSitePropPhoneNumber, "0102030405");
  // A press is posted as the button's field name with an empty value.
  const std::string call = THTMLBuffer::ButtonKey(kTeleCmdCall) + "=";
  ASSERT_FALSE(site->CallRequestPending());
  // The viewer's token is a valid one of his own session, so the refusal can come from his level
  // alone.
  Post(viewer, site, 10, WithToken(viewer, call));
  EXPECT_FALSE(site->CallRequestPending()) << "viewer";
  Post(admin, site, 10, call);
  EXPECT_FALSE(site->CallRequestPending()) << "no token";
  // Body and token are right here; the button counts just on the section that draws it.
  Post(admin, site, 13, WithToken(admin, call));
  EXPECT_FALSE(site->CallRequestPending()) << "another section";
  Post(admin, site, 10, WithToken(admin, call));
  EXPECT_TRUE(site->CallRequestPending());

  // The request accepted above is still pending, so the stop below has two things to end: that
  // request and this queued action.
  TATAction* action = QueueCall();
  const uint32_t id = action->Id;
  const std::string stop = THTMLBuffer::ButtonKey(kTeleCmdStop) + "=";
  Post(admin, site, 10, stop);
  // A state below kActionConfirmed is taken as not yet ended, so the post without a token must
  // have left the action as it was.
  EXPECT_LT(FindTeleAction(id)->State(), kActionConfirmed) << "no token";
  Post(admin, site, 10, WithToken(admin, stop));
  EXPECT_FALSE(site->CallRequestPending());
  // An assertion, because the next check dereferences the result.
  ASSERT_NE(FindTeleAction(id), nullptr);
  // Ended: the queue shows it failed (13 while attempts remain, as every
  // abort of the queue does) until it expires.
  EXPECT_EQ(FindTeleAction(id)->State(), kActionError);
}

TEST_F(TeleSitePages, TheParametersNeverShowThePassword) {
  // The pages are searched for the beginning "s3cret", so a password shown cut short is found as
  // well.
  SetText(site, kTeleSitePropPSW, "s3cret-psw");
  for (int lang : {kLangEnglish, kLangFrench}) {
    SetLanguage(lang);
    Get(admin, site, 13);
    EXPECT_EQ(answer.find("s3cret"), std::string::npos);
    // Empty and named only once typed into.
    const size_t input = answer.find("type=\"password\"");
    // Without this stop a missing field would pass npos to substr, which throws.
    ASSERT_NE(input, std::string::npos) << answer;
    // The cut ends at the tag's own closing bracket, so the value of another input on the page
    // does not count.
    const std::string tag = answer.substr(input, answer.find('>', input) - input);
    EXPECT_EQ(tag.find("value="), std::string::npos) << tag;
    EXPECT_NE(tag.find("new-password"), std::string::npos) << tag;
    for (uint32_t id :
         {kTextTeleCollected, kTextTeleDiffVN, kTextTeleSite, kTextTeleLog, kTextTelePreferences})
      EXPECT_TRUE(HasText(id)) << id << " " << lang;
    // The transmission choice shows the site's (1 on creation).
    const std::string diff = site->PropertyNode(kTeleSitePropDiffVN)->FullPath();
    const size_t select = answer.find("name=\"" + diff + "\"");
    ASSERT_NE(select, std::string::npos) << answer;
    // The search stays within this one select; the list of station kinds has options of its own
    // that could match.
    const std::string options = answer.substr(select, answer.find("</select>", select) - select);
    EXPECT_NE(options.find("value=\"1\" selected"), std::string::npos) << options;
    // Each choice named in the page's language.
    EXPECT_NE(options.find(lang == kLangEnglish ? ">No<" : ">Non<"), std::string::npos) << options;
    EXPECT_NE(options.find(lang == kLangEnglish ? "Appearance/Disappearance"
                                                : "apparitions/disparitions"),
              std::string::npos)
        << options;
    // The kinds the site offers, each named.
    EXPECT_EQ(Count("<option"), size_t(kTeleKindMax + 1 + 3)) << "15 kinds and 3 transmissions";
  }
  // The password is still stored after all these requests, so its absence from the pages does not
  // come from an empty property.
  EXPECT_EQ(site->PSW(), "s3cret-psw");
  // Nor do the other sections or the tabs of a viewer.
  Get(admin, site, 10);
  EXPECT_EQ(answer.find("s3cret"), std::string::npos);
  Get(viewer, site, 13);
  EXPECT_FALSE(HasText(kTextTeleCollected));
}

TEST_F(TeleSitePages, TheCommunicationTabOffersTheAgentsOfTheSitesProtocols) {
  for (int lang : {kLangEnglish, kLangFrench}) {
    SetLanguage(lang);
    Get(admin, site, kTeleSecCommunication);
    EXPECT_TRUE(HasText(kTextTelePstn)) << answer;
    EXPECT_TRUE(HasText(kTextTeleVidUZConnexion));
    EXPECT_FALSE(HasText(kTextTeleVOPConnexion));
  }
  // The answer is now the French page, the last of the loop; node paths do not depend on the
  // language.
  EXPECT_TRUE(Has(collect->FullPath())) << "a VidUZ agent";
  EXPECT_FALSE(Has(other->FullPath())) << "a VOP agent";
  EXPECT_TRUE(Has(">---<"));
}

// The site's widget on a synoptic page: an actor host that records the
// buttons it is asked to draw.
class TWidgetHost : public TActorControlHost {
 public:
  TNod* ActorNode() const override { return nullptr; }
  int32_t Index() const override { return 2; }
  std::string Identity() const override { return {}; }
  uint8_t LibAlign() const override { return 0; }
  bool ReturnAutoLine() const override { return false; }
  int32_t Width() const override { return 120; }
  int32_t Height() const override { return 40; }
  std::string Hint() const override { return {}; }
  std::string IdNameAttr(int) const override { return {}; }
  std::string ElementId(int) const override { return {}; }
  std::string PageURLPath(int32_t) const override { return {}; }
  // Records one entry per button: the kind, "+" or "-" for enabled, the text and ";". An enabled
  // Call button of kind 3 gives "3+Call;".
  void WriteItemButton(int kind, bool enabled, const TWebStyleRec&, std::string_view,
                       std::string_view text) override {
    buttons += std::to_string(kind) + (enabled ? "+" : "-") + std::string(text) + ";";
  }
  void EmitCopyToParent() override {}
  void HtmlItemLink(int) override {}
  void SetControlWritesModifiable(bool) override {}
  void ChangeHiddenFeatures(uint32_t, uint32_t) override {}

  std::string buttons;
};

// Calls the site's widget directly, without the dispatcher; the user is just the level put into
// the page buffer.
class TeleSiteWidget : public TeleSiteTree {
 protected:
  void SetUp() override {
    TeleSiteTree::SetUp();
    // With 1 to view and 3 to edit, level 2 is an operator who sees the widget but may not act.
    folder->SetViewLevel(1);
    folder->SetEditLevel(3);
  }
  // One request of the widget by a user of that level; the page drawn.
  std::string Ask(uint8_t phase, uint8_t level, uint16_t key = 3) {
    // Page and button record are emptied first, so that what a test reads comes from this request
    // alone.
    html.Clear();
    html.UserLevel = level;
    host.buttons.clear();
    TActCallCtx ctx;
    ctx.Page = &html;
    ctx.Actor = &host;
    ctx.Bound = site;
    ctx.ResMode = true;
    ctx.Kind = kCtlResourceGraph;
    ctx.Phase = phase;
    // The key says which button a click means: 3 is the call and 4 the stop, the same numbers that
    // the host records as kinds.
    ctx.Key = key;
    // Both are true for every level, so a refused click is refused for the user's level and not
    // for the context.
    ctx.Editable = true;
    ctx.Interactive = true;
    site->HtmlStateIcon(ctx);
    return std::string(html.View());
  }

  THTMLBuffer html;
  TWidgetHost host;
};

TEST_F(TeleSiteWidget, ShowsTheStatusAndCallsOrStopsForAnInstallerOnly) {
  std::string out = Ask(kActPhaseRender, 3);
  EXPECT_NE(out.find(site->StatusValueText()), std::string::npos) << out;
  EXPECT_EQ(host.buttons, "") << "no telephone number: no call";

  SetText(site, kTeleSitePropPhoneNumber, "0102030405");
  Ask(kActPhaseRender, 3);
  EXPECT_EQ(host.buttons, "3+Call;");
  Ask(kActPhaseRender, 2);
  EXPECT_EQ(host.buttons, "3-Call;") << "an operator sees the button greyed";

  Ask(kActPhaseClick, 2);
  EXPECT_FALSE(site->CallRequestPending()) << "an operator's click";
  Ask(kActPhaseClick, 3);
  EXPECT_TRUE(site->CallRequestPending());

  TATAction* action = QueueCall();
  const uint32_t id = action->Id;
  Ask(kActPhaseRender, 3);
  EXPECT_EQ(host.buttons, "4+Stop;");
  Ask(kActPhaseClick, 2, 4);
  EXPECT_LT(FindTeleAction(id)->State(), kActionConfirmed) << "an operator's click";
  // The stop must clear the request left by the accepted click as well as fail the queued action.
  Ask(kActPhaseClick, 3, 4);
  EXPECT_FALSE(site->CallRequestPending());
  ASSERT_NE(FindTeleAction(id), nullptr);
  EXPECT_EQ(FindTeleAction(id)->State(), kActionError);

  // This context gets no page, actor or bound node: the size mode has to be answered from the
  // phase alone.
  TActCallCtx size;
  size.Phase = kActPhaseSizeMode;
  site->HtmlStateIcon(size);
  EXPECT_EQ(size.AnswerSizeMode, 1);
}

}  // namespace
