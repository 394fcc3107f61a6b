// The station the VidUZ fuzz targets serve from: the server installed, a
// manual clock, the link loop, and a test network "VNet" whose connection
// "VZ" answers VidUZ; its channel is opened again whenever the last session
// ended.
#pragma once

#include <cstdlib>
#include <memory>

#include "kernel/host/host_loop.h"
#include "kernel/lib/clock.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "remote/viduz/viduz_driver.h"
#include "remote/viduz/viduz_server.h"
#include "remote/viduz/viduz_test_support.h"
#include "tree/core/root.h"
#include "tree/users/users_test_tree.h"

namespace viduz_fuzz {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

class TFuzzStation {
 public:
  TFuzzStation() {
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
    net = static_cast<viduz_test::TVidUZTestNet*>(
        root->AddChild(viduz_test::TVidUZTestNet::StaticClass(), "VNet", true));
    net->SetBoolean(true);
    cnx = static_cast<viduz_test::TVidUZTestConnexion*>(
        net->AddChild(viduz_test::TVidUZTestConnexion::StaticClass(), "VZ", true));
    cnx->Setup(false, 2, ":", "", "", kProtocolVidUZNumber, kCnxModeCustomer);
    cnx->SetChildText(kCnxPropProtocolMode, "2");
    cnx->SetBoolean(true);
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

  TManualClockSource clock;
  std::unique_ptr<THostLoop> loop;
  TNodRootPtr root;
  viduz_test::TVidUZTestNet* net = nullptr;
  viduz_test::TVidUZTestConnexion* cnx = nullptr;
};

}  // namespace viduz_fuzz
