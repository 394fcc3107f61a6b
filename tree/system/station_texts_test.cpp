/*
 * Checks the cleaning rules, limits, defaults and reset of the station texts. The texts are one
 * process-wide object, so the fixture puts it back to its start values before and after each test.
 * One table-driven test runs every text setter with its getter against its limit.
 */
#include "tree/system/station_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/host/kernel_state.h"

namespace {

class StationTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { StationTexts().ResetAll(); }
  void TearDown() override {
    StationTexts().ResetAll();
    // The hook is process-wide as well; left in place, it would act on a KernelReset in a later
    // test.
    SetKernelResetHook(nullptr);
  }
};

TEST_F(StationTextsTest, IdentityDropsDoubleQuotesThenKeeps63) {
  EXPECT_EQ(CleanIdentityText("Pump \"North\" station"), "Pump North station");
  // Quotes are removed before the cut, so they do not use up the 63.
  const std::string quoted = "\"" + std::string(70, 'a') + "\"";
  // Of 72 characters, 70 remain without the quotes and 63 after the cut.
  EXPECT_EQ(CleanIdentityText(quoted), std::string(63, 'a'));
}

TEST_F(StationTextsTest, LabelDropsControlsAndTurnsBlanksIntoUnderscores) {
  // The tab vanishes, while the two blanks become underscores.
  EXPECT_EQ(CleanLabelText("Main site\tB 2"), "Main_siteB_2");
  EXPECT_EQ(CleanLabelText(std::string(40, 'x')), std::string(31, 'x'));
  // Blanks count toward the limit: 20 underscores leave room for 11 of the 31.
  EXPECT_EQ(CleanLabelText(std::string(20, ' ') + std::string(20, 'y')),
            std::string(20, '_') + std::string(11, 'y'));
}

TEST_F(StationTextsTest, EachTextKeepsItsLimit) {
  TStationTexts& t = StationTexts();
  // Longer than the largest limit, 255, so that every case is cut.
  const std::string long_text(300, 'z');
  struct Case {
    // Member pointers let one loop drive each setter and its getter.
    bool (TStationTexts::*set)(std::string_view);
    const std::string& (TStationTexts::*get)() const;
    size_t limit;
  };
  const Case cases[] = {
      {&TStationTexts::SetIdentity, &TStationTexts::Identity, 63},
      {&TStationTexts::SetLabel, &TStationTexts::Label, 31},
      {&TStationTexts::SetURL, &TStationTexts::URL, 63},
      {&TStationTexts::SetMail, &TStationTexts::Mail, 63},
      {&TStationTexts::SetMailPassword, &TStationTexts::MailPassword, 63},
      {&TStationTexts::SetHelpLink, &TStationTexts::HelpLink, 63},
      {&TStationTexts::SetRootPath, &TStationTexts::RootPath, 255},
      {&TStationTexts::SetHostingRootDir, &TStationTexts::HostingRootDir, 255},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE((t.*c.set)(long_text));
    EXPECT_EQ((t.*c.get)(), std::string(c.limit, 'z'));
    // The same text again changes nothing, even though it is longer than
    // what is kept.
    EXPECT_FALSE((t.*c.set)(long_text));
  }
}

TEST_F(StationTextsTest, DefaultsOfTheHostedServerSettings) {
  EXPECT_EQ(StationTexts().HostingRootDir(), "/web/ria");
  // Only checked for being set, so the default address can change without touching the test.
  EXPECT_FALSE(StationTexts().HelpLink().empty());
  EXPECT_FALSE(StationTexts().RootPath().empty());
  EXPECT_FALSE(StationTexts().OnPremisesEnabled());
}

TEST_F(StationTextsTest, KernelResetEmptiesIdentityAndURLOnly) {
  TStationTexts& t = StationTexts();
  t.SetIdentity("Station 7");
  t.SetURL("http://st7/");
  // The label and the mail are set so that the test can see them survive.
  t.SetLabel("Seven");
  t.SetMail("ops@site");
  // Must come before KernelReset, since SetUp does not install the hook.
  InstallStationTextsResetHook();
  KernelReset();
  EXPECT_EQ(t.Identity(), "");
  EXPECT_EQ(t.URL(), "");
  EXPECT_EQ(t.Label(), "Seven");
  EXPECT_EQ(t.Mail(), "ops@site");
}

}  // namespace
