/*
 * Stores the channel name and option text of an SMA point as table-driven properties and serves
 * them by index. Each access asks the table first and falls back to the base address class for an
 * index the table doesn't serve. SmaAddressOf is the way from a point to this address.
 */
#include "drivers/sma/sma_address.h"

#include "drivers/sma/sma_ids.h"
#include "remote/core/ie_point.h"
#include "tree/core/node_props.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropIEAddressSMA, TNodPropIEAddress)

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;

}  // namespace

void TNodPropIEAddressSMA::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtString, 0);
}

const TPropTable<TNodPropIEAddressSMA>& TNodPropIEAddressSMA::Props() {
  using P = TProps<TNodPropIEAddressSMA>;
  using T = TNodPropIEAddressSMA;
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kSmaAddrPropLibOri, &TNodPropVirtualString::StaticClass, kFlags, kTextSmaLibOri},
              &T::channel_name_, kSmaTextMax),
      P::Text({kSmaAddrPropOption, &TNodPropVirtualString::StaticClass, kFlags, kTextSmaOption},
              &T::options_, kSmaTextMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodPropIEAddressSMA::Action(int action) {
  TNodPropIEAddress::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

bool TNodPropIEAddressSMA::GetProperty(int32_t index, TVODRecord& rec) {
  // A served result is returned even when it is false, so the base class is asked only about
  // indexes without a row here.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodPropIEAddress::GetProperty(index, rec);
}

bool TNodPropIEAddressSMA::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodPropIEAddress::SetProperty(index, rec);
}

// Goes through SetProperty instead of assigning the field, so the name takes the same path as any
// other property write.
void TNodPropIEAddressSMA::SetAddressText(std::string_view text) {
  TVODRecord rec;
  MakeValueString(rec, text);
  SetProperty(kSmaAddrPropLibOri, rec);
}

TNodPropIEAddressSMA* SmaAddressOf(const TNodRessImportExport_* point) {
  return point != nullptr ? NodCast<TNodPropIEAddressSMA>(point->AddressProperty()) : nullptr;
}
