// Table (76-84) and set (159-165) functions: the running script's current
// array variable and node set.
#include <string>

#include "kernel/lib/text_ops.h"
#include "logic/formula/function_table.h"
#include "logic/formula/functions_script_objects.h"
#include "tree/core/node.h"
#include "tree/groups/node_set.h"
#include "tree/values/array_var.h"

namespace {

// ---- Table ------------------------------------------------------------------

TEvalValue CellValueOf(const TEvalArg& a) {
  // Both text kinds are stored as the same plain text. Anything that is not a boolean, number or
  // text, an error included, becomes an empty cell.
  switch (a.Kind) {
    case kArgBoolean:
      return TEvalValue::Boolean(a.BoolValue());
    case kArgNumber:
      return TEvalValue::Number_(a.Number);
    case kArgText:
    case kArgTextDq:
      return TEvalValue::Text_(a.Text.View());
    default:
      return TEvalValue::Empty();
  }
}

void SetArgOfCell(const TEvalValue& v, TEvalArg& out) {
  // The way back from a cell. Byte holds the code of an error but the truth value of a boolean, so
  // the kind must be tested first.
  switch (v.Kind) {
    case kEvalError:
      out.SetError(v.Byte);
      break;
    case kEvalBoolean:
      out.SetBool(v.Byte != 0);
      break;
    case kEvalNumber:
      out.SetNumber(v.Number);
      break;
    case kEvalText:
    case kEvalTextAlt:
      out.SetText(v.Text);
      break;
    default:
      out.SetEmpty();
      break;
  }
}

void FnTable(TEvalCall& c) {
  TEvalScript* script = c.ArgScript();
  if (script == nullptr) return;
  // The old selection goes first, so a failed call leaves the script with no table instead of
  // quietly staying on the previous one.
  script->SelectTable(nullptr);
  TNodVarTableau* table = NodCast<TNodVarTableau>(c.NextArgNode());
  c.Out.SetBool(table != nullptr && script->SelectTable(table));
}

void FnTableDim(TEvalCall& c) {
  TNodVarTableau* table = c.ArgScriptTable();
  if (table == nullptr) return;
  const int32_t x = c.NextLong();
  if (!c.NextArg()) return;  // no YCount: error
  const int32_t y = ValLong(c.Arg());
  c.Out.SetBool(table->Dimension(x, y));
}

void FnTableClear(TEvalCall& c) {
  if (TNodVarTableau* table = c.ArgScriptTable()) c.Out.SetBool(table->Reset());
}

void FnTableSize(TEvalCall& c) {
  if (TNodVarTableau* table = c.ArgScriptTable()) c.Out.SetNumber(table->DataSize());
}

void FnCellValid(TEvalCall& c) {
  TNodVarTableau* table = c.ArgScriptTable();
  if (table == nullptr) return;
  // The reads stay in separate statements because C++ does not fix the order in which call
  // arguments are evaluated; inside the IsCellSet call, x and y could be swapped.
  const int32_t x = c.NextLong();
  const int32_t y = c.NextLong();
  c.Out.SetBool(table->IsCellSet(x, y));
}

void FnCellClear(TEvalCall& c) {
  TNodVarTableau* table = c.ArgScriptTable();
  if (table == nullptr) return;
  const int32_t x1 = c.NextLong();
  const int32_t y1 = c.NextLong();
  // A missing corner falls back to the first one, so two coordinates clear a single cell and three
  // clear part of one row.
  const int32_t x2 = c.NextArg() ? ValLong(c.Arg()) : x1;
  const int32_t y2 = c.NextArg() ? ValLong(c.Arg()) : y1;
  const bool valid = x1 >= 1 && y1 >= 1 && x2 >= x1 && y2 >= y1;
  // ClearRange takes the second corner as y2, x2, the reverse of the order in which the script
  // gives it.
  if (valid) table->ClearRange(x1, y1, y2, x2);
  c.Out.SetBool(valid);
}

void FnCellFill(TEvalCall& c) {
  TNodVarTableau* table = c.ArgScriptTable();
  if (table == nullptr) return;
  // Holds x1, y1, x2, y2 in script order. Unlike FnCellClear, all four are required, and a missing
  // one returns before any cell changes.
  int32_t n[4];
  for (int32_t& v : n) {
    if (!c.NextArg()) return;
    v = ValLong(c.Arg());
  }
  // The fill value is the last argument fetched, so c.Arg() still refers to it when FillRange is
  // called.
  if (!c.NextArg()) return;
  const bool valid = n[0] >= 1 && n[1] >= 1 && n[2] >= n[0] && n[3] >= n[1];
  if (valid) table->FillRange(n[0], n[1], CellValueOf(c.Arg()), n[3], n[2]);
  c.Out.SetBool(valid);
}

void FnCellRead(TEvalCall& c) {
  TNodVarTableau* table = c.ArgScriptTable();
  if (table == nullptr) return;
  const int32_t x = c.NextLong();
  const int32_t y = c.NextLong();
  const bool as_text = c.NextBool();
  TEvalValue v;
  // The outcome travels in v alone, so an error or an empty cell reaches the formula as such
  // through SetArgOfCell.
  table->GetCell(x, y, as_text, v);
  SetArgOfCell(v, c.Out);
}

void FnCellWrite(TEvalCall& c) {
  TNodVarTableau* table = c.ArgScriptTable();
  if (table == nullptr) return;
  const int32_t x = c.NextLong();
  const int32_t y = c.NextLong();
  c.NextArg();
  c.Out.SetBool(table->SetCell(x, y, CellValueOf(c.Arg())));
}

// ---- Set --------------------------------------------------------------------

TNodSet* ScriptSet(TEvalCall& c) {
  TEvalScript* script = c.ArgScript();
  if (script == nullptr) return nullptr;
  TNodSet* set = NodCast<TNodSet>(script->CurrentSet());
  if (set == nullptr) CallDefault(c);
  return set;
}

void FnSetScanInit(TEvalCall& c) {
  TEvalScript* script = c.ArgScript();
  if (script == nullptr) return;
  // Selection and position are reset before the name is looked at, so an unknown name leaves no
  // set selected. Without an argument the reset is the whole job and the answer is True.
  script->SelectSet(nullptr);
  script->SetSetScanPosition(0);
  if (!c.NextArg()) {
    c.Out.SetBool(true);
    return;
  }
  TShortText s;
  const std::string name = StrTrim(ValText(c.Arg(), s));
  TNod* found = nullptr;
  if (TNodFolderSet* folder = TNodFolderSet::Instance(); folder != nullptr && !name.empty()) {
    // Only direct children of the folder are searched, and the first set with a matching name
    // wins.
    for (TNod* child = folder->FirstChild(); child != nullptr; child = child->NextSibling()) {
      if (child->IsA(TNodSet::StaticClass()) && StrSameText(child->GetName().View(), name)) {
        found = child;
        break;
      }
    }
  }
  c.Out.SetBool(found != nullptr && script->SelectSet(found));
  // Zero means before the first member, since FnSetScanNext adds 1 before it reads.
  script->SetSetScanPosition(0);
}

void FnSetScanNext(TEvalCall& c) {
  TNodSet* set = ScriptSet(c);
  if (set == nullptr) return;
  TEvalScript* script = c.ArgScript();
  const int32_t position = script->SetScanPosition() + 1;
  c.Out.StartText();
  // The position is not stored here, so later calls keep returning empty text. With three members,
  // calls one to three give paths, and the fourth finds 4 > 3 and leaves the position at 3.
  if (position > set->MemberCount()) return;  // stays past the end
  script->SetSetScanPosition(position);
  // A position without a member gives empty text, but the scan has already moved on and the next
  // call continues behind it.
  if (TNod* member = set->Member(position)) c.Out.SetText(member->FullPath());
}

void FnSetClear(TEvalCall& c) {
  if (TNodSet* set = ScriptSet(c)) {
    set->Clear();
    c.Out.SetBool(true);
  }
}

void FnSetAdd(TEvalCall& c) {
  if (TNodSet* set = ScriptSet(c)) c.Out.SetBool(set->AddMember(c.NextArgNode()));
}

void FnSetSub(TEvalCall& c) {
  if (TNodSet* set = ScriptSet(c)) c.Out.SetBool(set->RemoveMember(c.NextArgNode()));
}

void FnSetExists(TEvalCall& c) {
  if (TNodSet* set = ScriptSet(c)) {
    const TNod* node = c.NextArgNode();
    // Without a node the answer is False and the set is not asked.
    c.Out.SetBool(node != nullptr && set->HasMember(node));
  }
}

void FnSetCount(TEvalCall& c) {
  if (TNodSet* set = ScriptSet(c)) c.Out.SetNumber(set->MemberCount());
}

// Two separate number ranges share this table, 76 to 84 for tables and 159 to 165 for sets.
constexpr TEvalFnImpl kTableSetImpls[] = {
    {76, FnTable},     {77, FnTableDim},     {78, FnTableClear},   {79, FnTableSize},
    {80, FnCellValid}, {81, FnCellClear},    {82, FnCellFill},     {83, FnCellRead},
    {84, FnCellWrite}, {159, FnSetScanInit}, {160, FnSetScanNext}, {161, FnSetClear},
    {162, FnSetAdd},   {163, FnSetSub},      {164, FnSetExists},   {165, FnSetCount},
};

}  // namespace

void RegisterTableSetFunctions() {
  RegisterEvalFunctions(kTableSetImpls);
}
