// The resources' parts of the small-screen pages on real resources: the
// small-screen command option, the list value text, the in-service state,
// the command right and the command panel of the nearest class.
#include "resources/small_screen/ppc_resource_parts.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/ress_test_fixture.h"
#include "web/pages/small_screen_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

class PPCResourcePartsTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    PPCResourceHooks() = {};
    RegisterSmallScreenResourceParts();
  }
  void TearDown() override {
    PPCResourceHooks() = {};
    RegisterRessCommandPanel(TNodRess::StaticClass(), nullptr);
    RegisterRessCommandPanel(ress_test::TTestRess::StaticClass(), nullptr);
    RessFixture::TearDown();
  }
};

TEST_F(PPCResourcePartsTest, TheHooksAnswerForTheResource) {
  ress_test::TTestRess::next_options = kRessOptGroupCommands;
  ress_test::TTestRess* commanded = NewRess();
  ress_test::TTestRess::next_options = 0;
  ress_test::TTestRess* plain = NewRess();
  ASSERT_NE(commanded, nullptr);
  ASSERT_NE(plain, nullptr);
  Seconds(1);
  const TPPCResourceHooks& hooks = PPCResourceHooks();
  EXPECT_TRUE(hooks.ppc_commands(commanded));
  EXPECT_FALSE(hooks.ppc_commands(plain));
  EXPECT_EQ(hooks.status_text(commanded), commanded->StatusValueText());
  EXPECT_EQ(hooks.in_service(commanded), commanded->Running());
  commanded->SetText("0");  // disabled: out of service
  Seconds(1);
  EXPECT_FALSE(hooks.in_service(commanded));

  // The command right: level 3, not a guest.
  THTMLBuffer page;
  page.UserLevel = 3;
  EXPECT_TRUE(hooks.may_command(plain, page));
  page.UserLevel = 1;
  EXPECT_FALSE(hooks.may_command(plain, page));

  // The panel of the nearest class that has one.
  RegisterRessCommandPanel(TNodRess::StaticClass(), [](TNodRess&, THTMLBuffer& p) {
    p.WriteMarkup("base");
  });
  RegisterRessCommandPanel(ress_test::TTestRess::StaticClass(), [](TNodRess&, THTMLBuffer& p) {
    p.WriteMarkup("test");
  });
  hooks.command_panel(plain, page);
  EXPECT_EQ(page.View(), "test");
  RegisterRessCommandPanel(ress_test::TTestRess::StaticClass(), nullptr);
  page.Clear();
  hooks.command_panel(plain, page);
  EXPECT_EQ(page.View(), "base");
}

}  // namespace
