// Legacy key records come from old structure files (a reader's KeyData, a
// user's block): any bytes read into the store leave it consistent.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminals/keys/key_box.h"
#include "terminals/keys/key_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TEKeyBox box(8);
  ImportKeyRecords(box, std::string_view(reinterpret_cast<const char*>(data), size));
  if (box.Count() > box.Capacity()) std::abort();
  int32_t in_use = 0;
  for (int32_t slot = 1; slot <= box.Capacity(); ++slot) {
    const TEKeyRecord* key = box.GetKey(slot);
    if (key == nullptr) continue;
    ++in_use;
    if (key->KeyStatus > kKeyObsolete || key->Code.size() > 31) std::abort();
  }
  if (in_use != box.Count()) std::abort();
  return 0;
}
