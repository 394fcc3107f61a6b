// The action schedule's import: arbitrary bytes taken as the TAB-separated
// action list. A text is stored whole or not at all; every stored record
// keeps the list in increasing order of moment with texts of at most 31
// characters, and the export reads back to the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "logic/computed/jpeg_check.h"
#include "logic/computed/planning_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TPlanningList list;
  list.Store({1000, "Kept=1"});
  const TPlanningImport result = list.Import(text);
  if (!result.Ok() && list.Count() != 1) std::abort();
  TPlanningRecord previous, record;
  for (uint32_t n = 1; n <= list.Count(); ++n) {
    if (!list.Item(n, record) || record.Text.size() > kPlanningTextMax) std::abort();
    if (n > 1 && record.Moment <= previous.Moment) std::abort();
    previous = record;
  }
  TPlanningList copy;
  if (!copy.Import(list.ExportText()).Ok() || copy.ExportText() != list.ExportText()) std::abort();
  // The photo recorder's check walks the same bytes as a picture.
  (void)IsJpegPicture({data, size});
  return 0;
}
