// The structure-file conversion of balance tables: a file of 10.0.2.0 up to
// 10.0.4.0 holds 50 values a row, cut to 20 before the rows are applied.
#include <gtest/gtest.h>

#include <cstring>

#include "energy/balances/balance_table_node.h"
#include "kernel/lib/buffer.h"
#include "station/station_tree.h"
#include "tree/core/root.h"
#include "tree/values/typed_props.h"

namespace {

constexpr uint32_t FileVersion(uint32_t major, uint32_t minor, uint32_t patch, uint32_t kind) {
  return major << 24 | minor << 16 | patch << 8 | kind;
}

// A day table's "Data" record as a file of the given version holds it:
// row e, column c (1-based) holds e x 100 + c.
void DayBlock(TBuffer& b, int valuesPerRow) {
  for (int e = 0; e < 24; ++e)
    for (int c = 1; c <= valuesPerRow; ++c) {
      double v = e * 100 + c;
      uint8_t bytes[8];
      std::memcpy(bytes, &v, 8);  // little-endian host, as the stored form
      for (uint8_t x : bytes) b.AppendByte(x);
    }
}

TEST(BalanceConversion, OlderDailyBlocksAreCutToTwentyValuesAndNewerLoadUnchanged) {
  struct Case {
    uint32_t version;
    int valuesPerRow;
  } cases[] = {{FileVersion(10, 0, 3, 0), 50}, {FileVersion(10, 0, 2, 0), 50},
               {FileVersion(10, 2, 3, 0), 20}};
  for (const Case& c : cases) {
    TNodRootPtr root = TNodRoot::CreateRoot(ConvertOnLoad, nullptr);
    auto* day = NodCast<TNodBilan>(root->AddChild(TNodBilanDay::StaticClass(), "D20230914~txt", true));
    ASSERT_NE(day, nullptr);
    TNod* data = day->PropertyNode(kBilanPropData);
    ASSERT_NE(data, nullptr);
    root->SetFileVersion(0, int32_t(c.version));
    TVODRecord none;
    ClearVODRecord(none);
    ConvertOnLoad(root.get(), none, kLoadBeforeContainer);
    TBuffer block;
    DayBlock(block, c.valuesPerRow);
    TVODRecord rec;
    MakeValueBLOB(rec, &block);
    ConvertOnLoad(data, rec, kLoadPass2Record);
    EXPECT_EQ(block.Count(), 3840u) << std::hex << c.version;
    EXPECT_TRUE(day->SetProperty(kBilanPropData, rec));
    ConvertOnLoad(root.get(), none, kLoadAfterContainer);
    EXPECT_EQ(day->Table().At(0, 1), 1) << std::hex << c.version;
    EXPECT_EQ(day->Table().At(0, 20), 20);
    EXPECT_EQ(day->Table().At(23, 1), 2301);
    EXPECT_EQ(day->Table().At(23, 20), 2320);
  }
}

}  // namespace
