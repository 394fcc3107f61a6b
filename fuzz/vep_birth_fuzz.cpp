// The birth text of a VID's ARG decides who a caller is. Whatever text is
// accepted must name a unit (neither 0 nor all ones), carry a clear flag bit
// 24, and be one the station could have written: scrambled again with the
// same random byte pair, it gives the same 124 hexadecimal digits.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "services/codes/birth_record.h"
#include "services/vep/vep_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  const std::string_view arg(reinterpret_cast<const char*>(data), size);
  TVepBirth birth;
  if (!VepReadBirth(arg, birth)) return 0;
  if (birth.VID == 0 || birth.VID == 0xFFFFFFFFu || arg.size() != 2 * kBirthTextSize) std::abort();

  TBuffer bytes;
  if (!bytes.SetStr(arg) || !bytes.HexDecode() || bytes.Count() != kBirthTextSize) std::abort();
  const auto* text = reinterpret_cast<const uint8_t*>(bytes.View().data());
  TBirthRecord record{};
  if (!BirthUnscramble(record, {text, kBirthTextSize})) std::abort();
  if (BirthUnitId(record) != birth.VID || BirthAccount(record) != birth.VAC ||
      (BirthFlags(record) & (1u << 24)) != 0) {
    std::abort();
  }
  const TBirthText again = BirthScramble(record, static_cast<uint16_t>((text[0] << 8) | text[11]));
  if (!std::equal(again.begin(), again.end(), text)) std::abort();
  return 0;
}
