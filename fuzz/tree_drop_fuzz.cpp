// Arbitrary bytes as the posted value of a tree's hidden input: a drop
// "<dragged>^<target>" applied by a tokened POST (any paths, inside, above
// or beside the served root), and the same bytes as captions, links and
// keys of a tree whose item text and script call are then written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/lib/buffer.h"
#include "tree/core/root.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/html_tree.h"

namespace {

struct TTree : TFuzzPageTree {
  TTree() {
    served = root->AddChild(TNodFolder::StaticClass(), "F", false);
    TNod* a = served->AddChild(TNodFolder::StaticClass(), "A", false);
    a->AddChild(TNodFolder::StaticClass(), "B", false);
    served->AddChild(TNodFolder::StaticClass(), "C", false);
    root->AddChild(TNodFolder::StaticClass(), "Beside", false);
    Start();
  }
  TNod* served = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TTree tree;
  const std::string text(reinterpret_cast<const char*>(data), size);
  THTMLBuffer page;
  StartTokenedPost(page, tree.served);
  page.PageNode = tree.served;
  page.CanEdit = true;
  TreeDropMoveNod(page, text);
  (void)TreeDropNewPath(text);
  page.TBuffer::Clear();
  {
    THTMLTree* t = new THTMLTree(&page, tree.served, nullptr, text.substr(0, 40), text, true, true);
    t->KeyPrefix = text.substr(0, 15);
    t->ContextMenuScript = "'x'";
    TTreeItem* top = t->AddNodTree(nullptr, tree.served, false, 0, TNod::StaticClass());
    TTreeItem* item = t->AddItem(top, text, text, uint32_t(size), true, false, text, uint8_t(size));
    t->AddItem(item, text.substr(size / 2), {}, 0, false, true, text.substr(0, size / 3), 0);
    t->SortItems(nullptr, true);
    t->Render();
  }
  page.FreeControls();
  return 0;
}
