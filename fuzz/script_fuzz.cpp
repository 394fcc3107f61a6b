// Scripts: arbitrary bytes compiled as a task, a routine and a display
// script, run, and listed. Compilation must take any text, every run must
// end within its budget (the clock moves 1 ms at each reading, so a slice
// is about ten instructions and a budget about 5000), and the listing must
// be written whatever the pack holds. Runs are trial runs: the functions
// that act give their defaults.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "logic/formula/function_table.h"
#include "logic/formula/script.h"
#include "tree/core/root.h"
#include "tree/values/values_registry.h"
#include "tree/values/variables.h"

namespace {

class TSteppingClock : public TClockSource {
 public:
  THostClockReading Read() override {
    base_.Advance(1);
    return base_.Read();
  }

 private:
  TManualClockSource base_;
};

struct TWorld {
  TSteppingClock clock;
  TNodRootPtr root;
  TNod* owner = nullptr;
};

TWorld& World() {
  static TWorld w = [] {
    TWorld world;
    RegisterTreeValuesClasses();
    RegisterAllEvalFunctions();
    world.root = TNodRoot::CreateRoot();
    world.owner = world.root->AddChild(TNodVarDouble::StaticClass(), "A", false);
    world.root->AddChild(TNodVarString::StaticClass(), "S", false)->SetText("1,5 text");
    return world;
  }();
  return w;
}

void Exercise(TScript& script, std::string_view text, bool task) {
  script.Compile(text);
  if (task) {
    for (int i = 0; i < 3; ++i) script.RunTaskStep(kEvalTrial);
  } else {
    script.RunEvent(6, kEvalTrial);
  }
  TBuffer listing;
  script.WriteSource(listing, true, true, "/i.gif");
  script.WriteSource(listing, false, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TWorld& w = World();
  KernelClock().SetSource(&w.clock);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    TScript task(w.owner, kCtxSetFormula, false, false);
    Exercise(task, text, true);
  }
  TScript routine(w.owner, kCtxSetFormula, true, true);
  Exercise(routine, text, false);
  TScript display(w.owner, kCtxSetDisplay, true, false);
  Exercise(display, text, false);
  return 0;
}
