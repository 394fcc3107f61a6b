/*
 * Keeps the meter site's settings and last read values and offers them as properties and output
 * pins of the node tree. Everything hangs on the row number in kValues, which is also the index in
 * values_, the offset from kIec102SitePropValueFirst and the character position in profil_. A
 * write to a value property ends in StoreValue, which filters and limits the number before it
 * notifies the pin. A write to the profile property leads to BuildPins, which declares or deletes
 * pins to match. The setters go through SetProperty, so the property table's handling applies to
 * them too.
 */
#include "drivers/iec/iec102_site.h"

#include <algorithm>
#include <cmath>

#include "drivers/iec/iec_ids.h"
#include "kernel/lib/number_text.h"
#include "tree/core/node_props.h"
#include "tree/system/system_node.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteIEC102, TNodRessIESite)

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;
// Below 2147483647, so a count limited to it still fits the int32_t cast in GetProperty.
constexpr double kCount = 999999999;

// Each row holds name, group, pin kind (0 digital, 1 integer, 2 analog), lowest and highest value,
// and caption. Stored profiles and property numbers go by row position, so a row inserted in the
// middle would shift the meaning of all that follow; new ones belong at the end.
constexpr TIec102ValueInfo kValues[kIec102Values] = {
    {"kWh_Total_c", 0, 1, 0, kCount, kTextIec102Value0},
    {"kWh_Total_i", 0, 1, 0, kCount, kTextIec102Value1},
    {"kvarh_TotalQ1", 1, 1, 0, kCount, kTextIec102Value2},
    {"kvarh_TotalQ2", 1, 1, 0, kCount, kTextIec102Value3},
    {"kvarh_TotalQ3", 1, 1, 0, kCount, kTextIec102Value4},
    {"kvarh_TotalQ4", 1, 1, 0, kCount, kTextIec102Value5},
    {"W_Sense", 2, 1, -128, 127, kTextIec102Value6},
    {"kW_Total", 2, 1, 0, kCount, kTextIec102Value7},
    {"var_Sense", 2, 1, -128, 127, kTextIec102Value8},
    {"kvar_Total", 2, 1, 0, kCount, kTextIec102Value9},
    {"V_L1", 3, 2, -1e308, 1e308, kTextIec102Value10},
    {"V_L2", 3, 2, -1e308, 1e308, kTextIec102Value11},
    {"V_L3", 3, 2, -1e308, 1e308, kTextIec102Value12},
    {"A_L1", 4, 2, -1e308, 1e308, kTextIec102Value13},
    {"A_L2", 4, 2, -1e308, 1e308, kTextIec102Value14},
    {"A_L3", 4, 2, -1e308, 1e308, kTextIec102Value15},
    {"CosPhi_L1", 5, 2, -1e308, 1e308, kTextIec102Value16},
    {"CosPhi_L2", 5, 2, -1e308, 1e308, kTextIec102Value17},
    {"CosPhi_L3", 5, 2, -1e308, 1e308, kTextIec102Value18},
    {"CosPhi", 5, 2, -1e308, 1e308, kTextIec102Value19},
    {"Tarif_C1", 6, 1, -32768, 32767, kTextIec102Value20},
    {"Tarif_C2", 6, 1, -32768, 32767, kTextIec102Value21},
    {"Tarif_C3", 6, 1, -32768, 32767, kTextIec102Value22},
    {"V_L1_OK", 7, 0, 0, 1, kTextIec102Value23},
    {"V_L2_OK", 7, 0, 0, 1, kTextIec102Value24},
    {"V_L3_OK", 7, 0, 0, 1, kTextIec102Value25},
    {"CriticalAlarm", 8, 0, 0, 1, kTextIec102Value26},
    {"Alarm", 8, 0, 0, 1, kTextIec102Value27},
};

// The kinds must agree with the switch in GetProperty, which answers 0 as boolean, 1 as long and
// the rest as double.
const TNodClass& PinClass(uint8_t kind) {
  switch (kind) {
    case 0: return TNodPropIOOutVirtualDigital::StaticClass();
    case 1: return TNodPropIOOutVirtualInteger::StaticClass();
    default: return TNodPropIOOutVirtualAnalog::StaticClass();
  }
}

// Display positions 6.. in table order, one free between groups.
int16_t PinPosition(int n) {
  int16_t position = 6;
  // For n = 2 the position goes from 6 to 7 within group 0, then to 9 because group 1 begins,
  // leaving 8 free. Unpublished rows count as well, so hiding a value does not move the others.
  for (int i = 1; i <= n; ++i) position = int16_t(position + (kValues[i].Group != kValues[i - 1].Group ? 2 : 1));
  return position;
}

}  // namespace

// A number outside the table gets row 0, so the reference is always valid but a wrong index goes
// unnoticed.
const TIec102ValueInfo& Iec102ValueInfo(int n) {
  return kValues[n >= 0 && n < kIec102Values ? n : 0];
}

void TNodRessIESiteIEC102::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdIec102Site, kIconIecSite, kTextIec102SiteLabel);
}

const TPropTable<TNodRessIESiteIEC102>& TNodRessIESiteIEC102::Props() {
  using P = TProps<TNodRessIESiteIEC102>;
  using T = TNodRessIESiteIEC102;
  constexpr auto kLong = &TNodPropVirtualLong::StaticClass;
  // The profile row names BuildPins as its change handler. Code that writes profil_ directly has
  // to call BuildPins itself, as Action does.
  static constexpr TPropRow<T> kRows[] = {
      P::Long({kIec102SitePropAdrLink, kLong, kFlags, kTextIec102AdrLink}, &T::link_address_, 0,
              65535),
      P::Long({kIec102SitePropAddress, kLong, kFlags, kTextIecAddress}, &T::asdu_address_, 0,
              65535),
      // The access code is a secret: its property reads as empty except
      // into the structure file.
      P::Computed({kIec102SitePropCode, &TNodPropSecretString::StaticClass, kFlags,
                   kTextIec102Code},
                  [](T& n, TVODRecord& rec) {
                    MakeValueString(rec, FloatToTextCore(n.code_, 0, '.', true));
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    const double v = ValueAsDouble(rec);
                    // Infinity and NaN become 0. Otherwise the code is cut to a whole number in
                    // the unsigned 32-bit range: 1234.7 is kept as 1234, -5 as 0 and 5000000000 as
                    // 4294967295.
                    n.code_ = std::isfinite(v) ? std::clamp(std::floor(v), 0.0, 4294967295.0) : 0;
                    return true;
                  }),
      P::Long({kIec102SitePropCycleRd, kLong, kFlags, kTextIec102CycleRd}, &T::cycle_rd_, 0,
              31536000),
      P::Text({kIec102SitePropProfilChoice, &TNodPropVirtualString::StaticClass, kFlags,
               kTextIec102ProfilChoice},
              &T::profil_, 63)
          .OnChange(&T::BuildPins),
      P::Small({kIec102SitePropBatLoad, &TNodPropVirtualSmall::StaticClass, kFlags,
                kTextIec102BatLoad},
               &T::bat_load_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIESiteIEC102::Action(int action) {
  TNodRessIESite::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  NodSetPinState(this, kRessPropFault, false, false, 0);
  NodSetPinState(this, kRessPropSynchro, false, false, 0);
  NodSetPinState(this, kIESitePropConnected, true, true, 44);
  NodSetPinState(this, kIESitePropDateExchange, true, true, 45);
  NodSetPinState(this, kIESitePropCountExchange, true, true, 46);
  // A new site starts with every value published. The field is assigned directly, hence the
  // explicit BuildPins.
  profil_.assign(kIec102Values, '1');
  BuildPins();
}

bool TNodRessIESiteIEC102::GetProperty(int32_t index, TVODRecord& rec) {
  // Negative for property numbers below the value range; those and the ones above it go on to the
  // property table and then to the base class.
  const int n = index - kIec102SitePropValueFirst;
  if (n >= 0 && n < kIec102Values) {
    // An unpublished value can still be read and gives the last number stored for it.
    const double v = values_[size_t(n)];
    switch (kValues[n].PinKind) {
      case 0: MakeValueBoolean(rec, v != 0); return true;
      case 1: MakeValueLong(rec, int32_t(v)); return true;
      default: MakeValueDouble(rec, v); return true;
    }
  }
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESite::GetProperty(index, rec);
}

bool TNodRessIESiteIEC102::SetProperty(int32_t index, const TVODRecord& rec) {
  const int n = index - kIec102SitePropValueFirst;
  if (n >= 0 && n < kIec102Values) {
    // The answer is true even when StoreValue ignores the number.
    StoreValue(n, ValueAsDouble(rec));
    return true;
  }
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESite::SetProperty(index, rec);
}

void TNodRessIESiteIEC102::Cycle() {
  TNodRessIESite::Cycle();
  // Repeated on every cycle for as long as the alias or the connection behind it is missing.
  if (ConnexionAlias() == nullptr || Connexion() == nullptr) MarkDisconnected();
}

bool TNodRessIESiteIEC102::Published(int n) const {
  // A profile too short to reach n counts as unpublished, and so does any character other than
  // '1'.
  return n >= 0 && n < kIec102Values && size_t(n) < profil_.size() && profil_[size_t(n)] == '1';
}

// Brings the pins in line with the profile, and can be run again at any time. The padding goes
// straight into the field, since a write through the property would lead back here. values_ is not
// touched, so a value published again resumes with its last number.
void TNodRessIESiteIEC102::BuildPins() {
  if (profil_.size() < size_t(kIec102Values)) profil_.resize(kIec102Values, '0');
  for (int n = 0; n < kIec102Values; ++n) {
    const int32_t index = kIec102SitePropValueFirst + n;
    if (Published(n)) {
      NodDeclarePinNamed(this, index, PinClass(kValues[n].PinKind), kValues[n].Name, true, true,
                         PinPosition(n));
    } else {
      // The call does all the work: it is repeated until it returns false.
      while (DeleteProperty(index, TNod::StaticClass())) {
      }
    }
  }
}

void TNodRessIESiteIEC102::Publish(int n, bool on) {
  if (n < 0 || n >= kIec102Values) return;
  std::string profil = profil_;
  profil.resize(std::max<size_t>(profil.size(), kIec102Values), '0');
  profil[size_t(n)] = on ? '1' : '0';
  TVODRecord rec;
  MakeValueString(rec, profil);
  SetProperty(kIec102SitePropProfilChoice, rec);
}

// Replaces the whole text, so characters beyond the table are dropped, where Publish keeps them.
void TNodRessIESiteIEC102::PublishAll(bool on) {
  TVODRecord rec;
  MakeValueString(rec, std::string(kIec102Values, on ? '1' : '0'));
  SetProperty(kIec102SitePropProfilChoice, rec);
  // Does not rely on the change handler: the pins are gone through even if the profile already
  // held this text.
  BuildPins();
}

void TNodRessIESiteIEC102::StoreValue(int n, double value) {
  // NaN has to be stopped here: it would pass the clamp unchanged and, never being equal to
  // itself, would count as a change every time.
  if (!Published(n) || !std::isfinite(value)) return;
  const TIec102ValueInfo& info = kValues[n];
  // For W_Sense 200 becomes 127. Integer kinds then lose their fraction, and only the result is
  // compared: kWh_Total_c at 12.9 is stored as 12, and a following 12.4 causes no notification.
  double v = std::clamp(value, info.Low, info.High);
  if (info.PinKind == 1) v = std::trunc(v);
  if (v == values_[size_t(n)]) return;
  // Stored before the notification, because GetProperty reads values_ and a reader woken by the
  // pin must find the new number.
  values_[size_t(n)] = v;
  if (TNod* pin = PropertyNode(kIec102SitePropValueFirst + n)) pin->NotifyChange();
}

void TNodRessIESiteIEC102::SetBatLoad(int value) {
  TVODRecord rec;
  // Limited to the signed 8-bit range before it goes to the small-integer property.
  MakeValueLong(rec, std::clamp(value, -128, 127));
  SetProperty(kIec102SitePropBatLoad, rec);
}

namespace {
// Shared by the setters of the two addresses and the cycle, so that these writes take the same
// path as an edit of the property.
void SetLongProp(TNod* node, int32_t index, int32_t value) {
  TVODRecord rec;
  MakeValueLong(rec, value);
  node->SetProperty(index, rec);
}
}  // namespace

void TNodRessIESiteIEC102::SetLinkAddress(int32_t a) { SetLongProp(this, kIec102SitePropAdrLink, a); }
void TNodRessIESiteIEC102::SetAsduAddress(int32_t a) { SetLongProp(this, kIec102SitePropAddress, a); }
void TNodRessIESiteIEC102::SetCycleRd(int32_t s) { SetLongProp(this, kIec102SitePropCycleRd, s); }
void TNodRessIESiteIEC102::SetAccessCode(double code) {
  TVODRecord rec;
  // Passed as a double because codes up to 4294967295 do not fit the int32_t that SetLongProp
  // takes.
  MakeValueDouble(rec, code);
  SetProperty(kIec102SitePropCode, rec);
}
