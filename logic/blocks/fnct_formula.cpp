/*
 * Runs the formula held in a child property and puts its result on "Out". One implementation
 * serves three classes told apart by class id: Action() uses the id to set the formula's result
 * kind and the type of the output pin, and Compute() uses it again to pick the matching
 * evaluation. These choices must agree, so a new kind of block needs an entry or a case in each of
 * them.
 */
#include "logic/blocks/fnct_formula.h"

#include "logic/formula/formula_prop.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodFnctFormula, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctFormulaBool, TNodFnctFormula)
BRIXY_NOD_CLASS_DEFINE(TNodFnctFormulaAnalog, TNodFnctFormula)
BRIXY_NOD_CLASS_DEFINE(TNodFnctFormulaString, TNodFnctFormula)

namespace {

// Flags of the formula property: shown, saved, settable, on the page.
constexpr uint8_t kFormulaPropFlags = kPropFlagsStored;

// The result kind of each class (label, family and pictures are in the
// block catalogue).
struct TFormulaKind {
  int32_t ClassId;
  uint8_t Result;
};
constexpr TFormulaKind kKinds[] = {
    {kClassIdFnctFormulaBool, kFormulaResultBoolean},
    {kClassIdFnctFormulaAnalog, kFormulaResultNumber},
    {kClassIdFnctFormulaString, kFormulaResultText},
};

// Nil for an id without a row; Action() then leaves the formula's result kind as it was created.
const TFormulaKind* KindOf(int32_t class_id) {
  for (const TFormulaKind& k : kKinds) {
    if (k.ClassId == class_id) return &k;
  }
  return nullptr;
}

}  // namespace

void TNodFnctFormulaBool::Describe(TNodDescriptor& d) { FnctDescribe(d, kClassIdFnctFormulaBool); }
void TNodFnctFormulaAnalog::Describe(TNodDescriptor& d) {
  FnctDescribe(d, kClassIdFnctFormulaAnalog);
}
void TNodFnctFormulaString::Describe(TNodDescriptor& d) {
  FnctDescribe(d, kClassIdFnctFormulaString);
}

const TPropTable<TNodFnctFormula>& TNodFnctFormula::Props() {
  using P = TProps<TNodFnctFormula>;
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kPropFormula)).Named("Formula"),
      P::Declared(PropByHand(kPropError)).Named("Error"),
      P::Declared(PropByHand(kPropOut)).Named("Out"),
  };
  static constexpr TPropTable<TNodFnctFormula> kTable(kRows);
  return kTable;
}

BRIXY_FNCT_NAMES(TNodFnctFormula, TNodFnct)

TNodPropFormula* TNodFnctFormula::Formula() const {
  return NodCast<TNodPropFormula>(PropertyNode(kPropFormula));
}

void TNodFnctFormula::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    const TFormulaKind* kind = KindOf(ClassID());
    auto* formula = NodCast<TNodPropFormula>(
        DeclareProperty(kPropFormula, TNodPropFormula::StaticClass(), kFormulaPropFlags, 0));
    // The kind follows from the class alone, so it is set at creation, before the first evaluation
    // can ask for a result.
    if (formula != nullptr && kind != nullptr) formula->SetResultKind(kind->Result);
    // Declared disabled, yet an output that can be linked like "Out".
    DeclarePin(kPropError, TNodPropIOOutDigital::StaticClass(), 1);
    NodSetPinState(this, kPropError, false, false, 1);
    switch (ClassID()) {
      case kClassIdFnctFormulaBool:
        DeclarePin(kPropOut, TNodPropIOOutDigital::StaticClass(), 1);
        break;
      case kClassIdFnctFormulaAnalog:
        DeclarePin(kPropOut, TNodPropIOOutAnalog::StaticClass(), 1);
        break;
      default:
        DeclarePin(kPropOut, TNodPropIOOutString::StaticClass(), 1);
        break;
    }
  }
}

void TNodFnctFormula::Compute() {
  TNodPropFormula* formula = Formula();
  // Without its formula property the block leaves both outputs untouched.
  if (formula == nullptr) return;
  const int32_t second = FnctClockField(*this, 0);
  // Tests for a difference, not for a later second, so the block also evaluates after the clock
  // goes back or the value wraps. Of the ten 100 ms cycles in a second, nine end here.
  if (second == last_second_) return;
  // Noted before the evaluation, which may act on the tree: a nested call within the same second
  // would return at the test above.
  last_second_ = second;
  switch (ClassID()) {
    case kClassIdFnctFormulaBool: SetChildBoolean(kPropOut, formula->EvalBoolean()); break;
    case kClassIdFnctFormulaAnalog: SetChildDouble(kPropOut, formula->EvalDouble()); break;
    default: SetChildText(kPropOut, formula->EvalText()); break;
  }
  // Read after the evaluation, so that "Error" describes the result just written to "Out".
  SetChildBoolean(kPropError, formula->ErrorFlag());
}
