// The QuorV pages through the HTTP dispatcher with real sessions, in both
// languages: the appointment point's appointments and counters and its
// reset (an installer's tokened post), the site's agent row, a QuorV
// point's simulation tab, and the agent's cycle, modems and sites.
#include <gtest/gtest.h>

#include <string>

#include "alarms/core/tele_folder.h"
#include "alarms/core/tele_pages.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "remote/core/quorv_agent.h"
#include "remote/core/quorv_appointment.h"
#include "remote/core/quorv_point.h"
#include "remote/core/quorv_site.h"
#include "remote/core/quorv_texts.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/ress_test_fixture.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// Builds a tree with a telegestion folder, one agent and one site tied to that agent, and keeps
// the site's appointment point for the tests. It starts in English and puts French back at the
// end, because the language set here outlives a single test.
class QuorVTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    // The classes are registered before any agent or site of theirs is created.
    RegisterQuorVClasses();
    SetLanguage(kLangEnglish);
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    tele = NodCast<TNodFolderTelegestion>(
        brix->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", false));
    root->AssignMissingIDs();
    tele->ApplyAction(kActStart);
    agent = NodCast<TNodAgentTeleQuorV>(tele->NewAgent(TNodAgentTeleQuorV::StaticClass()));
    site = CreateQuorVSite("QV-7", nullptr);
    // Run a second time for the agent and site, which did not exist at the first call.
    root->AssignMissingIDs();
    // Ties the site to the agent by path, so the agent must already be in the tree for FullPath to
    // name its place.
    NodCast<TNodAlias>(site->PropertyNode(kQuorVSitePropAPTAgent))
        ->SetTargetPath(agent->FullPath());
    point = site->Appointment();
    Pass(100);
  }
  void TearDown() override {
    SetLanguage(kLangFrench);
    RessFixture::TearDown();
  }

  TNodFolderTelegestion* tele = nullptr;
  TNodAgentTeleQuorV* agent = nullptr;
  TNodRessIESiteQuorV* site = nullptr;
  TNodRessIEQuorVAppointment* point = nullptr;
};

// Adds page requests to the tree above. The telegestion pages are registered here because the
// agent's and the site's pages are requested too.
class QuorVPages : public ress_test::RessPagesFixture<QuorVTree> {
 protected:
  void SetUp() override {
    RessPagesFixture::SetUp();
    RegisterTelePages();
  }
  // For pages reached by path rather than by node and section, such as the agent's, whose path
  // gets "-0" or "-1" added.
  int16_t GetPath(uint32_t id, std::string_view path) {
    return Dispatch(id, kHttpGet, path, {}, {});
  }
  // A text as a page writes it: escaped, its blanks maybe as &nbsp;.
  bool Seen(std::string_view text) const {
    // Looks for the text with all blanks plain or all written as &nbsp;, so "A B" is found as
    // "A&nbsp;B" too. A mixture of both within one text is not found.
    const std::string escaped = HtmlEscapeText(text);
    std::string nbsp;
    for (char c : escaped) nbsp += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
    return Has(escaped) || Has(nbsp);
  }
  bool SeenId(uint32_t id) const { return Seen(Lang(id)); }
};

// Fills Schedule and ToMake with different appointments, then reads the status page (10) and the
// statistics page (11) in each language. The label holds markup to show that it is escaped, and
// the SMS flag is there for the picture's hint.
TEST_F(QuorVPages, TheAppointmentsAndCountersSpeakBothLanguages) {
  ASSERT_NE(point, nullptr);
  const int32_t date = UTCNow() + 3600;
  ASSERT_TRUE(point->SetNextAppointment(date, 1, true, "0611", "AP<b>", 0));
  // Moves the first appointment to Schedule without a station. Schedule was empty before, so
  // nothing is judged as met and the counter stays as it was.
  point->AcknowledgeExport();
  // Not acknowledged, so it stays in ToMake. At 3600 + 86400 = 90000 s ahead it is well within the
  // limit.
  ASSERT_TRUE(point->SetNextAppointment(date + 86400, 1, false, "0622", "Next", 0));
  // Four digits, so that the page has to group them.
  Set(point, kQuorVAptPropCptAck, 1234);
  for (int language : {kLangEnglish, kLangFrench}) {
    SetLanguage(language);
    SCOPED_TRACE(language);
    ASSERT_EQ(Get(admin, point, 10), 200);
    for (uint32_t id : {kTextQuorVRowCurrent, kTextQuorVStatusToMake, kTextQuorVRowStation,
                        kTextQuorVColLabel, kTextQuorVColUpdated, kTextQuorVClock})
      EXPECT_TRUE(SeenId(id)) << id << answer;
    EXPECT_TRUE(Seen(FormatSecs(date, 2))) << answer;
    EXPECT_TRUE(Has("AP&lt;b&gt;")) << "escaped";
    EXPECT_FALSE(Has("AP<b>"));
    // The acknowledgement gave the record status 1, which the page pads to two digits.
    EXPECT_TRUE(Seen("01:" + Lang(kTextQuorVStatusRecorded))) << answer;
    EXPECT_TRUE(SeenId(kTextQuorVBySMS)) << "the SMS mark's hint";
    EXPECT_TRUE(Has(THTMLBuffer::ButtonKey(kQuorVCmdReset))) << "an administrator resets";
    ASSERT_EQ(Get(admin, point, 11), 200);
    EXPECT_TRUE(HasText(kTextQuorVSucceeded));
    // The grouping blank may be written either way.
    EXPECT_TRUE(Has("1 234") || Has("1&nbsp;234")) << answer;
  }
  // A viewer gets the page, but without the reset button.
  ASSERT_EQ(Get(viewer, point, 10), 200);
  EXPECT_FALSE(Has(THTMLBuffer::ButtonKey(kQuorVCmdReset)));
}

// Three posts that must change nothing come first, each wrong in one way: the user, the token, the
// section. The appointment survives them, so the last post, from the statistics section, starts
// from a filled record and proves the reset.
TEST_F(QuorVPages, OnlyAnInstallersTokenedPostResetsTheAppointments) {
  // 600 s ahead keeps the date in the future, as SetNextAppointment demands.
  ASSERT_TRUE(point->SetNextAppointment(UTCNow() + 600, 1, false, "0611", "AP", 0));
  point->AcknowledgeExport();
  const std::string reset = THTMLBuffer::ButtonKey(kQuorVCmdReset) + "=";
  Post(viewer, point, 10, WithToken(viewer, reset));
  EXPECT_FALSE(point->Current().Empty()) << "viewer";
  Post(admin, point, 10, reset);
  EXPECT_FALSE(point->Current().Empty()) << "no token";
  // User and token are right here, so the section alone causes the refusal.
  Post(admin, point, 13, WithToken(admin, reset));
  EXPECT_FALSE(point->Current().Empty()) << "another section";
  Post(admin, point, 11, WithToken(admin, reset));
  EXPECT_TRUE(point->Current().Empty());
}

// Checks that the link made in SetUp shows on the site's page as the agent's caption and path,
// then that a QuorV point created under the site offers its simulation to an administrator and not
// to a viewer.
TEST_F(QuorVPages, TheSiteNamesItsAgentAndAPointOffersItsSimulation) {
  ASSERT_EQ(Get(admin, site, kTeleSecCommunication), 200);
  EXPECT_TRUE(HasText(kTextQuorVAppointmentSection)) << answer;
  EXPECT_TRUE(Has(HtmlEscapeText(agent->GetCaption()))) << answer;
  EXPECT_TRUE(Has(HtmlAttrEscapeRaw(site->PropertyNode(kQuorVSitePropAPTAgent)->FullPath())));
  auto* q = NodCast<TNodRessIEQuorV>(folder->CreateRessource(TNodRessIEQuorV::StaticClass(), site));
  ASSERT_NE(q, nullptr);
  // The new point needs an ID and a pass of the tree before its page is requested.
  root->AssignMissingIDs();
  Pass(100);
  ASSERT_EQ(Get(admin, q, 10), 200);
  EXPECT_TRUE(HasText(kTextQuorVSimulationTab));
  ASSERT_EQ(Get(admin, q, kQuorVSecSimulation), 200);
  EXPECT_TRUE(HasText(kTextQuorVForcing)) << answer;
  EXPECT_TRUE(Has("QVValue"));
  ASSERT_EQ(Get(viewer, q, 10), 200);
  EXPECT_FALSE(HasText(kTextQuorVSimulationTab));
}

// Reads the agent's two pages in both languages, the settings at "-0" and the sites at "-1", then
// tries its reset as a viewer and as an administrator.
TEST_F(QuorVPages, TheAgentShowsItsCycleModemsAndSites) {
  for (int language : {kLangEnglish, kLangFrench}) {
    SetLanguage(language);
    SCOPED_TRACE(language);
    ASSERT_EQ(GetPath(admin, agent->WebPath() + "-0"), 200);
    for (uint32_t id : {kTextQuorVLabelOfMeeting, kTextQuorVCycleStart, kTextQuorVInterval,
                        kTextQuorVDelay, kTextQuorVNextCycle, kTextQuorVCycleDuration,
                        kTextQuorVModemsRx, kTextQuorVModemSMS, kTextQuorVModemRx4})
      EXPECT_TRUE(SeenId(id)) << id << answer;
    EXPECT_TRUE(Has(THTMLBuffer::ButtonKey(kQuorVAgentCmdReset))) << answer;
    ASSERT_EQ(GetPath(admin, agent->WebPath() + "-1"), 200);
    EXPECT_TRUE(Has("QV-7")) << answer;
    // No appointment has been met or lost yet, so the site's pair of counters reads 0/0.
    EXPECT_TRUE(Seen(Lang(kTextQuorVSucceeded) + "/" + Lang(kTextQuorVLost) + " = 0/0")) << answer;
  }
  // The reset button, from an administrator's tokened post.
  ASSERT_TRUE(point->SetNextAppointment(UTCNow() + 600, 1, false, "0611", "AP", 0));
  // Puts the appointment in Schedule, the record both checks below look at.
  point->AcknowledgeExport();
  agent->SetBoolean(true);
  const std::string reset = THTMLBuffer::ButtonKey(kQuorVAgentCmdReset) + "=";
  Dispatch(viewer, kHttpPost, agent->WebPath() + "-0", {}, WithToken(viewer, reset));
  // The agent is run by hand after each post and before the check, so a reset it had merely noted
  // would show as well, for the viewer as for the administrator.
  agent->Dispatch();
  EXPECT_FALSE(point->Current().Empty()) << "viewer";
  Dispatch(admin, kHttpPost, agent->WebPath() + "-0", {}, WithToken(admin, reset));
  agent->Dispatch();
  EXPECT_TRUE(point->Current().Empty());
}

}  // namespace
