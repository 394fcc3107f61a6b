/*
 * Tests a balance table on its own, without a node tree: its binary block, its text exports, its
 * HTML form and the colour of its cells. A table holds the rows, while a TBilan supplies the
 * column kinds, labels, units and decimals, so the output tests pair the two through a shared
 * fixture. That fixture switches the language, and the expected texts depend on it.
 */
#include "energy/balances/balance_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "energy/balances/balance.h"
#include "energy/balances/balance_html.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"

namespace {

// A row takes 20 x 8 = 160 bytes, so the sizes below stand for 24, 7, 31, 366 and 12 rows.
TEST(BilanTable, DataBlockIsLittleEndianDoublesOfTheExactSize) {
  struct Case {
    int kind;
    size_t size;
  } cases[] = {{kBilanDay, 3840}, {kBilanWeek, 1120}, {kBilanMonth, 4960}, {kBilanYearDay, 58560},
               {kBilanYearMonth, 1920}};
  for (auto c : cases) {
    TBilanTable t(c.kind, "x");
    EXPECT_EQ(t.SaveData().size(), c.size);
  }
  TBilanTable day(kBilanDay, "D20230914~txt");
  std::array<double, 20> row{};
  // Array index 0 is column 1 and index 19 is column 20, the numbering that At() uses.
  row[0] = 1.0;
  row[19] = -2.5;
  ASSERT_TRUE(day.WriteRow(23, row));
  // A day's rows run from 0 to 23, so 24 is refused.
  EXPECT_FALSE(day.WriteRow(24, row));
  std::vector<uint8_t> data = day.SaveData();
  // Element 23, column 1 at 23 x 160: 1.0 = 00 00 00 00 00 00 F0 3F.
  const uint8_t one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_EQ(std::memcmp(data.data() + 23 * 160, one, 8), 0);
  const uint8_t minus[8] = {0, 0, 0, 0, 0, 0, 0x04, 0xC0};
  // 23 x 160 + 19 x 8 = 3832, the last eight bytes of the 3840.
  EXPECT_EQ(std::memcmp(data.data() + 23 * 160 + 19 * 8, minus, 8), 0);
  TBilanTable back(kBilanDay, "D20230914~txt");
  ASSERT_TRUE(back.LoadData(data));
  EXPECT_EQ(back.SaveData(), data);
  // Another length is ignored and the rows stay.
  data.pop_back();
  EXPECT_FALSE(back.LoadData(data));
  EXPECT_EQ(back.At(23, 20), -2.5);
  TBilanTable week(kBilanWeek, "w");
  // The other numbering: week rows run from 1 to 7, so row 0 is refused.
  EXPECT_FALSE(week.WriteRow(0, row));
  EXPECT_TRUE(week.WriteRow(7, row));
  EXPECT_EQ(week.At(7, 1), 1.0);
}

// A balance with two inputs and a day table of two rows.
struct TTextFixture {
  TBilan bilan;
  TBilanTable day{kBilanDay, "D20230914~txt"};
  TTextFixture() {
    // The default label "Column 03" expected below comes from this language.
    SetLanguage(1);
    // Column 2 gets no kind, so its value is absent from the texts and column 3 follows column 1
    // directly.
    bilan.SetColumnKind(1, kBilanInputAbsolute);
    bilan.SetColumnKind(3, kBilanInputRelative);
    bilan.Column(1)->SetLibelle("Gas");
    bilan.Column(1)->SetUnit("m3");
    // With one decimal 12.25 is written as "12,3".
    bilan.Column(1)->SetDecimals(1);
    bilan.Column(3)->SetDecimals(0);
    day.SetStart(EncodeSecs(2023, 9, 14, 8, 0, 0));
    day.WriteRow(0, std::array<double, 20>{12.25, 0, 7});
    day.WriteRow(1, std::array<double, 20>{13.5, 0, 95});
    day.SetLastRow(1);
  }
  // Restores the language even when a failed assertion ends the test early.
  ~TTextFixture() { SetLanguage(0); }
};

// Rows end in a lone carriage return, and the decimal sign is a comma in both forms. The empty
// first header cell appears only when row names are on.
TEST(BilanTable, TextFormsAreByteExact) {
  TTextFixture f;
  struct Case {
    bool colName, rowName, csv;
    const char* text;
  } cases[] = {
      {true, true, false,
       "\tGas\tColumn 03\r14/09/23 08:00\t12,3 m3\t7\r14/09/23 09:00\t13,5 m3\t95\r"},
      {true, true, true,
       ";Gas;Column 03\r14/09/23 08:00;12,3 m3;7\r14/09/23 09:00;13,5 m3;95\r"},
      {true, false, true, "Gas;Column 03\r12,3 m3;7\r13,5 m3;95\r"},
      {false, false, false, "12,3 m3\t7\r13,5 m3\t95\r"},
      {false, true, false, "14/09/23 08:00\t12,3 m3\t7\r14/09/23 09:00\t13,5 m3\t95\r"},
  };
  for (auto c : cases) {
    // Both flags are set in each round, so no case inherits the setting of the one before.
    f.bilan.colName = c.colName;
    f.bilan.rowName = c.rowName;
    EXPECT_EQ(f.bilan.WriteText(f.day, c.csv), c.text) << c.colName << c.rowName << c.csv;
  }
}

TEST(BilanTable, RowsShownPerTableKind) {
  TTextFixture f;
  f.bilan.rowName = true;
  // A day table with LastRow 0 writes row 0; a month table none.
  f.day.SetLastRow(0);
  // Day rows start at 0, so a last row of 0 still means one row; month rows start at 1, so the
  // same number means none.
  EXPECT_EQ(f.bilan.WriteText(f.day, true), ";Gas;Column 03\r14/09/23 08:00;12,3 m3;7\r");
  TBilanTable month(kBilanMonth, "M202309~txt");
  month.SetStart(EncodeSecs(2023, 9, 1, 8, 0, 0));
  EXPECT_EQ(f.bilan.WriteText(month, true), ";Gas;Column 03\r");
  // A year-by-month table starting in September: September to August.
  TBilanTable ym(kBilanYearMonth, "YM2023~txt");
  ym.SetStart(EncodeSecs(2023, 9, 1, 8, 0, 0));
  ym.SetLastRow(12);
  f.bilan.colName = false;
  std::string text = f.bilan.WriteText(ym, true);
  EXPECT_EQ(text.substr(0, 15), "01/09/23 08:00;");
  EXPECT_NE(text.find("\r01/01/24 08:00;"), std::string::npos);
  // The text ends in a carriage return; searching from size - 2 skips it and finds the one before
  // the last row.
  EXPECT_EQ(text.substr(text.rfind('\r', text.size() - 2) + 1, 15), "01/08/24 08:00;");
  // The week and year-by-day rows are days from the start.
  TBilanTable week(kBilanWeek, "W202501~txt");
  week.SetStart(EncodeSecs(2024, 12, 30, 8, 0, 0));
  // Row 1 is the start itself, so row 7 is six days later: 30 December to 5 January.
  EXPECT_EQ(FormatSecs(week.RowTime(7), 1), "05/01/25 08:00");
}

TEST(BilanTable, UserTextsCannotBreakRowsOrMarkup) {
  TTextFixture f;
  // The label holds both separators, quotes and a tag. CSV quotes the cell and doubles its quotes;
  // the TAB form turns the tab into a space instead.
  f.bilan.Column(1)->SetLibelle("a;\"b\"\tc<script>");
  f.day.SetLastRow(0);
  EXPECT_EQ(f.bilan.WriteText(f.day, true),
            ";\"a;\"\"b\"\"\tc<script>\";Column 03\r14/09/23 08:00;12,3 m3;7\r");
  EXPECT_EQ(f.bilan.WriteText(f.day, false),
            "\ta;\"b\" c<script>\tColumn 03\r14/09/23 08:00\t12,3 m3\t7\r");
  std::string html = BilanHtmlTable(f.bilan, f.day);
  // HTML output escapes the label, so the tag appears as text.
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
  // A colour text that is no colour writes no declaration.
  f.bilan.textColor = "red;}</style><script>";
  html = BilanHtmlTable(f.bilan, f.day);
  EXPECT_EQ(html.find("</style>"), std::string::npos);
}

// The comparison is strict: 90 against a maximum of 90 keeps the background. Two zero levels
// switch the colouring off, so even 1000 stays plain.
TEST(BilanTable, CellColoursFollowTheLevels) {
  const int32_t back = 0x111111, low = 0x222222, high = 0x333333;
  struct Case {
    double v, minLevel, maxLevel;
    int32_t colour;
  } cases[] = {{-1, 0, 90, low}, {95, 0, 90, high}, {50, 0, 90, back},
               {90, 0, 90, back}, {-1, 0, 0, back}, {1000, 0, 0, back}};
  for (auto c : cases)
    EXPECT_EQ(BilanCellColour(c.v, c.minLevel, c.maxLevel, back, low, high), c.colour) << c.v;
  TTextFixture f;
  std::string html = BilanHtmlTable(f.bilan, f.day);
  // Row 1, column 3 holds 95: past the default maximum level 90.
  EXPECT_NE(html.find("background-color:#FF7777;\"><nobr>95</nobr>"), std::string::npos) << html;
}

}  // namespace
