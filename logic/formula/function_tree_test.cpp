// The editor trees: functions by family for a context set, and the
// statement templates by kind of script.
#include "logic/formula/function_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/text_ops.h"
#include "logic/formula/function_table.h"
#include "logic/formula/structure_tree.h"
#include "web/toolkit/page_test_support.h"

namespace {

using page_test::PageFixture;

class EditorTreesTest : public PageFixture {
 protected:
  // "caption=key" of the roots, or of the children of the root captioned
  // folder.
  static std::vector<std::string> Items(const THTMLTree& tree, std::string_view folder = {}) {
    const TTreeItem* first = tree.FirstRoot();
    if (!folder.empty()) {
      for (; first && first->Caption != folder; first = first->NextSibling) {
      }
      first = first ? first->FirstChild : nullptr;
    }
    std::vector<std::string> out;
    for (const TTreeItem* i = first; i; i = i->NextSibling)
      out.push_back(i->Caption + "=" + i->Key);
    return out;
  }
  static std::vector<std::string> Folders(const THTMLTree& tree) {
    std::vector<std::string> out;
    for (const TTreeItem* i = tree.FirstRoot(); i; i = i->NextSibling) out.push_back(i->Caption);
    return out;
  }
  static bool Has(const std::vector<std::string>& items, std::string_view prefix) {
    for (const std::string& i : items)
      if (i.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

TEST_F(EditorTreesTest, FamilyCaptionsFollowTheLanguage) {
  SetLanguage(kLangFrench);
  THTMLTreeFonction tree(page.get(), folder, nullptr, "F", {}, false, false);
  FillFunctionTree(tree, EvalContextBit(kFnCtxScript) | EvalContextBit(kFnCtxPure));
  const std::vector<std::string> folders = Folders(tree);
  SetLanguage(kLangEnglish);
  for (const char* family :
       {"Fichier", "Cha\xeene", "Trigonom\xe9trie", "Objet", "Sur \xe9v\xe9nement"}) {
    EXPECT_NE(std::find(folders.begin(), folders.end(), family), folders.end()) << family;
  }
  for (const char* english : {"File", "Object", "OnEvent"})
    EXPECT_EQ(std::find(folders.begin(), folders.end(), english), folders.end()) << english;
}

TEST_F(EditorTreesTest, PureFunctionsByFamilySortedByCaption) {
  THTMLTreeFonction tree(page.get(), folder, nullptr, "F", {}, false, false);
  FillFunctionTree(tree, EvalContextBit(kFnCtxPure));
  const std::vector<std::string> folders = Folders(tree);
  ASSERT_FALSE(folders.empty());
  EXPECT_TRUE(std::is_sorted(
      folders.begin(), folders.end(),
      [](const std::string& a, const std::string& b) { return CompareTextLocale(a, b) == 2; }));
  for (const char* family : {"Analogic", "String", "Trigonometry", "Conversion"})
    EXPECT_TRUE(Has(folders, family)) << family;
  // Only computing functions: no BLOB, table, VOD, session or channel folder.
  for (const char* family : {"Blob", "Table", "Session", "Communication"})
    EXPECT_FALSE(Has(folders, family)) << family;
  // Items keep table order; caption and key are the name and signature.
  const std::vector<std::string> analog = Items(tree, "Analogic");
  ASSERT_GE(analog.size(), 2u);
  EXPECT_EQ(analog[0], "Min(Value1;Value2~~ValueX)=Min(Value1;Value2~~ValueX)");
  EXPECT_EQ(analog[1], "Max(Value1;Value2~~ValueX)=Max(Value1;Value2~~ValueX)");
  // A function without signature is its name alone; in the "Object" family
  // only the reading functions are listed.
  EXPECT_TRUE(Has(Items(tree, "OnEvent"), "OnInit=OnInit"));
  EXPECT_FALSE(Has(Items(tree, "OnEvent"), "OnClick"));
}

TEST_F(EditorTreesTest, ContextSetChoosesTheFamilies) {
  struct TRow {
    uint8_t set;
    bool session;
    bool blob;
  };
  const TRow rows[] = {
      {kCtxSetFormula, false, true},  // tasks, routines, formula properties
      {kCtxSetDisplay, true, true},   // display scripts
      {kCtxSetCell, false, false},    // array cells
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(int(r.set));
    THTMLTreeFonction tree(page.get(), folder, nullptr, "F", {}, false, false);
    FillFunctionTree(tree, r.set);
    EXPECT_EQ(Has(Folders(tree), "Session"), r.session);
    EXPECT_EQ(Has(Folders(tree), "Blob"), r.blob);
  }
}

TEST_F(EditorTreesTest, StructuresByKindOfScript) {
  struct TRow {
    const char* kind;
    bool routine;
    bool not_a_task;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const TRow rows[] = {
      {"task",
       false,
       false,
       {"wait = x=\rwait = x", "raz=\rraz", "in Analog .$$$$=\rin Analog .Input",
        "out String .$$$$=\rout String .Output"},
       {"exit", "result", "arg "}},
      {"routine",
       true,
       true,
       {"exit=\rexit", "result = x=\rresult = x", "arg Digital The$$$=\rarg Digital TheArg"},
       {"wait", "raz", "in ", "out "}},
      {"display", false, true, {"exit=\rexit"}, {"wait", "result", "arg ", "in "}},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.kind);
    THTMLTreeStructure tree(page.get(), folder, nullptr, "S", {}, false, false);
    FillStructureTree(tree, r.routine, r.not_a_task);
    const std::vector<std::string> items = Items(tree);
    // Every script: the blocks first, in this order, and the VAR types last.
    ASSERT_GE(items.size(), 9u);
    EXPECT_EQ(items[0], "if x then ... end=\rif x then\r\rend");
    EXPECT_EQ(items[1], "if x then ... else ... end=\rif x then\r\relse\r\rend");
    EXPECT_EQ(items[2], "repeat ... until x=\rrepeat\r\runtil x");
    EXPECT_EQ(items[3], "while x do ... end=\rwhile x do\r\rend");
    EXPECT_EQ(items[4], "break=\rbreak");
    EXPECT_EQ(items.back(), "var Blob $$$$=\rvar Blob MyVar");
    for (const std::string& p : r.present) EXPECT_TRUE(Has(items, p)) << p;
    for (const std::string& a : r.absent) EXPECT_FALSE(Has(items, a)) << a;
  }
}

TEST_F(EditorTreesTest, ChosenItemIsInsertedIntoTheEditorFrame) {
  page->BeginPage("Script", 0, false, 3);
  {
    // A control lives for the writing of its page only.
    THTMLTreeStructure tree(page.get(), folder, nullptr, "Struct<1>", {}, false, false);
    FillStructureTree(tree, false, false);
    tree.Render();
  }
  AddTreeInsertScript(*page, "Struct<1>", "Fr\"Edit", "Text");
  const std::string out = Finish();
  // The names reach the script escaped; the key's CR as a line break.
  EXPECT_NE(out.find("WTreeInsertOn(\"Struct\\x3C1\\x3E\",\"Fr\\x22Edit\",\"Text\");"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\\nif x then\\n\\nend"), std::string::npos);
  EXPECT_EQ(out.find("Struct<1>"), std::string::npos) << out;
}

}  // namespace
