// Radio bodies, forwarded records and controller blocks come from meters
// nobody controls. Whatever the bytes and the key, the readers stay within
// the data: the decryptions change only bytes past the header they leave,
// and the field decoders hand on records no longer than their source.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "meters/mbus/mbus_radio.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  const std::string key(reinterpret_cast<const char*>(data), 8);
  const std::vector<uint8_t> input(data + 8, data + size);
  const TMBusRadioSender sender{uint16_t(input[0] | input[0] << 8), input[0], 7, 0x12345678, double(input[0]) * 1e6};

  std::vector<uint8_t> body = input;
  std::string tried = key;
  const EMBusRadioMode mode = MBusRadioDecryptTryKeys(body, sender, tried);
  Check(body.size() == input.size());
  for (size_t i = 0; i < std::min<size_t>(5, body.size()); ++i) Check(body[i] == input[i]);
  if (mode == EMBusRadioMode::None) Check(tried == key);
  auto bounded = [&input](int, const MBusRecord& r) { Check(r.value.size() <= input.size()); };
  MBusDecodeRadioCiBlock(body, 1, bounded);
  MBusDecodeControllerBlock(input, 1, [&input](int, const MBusRecord& r, bool) { Check(r.value.size() <= input.size()); });

  std::vector<uint8_t> forwarded = input;
  MBusRadioFrameKind(forwarded);
  MBusDecryptForwarded(forwarded, key);
  Check(forwarded.size() == input.size());
  for (size_t i = 0; i < std::min<size_t>(18, forwarded.size()); ++i) Check(forwarded[i] == input[i]);
  return 0;
}
