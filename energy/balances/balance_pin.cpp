/*
 * Publishes a balance column's settings as numbered, named properties of its input pin. A read or
 * write goes to the row table first and falls back on the analog pin when no row serves the index.
 * Settings() gives the stored input as it stands, while Input() first copies the pin's value and
 * decimal count into it and is also the way to every change. The concrete classes differ here only
 * in the kind they pass to the descriptor and to the base constructor.
 */
#include "energy/balances/balance_pin.h"

#include "tree/values/typed_props.h"

using namespace virtual_prop_classes;

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodPropIOInBilanTrack, TNodPropIOInAnalog)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOInBilanAbsolute, TNodPropIOInBilanTrack)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOInBilanRelative, TNodPropIOInBilanTrack)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOInBilanRelCum, TNodPropIOInBilanTrack)
BRIXY_NOD_CLASS_DEFINE(TNodPropIOInBilanIntegral, TNodPropIOInBilanTrack)

namespace {

constexpr uint32_t kPinIcon = 280527;
// Decimals shown when the count is not set.
constexpr int kDecimalsWhenUnset = 2;

// The input kind doubles as the class id, so the kind stored for a column is enough to find its
// pin class again in BilanPinClass.
void DescribePin(TNodDescriptor& d, int32_t kind) { NodDescribeEx(d, kVtDouble, kind, kPinIcon, 0); }

using T = TNodPropIOInBilanTrack;
using P = TProps<T>;

// A double of the input: read through its getter, written through its
// setter, with the change reported on the index written and on the
// maximum a new minimum may have moved.
#define BILAN_PIN_DOUBLE(Index, Name, Getter, SetterCall, Follower, FollowerIndex)                        \
  P::Computed({Index, kVDouble, kPropFlagsStored, 0},                                      \
              [](T& p, TVODRecord& rec) {                                                  \
                MakeValueDouble(rec, p.Settings().Getter());                               \
                return true;                                                               \
              },                                                                           \
              [](T& p, int32_t index, const TVODRecord& rec) {                             \
                const double before = p.Settings().Getter();                               \
                const double follower = p.Settings().Follower();                           \
                p.Input().SetterCall(ValueAsDouble(rec));                                  \
                if (p.Settings().Getter() != before) p.NotifyChildChange(index);           \
                if (FollowerIndex != index && p.Settings().Follower() != follower)         \
                  p.NotifyChildChange(FollowerIndex);                                      \
                return true;                                                               \
              })                                                                           \
      .Named(Name)

// The last-value and first-value rows share the indexes 10..14, and these two conditions keep them
// apart: a pin has one kind, so at most one of the two holds. Absolute and integral pins fail both
// and have no period values.
bool HasLastValues(const T& p) { return p.Settings().Kind() == kBilanInputRelative; }
bool HasFirstValues(const T& p) { return p.Settings().Kind() == kBilanInputRelCum; }

// Row of period K at index 10 + K: K 3, the year by day, is index 13. The value is stored as
// given, and an equal value is neither written nor reported. Both directions go through Input(),
// so even a read refreshes the pin's value and decimals in the input.
#define BILAN_PIN_PERIOD(K, Which, Name, Cond)                                       \
  P::Computed({kBilanPinFirstPeriodValue + K, kVDouble, kPropFlagsStored | kNodRefresh, 0}, \
              [](T& p, TVODRecord& rec) {                                            \
                MakeValueDouble(rec, p.Input().Which()[K]);                          \
                return true;                                                         \
              },                                                                     \
              [](T& p, int32_t index, const TVODRecord& rec) {                       \
                const double v = ValueAsDouble(rec);                                 \
                if (v != p.Input().Which()[K]) {                                     \
                  p.Input().Which()[K] = v;                                          \
                  p.NotifyChildChange(index);                                        \
                }                                                                    \
                return true;                                                         \
              })                                                                     \
      .Named(Name)                                                                   \
      .OnlyIf(&Cond)                                                                 \
      .ServedIf(&Cond)

}  // namespace

// The base keeps the analog description; the concrete classes below set their own and do not call
// this one.
void TNodPropIOInBilanTrack::Describe(TNodDescriptor& d) { TNodPropIOInAnalog::Describe(d); }
void TNodPropIOInBilanAbsolute::Describe(TNodDescriptor& d) { DescribePin(d, kBilanInputAbsolute); }
void TNodPropIOInBilanRelative::Describe(TNodDescriptor& d) { DescribePin(d, kBilanInputRelative); }
void TNodPropIOInBilanRelCum::Describe(TNodDescriptor& d) { DescribePin(d, kBilanInputRelCum); }
void TNodPropIOInBilanIntegral::Describe(TNodDescriptor& d) { DescribePin(d, kBilanInputIntegral); }

// A kind outside the four cases gives nullptr, which ReplaceInput takes as a column that is to
// have no pin.
const TNodClass* BilanPinClass(int32_t kind) {
  switch (kind) {
    case kBilanInputAbsolute:
      return &TNodPropIOInBilanAbsolute::StaticClass();
    case kBilanInputRelative:
      return &TNodPropIOInBilanRelative::StaticClass();
    case kBilanInputRelCum:
      return &TNodPropIOInBilanRelCum::StaticClass();
    case kBilanInputIntegral:
      return &TNodPropIOInBilanIntegral::StaticClass();
    default:
      return nullptr;
  }
}

// One constant table serves the pins of all four kinds. The row functions capture nothing and get
// the pin as an argument, so no state of a single pin may be kept in here.
const TPropTable<T>& TNodPropIOInBilanTrack::Props() {
  static constexpr P::Row kRows[] = {
      P::Computed({kBilanPinLibelle, kVString, kPropFlagsStored, 0},
                  [](T& p, TVODRecord& rec) {
                    MakeValueString(rec, p.Settings().Libelle());
                    return true;
                  },
                  [](T& p, int32_t index, const TVODRecord& rec) {
                    const std::string v = ValueAsText(rec);
                    // The comparison uses the first 255 characters only: a text of 300 characters
                    // whose head equals the stored title is no change, so nothing is written or
                    // reported.
                    if (v.substr(0, 255) != p.Settings().Libelle()) {
                      p.Input().SetLibelle(v);
                      p.NotifyChildChange(index);
                    }
                    return true;
                  })
          .Named("Libelle"),
      BILAN_PIN_DOUBLE(kBilanPinMinLimit, "MinLimit", MinLimit, SetMinLimit, MaxLimit, kBilanPinMaxLimit),
      BILAN_PIN_DOUBLE(kBilanPinMaxLimit, "MaxLimit", MaxLimit, SetMaxLimit, MaxLimit, kBilanPinMaxLimit),
      P::Declared({kBilanPinDecimal, &TNodPropDecimalCount::StaticClass, kPropFlagsStored, 0})
          .Named("Decimal"),
      P::Computed({kBilanPinDigit, kVSmall, kPropFlagsStored, 0},
                  [](T& p, TVODRecord& rec) {
                    MakeValueSmall(rec, static_cast<int8_t>(p.Settings().Digits()));
                    return true;
                  },
                  [](T& p, int32_t index, const TVODRecord& rec) {
                    const int8_t v = ValueAsSmall(rec);
                    // Comparing first keeps a repeated write of the same count from being reported
                    // as a change.
                    if (v != p.Settings().Digits()) {
                      p.Input().SetDigits(v);
                      p.NotifyChildChange(index);
                    }
                    return true;
                  })
          .Named("Digit"),
      P::Computed({kBilanPinUnit, kVString, kPropFlagsStored, 0},
                  [](T& p, TVODRecord& rec) {
                    MakeValueString(rec, p.Settings().Unit());
                    return true;
                  },
                  [](T& p, int32_t index, const TVODRecord& rec) {
                    const std::string v = ValueAsText(rec);
                    // Same test as for the title with a limit of 15: a unit of 20 characters that
                    // starts with the 15 stored ones counts as unchanged.
                    if (v.substr(0, 15) != p.Settings().Unit()) {
                      p.Input().SetUnit(v);
                      p.NotifyChildChange(index);
                    }
                    return true;
                  })
          .Named("Unit"),
      BILAN_PIN_DOUBLE(kBilanPinMinLevel, "MinLevel", MinLevel, SetMinLevel, MaxLevel, kBilanPinMaxLevel),
      BILAN_PIN_DOUBLE(kBilanPinMaxLevel, "MaxLevel", MaxLevel, SetMaxLevel, MaxLevel, kBilanPinMaxLevel),
      BILAN_PIN_PERIOD(0, Last, "LastValueBDay", HasLastValues),
      BILAN_PIN_PERIOD(1, Last, "LastValueBWeek", HasLastValues),
      BILAN_PIN_PERIOD(2, Last, "LastValueBMonth", HasLastValues),
      BILAN_PIN_PERIOD(3, Last, "LastValueBYearD", HasLastValues),
      BILAN_PIN_PERIOD(4, Last, "LastValueBYearM", HasLastValues),
      BILAN_PIN_PERIOD(0, First, "FirstValueBDay", HasFirstValues),
      BILAN_PIN_PERIOD(1, First, "FirstValueBWeek", HasFirstValues),
      BILAN_PIN_PERIOD(2, First, "FirstValueBMonth", HasFirstValues),
      BILAN_PIN_PERIOD(3, First, "FirstValueBYearD", HasFirstValues),
      BILAN_PIN_PERIOD(4, First, "FirstValueBYearM", HasFirstValues),
  };
  // Rows and table are compile-time constants, so the first call has nothing to set up and the
  // returned reference stays valid for the whole run.
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

#undef BILAN_PIN_DOUBLE
#undef BILAN_PIN_PERIOD

// An empty name means that the table does not know the index; the analog pin then names it.
TNodName TNodPropIOInBilanTrack::PropertyName(int32_t index) const {
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodPropIOInAnalog::PropertyName(index);
}

// The analog pin acts first, so the rows are declared on a pin its base has already handled. Other
// actions than creation must not declare them again.
void TNodPropIOInBilanTrack::Action(int action) {
  TNodPropIOInAnalog::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

// An empty result hands the index on to the analog pin. A served row ends the call with its own
// result, even if that were false.
bool TNodPropIOInBilanTrack::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodPropIOInAnalog::GetProperty(index, rec);
}

// The computed rows return true also when the value was equal, so true means accepted, not
// changed; a change shows only in the notification.
bool TNodPropIOInBilanTrack::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodPropIOInAnalog::SetProperty(index, rec);
}

// Refreshes the input on every call and returns a reference into the pin, so it must not be kept
// beyond the pin's life. Code that reads Settings() instead sees the value and decimals of the
// last Input() call.
TBilanInput& TNodPropIOInBilanTrack::Input() {
  input_.SetValue(Value());
  // Before the decimal child is declared there is no count to read, so the default of 2 stands in.
  int8_t decimals = PropertyNode(kBilanPinDecimal) != nullptr ? ChildSmall(kBilanPinDecimal)
                                                              : int8_t(kDecimalsWhenUnset);
  // This must come before the cast below: a count of -1 would turn into 255 as uint8_t. A negative
  // count and the unset marker both become 2.
  if (decimals < 0 || decimals == kDecimalCountUnset) decimals = kDecimalsWhenUnset;
  input_.SetDecimals(static_cast<uint8_t>(decimals));
  return input_;
}
