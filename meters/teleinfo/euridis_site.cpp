/*
 * Turns catalogue variables into import points below a meter site and fills those points with what
 * the meter sends. The site holds the meter type and tariff option; a point's address holds the
 * variable index, and the two together select the catalogue row. A tele-information frame goes
 * through TicDecodeIntoSite, which wraps the site in a TSiteTicMeter for the decoder and then
 * counts the success or failure. A bus site instead asks for imports from Cycle when its period
 * has run out. Properties are served by each class's table first, then by its base class.
 */
#include "meters/teleinfo/euridis_site.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropIEAddressEuridisXXX, TNodPropIEAddressVariable)
BRIXY_NOD_CLASS_DEFINE(TNodPropIEAddressCptEuridisTIC, TNodPropIEAddressEuridisXXX)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEuridisXXX, TNodRessIESite)
BRIXY_NOD_CLASS_DEFINE(TNodRessIECptEuridisTIC, TNodRessIEEuridisXXX)
BRIXY_NOD_CLASS_DEFINE(TNodRessIECptEuridisBUS, TNodRessIEEuridisXXX)

namespace {

constexpr size_t kTitleMax = 63;

// Index 7 gives "VAR007". Points are created and looked up by this name, so changing its form
// would leave existing points unfound.
std::string VariableName(int index) { return "VAR" + IntToTextPadded(index, 3); }

}  // namespace

// ---------------------------------------------------------------------------
// TNodPropIEAddressEuridisXXX

void TNodPropIEAddressEuridisXXX::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 0); }

void TNodPropIEAddressCptEuridisTIC::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 0); }

// Climbs from the address through its parents to the nearest meter site; nil when the address does
// not hang below one.
TNodRessIEEuridisXXX* TNodPropIEAddressEuridisXXX::Site() const {
  for (TNod* n = Parent(); n != nullptr; n = n->Parent()) {
    if (auto* site = NodCast<TNodRessIEEuridisXXX>(n)) return site;
  }
  return nullptr;
}

// Without a site the count is -1, which keeps that case apart from a meter type with no variables.
int TNodPropIEAddressEuridisXXX::VariableCount() const {
  const TNodRessIEEuridisXXX* site = Site();
  return site != nullptr ? MeterVariableCount(site->MeterTypeIndex()) : -1;
}

// The row is looked up afresh at each call from the site's current type, so nothing cached here
// can go stale. The same index may give another row under another type.
const TMeterVariable* TNodPropIEAddressEuridisXXX::Row() const {
  TNodRessIEEuridisXXX* site = Site();
  return site != nullptr ? MeterVariable(site->MeterTypeIndex(), Variable()) : nullptr;
}

// ---------------------------------------------------------------------------
// TNodRessIEEuridisXXX

void TNodRessIEEuridisXXX::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, 0); }

// Reached through the property table when the option is written. The value is first made valid for
// the current meter type, then held to 0..17 so that it fits the int8_t. An unchanged option still
// reports success but announces nothing. The new option is stored before NotifyChange and
// OnOptionChanged, so both see it.
bool TNodRessIEEuridisXXX::WriteOption(TNodRessIEEuridisXXX& site, int32_t index, const TVODRecord& rec) {
  const int8_t option = int8_t(std::clamp(MeterValidOption(site.meter_type_, ValueAsLong(rec)), 0, 17));
  if (option == site.option_) return true;
  site.option_ = option;
  if (TNod* prop = site.PropertyNode(index)) prop->NotifyChange();
  site.OnOptionChanged();
  return true;
}

const TPropTable<TNodRessIEEuridisXXX>& TNodRessIEEuridisXXX::Props() {
  using P = TProps<TNodRessIEEuridisXXX>;
  using T = TNodRessIEEuridisXXX;
  constexpr auto kSmall = &TNodPropVirtualSmall::StaticClass;
  // The type's bounds keep it a valid catalogue index. The option has no fixed bounds here because
  // its valid values depend on the type; WriteOption works them out.
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kEuridisPropEKind, kSmall, kPropFlagsStored, kTextEKind}, &T::meter_type_, 0, kMeterTypeCount - 1)
          .OnChange(&T::OnTypeChanged),
      P::Small({kEuridisPropOptTarif, kSmall, kPropFlagsStored, kTextOptTarif}, &T::option_).WrittenBy(&T::WriteOption),
      P::Long({kEuridisPropError, &TNodPropIOOutVirtualInteger::StaticClass, kPropFlagsStored, kTextEuridisError}, &T::error_count_,
              0, kEuridisErrorMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEEuridisXXX::Action(int action) {
  TNodRessIESite::Action(action);
  if (action == kActCreate) {
    // Only the type and option are declared as plain properties; the error count, though it has a
    // row in the same table, is declared as a pin just below.
    Props().Declare(*this, kEuridisPropEKind, kEuridisPropOptTarif);
    NodDeclarePin(this, kEuridisPropError, TNodPropIOOutVirtualInteger::StaticClass(), kTextEuridisError, false, true, 6);
    NodDeclarePin(this, kEuridisPropClearError, TNodPropIOInBoolean::StaticClass(), kTextClearError, true, true, 4);
  }
  // The count starts again from 0 at each start. It is written straight to the field, without
  // StoreLong.
  if (action == kActStart) error_count_ = 0;
}

// The table's answer is an optional bool: when it holds a value, even false, that is the final
// result. Only an empty answer passes the index on to the base class, and SetProperty works the
// same way.
bool TNodRessIEEuridisXXX::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESite::GetProperty(index, rec);
}

bool TNodRessIEEuridisXXX::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESite::SetProperty(index, rec);
}

// A change of the clearing input ends here whatever its value: true resets the count through
// StoreLong, false does nothing, and the base class does not see it. Other nodes, and nil, go on
// to the base.
void TNodRessIEEuridisXXX::Changed(TNod* node) {
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kEuridisPropClearError) {
    if (node->AsBoolean()) StoreLong(kEuridisPropError, 0, error_count_);
    return;
  }
  TNodRessIESite::Changed(node);
}

// Must run once meter_type_ holds the new type, since the old option is checked against it.
void TNodRessIEEuridisXXX::OnTypeChanged() {
  // The option follows silently: a type without that option takes its default.
  option_ = int8_t(std::clamp(MeterValidOption(meter_type_, option_), 0, 17));
}

// Sets the fields directly, with no check of the option against the type and no notification. The
// clamps come before the casts: an option of 300 becomes 17, whereas a bare cast to int8_t would
// give 44.
void TNodRessIEEuridisXXX::SetMeter(uint8_t group, int type, int option) {
  group_ = group;
  meter_type_ = int8_t(std::clamp(type, 0, kMeterTypeCount - 1));
  option_ = int8_t(std::clamp(option, 0, 17));
}

bool TNodRessIEEuridisXXX::VariableAllowed(int index) const {
  return MeterVariableAllowed(meter_type_, option_, index);
}

TNodRessImportExport_* TNodRessIEEuridisXXX::VariablePoint(int index) const {
  return NodCast<TNodRessImportExport_>(ChildByName(VariableName(index)));
}

// Repeating a call is harmless: an existing point is left as it is, and removing an absent one
// does nothing. Removal does not check the index range. The tariff option is not checked here
// either; SelectAll does that before calling.
void TNodRessIEEuridisXXX::SetVariableSelected(int index, bool remove) {
  TNodRessImportExport_* point = VariablePoint(index);
  if (remove) {
    if (point != nullptr) DeleteChild(point);
    return;
  }
  if (point != nullptr || index < 0 || index >= MeterVariableCount(meter_type_)) return;
  const TMeterVariable* variable = MeterVariable(meter_type_, index);
  const TNodClass* cls = nullptr;
  switch (variable->kind) {
    case kMeterKindText:
    case kMeterKindDate: cls = &TNodRessIEString::StaticClass(); break;
    case kMeterKindReal: cls = &TNodRessIEReal::StaticClass(); break;
    case kMeterKindInteger:
    case kMeterKindIntegerUnit: cls = &TNodRessIEInteger::StaticClass(); break;
    default: return;
  }
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return;
  point = NodCast<TNodRessImportExport_>(folder->GetOrCreateChild(*cls, this, VariableName(index)));
  if (point == nullptr) return;
  TVODRecord rec;
  // The comparison relies on the numeric kinds being numbered from kMeterKindReal upwards, with
  // text and date below; renumbering them would give units to the wrong points.
  if (variable->kind >= kMeterKindReal && variable->unit[0] != '\0') {
    MakeValueString(rec, variable->unit);
    point->SetProperty(kIEAnaPropUnit, rec);
  }
  // The index is kept twice: in the name, by which VariablePoint finds the point, and in the
  // address, by which the decoder knows what to store. Both must agree.
  if (auto* address = NodCast<TNodPropIEAddressEuridisXXX>(point->AddressProperty())) address->SetVariable(index);
  MakeValueString(rec, std::string_view(variable->description).substr(0, kTitleMax));
  point->SetProperty(kRessPropTitle, rec);
  point->SetKind(kIEKindImport);
}

// Adds what is lacking but removes nothing: a point whose variable is not allowed stays.
void TNodRessIEEuridisXXX::SelectAll() {
  for (int i = 0; i < MeterVariableCount(meter_type_); ++i) {
    if (VariableAllowed(i)) SetVariableSelected(i, false);
  }
}

void TNodRessIEEuridisXXX::UnselectAll() {
  for (TNod* child = FirstChild(); child != nullptr;) {
    // The sibling is fetched first because the child may be deleted before the loop moves on.
    // Children that are not import points, such as pins, are kept.
    TNod* next = child->NextSibling();
    if (NodCast<TNodRessImportExport_>(child) != nullptr) DeleteChild(child);
    child = next;
  }
}

bool TNodRessIEEuridisXXX::HasPoints() const {
  for (TNod* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (NodCast<TNodRessImportExport_>(child) != nullptr) return true;
  }
  return false;
}

void TNodRessIEEuridisXXX::CountError() {
  // The count stops at kEuridisErrorMax. That limit lies below the largest int32_t, so adding 1
  // before taking the minimum cannot overflow.
  StoreLong(kEuridisPropError, std::min(error_count_ + 1, kEuridisErrorMax), error_count_);
}

// ---------------------------------------------------------------------------
// TNodRessIECptEuridisTIC

void TNodRessIECptEuridisTIC::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdEuridisTicSite, kIconTicSite, kTextTicSiteLabel);
}

void TNodRessIECptEuridisTIC::Action(int action) {
  TNodRessIEEuridisXXX::Action(action);
  if (action == kActCreate) {
    // Keeps the type already set, but puts the option back to 0.
    SetMeter(kMeterGroupTeleinfo, MeterTypeIndex(), 0);
    NodSetPinState(this, kRessPropSynchro, false, false, 19);
  }
}

// ---------------------------------------------------------------------------
// TNodRessIECptEuridisBUS

void TNodRessIECptEuridisBUS::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdEuridisBusSite, kIconEuridisSite, kTextEuridisSiteLabel);
}

const TPropTable<TNodRessIECptEuridisBUS>& TNodRessIECptEuridisBUS::Props() {
  using P = TProps<TNodRessIECptEuridisBUS>;
  using T = TNodRessIECptEuridisBUS;
  // The period has no bounds: zero or a negative number is accepted, and Cycle takes it as no
  // periodic reading.
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kEuridisPropAddress, &TNodPropVirtualString::StaticClass, kPropFlagsStored, kTextAddressProp}, &T::address_,
              kEuridisAddressMax),
      P::Long({kEuridisPropFrequence, &TNodPropVirtualLong::StaticClass, kPropFlagsStored, kTextFrequence}, &T::frequence_)
          .OnChange(&T::OnFrequenceChanged),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIECptEuridisBUS::Action(int action) {
  // The DoImport input: a reading on demand.
  if (action == kActCreate) SetSiteFlags(uint16_t(SiteFlags() | kIESiteDoImport));
  TNodRessIEEuridisXXX::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    SetMeter(kMeterGroupEuridis, kEuridisFirstBusType, 0);
  }
  // The first periodic reading comes one full period after the start, not at once.
  if (action == kActStart) next_read_ = UptimeSecs() + frequence_;
}

bool TNodRessIECptEuridisBUS::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEEuridisXXX::GetProperty(index, rec);
}

bool TNodRessIECptEuridisBUS::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEEuridisXXX::SetProperty(index, rec);
}

// A new period counts from now, not from the last reading: going from 3600 to 60 seconds brings
// the next reading within about a minute instead of at the old deadline.
void TNodRessIECptEuridisBUS::OnFrequenceChanged() { next_read_ = UptimeSecs() + frequence_; }

void TNodRessIECptEuridisBUS::Cycle() {
  TNodRessIEEuridisXXX::Cycle();
  // With next_read_ at 160, an uptime of 159 gives -1 and returns, while 160 gives 0 and reads.
  if (frequence_ <= 0 || UptimeSecs() - next_read_ < 0) return;
  ImportAll();
  // The next deadline is counted from the actual reading, so delays are not caught up: due at 160
  // but read at 175 with a period of 60, the next is due at 235, not 220.
  next_read_ = UptimeSecs() + frequence_;
}

// ---------------------------------------------------------------------------
// Decoding into a site

namespace {

// The site as the decoder sees it: its import points in child order.
class TSiteTicMeter : public TTicMeter {
 public:
  // Points without a meter address are left out, so the p of the methods below is a position in
  // points_, neither a variable index nor a child position. The list holds bare pointers taken
  // once: no point may be deleted while this object is in use.
  explicit TSiteTicMeter(TNodRessIECptEuridisTIC& site) : site_(site) {
    for (TNod* child = site.FirstChild(); child != nullptr; child = child->NextSibling()) {
      auto* point = NodCast<TNodRessImportExport_>(child);
      if (point == nullptr) continue;
      auto* address = NodCast<TNodPropIEAddressEuridisXXX>(point->AddressProperty());
      if (address != nullptr) points_.push_back({point, address});
    }
  }
  int MeterTypeIndex() const override { return site_.MeterTypeIndex(); }
  bool IsPmePmi() const override { return site_.IsPmePmi(); }
  bool HasPeriodFolder() const override { return site_.HasPeriodFolder(); }
  int32_t LocalTime() const override { return LocalNow(); }
  size_t PointCount() const override { return points_.size(); }
  int PointVariable(size_t p) const override { return points_[p].address->Variable(); }
  bool PointRunning(size_t p) const override { return points_[p].point->Running(); }
  std::string_view PointTimestamp(size_t p) const override { return points_[p].address->Timestamp(); }
  void SetPointTimestamp(size_t p, std::string_view stamp) override { points_[p].address->SetTimestamp(stamp); }
  // Only an analog point with an empty unit answers false; a text point answers true, as if its
  // unit were already filled.
  bool PointHasUnit(size_t p) const override {
    auto* analog = NodCast<TNodRessIEAnalog_>(points_[p].point);
    return analog == nullptr || !analog->Unit().empty();
  }
  void SetPointUnit(size_t p, std::string_view unit) override {
    TVODRecord rec;
    MakeValueString(rec, unit);
    points_[p].point->SetProperty(kIEAnaPropUnit, rec);
  }
  void StoreText(size_t p, std::string_view text) override { points_[p].point->StoreImportText(text, 0); }
  void StoreReal(size_t p, double value) override { points_[p].point->StoreImportReal(value, 0); }
  void StoreInteger(size_t p, int32_t value) override { points_[p].point->StoreImportInt(value, 0); }
  void StorePeriod(uint8_t period, const TTicEnergies& energies) override { site_.StorePeriod(period, energies); }

 private:
  struct TRef {
    TNodRessImportExport_* point;
    TNodPropIEAddressEuridisXXX* address;
  };
  TNodRessIECptEuridisTIC& site_;
  std::vector<TRef> points_;
};

}  // namespace

bool TicDecodeIntoSite(TNodRessIECptEuridisTIC& site, std::string_view frame) {
  // Built anew for each frame, so points added or removed between two frames are taken into
  // account.
  TSiteTicMeter meter(site);
  const bool decoded = TicDecodeFrame(meter, frame);
  if (decoded) {
    // Has to be called for every decoded frame, or failures separated by good frames would add up
    // as if they were in a row.
    site.Failures().Decoded();
    site.ExchangeDone();
  } else if (site.Failures().Failed()) {
    // Failed() both counts the failure and tells whether an error is due, so it must be called
    // exactly once per failed frame.
    site.CountError();
  }
  return decoded;
}
