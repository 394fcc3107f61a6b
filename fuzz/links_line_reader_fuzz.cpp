// The console's line reader on arbitrary received bytes: lines stay within
// their bound, and the reader keeps no more than one line in progress.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "links/core/line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TTextLineReader reader;
  for (size_t i = 0; i < size; ++i) {
    if (reader.Feed(data[i]) && reader.Line().size() > TTextLineReader::kLineMax) std::abort();
    if (reader.Pending().size() > TTextLineReader::kLineMax) std::abort();
  }
  return 0;
}
