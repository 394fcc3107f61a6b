/*
 * Feeds hand-built record bytes through MBusDecodeRecords and compares the records, the end state,
 * the offset and the derived values with worked-out results. The Decode helper collects what the
 * store callback receives, and the tests then read record fields, decoded or scaled values, or the
 * trace line from it. Several tests are tables of cases, some with a label that names the failing
 * row. The last test leaves the decoder out and looks up single codes in the VIF and VIFE tables.
 */
#include "meters/mbus/mbus_record.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "meters/mbus/mbus_tables.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct TDecoded {
  TMBusRecordsResult result;
  std::vector<std::pair<int, MBusRecord>> records;
};

// The callback copies each record, since the reference it gets is to a local of the decoder that
// is gone after each turn. By default there is no letter form and numbering starts at 1.
TDecoded Decode(const Bytes& data, bool letter_ident = false, int first = 1) {
  TDecoded out;
  out.result = MBusDecodeRecords(data, letter_ident, first,
                                 [&out](int n, const MBusRecord& r) { out.records.emplace_back(n, r); });
  return out;
}

// One record each: what the station stores for it.
struct TRecordCase {
  const char* what;
  Bytes bytes;
  std::string description;
  std::string unit;
  double scaled;     // the number times the scale (numeric kinds)
  std::string text;  // text and dates
};

TEST(MBusRecordTest, ValueKindsFromTheStandardsExamples) {
  // Each row is one whole telegram. In the first, 10 27 00 00 is 10000, and the volume scale 1e-3
  // makes it 10. In the eight-byte row 0x10 sits in the seventh byte, giving 2^52, which a double
  // holds exactly. In the clamped row 3F 1F 00 0F asks for minute 63, hour 31, day 0 and month 15,
  // and comes out as 01/12 at 23:59.
  const TRecordCase cases[] = {
      {"binary 4 bytes, litres", {0x04, 0x13, 0x10, 0x27, 0x00, 0x00}, "Volume", "m\xB3", 10, ""},
      {"BCD 8 digits", {0x0C, 0x78, 0x78, 0x56, 0x34, 0x12}, "Fabrication number", "", 12345678, ""},
      {"BCD 12 digits", {0x0E, 0x06, 0x90, 0x78, 0x56, 0x34, 0x12, 0x00}, "Energy", "Wh", 1234567890e3, ""},
      {"binary 1 byte signed", {0x01, 0x5B, 0xF6}, "Temperature", "\xB0" "C", -10, ""},
      {"binary 3 bytes, bit 23 extended", {0x03, 0x2B, 0xFE, 0xFF, 0xFF}, "Power", "W", -2, ""},
      {"binary 6 bytes full width", {0x06, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}, "Energy", "Wh", 4294967296.0, ""},
      {"binary 6 bytes negative", {0x06, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "Energy", "Wh", -1, ""},
      {"binary 8 bytes full width",
       {0x07, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00}, "Energy", "Wh", 4503599627370496.0, ""},
      {"real", {0x05, 0x2B, 0x00, 0x00, 0x48, 0x41}, "Power", "W", 12.5, ""},
      {"real, exponent all ones", {0x05, 0x2B, 0x00, 0x00, 0x80, 0xFF}, "Power", "W", -99999999999999.0, ""},
      {"empty value", {0x00, 0x13}, "Volume", "m\xB3", 0, ""},
      {"date, type G", {0x02, 0x6C, 0x1F, 0x1C}, "Date", "", 0, "31/12/08"},
      {"date and time, type F", {0x04, 0x6D, 0x1E, 0x0E, 0xEF, 0x26}, "Date", "", 0, "15/06/23 14:30"},
      {"date and time clamped", {0x04, 0x6D, 0x3F, 0x1F, 0x00, 0x0F}, "Date", "", 0, "01/12/00 23:59"},
      {"LVAR text, reversed", {0x0D, 0xFD, 0x0C, 0x03, 0x33, 0x2E, 0x31}, "Release", "", 0, "1.3"},
      {"LVAR BCD", {0x0D, 0x13, 0xC2, 0x34, 0x12}, "Volume", "m\xB3", 1234e-3, ""},
      {"LVAR negative BCD", {0x0D, 0x13, 0xD2, 0x34, 0x12}, "Volume", "m\xB3", -1234e-3, ""},
      {"LVAR binary", {0x0D, 0x13, 0xE2, 0x34, 0x12}, "Volume", "m\xB3", 4660e-3, ""},
      {"plain-text unit", {0x01, 0x7C, 0x03, 0x68, 0x57, 0x6B, 0x07}, "kWh", "", 7, ""},
      {"manufacturer VIF", {0x01, 0x7F, 0x07}, "Specific", "", 7, ""},
      {"0xFD table", {0x01, 0xFD, 0x17, 0x05}, "Error Flags", "", 5, ""},
      {"0xFD voltage", {0x02, 0xFD, 0x48, 0xE6, 0x00}, "Tension", "V", 230e-1, ""},
      {"0xFB table", {0x01, 0xFB, 0x01, 0x03}, "Energy", "MWh", 3, ""},
      {"0xFB temperature group", {0x01, 0xFB, 0x5D, 0x15}, "Return Temperature", "\xB0" "C", 0.21, ""},
      {"VIFE without suffix", {0x04, 0x93, 0x3B, 0x10, 0x27, 0x00, 0x00}, "Volume", "m\xB3", 10, ""},
      {"VIFE suffix and factor", {0x02, 0x93, 0xA2, 0x74, 0x64, 0x00}, "Volume", "m\xB3/h", 100e-3 * 1e-2, ""},
      {"8-byte binary's Specific replaced by the VIF",
       {0x07, 0x13, 0x01, 0, 0, 0, 0, 0, 0, 0}, "Volume", "m\xB3", 1e-3, ""},
  };
  for (const TRecordCase& c : cases) {
    const TDecoded d = Decode(c.bytes);
    // Ends the test on failure, because the lines below index the first record.
    ASSERT_EQ(d.records.size(), 1u) << c.what;
    EXPECT_EQ(d.result.end, EMBusRecordsEnd::End) << c.what;
    const MBusRecord& r = d.records[0].second;
    EXPECT_EQ(d.records[0].first, 1) << c.what;
    EXPECT_EQ(r.description, c.description) << c.what;
    EXPECT_EQ(r.unit, c.unit) << c.what;
    // Allows a few units in the last place, as scales such as 1e-3 have no exact binary form. Text
    // and date rows expect 0, since their number is not set.
    EXPECT_DOUBLE_EQ(MBusScaledValue(r), c.scaled) << c.what;
    EXPECT_EQ(MBusDecodeValue(r).text, c.text) << c.what;
  }
}

TEST(MBusRecordTest, BcdSignKeepsTheTopBytesLowDigit) {
  // F1 23: the high nibble F is the sign, the 1 still counts.
  const TDecoded d = Decode({0x0A, 0x13, 0x23, 0xF1, 0x0B, 0x13, 0x45, 0x23, 0xF0});
  ASSERT_EQ(d.records.size(), 2u);
  EXPECT_DOUBLE_EQ(MBusDecodeValue(d.records[0].second).number, -123);
  // F0 in the top byte brings only the sign, so 45 23 F0 reads as -2345. Finding this record at
  // all shows that the first one took exactly its two value bytes.
  EXPECT_DOUBLE_EQ(MBusDecodeValue(d.records[1].second).number, -2345);
}

TEST(MBusRecordTest, DifeChainGivesStorageTariffAndDeviceUnit) {
  struct Case {
    Bytes bytes;
    uint32_t storage, tariff, device_unit, mode;
  };
  // In 84 10 the DIFE has tariff bits 01 and an empty storage nibble, so only the tariff becomes
  // 1. 44 has no DIFE and gets storage 1 from bit 6 of the DIF alone. 14 and 24 differ in the mode
  // bits.
  const Case cases[] = {
      {{0x84, 0x10, 0x13, 0, 0, 0, 0}, 0, 1, 0, kMBusModeInstantaneous},
      {{0x44, 0x13, 0, 0, 0, 0}, 1, 0, 0, kMBusModeInstantaneous},
      {{0xC4, 0xCF, 0x21, 0x13, 0, 0, 0, 0}, 1 | (0xF << 1) | (1 << 5), 0 | (2 << 2), 1, kMBusModeInstantaneous},
      {{0x14, 0x13, 0, 0, 0, 0}, 0, 0, 0, kMBusModeMaximum},
      {{0x24, 0x13, 0, 0, 0, 0}, 0, 0, 0, kMBusModeMinimum},
  };
  for (const Case& c : cases) {
    const TDecoded d = Decode(c.bytes);
    ASSERT_EQ(d.records.size(), 1u);
    const MBusRecord& r = d.records[0].second;
    EXPECT_EQ(r.storage, c.storage);
    EXPECT_EQ(r.tariff, c.tariff);
    EXPECT_EQ(r.device_unit, c.device_unit);
    EXPECT_EQ(r.mode, c.mode);
  }
  // Eleven DIFEs, the last still extended: the next byte is the VIF, and
  // storage bits past 32 are lost rather than shifted out of range.
  Bytes eleven{0x84};
  // 0x8F keeps the extension bit set and fills the storage nibble, while tariff and device unit
  // stay 0.
  for (int i = 0; i < 11; ++i) eleven.push_back(0x8F);
  eleven.insert(eleven.end(), {0x13, 0x01, 0x00, 0x00, 0x00});
  const TDecoded d = Decode(eleven);
  ASSERT_EQ(d.records.size(), 1u);
  EXPECT_EQ(d.records[0].second.description, "Volume");
  // Bit 0 is clear because DIF 0x84 has bit 6 clear. The DIFEs fill bits 1 to 31: the eighth is
  // shifted by 29, so its top bit falls off, and the later ones add nothing to storage.
  EXPECT_EQ(d.records[0].second.storage, 0xFFFFFFFEu);
}

TEST(MBusRecordTest, ErrorStateValueIsSkippedAndEmpty) {
  // DIF 0x34 still announces four bytes. The second record reads as 2 only if those four were
  // passed over.
  const TDecoded d = Decode({0x34, 0x13, 0x10, 0x27, 0x00, 0x00, 0x01, 0x13, 0x02});
  ASSERT_EQ(d.records.size(), 2u);
  EXPECT_EQ(d.records[0].second.mode, kMBusModeError);
  EXPECT_TRUE(d.records[0].second.value.empty());
  EXPECT_DOUBLE_EQ(MBusDecodeValue(d.records[1].second).number, 2);
}

TEST(MBusRecordTest, Vif7EKeepsThePreviousRecordsQuantity) {
  // VIFE 0x22 makes the first unit "m\xB3/h". The second record borrows that unit and the scale
  // 1e-3, so its 6 becomes 6e-3.
  const TDecoded d = Decode({0x01, 0x93, 0x22, 0x05, 0x01, 0x7E, 0x06});
  ASSERT_EQ(d.records.size(), 2u);
  EXPECT_EQ(d.records[1].second.description, "Volume");
  EXPECT_EQ(d.records[1].second.unit, "m\xB3/h");
  EXPECT_DOUBLE_EQ(MBusScaledValue(d.records[1].second), 6e-3);
  EXPECT_EQ(d.records[1].first, 2);
}

TEST(MBusRecordTest, HowATelegramEnds) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool letter_ident;
    EMBusRecordsEnd end;
    int count;
    size_t offset;
  };
  // The offset is the start of whatever stopped the walk, so a record cut short gives its own
  // first byte and not the place where the data ran out. After the reserved LVAR nothing more is
  // read, though a whole record follows. With fillers the offset is 6, the full size, since
  // trailing 2F bytes are passed over too.
  const Case cases[] = {
      {"empty", {}, false, EMBusRecordsEnd::End, 0, 0},
      {"more follows", {0x01, 0x13, 0x05, 0x1F}, false, EMBusRecordsEnd::MoreFollows, 1, 3},
      {"manufacturer block", {0x01, 0x13, 0x05, 0x0F, 0x01, 0x02}, false, EMBusRecordsEnd::Manufacturer, 1, 3},
      {"letter-form block", {0x0D, 0xFD, 0x3B, 0x00}, true, EMBusRecordsEnd::Manufacturer, 0, 0},
      {"0D FD 3B is a record otherwise", {0x0D, 0xFD, 0x3B, 0x00}, false, EMBusRecordsEnd::End, 1, 4},
      {"value past the end", {0x01, 0x13, 0x05, 0x04, 0x13, 0x10, 0x27}, false, EMBusRecordsEnd::Truncated, 1, 3},
      {"VIFE past the end", {0x01, 0x93}, false, EMBusRecordsEnd::Truncated, 0, 0},
      {"DIFE past the end", {0x84}, false, EMBusRecordsEnd::Truncated, 0, 0},
      {"LVAR past the end", {0x0D, 0x13}, false, EMBusRecordsEnd::Truncated, 0, 0},
      {"plain text past the end", {0x01, 0x7C, 0x05, 0x41}, false, EMBusRecordsEnd::Truncated, 0, 0},
      {"reserved LVAR", {0x01, 0x13, 0x05, 0x0D, 0x13, 0xFB, 0x01, 0x13, 0x05}, false,
       EMBusRecordsEnd::ReservedLength, 1, 3},
      {"idle fillers", {0x2F, 0x01, 0x13, 0x05, 0x2F, 0x2F}, false, EMBusRecordsEnd::End, 1, 6},
  };
  for (const Case& c : cases) {
    const TDecoded d = Decode(c.bytes, c.letter_ident);
    EXPECT_EQ(d.result.end, c.end) << c.what;
    EXPECT_EQ(d.result.count, c.count) << c.what;
    // The callbacks and the reported count must agree, which shows that a failed record did not
    // reach the store.
    EXPECT_EQ(static_cast<int>(d.records.size()), c.count) << c.what;
    EXPECT_EQ(d.result.offset, c.offset) << c.what;
  }
}

TEST(MBusRecordTest, NumbersContinueFromTheFirstGiven) {
  const TDecoded d = Decode({0x01, 0x13, 0x05, 0x01, 0x13, 0x06}, false, 12);
  ASSERT_EQ(d.records.size(), 2u);
  EXPECT_EQ(d.records[0].first, 12);
  EXPECT_EQ(d.records[1].first, 13);
}

TEST(MBusRecordTest, LongTextsAreCutAt63) {
  // LVAR 0x50 announces 80 text bytes. All are consumed though 63 are kept; any left behind would
  // be read as further records.
  Bytes bytes{0x0D, 0x13, 0x50};
  bytes.resize(bytes.size() + 0x50, 'x');
  const TDecoded d = Decode(bytes);
  ASSERT_EQ(d.records.size(), 1u);
  EXPECT_EQ(d.records[0].second.value.size(), 63u);
  EXPECT_EQ(d.records[0].second.point_kind, kMBusPointText);
  Bytes suffixes{0x01, 0x93};
  for (int i = 0; i < 20; ++i) suffixes.push_back(0xA8);  // "(Input pulse on canal 0)"
  // 0x28 without the extension bit ends the chain, and 01 is the value byte.
  suffixes.insert(suffixes.end(), {0x28, 0x01});
  const TDecoded s = Decode(suffixes);
  ASSERT_EQ(s.records.size(), 1u);
  EXPECT_EQ(s.records[0].second.unit.size(), 63u);
}

TEST(MBusRecordTest, TraceLineShowsBytesValueAndDif) {
  const TDecoded d = Decode({0x04, 0x13, 0x10, 0x27, 0x00, 0x00});
  ASSERT_EQ(d.records.size(), 1u);
  // The trace shows 10000, the number before the volume scale of 1e-3.
  EXPECT_EQ(MBusValueTraceLine(d.records[0].second), "10|27|00|00=10000(DIF=00000100)");
}

TEST(MBusTablesTest, ScalesAndUnitsAcrossEachGroup) {
  struct Case {
    TMBusVifEntry entry;
    std::string_view description;
    double scale;
    std::string_view unit;
  };
  // Samples the primary, 0xFD and 0xFB tables. Reserved codes are expected to give scale 1 and no
  // unit, which leaves the raw number unchanged. Texts are compared letter by letter, so rewording
  // a table entry breaks its row.
  const Case cases[] = {
      {MBusPrimaryVif(0x00), "Energy", 1e-3, "Wh"},
      {MBusPrimaryVif(0x07), "Energy", 1e4, "Wh"},
      {MBusPrimaryVif(0x0E), "Energy", 1e6, "J"},
      {MBusPrimaryVif(0x16), "Volume", 1, "m\xB3"},
      {MBusPrimaryVif(0x22), "Duration", 1, "H."},
      {MBusPrimaryVif(0x25), "Operating Time", 1, "Min."},
      {MBusPrimaryVif(0x3B), "Volume Flow", 1e-3, "m\xB3/h"},
      {MBusPrimaryVif(0x4F), "Volume Flow", 1e-2, "m\xB3/s"},
      {MBusPrimaryVif(0x63), "Temperature Difference", 1, "K"},
      {MBusPrimaryVif(0x6A), "Pressure", 0.1, "Bar"},
      {MBusPrimaryVif(0x6F), "Reserved", 1, ""},
      {MBusPrimaryVif(0x77), "Current Duration", 1, "/Day"},
      {MBusPrimaryVif(0x7A), "Address", 1, ""},
      {MBusFdVif(0x27), "Storage Interval", 1, "H."},
      {MBusFdVif(0x38), "Period of tariff", 1, "/Month"},
      {MBusFdVif(0x5F), "Intensity", 1e3, "A"},
      {MBusFdVif(0x6F), "Operating Time battery", 1, "/Year"},
      {MBusFdVif(0x71), "Puissance signal radio", 1, "dBm"},
      {MBusFdVif(0x19), "Reserved", 1, ""},
      {MBusFbVif(0x7F), "Cumul count max power", 1e4, "W"},
      {MBusFbVif(0x73), "Temperature Limit", 1, "\xB0" "F"},
      {MBusFbVif(0x40), "Reserved", 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.entry.description, c.description) << c.description;
    EXPECT_DOUBLE_EQ(c.entry.scale, c.scale) << c.description;
    EXPECT_EQ(c.entry.unit, c.unit) << c.description;
  }
  EXPECT_EQ(MBusVife(0x4F).suffix, "(Date of end os last overflow)");
  EXPECT_EQ(MBusVife(0x57).suffix, "(Length of last underflow)");
  EXPECT_DOUBLE_EQ(MBusVife(0x7B).factor, 1);
  EXPECT_DOUBLE_EQ(MBusVife(0x7D).factor, 1000);
  EXPECT_TRUE(MBusVife(0x1F).suffix.empty());
}

}  // namespace
