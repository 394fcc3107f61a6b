// The page registry: a class page wins over the generic page, derived
// classes inherit their parent's page, and nil removes a page; tree pages
// registered by class answer the node's own HtmlTreePage (the GUI menu's
// call).

#include "web/pages/page_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "tree/values/variables.h"
#include "web/pages/tree_page_registry.h"
#include "web/toolkit/page_test_support.h"

namespace {

using page_test::PageFixture;

void FolderPage(TNod& node, THTMLBuffer& page) { page.WriteMarkup("folder:" + node.GetName().Str()); }
void LongPage(TNod&, THTMLBuffer& page) { page.WriteMarkup("long"); }
std::string FolderTree(TNod& node, THTMLBuffer& page) {
  page.WriteMarkup("tree:" + node.GetName().Str());
  return "#";
}

class PageRegistryTest : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    InstallNodePageRegistry();
  }
  void TearDown() override {
    RegisterNodePage(TNodFolder::StaticClass(), nullptr);
    RegisterNodePage(TNodVarLong::StaticClass(), nullptr);
    RegisterNodeTreePage(TNodFolder::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    SetDefaultNodeTreePage(nullptr);
    PageFixture::TearDown();
  }
  std::string PageOf(TNod* node) {
    page->Clear();
    node->HtmlPage(*page);
    return Out();
  }
};

TEST_F(PageRegistryTest, ClassPageThenGenericPageWhenRemoved) {
  EXPECT_EQ(FindNodePage(TNodFolder::StaticClass()), nullptr);
  RegisterNodePage(TNodFolder::StaticClass(), &FolderPage);
  RegisterNodePage(TNodVarLong::StaticClass(), &LongPage);
  EXPECT_EQ(PageOf(folder), "folder:Folder1");
  EXPECT_EQ(PageOf(number), "long");
  // The string variable has no page of its own: the generic page.
  EXPECT_NE(PageOf(text).find("<BODY"), std::string::npos);

  RegisterNodePage(TNodFolder::StaticClass(), nullptr);
  EXPECT_EQ(FindNodePage(TNodFolder::StaticClass()), nullptr);
  EXPECT_NE(PageOf(folder).find("<BODY"), std::string::npos);
}

TEST_F(PageRegistryTest, DerivedClassesFindTheirParentsPage) {
  RegisterNodePage(TNodFolder::StaticClass(), &FolderPage);
  // The root is a folder.
  EXPECT_EQ(FindNodePage(TNodRoot::StaticClass()), &FolderPage);
  EXPECT_EQ(FindNodePage(TNod::StaticClass()), nullptr);
}

TEST_F(PageRegistryTest, TreePagesAnswerTheNodesOwnTreePage) {
  EXPECT_EQ(folder->HtmlTreePage(*page), "");
  RegisterNodeTreePage(TNodFolder::StaticClass(), &FolderTree);
  page->Clear();
  EXPECT_EQ(folder->HtmlTreePage(*page), "#");
  EXPECT_EQ(Out(), "tree:Folder1");
  EXPECT_EQ(number->HtmlTreePage(*page), "");  // not a folder
  page->Clear();
  EXPECT_EQ(WriteNodeTreePage(*folder, *page), "#");
  EXPECT_EQ(Out(), "tree:Folder1");
}

}  // namespace
