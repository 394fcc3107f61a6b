/*
 * Turns raw readings into scaled, rounded and supervised values of a resource tree. A raw number
 * arrives in Index for counters or Measure for instant values; the cycle hands it to
 * PublishScaled, which divides, rounds and stores it as Value. The cycle then compares with
 * thresholds to drive the witness, and the text methods show the same Value. Counters also keep a
 * partial amount, taken when the Top pin rises. The leaf classes add just their kind, which
 * selects class id, label, picture and unit. Creation order matters, as base and derived classes
 * declare their children in turn.
 */
#include "fieldbus/energy/import_measure.h"

#include <algorithm>

#include "fieldbus/energy/energy_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessImportMesure, TNodRess)
BRIXY_NOD_CLASS_DEFINE(TNodRessImportMC, TNodRessImportMesure)
BRIXY_NOD_CLASS_DEFINE(TNodRessImportMCEA, TNodRessImportMC)
BRIXY_NOD_CLASS_DEFINE(TNodRessImportMCER, TNodRessImportMC)
BRIXY_NOD_CLASS_DEFINE(TNodRessImportMCEAp, TNodRessImportMC)
BRIXY_NOD_CLASS_DEFINE(TNodRessImportMI, TNodRessImportMesure)
BRIXY_NOD_CLASS_DEFINE(TNodRessImportMIP, TNodRessImportMI)
BRIXY_NOD_CLASS_DEFINE(TNodRessImportMIPA, TNodRessImportMIP)
BRIXY_NOD_CLASS_DEFINE(TNodRessImportMIPR, TNodRessImportMIP)
BRIXY_NOD_CLASS_DEFINE(TNodRessImportMIPAp, TNodRessImportMIP)
BRIXY_NOD_CLASS_DEFINE(TNodRessImportMICourant, TNodRessImportMI)
BRIXY_NOD_CLASS_DEFINE(TNodRessImportMITension, TNodRessImportMI)
BRIXY_NOD_CLASS_DEFINE(TNodRessImportMICosPhi, TNodRessImportMI)
BRIXY_NOD_CLASS_DEFINE(TNodRessImportMIFreq, TNodRessImportMI)

namespace {

using namespace virtual_prop_classes;

// Bounds both ways for the two thresholds and the hysteresis of instant values. The threshold of a
// counter is declared without them.
constexpr double kThresholdLimit = 99999999999999.0;
constexpr uint8_t kFlagsPublished = 0xF7;
constexpr uint8_t kFlagsHysteresis = 0xBF;
constexpr uint32_t kPictureCounter = 3523293;
constexpr uint32_t kPictureInstant = 3526860;
constexpr uint32_t kIconCounter = 3519278;
constexpr uint32_t kIconInstant = 3523479;
constexpr int kCounterTop = 4;
constexpr int kValuePosition = 9;

// Rows follow the kind and columns the weight, so the row order must stay that of TImportKind.
// Kinds without multiples leave the last two texts empty.
constexpr std::string_view kUnits[kImportKindCount][3] = {
    {"Wh", "kWh", "MWh"}, {"varh", "kvarh", "Mvarh"}, {"VAh", "kVAh", "MVAh"},
    {"W", "kW", "MW"},    {"var", "kvar", "Mvar"},    {"VA", "kVA", "MVA"},
    {"A", "", ""},        {"V", "", ""},              {"", "", ""},
    {"Hz", "", ""},
};

// The class is held as a function pointer, so the table can be a constant while the class object
// is fetched when it is needed.
struct TLeaf {
  int32_t class_id;
  uint32_t label;
  const TNodClass& (*cls)();
};
// Indexed directly by kind, so the order is binding: row n holds class id 384 + n, for example
// voltage as kind 7 with 391. Description, class lookup and registration all read this table.
constexpr TLeaf kLeaves[kImportKindCount] = {
    {384, kTextImportLabelMCEA, &TNodRessImportMCEA::StaticClass},
    {385, kTextImportLabelMCER, &TNodRessImportMCER::StaticClass},
    {386, kTextImportLabelMCEAp, &TNodRessImportMCEAp::StaticClass},
    {387, kTextImportLabelMIPA, &TNodRessImportMIPA::StaticClass},
    {388, kTextImportLabelMIPR, &TNodRessImportMIPR::StaticClass},
    {389, kTextImportLabelMIPAp, &TNodRessImportMIPAp::StaticClass},
    {390, kTextImportLabelMICourant, &TNodRessImportMICourant::StaticClass},
    {391, kTextImportLabelMITension, &TNodRessImportMITension::StaticClass},
    {392, kTextImportLabelMICosPhi, &TNodRessImportMICosPhi::StaticClass},
    {393, kTextImportLabelMIFreq, &TNodRessImportMIFreq::StaticClass},
};

void DescribeKind(TNodDescriptor& d, TImportKind kind) {
  const TLeaf& leaf = kLeaves[kind];
  // The comparison relies on the three energies being the first kinds; the kinds after them get
  // the instant picture.
  NodDescribeFixed(d, kVtBoolean, leaf.class_id,
                   kind <= kImportApparentEnergy ? kPictureCounter : kPictureInstant, leaf.label);
}

// A missing node or a failed read gives 0, which lets Decimals and Integers work before their
// children exist and after they are gone.
int PropSmall(TNod* property) {
  TVODRecord rec;
  if (property == nullptr || !property->GetValue(rec)) return 0;
  return ValueAsLong(rec);
}

// Padded with blanks or cut to n characters.
std::string Fit(std::string_view text, size_t n) {
  std::string out(text.substr(0, n));
  out.resize(n, ' ');
  return out;
}

}  // namespace

// An index outside the table gives an empty text instead of reading past it.
std::string ImportUnitText(int kind, int weight) {
  if (kind < 0 || kind >= kImportKindCount || weight < 0 || weight > 2) return {};
  return std::string(kUnits[kind][weight]);
}

// Weights other than 1 and 2 give 1, so the result can be divided by without a test for zero.
double ImportDivisor(int weight) {
  switch (weight) {
    case 1:
      return 1000.0;
    case 2:
      return 1000000.0;
    default:
      return 1.0;
  }
}

std::string ImportDisplayText(int integers, int decimals, double value) {
  return FloatToTextWidth(integers, decimals, value);
}

// Rounds by printing and reading back, so the published number is the very one the display text
// shows.
double ImportDisplayRound(int integers, int decimals, double value) {
  return TextToFloatLoose(ImportDisplayText(integers, decimals, value));
}

const TNodClass& ImportClassOfKind(int kind) {
  // Out-of-range kinds are pulled to the nearest leaf: -1 gives active energy, 12 gives frequency.
  return kLeaves[std::clamp(kind, 0, kImportKindCount - 1)].cls();
}

// Registers the ten leaves. The classes between them and the base are not in the table and so are
// not registered here.
void RegisterImportMeasureClasses() {
  for (const TLeaf& leaf : kLeaves) RegisterNodClass(leaf.cls());
}

// ---------------------------------------------------------------------------
// The base

const TPropTable<TNodRessImportMesure>& TNodRessImportMesure::Props() {
  using T = TNodRessImportMesure;
  using P = TProps<T>;
  // Value is read-only from outside because PublishScaled is its writer. Weight and Manual are
  // limited to 0 to 2.
  static constexpr P::Row kRows[] = {
      P::Double(PropByHand(kImportPropValue), &T::value_).ReadOnly(),
      P::Small({kImportPropWeight, kVSmall, kPropFlagsStored, 0}, &T::weight_, 0, 2)
          .Named("Weight"),
      P::Small({kImportPropManual, kVSmall, kPropFlagsStored, 0}, &T::manual_, 0, 2)
          .Named("Manual"),
      P::Double({kImportPropManualVal, kVDouble, kPropFlagsStored, 0}, &T::manual_value_)
          .Named("ManualVal"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessImportMesure::Action(int action) {
  TNodRess::Action(action);
  if (action != kActCreate) return;
  NodDeclarePinNamed(this, kImportPropValue, TNodPropIOOutVirtualAnalog::StaticClass(), "Value",
                     true, true, kValuePosition);
  // Declares Weight alone. Manual and ManualVal are left to the derived classes, as counters and
  // powers must put Integer before them.
  Props().Declare(*this, kImportPropWeight);
  decimal_node_ = DeclareNamedChild(kImportPropDecimal, TNodPropDecimalCount::StaticClass(),
                                    kPropFlagsStored, "Decimal");
}

void TNodRessImportMesure::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // The cached pointers have to be dropped with the child, or the next cycle would read the format
  // from a node that is gone.
  if (child == decimal_node_) decimal_node_ = nullptr;
  if (child == integer_node_) integer_node_ = nullptr;
}

TNodName TNodRessImportMesure::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

bool TNodRessImportMesure::GetProperty(int32_t index, TVODRecord& rec) {
  // An engaged result means the table knows the property, and its answer stands even when it is
  // false. Just an unknown index goes on to the base.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessImportMesure::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

int TNodRessImportMesure::Decimals() const {
  const int n = PropSmall(decimal_node_);
  // A stored count outside 0 to 8 is treated as 0, so a bad setting cannot reach the formatter.
  return n >= 0 && n <= 8 ? n : 0;
}

int TNodRessImportMesure::Integers() const {
  // Counters and powers have an Integer child. For the other kinds the pointer is null and the
  // count is 0.
  const int n = PropSmall(integer_node_);
  return n >= 0 && n <= 15 ? n : 0;
}

void TNodRessImportMesure::PublishScaled(double raw) {
  // A forced value replaces the reading and is not divided, so it is entered in the displayed
  // unit. With a divisor of 1000, a raw 2500 becomes 2.5 while a forced 7 stays 7.
  const double x = manual_ != 0 ? manual_value_ : raw / Divisor();
  const int integers = Integers();
  const int decimals = Decimals();
  // Most cycles see the value of the last record again: the text round
  // trip runs only when the value or the format changed.
  if (x != rounded_from_ || integers != rounded_integers_ || decimals != rounded_decimals_) {
    // The value and both counts are the key of the cached result and must be saved together with
    // it. Going from two to three decimals has to round the same x again.
    rounded_from_ = x;
    rounded_integers_ = integers;
    rounded_decimals_ = decimals;
    rounded_ = ImportDisplayRound(integers, decimals, x);
  }
  StoreDouble(kImportPropValue, rounded_, value_);
}

// Kept apart from the common creation so that the derived class decides whether this child exists
// and where it stands among the others.
void TNodRessImportMesure::DeclareInteger() {
  integer_node_ = DeclareNamedChild(kImportPropInteger, TNodPropIntegerCount::StaticClass(),
                                    kPropFlagsStored, "Integer");
}

std::string TNodRessImportMesure::ForcedSuffix() const {
  return manual_ != 0 ? " (" + Lang(kTextImportManual) + ")" : std::string();
}

// ---------------------------------------------------------------------------
// Counters

const TPropTable<TNodRessImportMC>& TNodRessImportMC::Props() {
  using T = TNodRessImportMC;
  using P = TProps<T>;
  // Delta is read-only, since TakeTop computes it. Index is writable because it is the entry for
  // the raw count.
  static constexpr P::Row kRows[] = {
      P::Double(PropByHand(kImportPropDelta), &T::delta_).ReadOnly(),
      P::Double(PropByHand(kImportPropIndex), &T::index_),
      P::Small({kImportPropHyperStatus, kVSmall, kPropFlagsStored, 0}, &T::status_format_, 0, 1)
          .Named("HyperStatus"),
      P::Double({kImportPropThreshold, kVDouble, kPropFlagsStored, 0}, &T::threshold_)
          .Named("Threshold"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessImportMC::Action(int action) {
  TNodRessImportMesure::Action(action);
  switch (action) {
    // The sequence of these calls fixes the order of the children: the base ones first, then
    // Integer, the forcing rows, the pins, and at last the status format and threshold.
    case kActCreate: {
      DeclareInteger();
      TNodRessImportMesure::Props().Declare(*this, kImportPropManual, kImportPropManualVal);
      NodDeclarePinNamed(this, kImportPropTop, TNodPropIOInBoolean::StaticClass(), "Top", false,
                         true, kCounterTop);
      NodDeclarePinNamed(this, kImportPropDelta, TNodPropIOOutVirtualAnalog::StaticClass(),
                         "Delta", false, true, 6);
      NodDeclarePinNamed(this, kImportPropIndex, TNodPropIOOutVirtualAnalog::StaticClass(),
                         "Index", false, true, 12);
      Props().Declare(*this, kImportPropHyperStatus, kImportPropThreshold);
      SetActivationTextId(kTextImportWitnessCounter);
      // The witness of a counter offers no delays.
      SetOptions(uint16_t(Options() | kRessOptNoWitnessDelays));
      break;
    }
    case kActStart:
      // The first partial is counted from the value at start, so consumption from before does not
      // enter it.
      reference_ = value_;
      break;
    default:
      break;
  }
}

TNodName TNodRessImportMC::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessImportMesure::PropertyName(index);
}

bool TNodRessImportMC::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessImportMesure::GetProperty(index, rec);
}

bool TNodRessImportMC::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessImportMesure::SetProperty(index, rec);
}

void TNodRessImportMC::Changed(TNod* node) {
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kImportPropTop) {
    auto* top = NodCast<TNodPropIOInBoolean>(node);
    // Notices without a change of level are ignored, and a falling edge just updates the memory.
    // One pulse on Top thus takes one partial.
    if (top != nullptr && top->Value() != top_) {
      top_ = top->Value();
      if (top_) TakeTop();
    }
    // A notice from Top ends here and is not passed to the base.
    return;
  }
  TNodRessImportMesure::Changed(node);
}

void TNodRessImportMC::TakeTop() {
  // Delta must be computed before the reference moves. With a reference of 1200 and a value of
  // 1350, Delta becomes 150 and the next partial starts at 1350.
  StoreDouble(kImportPropDelta, value_ - reference_, delta_);
  reference_ = value_;
}

void TNodRessImportMC::Cycle() {
  PublishScaled(index_);
  // Compares the last partial taken, not the running one, so the witness can change after a Top or
  // a new threshold. Equality does not count as an overrun.
  SetWitnessInput(delta_ > threshold_);
}

std::string TNodRessImportMC::ValueText() {
  const std::string unit = Unit();
  std::string text = Lang(kTextImportCumulated) + " = " + DisplayText(value_) + " " + unit;
  // The partial amount appears in status format 1, while the overrun mark below is added in either
  // format.
  if (status_format_ == 1) {
    text += ", " + Lang(kTextImportPartial) + " = " + DisplayText(delta_) + " " + unit;
  }
  if (delta_ > threshold_) text += " " + Lang(kTextImportOverrun);
  return text + ForcedSuffix();
}

std::string TNodRessImportMC::ValueText16() {
  // Five places for the unit and one for the colon leave ten for the number, sixteen in all. The
  // cut keeps that limit whatever the parts return.
  return (Fit(Unit(), 5) + ":" + FormatRealText10(Decimals(), value_)).substr(0, 16);
}

void TNodRessImportMC::IconRecord(TRessIconRecord& out) {
  // The base fills the whole record first; setting the picture before that call would risk losing
  // it.
  TNodRessImportMesure::IconRecord(out);
  out.Picture = kIconCounter;
}

// Defines the two methods that differ between leaves. The kind is set before the base handles
// creation, so whatever is created there already finds it.
#define BRIXY_IMPORT_LEAF_DEFINE(Name, Base, KindValue)                  \
  void Name::Describe(TNodDescriptor& d) { DescribeKind(d, KindValue); } \
  void Name::Action(int action) {                                        \
    if (action == kActCreate) SetKind(KindValue);                        \
    Base::Action(action);                                                \
  }

// ---------------------------------------------------------------------------
// Instant values

const TPropTable<TNodRessImportMI>& TNodRessImportMI::Props() {
  using T = TNodRessImportMI;
  using P = TProps<T>;
  // The thresholds are fields of a nested structure, which a plain member pointer cannot reach, so
  // these rows use small accessor functions.
  static constexpr P::Row kRows[] = {
      P::Double(PropByHand(kImportPropMeasure), &T::measure_),
      P::Double({kImportPropWMin, kVDouble, kFlagsPublished, 0},
                [](T& n) -> double& { return n.thresholds_.Low; }, -kThresholdLimit,
                kThresholdLimit)
          .Named("WMin"),
      P::Double({kImportPropWMax, kVDouble, kFlagsPublished, 0},
                [](T& n) -> double& { return n.thresholds_.High; }, -kThresholdLimit,
                kThresholdLimit)
          .Named("WMax"),
      P::Double({kImportPropWHysteresis, kVDouble, kFlagsHysteresis, 0},
                [](T& n) -> double& { return n.thresholds_.Hysteresis; }, -kThresholdLimit,
                kThresholdLimit)
          .Named("WHysteresis"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessImportMI::Action(int action) {
  TNodRessImportMesure::Action(action);
  if (action != kActCreate) return;
  // Powers declare "Integer" before the forcing rows (TNodRessImportMIP).
  if (!IsA(TNodRessImportMIP::StaticClass())) {
    // Reached by current, voltage, cos phi and frequency, which have no Integer child and can
    // declare their rows at once.
    TNodRessImportMesure::Props().Declare(*this, kImportPropManual, kImportPropManualVal);
    NodDeclarePinNamed(this, kImportPropMeasure, TNodPropIOOutVirtualAnalog::StaticClass(),
                       "Measure", false, true, 12);
    Props().Declare(*this, kImportPropWMin, kImportPropWHysteresis);
  }
  SetActivationTextId(kTextImportWitnessInstant);
}

TNodName TNodRessImportMI::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessImportMesure::PropertyName(index);
}

bool TNodRessImportMI::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessImportMesure::GetProperty(index, rec);
}

bool TNodRessImportMI::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessImportMesure::SetProperty(index, rec);
}

void TNodRessImportMI::Cycle() {
  // Publishing comes first so that the thresholds see the value of this cycle. They apply in the
  // displayed unit: with a divisor of 1000 a raw 5200 is compared as 5.2.
  PublishScaled(measure_);
  // The state stays in thresholds_ from cycle to cycle; ValueText and ActiveChar read it there and
  // do not compare again.
  const bool beyond = UpdateThresholdState(thresholds_, value_);
  SetWitnessInput(beyond);
}

std::string TNodRessImportMI::ValueText() {
  std::string text = DisplayText(value_) + " " + Unit();
  if (thresholds_.State == kThresholdHigh) text += " " + Lang(kTextImportMaxAlarm);
  if (thresholds_.State == kThresholdLow) text += " " + Lang(kTextImportMinAlarm);
  return text + ForcedSuffix();
}

char TNodRessImportMI::ActiveChar() {
  // The letter follows only once the witness has settled on its input.
  if (Witness() == RawWitness()) {
    status_letter_ = thresholds_.State == kThresholdHigh  ? '+'
                     : thresholds_.State == kThresholdLow ? '-'
                                                          : '=';
  }
  // While the witness still lags behind its input, this is the letter from before the change.
  return status_letter_;
}

std::string TNodRessImportMI::ValueText16() {
  // One letter, a blank, three places of unit and a colon leave ten for the number, again sixteen.
  std::string text(1, ActiveChar());
  text += " " + Fit(Unit(), 3) + ":" + FormatRealText10(Decimals(), value_);
  return text.substr(0, 16);
}

void TNodRessImportMI::IconRecord(TRessIconRecord& out) {
  TNodRessImportMesure::IconRecord(out);
  out.Picture = kIconInstant;
}

// Completes what TNodRessImportMI leaves out for powers: Integer goes in first, then the same
// forcing rows, Measure pin and thresholds as for the other instant values. A row added there must
// be added here too.
void TNodRessImportMIP::Action(int action) {
  TNodRessImportMI::Action(action);
  if (action != kActCreate) return;
  DeclareInteger();
  TNodRessImportMesure::Props().Declare(*this, kImportPropManual, kImportPropManualVal);
  NodDeclarePinNamed(this, kImportPropMeasure, TNodPropIOOutVirtualAnalog::StaticClass(),
                     "Measure", false, true, 12);
  TNodRessImportMI::Props().Declare(*this, kImportPropWMin, kImportPropWHysteresis);
}

// The kind named here must fit the class's own row in kLeaves, because the description takes id
// and label from that row. A mismatch would describe one class with the id of another.
BRIXY_IMPORT_LEAF_DEFINE(TNodRessImportMCEA, TNodRessImportMC, kImportActiveEnergy)
BRIXY_IMPORT_LEAF_DEFINE(TNodRessImportMCER, TNodRessImportMC, kImportReactiveEnergy)
BRIXY_IMPORT_LEAF_DEFINE(TNodRessImportMCEAp, TNodRessImportMC, kImportApparentEnergy)
BRIXY_IMPORT_LEAF_DEFINE(TNodRessImportMIPA, TNodRessImportMIP, kImportActivePower)
BRIXY_IMPORT_LEAF_DEFINE(TNodRessImportMIPR, TNodRessImportMIP, kImportReactivePower)
BRIXY_IMPORT_LEAF_DEFINE(TNodRessImportMIPAp, TNodRessImportMIP, kImportApparentPower)
BRIXY_IMPORT_LEAF_DEFINE(TNodRessImportMICourant, TNodRessImportMI, kImportCurrent)
BRIXY_IMPORT_LEAF_DEFINE(TNodRessImportMITension, TNodRessImportMI, kImportVoltage)
BRIXY_IMPORT_LEAF_DEFINE(TNodRessImportMICosPhi, TNodRessImportMI, kImportCosPhi)
BRIXY_IMPORT_LEAF_DEFINE(TNodRessImportMIFreq, TNodRessImportMI, kImportFrequency)
