// Presence lines come from other stations. Any text leaves the store with
// its keys where they were or moved to a zone the lookup named, never
// reads past a line, and consumes only whole CR-ended lines.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminals/keys/key_box.h"
#include "terminals/keys/key_presence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TEKeyBox* box = [] {
    auto* b = new TEKeyBox(8);
    for (const char* code : {"CARD1", "CARD2", "ABC"}) b->AddKey(code, 0, false)->KeyStatus = 2;
    return b;
  }();
  for (int32_t slot = 1; slot <= box->HighWater(); ++slot) box->GetKey(slot)->PresenceTime = 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t used = ImportPresenceLines(*box, text, 100, [](std::string_view path) -> uint32_t {
    return path == "Site" ? 7u : 0u;
  });
  if (used > size || (used > 0 && text[used - 1] != '\r')) std::abort();
  for (int32_t slot = 1; slot <= box->HighWater(); ++slot) {
    const TEKeyRecord* key = box->GetKey(slot);
    if (key == nullptr) std::abort();
    if (key->PresenceZone != 0 && key->PresenceZone != 7) std::abort();
    if (key->PresenceMode > kPresenceCancelled) std::abort();
  }
  return 0;
}
