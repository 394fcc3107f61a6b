// Prepares a station directory's stored tree before the program starts on
// it: the station tree is built in this process, changed, and saved the way
// a user quitting with a save does.
#pragma once

#include <functional>
#include <memory>

#include "kernel/host/host_loop.h"
#include "links/core/link_runtime.h"
#include "station/station_test_fixture.h"
#include "tests/system/station/station_process.h"

namespace station_system {

// Builds the station tree on the directory (its settings already stored),
// runs edit on its root and quits with a save. False when there is no
// root, edit fails or the window does not close.
inline bool EditSavedTree(const TStationDir& dir, const std::function<bool(TNodRoot&)>& edit) {
  RegisterStationClasses();
  TManualClockSource clock;
  KernelClock().SetSource(&clock);
  ClockInit();
  ClockTick();
  bool ok = false;
  // The LAN opens its connections on a loop of its own here (they close
  // with the tree), so that the saved tree holds sound links.
  std::unique_ptr<THostLoop> loop = THostLoop::Create();
  SetLinkHostLoop(loop.get());
  {
    THardPtr<THard_RB417> hard = KernelStart<THard_RB417>(dir.Dir() + "/");
    station_test::TFakeHost host;
    TMainFiche window(host);
    window.FormCreate();
    window.FormShow();
    auto tick = [&]() {
      clock.Advance(10);
      window.DoTimer();
    };
    for (int i = 0; i < 5; ++i) tick();
    TNodRoot* root = window.Root();
    ok = root != nullptr && edit(*root);
    host.answers = {true, true};  // quit, save
    window.Close();
    for (int i = 0; i < 20000 && !window.Closed(); ++i) tick();
    ok = ok && window.Closed();
  }
  SetLinkHostLoop(nullptr);
  CancelStationRestart();
  ClearKernelRunning();
  KernelClock().SetSource(nullptr);
  return ok;
}

}  // namespace station_system
