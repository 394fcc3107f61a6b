// Event frames come from the terminal's side of the network: the parse must
// stay inside what came, keep entered texts to 31 characters, and take each
// slot at most once.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "terminals/graphic/vui_display.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TVUIDisplaySender display(kVUIWidth, kVUIHeight, nullptr);
  display.Parse(std::span<const uint8_t>(data, size));
  std::string text;
  if (display.TakeText(text)) Check(text.size() <= kVUIEntryMax);
  Check(!display.TakeText(text));
  TVUIIdent ident;
  if (display.TakeIdent(ident)) Check(ident.Release.size() <= 31);
  uint8_t key = 0;
  display.TakeKey(key);
  Check(!display.TakeKey(key));
  return 0;
}
