// The screen views from the terminal resource's page: the Smartview tab
// with its grid, and its additions and grid actions, which only an
// installer's tokened post applies.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/number_text.h"
#include "resources/ress_test_fixture.h"
#include "resources/pages/ress_pages_test_support.h"
#include "terminals/graphic/sview.h"
#include "terminals/graphic/sview_ids.h"
#include "terminals/graphic/terminals_graphic_subsystem.h"
#include "tree/users/user.h"
#include "tree/users/user_terminals.h"
#include "web/toolkit/html_text.h"

namespace {

class SViewTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterTerminalsGraphicClasses();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    term = NodCast<TNodRessDolmec2>(
        folder->CreateRessource(TNodRessDolmec2::StaticClass(), nullptr));
    root->AssignMissingIDs();
    Pass(100);
  }
  void TearDown() override {
    RessFixture::TearDown();
    SetUserTerminals(nullptr);
  }
  int32_t Views() const {
    return term->SViewFolder()->CountInTreeOfClass(TNodSView::StaticClass());
  }
  TNodRessDolmec2* term = nullptr;
};

class SViewPages : public ress_test::RessPagesFixture<SViewTree> {
 protected:
  std::string Tab() const { return term->WebPath() + "-" + IntToText(kD2SecSmartview); }
};

TEST_F(SViewPages, OnlyAnInstallersTokenedPostAddsAView) {
  ASSERT_NE(term, nullptr);
  ExpectOnlyTokenedPostApplies(Tab(), FieldKey(kD2ActionAddView, 0) + "=144",
                               [&] { return Views() == 1; });
  auto* view = NodCast<TNodSV6Ress>(term->SViewFolder()->FirstChild());
  ASSERT_NE(view, nullptr);
  // A class that is no screen view adds nothing.
  ASSERT_EQ(Post(admin, term, kD2SecSmartview,
                 WithToken(admin, FieldKey(kD2ActionAddView, 0) + "=155")), 200);
  EXPECT_EQ(Views(), 1);
  // The grid shows it with its class and its actions.
  ASSERT_EQ(Get(admin, term, kD2SecSmartview), 200);
  EXPECT_TRUE(HasText(kTextSV6RessClass)) << answer;
  EXPECT_TRUE(Has(FieldKey(kD2ActionDuplicateView, 0))) << answer;
  EXPECT_TRUE(Has(view->GetCaption())) << answer;
}

TEST_F(SViewPages, GridActionsMoveDuplicateAndDelete) {
  ASSERT_NE(term, nullptr);
  TNod* top = term->SViewFolder();
  auto* a = NodCast<TNodSView>(top->AddChild(TNodSV6Ress::StaticClass(), "A", true));
  auto* b = NodCast<TNodSView>(top->AddChild(TNodSVFolder::StaticClass(), "B", true));
  root->AssignMissingIDs();
  const auto act = [&](int32_t action, TNodSView* view) {
    return FieldKey(uint16_t(action), 0) + "=" + IntToText(view->NodId());
  };
  ExpectOnlyTokenedPostApplies(Tab(), act(kD2ActionViewDown, a),
                               [&] { return top->FirstChild() == b; });
  ASSERT_EQ(Post(admin, term, kD2SecSmartview, WithToken(admin, act(kD2ActionViewUp, a))), 200);
  EXPECT_EQ(top->FirstChild(), a);
  ExpectOnlyTokenedPostApplies(Tab(), act(kD2ActionDuplicateView, a),
                               [&] { return Views() == 3; });
  TNodSView* copy = nullptr;
  for (TNod* n = top->FirstChild(); n != nullptr; n = n->NextSibling())
    if (n != a && n != b) copy = NodCast<TNodSView>(n);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetCaption(), "A+");
  ExpectOnlyTokenedPostApplies(Tab(), act(kD2ActionDeleteView, copy), [&] { return Views() == 2; });
}

}  // namespace
