// The pure functions, one table of cases per family (the examples of the
// function table and the edge cases that matter).
#include <gtest/gtest.h>

#include "logic/formula/formula_test_fixture.h"
#include "logic/formula/function_table.h"

namespace {

using formula_test::FormulaFixture;
using formula_test::TCase;

// Checks the functions whose result depends on their arguments, together with the function table
// that holds them. The first test looks at the table directly: its order, lookup by name and
// context, and a few properties of its entries. The family tests pass rows of formula and expected
// text to the fixture's ExpectCases, and the last one builds an evaluator by hand to leave out the
// owner node. Formulas separate arguments with semicolons and use a decimal comma, in the expected
// numbers too. "error 1" is what a call gives when an argument it needs is missing.
class PureFunctionsTest : public FormulaFixture {};

TEST_F(PureFunctionsTest, TableOrderAndLookup) {
  // Stops the test on a wrong size, since the lookups below use the results of EvalFunction
  // without a null check.
  ASSERT_EQ(EvalFunctionTable().size(), 247u);
  // Indexes start at 1, and each entry must carry the index under which it is found.
  for (int i = 1; i <= kEvalFunctionCount; ++i) EXPECT_EQ(EvalFunction(i)->Index, i);
  // Persistent indexes: spot checks across the families.
  const std::pair<std::string_view, int> spots[] = {
      {"OnInit", 1},       {"String", 13},       {"BXOr", 23},     {"RoundHalfUp", 31},
      {"StrJsonEscapeChar", 54}, {"BLOB", 55},   {"CELLWrite", 84}, {"WEBFileFolderRename", 90},
      {"Sin", 95},         {"Log10", 111},       {"Year", 112},    {"VumoTimeOfDateTime", 135},
      {"Self", 136},       {"ObjectPathByID", 158}, {"SETCountObject", 165}, {"SetMonthPA", 168},
      {"EventKillJointFile", 186}, {"VODAppendFromFile", 199}, {"WinExecute", 213},
      {"FlashFileConfig", 223}, {"TraceFnctExportBlob", 224}, {"SessVarClear", 231},
      {"TxLine", 245},     {"Index", 246},       {"Select", 247},
  };
  // 0xFF sets all eight low context bits, so these lookups test the name and not the context.
  for (const auto& [name, index] : spots) {
    EXPECT_EQ(EvalFindFunction(name, 0xFF), index) << name;
  }
  // Lookup ignores case. The second argument is a set of contexts, and a function outside them
  // gives 0 as if it did not exist; RxLine is found once the channel bit is added to the formula
  // bit.
  EXPECT_EQ(EvalFindFunction("sin", kCtxSetCell), 95);
  EXPECT_EQ(EvalFindFunction("BLOB", kCtxSetCell), 0);      // script action
  EXPECT_EQ(EvalFindFunction("BLOB", kCtxSetFormula), 55);
  EXPECT_EQ(EvalFindFunction("SessStop", kCtxSetFormula), 0);  // display scripts only
  EXPECT_EQ(EvalFindFunction("SessStop", kCtxSetDisplay), 225);
  EXPECT_EQ(EvalFindFunction("RxLine", kCtxSetFormula), 0);
  EXPECT_EQ(EvalFindFunction("RxLine", kCtxSetFormula | kCtxSetChannel), 239);
  EXPECT_EQ(EvalFunction(51)->Signature, "Fra|Eng|Deu|Ita|Span|Pol");
  EXPECT_EQ(EvalFunction(55)->Signature, "\"Object\"");
  EXPECT_EQ(EvalFunction(21)->ArgCount, -1);
  EXPECT_TRUE(EvalFunction(168)->Acts);   // SetMonthPA writes, although context 2
  EXPECT_FALSE(EvalFunction(167)->Acts);
}

// Whole-number conversions clamp to their range instead of wrapping: Small(300) gives 127 and
// Short('40000') gives 32767. Long drops the fraction towards zero, so both 2,9 and -2,9 lose only
// their decimals. Text that is no number counts as 0.
TEST_F(PureFunctionsTest, EventsAndConversions) {
  const TCase cases[] = {
      {"OnInit", "False"},  // no script
      {"Boolean('True')", "True"},   {"Boolean(0,5)", "True"},   {"Boolean", "error 1"},
      {"Small(300)", "n:127"},       {"Small(0 - 300)", "n:-128"}, {"Short('40000')", "n:32767"},
      {"Long(2,9)", "n:2"},          {"Long(0 - 2,9)", "n:-2"},   {"Long('abc')", "n:0"},
      {"Single(0,1)", "n:0,1"},      {"Double('1,25')", "n:1,25"}, {"String(1,5)", "t:1,5"},
      {"String(#True)", "t:True"},   {"String", "error 1"},
  };
  ExpectCases(cases);
  // Kept out of the table because it needs the display context.
  EXPECT_EQ(Eval("OnDrawBack", nullptr, kCtxSetDisplay), "False");
}

// Bits count from 0 in a 32-bit value: 5 is 101 in binary, so bit 2 is set and bit 1 is not. A bit
// number above 31 tests as False and leaves the value unchanged in BitSet. Right shifts fill with
// zeros, so -1 shifted by 28 gives 15; a count of 32 or more gives 0, and a negative count returns
// the value as it is.
TEST_F(PureFunctionsTest, DigitalAndAnalog) {
  // Round sends halves to the even neighbour (2,5 to 2, 3,5 to 4), while RoundHalfUp moves them
  // away from zero (-2,5 to -3). Exp with one argument squares it, so Exp(3) is 9.
  const TCase cases[] = {
      {"Not(0)", "True"},             {"Not", "error 1"},
      {"BitTest(5; 2)", "True"},      {"BitTest(5; 1)", "False"},  {"BitTest(5; 40)", "False"},
      {"BitSet(0; 31)", "n:-2147483648"}, {"BitSet(1; 32)", "n:1"}, {"BitClear(7; 1)", "n:5"},
      {"BitCpl(5; 0)", "n:4"},        {"BitShiftL(1; 4)", "n:16"}, {"BitShiftL(1; 31)", "n:-2147483648"},
      {"BitShiftL(1; 40)", "n:0"},    {"BitShiftR(0 - 1; 28)", "n:15"}, {"BitShiftR(16; 0 - 3)", "n:16"},
      {"BitShiftR(0 - 1; 32)", "n:0"},
      {"BAnd(12; 10)", "n:8"},        {"BOr(12; 10; 1)", "n:15"},  {"BXOr(12; 10)", "n:6"},
      {"BAnd(7)", "n:7"},
      {"Min(3)", "n:3"},              {"Min", "error 1"},          {"Min(4; 0 - 2; 7)", "n:-2"},
      {"Max(4; '9'; 7)", "n:9"},      {"Odd(3)", "True"},          {"Odd(0 - 4)", "False"},
      {"Exp(3)", "n:9"},              {"Exp(2; 10)", "n:1024"},    {"Exp(0; 0)", "n:1"},
      {"SquareRoot(0 - 4)", "n:0"},   {"SquareRoot(16)", "n:4"},   {"Absolute(0 - 2,5)", "n:2,5"},
      {"Round(0 - 2,5)", "n:-2"},     {"Round(2,5)", "n:2"},       {"Round(3,5)", "n:4"},
      {"RoundHalfUp(0 - 2,5)", "n:-3"}, {"RoundHalfUp(1,2345; 2)", "n:1,23"},
      {"RoundHalfUp(2,5)", "n:3"},
  };
  ExpectCases(cases);
}

// Arguments outside a function's domain give 0 rather than an error: ArcSin(2), Log(0), and
// logarithms to base 1 or a negative base. HArcTan(1), which is infinite, gives a large finite
// number instead. HTan(6000) must settle at 1 although exp(6000) does not fit a double. Log
// without a base is the natural logarithm.
TEST_F(PureFunctionsTest, TrigonometryAndLogarithms) {
  const TCase cases[] = {
      {"RadFromDeg(180)", "n:3,14159265"}, {"RadToDeg(#Pi)", "n:180"},  {"RadFromGrad(200)", "n:3,14159265"},
      {"RadToGrad(#Pi)", "n:200"},     {"Sin(#Pi / 2)", "n:1"},        {"Cos(0)", "n:1"},
      {"Tan(#Pi / 4)", "n:1"},         {"ArcSin(2)", "n:0"},           {"ArcCos(1)", "n:0"},
      {"ArcTan(1) * 4", "n:3,14159265"}, {"HSin(0)", "n:0"},           {"HCos(0)", "n:1"},
      {"HTan(6000)", "n:1"},           {"HTan(0 - 6000)", "n:-1"},     {"HArcSin(0)", "n:0"},
      {"HArcCos(1)", "n:0"},           {"HArcTan(1)", "n:99999999999999"}, {"CoTan(0)", "n:0"},
      {"Hypot(3; 4)", "n:5"},          {"Hypot(3)", "error 1"},        {"Sin", "error 1"},
      {"Log(0)", "n:0"},               {"Log(8; 2)", "n:3"},           {"Log(#e)", "n:1"},
      {"Log(8; 1)", "n:0"},            {"Log(8; 0 - 2)", "n:0"},       {"Log2(1024)", "n:10"},
      {"Log10(0,001)", "n:-3"},        {"Log10(0 - 1)", "n:0"},
  };
  ExpectCases(cases);
}

// Positions and fields count from 1, and anything outside the text gives empty text. StrField
// splits at tabs when no separator is given, and an empty text still counts as one field.
// StrDecimal stops at 8 decimals. StrDigit counts the sign in the width, so -5 in 4 places is
// -005, but it never cuts a longer number. The three StrDeleteChar flags stand for leading, inner
// and trailing characters; with no flags both ends are trimmed.
TEST_F(PureFunctionsTest, Strings) {
  // Hexadecimal of Single and Double starts with the lowest byte (1 is 0000803F), but Short and
  // Long start with the highest (258 is 0102). Too many digits keep the low byte: 1FF as Small is
  // FF, so -1. CharNum reads one byte, hence 195 for the first UTF-8 byte of é. A quote ends a
  // single-quoted literal, so the first StrToSQLStr row sees only ' it'; the next uses double
  // quotes to pass an apostrophe, which comes out doubled.
  const TCase cases[] = {
      {"StrLower('AbC é')", "t:abc é"},  {"StrUpper('abc')", "t:ABC"},    {"StrUpper", "error 1"},
      {"StrFind('B'; 'abc')", "True"},    {"StrFind('x')", "False"},      {"StrFind", "error 1"},
      {"StrPos('c'; 'abcabc')", "n:3"},   {"StrPos('C'; 'abc')", "n:0"},  {"StrPos('c')", "n:0"},
      {"StrCopy('abcdef'; 2; 3)", "t:bcd"}, {"StrCopy('abcdef'; 4)", "t:def"}, {"StrCopy('abc')", "t:"},
      {"StrCopy('abc'; 9)", "t:"},
      {"StrField('a|b|c'; 2; '|')", "t:b"}, {"StrField('a'; 3; '|')", "t:"},
      {"StrField('x' && #TAB && 'y'; 2)", "t:y"}, {"StrField('a|b'; 0; '|')", "t:"},
      {"StrFieldCount('')", "n:1"},       {"StrFieldCount('a;b;c'; ';')", "n:3"},
      {"StrRec('a'; 1,5; #True)", "t:a\t1,5\tTrue"}, {"StrRec", "error 1"},
      {"StrLength('abcd')", "n:4"},       {"StrLength", "n:0"},
      {"StrDecimal(1,256; 2)", "t:1,26"}, {"StrDecimal(2)", "t:2"},      {"StrDecimal(1; 12)", "t:1,00000000"},
      {"StrDigit(0 - 5; 4)", "t:-005"},   {"StrDigit(42; 5)", "t:00042"}, {"StrDigit(12345; 2)", "t:12345"},
      {"StrVisible('a' && #CR && 'b')", "t:ab"}, {"StrVisible", "t:"},
      {"StrLabel('1 my label!')", "t:my_label"},
      {"StrPatchChar('a.b.c'; '.'; ',')", "t:a,b,c"}, {"StrPatchChar('a.b'; '.')", "t:"},
      {"StrDeleteChar('  ab  ')", "t:ab"},
      {"StrDeleteChar('xxAxBxx'; #True; #True; #True; 'x')", "t:AB"},
      {"StrDeleteChar('xxAxBxx'; #True; #False; #False; 'x')", "t:AxBxx"},
      {"StrDeleteChar('xxAxBxx'; #False; #False; #True; 'x')", "t:xxAxB"},
      {"StrDeleteChar(' a b '; #False; #True)", "t: ab "},
      {"StrHexaFromValue(1; #Single)", "t:0000803F"}, {"StrHexaFromValue(0 - 1; #Small)", "t:FF"},
      {"StrHexaFromValue(0 - 2; #Long)", "t:FFFFFFFE"}, {"StrHexaFromValue(258; #Short)", "t:0102"},
      {"StrHexaFromValue(#True; #Boolean)", "t:1"},   {"StrHexaFromValue('AB'; #String)", "t:4142"},
      {"StrHexaFromValue(1; #Double)", "t:000000000000F03F"}, {"StrHexaFromValue(1)", "t:"},
      {"StrHexaToValue('FFFF'; #Short)", "n:-1"}, {"StrHexaToValue('FF'; #Small)", "n:-1"},
      {"StrHexaToValue('1FF'; #Small)", "n:-1"},  {"StrHexaToValue('0000803F'; #Single)", "n:1"},
      {"StrHexaToValue('000000000000F03F'; #Double)", "n:1"}, {"StrHexaToValue('4142'; #String)", "t:AB"},
      {"StrHexaToValue('FFFFFFFE'; #Long)", "n:-2"}, {"StrHexaToValue('0'; #Boolean)", "False"},
      {"StrHexaToValue('12'; 9)", "error 1"},  {"StrHexaToValue('12')", "error 1"},
      {"CharNum(Char(300))", "n:255"},    {"CharNum(Char(65))", "n:65"},  {"CharNum(Char)", "n:0"},
      {"CharNum('')", "n:0"},             {"CharNum('é')", "n:195"},
      {"Intl('Texte|Text')", "t:Texte"},  {"Intl", "t:"},
      {"StrToSQLStr(' it''s ')", "t:'it'"}, {"StrToSQLStr(\" it's \")", "t:'it''s'"},
      {"StrURIEncoder('a b/c-d')", "t:a%20b%2Fc-d"},
      {"StrJsonEscapeChar('a\"b/' && #TAB && #SOH)", "t:a\\\"b\\/\\t\\u0001"},
  };
  ExpectCases(cases);
}

// Index counts its candidates from 1 and gives 0 for no match, while Select counts from 0 and
// falls back to its first choice. In the nested row, 7 is the third candidate, so Select takes
// position 3, 'w'; with no match it would take 'x', the default.
TEST_F(PureFunctionsTest, IndexAndSelect) {
  const TCase cases[] = {
      {"Index(5; 1; 5; 7)", "n:2"},   {"Index(9; 1; 5)", "n:0"},    {"Index('b'; 'a'; 'b')", "n:2"},
      {"Index", "error 1"},           {"Select(1; 'a'; 'b')", "t:b"}, {"Select(9; 'a'; 'b')", "t:a"},
      {"Select(0 - 1; 'a'; 'b')", "t:a"}, {"Select(1; 1; #True)", "True"}, {"Select(1)", "error 1"},
      {"Select(Index(7; 1; 5; 7); 'x'; 'y'; 'z'; 'w')", "t:w"},
  };
  ExpectCases(cases);
}

// Pins how the parser treats incomplete calls, since a stricter parser would change the results of
// such formulas.
TEST_F(PureFunctionsTest, CallsWithoutParenthesesOrClosing) {
  const TCase cases[] = {
      {"Min(1;2", "n:1"},          // unclosed: tolerated
      {"Max(1;2) + 1", "n:3"},
      {"Max()", "error 1"},        // ")" is an operand record, not an empty list
      {"Max() + 5", "n:5"},        // ... and "+ 5" goes into the call as its argument
      {"StrLength 'abc'", "n:0"},  // a bare call has no arguments
  };
  ExpectCases(cases);
}

TEST_F(PureFunctionsTest, NoOwnerNodeGivesTheError) {
  // The formula itself is valid and would give 2, so the error can only come from the null owner.
  TEval eval("Max(1; 2)", nullptr, kCtxSetFormula);
  TEvalArg out;
  eval.Evaluate(nullptr, TEvalContext{}, out);
  EXPECT_EQ(formula_test::Show(out), "error 1");
}

}  // namespace
