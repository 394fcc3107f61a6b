/*
 * Holds a point's address as one number, the index of a variable of its site. Address text and the
 * start action both go through SetVariable, which limits the index, stores it and lets the derived
 * class load the variable. Access by property number tries the class's own table before the base
 * class.
 */
#include "meters/teleinfo/variable_address.h"

#include <algorithm>

#include "kernel/lib/number_text.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "tree/core/node_props.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodPropIEAddressVariable, TNodPropIEAddress)

void TNodPropIEAddressVariable::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 0); }

const TPropTable<TNodPropIEAddressVariable>& TNodPropIEAddressVariable::Props() {
  using P = TProps<TNodPropIEAddressVariable>;
  using T = TNodPropIEAddressVariable;
  static constexpr TPropRow<T> kRows[] = {
      P::Short({kEuridisAddrPropVarNum, &TNodPropVirtualShort::StaticClass, kPropFlagsStored, kTextVarNum},
               &T::index_, 0, 32767),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodPropIEAddressVariable::Action(int action) {
  TNodPropIEAddress::Action(action);
  if (action == kActCreate) Props().Declare(*this);
  // The index may be read before the site's type: clamped once started.
  if (action == kActStart) SetVariable(index_);
}

bool TNodPropIEAddressVariable::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodPropIEAddress::GetProperty(index, rec);
}

bool TNodPropIEAddressVariable::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodPropIEAddress::SetProperty(index, rec);
}

std::string TNodPropIEAddressVariable::AddressText() const { return IntToText(index_); }

void TNodPropIEAddressVariable::SetAddressText(std::string_view text) {
  // This clamp keeps the number in the property's own range; SetVariable then narrows it to the
  // site's count.
  SetVariable(std::clamp(TextToIntLoose(text), 0, 32767));
}

void TNodPropIEAddressVariable::SetVariable(int index) {
  const int count = VariableCount();
  if (count < 0) return;
  // The inner max keeps the upper bound at 0 for an empty table, since std::clamp needs low <=
  // high. With 10 variables, 25 becomes 9.
  StoreShort(kEuridisAddrPropVarNum, int16_t(std::clamp(index, 0, std::max(count - 1, 0))), index_);
  // Called even when the index is unchanged, so that a start also loads the variable.
  VariableChanged();
}
