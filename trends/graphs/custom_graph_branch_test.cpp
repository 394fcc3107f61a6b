// The "Custom graph" branch of the explorer's tree: the offered graph
// preparations of the process node's graph folder.
#include <gtest/gtest.h>

#include "tree/system/process_node.h"
#include "trends/explorer/public_var_tree.h"
#include "trends/graphs/graph_folder.h"
#include "trends/graphs/graph_prep.h"
#include "trends/graphs/trend_test_support.h"
#include "tree/system/standard_classes.h"

namespace {

class CustomGraphBranch : public trend_test::TrendFixture {
 protected:
  void SetUp() override {
    TrendFixture::SetUp();
    RegisterGraphPrepClasses();
    RegisterGraphFolderClasses();
    process = root->AddChild(TNodProcess::StaticClass(), "plant", true);
    ASSERT_NE(process, nullptr);
    graphs = NodCast<TNodGraphFolder>(process->PropertyNode(kProcFolderGraph));
  }
  void TearDown() override {
    ClearStandardNodeClasses();
    TrendFixture::TearDown();
  }
  std::string Tree(uint32_t flags) {
    page->TBuffer::Clear();
    ClearScriptSlots();
    auto tree = std::make_unique<THTMLPublicVarTree>(page.get(), root.get(), 0, flags, nullptr);
    tree->Render();
    // The items are in the page's onLoad script.
    const TBuffer* onload = ScriptSlot(1);
    return onload != nullptr ? std::string(onload->View()) : std::string();
  }

  TNod* process = nullptr;
  TNodGraphFolder* graphs = nullptr;
};

TEST_F(CustomGraphBranch, ListsTheOfferedPreparations) {
  ASSERT_NE(graphs, nullptr);
  TNodGrphPrep* offered = graphs->NewPrep("Boiler");
  TNodGrphPrep* hidden = graphs->NewPrep("Hidden");
  hidden->SetPublic(false);
  const std::string out = Tree(kPVTCustomGraph);
  EXPECT_NE(out.find("Custom"), std::string::npos) << out;
  EXPECT_NE(out.find(offered->FullPath()), std::string::npos) << out;
  EXPECT_EQ(out.find(hidden->FullPath()), std::string::npos);
  // Without the flag the branch is not there.
  EXPECT_EQ(Tree(kPVTSets).find(offered->FullPath()), std::string::npos);
}

}  // namespace
