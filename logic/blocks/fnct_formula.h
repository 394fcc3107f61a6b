// Formula blocks: "Out" is a formula of the tree's values, evaluated at most
// once per second of local time (the resource runs its blocks every 100 ms;
// a formula may be costly and may act). Logical 585, analog 586, text 587.
#pragma once

#include <cstdint>
#include <string>

#include "logic/blocks/fnct_base.h"

class TNodPropFormula;

inline constexpr int32_t kClassIdFnctFormulaBool = 585;
inline constexpr int32_t kClassIdFnctFormulaAnalog = 586;
inline constexpr int32_t kClassIdFnctFormulaString = 587;

class TNodFnctFormula : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctFormula)

 public:
  TNodName PropertyName(int32_t index) const override;
  enum : int32_t { kPropFormula = 2, kPropError = 3, kPropOut = 4 };
  void Action(int action) override;
  void Compute() override;
  TNodPropFormula* Formula() const;

  // Page parts (fnct_formula_page.cpp): no "Cancel" and "Enable"; a
  // title-bar button opens the formula's editor; the diagram shows the
  // formula and its present result.
  void ExtraText(THTMLBuffer& page, std::array<bool, 32>& buttons) override;
  void HtmlBlockDiagram(THTMLBuffer& page) override;

 protected:
  TNodFnctFormula() = default;

 private:
  static const TPropTable<TNodFnctFormula>& Props();
  // The local-clock second of the last evaluation; -1 before the first.
  int32_t last_second_ = -1;
};
BRIXY_FNCT_SUBCLASS(TNodFnctFormulaBool, TNodFnctFormula)
BRIXY_FNCT_SUBCLASS(TNodFnctFormulaAnalog, TNodFnctFormula)
BRIXY_FNCT_SUBCLASS(TNodFnctFormulaString, TNodFnctFormula)
