// Requests to the VidUZ server from a peer: each input line is framed as a
// request and handed to an answering socket (logged in as an administrator
// first, so that every command of the table is reached), then the raw input
// itself arrives as bytes. Whatever comes, the server answers within its
// bounds, and a socket that gives up is opened again.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/host/host_loop.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "remote/viduz/viduz_driver.h"
#include "remote/viduz/viduz_frame.h"
#include "remote/viduz/viduz_server.h"
#include "remote/viduz/viduz_test_support.h"
#include "tree/core/root.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/users/users_test_tree.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct TStation {
  TStation() {
    RegisterLinksCoreClasses();
    users_test::RegisterAll();
    RegisterVidUZProtocols();
    InstallVidUZServer();
    KernelClock().SetSource(&clock);
    ClockTick();
    loop = THostLoop::Create();
    SetLinkHostLoop(loop.get());
    root = TNodRoot::CreateRoot();
    root->RunTasks();
    auto* users =
        NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    TNodUser* admin = users->GetOrCreateUser("fz", kUserLevelAdministrator, false);
    admin->SetPassword("fz-Pw1");
    net = static_cast<viduz_test::TVidUZTestNet*>(
        root->AddChild(viduz_test::TVidUZTestNet::StaticClass(), "VNet", true));
    net->SetBoolean(true);
    cnx = static_cast<viduz_test::TVidUZTestConnexion*>(
        net->AddChild(viduz_test::TVidUZTestConnexion::StaticClass(), "VZ", true));
    cnx->Setup(false, 2, ":", "", "", kProtocolVidUZNumber, kCnxModeCustomer);
    cnx->SetChildText(kCnxPropProtocolMode, "2");
    cnx->SetBoolean(true);
    Pass();
  }
  void Pass() {
    clock.Advance(10);
    ClockTick();
    root->RunTasks();
    loop->DrainDeferred();
  }
  // The channel of a live session, opened again when the last one ended.
  viduz_test::TVidUZTestCv* Channel() {
    if (cnx->Session() == nullptr) {
      net->cv = nullptr;
      cnx->SetStatus(kNetStart);
      Pass();
    }
    return cnx->Session() != nullptr ? net->cv : nullptr;
  }
  void Request(std::string_view payload) {
    viduz_test::TVidUZTestCv* cv = Channel();
    if (cv == nullptr) return;
    TBuffer b;
    b.SetStr(payload);
    TVidUZFraming f;
    f.WakeUp = true;
    VidUZFrameLine(b, f);
    cv->Feed(b.View());
    Pass();
    Check(cv->sent.size() < 4u * 1024 * 1024);
    cv->sent.clear();
  }

  TManualClockSource clock;
  std::unique_ptr<THostLoop> loop;
  TNodRootPtr root;
  viduz_test::TVidUZTestNet* net = nullptr;
  viduz_test::TVidUZTestConnexion* cnx = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  static TStation station;
  station.Request("ACCES\tfz:fz-Pw1");
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string line(input.substr(start, end - start));
    for (char& c : line) {
      if (c == '|') c = '\t';
    }
    if (!line.empty()) station.Request(line);
    start = end + 1;
  }
  if (viduz_test::TVidUZTestCv* cv = station.Channel()) {
    cv->Feed(input);
    station.Pass();
    cv->sent.clear();
  }
  return 0;
}
