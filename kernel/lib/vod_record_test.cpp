/*
 * Checks the value records through their public helpers: clearing, cutting, conversion, naming,
 * number limits and node references. Conversions, kinds and name cleaning run from tables, where
 * SCOPED_TRACE names the failing row. The expected values also fix the text conventions, such as a
 * decimal comma and loosely read numbers. The scratch buffer is shared by the process, so the test
 * that uses it resets it before checking that it is empty.
 */
#include "kernel/lib/vod_record.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <type_traits>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"

namespace {

// Clearing by memset and copying records as plain bytes are valid only while this holds; a
// std::string member would break both.
static_assert(std::is_trivially_copyable_v<TVODRecord>);

TEST(VODRecord, ClearedRecordIsAllZero) {
  TVODRecord rec;
  // The non-zero fill makes a byte that clearing missed show up, padding between the fields
  // included.
  std::memset(&rec, 0xA5, sizeof rec);
  ClearVODRecord(rec);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&rec);
  for (size_t i = 0; i < sizeof rec; ++i) ASSERT_EQ(bytes[i], 0) << i;
  MakeValueLong(rec, -1);
  // Byte 20 lies beyond the ten that ClearValueBytes resets, so it must survive.
  rec.Value[20] = 9;
  ClearValueBytes(rec);
  EXPECT_EQ(rec.ValueType, kVtLong);
  EXPECT_EQ(rec.LongValue(), 0);
  EXPECT_EQ(rec.Value[20], 9);
}

TEST(VODRecord, NameAndTextAreCut) {
  TVODRecord rec;
  ClearVODRecord(rec);
  rec.SetName("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // S is the 19th letter, the last that fits.
  EXPECT_EQ(rec.Name(), "ABCDEFGHIJKLMNOPQRS");
  MakeValueString(rec, std::string(400, 'q'));
  EXPECT_EQ(rec.Text().size(), 255u);
  EXPECT_EQ(ValueByteSize(rec), 255u);
  // Empty views with no storage behind them (UBSan checks the copy).
  MakeValueString(rec, std::string_view());
  EXPECT_EQ(rec.Text(), "");
  rec.SetName(std::string_view());
  EXPECT_EQ(rec.Name(), "");
}

// One row per source value: what each converter gives.
struct ConvRow {
  const char* what;
  TVODRecord rec;
  bool b;
  int8_t small;
  int16_t shrt;
  int32_t lng;
  double dbl;
  const char* text;
};

TEST(VODRecord, ConvertersTable) {
  TBuffer blob;
  blob.AppendStr("  -12,5 kW");
  TBuffer long_blob;
  // With 300 characters, a conversion that ignored the 255 limit would give a longer text.
  long_blob.AppendFill('7', 300);  // only the first 255 bytes count
  std::vector<ConvRow> rows;
  // Each row starts from a zeroed record, which make then fills; the arguments after it follow the
  // order of the ConvRow fields.
  auto row = [&](const char* what, auto make, bool b, int8_t sm, int16_t sh, int32_t lg, double d,
                 const char* text) {
    ConvRow r{what, {}, b, sm, sh, lg, d, text};
    make(r.rec);
    rows.push_back(r);
  };
  row("none", [](TVODRecord& r) { ClearVODRecord(r); }, false, 0, 0, 0, 0, "");
  // Code 11 fits the head byte's four bits but names no type, so it must convert like an empty
  // record.
  row("unknown type", [](TVODRecord& r) { InitValueRecord(r, 11); }, false, 0, 0, 0, 0, "");
  row("Boolean true", [](TVODRecord& r) { MakeValueBoolean(r, true); }, true, 1, 1, 1, 1, "True");
  row("Boolean false", [](TVODRecord& r) { MakeValueBoolean(r, false); }, false, 0, 0, 0, 0,
      "False");
  row("Small -5", [](TVODRecord& r) { MakeValueSmall(r, -5); }, false, -5, -5, -5, -5, "-5");
  row("Short 1000", [](TVODRecord& r) { MakeValueShort(r, 1000); }, true, 127, 1000, 1000, 1000,
      "1000");
  row("Long 300", [](TVODRecord& r) { MakeValueLong(r, 300); }, true, 127, 300, 300, 300, "300");
  // One value shows three rules: it saturates at the lower limits of Small and Short, stays whole
  // as Long, and is false because it is not positive.
  row("Long -70000", [](TVODRecord& r) { MakeValueLong(r, -70000); }, false, -128, -32768, -70000,
      -70000, "-70000");
  row("Single 2.5", [](TVODRecord& r) { MakeValueSingle(r, 2.5f); }, true, 2, 2, 2, 2.5, "2,5");
  row("Double -2.7", [](TVODRecord& r) { MakeValueDouble(r, -2.7); }, false, -2, -2, -2, -2.7,
      "-2,7");
  // Too large for each integer type, yet still exact as Double and printed without an exponent.
  row("Double 1e12", [](TVODRecord& r) { MakeValueDouble(r, 1e12); }, true, 127, 32767, INT32_MAX,
      1e12, "1000000000000");
  row("String 12,7", [](TVODRecord& r) { MakeValueString(r, "12,7"); }, true, 12, 12, 12, 12.7,
      "12,7");
  row("String TRUE", [](TVODRecord& r) { MakeValueString(r, "TRUE"); }, true, 1, 1, 1, 1, "TRUE");
  row("String abc", [](TVODRecord& r) { MakeValueString(r, "abc"); }, false, 0, 0, 0, 0, "abc");
  // Leading blanks and the trailing unit are ignored for numbers, but the text form keeps them.
  row("BLOB text", [&](TVODRecord& r) { MakeValueBLOB(r, &blob); }, false, -12, -12, -12, -12.5,
      "  -12,5 kW");
  row("BLOB without buffer", [](TVODRecord& r) { MakeValueBLOB(r, nullptr); }, false, 0, 0, 0, 0,
      "");
  for (ConvRow& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(ValueAsBoolean(r.rec), r.b);
    EXPECT_EQ(ValueAsSmall(r.rec), r.small);
    EXPECT_EQ(ValueAsShort(r.rec), r.shrt);
    EXPECT_EQ(ValueAsLong(r.rec), r.lng);
    EXPECT_DOUBLE_EQ(ValueAsDouble(r.rec), r.dbl);
    // The expected Single is derived from the Double column, which works because no row exceeds
    // the single range; 1e300 is tested separately.
    EXPECT_FLOAT_EQ(ValueAsSingle(r.rec), float(r.dbl));
    EXPECT_EQ(ValueAsText(r.rec), r.text);
  }
  TVODRecord rec;
  MakeValueBLOB(rec, &long_blob);
  // Starting away from 0 shows that the conversion reads from the beginning and leaves the
  // position there.
  long_blob.Seek(100);
  EXPECT_EQ(ValueAsText(rec), std::string(255, '7'));
  EXPECT_EQ(long_blob.Position(), 0u);
  // The size counts the whole buffer, while the text stops at 255.
  EXPECT_EQ(ValueByteSize(rec), 300u);
}

TEST(VODRecord, ValueAsBLOBUsesTheScratchBuffer) {
  TVODRecord rec;
  MakeValueDouble(rec, 0.25);
  TBuffer* out = ValueAsBLOB(rec);
  ASSERT_EQ(out, ScratchBuffer());
  EXPECT_EQ(out->View(), "0,25");
  MakeValueString(rec, "");
  EXPECT_EQ(ValueAsBLOB(rec), nullptr);
  // Type 9 is the first code past BLOB, just outside the accepted range.
  InitValueRecord(rec, 9);
  EXPECT_EQ(ValueAsBLOB(rec), nullptr);
  TBuffer own;
  MakeValueBLOB(rec, &own);
  // A BLOB record hands back its own buffer without a detour through the scratch buffer.
  EXPECT_EQ(ValueAsBLOB(rec), &own);
  ASSERT_TRUE(ResetScratchBuffer());
  EXPECT_EQ(ScratchBuffer()->Count(), 0u);
  EXPECT_EQ(ScratchBuffer()->Granule(), 65536u);
}

TEST(VODRecord, DateText) {
  TVODRecord rec;
  MakeValueDateText(rec, EncodeSecs(2023, 9, 14, 8, 5, 3));
  EXPECT_EQ(rec.ValueType, kVtString);
  EXPECT_EQ(rec.Text(), "20230914080503");
  MakeValueDateText(rec, 0);
  // Zero still yields a String record, only with no characters, rather than type 0.
  EXPECT_EQ(rec.ValueType, kVtString);
  EXPECT_EQ(rec.Text(), "");
}

TEST(VODRecord, SizesKindsAndNames) {
  // The records are only initialised, so String has length 0 and BLOB has no buffer; both sizes
  // are therefore 0, while the number types report their fixed widths.
  struct Row {
    uint8_t type;
    uint32_t size;
    uint8_t kind;
    const char* type_name;
    const char* kind_name;
  } rows[] = {
      {kVtNone, 0, kVkNone, "Nil", "---"},           {kVtBoolean, 0, kVkDigital, "Boolean", "Digital"},
      {kVtSmall, 1, kVkAnalog, "Small", "Analog"},   {kVtShort, 2, kVkAnalog, "Short", "Analog"},
      {kVtLong, 4, kVkAnalog, "Long", "Analog"},     {kVtSingle, 4, kVkAnalog, "Single", "Analog"},
      {kVtDouble, 8, kVkAnalog, "Double", "Analog"}, {kVtString, 0, kVkString, "String", "String"},
      {kVtBLOB, 0, kVkBlob, "BLOB", "Blob"},         {9, 0, kVkNone, "Nil", "---"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.type));
    TVODRecord rec;
    InitValueRecord(rec, r.type);
    EXPECT_EQ(ValueByteSize(rec), r.size);
    EXPECT_EQ(ValueKind(r.type), r.kind);
    EXPECT_EQ(ValueTypeName(r.type), r.type_name);
    EXPECT_EQ(ValueKindName(r.kind), r.kind_name);
  }
  // 7 is a valid type code (String) but not a kind, so mixing up the two shows here.
  EXPECT_EQ(ValueKindName(7), "---");
  EXPECT_EQ(ValueKindIcon(0, kVkNone), 1u);
  EXPECT_EQ(ValueKindIcon(0, kVkBlob), 407u);
  EXPECT_EQ(ValueKindIcon(1, kVkDigital), 599u);
  EXPECT_EQ(ValueKindIcon(1, kVkBlob), 926u);
  // Row 2 and kind 5 are each one past the table.
  EXPECT_EQ(ValueKindIcon(2, kVkNone), 0u);
  EXPECT_EQ(ValueKindIcon(0, 5), 0u);
  EXPECT_EQ(ValueKindFromName("digital"), kVkDigital);
  EXPECT_EQ(ValueKindFromName("ANALOG"), kVkAnalog);
  EXPECT_EQ(ValueKindFromName("String"), kVkString);
  EXPECT_EQ(ValueKindFromName("bLoB"), kVkBlob);
  EXPECT_EQ(ValueKindFromName("---"), kVkNone);
  // "Blobs" begins with a known name, but the lengths must agree as well.
  EXPECT_EQ(ValueKindFromName("Blobs"), kVkNone);
  EXPECT_EQ(ValueKindFromName(""), kVkNone);
}

// In the first row the blanks and the 9 before "Pump" vanish because nothing has been kept yet;
// the two blanks after it become two underscores and "!" is dropped. In the second, the byte E9 is
// no ASCII letter, so the 7 is still first and goes too. Its literal is split because the hex
// escape would otherwise take in the 7.
TEST(VODRecord, CleanNames) {
  struct Row {
    const char* in;
    const char* name;
    const char* path;
  } rows[] = {
      {"  9 Pump  A!", "Pump__A", "Pump__A"},
      {"\xE9" "7", "", ""},
      {"a.b:c~d_e", "abc~d_e", "a.b:c~d_e"},
      {"12abc 3", "abc_3", "abc_3"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(CleanNodName(r.in), r.name);
    EXPECT_EQ(CleanNodPath(r.in), r.path);
  }
  EXPECT_EQ(CleanNodPath(std::string(200, 'x')).size(), 127u);
}

TEST(VODRecord, NumberHelpers) {
  EXPECT_EQ(ClampSmall(300), 127);
  EXPECT_EQ(ClampSmall(-300), -128);
  EXPECT_EQ(ClampSmall(-5), -5);
  EXPECT_EQ(ClampShort(40000), 32767);
  EXPECT_EQ(ClampShort(-40000), -32768);
  // The result is a double holding the single's value, so it equals 0.1f widened, not 0.1.
  EXPECT_EQ(RoundToSingle(0.1), double(0.1f));
  EXPECT_EQ(RoundToSingle(1e300), double(FLT_MAX));
  EXPECT_EQ(RoundToSingle(-1e300), -double(FLT_MAX));
  EXPECT_TRUE(std::isnan(RoundToSingle(std::nan(""))));
  TVODRecord rec;
  MakeValueDouble(rec, 1e300);
  // Repeats the overflow case through the converter, which must limit the value before its cast.
  EXPECT_EQ(ValueAsSingle(rec), FLT_MAX);
  // 13 bytes, one more than ReverseBytes accepts, so the refused count can be tried with full-size
  // arrays.
  const uint8_t src[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  uint8_t dst[13] = {};
  ReverseBytes(src, dst, 4);
  EXPECT_EQ(dst[0], 4);
  EXPECT_EQ(dst[3], 1);
  // Only count bytes may be written; the fifth stays 0.
  EXPECT_EQ(dst[4], 0);
  uint8_t same[4] = {1, 2, 3, 4};
  ReverseBytes(same, same, 4);  // in place
  EXPECT_EQ(same[0], 4);
  EXPECT_EQ(same[3], 1);
  uint8_t untouched[13] = {};
  // 13 and 0 lie just outside the accepted 1 to 12, so nothing may be copied.
  ReverseBytes(src, untouched, 13);
  ReverseBytes(src, untouched, 0);
  for (uint8_t b : untouched) EXPECT_EQ(b, 0);
}

TEST(VODRecord, NodeReferencesAreIdsInText) {
  EXPECT_EQ(NodeRefText(0x1A2B), "[00001A2B]");
  EXPECT_EQ(NodeRefFromText("node [00001A2B] here"), 0x1A2B);
  // Lower-case digits are accepted, although NodeRefText writes upper case.
  EXPECT_EQ(NodeRefFromText("[0000ab12]"), 0xAB12);
  EXPECT_EQ(NodeRefFromText(NodeRefText(2147483647)), 2147483647);
  // The bad texts cover an empty input, no digits, 4 and 9 digits, a letter that is not hex,
  // either bracket missing, and a blank among 8 characters.
  for (const char* bad : {"", "[]", "[1A2B]", "[000001A2B]", "[00001A2G]", "00001A2B]",
                          "[00001A2B", "[0000 A2B]"}) {
    EXPECT_EQ(NodeRefFromText(bad), 0) << bad;
  }
}

}  // namespace
