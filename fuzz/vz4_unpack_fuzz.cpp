// Unpacks arbitrary bytes as a structure container. The first input byte
// picks the form: bit 0 set makes the rest a container whose CRC and guard
// byte are made right, so the header, tags and body behind the check are
// reached too; bits 1-2 pick the reader's encryption mode.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kernel/lib/vz4.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t form = data[0];
  const std::vector<uint8_t> bytes = ContainerBytes(data, size);
  TVZ4 c(kVZ4KeyKind, "PlainNodCrypt", uint8_t((form >> 1) & 3), 0, 0);
  if (!c.AppendBytes(bytes.data(), uint32_t(bytes.size()))) return 0;
  const std::vector<uint8_t> before(c.Data(), c.Data() + c.Count());
  std::string text;
  (void)c.GetTagText(kVZ4TagLabel, text, 63);
  const bool valid = c.Validate();
  // A check never changes the bytes.
  if (std::vector<uint8_t>(c.Data(), c.Data() + c.Count()) != before) abort();
  if (c.Unpack()) {
    (void)c.GetTagText(kVZ4TagComment, text, 255);
    TVODRecord rec;
    while (c.ReadRecord(rec)) (void)ValueAsText(rec);
    // What was unpacked packs again and comes back the same.
    c.Seek(0);
    const std::vector<uint8_t> body(c.Data(), c.Data() + c.Count());
    if (c.Mode() <= kVZ4AesSubst && c.Pack() && c.Unpack() &&
        std::vector<uint8_t>(c.Data(), c.Data() + c.Count()) != body) {
      abort();
    }
  } else if (c.Status() != kVZ4StatusOk &&
             std::vector<uint8_t>(c.Data(), c.Data() + c.Count()) != before) {
    abort();  // a refused container is left as it was
  }
  (void)valid;
  return 0;
}
