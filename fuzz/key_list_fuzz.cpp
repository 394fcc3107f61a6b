// Key lists arrive from uploads on the key folder's page, from structure
// files and from other stations. Whatever the text, the store keeps only
// cleaned codes, never holds more keys than its slots, and what it exports
// reads back as the same keys. The first byte picks the form (TAB or csv)
// and whether "[CLEAR]" is obeyed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminals/keys/key_box.h"
#include "terminals/keys/key_list.h"

namespace {

void CheckStore(TEKeyBox& box) {
  if (box.Count() > box.Capacity()) std::abort();
  for (int32_t slot = 1; slot <= box.HighWater(); ++slot) {
    const TEKeyRecord* key = box.GetKey(slot);
    if (key == nullptr) continue;
    if (key->Code.size() > 31 || key->Label.size() > 31 || key->KeyPIN.size() > 31) std::abort();
    if (key->Code != CleanKeyCode(key->Code)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TKeyImportOptions in;
  in.Semicolon = (data[0] & 1) != 0;
  in.AllowClear = (data[0] & 2) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  TEKeyBox box(32);
  ImportKeyList(box, text, in);
  CheckStore(box);
  TKeyListOptions out;
  out.Semicolon = in.Semicolon;
  out.WithPins = true;
  const std::string first = ExportKeyList(box, out);
  TEKeyBox again(32);
  // Read back as the structure reads it: a key CLEAR is a key there.
  TKeyImportOptions back = in;
  back.AllowClear = false;
  ImportKeyList(again, first, back);
  CheckStore(again);
  if (ExportKeyList(again, out) != first) std::abort();
  return 0;
}
