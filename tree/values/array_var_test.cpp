/*
 * Checks an array value kept as one run of bytes: a 12-byte head (format word, x count, y count),
 * then a variable-length cell for each coordinate pair. Every test gets a new array from the
 * fixture; it is sized with Dimension or loaded whole with SetBLOB, then read back by cell, by
 * child property or as raw hex. Cells follow each other with x running fastest, each a 4-byte head
 * plus payload, so changing the length of one moves all behind it. Formula cells also depend on an
 * evaluator that is set outside the array and outlives it.
 */
#include "tree/values/array_var.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/buffer.h"
#include "tree/core/class_registry.h"
#include "tree/values/values_test_fixture.h"

namespace values_test {
namespace {

// Writes two digits per byte, high half first. The loop variable is unsigned because a byte such
// as 0xC8 in a signed char would give a negative index into digits.
std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class Arrays : public ValuesFixture {
 protected:
  void SetUp() override {
    ValuesFixture::SetUp();
    array = Add<TNodVarTableau>(root.get(), "Tab");
  }
  void TearDown() override {
    // The evaluator is not part of the array, so one left installed would still answer in later
    // tests, among them the one that expects formulas to fail without an engine.
    SetArrayFormulaEvaluator(nullptr);
    ValuesFixture::TearDown();
  }
  std::string ValueHex() { return Hex(array->AsBLOB()->View()); }

  TNodVarTableau* array = nullptr;
};

TEST_F(Arrays, DescriptorAndProperties) {
  const TNodDescriptor& d = TNodVarTableau::StaticClass().Descriptor();
  EXPECT_EQ(d.ClassId, 41);
  EXPECT_EQ(d.ValueType, kVtBLOB);
  EXPECT_EQ(d.Icon, 2618783u);
  EXPECT_EQ(d.Label, 305811u);
  EXPECT_EQ(&NodClassByID(41), &TNodVarTableau::StaticClass());
  EXPECT_EQ(array->PropertyNode(1)->GetName().View(), "Size");
  EXPECT_EQ(array->PropertyNode(1)->RawFlags(), 0x9F);
  EXPECT_EQ(array->PropertyNode(2)->GetName().View(), "XCount");
  EXPECT_EQ(array->PropertyNode(3)->GetName().View(), "YCount");
}

TEST_F(Arrays, DimensionGivesEmptyCellsAndTheValueLayout) {
  ASSERT_TRUE(array->Dimension(3, 2));
  // Format word, then the counts 3 and 2 with the low byte first, then six empty cells of four
  // zero bytes: 24 bytes, or 48 hex digits.
  EXPECT_EQ(ValueHex(),
            "00000001"
            "03000000"
            "02000000" +
                std::string(48, '0'));
  // Child 1 counts the cell bytes only, without the 12-byte head; children 2 and 3 are the x and y
  // counts.
  EXPECT_EQ(array->ChildLong(1), 24);
  EXPECT_EQ(array->ChildLong(2), 3);
  EXPECT_EQ(array->ChildLong(3), 2);
  // Out of range leaves the array cleared.
  EXPECT_FALSE(array->Dimension(1001, 1));
  EXPECT_FALSE(array->Dimension(1, 0));
  // The values of the earlier 3 x 2 table are gone: a refused Dimension does not keep the old
  // table.
  EXPECT_EQ(array->Format(), 0u);
  EXPECT_EQ(array->XCount(), 0);
  EXPECT_EQ(array->ChildLong(1), 0);
}

TEST_F(Arrays, CellsResizeInPlaceAndLaterCellsMove) {
  ASSERT_TRUE(array->Dimension(3, 2));
  ASSERT_TRUE(array->SetCell(2, 1, TEvalValue::Number_(1.5)));
  // A number has 8 payload bytes, so its cell grows from 4 to 12 and the total from 24 to 32.
  EXPECT_EQ(array->ChildLong(1), 32);
  // Cell (2,1) comes second, which shows that x runs fastest. Its head holds the payload length 8,
  // low byte first, then the kind byte 2; the payload is the double 1.5 in little-endian order.
  EXPECT_EQ(Hex(array->Cells()->View()),
            "00000000"
            "08000200"
            "000000000000F83F"
            "00000000"
            "00000000"
            "00000000"
            "00000000");
  ASSERT_TRUE(array->SetCell(3, 2, TEvalValue::Text_("ab")));
  ASSERT_TRUE(array->SetCell(1, 2, TEvalValue::Boolean(true)));
  // The five cells before (3,2) are three empty ones of 4 bytes, the number of 12 and the boolean
  // of 4 + 1, so the offset is 29.
  EXPECT_EQ(array->CellOffset(5), 4 + 12 + 4 + 4 + 5);
  TEvalValue v;
  ASSERT_TRUE(array->GetCell(2, 1, false, v));
  EXPECT_EQ(v.Kind, kEvalNumber);
  EXPECT_EQ(v.Number, 1.5);
  ASSERT_TRUE(array->GetCell(3, 2, false, v));
  EXPECT_EQ(v.Kind, kEvalText);
  EXPECT_EQ(v.Text, "ab");
  ASSERT_TRUE(array->GetCell(1, 2, false, v));
  EXPECT_EQ(v.Kind, kEvalBoolean);
  EXPECT_EQ(v.Byte, 1);
  ASSERT_TRUE(array->GetCell(1, 1, false, v));
  EXPECT_EQ(v.Kind, kEvalEmpty);
  EXPECT_TRUE(array->IsCellSet(2, 1));
  EXPECT_FALSE(array->IsCellSet(1, 1));
  // Back to empty: the cell shrinks.
  ASSERT_TRUE(array->SetCell(2, 1, TEvalValue::Empty()));
  // Emptying (2,1) pulls the cells behind it 8 bytes forward; the text in the last cell must still
  // be found there.
  ASSERT_TRUE(array->GetCell(3, 2, false, v));
  EXPECT_EQ(v.Text, "ab");
  // The end corner is given as y, then x: 2, 3 covers the whole 3 x 2 table, and all six cells are
  // back to 4 bytes.
  ASSERT_TRUE(array->ClearRange(1, 1, 2, 3));
  EXPECT_EQ(array->ChildLong(1), 24);
  // Coordinates outside the counts and unknown kinds change nothing.
  EXPECT_FALSE(array->SetCell(4, 1, TEvalValue::Boolean(true)));
  EXPECT_FALSE(array->SetCell(0, 1, TEvalValue::Boolean(true)));
  EXPECT_FALSE(array->SetCell(1, 1, TEvalValue::Error(2)));
  EXPECT_FALSE(array->GetCell(1, 3, false, v));
  // The index counts from 0 while coordinates count from 1: (2 - 1) * 3 + (3 - 1) = 5.
  EXPECT_EQ(array->CellIndex(3, 2), 5);
  EXPECT_EQ(array->CellIndex(3, 3), -1);
}

TEST_F(Arrays, FillRangeRunsXOutermostOverAValidRange) {
  ASSERT_TRUE(array->Dimension(3, 3));
  // The two arguments after the value are y2 and then x2. Here they mean y2 = 3 and x2 = 1, so the
  // range runs backwards in x.
  EXPECT_FALSE(array->FillRange(2, 1, TEvalValue::Number_(1), 3, 1));  // x2 < x1
  EXPECT_FALSE(array->FillRange(1, 2, TEvalValue::Number_(1), 1, 3));  // y2 < y1
  EXPECT_FALSE(array->FillRange(0, 1, TEvalValue::Number_(1), 3, 3));
  // Nine empty cells of 4 bytes: none of the refused fills wrote anything.
  EXPECT_EQ(array->ChildLong(1), 36);
  // An end beyond the counts is cut to them, unlike a bad start. 99, 99 becomes 3, 3, leaving the
  // 2 x 2 block counted below.
  EXPECT_TRUE(array->FillRange(2, 2, TEvalValue::Number_(7), 99, 99));
  int set = 0;
  for (int x = 1; x <= 3; ++x) {
    for (int y = 1; y <= 3; ++y) set += array->IsCellSet(x, y);
  }
  EXPECT_EQ(set, 4);
}

TEST_F(Arrays, FormulaCellsWithoutAnEngineReadAsAnError) {
  ASSERT_TRUE(array->Dimension(2, 2));
  ASSERT_TRUE(array->SetCell(1, 1, TEvalValue::Text_("=A+1")));
  TEvalValue v;
  // True as the third argument asks for the stored text; false asks for the result of the formula.
  ASSERT_TRUE(array->GetCell(1, 1, true, v));
  EXPECT_EQ(v.Kind, kEvalText);
  EXPECT_EQ(v.Text, "=A+1");
  ASSERT_TRUE(array->GetCell(1, 1, false, v));
  EXPECT_EQ(v.Kind, kEvalError);
  EXPECT_EQ(v.Byte, kEvalErrFormula);
}

// A stand-in evaluator: "cell" reads cell (1,1) of the array again, "two"
// gives 2, anything else does not compile.
bool TestEvaluator(TNodVarTableau& array, std::string_view formula, TEvalValue& result) {
  if (formula == "two") {
    result = TEvalValue::Number_(2);
    return true;
  }
  // Asking for the result, not the text, makes this call come back here when cell (1,1) itself
  // holds "=cell".
  if (formula == "cell") return array.GetCell(1, 1, false, result);
  return false;
}

TEST_F(Arrays, FormulaCellsAreEvaluatedAndSelfReferenceEnds) {
  SetArrayFormulaEvaluator(&TestEvaluator);
  ASSERT_TRUE(array->Dimension(2, 1));
  ASSERT_TRUE(array->SetCell(2, 1, TEvalValue::Text_("=two")));
  TEvalValue v;
  ASSERT_TRUE(array->GetCell(2, 1, false, v));
  EXPECT_EQ(v.Kind, kEvalNumber);
  EXPECT_EQ(v.Number, 2);
  ASSERT_TRUE(array->SetCell(2, 1, TEvalValue::Text_("=bad(")));
  // The evaluator's refusal becomes an error value in the cell's result, while GetCell itself
  // still succeeds.
  ASSERT_TRUE(array->GetCell(2, 1, false, v));
  EXPECT_EQ(v.Kind, kEvalError);
  // A cell whose formula reads itself stops at the depth guard.
  ASSERT_TRUE(array->SetCell(1, 1, TEvalValue::Text_("=cell")));
  ASSERT_TRUE(array->GetCell(1, 1, false, v));
  EXPECT_EQ(v.Kind, kEvalError);
  EXPECT_EQ(v.Byte, kEvalErrFormula);
  // The guard unwinds: a plain formula still evaluates afterwards.
  ASSERT_TRUE(array->SetCell(2, 1, TEvalValue::Text_("=two")));
  ASSERT_TRUE(array->GetCell(2, 1, false, v));
  EXPECT_EQ(v.Kind, kEvalNumber);
}

TEST_F(Arrays, CountPropertiesRebuildTheTableEmpty) {
  ASSERT_TRUE(array->Dimension(3, 2));
  array->SetCell(1, 1, TEvalValue::Number_(4));
  array->SetChildLong(2, 1001);
  // A count written through its property is limited to 1000, where Dimension refuses 1001. The
  // other count stays, and the old cell content is lost.
  EXPECT_EQ(array->XCount(), 1000);
  EXPECT_EQ(array->YCount(), 2);
  EXPECT_EQ(array->ChildLong(1), 1000 * 2 * 4);
  EXPECT_FALSE(array->IsCellSet(1, 1));
  // Writing 0 leaves it cleared with both counts 0.
  array->SetChildLong(3, 0);
  EXPECT_EQ(array->XCount(), 0);
  EXPECT_EQ(array->YCount(), 0);
  EXPECT_EQ(array->Cells(), nullptr);
}

TEST_F(Arrays, ValueRoundTripsAndShortBlobsAreIgnored) {
  ASSERT_TRUE(array->Dimension(2, 2));
  array->SetCell(2, 2, TEvalValue::Text_("xyz"));
  TBuffer saved;
  saved.AppendBuffer(array->AsBLOB());
  auto* other = Add<TNodVarTableau>(root.get(), "Other");
  ASSERT_TRUE(other->SetBLOB(&saved));
  EXPECT_EQ(other->XCount(), 2);
  EXPECT_EQ(Hex(other->Cells()->View()), Hex(array->Cells()->View()));
  TEvalValue v;
  ASSERT_TRUE(other->GetCell(2, 2, false, v));
  EXPECT_EQ(v.Text, "xyz");

  // 11 bytes change nothing; 12 bytes set the counts without cells.
  TBuffer shorter;
  // The length is passed explicitly because the bytes contain zeros, at which a plain C string
  // would end.
  shorter.AppendStr(std::string_view("\x00\x00\x00\x01\x05\x00\x00\x00\x05\x00\x00", 11));
  other->SetBLOB(&shorter);
  EXPECT_EQ(other->XCount(), 2);
  // The twelfth byte completes the y count 5, so the head is now whole although no cell follows.
  shorter.AppendByte(0);
  other->SetBLOB(&shorter);
  EXPECT_EQ(other->XCount(), 5);
  EXPECT_EQ(other->YCount(), 5);
  EXPECT_EQ(other->Cells(), nullptr);
  EXPECT_FALSE(other->GetCell(1, 1, false, v));
  EXPECT_FALSE(other->IsCellSet(1, 1));
}

TEST_F(Arrays, CellsRunningPastTheEndAreAbsent) {
  // Counts 2 x 1; the first cell is whole, the second claims 200 bytes.
  std::string value("\x00\x00\x00\x01\x02\x00\x00\x00\x01\x00\x00\x00", 12);
  value += std::string("\x01\x00\x01\x00\x01", 5);
  // The literal is split so that the hex escape ends at 05; the letters abc are hex digits too and
  // would be read as part of it.
  value += std::string(
      "\xC8\x00\x03\x00\x05"
      "abc",
      8);
  TBuffer blob;
  blob.AppendStr(value);
  array->SetBLOB(&blob);
  TEvalValue v;
  ASSERT_TRUE(array->GetCell(1, 1, false, v));
  EXPECT_EQ(v.Kind, kEvalBoolean);
  EXPECT_FALSE(array->GetCell(2, 1, false, v));
  // A write to the broken cell is refused as well as a read.
  EXPECT_FALSE(array->SetCell(2, 1, TEvalValue::Number_(1)));
  // A text whose count passes its cell reads as empty.
  std::string bad("\x00\x00\x00\x01\x01\x00\x00\x00\x01\x00\x00\x00", 12);
  // The cell itself fits, with 2 payload bytes, but its text count says 9 while one character
  // follows.
  bad += std::string(
      "\x02\x00\x03\x00\x09"
      "a",
      6);
  // AppendStr adds to the end, so the previous value has to go first.
  blob.Clear();
  blob.AppendStr(bad);
  array->SetBLOB(&blob);
  ASSERT_TRUE(array->GetCell(1, 1, false, v));
  EXPECT_EQ(v.Kind, kEvalEmpty);
}

}  // namespace
}  // namespace values_test
