// The two server nodes in a tree: the front end answers nothing while the
// server is off and a raw body once it runs; the server's page lists the
// units callers created, in both languages, and removes the ticked ones on
// a tokened post only.
#include "services/vep/vdc_nodes.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "services/vep/vep_test_support.h"
#include "tree/core/root.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/token_store_test_support.h"

namespace {

class VdcNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manual source goes in before the clock is initialised and ticked, so the nodes are
    // created at a time the test controls and not at the machine's.
    KernelClock().SetSource(&clock_);
    ClockInit();
    ClockTick();
    root_ = TNodRoot::CreateRoot();
    TNod* brix = root_->AddChild(TNodFolder::StaticClass(), "brix", false);
    server_ = NodCast<TNodVDC_Server>(
        brix->AddChild(TNodVDC_Server::StaticClass(), "VDCServer", false));
    front_ = NodCast<TNodVDC_VEPFrontal>(
        brix->AddChild(TNodVDC_VEPFrontal::StaticClass(), "VEPServer", false));
    ASSERT_NE(server_, nullptr);
    ASSERT_NE(front_, nullptr);
    root_->AssignMissingIDs();
    root_->RunTasks();
    SetWebSessionStore(&store_);
  }
  // The session store, the language and the clock source outlive a test, while store_ and clock_
  // are members of the fixture. Each is put back here, or the next test would work through a
  // dangling pointer or in the wrong language. The tree goes while the manual clock is still in
  // place.
  void TearDown() override {
    SetWebSessionStore(nullptr);
    root_.reset();
    SetLanguage(kLangFrench);
    KernelClock().SetSource(nullptr);
  }

  // The front end's answer to a body; nullopt-like "" with NoHeader when
  // nothing is answered.
  std::string Exchange(const std::string& body, bool& answered) {
    THTMLBuffer page;
    page.Method = kHttpPost;
    page.AppendStr(body);
    // One buffer carries the request in and the reply out. The empty string expected when nothing
    // is answered therefore also shows that the front end cleared the posted body.
    front_->HtmlPage(page);
    answered = !page.NoHeader;
    return std::string(page.View());
  }

  void SwitchOn() {
    server_->SetBoolean(true);
    // The cycle action follows the new value here and in the switch-off below, and Ready() is
    // checked before a test relies on the server.
    server_->Action(kActCycle);
    ASSERT_TRUE(server_->Ready());
  }

  // Draws the server's page for a user of the given level. An empty body makes a plain view; any
  // other is posted, and has to be in the buffer before ScanRequest reads it. Session 7 is the one
  // store_ was built for, so a token from that store fits the page.
  std::string ServerPage(std::string_view body, int level) {
    THTMLBuffer page;
    page.ServedRoot = root_.get();
    page.SessionId = 7;
    page.UserLevel = uint8_t(level);
    page.CanEdit = level >= server_->EditLevel();
    page.PageNode = server_;
    if (!body.empty()) {
      page.Method = kHttpPost;
      page.AppendStr(body);
      page.ScanRequest();
    }
    server_->HtmlPage(page);
    page.EndPage();
    return std::string(page.View());
  }

  TManualClockSource clock_;
  TNodRootPtr root_;
  TNodVDC_Server* server_ = nullptr;
  TNodVDC_VEPFrontal* front_ = nullptr;
  page_test::TTokenStore store_{7};
};

TEST_F(VdcNodes, TheFrontEndAnswersOnlyWhileTheServerRuns) {
  const std::string vid = vep_test::Record("ID1", "VID", "20261227120000|", vep_test::BirthArg(77));
  bool answered = true;
  EXPECT_EQ(Exchange(vid, answered), "");
  EXPECT_FALSE(answered);
  EXPECT_TRUE(front_->Value());  // the front end itself is always on
  SwitchOn();
  const std::string reply = Exchange(vid, answered);
  EXPECT_TRUE(answered);
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix: the reply repeats the command and the request's ID, and its status begins with 1.
  EXPECT_EQ(reply.rfind("\r<VEP CMD=\"VID\" ID=\"ID1\" ST=\"1|", 0), 0u) << reply;
  EXPECT_NE(server_->Server().FindUnit(77), nullptr);
  // Switched off again: nothing, and the units stay.
  server_->SetBoolean(false);
  server_->Action(kActCycle);
  EXPECT_EQ(Exchange(vid, answered), "");
  EXPECT_FALSE(answered);
  EXPECT_NE(server_->Server().FindUnit(77), nullptr);
}

TEST_F(VdcNodes, ThePageListsUnitsMadeByCallersAndRemovesTheTickedOnes) {
  SwitchOn();
  bool answered = false;
  // Posting an unknown identifier with birth parameters is what marks a unit as made by a caller;
  // units from AddUnit would not be listed.
  for (uint32_t vid : {501u, 502u}) {
    Exchange(vep_test::Record("ID1", "VID", "20261227120000|", vep_test::BirthArg(vid)), answered);
  }
  ASSERT_EQ(server_->Server().UnitsMadeByCallers().size(), 2u);
  // The headings are compared in the form the page writes them, accents as single bytes. The
  // French literal is split after its second \xE9 because the next letter, e, is a hex digit and
  // would be read as part of the escape.
  struct Lang {
    uint8_t lang;
    std::string heading;
  } langs[] = {{kLangFrench, "UTL&nbsp;cr\xE9\xE9" "es&nbsp;par&nbsp;les&nbsp;appelants"},
               {kLangEnglish, "Units&nbsp;created&nbsp;by&nbsp;callers"}};
  for (const auto& l : langs) {
    SetLanguage(l.lang);
    const std::string html = ServerPage({}, 4);
    EXPECT_NE(html.find(l.heading), std::string::npos) << html;
    EXPECT_NE(html.find("UTL&nbsp;[" + SerialToText(501)), std::string::npos) << html;
  }
  SetLanguage(kLangFrench);
  // Same form as the page's own fields: the tick box is VID followed by the decimal identifier,
  // and BP_1 is the press of button 1, the page's kButtonRemove.
  const std::string remove = "VID" + CardinalToText(501) + "=1&BP_1=1";
  const std::string token = std::string(kSessionTokenKey) + "=" + page_test::kTestToken;
  ServerPage(remove, 4);  // no token: nothing
  EXPECT_NE(server_->Server().FindUnit(501), nullptr);
  ServerPage(token + "&" + remove, 0);  // a viewer: nothing
  EXPECT_NE(server_->Server().FindUnit(501), nullptr);
  // Token and level are both right for the first time, so 501 goes. 502 was not ticked and must
  // stay.
  ServerPage(token + "&" + remove, 4);
  EXPECT_EQ(server_->Server().FindUnit(501), nullptr);
  EXPECT_NE(server_->Server().FindUnit(502), nullptr);
}

}  // namespace
