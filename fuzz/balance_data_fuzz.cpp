// The stored rows of a balance table as the structure file hands them over:
// first through the station's converter (files of 10.0.2.0 up to 10.0.4.0
// hold 50 values a row), then into the table node, which takes a block of
// its exact size only. A loaded table must render as text and HTML.
#include <cstddef>
#include <cstdint>

#include "energy/balances/balance.h"
#include "energy/balances/balance_html.h"
#include "energy/balances/balance_table_node.h"
#include "kernel/lib/buffer.h"
#include "station/station_tree.h"
#include "tree/core/root.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int kind = data[0] % kBilanPeriodCount;
  bool old = data[0] & 0x80;
  static TNodRootPtr root = TNodRoot::CreateRoot(ConvertOnLoad, nullptr);
  static TNodBilan* tables[kBilanPeriodCount] = {};
  if (tables[0] == nullptr)
    for (int k = 0; k < kBilanPeriodCount; ++k)
      tables[k] = NodCast<TNodBilan>(root->AddChild(BilanTableClass(k), "T" + std::to_string(k), true));
  TNodBilan* node = tables[kind];
  // Bit 6: the input repeated to the exact size of the layout, so that odd
  // values (NaN, infinities, huge numbers) reach the text and HTML forms.
  TBuffer block;
  if (data[0] & 0x40) {
    size_t want = size_t(BilanRowCount(kind)) * (old ? 400 : 160);
    for (size_t i = 0; i < want; ++i) block.AppendByte(size > 2 ? data[2 + i % (size - 2)] : 0);
  } else {
    for (size_t i = 2; i < size; ++i) block.AppendByte(data[i]);
  }
  root->SetFileVersion(0, old ? int32_t(10u << 24 | 3u << 8) : int32_t(10u << 24 | 2u << 16 | 3u << 8));
  TVODRecord none;
  ClearVODRecord(none);
  ConvertOnLoad(root.get(), none, kLoadBeforeContainer);
  TVODRecord rec;
  MakeValueBLOB(rec, &block);
  ConvertOnLoad(node->PropertyNode(kBilanPropData), rec, kLoadPass2Record);
  node->SetProperty(kBilanPropData, rec);
  ConvertOnLoad(root.get(), none, kLoadAfterContainer);
  node->Table().SetLastRow(data[1] * 2);
  static TBilan bilan = [] {
    TBilan b;
    for (int c = 1; c <= 3; ++c) b.SetColumnKind(c, 85 + c);
    b.Column(1)->SetDigits(12);
    b.Column(1)->SetDecimals(15);
    return b;
  }();
  bilan.WriteText(node->Table(), true);
  BilanHtmlTable(bilan, node->Table());
  return 0;
}
