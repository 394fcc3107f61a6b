// The stored rows of a balance table, in the current layout or the older
// one of 50 values a row that is converted on load: any block must load or
// be refused, and a loaded table must render as text and HTML.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "energy/balances/balance.h"
#include "energy/balances/balance_html.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int kind = data[0] % kBilanPeriodCount;
  bool old = data[0] & 0x80;
  std::span<const uint8_t> block(data + 2, size - 2);
  // Bit 6: the block repeated to the exact size, so that odd values (NaN,
  // infinities, huge numbers) reach the text and HTML forms.
  std::vector<uint8_t> exact;
  if (data[0] & 0x40) {
    size_t want = old ? static_cast<size_t>(BilanRowCount(kind)) * 400 : BilanDataSize(kind);
    for (size_t i = 0; i < want; ++i) exact.push_back(block.empty() ? 0 : block[i % block.size()]);
    block = exact;
  }
  TBilanTable table(kind, "D20240101~txt");
  table.SetLastRow(data[1] * 2);
  bool loaded = old ? table.LoadData(BilanConvertOldData(block)) : table.LoadData(block);
  if (!loaded) return 0;
  static TBilan bilan = [] {
    TBilan b;
    for (int c = 1; c <= 3; ++c) b.SetColumnKind(c, 85 + c);
    b.Column(1)->SetDigits(12);
    b.Column(1)->SetDecimals(15);
    return b;
  }();
  bilan.WriteText(table, true);
  BilanHtmlTable(bilan, table);
  return 0;
}
