// The output points' pages through the HTTP dispatcher with real sessions:
// the installer's sections and tabs, a setpoint posted from its page and
// signed by the session's user, a zone caption that cannot add a choice.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/dictionary.h"
#include "resources/outputs/alarm_point.h"
#include "resources/outputs/outputs_test_fixture.h"
#include "resources/outputs/setpoint.h"
#include "resources/outputs/setpoint_panel.h"
#include "resources/pages/ress_pages_test_support.h"
#include "resources/small_screen/ppc_resource_parts.h"
#include "web/toolkit/html_buffer.h"

namespace {

class PagesTree : public outputs_test::OutputsFixture {
 protected:
  void SetUp() override {
    OutputsFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    root->AssignMissingIDs();
  }
};

using OutputsPages = ress_test::RessPagesFixture<PagesTree>;

TEST_F(OutputsPages, TheAlarmsParametersAreTheInstallers) {
  auto* alarm = Make<TNodRessAlarm>();
  TNodAttribZone* zone = GiveZone(alarm);
  zone->SetCaption("North|South");
  root->AssignMissingIDs();
  Get(admin, alarm, 10);
  EXPECT_NE(answer.find(alarm->WebPath() + "-13\""), std::string::npos) << "the tab";
  Get(admin, alarm, 13);
  EXPECT_NE(answer.find("North/South"), std::string::npos) << answer;
  EXPECT_EQ(Count("<option"), 2u) << "by the area, and H24";
  Get(viewer, alarm, 10);
  EXPECT_EQ(answer.find(alarm->WebPath() + "-13\""), std::string::npos) << "no tab below level 3";
}

TEST_F(OutputsPages, APostedSetpointIsSignedByTheSessionsUser) {
  auto* sp = Make<TNodRessSetPointAnalog>();
  TNodUser* jeanne = TNodFolderUser::Instance()->GetOrCreateUser("Jeanne", 3, false);
  ASSERT_NE(jeanne, nullptr);
  const uint32_t session = sessions->CreateSession(jeanne)->Id();
  root->AssignMissingIDs();
  const std::string field = sp->PropertyNode(kSpPropSetPoint)->FullPath();
  Post(session, sp, 10, WithToken(session, field + "=21"));
  EXPECT_EQ(sp->SetPoint(), 21);
  ASSERT_FALSE(jeanne->Identity().empty());
  EXPECT_EQ(sp->UserIdentity(), jeanne->Identity());
  Post(admin, sp, 10, WithToken(admin, field + "=22"));
  EXPECT_EQ(sp->UserIdentity(), "Admin");
  EXPECT_EQ(sp->LastSetPoint(), 21);
  // Between requests no user is known.
  SetDouble(sp, kSpPropSetPoint, 23);
  EXPECT_EQ(sp->UserIdentity(), "une source externe");
}

// The setpoints' small-screen panels: a choice of the two texts or a value
// field of the setpoint, only on an editable page for a user who may set
// it; otherwise the current value as text.
TEST_F(OutputsPages, SetpointPanelsOfferTheSetpoint) {
  RegisterSetPointCommandPanels();
  auto* digital = Make<TNodRessSetPointDigital>();
  auto* analog = Make<TNodRessSetPointAnalog>();
  auto* text = Make<TNodRessSetPointString>();
  ASSERT_TRUE(digital && analog && text);
  SetDouble(analog, kSpPropSetPoint, 19.5);
  digital->PropertyNode(kSpPropSetPoint)->SetText("1");
  struct Case {
    TNodRess* sp;
    bool can_edit;
    int8_t level;
    const char* wanted;
    const char* absent;
  };
  const Case cases[] = {
      {digital, true, 3, "<option value=\"1\" selected>ON", "<input"},
      {digital, false, 3, "ON", "<select"},
      {digital, true, 1, "ON", "<select"},
      {analog, true, 3, "value=\"19,5\"", "<select"},
      {analog, false, 3, "19,5", "<input"},
      {text, true, 3, "<input", "<select"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sp->Class().Name()) + (c.can_edit ? " edit" : " view"));
    THTMLBuffer page;
    page.CanEdit = c.can_edit;
    page.UserLevel = c.level;
    HtmlRessCommandPanel(*c.sp, page);
    const std::string html(page.View());
    EXPECT_NE(html.find(GetLangText(kTextOutCategorySetPoint)), std::string::npos) << html;
    EXPECT_NE(html.find(c.wanted), std::string::npos) << html;
    EXPECT_EQ(html.find(c.absent), std::string::npos) << html;
    if (c.can_edit && c.level >= 3) {
      EXPECT_NE(html.find(c.sp->PropertyNode(kSpPropSetPoint)->FullPath()), std::string::npos);
    }
  }
}

}  // namespace
