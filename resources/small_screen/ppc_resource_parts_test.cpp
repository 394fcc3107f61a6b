// The resources' parts of the small-screen pages on real resources: the
// small-screen command option, the list value text, the in-service state,
// the command right and the command panel of the nearest class.
#include "resources/small_screen/ppc_resource_parts.h"

#include <gtest/gtest.h>

#include <string>

#include "resources/ress_test_fixture.h"
#include "tree/core/service_guard.h"
#include "web/pages/small_screen_resources.h"
#include "web/toolkit/html_buffer.h"

namespace {

class PPCResourcePartsTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterSmallScreenResourceParts();
  }
  void TearDown() override {
    RegisterRessCommandPanel(TNodRess::StaticClass(), nullptr);
    RegisterRessCommandPanel(ress_test::TTestRess::StaticClass(), nullptr);
    RessFixture::TearDown();
  }

  // What was registered before comes back after the test.
  TServiceGuard<TSmallScreenResources> registered_{SetSmallScreenResources,
                                                   SmallScreenResources, nullptr};
};

TEST_F(PPCResourcePartsTest, TheServiceAnswersForTheResource) {
  ress_test::TTestRess::next_options = kRessOptGroupCommands;
  ress_test::TTestRess* commanded = NewRess();
  ress_test::TTestRess::next_options = 0;
  ress_test::TTestRess* plain = NewRess();
  ASSERT_NE(commanded, nullptr);
  ASSERT_NE(plain, nullptr);
  Seconds(1);
  TSmallScreenResources* service = SmallScreenResources();
  ASSERT_NE(service, nullptr);
  EXPECT_TRUE(service->AllowsCommands(commanded));
  EXPECT_FALSE(service->AllowsCommands(plain));
  EXPECT_EQ(service->StatusText(commanded), commanded->StatusValueText());
  EXPECT_EQ(service->InService(commanded), commanded->Running());
  commanded->SetText("0");  // disabled: out of service
  Seconds(1);
  EXPECT_FALSE(service->InService(commanded));

  // The command right: level 3, not a guest.
  THTMLBuffer page;
  page.UserLevel = 3;
  EXPECT_TRUE(service->MayCommand(plain, page));
  page.UserLevel = 1;
  EXPECT_FALSE(service->MayCommand(plain, page));

  // The panel of the nearest class that has one.
  RegisterRessCommandPanel(TNodRess::StaticClass(), [](TNodRess&, THTMLBuffer& p) {
    p.WriteMarkup("base");
  });
  RegisterRessCommandPanel(ress_test::TTestRess::StaticClass(), [](TNodRess&, THTMLBuffer& p) {
    p.WriteMarkup("test");
  });
  service->WriteCommandPanel(plain, page);
  EXPECT_EQ(page.View(), "test");
  RegisterRessCommandPanel(ress_test::TTestRess::StaticClass(), nullptr);
  page.Clear();
  service->WriteCommandPanel(plain, page);
  EXPECT_EQ(page.View(), "base");
}

}  // namespace
