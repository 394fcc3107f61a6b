/*
 * Adds analog and digital points in turn to the folder the base constructor made, and runs the
 * tree.
 */
#include "bench/support/bench_grid_station.h"

#include "kernel/lib/number_text.h"
#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"

TGridBenchStation::TGridBenchStation() {
  AttribSetFill(all);
  for (int i = 0; i < kPoints; ++i) {
    const TNodClass& cls =
        i % 2 == 0 ? TNodRessAnalog::StaticClass() : TNodRessDigital::StaticClass();
    TNod* node = TNod::Create(cls, "R" + IntToTextPadded(i + 1, 5), folder);
    node->ApplyAction(kActStart);
    auto* r = NodCast<TNodRess>(node);
    r->GroupProperty()->StoreSet(all);
    TVODRecord title;
    // 7919 shares no factor with 10,000, so each number comes once: i = 1 gives 7919, i = 2 gives
    // 5838.
    MakeValueString(title, "Point " + IntToText((i * 7919) % kPoints));
    r->PropertyNode(kRessPropTitle)->SetValue(title);
  }
  for (int i = 0; i < 400; ++i) Pass();
  SetWebSessionStore(&store);
}
