// Rewrites the label and comment of arbitrary bytes taken as a container.
// The first input byte: bit 0 set makes the CRC and guard byte right so the
// tags and body behind the check are reached; the rest of the byte sizes the
// label. A result that is handed out must open whole with the new texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/vz4.h"
#include "kernel/lib/vz4_retag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t form = data[0];
  const std::vector<uint8_t> bytes = ContainerBytes(data, size);
  TBuffer src;
  if (!src.AppendBytes(bytes.data(), uint32_t(bytes.size()))) return 0;
  const std::string label(size_t(form >> 1) % 70, 'L');
  TBuffer out;
  if (!out.AppendStr("before")) return 0;
  const TVZ4RetagResult r = VZ4RewriteTextTags(src, label, "comment", out);
  if (src.View() != std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
    abort();
  if (r != TVZ4RetagResult::kOk) {
    if (out.View() != "before") abort();
    return 0;
  }
  std::unique_ptr<TVZ4> c = CreateVZ4From(&out);
  std::string text;
  c->GetTagText(kVZ4TagLabel, text, 63);
  if (text != label || !c->Unpack()) abort();
  return 0;
}
