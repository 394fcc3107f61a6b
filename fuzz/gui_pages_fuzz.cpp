// Arbitrary requests to the browser interface's own pages: the GUI node's
// frameset and frames, the menu bar, a menu entry's panel, the styles
// folder and a style editor. The input gives the page argument (2 bytes),
// the page (1 byte), then the URL query up to the first line feed and the
// posted body (after the session's token).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tree/core/root.h"
#include "web/gui/gui_menu.h"
#include "web/gui/gui_node.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"

namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

struct TTokenStore : TWebSessionStore {
  uint32_t OpenSession(TNodUser*) override { return 0; }
  bool EndSession(uint32_t) override { return false; }
  TNod* SessionOwner(uint32_t) const override { return nullptr; }
  int32_t SessionCreatedAt(uint32_t) const override { return 0; }
  bool HasSessionVar(uint32_t, std::string_view) const override { return false; }
  bool SetSessionVar(uint32_t, std::string_view, std::string_view) override { return false; }
  bool GetSessionVar(uint32_t, std::string_view, std::string&) const override { return false; }
  bool DeleteSessionVar(uint32_t, std::string_view) override { return false; }
  std::string SessionToken(uint32_t id) const override { return id == 1 ? kToken : ""; }
};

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
  TTokenStore store;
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
  SetCurrentPageBuffer(&page);
  page.ServedRoot = tree.root.get();
  page.SessionId = 1;
  page.UserLevel = 4;
  page.UserExpert = (data[2] & 0x80) != 0;
  page.NoMenu = (data[2] & 0x40) != 0;
  page.SScreen = (data[2] & 0x20) != 0;
  page.Method = kHttpPost;
  page.QueryText = NormalizeQueryText(query);
  page.WriteMarkup("VTOK=" + std::string(kToken) + "&");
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
  SetCurrentPageBuffer(nullptr);
  ClearScriptSlots();
  return 0;
}
