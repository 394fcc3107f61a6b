/*
 * Computes heat energy from a volume counter and two temperatures. Cycle watches the clock and
 * calls Step once in each new ten-second or one-minute slot; Step turns the counter's advance into
 * energy and adds it to a totaliser and a clearable counter. Energies are held as unscaled
 * doubles, and the integer pins are derived from them through the divisor of the chosen unit, so a
 * change to a raw value must also notify its pin. The property table routes reads and writes
 * through TIETRows, which keeps to the same rule. A start only arms flags, which the next Cycle
 * consumes before any step is taken.
 */
#include "energy/heat/heat_integrator.h"

#include <algorithm>
#include <cmath>

#include "energy/heat/heat_resource_kit.h"
#include "energy/heat/heat_sprites.h"
#include "energy/heat/heat_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessHVAC_IET, TNodRess)

namespace {

constexpr uint32_t kIconIET = 4141016;
constexpr uint32_t kPictureIET = 4141214;
constexpr uint32_t kTextIETLabel = 180001;
constexpr uint32_t kTextLitre = 336798;
// Ceiling for the raw totals when they are set as properties. It is below 2^53, so a double still
// holds whole units exactly at this size.
constexpr double kTotalMax = 99999999999999.0;
// Step multiplies this by a coefficient close to 1000, so the raw energies come out on the scale
// of watt-hours, not kilowatt-hours.
constexpr double kWhPerLitreKelvin = 0.001163;
// The largest int32_t, so clamping a volume to 0..kVolumeMax changes negative values only.
constexpr int32_t kVolumeMax = 2147483647;

// One straight piece of the coefficient curve, evaluated as a * dt + b.
struct TSegment {
  float a;
  float b;
};
// 0..49 one continuous curve over 0..50; 50 a line through the origin
// that meets it at 50.
constexpr TSegment kSegments[51] = {
    {-0.872236f, 1007.512f},     {-0.800956f, 1007.44073f},   {-0.735271f, 1007.3094f},
    {-0.674735f, 1007.1278f},    {-0.618935f, 1006.9046f},    {-0.567494f, 1006.6474f},
    {-0.520059f, 1006.3628f},    {-0.476314f, 1006.0566f},    {-0.435963f, 1005.73376f},
    {-0.398718f, 1005.39856f},   {-0.364356f, 1005.05493f},   {-1.3323402f, 1015.70276f},
    {-0.30301878f, 1003.3509f},  {-0.2759713f, 1002.99927f},  {-0.2509712f, 1002.6493f},
    {-0.2278529f, 1002.3025f},   {-0.2064641f, 1001.96027f},  {-0.18666409f, 1001.62366f},
    {-1.1644267f, 1019.2234f},   {-0.1511725f, 999.97156f},   {-0.1354188f, 999.6565f},
    {-0.12079399f, 999.34937f},  {-1.1008087f, 1020.9097f},   {-0.0944713f, 997.7639f},
    {-0.08271539f, 997.4818f},   {-0.0717571f, 997.2078f},    {-1.0528454f, 1022.7161f},
    {-0.0519206f, 995.69116f},   {-0.04298459f, 995.441f},    {-0.03460859f, 995.19806f},
    {-1.0159312f, 1024.6377f},   {-0.0193282f, 993.74304f},   {-0.0123648f, 993.5202f},
    {-0.9929732f, 1025.8802f},   {0.00043069f, 992.10455f},   {0.0063243f, 991.89825f},
    {-0.9733153f, 1027.1653f},   {0.0172456f, 990.5145f},     {-0.9609878f, 1027.6874f},
    {0.02718679f, 989.1486f},    {0.0318634f, 988.96155f},    {-0.945106f, 1029.0173f},
    {0.04066969f, 987.61475f},   {-0.9347417f, 1029.5574f},   {0.04889869f, 986.2772f},
    {0.05286179f, 986.0989f},    {-0.9211029f, 1030.9012f},   {0.0604507f, 984.76825f},
    {-0.9118652f, 1031.4395f},   {0.06773329f, 983.4391f},    {19.736515f, 0.0f},
};


// The served integers and the before and after comparisons in Step share this conversion, so a pin
// is notified exactly when the number it would show has moved.
int32_t Trunc(double v) { return FloatToIntSat(v); }

}  // namespace

// Picks the piece by the whole degrees of the difference, limited to the table's last index, 50.
// For dt = 20.5 the index is 20 and the result is -0.1354188 * 20.5 + 999.6565, about 996.88.
double IETCoefficient(double dt) {
  const int i = std::clamp(int(std::floor(std::fabs(dt))), 0, 50);
  return double(kSegments[i].a) * dt + double(kSegments[i].b);
}

// The rows of the class: its pins' values and its own properties.
struct TIETRows {
  using T = TNodRessHVAC_IET;
  // The three integer energies are worked out from the raw values at each read and are not stored,
  // so another unit rescales what is shown without touching what has been accumulated.
  static bool Get(T& n, int32_t index, TVODRecord& rec) {
    const double div = n.Divisor();
    switch (index) {
      case kIETDelta: MakeValueLong(rec, n.delta_); return true;
      case kIETFlow: MakeValueLong(rec, n.flow_); return true;
      case kIETEnergy: MakeValueLong(rec, Trunc(n.energy_raw_ / div)); return true;
      case kIETTotalEnergy: MakeValueLong(rec, Trunc(n.total_energy_raw_ / div)); return true;
      case kIETTotalVolume: MakeValueLong(rec, n.total_volume_); return true;
      case kIETCountEnergy: MakeValueLong(rec, Trunc(n.count_energy_raw_ / div)); return true;
      case kIETCountVolume: MakeValueLong(rec, n.count_volume_); return true;
      case kIETEnergyRaw: MakeValueDouble(rec, n.energy_raw_); return true;
      case kIETTotalEnergyRaw: MakeValueDouble(rec, n.total_energy_raw_); return true;
      case kIETCountEnergyRaw: MakeValueDouble(rec, n.count_energy_raw_); return true;
      default: return false;
    }
  }
  static bool Set(T& n, int32_t index, const TVODRecord& rec) {
    const double div = n.Divisor();
    switch (index) {
      case kIETDelta:
        n.Store(index, n.delta_, ValueAsLong(rec));
        return true;
      // The written number is in the displayed unit and is multiplied back to the raw scale. Store
      // announces only the raw property, hence the separate notification for the pin.
      case kIETCountEnergy:
        if (n.Store(kIETCountEnergyRaw, n.count_energy_raw_, double(ValueAsLong(rec)) * div))
          n.NotifyChildChange(index);
        return true;
      case kIETTotalEnergy: {
        // While a file loads the totaliser comes whole with TotalEnergyRaw.
        const int32_t v = ValueAsLong(rec);
        // Writing back the number already shown must not lose the hidden fraction. With a divisor
        // of 1000, a raw total of 1500 shows 1; setting 1 leaves 1500 as it is, where storing it
        // would cut the total to 1000.
        if (n.Loading() || v == Trunc(n.total_energy_raw_ / div)) return true;
        n.Store(kIETTotalEnergyRaw, n.total_energy_raw_, double(v) * div);
        n.NotifyChildChange(index);
        n.Event(n.event_total_energy_,
                Lang(kHeatTextInitialisation) + ": " + Lang(kHeatTextTotalEnergy) + " = " +
                    IntToText(Trunc(n.total_energy_raw_ / div)) + " " + n.UnitText());
        return true;
      }
      case kIETTotalVolume: {
        const int32_t v = std::clamp(ValueAsLong(rec), 0, kVolumeMax);
        // Store comes first in the condition, so the value is taken during a load too; only the
        // journal entry is held back. Setting the same volume again writes no entry.
        if (n.Store(index, n.total_volume_, v) && !n.Loading())
          n.Event(n.event_total_volume_, Lang(kHeatTextInitialisation) + ": " +
                                             Lang(kHeatTextTotalVolume) + " = " + IntToText(v) +
                                             " " + Lang(kTextLitre));
        return true;
      }
      case kIETCountVolume:
        n.Store(index, n.count_volume_, std::clamp(ValueAsLong(rec), 0, kVolumeMax));
        return true;
      // This is the path by which a saved totaliser comes back, so it works during a load and
      // writes no journal entry. Values outside 0..kTotalMax are brought to the nearer limit.
      case kIETTotalEnergyRaw:
        if (n.Store(index, n.total_energy_raw_, std::clamp(ValueAsDouble(rec), 0.0, kTotalMax)))
          n.NotifyChildChange(kIETTotalEnergy);
        return true;
      case kIETCountEnergyRaw:
        if (n.Store(index, n.count_energy_raw_, std::clamp(ValueAsDouble(rec), 0.0, kTotalMax)))
          n.NotifyChildChange(kIETCountEnergy);
        return true;
      default:
        return false;  // Flow, Energy and EnergyRaw are computed only
    }
  }
};

// Index is pasted into the lambda as a constant, so the getter needs no capture, while the setter
// is one function shared by the rows. Both macros rely on the aliases T and P inside Props.
#define IET_ROW(Index, Name)                                                                 \
  P::Computed(PropByHand(Index),                                                             \
              [](T& n, TVODRecord& rec) { return TIETRows::Get(n, Index, rec); },          \
              &TIETRows::Set)                                                                \
      .Named(Name)
// Unlike the rows above, this one spells out its type and flags: the raw energies are stored as
// doubles, which preserves the fraction the integer pins cannot hold.
#define IET_DOUBLE_ROW(Index, Name)                                                          \
  P::Computed({Index, kVDouble, kPropFlagsStored, 0},                                        \
              [](T& n, TVODRecord& rec) { return TIETRows::Get(n, Index, rec); },          \
              &TIETRows::Set)                                                                \
      .Named(Name)

const TPropTable<TNodRessHVAC_IET>& TNodRessHVAC_IET::Props() {
  using T = TNodRessHVAC_IET;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // The four inputs are only declared here; their values live in their pins. A change of Period
  // resets last_bucket_, because a second and a minute cannot be compared with each other. The
  // next Cycle then steps at once unless the clock stands in seconds 0 to 9, or in minute 0 for
  // the one-minute period.
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kIETTempOut)).Named("TempOut"),
      P::Declared(PropByHand(kIETTempIn)).Named("TempIn"),
      P::Declared(PropByHand(kIETVolume)).Named("Volume"),
      P::Declared(PropByHand(kIETClearCount)).Named("ClearCount"),
      IET_ROW(kIETDelta, "Delta"),
      IET_ROW(kIETFlow, "Flow"),
      IET_ROW(kIETEnergy, "Energy"),
      IET_ROW(kIETTotalEnergy, "TotalEnergy"),
      IET_ROW(kIETTotalVolume, "TotalVolume"),
      IET_ROW(kIETCountEnergy, "CountEnergy"),
      IET_ROW(kIETCountVolume, "CountVolume"),
      IET_DOUBLE_ROW(kIETEnergyRaw, "EnergyRaw"),
      IET_DOUBLE_ROW(kIETTotalEnergyRaw, "TotalEnergyRaw"),
      IET_DOUBLE_ROW(kIETCountEnergyRaw, "CountEnergyRaw"),
      P::Small({kIETUnit, kVSmall, kPropFlagsStored, 0}, &T::unit_, 0, 2).Named("Unit"),
      P::Small({kIETPeriod, kVSmall, kPropFlagsStored, 0}, &T::period_, 0, 1)
          .OnChange([](T& n) { n.last_bucket_ = 0; })
          .Named("Period"),
      P::Small({kIETEventInitCalcul, kVSmall, kPropFlagsStored, 0}, &T::event_calcul_, 0, 5)
          .Named("EventInitCalcul"),
      P::Small({kIETEventInitTEnergy, kVSmall, kPropFlagsStored, 0}, &T::event_total_energy_, 0,
               5)
          .Named("EventInitTEnergy"),
      P::Small({kIETEventInitTVolume, kVSmall, kPropFlagsStored, 0}, &T::event_total_volume_, 0,
               5)
          .Named("EventInitTVolume"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

#undef IET_ROW
#undef IET_DOUBLE_ROW

void TNodRessHVAC_IET::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessHVACIET, kIconIET, kTextIETLabel);
}

// An empty name from the table means the index is not one of this class's rows, and the base class
// answers.
TNodName TNodRessHVAC_IET::PropertyName(int32_t index) const {
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

void TNodRessHVAC_IET::Action(int action) {
  // Set on each action and before the base class runs, so that its handling already sees these two
  // options.
  SetOptions(uint16_t(Options() | kRessOptNoWitness | kRessOptJrnlPulses));
  TNodRess::Action(action);
  switch (action) {
    case kActCreate: {
      SetOptions(uint16_t(Options() | kRessOptGroupCommands));
      static constexpr TPinDecl kPins[] = {
          {kIETTempOut, &TNodPropIOInAnalog::StaticClass, "TempOut", 3, true},
          {kIETTempIn, &TNodPropIOInAnalog::StaticClass, "TempIn", 6, true},
          {kIETVolume, &TNodPropIOInInteger::StaticClass, "Volume", 15, true},
          {kIETClearCount, &TNodPropIOInBoolean::StaticClass, "ClearCount", 18, false},
          {kIETDelta, &TNodPropIOOutVirtualInteger::StaticClass, "Delta", 3, false},
          {kIETFlow, &TNodPropIOOutVirtualInteger::StaticClass, "Flow", 6, true},
          {kIETEnergy, &TNodPropIOOutVirtualInteger::StaticClass, "Energy", 9, true},
          {kIETTotalEnergy, &TNodPropIOOutVirtualInteger::StaticClass, "TotalEnergy", 12, false},
          {kIETTotalVolume, &TNodPropIOOutVirtualInteger::StaticClass, "TotalVolume", 15, false},
          {kIETCountEnergy, &TNodPropIOOutVirtualInteger::StaticClass, "CountEnergy", 18, false},
          {kIETCountVolume, &TNodPropIOOutVirtualInteger::StaticClass, "CountVolume", 21, false},
      };
      NodDeclarePins(this, kPins);
      Props().Declare(*this);
      break;
    }
    case kActStart:
      // The first step counts only what flows after the start.
      take_volume_ = true;
      last_bucket_ = 0;
      // The start is only noted here; the journal entry is written by the first Cycle, and not at
      // all when the level is 0.
      start_event_ = event_calcul_ != 0;
      break;
    default:
      break;
  }
}

bool TNodRessHVAC_IET::GetProperty(int32_t index, TVODRecord& rec) {
  // The table's answer is optional: an empty one means it has no such row and the base class is
  // asked, while a false inside it is a final answer.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessHVAC_IET::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// Clears the counter on the rising edge of ClearCount: false to true clears once, and an input
// that stays true does nothing more. The totalisers are not touched. The edge memory is updated
// even while a file loads, so an input restored as true does not clear the counter at its next
// notification.
void TNodRessHVAC_IET::Changed(TNod* node) {
  if (node != this && node->Parent() == this && node->PropertyIndex() == kIETClearCount) {
    auto* pin = NodCast<TNodPropIOInBoolean>(node);
    const bool value = pin != nullptr && pin->Value();
    const bool rose = value && !clear_in_;
    clear_in_ = value;
    if (rose && !Loading()) {
      // Store deduces its value type from both the member and the new value, so the zeros have to
      // be written as int32_t{0} and 0.0 to match exactly.
      Store(kIETCountVolume, count_volume_, int32_t{0});
      if (Store(kIETCountEnergyRaw, count_energy_raw_, 0.0)) NotifyChildChange(kIETCountEnergy);
    }
  }
  TNodRess::Changed(node);
}

// A node without a root counts as not loading.
bool TNodRessHVAC_IET::Loading() const { return Root() != nullptr && Root()->Loading(); }

// Assigns before it notifies, so whoever reacts to the change reads the new value. An equal value
// is dropped without notification, and the result tells the caller whether dependent pins need
// announcing.
template <class V>
bool TNodRessHVAC_IET::Store(int32_t index, V& member, V v) {
  if (member == v) return false;
  member = v;
  NotifyChildChange(index);
  return true;
}

// The same clamped index picks the divisor here and the text in UnitText, so a number and its unit
// stay paired.
double TNodRessHVAC_IET::Divisor() const { return kIETUnitDivisors[std::clamp<int>(unit_, 0, 2)]; }

std::string TNodRessHVAC_IET::UnitText() const {
  return std::string(kIETUnitTexts[std::clamp<int>(unit_, 0, 2)]);
}

// Level 0 means the event is switched off; a higher level is passed on to the journal.
void TNodRessHVAC_IET::Event(int8_t level, std::string_view text) {
  if (level > 0) JournalEvent(kHeatEventAppearance, level, text, 0, false);
}

std::string TNodRessHVAC_IET::TotaliserText() const {
  return Lang(kHeatTextTotalEnergy) + " = " + IntToText(Trunc(total_energy_raw_ / Divisor())) +
         " " + UnitText() + " ; " + Lang(kHeatTextTotalVolume) + " = " +
         FloatToTextTrim(double(total_volume_)) + " " + Lang(kTextLitre);
}

void TNodRessHVAC_IET::Cycle() {
  auto* volume_pin = NodCast<TNodPropIOInInteger>(PropertyNode(kIETVolume));
  const int32_t volume = volume_pin != nullptr ? volume_pin->Value() : 0;
  // Takes the counter's present reading as the baseline, so volume counted before the start is not
  // added. This has to come before the due test, since a step may follow in the same pass.
  if (take_volume_) {
    take_volume_ = false;
    last_volume_ = volume;
  }
  if (start_event_) {
    start_event_ = false;
    Event(event_calcul_, Lang(kHeatTextCalculStart) + ": " + TotaliserText());
  }
  const TDateRec now = SecsToDateRec(LocalNow());
  const int bucket = period_ == 0 ? now.second : now.minute;
  // Steps follow the clock's slots, not the time elapsed. With the short period, going from second
  // 9 to 10 changes the slot from 0 to 1 and is due, while 10 to 19 is not. If passes are late and
  // a slot is missed, no volume is lost: the next step takes the whole advance since last_volume_.
  const bool due = period_ == 0 ? bucket / 10 != last_bucket_ / 10 : bucket != last_bucket_;
  if (!due) return;
  last_bucket_ = bucket;
  Step();
}

void TNodRessHVAC_IET::Step() {
  auto* volume_pin = NodCast<TNodPropIOInInteger>(PropertyNode(kIETVolume));
  const int32_t volume = volume_pin != nullptr ? volume_pin->Value() : 0;
  // The difference is taken in 64 bits and then cut to 32, which carries it across the counter's
  // wrap: from 2147483647 to -2147483648 it gives 1.
  const int32_t dv = int32_t(int64_t(volume) - int64_t(last_volume_));
  last_volume_ = volume;
  const double div = Divisor();
  // Without flow the two rates drop to zero, while Delta and the totals keep their last values.
  if (dv == 0) {
    Store(kIETFlow, flow_, int32_t{0});
    if (Store(kIETEnergyRaw, energy_raw_, 0.0)) NotifyChildChange(kIETEnergy);
    return;
  }
  Store(kIETTotalVolume, total_volume_, int32_t(int64_t(total_volume_) + dv));
  Store(kIETCountVolume, count_volume_, int32_t(int64_t(count_volume_) + dv));
  auto* out = NodCast<TNodPropIOInAnalog>(PropertyNode(kIETTempOut));
  auto* in = NodCast<TNodPropIOInAnalog>(PropertyNode(kIETTempIn));
  // A missing temperature pin counts as 0. The difference is positive when TempOut is above
  // TempIn.
  const double dt = (out != nullptr ? out->Value() : 0) - (in != nullptr ? in->Value() : 0);
  // Delta shows whole degrees only; the energy below uses the full difference.
  Store(kIETDelta, delta_, Trunc(dt));
  // For 10 litres at a difference of 20 the coefficient is about 996.95, and the energy is 20 * 10
  // * 996.95 * 0.001163, about 231.9.
  const double energy = dt * double(dv) * IETCoefficient(dt) * kWhPerLitreKelvin;
  // The shown numbers are noted before the raw totals move. Small steps often leave them
  // unchanged, and the integer pins are then not announced although the raw properties are.
  const int32_t total_before = Trunc(total_energy_raw_ / div);
  const int32_t count_before = Trunc(count_energy_raw_ / div);
  Store(kIETTotalEnergyRaw, total_energy_raw_, total_energy_raw_ + energy);
  Store(kIETCountEnergyRaw, count_energy_raw_, count_energy_raw_ + energy);
  if (Trunc(total_energy_raw_ / div) != total_before) NotifyChildChange(kIETTotalEnergy);
  if (Trunc(count_energy_raw_ / div) != count_before) NotifyChildChange(kIETCountEnergy);
  // The step's volume scaled to an hour: at 360 steps an hour, 2 litres in one step give 720 L/h.
  Store(kIETFlow, flow_, StepsPerHour() * dv);
  const int32_t energy_before = Trunc(energy_raw_ / div);
  // An hourly rate taken from this step alone, replaced each time and not accumulated like the two
  // totals above.
  Store(kIETEnergyRaw, energy_raw_, double(StepsPerHour()) * energy);
  if (Trunc(energy_raw_ / div) != energy_before) NotifyChildChange(kIETEnergy);
}

std::string TNodRessHVAC_IET::ValueText() {
  return Lang(kHeatTextEnergy) + " = " + IntToText(Trunc(energy_raw_ / Divisor())) + " " +
         UnitText() + " ; " + Lang(kHeatTextFlow) + " = " + IntToText(flow_) + " L/h";
}

std::string TNodRessHVAC_IET::ValueText16() {
  std::string unit = UnitText();
  // Pads or cuts the unit to four characters so that the number starts at the same column. With
  // "E:" that leaves ten of the sixteen characters, enough for 2147483647.
  unit.resize(4, ' ');
  return (unit + "E:" + IntToText(Trunc(energy_raw_ / Divisor()))).substr(0, 16);
}

void TNodRessHVAC_IET::AdjustIconRecord(TRessIconRecord& rec) {
  rec.Picture = kPictureIET;
  rec.Height = 23;
  rec.KindTextId = kHeatTextHVAC;
}

const TNodClass* TNodRessHVAC_IET::SpriteClass() const { return &TNodSpriteHVACIET::StaticClass(); }

void TNodRessHVAC_IET::UpdateSprite(THTMLBuffer& page) {
  // Does nothing when the sprite child is absent or of another class. The energies are handed over
  // raw, not divided by the unit's divisor.
  if (auto* sprite = NodCast<TNodSpriteHVACIET>(SpriteChild())) {
    const auto temp = [&](int32_t index) {
      auto* pin = NodCast<TNodPropIOInAnalog>(PropertyNode(index));
      return pin != nullptr ? pin->Value() : 0.0;
    };
    sprite->Refresh(page, delta_, flow_, temp(kIETTempOut), temp(kIETTempIn), energy_raw_,
                    total_energy_raw_, count_energy_raw_);
  }
}
