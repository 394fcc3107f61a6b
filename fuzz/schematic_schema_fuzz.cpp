// The schematic page reads the drawing a browser posts ("<SCV>" ... ).
// The reader must stay within its input, give either a whole drawing or
// nothing, and a drawing it gives must be read the same from any text that
// holds it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "synoptics/editor/schema_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<TSchemaObject> objects;
  std::string why;
  const bool ok = ParseSchemaText(text, objects, why);
  if (!ok && (!objects.empty() || why.empty())) std::abort();
  if (ok) {
    for (const TSchemaObject& o : objects) {
      if (o.Id.empty() || o.Id.size() > 255 || o.Pins.size() > 78) std::abort();
      for (const TSchemaPin& p : o.Pins)
        if (p.Id.empty() || p.Label.size() > 255) std::abort();
    }
    // The same drawing inside a form body reads the same.
    std::vector<TSchemaObject> again;
    if (!ParseSchemaText("Blob=" + std::string(text) + "&BP_12=", again, why) ||
        again.size() != objects.size())
      std::abort();
  }
  const std::string decoded = UrlDecodeForm(text);
  if (decoded.size() > size) std::abort();
  return 0;
}
