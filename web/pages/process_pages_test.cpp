// The process node shows the GUI node's page.
#include "web/pages/process_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "tree/system/process_node.h"
#include "web/gui/gui_test_support.h"
#include "web/pages/page_registry.h"

namespace {

class ProcessPagesTest : public gui_test::GUIFixture {
 protected:
  void SetUp() override {
    GUIFixture::SetUp();
    InstallNodePageRegistry();
    RegisterProcessPages();
  }
  // Undoes the registrations by setting null pages before the base fixture is torn down, the
  // reverse of the order in SetUp.
  void TearDown() override {
    RegisterNodePage(TNodProcess::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    GUIFixture::TearDown();
  }
};

TEST_F(ProcessPagesTest, TheProcessNodeWritesTheGuiNodesPage) {
  TNod* proc = root->AddChild(TNodProcess::StaticClass(), "proc", false);
  ASSERT_NE(proc, nullptr);
  ASSERT_NE(GUINode(), nullptr);
  const std::string gui_page = Render(GUINode(), 0);
  // Two empty pages would also compare equal, so the GUI page must have content for the comparison
  // below to prove anything.
  ASSERT_FALSE(gui_page.empty());
  page->Clear();
  EXPECT_EQ(Render(proc, 0), gui_page);
}

}  // namespace
