// The transfer law's curve: arbitrary bytes taken as a curve text (up to the
// first line end), then as edits of the table and the graph, one a line:
// point number, column (1 used, 2 x, 3 y) and value. Whatever comes, the
// used points keep strictly increasing x, their y stays within the limits,
// and the curve's text stays within 255 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/number_text.h"
#include "logic/computed/transfer_curve.h"

namespace {

constexpr double kMin = -10;
constexpr double kMax = 20;

void Check(const TTransferCurve& curve) {
  bool any = false;
  double last = 0;
  for (const TCurvePoint& p : curve.Points) {
    if (!p.Used) continue;
    if (any && !(p.X > last)) std::abort();
    if (!(p.Y >= kMin && p.Y <= kMax)) std::abort();
    last = p.X;
    any = true;
  }
  if (FormatTransferCurve(curve).size() > 255) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t end = text.find('\n');
  TTransferCurve curve = ParseTransferCurve(text.substr(0, end), kMin, kMax);
  Check(curve);
  Check(ParseTransferCurve(FormatTransferCurve(curve), kMin, kMax));
  if (end == std::string_view::npos) return 0;
  text.remove_prefix(end + 1);
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (line.size() < 3) continue;
    // Point 1..10 as the table and the graph pick it.
    const int n = 1 + (uint8_t(line[0]) % TTransferCurve::kPoints);
    const std::string_view value = line.substr(2);
    switch (uint8_t(line[1]) % 3) {
      case 0:
        CurveSetUsed(curve, n, TextToBoolLoose(value));
        break;
      case 1:
        CurveSetX(curve, n, TextToFloatLoose(value));
        break;
      default:
        CurveSetY(curve, n, TextToFloatLoose(value), kMin, kMax);
        break;
    }
    Check(curve);
  }
  return 0;
}
