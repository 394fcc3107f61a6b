// Arbitrary bytes as what a grid page reads from outside: the first line is
// the URL query (page key, sort order, filter value, window size), the second
// the posted body (search text), the rest the rows' filter texts, one per
// line. The grid is made, prepared and rendered; the same bytes are also
// parsed as a grid preference's value text and posted to its editor.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tree/core/root.h"
#include "web/controls/grid_pref.h"
#include "web/controls/grid_test_support.h"
#include "web/toolkit/html_buffer.h"

namespace {

using namespace grid_test;

class TFuzzPref : public TNodPropGridPref {
  BRIXY_NOD_CLASS(TFuzzPref)

 public:
  void Action(int action) override {
    TNodPropGridPref::Action(action);
    if (action != kActCreate) return;
    SetPrefCatalogue(6);
    SetPrefSlots(4);
  }
  std::string PrefColumnKey(int n) const override {
    return n >= 1 && n <= 5 ? "c" + std::to_string(n) : std::string();
  }
  uint32_t PrefColumnCaption(int n) const override { return n >= 1 && n <= 5 ? 23449 : 0; }

 protected:
  TFuzzPref() = default;
};
BRIXY_NOD_CLASS_DEFINE(TFuzzPref, TNodPropGridPref)

struct TFuzzTree {
  TNodRootPtr root;
  TNod* folder = nullptr;
  TNodPropGridPref* pref = nullptr;
  TMemorySessionStore store;
};

TFuzzTree& Tree() {
  static TFuzzTree tree;
  if (!tree.root) {
    tree.root = TNodRoot::CreateRoot();
    tree.folder = tree.root->AddChild(TNodFolder::StaticClass(), "Lists", false);
    tree.pref = static_cast<TNodPropGridPref*>(
        tree.folder->AddChild(TFuzzPref::StaticClass(), "Pref", false));
    tree.root->RunTasks();
    SetWebSessionStore(&tree.store);
  }
  return tree;
}

std::string_view Line(std::string_view& text) {
  const size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzTree& tree = Tree();
  tree.store.vars.clear();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view query = Line(text);
  const std::string_view body = Line(text);
  std::vector<TRow> rows;
  for (int i = 0; !text.empty() && i < 200; ++i) rows.push_back({"R", i, std::string(Line(text))});

  THTMLBuffer page;
  page.SessionId = 1;
  page.ServedRoot = tree.root.get();
  page.PageNode = tree.folder;
  page.QueryText = NormalizeQueryText(query);
  page.WriteMarkup(body);
  page.Method = kHttpPost;
  page.ScanRequest();
  {
    // A query naming this grid's keys: the same control id every time.
    TRowGrid grid(&page, tree.folder, &rows, 0, 0, kFieldGroup);
    grid.EnableSearch();
    grid.Prepare();
    page.Clear();
    page.BeginPage("Lists", 18, false, 3);
    grid.Render();
  }
  page.EndPage();

  page.TBuffer::Clear();
  page.WriteMarkup(body);
  page.PostValid = true;
  page.CanEdit = true;
  page.UserLevel = 4;
  tree.pref->ParseValueText(std::string(query) + std::string(body));
  tree.pref->HtmlPage(page);
  page.EndPage();
  return 0;
}
