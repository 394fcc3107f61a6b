/*
 * Builds the table behind "#Name" on first use and looks names up in it. EvalConstant scans it
 * from the front, so the order in MakeTable would decide between equal names. Small builders pair
 * a name with a value record of one kind; the names are views of string literals, which outlive
 * the table.
 */
#include "logic/formula/eval_constants.h"

#include <vector>

#include "kernel/lib/text_ops.h"

namespace {

TEvalConstant Bool(std::string_view name, bool b) {
  TEvalConstant c{name, {}};
  c.Value.SetBool(b);
  return c;
}

TEvalConstant Number(std::string_view name, double x) {
  TEvalConstant c{name, {}};
  c.Value.SetNumber(x);
  return c;
}

TEvalConstant Text(std::string_view name, std::string_view text) {
  TEvalConstant c{name, {}};
  c.Value.SetText(text);
  return c;
}

// The view has length 1, so code 0 gives a text of one character, not an empty one.
TEvalConstant Char(std::string_view name, int code) {
  const char c = char(code);
  return Text(name, std::string_view(&c, 1));
}

// The index is the character code: "CR" stands at 13, so MakeTable gives it character 13.
constexpr std::string_view kControlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

std::vector<TEvalConstant> MakeTable() {
  std::vector<TEvalConstant> t;
  // 6 + 32 + 3 + 7 + 7 entries, in the order of the groups below.
  t.reserve(55);
  t.push_back(Bool("True", true));
  t.push_back(Bool("False", false));
  t.push_back(Number("Pi", 3.141592653589793));
  t.push_back(Number("e", 2.718281828));
  t.push_back(Number("Paste", 0));
  t.push_back(Number("Futur", 1893455999));
  for (int code = 0; code < 32; ++code) t.push_back(Char(kControlNames[code], code));
  t.push_back(Text("SPACE", " "));
  t.push_back(Char("DEL", 127));
  t.push_back(Char("TAB", 9));
  t.push_back(Text("MaskDate", "!00/00/0000;0;_"));
  t.push_back(Text("MaskTime", "!00:00:00;0;_"));
  t.push_back(Text("MaskDateTime", "!00/00/0000 00:00:00;0;_"));
  t.push_back(Text("MaskPhone", "!00\\ 00\\ 00\\ 00\\ 00;0;_"));
  t.push_back(Text("MaskZipCode", "!00000;0;_"));
  t.push_back(Text("MaskCB", "!0000 0000 0000 0000;0;_"));
  t.push_back(Text("MaskSecu", "!0000000000000\\-99;0;_"));
  constexpr std::string_view kTypes[] = {"Boolean", "Small", "Short", "Long",
                                         "Single",  "Double", "String"};
  // Numbered from 1: "Boolean" is 1, "String" is 7.
  for (int i = 0; i < 7; ++i) t.push_back(Number(kTypes[i], i + 1));
  return t;
}

}  // namespace

// The static table is not changed once built, so the span stays valid between calls.
std::span<const TEvalConstant> EvalConstantTable() {
  static const std::vector<TEvalConstant> table = MakeTable();
  return table;
}

bool EvalConstant(std::string_view name, TEvalArg& out) {
  for (const TEvalConstant& c : EvalConstantTable()) {
    if (StrSameText(c.Name, name)) {
      out = c.Value;
      return true;
    }
  }
  out.SetError(kEvalErrUnknown);
  return false;
}
