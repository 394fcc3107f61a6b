// The text console's input: a logged-in session fed arbitrary received
// bytes (commands, history keys, text and binary downloads, TELNET
// negotiation), polled as its session would poll it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/console/monitor.h"
#include "kernel/lib/clock.h"
#include "tree/core/root.h"
#include "tree/users/user_folder.h"
#include "tree/users/user.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"

namespace {

// Built once and kept for the whole run, so tree changes and clock time carry over from one input
// to the next. The clock is declared before the root and so outlives it on destruction.
struct TSetup {
  TSetup() {
    RegisterTypedPropertyClasses();
    RegisterVariableClasses();
    RegisterUserClasses();
    KernelClock().SetSource(&clock);
    ClockTick();
    root = TNodRoot::CreateRoot();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false);
    root->AddChild(TNodVarString::StaticClass(), "Txt", false);
    root->ApplyAction(kActStart);
    clock.Advance(2000);
    ClockTick();
  }
  TManualClockSource clock;
  TNodRootPtr root;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSetup setup;
  size_t printed = 0;
  // Output is only counted, never compared; the counter is declared first because the callback
  // holds a reference to it.
  TMonitor console([&printed](std::string_view text) { printed += text.size(); },
                   setup.root.get());
  console.Poll();
  for (char c : std::string_view("Admin\r.\r")) console.KeyIn(uint8_t(c));
  for (size_t i = 0; i < size; ++i) {
    console.KeyIn(data[i]);
    // Time moves only here and in the closing loop: 70 bytes give polls after the 32nd and 64th,
    // leaving six for the closing rounds.
    if (i % 32 == 31) {
      setup.clock.Advance(40);
      ClockTick();
      console.Poll();
    }
  }
  // Inputs under 32 bytes get their only polls after the log-in here.
  for (int i = 0; i < 4; ++i) {
    setup.clock.Advance(40);
    ClockTick();
    console.Poll();
  }
  return 0;
}
