// Arbitrary bytes as the posted body of a network page, after the session's
// token: the first byte picks the tab (main, connection list, connection
// tabs, one past the last) and whether ITEM names the connection; the rest
// is the body (commands add, delete, reset, the protocol's option, posted
// values of any path, the password), then the page written from what was
// applied. A fresh tree for every input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/host/host_loop.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_ip.h"
#include "tree/core/root.h"
#include "web/pages/net_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/token_store_test_support.h"

namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

struct TTokenStore : page_test::TTokenStore {
  TTokenStore() : page_test::TTokenStore(1, kToken) {}
};

struct TSetup {
  TSetup() {
    RegisterLinksCoreClasses();
    RegisterNetPages();
    loop = THostLoop::Create();
    SetLinkHostLoop(loop.get());
    SetWebSessionStore(&store);
  }
  TTokenStore store;
  std::unique_ptr<THostLoop> loop;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSetup setup;
  if (size == 0) return 0;
  TNodRootPtr root = TNodRoot::CreateRoot();
  auto* ip = NodCast<TNodNetIP>(root->AddChild(TNodNetIP::StaticClass(), "IP", false));
  auto* web =
      NodCast<TNodConnexionTCP>(ip->AddChild(TNodConnexionTCP::StaticClass(), "Web", false));
  ip->AddChild(TNodConnexionTCP::StaticClass(), "Two", false);
  root->ApplyAction(kActStart);
  web->Setup(false, 2, {}, {}, {}, 1, 1);
  {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.SessionId = 1;
    page.UserLevel = 4;
    page.CanEdit = true;
    page.Method = kHttpPost;
    page.Arg = data[0] % 12;
    if (data[0] & 0x80) page.QueryText = "ITEM=%3AIP.Web";
    if (data[0] & 0x40) page.Net = ip;
    page.PageNode = ip;
    page.WriteMarkup("VTOK=" + std::string(kToken) + "&");
    page.AppendBytes(data + 1, uint32_t(size - 1));
    page.ScanRequest();
    WriteNetPage(*ip, page);
    page.EndPage();
    page.FreeControls();
  }
  ClearScriptSlots();
  root.reset();
  setup.loop->DrainDeferred();
  return 0;
}
