// The screen views from the terminal resource's pages: the Smartview tab,
// the panel's frames (the tree and grid of views, the classes to add),
// and the additions, drops and grid actions, which only an installer's
// tokened post applies; the update's start likewise.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/number_text.h"
#include "resources/ress_test_fixture.h"
#include "resources/pages/ress_pages_test_support.h"
#include "terminals/graphic/dolmec2_ids.h"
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
  std::string Section(int32_t section) const {
    return term->WebPath() + "-" + IntToText(section);
  }
  static std::string AddClass(int32_t class_id) {
    return THTMLBuffer::ButtonKey(kD2ActionAddView) + "=1&" + kSVClassField + "=" +
           IntToText(class_id);
  }
  static std::string Drop(const TNod* view, const TNod* target) {
    return FieldKey(kD2ActionMoveView, 0) + "=" +
           QueryEncodeValue(view->FullPath() + "^" + target->FullPath());
  }
  TNodSView* AddView(const TNodClass& cls, std::string_view name, TNod* under = nullptr) {
    TNod* parent = under != nullptr ? under : term->SViewFolder();
    auto* view = NodCast<TNodSView>(parent->AddChild(cls, name, true));
    root->AssignMissingIDs();
    return view;
  }
};

TEST_F(SViewPages, ThePanelIsTwoFramesForInstallersInBothLanguages) {
  ASSERT_NE(term, nullptr);
  AddView(TNodSV6Ress::StaticClass(), "SV1");
  for (uint32_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    SCOPED_TRACE(lang);
    // The tab opens the panel.
    ASSERT_EQ(Get(admin, term, kD2SecSmartview), 200);
    EXPECT_TRUE(Has(Section(kD2SecSViewPanel))) << answer;
    EXPECT_TRUE(HasText(kTextSVPanel)) << answer;
    ASSERT_EQ(Get(admin, term, kD2SecSViewPanel), 200);
    EXPECT_TRUE(Has("<frameset")) << answer;
    EXPECT_TRUE(Has("name=\"FrSViewMain\"") && Has(Section(kD2SecSViewMain))) << answer;
    EXPECT_TRUE(Has("name=\"WChoice\"") && Has(Section(kD2SecSViewChoice))) << answer;
    EXPECT_TRUE(HasText(std::string(GetLangText(kTextSVPanel)) + " \"" + std::string(GetLangText(kTextSVSmartview)) + "\""))
        << answer;
    // The tree, titled with the number of views, beside the grid.
    ASSERT_EQ(Get(admin, term, kD2SecSViewMain), 200);
    EXPECT_TRUE(Has(std::string(GetLangText(kTextSVSmartview)) + "\\x26nbsp;(1)")) << answer;
    EXPECT_TRUE(Has("SViewDrop")) << answer;
    EXPECT_TRUE(HasText(kTextSV6RessClass)) << answer;
    EXPECT_TRUE(Has(FieldKey(kD2ActionDuplicateView, 0))) << answer;
    // The classes that can be added and the button.
    ASSERT_EQ(Get(admin, term, kD2SecSViewChoice), 200);
    for (uint32_t id : {kTextSVResources, kTextSV6RessClass, kTextSVFolderClass, kTextSVAdd})
      EXPECT_TRUE(HasText(id)) << id << " " << answer;
    EXPECT_TRUE(Has("data-class=\"144\"") && Has("data-class=\"145\"")) << answer;
  }
  SetLanguage(kLangFrench);
  // A viewer gets none of it.
  for (int32_t section : {kD2SecSViewPanel, kD2SecSViewMain, kD2SecSViewChoice}) {
    Get(viewer, term, section);
    EXPECT_FALSE(Has("FrSViewMain") || Has("SViewDrop") || Has("data-class")) << section;
  }
}

TEST_F(SViewPages, OnlyAnInstallersTokenedPostAddsAViewFromEitherFrame) {
  ASSERT_NE(term, nullptr);
  ExpectOnlyTokenedPostApplies(Section(kD2SecSViewChoice), AddClass(kClassIdSV6Ress),
                               [&] { return Views() == 1; });
  auto* view = NodCast<TNodSV6Ress>(term->SViewFolder()->FirstChild());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetName().Str(), "SV1");
  // The list's answer brings the tree frame up to date.
  EXPECT_TRUE(Has("FrSViewMain")) << answer;
  // A class dropped on the tree frame.
  ExpectOnlyTokenedPostApplies(Section(kD2SecSViewMain), AddClass(kClassIdSVFolder),
                               [&] { return Views() == 2; });
  auto* folder_view = NodCast<TNodSVFolder>(term->SViewFolder()->FirstChild()->NextSibling());
  ASSERT_NE(folder_view, nullptr);
  EXPECT_EQ(folder_view->GetName().Str(), "SV2");
  // The new view is the current one: bold in the tree (style 2 of its record).
  EXPECT_TRUE(Has("2\tSV2\t")) << answer;
  // A class that is no screen view adds nothing, nor a post without a class.
  for (const std::string& body :
       {AddClass(kClassIdRessDolmec2), THTMLBuffer::ButtonKey(kD2ActionAddView) + "=1"}) {
    ASSERT_EQ(Post(admin, term, kD2SecSViewChoice, WithToken(admin, body)), 200);
    EXPECT_EQ(Views(), 2) << body;
  }
}

TEST_F(SViewPages, ADropMovesAViewUnderAFolderOrLastAmongItsSiblings) {
  ASSERT_NE(term, nullptr);
  TNod* top = term->SViewFolder();
  TNodSView* a = AddView(TNodSV6Ress::StaticClass(), "A");
  TNodSView* f = AddView(TNodSVFolder::StaticClass(), "F");
  TNodSView* b = AddView(TNodSV6Ress::StaticClass(), "B");
  ExpectOnlyTokenedPostApplies(Section(kD2SecSViewMain), Drop(a, f),
                               [&] { return a->Parent() == f; });
  EXPECT_TRUE(Has(std::string(GetLangText(kTextSVSmartview)) + "\\x26nbsp;(3)")) << answer;
  // Dropped on its own folder, a view goes last: the order changes.
  ASSERT_EQ(Post(admin, term, kD2SecSViewMain, WithToken(admin, Drop(f, top))), 200);
  EXPECT_EQ(top->FirstChild(), b);
  EXPECT_EQ(b->NextSibling(), f);
  // Back to the top.
  ASSERT_EQ(Post(admin, term, kD2SecSViewMain, WithToken(admin, Drop(a, top))), 200);
  EXPECT_EQ(a->Parent(), top);
  // Refused: into a six-resource view, a folder into itself or its own
  // folder, the SView folder itself, a node from outside the views, a
  // view to a place outside them, and texts that are no drop.
  TNodSView* inner = AddView(TNodSVFolder::StaticClass(), "G", f);
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"into a six-resource view", Drop(b, a)},
      {"a folder into itself", Drop(f, f)},
      {"a folder into its own folder", Drop(f, inner)},
      {"the SView folder", Drop(top, f)},
      {"a resource", Drop(term, f)},
      {"out of the views", Drop(b, folder)},
      {"no target", FieldKey(kD2ActionMoveView, 0) + "=" + QueryEncodeValue(b->FullPath())},
      {"three fields", FieldKey(kD2ActionMoveView, 0) + "=a%5Eb%5Ec"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Post(admin, term, kD2SecSViewMain, WithToken(admin, c.body)), 200) << c.what;
    EXPECT_EQ(a->Parent(), top) << c.what;
    EXPECT_EQ(b->Parent(), top) << c.what;
    EXPECT_EQ(f->Parent(), top) << c.what;
    EXPECT_EQ(inner->Parent(), f) << c.what;
    EXPECT_EQ(top->Parent(), term) << c.what;
    EXPECT_EQ(term->Parent(), folder) << c.what;
  }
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
  const std::string grid = Section(kD2SecSViewMain);
  ExpectOnlyTokenedPostApplies(grid, act(kD2ActionViewDown, a),
                               [&] { return top->FirstChild() == b; });
  ASSERT_EQ(Post(admin, term, kD2SecSViewMain, WithToken(admin, act(kD2ActionViewUp, a))), 200);
  EXPECT_EQ(top->FirstChild(), a);
  ExpectOnlyTokenedPostApplies(grid, act(kD2ActionDuplicateView, a), [&] { return Views() == 3; });
  TNodSView* copy = nullptr;
  for (TNod* n = top->FirstChild(); n != nullptr; n = n->NextSibling())
    if (n != a && n != b) copy = NodCast<TNodSView>(n);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetCaption(), "A+");
  ExpectOnlyTokenedPostApplies(grid, act(kD2ActionDeleteView, copy), [&] { return Views() == 2; });
}

TEST_F(SViewPages, OnlyAnInstallersTokenedPostLinksOrEmptiesASlot) {
  ASSERT_NE(term, nullptr);
  auto* view = NodCast<TNodSV6Ress>(AddView(TNodSV6Ress::StaticClass(), "SV1"));
  ASSERT_NE(view, nullptr);
  TNod* other = folder->CreateRessource(TNodRessDolmec2::StaticClass(), nullptr);
  root->AssignMissingIDs();
  const std::string page = view->WebPath() + "-0";
  const std::string field = QueryEncodeValue(view->SlotLink(3)->FullPath());
  ExpectOnlyTokenedPostApplies(page, field + "=" + QueryEncodeValue(other->FullPath()),
                               [&] { return view->SlotRess(3) == other; });
  for (uint32_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    ASSERT_EQ(Get(admin, view, 0), 200);
    for (uint32_t id : {kTextSVResource, kTextSVLink, kTextSVRepresentation, kTextSVPreview})
      EXPECT_TRUE(HasText(id)) << id << " " << answer;
    EXPECT_TRUE(Has(other->GetCaption())) << answer;
    // The way back to the panel's tree.
    EXPECT_TRUE(Has(Section(kD2SecSViewMain))) << answer;
  }
  SetLanguage(kLangFrench);
  // Emptied, the slot shows no resource.
  ExpectOnlyTokenedPostApplies(page, field + "=", [&] { return view->SlotRess(3) == nullptr; });
}

TEST_F(SViewPages, OnlyAnInstallersTokenedPostStartsAnUpdate) {
  ASSERT_NE(term, nullptr);
  ExpectOnlyTokenedPostApplies(Section(kD2SecStatus),
                               THTMLBuffer::ButtonKey(kD2ActionUpdate) + "=1",
                               [&] { return term->UpdateRequested(); });
}

}  // namespace
