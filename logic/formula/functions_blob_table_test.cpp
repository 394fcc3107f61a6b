// BLOB, table and set functions: each table of cases runs in order on one
// running script, so a case sees what the cases before it did.
#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/buffer.h"
#include "logic/formula/array_cells.h"
#include "logic/formula/eval_script_test_support.h"
#include "logic/formula/eval_services.h"
#include "logic/formula/formula_test_fixture.h"
#include "tree/core/service_guard.h"
#include "tree/groups/node_set.h"
#include "tree/values/array_var.h"
#include "tree/values/variables.h"

namespace {

using formula_test::FormulaFixture;
using formula_test::TCase;
using formula_test::TTestScript;

// Each table of cases evaluates with the same script, so the BLOB, table or set that one row
// selects is still the current one for the rows after it. Formulas run with owner as their node,
// which is why a name such as '.NAME' finds a node added under owner.
class BlobTableSetTest : public FormulaFixture {
 protected:
  // The base fixture comes first, then the evaluator for array formulas; the Table test stores '=2
  // * 3' in a cell and expects 6 back.
  void SetUp() override {
    FormulaFixture::SetUp();
    InstallArrayFormulaEvaluator();
  }

  // Evaluates each row once, in order, with a context taken from the shared script. A mismatch is
  // reported and the loop goes on, so one wrong row can make later ones fail too: read the first
  // failure first. The flags go into the context, as the trial run at the end of this file needs.
  void Steps(std::span<const TCase> cases, uint8_t flags = 0) {
    for (const TCase& c : cases) {
      EXPECT_EQ(formula_test::EvalOnce(c.formula, owner, kCtxSetFormula, script.Context(flags)),
                c.expected)
          << "formula: " << c.formula;
    }
  }
  std::string Bytes(TBuffer* b) { return b ? std::string(b->View()) : "<none>"; }

  // The test framework builds a new fixture for each test, so variables and selections last for
  // one test.
  TTestScript script;
};

TEST_F(BlobTableSetTest, WithoutBlobOrScript) {
  // Outside a script: the initial error record, but BLOBFind's -1.
  const TCase outside[] = {
      {"BLOBSize", "error 1"},   {"BLOBWrite('A')", "error 1"}, {"BLOB('x')", "error 1"},
      {"BLOBFind('x')", "n:-1"}, {"TABLEClear", "error 1"},     {"SETCountObject", "error 1"},
  };
  // ExpectCases is used here because Steps would hand the formulas a script.
  ExpectCases(outside);
  // In a script with nothing selected: the defaults; the table's are errors.
  const TCase none[] = {
      {"BLOBSize", "n:0"},           {"BLOBRead", "t:"},
      {"BLOBWrite('A')", "False"},   {"BLOBFind('x')", "n:-1"},
      {"BLOB('Nope')", "False"},     {"BLOB('')", "False"},
      {"CELLRead(1; 1)", "error 1"}, {"TABLEDim(1; 1)", "error 1"},
      {"SETScanNext", "t:"},         {"SETCountObject", "n:0"},
  };
  Steps(none);
}

// Rows depend on each other: inserting, moving or removing one changes the bytes the later ones
// expect.
TEST_F(BlobTableSetTest, BlobBytes) {
  script.AddVar(kMathBLOB, "B");
  // The second BLOB is the partner for the copy, insert and swap rows.
  script.AddVar(kMathBLOB, "Other");
  // The text variable is there to be refused, by BLOB('S') and by BLOBSwap('S').
  script.AddVar(kMathString, "S");
  const TCase cases[] = {
      {"BLOB('S')", "False"},  // only BLOB variables
      {"BLOB(' B ')", "True"},
      {"BLOBWrite('AB')", "True"},
      {"BLOBWrite('C'; 1)", "True"},
      {"BLOBRead", "t:AC"},
      {"BLOBRead(0; 1)", "t:A"},
      {"BLOBRead(1; 1)", "t:C"},
      {"BLOBRead(5; 1)", "t:"},
      {"BLOBSize", "n:2"},
      {"BLOBWrite(''; 0)", "True"},
      {"BLOBWrite('XYZ'; 0; 0)", "True"},
      {"BLOBRead", "t:AC"},
      {"BLOBWrite('xyz'; 4; 2)", "True"},
      {"BLOBSize", "n:6"},
      {"BLOBWrite('Q'; 20000000)", "False"},  // past the BLOB limit: refused
      {"BLOBClear", "True"},
      {"BLOBFind('x')", "n:-1"},
      {"BLOBInsert('world')", "True"},
      {"BLOBInsert('hello '; 0)", "True"},
      {"BLOBRead", "t:hello world"},
      {"BLOBFind('WORLD')", "n:6"},
      {"BLOBFind('WORLD'; 0; 1)", "n:-1"},
      {"BLOBFind('o'; 5)", "n:7"},
      {"BLOBExtract(5; 1)", "True"},
      {"BLOBRead", "t:helloworld"},
      {"BLOBExtract(10)", "False"},
      {"BLOBExtract(0 - 1)", "False"},
      {"BLOBExtract(5)", "True"},
      {"BLOBRead", "t:hello"},
      {"BLOBExtract(0)", "True"},
      {"BLOBSize", "n:0"},
      {"BLOBWrite('a' && Char(13) && 'bb' && Char(13) && 'c')", "True"},
      {"BLOBReadField(2)", "t:bb"},
      {"BLOBReadField(4)", "t:"},
      {"BLOBReadField(1; 'b')",
       "t:a"
       "\r"},
      {"BLOBReadFieldToBlob('Other'; 3)", "True"},
      {"BLOBReadFieldToBlob('Nope'; 3)", "False"},
      {"BLOBClear", "True"},
      {"BLOBFill('ab'; 3)", "False"},
      {"BLOBRead", "t:ababab"},
      {"BLOBFill('Z')", "False"},
      {"BLOBRead", "t:Zbabab"},
      {"BLOBFill('-'; 2; 1)", "False"},
      {"BLOBRead", "t:Z--bab"},
      {"BLOBFill('x'; 0 - 3)", "False"},
      {"BLOBSize", "n:6"},
      {"BLOBSize(3)", "n:3"},
      {"BLOBSize(0 - 5)", "n:0"},
      {"BLOBWriteFromBlob('Other')", "True"},
      {"BLOBRead", "t:c"},
      {"BLOBWriteFromBlob('B')", "True"},
      {"BLOBRead", "t:cc"},  // itself
      {"BLOBInsertFromBlob('Other'; 1)", "True"},
      {"BLOBRead", "t:ccc"},
      {"BLOBWriteFromBlob('Nope')", "False"},
      {"BLOBReadToBlob('Other'; 1; 1)", "True"},
      {"BLOBSwap('Other')", "True"},
      {"BLOBRead", "t:c"},
      {"BLOBSwap('S')", "False"},
  };
  // Without a position a write appends; with one it overwrites, so 'C' at 1 turns AB into AC.
  // Writing two bytes at 4 into these two bytes gives size 4 + 2 = 6. BLOBFill takes text, repeat
  // count and position, and the BLOBRead after it is what shows the effect: '-' twice from 1 turns
  // Zbabab into Z--bab. Near the end BLOBReadToBlob must replace what Other held, or the swap
  // would show cc instead of c.
  Steps(cases);
}

// The check bytes are appended to the BLOB, and a test that succeeds removes them again. That is
// why the same nine digits are read back after each pair of rows.
TEST_F(BlobTableSetTest, BlobChecks) {
  script.AddVar(kMathBLOB, "B");
  const TCase cases[] = {
      {"BLOB('B')", "True"},
      {"BLOBCRC", "n:0"},  // empty
      {"BLOBWrite('123456789')", "True"},
      {"BLOBCRC(16)", "n:19255"},  // 0x4B37, the Modbus check value
      {"BLOBCRC(8)", "n:35"},      // 256 - (477 mod 256)
      {"BLOBCRC(7)", "n:0"},
      {"BLOBAddCRC(7)", "False"},
      {"BLOBTestCRC(7)", "False"},
      {"BLOBAddCRC(16)", "True"},
      {"BLOBSize", "n:11"},
      {"BLOBTestCRC(16)", "True"},
      {"BLOBRead", "t:123456789"},
      {"BLOBAddCRC(8)", "True"},
      {"BLOBTestCRC(8)", "True"},
      {"BLOBRead", "t:123456789"},
      {"BLOBAddCRC", "True"},
      {"BLOBSize", "n:13"},
      {"BLOBTestCRC", "True"},
      {"BLOBRead", "t:123456789"},
      {"BLOBTestCRC(32)", "False"},
      {"BLOBSize", "n:9"},  // a failed test removes nothing
  };
  // The sizes follow the nine digits: 9 + 2 = 11 with CRC 16, and 9 + 4 = 13 when no kind is
  // given. For kind 8, 477 is the sum of the character codes 49 to 57; 477 mod 256 is 221, and 256
  // - 221 = 35.
  Steps(cases);
}

TEST_F(BlobTableSetTest, BlobNodesLoadAndSave) {
  // The pointer is kept so that the node itself can be checked after the formulas have run.
  auto* var = Add<TNodVarBLOB>(owner, "DATA");
  auto* text = Add<TNodVarString>(owner, "NAME");
  text->SetText("pump 3");
  script.AddVar(kMathBLOB, "B");
  script.AddVar(kMathString, "S");
  const TCase cases[] = {
      {"BLOB('.NAME')", "False"},  // a node that is not a BLOB
      {"BLOB('B')", "True"},         {"BLOBLoad('.NAME')", "True"},
      {"BLOBRead", "t:pump 3"},      {"BLOBSave('.DATA')", "True"},
      {"BLOBSave('S')", "True"},     {"S", "t:pump 3"},
      {"BLOBSave('Nope')", "False"}, {"BLOB('.DATA')", "True"},
      {"BLOBWrite('!')", "True"},    {"BLOBLoad('.Nothing')", "False"},
      {"BLOBSize", "n:0"},
  };
  // Loading the text node puts 'pump 3' into B, and saving copies it to the node DATA and the
  // variable S. BLOB('.DATA') then makes the node's own BLOB the current one, so the last rows
  // change the node and no longer B. Loading from a missing node answers False but still leaves
  // the current BLOB empty.
  Steps(cases);
  // Had the failed load kept the old bytes, this would read 'pump 3!'.
  EXPECT_EQ(Bytes(var->AsBLOB()), "");
}

TEST_F(BlobTableSetTest, Table) {
  auto* table = Add<TNodVarTableau>(owner, "TAB");
  const TCase cases[] = {
      {"TABLE('.Nothing')", "False"},
      {"CELLRead(1; 1)", "error 1"},
      {"TABLE(' .TAB ')", "True"},
      {"TABLEDim(1001; 1)", "False"},
      {"TABLEDim(2)", "error 1"},
      {"TABLEDim(1; 1)", "True"},
      {"CELLWrite(1; 1; '=2 * 3')", "True"},
      {"CELLRead(1; 1)", "n:6"},
      {"CELLRead(1; 1; #True)", "t:=2 * 3"},
      {"TABLEDim(3; 2)", "True"},
      {"CELLValid(1; 1)", "False"},
      {"CELLWrite(3; 2; 'x')", "True"},
      {"CELLWrite(4; 1; 1)", "False"},
      {"CELLWrite(2; 1; #True)", "True"},
      {"CELLRead(2; 1)", "True"},
      {"CELLRead(3; 2)", "t:x"},
      {"CELLValid(3; 2)", "True"},
      {"CELLRead(1; 2)", "empty"},
      {"CELLFill(1; 1; 3; 2; 7)", "True"},
      {"CELLRead(2; 2)", "n:7"},
      {"CELLFill(1; 1; 3; 2)", "error 1"},
      {"CELLFill(2; 1; 1; 2; 0)", "False"},
      {"CELLClear(2; 2)", "True"},
      {"CELLValid(2; 2)", "False"},
      {"CELLValid(1; 2)", "True"},
      {"CELLClear(1; 1; 3; 1)", "True"},
      {"CELLValid(3; 1)", "False"},
      {"CELLClear(0; 1)", "False"},
      {"TABLESize > 0", "True"},
      {"TABLEClear", "True"},
      {"CELLValid(1; 2)", "False"},
  };
  // Cells are addressed column first, from 1. The new dimension 3 by 2 drops the cell written at 1
  // by 1. A fill without a value is an error, while corners in the wrong order just answer False.
  // Clearing 1;1 to 3;1 empties the first line only, so cell 1;2 keeps its 7 until TABLEClear.
  Steps(cases);
  // TABLEClear empties the cells but keeps the dimensions.
  EXPECT_EQ(table->XCount(), 3);
}

TEST_F(BlobTableSetTest, Sets) {
  auto* folder = Add<TNodFolderSet>(root.get(), "Set");
  auto* set = Add<TNodSet>(folder, "PUMPS");
  Add<TNodFolder>(owner, "P1");
  Add<TNodFolder>(owner, "P2");
  Pass();
  const TCase cases[] = {
      {"SETScanInit", "True"},
      {"SETCountObject", "n:0"},
      {"SETScanInit('nothing')", "False"},
      {"SETScanInit(' pumps ')", "True"},
      {"SETCountObject", "n:0"},
      {"SETAddObject('.P1')", "True"},
      {"SETAddObject('.P2')", "True"},
      {"SETAddObject('.Nothing')", "False"},
      {"SETExistsObject('.P2')", "True"},
      {"SETCountObject", "n:2"},
      {"SETScanNext", "t::OWNER.P1"},
      {"SETScanNext", "t::OWNER.P2"},
      {"SETScanNext", "t:"},
      {"SETScanNext", "t:"},
      {"SETScanInit('PUMPS')", "True"},
      {"SETScanNext", "t::OWNER.P1"},
      {"SETSubObject('.P1')", "True"},
      {"SETExistsObject('.P1')", "False"},
      {"SETClear", "True"},
      {"SETExistsObject('.P2')", "False"},
  };
  // The set is found with spaces trimmed and case ignored. A finished scan keeps answering an
  // empty text until SETScanInit starts it again from the first object.
  Steps(cases);
  // SETClear removes the objects, yet the set stays selected.
  EXPECT_EQ(script.CurrentSet(), set);
}

// The trends' side of the trace export: only the node "TRACE" is a trace
// block; its export writes what it was asked and counts 3 samples.
class TFakeTraces : public TEvalTraceService {
 public:
  // The end comes before the start here, while the formula gives the start first. Both have the
  // same type, so the compiler would not notice a swap; the row with 100 and 200 does.
  bool ExportTrace(TNod& node, TBuffer& out, int date_format, uint32_t end, uint32_t start,
                   uint32_t& count) override {
    if (node.GetName().View() != "TRACE") return false;
    // Appends without clearing, so a second export shows up behind the first.
    out.AppendStr("format " + std::to_string(date_format) + " from " + std::to_string(start) +
                  " to " + std::to_string(end) + ";");
    count = 3;
    return true;
  }
};

TEST_F(BlobTableSetTest, TraceExportAppendsToTheBlob) {
  Add<TNodVarLong>(owner, "TRACE");
  Add<TNodVarLong>(owner, "OTHER");
  script.AddVar(kMathBLOB, "B");
  // Before the trends give their service, nothing is exported.
  const TCase without[] = {{"BLOB('B')", "True"}, {"TraceFnctExportBlob('.TRACE')", "n:0"}};
  // The node exists and B is selected, so the 0 can come only from the absent service.
  Steps(without);
  // Declared before the guard, so it is destroyed after it.
  TFakeTraces traces;
  TServiceGuard<TEvalTraceService> guard(SetEvalTraceService, EvalTraceService, &traces);
  const TCase cases[] = {
      {"TraceFnctExportBlob('.TRACE')", "n:3"},
      {"BLOBRead", "t:format 2 from 0 to 0;"},
      {"BLOBClear", "True"},
      {"TraceFnctExportBlob('.TRACE'; 100; 200; #True)", "n:3"},
      {"BLOBRead", "t:format 8 from 100 to 200;"},
      // Negative times read as 0: from the oldest, up to the newest.
      {"TraceFnctExportBlob('.TRACE'; 0 - 5; 0 - 1; #False)", "n:3"},
      {"BLOBRead", "t:format 8 from 100 to 200;format 2 from 0 to 0;"},
      // Only a trace block, and only a node that exists.
      {"TraceFnctExportBlob('.OTHER')", "n:0"},
      {"TraceFnctExportBlob('.Nothing')", "n:0"},
  };
  Steps(cases);
  // Outside a script there is no BLOB.
  EXPECT_EQ(formula_test::EvalOnce("TraceFnctExportBlob('.TRACE')", owner, kCtxSetFormula, {}),
            "n:0");
}

TEST_F(BlobTableSetTest, TrialEvaluationChangesNothing) {
  script.AddVar(kMathBLOB, "B");
  const TCase before[] = {{"BLOB('B')", "True"}, {"BLOBWrite('keep')", "True"}};
  Steps(before);
  // A trial run (a formula just written or loaded) gives each action's
  // default and leaves the BLOB alone.
  const TCase trial[] = {{"BLOBClear", "False"}, {"BLOBSize", "n:0"}};
  // BLOBSize answers 0 although B holds four bytes.
  Steps(trial, kEvalTrial);
  const TCase after[] = {{"BLOBRead", "t:keep"}};
  // Back to a normal run: B is still selected and still holds its text.
  Steps(after);
}

}  // namespace
