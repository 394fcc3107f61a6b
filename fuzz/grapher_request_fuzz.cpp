// The grapher's request readers: arbitrary bytes as a posted JSON block
// (the well-formedness check that guards what is stored), as a data id, and
// as a posted point of the point-graph control.
#include <cstdint>
#include <string>
#include <string_view>

#include "trends/graphs/grapher_service.h"
#include "trends/graphs/html_graph.h"
#include "kernel/lib/json_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  JsonTextValid(text);
  JsonTextValid(text, 4, 64);
  (void)GrapherTracePath(text);
  double x = 0, y = 0;
  GraphPointFromText(text.substr(0, 255), x, y);
  (void)GraphTextArg(text);
  return 0;
}
