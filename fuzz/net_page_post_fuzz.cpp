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

#include "fuzz/page_post_support.h"
#include "links/core/connexion.h"
#include "links/core/links_registry.h"
#include "links/core/net_ip.h"
#include "web/pages/net_pages.h"

namespace {

void RegisterClasses() {
  RegisterLinksCoreClasses();
  RegisterNetPages();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static page_post_fuzz::TLinkPageSetup setup(&RegisterClasses);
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
    page_post_fuzz::BeginPost(page, *root, *ip, data[0] % 12);
    if (data[0] & 0x80) page.QueryText = "ITEM=%3AIP.Web";
    if (data[0] & 0x40) page.Net = ip;
    page_post_fuzz::PostBody(page, data + 1, size - 1);
    WriteNetPage(*ip, page);
    page.EndPage();
    page.FreeControls();
  }
  ClearScriptSlots();
  root.reset();
  setup.loop->DrainDeferred();
  return 0;
}
