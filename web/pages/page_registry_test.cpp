// The page registry: a class page wins over the generic page, derived
// classes inherit their parent's page, and nil removes a page.

#include "web/pages/page_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "tree/values/variables.h"
#include "web/toolkit/page_test_support.h"

namespace {

using page_test::PageFixture;

void FolderPage(TNod& node, THTMLBuffer& page) { page.WriteMarkup("folder:" + node.GetName().Str()); }
void LongPage(TNod&, THTMLBuffer& page) { page.WriteMarkup("long"); }

class PageRegistryTest : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    InstallNodePageRegistry();
  }
  void TearDown() override {
    RegisterNodePage(TNodFolder::StaticClass(), nullptr);
    RegisterNodePage(TNodVarLong::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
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

}  // namespace
