// Loose number reading takes texts from pages, protocol lines and settings.
// Every reader must stay within its input, never trap, and give values that
// the writers can turn back into short texts.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const double loose = TextToFloatLoose(text);
  if (std::isnan(loose)) std::abort();
  const double raw = TextToFloatRaw(text);
  if (std::isnan(raw)) std::abort();
  if (FloatToTextTrim(loose).size() > 31 || FloatToTextDec(15, raw).size() > 31) std::abort();

  // A value the station wrote reads back to itself within its 14 digits.
  const std::string written = FloatToTextTrim(loose);
  const double again = TextToFloatLoose(written);
  const double tolerance = std::max(1e-8, std::fabs(loose) * 1e-13);
  if (std::fabs(loose) < 1e14 && std::fabs(again - loose) > tolerance) std::abort();

  // The whole-number fast path agrees with the float way it stands for.
  const int32_t i = TextToIntLoose(text);
  if (!text.empty() && i != FloatToIntSat(loose)) std::abort();
  if (TextToIntLoose(IntToText(i)) != i) std::abort();
  (void)TextToInt64Loose(text);
  bool b = false;
  (void)TextToBoolStrict(text, b);
  (void)TextToBoolLoose(text);
  (void)DigitsToInt(text);
  (void)HexTextToInt(text);
  (void)HexTextToInt64(text);
  (void)HexPairToByte(text);
  (void)BinTextToInt(text);
  const uint32_t serial = TextToSerial(text);
  if (IsValidRef(serial) && TextToSerial(SerialToText(serial)) != serial) std::abort();

  // Field, word and path helpers over the same outside text.
  (void)StrField(text, 3, '|');
  (void)StrSetField(text, 4, '|', "x");
  (void)StrWord(text, 2);
  TCaretArgs args;
  args[0] = std::string(text.substr(0, 40));
  if (ExpandCaretText(text, args).size() > 255) std::abort();
  if (UrlToNodPath(text).size() > 127) std::abort();
  return 0;
}
