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

#include "fuzz/page_post_support.h"
#include "links/core/links_registry.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"
#include "web/pages/com_net_pages.h"
#include "web/pages/net_pages.h"

namespace {

constexpr const char* kLines[] = {"-|9600|None|8|1", "COM2|19200|Even|7|2|RS485",
                                  "/dev/ttyUSB0|115200", "PIPE1"};

void RegisterClasses() {
  RegisterLinksCoreClasses();
  RegisterLinksSerialClasses();
  RegisterNetPages();
  RegisterComNetPages();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static page_post_fuzz::TLinkPageSetup setup(&RegisterClasses);
  if (size == 0) return 0;
  TNodRootPtr root = TNodRoot::CreateRoot();
  auto* net = NodCast<TNodNetCom>(root->AddChild(TNodNetCom::StaticClass(), "LINE", false));
  root->ApplyAction(kActStart);
  net->SetChildText(kComPropFormat, kLines[(data[0] >> 4) % 4]);
  {
    THTMLBuffer page;
    const int32_t tabs[] = {kNetTabMain, kNetTabConnections, kNetTabFirstConnexion};
    page_post_fuzz::BeginPost(page, *root, *net, tabs[data[0] % 3]);
    page_post_fuzz::PostBody(page, data + 1, size - 1);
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
