// Arbitrary requests to the browser interface's own pages: the GUI node's
// frameset and frames, the menu bar, a menu entry's panel, the styles
// folder and a style editor. The input gives the page argument (2 bytes),
// the page (1 byte), then the URL query up to the first line feed and the
// posted body (after the session's token).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "tree/core/root.h"
#include "web/gui/gui_menu.h"
#include "web/gui/gui_node.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"

namespace {

struct TTree {
  TTree() {
    RegisterWebStyleClasses();
    root = TNodRoot::CreateRoot();
    TNod* brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
    gui = brix->AddChild(TNodGUI::StaticClass(), "GUI", false);
    styles = brix->AddChild(TNodFolderWebStyle::StaticClass(), "Styles", false);
    root->ApplyAction(kActStart);
    RegisterGUIMenuItem(0x0100, 1, 0, 3054, styles, 0, false, nullptr);
    RegisterGUIMenuItem(0x0100, 1, 1, 3054, root.get(), -1, true, nullptr);
    SetWebSessionStore(&store);
  }
  TFuzzTokenStore store;
  TNodRootPtr root;
  TNod* gui = nullptr;
  TNod* styles = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TTree tree;
  if (size < 3) return 0;
  const int32_t arg = int16_t(data[0] | data[1] << 8);
  const int which = data[2] % 5;
  std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  const size_t lf = rest.find('\n');
  const std::string_view query = rest.substr(0, lf);
  const std::string_view body = lf == std::string_view::npos ? "" : rest.substr(lf + 1);

  // Keep the styles folder small across runs; one style at least.
  while (tree.styles->CountChildren() > 20) TNod::Free(tree.styles->ChildAt(1));
  if (tree.styles->CountChildren() == 0)
    tree.styles->AddChild(TNodWebStyle::StaticClass(), "S1", true);

  THTMLBuffer page;
  StartTokenedPost(page, tree.root.get());
  page.UserExpert = (data[2] & 0x80) != 0;
  page.NoMenu = (data[2] & 0x40) != 0;
  page.SScreen = (data[2] & 0x20) != 0;
  page.QueryText = NormalizeQueryText(query);
  page.AppendBytes(body.data(), uint32_t(body.size()));
  page.ScanRequest();
  TNod* node = nullptr;
  switch (which) {
    case 0: node = tree.gui; break;
    case 1: node = GUIMenuFolder(); break;
    case 2: node = GUIMenuItemById(0x0101 + (data[1] & 1)); break;
    case 3: node = tree.styles; break;
    default: node = tree.styles->ChildAt(1); break;
  }
  if (node != nullptr) {
    page.Arg = arg;
    page.PageNode = node;
    page.FormNode = node;
    node->HtmlPage(page);
    page.EndPage();
  }
  ClearScriptSlots();
  return 0;
}
