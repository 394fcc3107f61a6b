/*
 * Holds what a modem site reports about its radio link: a level kept in a pin and an address kept
 * in a stored text property. The two Modem methods bring in new values, and Action uses them at
 * start to reset both. The second class inherits all of this and differs here only in its
 * description.
 */
#include "fieldbus/kelbus/kelbus_gsm.h"

#include <algorithm>

#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/lib/vod_record.h"
#include "resources/ress_ids.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessKelBusGSM, TNodRessKelBusSite)
BRIXY_NOD_CLASS_DEFINE(TNodRessKelBusGSMTerra, TNodRessKelBusGSM)

namespace {

// Room for a full dotted address: four groups of three digits and three dots make 15 characters.
constexpr size_t kHoteIPMax = 15;

}  // namespace

void TNodRessKelBusGSM::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdKelBusGSM, kIconRess, kTextKelBusGSMLabel);
}

void TNodRessKelBusGSMTerra::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdKelBusGSMTerra, kIconRess, kTextKelBusGSMTerraLabel);
}

const TPropTable<TNodRessKelBusGSM>& TNodRessKelBusGSM::Props() {
  using T = TNodRessKelBusGSM;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Text({kKelBusGSMPropHoteIP, kVString, kPropFlagsStored, 0}, &T::hote_ip_, kHoteIPMax)
          .Named("HoteIP"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessKelBusGSM::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessKelBusSite::PropertyName(index);
}

bool TNodRessKelBusGSM::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessKelBusSite::GetProperty(index, rec);
}

bool TNodRessKelBusGSM::SetProperty(int32_t index, const TVODRecord& rec) {
  // The base class sees only the indexes this table does not serve; a refusal by the table is
  // final.
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessKelBusSite::SetProperty(index, rec);
}

void TNodRessKelBusGSM::Action(int action) {
  TNodRessKelBusSite::Action(action);
  switch (action) {
    case kActCreate:
      NodDeclarePinNamed(this, kKelBusGSMPropRadioLevel, TNodPropIOOutAnalog::StaticClass(),
                         "RadioLevel", false, true, 16);
      Props().Declare(*this);
      return;
    case kActStart:
      // Values kept in the structure file are stale: nothing is known
      // until the modem answers and the link comes up.
      ModemRadioLevel(0);
      ModemLinkAddress("");
      return;
    default:
      return;
  }
}

double TNodRessKelBusGSM::RadioLevel() const {
  TNod* pin = PropertyNode(kKelBusGSMPropRadioLevel);
  TVODRecord rec;
  // Reads 0 both when the pin is missing and when it gives no value, so callers cannot tell these
  // from a real level of 0.
  return pin != nullptr && pin->GetValue(rec) ? ValueAsDouble(rec) : 0.0;
}

void TNodRessKelBusGSM::ModemRadioLevel(uint8_t percent) {
  TNod* pin = PropertyNode(kKelBusGSMPropRadioLevel);
  if (pin == nullptr) return;
  TVODRecord rec;
  // Anything above 100 is held at 100, so 120 is stored as 100.
  MakeValueDouble(rec, std::min<uint8_t>(percent, 100));
  pin->SetValue(rec);
}

void TNodRessKelBusGSM::ModemLinkAddress(std::string_view dotted) {
  // Cut before the comparison: an overlong text compared whole would differ from the stored one
  // each time and notify on every report.
  const std::string next(dotted.substr(0, kHoteIPMax));
  if (next == hote_ip_) return;
  hote_ip_ = next;
  NotifyChildChange(kKelBusGSMPropHoteIP);
}

void RegisterKelBusGSMSites() {
  // Numbers 32 and 33 share one class, while 41 gets the derived one.
  KelBusRegisterSiteClass(32, TNodRessKelBusGSM::StaticClass());
  KelBusRegisterSiteClass(33, TNodRessKelBusGSM::StaticClass());
  KelBusRegisterSiteClass(41, TNodRessKelBusGSMTerra::StaticClass());
}
