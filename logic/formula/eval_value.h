// The value of the formula language (TEvalArg) and the conversions, the
// comparison and the operators that every formula and built-in function use.
//
// A record is a kind byte and one payload: a byte (Boolean, separator or
// operator code, function index, error code), a short text of at most 255
// characters, or a 64-bit float. The text lives inside the record, so that
// making, copying and converting values never allocates: evaluation runs on
// every resource cycle and must not touch the heap once its stacks have
// grown. Copies move only the bytes in use (the header, and the characters
// for the kinds that carry a text).
//
// Formulas never raise: every failure is an error record, and the
// conversions read an error (or any record that is not a value) as false, 0
// or "".
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "kernel/lib/text_ops.h"  // kShortTextMax

// Record kinds. 4 to 7 are values; 6 and 7 behave alike (single- and
// double-quoted literals).
enum : uint8_t {
  kArgEmpty = 0,
  kArgError = 1,
  kArgConstRef = 2,  // program only: "#" name, at most 19 characters
  kArgName = 3,      // program only: a variable name or a node path
  kArgBoolean = 4,
  kArgNumber = 5,
  kArgText = 6,
  kArgTextDq = 7,
  kArgSeparator = 8,
  kArgOperator = 9,
  kArgRoutine = 10,   // routine call: the routine's name, at most 19 characters
  kArgFunction = 11,  // function call: index 1..247
};

// Error codes of an error record.
enum : uint8_t {
  kEvalErrFault = 1,     // missing operand, empty stack, unknown routine
  kEvalErrUnknown = 3,   // unknown node or constant
  kEvalErrCellMake = 4,  // a cell formula could not be made
};

// Separator codes.
enum : uint8_t {
  kSepOpen = 0,  // "(" and the call marker
  kSepClose = 1,
  kSepComma = 2,
  kSepSemicolon = 3,
};

// Operator codes (the tokens and levels are in the compiler).
enum : uint8_t {
  kOpPower = 0,
  kOpMul = 1,
  kOpDiv = 2,
  kOpAdd = 3,
  kOpSub = 4,
  kOpOr = 5,
  kOpXor = 6,
  kOpEq = 7,
  kOpGt = 8,
  kOpGe = 9,
  kOpLt = 10,
  kOpLe = 11,
  kOpNe = 12,
  kOpAnd = 13,
  kOpConcat = 14,
};

// Names kept in constant references and routine calls.
inline constexpr size_t kEvalNameMax = 19;

// A text of at most 255 characters held in place.
class TShortText {
 public:
  TShortText() {}
  std::string_view View() const { return {chars_, len_}; }
  size_t Size() const { return len_; }
  bool Empty() const { return len_ == 0; }
  const char* Data() const { return chars_; }
  char operator[](size_t i) const { return chars_[i]; }
  void Clear() { len_ = 0; }
  // Both cut the text at 255 characters.
  void Assign(std::string_view text);
  void Append(std::string_view text);
  void Append(char c) {
    if (len_ < kShortTextMax) chars_[len_++] = c;
  }
  // Room left before the text is full.
  size_t Room() const { return kShortTextMax - len_; }
  // For writers that fill the characters themselves: at most Room() of them
  // at Tail(), then Grow by the number written.
  char* Tail() { return chars_ + len_; }
  void Grow(size_t n) { len_ = uint8_t(len_ + n); }
  void CopyFrom(const TShortText& other) {
    len_ = other.len_;
    std::memcpy(chars_, other.chars_, len_);
  }

 private:
  uint8_t len_ = 0;
  // Left uninitialised: only the first len_ characters are ever read.
  char chars_[kShortTextMax];
};

// The evaluation record.
struct TEvalArg {
  uint8_t Kind = kArgEmpty;
  uint8_t Code = 0;  // Boolean 0/1, error code, separator or operator code, function index
  double Number = 0.0;
  TShortText Text;   // text values, names, constant and routine names

  TEvalArg() {}
  TEvalArg(const TEvalArg& other) { CopyFrom(other); }
  TEvalArg& operator=(const TEvalArg& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  void CopyFrom(const TEvalArg& other) {
    Kind = other.Kind;
    Code = other.Code;
    Number = other.Number;
    if (HasText(other.Kind)) Text.CopyFrom(other.Text);
  }

  bool IsValue() const { return Kind >= kArgBoolean && Kind <= kArgTextDq; }
  bool IsText() const { return Kind == kArgText || Kind == kArgTextDq; }
  bool IsError() const { return Kind == kArgError; }
  bool IsEmptyOrError() const { return Kind <= kArgError; }
  static bool HasText(uint8_t kind) {
    return kind == kArgConstRef || kind == kArgName || kind == kArgText || kind == kArgTextDq ||
           kind == kArgRoutine;
  }

  // Setters: the record becomes that kind of record.
  void SetEmpty() { Kind = kArgEmpty, Code = 0; }
  void SetError(uint8_t code) { Kind = kArgError, Code = code; }
  void SetBool(bool b) { Kind = kArgBoolean, Code = b ? 1 : 0; }
  void SetNumber(double x) { Kind = kArgNumber, Code = 0, Number = x; }
  // Cut at 255 characters.
  void SetText(std::string_view text) {
    Kind = kArgText, Code = 0;
    Text.Assign(text);
  }
  // An empty text to fill through Text.Append.
  void StartText() {
    Kind = kArgText, Code = 0;
    Text.Clear();
  }
  void SetSeparator(uint8_t code) { Kind = kArgSeparator, Code = code; }
  void SetOperator(uint8_t code) { Kind = kArgOperator, Code = code; }
  void SetFunction(uint8_t index) { Kind = kArgFunction, Code = index; }
  void SetNamed(uint8_t kind, std::string_view name) {
    Kind = kind, Code = 0;
    Text.Assign(name);
  }
  bool BoolValue() const { return Code != 0; }
};

// ---- Conversions (used by the operators and every built-in function) ----

// Boolean: itself; number: greater than 0 (NaN 0, infinities +-99999999999999);
// text: TextToBoolLoose; anything else false.
bool ValBool(const TEvalArg& a);
// Saturated to -128..127 and -32768..32767.
int32_t ValSmall(const TEvalArg& a);
int32_t ValShort(const TEvalArg& a);
// Boolean 0/1; number FloatToIntSat (toward zero, saturating, NaN 0); text
// TextToIntLoose; anything else 0.
int32_t ValLong(const TEvalArg& a);
// Boolean 0/1; number itself; text TextToFloatLoose; anything else 0.
double ValFloat(const TEvalArg& a);
// "True"/"False"; a number by FloatToTextTrim ("," as separator, up to 8
// decimals, no trailing zeros); a text itself; anything else "". The view
// points into the record or into scratch.
std::string_view ValText(const TEvalArg& a, TShortText& scratch);
// Appends ValText to out (cut at 255 characters).
void AppendValText(const TEvalArg& a, TShortText& out);
// ValText as an owned string, for code off the evaluation path.
std::string ValTextString(const TEvalArg& a);
// The first character of ValText; 0 when it is empty.
char ValChar(const TEvalArg& a);

// FloatToTextTrim written into a short text (no allocation).
void FloatToTextTrimInto(double value, TShortText& out);

// 0 equal, 1 a greater, 2 a smaller: as Booleans when either is a Boolean,
// else as numbers when either is a number, else as texts byte by byte
// (unsigned, case-sensitive; a proper prefix is the smaller).
int ValCompare(const TEvalArg& a, const TEvalArg& b);

// The operator of that code on left and right, into out (which may be
// either operand). A code outside 0..14 gives the error record code 1.
void ApplyOperator(uint8_t code, const TEvalArg& left, const TEvalArg& right, TEvalArg& out);
