// The pins the scripted resources declare on themselves.
#pragma once

#include <cstdint>

#include "tree/core/node.h"
#include "tree/values/pins.h"

// Pin `index` of class P named by a dictionary text, enabled, not public, at
// a row of the page.
template <class P>
P* ScriptedPin(TNod* owner, int32_t index, uint32_t text, int16_t row) {
  return NodCast<P>(NodDeclarePin(owner, index, P::StaticClass(), text, false, true, row));
}
