// File names from formulas: whatever the text, an accepted name stays
// relative and has no ".." part, and a directory name ends with "/".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "logic/formula/station_files.h"

namespace {

bool Inside(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  // With backslashes refused here, the loop below can split on "/" alone.
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
  size_t begin = 0;
  // Whole parts are compared, so "a/../b" fails at its second part while "a..b" passes. After the
  // last part begin becomes size + 1, which ends the loop.
  while (begin <= name.size()) {
    size_t end = name.find('/', begin);
    if (end == std::string::npos) end = name.size();
    if (std::string_view(name).substr(begin, end - begin) == "..") return false;
    begin = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string out;
  // An accepted file name must not be empty, whereas an accepted directory name may be.
  if (StationFileName(text, out) && (out.empty() || !Inside(out))) abort();
  if (StationDirName(text, out)) {
    if (!Inside(out) || (!out.empty() && out.back() != '/')) abort();
    SetFormulaDirectory(out);
    std::string file;
    if (StationFileName("f", file) && !Inside(file)) abort();
    // Keeps this input's directory from carrying over to the next input in the same process.
    SetFormulaDirectory("");
  }
  return 0;
}
