/*
 * Keeps the common address of an IEC 104 site and finds the site's ranges among its child nodes.
 * Property reads and writes try the site's own table first and fall back to the base class. The
 * setters for the address and for a connection coming up go through SetProperty too, so they take
 * the same path as a write by index. Range lookups keep no list of their own but walk the children
 * in order.
 */
#include "drivers/iec/iec104_site.h"

#include "drivers/iec/iec104_range.h"
#include "drivers/iec/iec_ids.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteIEC104, TNodRessIESite)

void TNodRessIESiteIEC104::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdIec104Site, kIconIecSite, kTextIec104SiteLabel);
}

const TPropTable<TNodRessIESiteIEC104>& TNodRessIESiteIEC104::Props() {
  using P = TProps<TNodRessIESiteIEC104>;
  using T = TNodRessIESiteIEC104;
  static constexpr TPropRow<T> kRows[] = {
      P::Long({kIec104SitePropAddress, &TNodPropVirtualLong::StaticClass, kPropFlagsStored,
               kTextIecAddress},
              &T::address_, 0, 65535),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIESiteIEC104::Action(int action) {
  TNodRessIESite::Action(action);
  // The base class has handled the action by now; only creation needs more.
  if (action != kActCreate) return;
  Props().Declare(*this);
  // No fault or synchro pins: the site's state is its Connected flag.
  NodSetPinState(this, kRessPropFault, false, false, 0);
  NodSetPinState(this, kRessPropSynchro, false, false, 0);
}

bool TNodRessIESiteIEC104::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index is not in this table; a served false is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESite::GetProperty(index, rec);
}

bool TNodRessIESiteIEC104::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESite::SetProperty(index, rec);
}

void TNodRessIESiteIEC104::SetCommonAddress(int32_t address) {
  TVODRecord rec;
  MakeValueLong(rec, address);
  SetProperty(kIec104SitePropAddress, rec);
}

void TNodRessIESiteIEC104::SetConnectedFlag(bool on) {
  if (!on) {
    MarkDisconnected();
    return;
  }
  TVODRecord rec;
  MakeValueBoolean(rec, true);
  SetProperty(kIESitePropConnected, rec);
}

TNodRessIEC104AddRange* TNodRessIESiteIEC104::Range(int32_t n) const {
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* range = NodCast<TNodRessIEC104AddRange>(c);
    // n counts from 1 and drops only on children that are ranges, so other child nodes do not
    // shift the numbering.
    if (range != nullptr && --n == 0) return range;
  }
  return nullptr;
}

TNodRessIEC104AddRange* TNodRessIESiteIEC104::FindForCommand(uint8_t kind, uint32_t ioa,
                                                              bool& in_range) const {
  in_range = false;
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* range = NodCast<TNodRessIEC104AddRange>(c);
    if (range == nullptr || !range->Holds(ioa)) continue;
    in_range = true;
    // The first range holding the address settles the search, even if a later overlapping one has
    // the right kind. With nullptr, in_range tells a wrong kind from an unknown address.
    return range->Kind() == kind ? range : nullptr;
  }
  return nullptr;
}
