// Reads arbitrary bytes as the outside texts of the codes: VCI and VAC
// identity codes, bare twelve-character codes, birth texts and the unit
// columns of record-table files. Whatever is accepted must come back the
// same when written again.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/codes/birth_record.h"
#include "services/codes/id_code.h"
#include "services/codes/id_code_constants.h"
#include "services/codes/vum_apply.h"
#include "services/codes/vum_code.h"

namespace {

bool SameUpToPrefixCase(std::string_view written, std::string_view read) {
  if (read.size() < 15) return false;
  for (size_t i = 0; i < 15; ++i) {
    char a = written[i], b = read[i];
    if (i < 3 && b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const int32_t vci = VciCodeToInt(text);
  if (vci != 0 && !SameUpToPrefixCase(IntToVciCode(vci), text)) std::abort();
  const int32_t vac = VacCodeToInt(text);
  if (vac != 0 && !SameUpToPrefixCase(IntToVacCode(vac), text)) std::abort();
  const uint32_t bare = IdCodeDecode(text, kIdCodeConstants.vci_check);
  if (bare != 0 && IdCodeEncode(bare, kIdCodeConstants.vci_check) != text) std::abort();

  TBirthRecord record{};
  if (BirthUnscramble(record, {data, size})) {
    TBirthRecord again = record;
    const TBirthText text_again = BirthScramble(again, static_cast<uint16_t>((data[0] << 8) | data[11]));
    if (!std::equal(text_again.begin(), text_again.end(), data)) std::abort();
  }

  // A unit column and the editor's posted values: the code stays well formed.
  const int32_t code = VumFromText(text);
  (void)VuseFromText(text);
  uint8_t cascade = size > 0 ? data[0] & 1 : 0;
  int32_t family = 0;
  for (int field = 0; field <= 8; ++field) {
    const int32_t next = VumApplyField(code, text, field, cascade, family);
    if (next < 0 ? next != kVumNone : (code < 0)) std::abort();
    if (next >= 0 && (next & 0xFF) != 0) std::abort();
    if (family < 0 || family > 9) std::abort();
  }
  return 0;
}
