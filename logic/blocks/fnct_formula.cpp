#include "logic/blocks/fnct_formula.h"

#include "logic/formula/formula_prop.h"
#include "tree/core/class_registry.h"

BRIXY_NOD_CLASS_DEFINE(TNodFnctFormula, TNodFnct)
BRIXY_NOD_CLASS_DEFINE(TNodFnctFormulaBool, TNodFnctFormula)
BRIXY_NOD_CLASS_DEFINE(TNodFnctFormulaAnalog, TNodFnctFormula)
BRIXY_NOD_CLASS_DEFINE(TNodFnctFormulaString, TNodFnctFormula)

namespace {

constexpr TFnctName kNames[] = {{TNodFnctFormula::kPropFormula, "Formula"},
                                {TNodFnctFormula::kPropError, "Error"},
                                {TNodFnctFormula::kPropOut, "Out"}};
// Flags of the formula property: shown, saved, settable, on the page.
constexpr uint8_t kFormulaPropFlags = 183;

struct TFormulaKind {
  int32_t ClassId;
  uint32_t Icon;
  uint32_t Box;
  uint8_t Result;
};
constexpr TFormulaKind kKinds[] = {
    {kClassIdFnctFormulaBool, 2204442, 2204528, kFormulaResultBoolean},
    {kClassIdFnctFormulaAnalog, 2204680, 2204765, kFormulaResultNumber},
    {kClassIdFnctFormulaString, 2204917, 2205003, kFormulaResultText},
};

const TFormulaKind* KindOf(int32_t class_id) {
  for (const TFormulaKind& k : kKinds) {
    if (k.ClassId == class_id) return &k;
  }
  return nullptr;
}

void DescribeFormula(TNodDescriptor& d, int32_t class_id) {
  NodDescribeEx(d, kVtNone, class_id, KindOf(class_id)->Icon, 0);
}

}  // namespace

void TNodFnctFormulaBool::Describe(TNodDescriptor& d) { DescribeFormula(d, kClassIdFnctFormulaBool); }
void TNodFnctFormulaAnalog::Describe(TNodDescriptor& d) {
  DescribeFormula(d, kClassIdFnctFormulaAnalog);
}
void TNodFnctFormulaString::Describe(TNodDescriptor& d) {
  DescribeFormula(d, kClassIdFnctFormulaString);
}

std::span<const TFnctName> TNodFnctFormula::Names() const { return kNames; }

TNodPropFormula* TNodFnctFormula::Formula() const {
  return NodCast<TNodPropFormula>(PropertyNode(kPropFormula));
}

void TNodFnctFormula::Action(int action) {
  TNodFnct::Action(action);
  if (action == kActCreate) {
    const TFormulaKind* kind = KindOf(ClassID());
    auto* formula = NodCast<TNodPropFormula>(
        DeclareProperty(kPropFormula, TNodPropFormula::StaticClass(), kFormulaPropFlags, 0));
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

void TNodFnctFormula::IconRecord(TFnctIconRecord& rec) const {
  TNodFnct::IconRecord(rec);
  if (const TFormulaKind* kind = KindOf(ClassID())) {
    rec.Icon = kind->Icon;
    rec.BoxPicture = kind->Box;
  }
}

void TNodFnctFormula::Compute() {
  TNodPropFormula* formula = Formula();
  if (formula == nullptr) return;
  const int32_t second = FnctClockField(*this, 0);
  if (second == last_second_) return;
  last_second_ = second;
  switch (ClassID()) {
    case kClassIdFnctFormulaBool: SetChildBoolean(kPropOut, formula->EvalBoolean()); break;
    case kClassIdFnctFormulaAnalog: SetChildDouble(kPropOut, formula->EvalDouble()); break;
    default: SetChildText(kPropOut, formula->EvalText()); break;
  }
  SetChildBoolean(kPropError, formula->ErrorFlag());
}
