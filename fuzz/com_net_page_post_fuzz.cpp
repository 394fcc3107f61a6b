// Arbitrary bytes as the posted body of a COM network's page, after the
// session's token: the first byte picks the tab (main, connection list, the
// connection's tab) and the line the network starts with; the rest is the
// body (the line's lists post into its Format: whole link texts and edit
// codes, and any other path or command), then the page written from what
// was applied. A fresh tree for every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "kernel/host/host_loop.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"
#include "tree/core/root.h"
#include "web/pages/com_net_pages.h"
#include "web/pages/net_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/token_store_test_support.h"

namespace {

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
constexpr const char* kLines[] = {"-|9600|None|8|1", "COM2|19200|Even|7|2|RS485",
                                  "/dev/ttyUSB0|115200", "PIPE1"};

struct TTokenStore : page_test::TTokenStore {
  TTokenStore() : page_test::TTokenStore(1, kToken) {}
};

struct TSetup {
  TSetup() {
    RegisterLinksCoreClasses();
    RegisterLinksSerialClasses();
    RegisterNetPages();
    RegisterComNetPages();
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
  auto* net = NodCast<TNodNetCom>(root->AddChild(TNodNetCom::StaticClass(), "LINE", false));
  root->ApplyAction(kActStart);
  net->SetChildText(kComPropFormat, kLines[(data[0] >> 4) % 4]);
  {
    THTMLBuffer page;
    page.ServedRoot = root.get();
    page.SessionId = 1;
    page.UserLevel = 4;
    page.CanEdit = true;
    page.Method = kHttpPost;
    const int32_t tabs[] = {kNetTabMain, kNetTabConnections, kNetTabFirstConnexion};
    page.Arg = tabs[data[0] % 3];
    page.PageNode = net;
    page.WriteMarkup("VTOK=" + std::string(kToken) + "&");
    page.AppendBytes(data + 1, uint32_t(size - 1));
    page.ScanRequest();
    WriteNetPage(*net, page);
    page.EndPage();
    page.FreeControls();
  }
  // Whatever was posted, the line reads back in range.
  const TSerialSpec& s = net->Settings();
  if (s.BaudCode > kBaudCodeMax || s.Parity > kParitySpace || s.PortName.size() > 15)
    std::abort();
  root.reset();
  setup.loop->DrainDeferred();
  return 0;
}
