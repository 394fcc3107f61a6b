// The tree control: item text layout, the script call, node subtrees, and
// which posted drops move a node.

#include "web/toolkit/html_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "tree/core/class_registry.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/token_store_test_support.h"
#include "web/toolkit/page_test_support.h"

namespace {

using TTokenStore = page_test::TTokenStore;

using page_test::PageFixture;

using page_test::kTestSession;
using page_test::kTestToken;


// Builds small trees and compares the packed item text, the links between items and the script
// output with values worked out by hand. Trees are made with plain new and belong to the page,
// which frees them in TearDown before the base fixture goes down, so no test deletes one. Text
// runs BuildItemText and returns the result as a string, and Head puts together the record head
// expected in it. The last test leaves the control aside and sends posted drops through a table of
// requests.
class TreeTest : public PageFixture {
 protected:
  void TearDown() override {
    page->FreeControls();
    PageFixture::TearDown();
  }
  THTMLTree* NewTree(std::string_view name = "C_00010002") {
    return new THTMLTree(page.get(), folder, nullptr, name, "WMain", false, false);
  }
  static std::string Text(THTMLTree& tree, int32_t* depth_out = nullptr) {
    // Starts at 0, which BuildItemText does not report since its levels count from 1, so a depth
    // left unset would show.
    int32_t depth = 0;
    auto buffer = tree.BuildItemText(depth);
    if (depth_out) *depth_out = depth;
    return std::string(buffer->View());
  }
  // The record head for fields next, length, open, children, selected, icon, style.
  static std::string Head(const char* next, const char* length, const char* flags,
                          const char* icon, const char* style) {
    // The arguments must have the exact widths 6, 4, 3, 8 and 1; with the TAB that makes the 23
    // characters before the caption.
    return std::string(next) + length + flags + icon + style + "\t";
  }
};

TEST_F(TreeTest, EmptyTreeHasEmptyTextAndDepthOne) {
  THTMLTree* tree = NewTree();
  int32_t depth = 0;
  EXPECT_EQ(Text(*tree, &depth), "");
  EXPECT_EQ(depth, 1);
}

TEST_F(TreeTest, SingleRootRecord) {
  THTMLTree* tree = NewTree();
  // Icon 0x12 is expected as eight hex digits, and the flags 001 stand for closed, no children,
  // selected.
  tree->AddItem(nullptr, "Pump", "/brix/P", 0x12, true, false, ":brix.P", 2);
  int32_t depth = 0;
  // 23 + "Pump" + TAB + "/brix/P" + TAB + ":brix.P" = 23+4+1+7+1+7 = 43 = 0x2B
  EXPECT_EQ(Text(*tree, &depth),
            Head("000000", "002B", "001", "00000012", "2") + "Pump\t/brix/P\t:brix.P");
  EXPECT_EQ(depth, 1);
  // The only record starts at 0 and has no ancestors, so the chain is a single number.
  EXPECT_EQ(tree->SelectedChain, "0");
}

TEST_F(TreeTest, SiblingPositionsSkipSubtreesAndSelectedChainListsAncestors) {
  THTMLTree* tree = NewTree();
  // A is open, A11 two levels below it is selected, and B follows A among the roots.
  TTreeItem* a = tree->AddItem(nullptr, "A", {}, 1, false, true, {}, 0);
  TTreeItem* a1 = tree->AddItem(a, "A1", {}, 1, false, false, {}, 0);
  tree->AddItem(a1, "A11", {}, 1, true, false, {}, 0);
  tree->AddItem(nullptr, "B", {}, 1, false, false, {}, 0);
  int32_t depth = 0;
  // A length is the 23 head characters, the caption and two TABs, so A has 23 + 1 + 2 = 26 = 0x1A.
  // A's next field is 26 + 27 + 28 = 81 = 0x51, which jumps over A1 and A11 to B.
  const std::string text = Text(*tree, &depth);
  // Records: A at 0 (len 26), A1 at 26 (len 27), A11 at 53 (len 28), B at 81 (len 26).
  EXPECT_EQ(text, Head("000051", "001A", "110", "00000001", "0") + "A\t\t" +
                      Head("000000", "001B", "010", "00000001", "0") + "A1\t\t" +
                      Head("000000", "001C", "001", "00000001", "0") + "A11\t\t" +
                      Head("000000", "001A", "000", "00000001", "0") + "B\t\t");
  EXPECT_EQ(depth, 3);
  EXPECT_EQ(tree->SelectedChain, "53|26|0");
}

TEST_F(TreeTest, EscapesCountAsOneCharacter) {
  THTMLTree* tree = NewTree();
  // With a prefix set, even the empty key of the second item is written as "K^".
  tree->KeyPrefix = "K";
  tree->AddItem(nullptr, "a  b<", {}, 0, false, false, "x'y", 0);
  tree->AddItem(nullptr, "c", {}, 0, false, false, {}, 0);
  const std::string text = Text(*tree);
  // Caption: blanks collapsed, "a&nbsp;b&lt;" (12 characters), each '&' as \x26.
  // Key: "K^x'y" with the apostrophe as \x27 (5 characters).
  // Length 23 + 12 + 1 + 0 + 1 + 5 = 42 = 0x2A.
  const std::string first = Head("00002A", "002A", "000", "00000000", "0") +
                            "a\\x26nbsp;b\\x26lt;\t\tK^x\\x27y";
  // The first record takes 51 bytes but counts 42 characters, as each of its three escapes is four
  // bytes long and counts one. The text is therefore sliced by first.size(), while the next field
  // says 0x2A.
  EXPECT_EQ(text.substr(0, first.size()), first);
  // The second record is the last of its chain, so its next field keeps the zeros.
  EXPECT_EQ(text.substr(first.size(), 6), "000000");
  // Nothing the script string could end on, nothing that closes a script.
  EXPECT_EQ(text.find('"'), std::string::npos);
  EXPECT_EQ(text.find('<'), std::string::npos);
}

TEST_F(TreeTest, RenderWritesInputTableAndOneScriptCall) {
  page->BeginPage("T", 0, false, 1);
  THTMLTree* tree = NewTree();
  tree->AutoSend = true;
  tree->ImageWidth = 16;
  // Carries its own quotes, since Render pastes it into the WDivInfo call unchanged.
  tree->ContextMenuScript = "'|a>u>Open>1'";
  tree->AddItem(nullptr, "R", "/r", 5, true, false, ":r", 0);
  tree->Render();
  const std::string body = Out();
  // The table is expected empty: the items are passed in the script call, not as markup.
  EXPECT_NE(body.find("<input type=\"hidden\" name=\"C_00010002\" value=\"\"><Table "
                      "id=\"MenuC_00010002\" cellSpacing=\"0\" cellPadding=\"0\" "
                      "border=\"0\"></Table>"),
            std::string::npos)
      << body;
  EXPECT_EQ(page->Features & (kFeatureTools | kFeatureTree), kFeatureTools | kFeatureTree);
  // Slot 1 holds the onLoad script with the tree call, slot 0 the block with the menu function.
  const std::string onload(ScriptSlot(1)->View());
  // Length 0x1E is 23 + 1 + 1 + 2 + 1 + 2 = 30. After the menu function's name come false, as
  // there is no root menu, and null, as there is no double click script.
  EXPECT_EQ(onload, "WTreeExecute(\"" + Head("000000", "001E", "001", "00000005", "0") +
                        "R\t/r\t:r\",1,\"C_00010002\",1855493,1855573,1855650,\"C_00010002\","
                        "\"WMain\",16,true,false,5844,\"\",WContextMenuC_00010002,false,null,"
                        "\"0\",\"#E1E1E1\");\r");
  const std::string block(ScriptSlot(0)->View());
  EXPECT_NE(block.find("function WContextMenuC_00010002(url, someBool, target){"),
            std::string::npos);
  EXPECT_NE(block.find("if(!someBool){WDivInfo(_GetPosRef(MyO),_GetPosX(MyO)+32,_GetPosY(MyO)+16,"
                       "'|a>u>Open>1');return false;}"),
            std::string::npos);
  // The text searched for has no '!', so it cannot match the item branch found above; only a root
  // branch would.
  EXPECT_EQ(block.find("if(someBool)"), std::string::npos);
  // The page end links the tree script with the tools and drag scripts.
  const std::string answer = Finish();
  EXPECT_NE(answer.find("/WEB/LIB.js-515191"), std::string::npos);
  EXPECT_NE(answer.find("/WEB/LIB.js-541639"), std::string::npos);
}

TEST_F(TreeTest, ItemsComeFromBlocksOfAHundred) {
  THTMLTree* tree = NewTree();
  TTreeItem* root = tree->AddItem(nullptr, "root", {}, 0, false, false, {}, 0);
  // With the root this makes 251 items, which need three blocks, so the free list runs empty twice
  // on the way.
  for (int i = 0; i < 250; ++i) ASSERT_NE(tree->AddItem(root, "x", {}, 0, false, false, {}, 0), nullptr);
  EXPECT_EQ(tree->ItemCount(), 251);
  int n = 0;
  for (TTreeItem* i = root->FirstChild; i; i = i->NextSibling) ++n;
  EXPECT_EQ(n, 250);
  // Unlinked items are not counted until appended.
  TTreeItem* loose = tree->NewNodItem("loose", {}, 0, {}, 0);
  EXPECT_EQ(tree->ItemCount(), 251);
  // A null parent is ignored, so loose stays unlinked and can still be put under root below.
  tree->AppendChild(nullptr, loose);
  EXPECT_EQ(tree->ItemCount(), 251);
  tree->AppendChild(root, loose);
  EXPECT_EQ(tree->ItemCount(), 252);
  EXPECT_EQ(root->LastChild, loose);
}

TEST_F(TreeTest, SortItemsByCaptionCaseIgnored) {
  THTMLTree* tree = NewTree();
  TTreeItem* b = tree->AddItem(nullptr, "beta", {}, 0, false, false, {}, 0);
  tree->AddItem(nullptr, "Alpha", {}, 0, false, false, {}, 0);
  tree->AddItem(b, "z", {}, 0, false, false, {}, 0);
  tree->AddItem(b, "Y", {}, 0, false, false, {}, 0);
  tree->AddItem(nullptr, "gamma", {}, 0, false, false, {}, 0);
  // Sorts the roots and, being recursive, also the children of beta, which were added as z, Y.
  tree->SortItems(nullptr, true);
  std::string order;
  for (TTreeItem* i = tree->FirstRoot(); i; i = i->NextSibling) order += i->Caption + ",";
  EXPECT_EQ(order, "Alpha,beta,gamma,");
  EXPECT_EQ(b->FirstChild->Caption, "Y");
  EXPECT_EQ(b->LastChild->Caption, "z");
  // Sorting rebuilds the links in both directions, so the backward ones are checked as well.
  EXPECT_EQ(b->FirstChild->PrevSibling, nullptr);
  EXPECT_EQ(b->LastChild->PrevSibling, b->FirstChild);
}

TEST_F(TreeTest, AddNodTreeKeepsMatchesAndTheWayToThem) {
  THTMLTree* tree = NewTree();
  // Longs only: brix (top, no match) -> Folder1 -> Number; Folder2 has none.
  TTreeItem* top = tree->AddNodTree(nullptr, brix, false, 0, TNodVarLong::StaticClass());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->Style, kTreeItalic);
  EXPECT_EQ(top->Key, "");
  EXPECT_EQ(top->Link, "");
  ASSERT_NE(top->FirstChild, nullptr);
  EXPECT_EQ(top->FirstChild, top->LastChild);  // Folder2 dropped
  TTreeItem* f1 = top->FirstChild;
  // Folder1 stays because Number lies below it, and it is grey because it is not the top.
  EXPECT_EQ(f1->Style, kTreeItalic | kTreeGrey);
  ASSERT_NE(f1->FirstChild, nullptr);
  EXPECT_EQ(f1->FirstChild->Key, number->FullPath());
  EXPECT_EQ(f1->FirstChild->Style, 0);
  EXPECT_EQ(f1->FirstChild->Link, NodPathTextURL(*page, number->FullPath()));
  EXPECT_EQ(f1->FirstChild->NextSibling, nullptr);
  // A top node with nothing matching below still gives one root item.
  TTreeItem* lone = tree->AddNodTree(nullptr, folder2, false, 0, TNodVarLong::StaticClass());
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(lone->Style, kTreeItalic);
  EXPECT_EQ(lone->FirstChild, nullptr);
  // Another call with a null parent adds its tree as the next root.
  EXPECT_EQ(top->NextSibling, lone);
}

TEST_F(TreeTest, AddNodBranchFiltersAndCallsBack) {
  THTMLTree* tree = NewTree();
  // The callbacks are plain function pointers, so the lambdas capture nothing and the counter
  // travels through the context pointer.
  struct Seen {
    int added = 0;
  } seen;
  auto after = [](void* ctx, TNod*, TTreeItem*) { ++static_cast<Seen*>(ctx)->added; };
  auto filter = [](void*, TNod* n) { return n->GetName().View() != "Flag"; };
  // With children set, brix gets no item and its children become roots. Flag would pass as class
  // B, but the filter refuses it.
  tree->AddNodBranch(nullptr, brix, true, after, &seen, filter, nullptr, number,
                     TNodVarLong::StaticClass(), &TNodVarBoolean::StaticClass());
  // Folder1 (holds matches, italic) with Number (selected) ; Flag filtered; Folder2 left out.
  TTreeItem* f1 = tree->FirstRoot();
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(f1->NextSibling, nullptr);
  EXPECT_EQ(f1->Style, kTreeItalic);
  ASSERT_NE(f1->FirstChild, nullptr);
  EXPECT_EQ(f1->FirstChild->Key, number->FullPath());
  EXPECT_EQ(f1->FirstChild->Selected, 1);
  EXPECT_EQ(f1->FirstChild->NextSibling, nullptr);
  // Folder1 and Number; a node that is left out does not reach the callback.
  EXPECT_EQ(seen.added, 2);
}

TEST_F(TreeTest, FolderAndClassItems) {
  THTMLTree* tree = NewTree();
  // brix is only where the search starts: both folders below it come out as roots side by side,
  // and folder2 is the selected one.
  tree->AddFolderItems(nullptr, brix, TNodFolder::StaticClass(), TNodVarLong::StaticClass(),
                       folder2);
  TTreeItem* f1 = tree->FirstRoot();
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(f1->Key, folder->FullPath());
  EXPECT_EQ(f1->Link, NodPathURL(*page, folder, 0));
  EXPECT_EQ(f1->Selected, 0);
  ASSERT_NE(f1->FirstChild, nullptr);  // Number only: Text and Flag are not longs
  EXPECT_EQ(f1->FirstChild->Key, number->FullPath());
  EXPECT_EQ(f1->FirstChild->NextSibling, nullptr);
  ASSERT_NE(f1->NextSibling, nullptr);
  EXPECT_EQ(f1->NextSibling->Key, folder2->FullPath());
  EXPECT_EQ(f1->NextSibling->Selected, 1);
  EXPECT_EQ(f1->NextSibling->NextSibling, nullptr);

  THTMLTree* classes = NewTree("C_00010003");
  classes->AddClassItems(nullptr, TNod::StaticClass());
  for (TTreeItem* i = classes->FirstRoot(); i; i = i->NextSibling) {
    // The key is the class id as text; turning it back gives the class whose label and icon the
    // item must carry.
    const TNodClass& cls = NodClassByID(TextToIntLoose(i->Key));
    EXPECT_FALSE(NodClassIsFixed(cls)) << i->Key;
    // Captions are cut to 63, so the label is cut the same way before comparing.
    EXPECT_EQ(i->Caption, NodClassLabel(cls).substr(0, 63)) << i->Key;
    EXPECT_EQ(i->Icon, cls.Descriptor().Icon) << i->Key;
    EXPECT_EQ(i->Link, "");
  }
}

// A drop moves a node only for a tokened POST by a user who may edit the
// node, its parent and the target, inside the served root.
TEST_F(TreeTest, DropMovesOnlyWhatTheRequestMayMove) {
  TTokenStore store;
  // The store lives on this test's stack, so it is taken out again at the end; otherwise the
  // pointer would outlive it.
  SetWebSessionStore(&store);
  page->SessionId = kTestSession;
  // Each refused row differs from the accepted last row in a single point, so a wrong result names
  // the check that went astray.
  struct Case {
    const char* what;
    uint8_t method;
    bool token;
    int level;
    bool fixed;
    bool outside;  // served root is Folder1, target Folder2 outside it
    bool moved;
  } const cases[] = {
      {"GET", kHttpGet, true, 4, false, false, false},
      {"no token", kHttpPost, false, 4, false, false, false},
      {"level below the target's edit level", kHttpPost, true, 2, false, false, false},
      {"fixed node", kHttpPost, true, 4, true, false, false},
      {"outside the served root", kHttpPost, true, 4, false, true, false},
      {"tokened POST", kHttpPost, true, 4, false, false, true},
  };
  for (const Case& c : cases) {
    // Fresh nodes for each case, so that a move or a mark made in one does not reach the next.
    TNod* dragged = folder->AddChild(TNodVarLong::StaticClass(), "Dragged", false);
    TNod* target = folder->AddChild(TNodFolder::StaticClass(), "Target", false);
    // The user level 4 of the table reaches this edit level, the level 2 does not.
    target->SetEditLevel(3);
    if (c.fixed) dragged->SetCreationMark(1);
    // In the outside case the dragged node is still within the served root, so only the target can
    // cause the refusal.
    page->ServedRoot = c.outside ? folder : root.get();
    TNod* to = c.outside ? folder2 : target;
    // The request text sits in the page's own buffer: it is emptied, given the token field where
    // the case has one, and scanned once the method is set.
    page->TBuffer::Clear();
    if (c.token) page->WriteMarkup("VTOK=" + std::string(kTestToken) + "&");
    page->Method = c.method;
    page->ScanRequest();
    page->UserLevel = uint8_t(c.level);
    const std::string drop = dragged->FullPath() + "^" + to->FullPath();
    // True for the refused cases too; whether the node moved shows only in its parent.
    EXPECT_TRUE(TreeDropMoveNod(*page, drop)) << c.what;
    EXPECT_EQ(dragged->Parent() == to, c.moved) << c.what;
    // The new path is worked out from the text alone, so it is the same whether or not the move
    // was made.
    EXPECT_EQ(TreeDropNewPath(drop), to->FullPath() + ".Dragged") << c.what;
    if (c.moved) {
      EXPECT_EQ(dragged->FullPath(), TreeDropNewPath(drop));
    }
    // dragged is freed first because after a move it hangs below target.
    TNod::Free(dragged);
    TNod::Free(target);
  }
  // The page still has the state of the last case, a tokened POST, so ":x^" passes that check and
  // ends at the empty target path.
  for (const char* bad : {"", "a^b^c", ":x", ":x^"}) {
    if (std::string(bad) == ":x^") {
      EXPECT_TRUE(TreeDropMoveNod(*page, bad));  // two fields: a drop, naming nothing
      continue;
    }
    EXPECT_FALSE(TreeDropMoveNod(*page, bad)) << bad;
  }
  SetWebSessionStore(nullptr);
}

}  // namespace
