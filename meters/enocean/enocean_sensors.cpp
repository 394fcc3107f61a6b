/*
 * Turns the telegrams of enOcean rocker switches, contacts, motion detectors, temperature probes
 * and light sensors into node properties, output pins and a witness input. DecodeTelegram runs the
 * inherited part first, then either keeps a raw reading for the next Cycle (contact, temperature,
 * light) or stores a value at once (set point, humidity, CO2, brightness). Cycle then applies
 * manual forcing, fallback inputs and thresholds and sets the witness, so a changed setting takes
 * effect without waiting for a telegram. Property reads and writes go to the class's own table
 * first and to the parent class after it. Pins are declared by hand in Action at creation, the
 * stored settings from the table, and that order is part of the node's layout.
 */
#include "meters/enocean/enocean_sensors.h"

#include <cmath>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "meters/enocean/enocean_node_ids.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

// The second argument is the parent class. TNodRessIEEOM_SR04CO2rH derives from
// TNodRessIEEOM_SR04CO2 and so shares its table and methods; WithHumidity() separates the two.
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_BrixClick, TNodRessIEEOM)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SDIxx, TNodRessIEEOM)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SRW01, TNodRessIEEOM_SDIxx)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SR65DI, TNodRessIEEOM_SDIxx)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SRMDS, TNodRessIEEOM_SDIxx)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SR_Txx, TNodRessIEEOM)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SR04, TNodRessIEEOM_SR_Txx)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SR65, TNodRessIEEOM_SR_Txx)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SR65VFG, TNodRessIEEOM_SR_Txx)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SR04P, TNodRessIEEOM_SR04)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SR04rh, TNodRessIEEOM_SR04)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SR04CO2, TNodRessIEEOM_SR04)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SR04CO2rH, TNodRessIEEOM_SR04CO2)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SR65LI, TNodRessIEEOM)

namespace {

// Used by the warning thresholds and also by the two set point limits of TNodRessIEEOM_SR04P.
constexpr uint8_t kFlagsThreshold = 0xF7;  // 247
constexpr uint8_t kFlagsHysteresis = 0xBF;  // 191
// Bounds thresholds and set point limits on both sides. The value has 14 digits, so a double holds
// it exactly. The offset, manual value and hysteresis rows carry no such range.
constexpr double kLimit = 99999999999999.0;
// Longest text the two contact captions (open and closed) accept.
constexpr size_t kTextMax = 31;
// Pointers to the StaticClass functions, not their results: the constexpr property rows can hold
// the address without calling anything during static initialization.
constexpr auto kDbl = &TNodPropVirtualDouble::StaticClass;
constexpr auto kSmall = &TNodPropVirtualSmall::StaticClass;

struct TClassText {
  int32_t class_id;
  uint32_t label;
};
// One row for each class registered at the end of this file. A new device class needs its row
// here, or its label text id comes out as 0.
constexpr TClassText kLabels[] = {
    {kEnOceanRocker, kTextEnoLabelRocker},         {kEnOceanContact1bs, kTextEnoLabelSRW01},
    {kEnOceanTemp0to40, kTextEnoLabelSR04},        {kEnOceanTempMinus20, kTextEnoLabelSR65},
    {kEnOceanTemp10to90, kTextEnoLabelSR65VFG},    {kEnOceanLight, kTextEnoLabelSR65LI},
    {kEnOceanContact4bs, kTextEnoLabelSR65DI},     {kEnOceanTempHumidity, kTextEnoLabelSR04rh},
    {kEnOceanTempSetPoint, kTextEnoLabelSR04P},    {kEnOceanMotion, kTextEnoLabelSRMDS},
    {kEnOceanTempCo2, kTextEnoLabelSR04CO2},       {kEnOceanTempCo2Rh, kTextEnoLabelSR04CO2rH},
};

// Shared by the Describe members, which must write ::Describe: inside a class the plain name finds
// the member and hides this function. Every point is described as a boolean; the measured values
// live in its pins and properties.
void Describe(TNodDescriptor& d, int32_t class_id) {
  NodDescribeEx(d, kVtBoolean, class_id, EnOceanClassIcon(class_id), EnOceanClassLabelText(class_id));
}

std::string ManualTag() { return " (" + Lang(kTextEnoManualText) + ")"; }

// A hysteresis is a width, so its sign is dropped: -0.5 is kept as 0.5.
double HysteresisOf(const TVODRecord& rec) { return std::fabs(SanitizeDouble(ValueAsDouble(rec))); }

}  // namespace

// Linear search over the label table; an id without a row gives 0, not an error.
uint32_t EnOceanClassLabelText(int32_t class_id) {
  for (const TClassText& t : kLabels)
    if (t.class_id == class_id) return t.label;
  return 0;
}

// ---------------------------------------------------------------------------
// Rocker switch

void TNodRessIEEOM_BrixClick::Describe(TNodDescriptor& d) { ::Describe(d, kEnOceanRocker); }

// The button rows use lambdas because a member pointer cannot name one element of rocker_.on. They
// are read only: the buttons change through Press, Tick and the mode, not by a property write. The
// switch mode accepts 0 to 3 and passes each change on to OnModeChanged.
const TPropTable<TNodRessIEEOM_BrixClick>& TNodRessIEEOM_BrixClick::Props() {
  using P = TProps<TNodRessIEEOM_BrixClick>;
  using T = TNodRessIEEOM_BrixClick;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool(PropByHand(kEnoPropButtonA), [](T& n) -> bool& { return n.rocker_.on[0]; }).ReadOnly(),
      P::Bool(PropByHand(kEnoPropButtonA + 1), [](T& n) -> bool& { return n.rocker_.on[1]; }).ReadOnly(),
      P::Bool(PropByHand(kEnoPropButtonA + 2), [](T& n) -> bool& { return n.rocker_.on[2]; }).ReadOnly(),
      P::Bool(PropByHand(kEnoPropButtonA + 3), [](T& n) -> bool& { return n.rocker_.on[3]; }).ReadOnly(),
      P::Small({kEnoPropSwitchMode, kSmall, kPropFlagsStored, kTextEnoPropSwitchMode}, &T::mode_, 0, 3)
          .OnChange(&T::OnModeChanged),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEEOM_BrixClick::Action(int action) {
  // Set before the inherited create runs. Option 0x10 keeps the witness from writing its own
  // journal entries, which Cycle relies on when it writes them itself.
  if (action == kActCreate) SetOptions(uint16_t(Options() | 0x10 | 0x40 | 0x80));
  TNodRessIEEOM::Action(action);
  if (action != kActCreate) return;
  static constexpr uint32_t kNames[] = {kTextEnoPropA, kTextEnoPropB, kTextEnoPropC, kTextEnoPropD};
  // The four property ids must stay consecutive from kEnoPropButtonA, as the table and
  // ReportButtons count on it too. The last argument becomes 11, 13, 15 and 17.
  for (int b = 0; b < 4; ++b) {
    NodDeclarePin(this, kEnoPropButtonA + b, TNodPropIOOutVirtualDigital::StaticClass(), kNames[b], true, true,
                  int16_t(11 + 2 * b));
  }
  Props().Declare(*this, kEnoPropSwitchMode);
  // StatusArgs fills only the tags of buttons that are on, so with A and C on the text begins
  // "AC".
  SetCreateTexts("^3^4^5^6^1", kTextEnoWitnessButtons);
  // Replaces the base's 2400 seconds. A rocker transmits when it is operated, so a long silence
  // says little about its health.
  SetWatchDog(kEnOceanWatchDogMax);
}

// An empty result means the table does not serve this index, and the parent is asked. A served
// result is returned as it is, even when it is false. The other GetProperty and SetProperty pairs
// below work the same way.
bool TNodRessIEEOM_BrixClick::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEEOM::GetProperty(index, rec);
}

bool TNodRessIEEOM_BrixClick::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEEOM::SetProperty(index, rec);
}

void TNodRessIEEOM_BrixClick::OnModeChanged() { rocker_.SetMode(uint8_t(mode_)); }

// Compares a copy of the button states taken before a change with the present ones and notifies
// only the pins that differ. Going from A on to B on notifies both A and B, while C and D stay
// quiet. The copy must be taken before Press or Tick, or no change is seen.
void TNodRessIEEOM_BrixClick::ReportButtons(const std::array<bool, 4>& before) {
  for (int b = 0; b < 4; ++b) {
    if (before[size_t(b)] == rocker_.on[size_t(b)]) continue;
    if (TNod* pin = PropertyNode(kEnoPropButtonA + b)) pin->NotifyChange();
  }
}

// A press acts at once instead of waiting for Cycle, so linked pins hear of it with the telegram.
// Only the journal entry is left to the next Cycle.
bool TNodRessIEEOM_BrixClick::DecodeTelegram(const TEnOceanTelegram& telegram) {
  TNodRessIEEOM::DecodeTelegram(telegram);
  const int button = EnOceanRockerButton(telegram.Db(3), telegram.status);
  // No button in this telegram: it still counts as taken, but nothing is pressed and nothing is
  // journaled.
  if (button < 0) return true;
  journal_due_ = true;
  const auto before = rocker_.on;
  // The stored property is the authority for the mode; copying it here makes sure the press is
  // judged by its current value.
  rocker_.mode = uint8_t(mode_);
  // Uptime in seconds, the same clock Cycle gives to Tick. Both must use one time base for the
  // timed pulses to end correctly.
  rocker_.Press(button, uint32_t(UptimeSecs()));
  ReportButtons(before);
  return true;
}

void TNodRessIEEOM_BrixClick::Cycle() {
  TNodRessIEEOM::Cycle();
  // True only in the cycle where the device is lost, so a long silence is journaled once. It has
  // to follow the inherited Cycle, which updates the connection state.
  if (JustUnconnected()) journal_due_ = true;
  // A press (or the loss of the device) is journaled once, with the
  // point's text; the witness itself writes none (option 0x10).
  if (journal_due_) {
    // Written before Tick, so the text shows the buttons as the press left them, before a pulse
    // can run out. Several presses between two cycles share one entry, because journal_due_ is a
    // flag and not a count.
    const uint8_t state = StatusID();
    NewJournalEntry(1, ValueText(), state == kRessStateActiveAck || state == kRessStateDisabled ||
                                        state == kRessStateFault);
    journal_due_ = false;
  }
  // Tick may release buttons whose pulse has ended; the copy lets ReportButtons find which ones.
  const auto before = rocker_.on;
  rocker_.Tick(uint32_t(UptimeSecs()));
  ReportButtons(before);
  // Unlike the sensors below, a lost rocker does not raise the witness; only a button that is on
  // does.
  SetWitnessInput(rocker_.AnyOn());
}

// The array counts from 0 and the tags from 1, so tags[2] is ^3 (button A) and tags[5] is ^6
// (button D). The same shift holds in every StatusArgs of this file.
void TNodRessIEEOM_BrixClick::StatusArgs(TCaretArgs& tags) {
  static constexpr const char* kNames[] = {"A", "B", "C", "D"};
  for (size_t b = 0; b < 4; ++b)
    if (rocker_.on[b]) tags[2 + b] = kNames[b];
}

void TNodRessIEEOM_BrixClick::SetStatusTags(TRessPage& page) {
  TNodRessIEEOM::SetStatusTags(page);
  static constexpr const char* kNames[] = {" A", " B", " C", " D"};
  for (int b = 0; b < 4; ++b) page.Html.WriteTextRow("^" + std::to_string(3 + b), Lang(kTextEnoButton) + kNames[b]);
}

void TNodRessIEEOM_BrixClick::HtmlDeviceParams(TRessPage& page) {
  TNodRessIEEOM::HtmlDeviceParams(page);
  // EnOceanChoices numbers the captions from 0, so their order must match the mode values: 0 is
  // the 1 s pulse, 1 the 5 s pulse, 2 one of four, 3 the pairs AB and CD.
  const std::string choices = EnOceanChoices(
      {Lang(kTextEnoPulse1s), Lang(kTextEnoPulse5s), Lang(kTextEnoOneOfFour), Lang(kTextEnoPairsAbCd)}, mode_);
  page.Html.WritePropChoiceRow(Lang(kTextEnoButtonMode), kEnoPropSwitchMode, choices, 200);
}

// ---------------------------------------------------------------------------
// Contact inputs

const TPropTable<TNodRessIEEOM_SDIxx>& TNodRessIEEOM_SDIxx::Props() {
  using P = TProps<TNodRessIEEOM_SDIxx>;
  using T = TNodRessIEEOM_SDIxx;
  constexpr auto kStr = &TNodPropVirtualString::StaticClass;
  // The open row is marked as declared by hand because it is a pin made in Action. The other four
  // rows are settings declared as one run, so a row added between Not and FalseStr is declared
  // with them.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool(PropByHand(kEnoPropOpen), &T::open_),
      P::Bool({kEnoPropNot, &TNodPropVirtualBoolean::StaticClass, kPropFlagsStored, kTextEnoPropNot}, &T::not_),
      P::Small({kEnoPropContactManual, kSmall, kPropFlagsStored, kTextEnoPropManual}, &T::manual_, 0, 2),
      P::Text({kEnoPropTrueStr, kStr, kPropFlagsStored, kTextEnoPropTrueStr}, &T::true_str_, kTextMax),
      P::Text({kEnoPropFalseStr, kStr, kPropFlagsStored, kTextEnoPropFalseStr}, &T::false_str_, kTextMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEEOM_SDIxx::Action(int action) {
  TNodRessIEEOM::Action(action);
  if (action != kActCreate) return;
  NodDeclarePin(this, kEnoPropOpen, TNodPropIOOutVirtualDigital::StaticClass(), kTextEnoPropOpen, true, true, 11);
  Props().Declare(*this, kEnoPropNot, kEnoPropFalseStr);
  // Starting captions, which the installer can change on the page. The byte E9 is the accented e
  // in the single-byte Latin-1 character set.
  true_str_ = "Ouvert";
  false_str_ = "Ferm\xE9";
  SetCreateTexts("^3 ^4 ^1", kTextEnoWitnessContact);
}

bool TNodRessIEEOM_SDIxx::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEEOM::GetProperty(index, rec);
}

bool TNodRessIEEOM_SDIxx::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEEOM::SetProperty(index, rec);
}

// Works out the contact value from the last raw reading in every cycle, so a change of the
// inversion or the manual mode shows without a new telegram. The derived classes only have to set
// raw_ when they decode.
void TNodRessIEEOM_SDIxx::Cycle() {
  TNodRessIEEOM::Cycle();
  const bool value = EnOceanContactValue(uint8_t(manual_), not_, raw_);
  // Until a first telegram arrives the property keeps its value, because raw_ means nothing yet;
  // manual mode works without any telegram. If manual mode ends before anything was received, the
  // last forced value stays.
  if (Received() || manual_ != 0) StoreBoolean(kEnoPropOpen, value, open_);
  // The witness is raised by the published value, after inversion and forcing, and also by a lost
  // device. A low battery alone does not raise it here.
  SetWitnessInput(open_ || Unconnected());
}

void TNodRessIEEOM_SDIxx::StatusArgs(TCaretArgs& tags) {
  tags[2] = open_ ? true_str_ : false_str_;
  if (manual_ != 0) tags[3] = ManualTag();
}

void TNodRessIEEOM_SDIxx::SetStatusTags(TRessPage& page) {
  TNodRessIEEOM::SetStatusTags(page);
  page.Html.WriteTextRow("^3", Lang(kTextEnoStatus));
  page.Html.WriteTextRow("^4", Lang(kTextEnoManualText));
}

// The manual forcing row appears in the status section and again among the installer's parameters.
// The captions go in as closed text, then open text, matching the false and true values.
void TNodRessIEEOM_SDIxx::HtmlPageSection(TRessPage& page) {
  TNodRessIEEOM::HtmlPageSection(page);
  // The rows below name properties by index only, so the page must be pointed at this node before
  // they are written.
  page.Html.PageNode = this;
  if (page.Section() == kIESecStatus) {
    page.Html.WriteRuleRow();
    page.ForcingRowDigital(PropertyNode(kEnoPropContactManual), false_str_, true_str_);
  }
  if (page.Section() == kIESecParameters && page.Installer()) {
    page.Html.WriteSectionRowId(kTextEnoOperationValue);
    page.Html.WritePropRowId(kTextEnoContactInvert, kEnoPropNot);
    page.ForcingRowDigital(PropertyNode(kEnoPropContactManual), false_str_, true_str_);
    page.Html.WritePropInputRowId(kTextEnoContactOpenText, kEnoPropTrueStr, 20);
    page.Html.WritePropInputRowId(kTextEnoContactClosedText, kEnoPropFalseStr, 20);
  }
}

void TNodRessIEEOM_SRW01::Describe(TNodDescriptor& d) { ::Describe(d, kEnOceanContact1bs); }

// Only raw_ is set; the inherited Cycle applies inversion and forcing and publishes the contact.
bool TNodRessIEEOM_SRW01::DecodeTelegram(const TEnOceanTelegram& telegram) {
  TNodRessIEEOM::DecodeTelegram(telegram);
  raw_ = EnOceanContact1bsOpen(telegram.Db(3));
  return true;
}

void TNodRessIEEOM_SR65DI::Describe(TNodDescriptor& d) { ::Describe(d, kEnOceanContact4bs); }

void TNodRessIEEOM_SR65DI::Action(int action) {
  // Marked before the inherited create runs, so the battery flag is already there while the base
  // sets up the point.
  if (action == kActCreate) SetReportsBattery();
  TNodRessIEEOM_SDIxx::Action(action);
}

bool TNodRessIEEOM_SR65DI::DecodeTelegram(const TEnOceanTelegram& telegram) {
  TNodRessIEEOM::DecodeTelegram(telegram);
  // Starts from the present battery state because the decoder takes it by reference: if it leaves
  // the variable alone, the known state is kept.
  bool low = LowBattery();
  EnOceanContact4bsDecode(telegram.data, raw_, low);
  SetLowBattery(low);
  return true;
}

void TNodRessIEEOM_SRMDS::Describe(TNodDescriptor& d) { ::Describe(d, kEnOceanMotion); }

const TPropTable<TNodRessIEEOM_SRMDS>& TNodRessIEEOM_SRMDS::Props() {
  using P = TProps<TNodRessIEEOM_SRMDS>;
  using T = TNodRessIEEOM_SRMDS;
  // Both rows are pins made in Action, which is why no Declare call follows for them.
  static constexpr TPropRow<T> kRows[] = {
      P::Double(PropByHand(kEnoPropBrightnessMds), &T::brightness_),
      P::Double(PropByHand(kEnoPropSupplyVolt), &T::supply_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEEOM_SRMDS::Action(int action) {
  TNodRessIEEOM_SDIxx::Action(action);
  if (action != kActCreate) return;
  NodDeclarePin(this, kEnoPropBrightnessMds, TNodPropIOOutVirtualInteger::StaticClass(), kTextEnoPropBrightness,
                true, true, 13);
  NodDeclarePin(this, kEnoPropSupplyVolt, TNodPropIOOutVirtualInteger::StaticClass(), kTextEnoPropSupplyVolt,
                false, true, 15);
  // Must come after the inherited create, which has just set the contact witness text; the motion
  // text replaces it.
  SetActivationTextId(kTextEnoWitnessMotion);
}

bool TNodRessIEEOM_SRMDS::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEEOM_SDIxx::GetProperty(index, rec);
}

bool TNodRessIEEOM_SRMDS::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEEOM_SDIxx::SetProperty(index, rec);
}

// Brightness and supply voltage are stored here at once, rounded to one decimal as the status text
// shows them. The motion state waits in raw_ for the inherited Cycle, where inversion and manual
// mode apply to it as to a contact.
bool TNodRessIEEOM_SRMDS::DecodeTelegram(const TEnOceanTelegram& telegram) {
  TNodRessIEEOM::DecodeTelegram(telegram);
  raw_ = EnOceanMotionDetected(telegram.data);
  StoreDouble(kEnoPropBrightnessMds, RoundFloat(1, EnOceanMotionBrightness(telegram.data)), brightness_);
  StoreDouble(kEnoPropSupplyVolt, RoundFloat(1, EnOceanMotionSupplyVolts(telegram.data)), supply_);
  return true;
}

// Adds ^5 and ^6. The template set at creation uses only ^3, ^4 and ^1, so these two show up only
// in a status text that names them.
void TNodRessIEEOM_SRMDS::StatusArgs(TCaretArgs& tags) {
  TNodRessIEEOM_SDIxx::StatusArgs(tags);
  tags[4] = FloatToTextDec(1, brightness_);
  tags[5] = FloatToTextDec(1, supply_);
}

void TNodRessIEEOM_SRMDS::SetStatusTags(TRessPage& page) {
  TNodRessIEEOM_SDIxx::SetStatusTags(page);
  page.Html.WriteTextRow("^5", Lang(kTextEnoBrightnessText));
  page.Html.WriteTextRow("^6", Lang(kTextEnoSupplyText));
}

// ---------------------------------------------------------------------------
// Temperature sensors

const TPropTable<TNodRessIEEOM_SR_Txx>& TNodRessIEEOM_SR_Txx::Props() {
  using P = TProps<TNodRessIEEOM_SR_Txx>;
  using T = TNodRessIEEOM_SR_Txx;
  // The temperature and its fallback input are pins declared by hand. The fallback row is declared
  // only and binds no field: FallBack reads its value from the pin itself. The three threshold
  // settings are stored inside thresholds_, the structure UpdateThresholdState works on.
  static constexpr TPropRow<T> kRows[] = {
      P::Double(PropByHand(kEnoPropTemp), &T::temp_),
      P::Double({kEnoPropOffset, kDbl, kPropFlagsStored, kTextEnoPropOffset}, &T::offset_),
      P::Small({kEnoPropTempManual, kSmall, kPropFlagsStored, kTextEnoPropManual}, &T::manual_, 0, 2),
      P::Double({kEnoPropTempManualVal, kDbl, kPropFlagsStored, kTextEnoPropManualVal}, &T::manual_val_),
      P::Declared(PropByHand(kEnoPropTempFault)),
      P::Double({kEnoPropTempWMin, kDbl, kFlagsThreshold, kTextEnoPropWMin},
                [](T& n) -> double& { return n.thresholds_.Low; }, -kLimit, kLimit),
      P::Double({kEnoPropTempWMax, kDbl, kFlagsThreshold, kTextEnoPropWMax},
                [](T& n) -> double& { return n.thresholds_.High; }, -kLimit, kLimit),
      P::Double({kEnoPropTempWHyst, kDbl, kFlagsHysteresis, kTextEnoPropWHysteresis},
                [](T& n) -> double& { return n.thresholds_.Hysteresis; })
          .WrittenBy([](T& n, int32_t, const TVODRecord& rec) {
            // Replaces the plain write so that a negative entry is stored as its absolute value;
            // reading still goes through the accessor above.
            n.thresholds_.Hysteresis = HysteresisOf(rec);
            return true;
          }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

// Declares the pins and settings common to all temperature probes. Derived classes call this first
// and add their own pins after it, so moving a declaration here shifts the layout of every one of
// them.
void TNodRessIEEOM_SR_Txx::Action(int action) {
  TNodRessIEEOM::Action(action);
  if (action == kActStart) fell_back_ = false;
  if (action != kActCreate) return;
  NodDeclarePin(this, kEnoPropTemp, TNodPropIOOutVirtualAnalog::StaticClass(), kTextEnoPropTemp, true, true, 11);
  // Covers the offset, the manual mode and the manual value; the thresholds are left out because
  // the fallback pin has to come before them.
  Props().Declare(*this, kEnoPropOffset, kEnoPropTempManualVal);
  NodDeclarePin(this, kEnoPropTempFault, TNodPropIOInAnalog::StaticClass(), kTextEnoPropTempFault, false, true, 1);
  // WMin (59) is declared before WMax (58), as the stored order has it.
  Props().Declare(*this, kEnoPropTempWMin);
  Props().Declare(*this, kEnoPropTempWMax);
  Props().Declare(*this, kEnoPropTempWHyst);
  // The literal is split after B0, the degree sign, because C is also a hexadecimal digit: written
  // together, the compiler would read \xB0C as one escape.
  SetCreateTexts("^3\xB0" "C ^4 ^5^1", kTextEnoWitnessThresholds);
}

bool TNodRessIEEOM_SR_Txx::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEEOM::GetProperty(index, rec);
}

bool TNodRessIEEOM_SR_Txx::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEEOM::SetProperty(index, rec);
}

// Gives the value of a linked fallback input while the device is unconnected. It needs all three:
// a lost device, an existing analog input pin and a link on it. Otherwise it returns false and
// leaves value untouched, so callers may use value only after true.
bool TNodRessIEEOM_SR_Txx::FallBack(int32_t index, double& value) {
  auto* pin = NodCast<TNodPropIOInAnalog>(PropertyNode(index));
  if (!Unconnected() || pin == nullptr || !pin->IsLinked()) return false;
  value = pin->Value();
  return true;
}

bool TNodRessIEEOM_SR_Txx::DecodeTelegram(const TEnOceanTelegram& telegram) {
  TNodRessIEEOM::DecodeTelegram(telegram);
  // DeviceClassId() is virtual, so this one method serves probes with different temperature
  // ranges. The result is kept without the offset, which Cycle passes on separately.
  measured_ = EnOceanMeasuredTemperature(DeviceClassId(), telegram.data);
  return true;
}

// Gathers the manual setting, the fallback input, the last measurement and the offset, and leaves
// the choice among them to EnOceanTemperatureValue. The inherited Cycle comes first because it
// updates the connection state that the inputs are built from.
void TNodRessIEEOM_SR_Txx::Cycle() {
  TNodRessIEEOM::Cycle();
  TEnOceanAnalogInputs in;
  in.manual = uint8_t(manual_);
  in.manualValue = manual_val_;
  in.unconnected = Unconnected();
  in.fallbackLinked = FallBack(kEnoPropTempFault, in.fallback);
  in.measured = measured_;
  in.offset = offset_;
  fell_back_ = in.fallbackLinked;
  // Without a value to show and without manual mode the property is left alone, so it keeps the
  // last temperature.
  if (ShowsValues() || manual_ != 0) StoreDouble(kEnoPropTemp, EnOceanTemperatureValue(in), temp_);
  // Judges the published temperature, after offset, forcing or fallback, so a forced value can
  // also raise an alarm. StatusArgs later reads the state left in thresholds_.
  const bool beyond = UpdateThresholdState(thresholds_, temp_);
  SetWitnessInput(DeviceFault() || beyond);
}

// The high and low alarms share ^5, since the state holds only one of them. Under a device fault
// neither is written, although the witness stays raised: the fault then explains it, not the
// temperature.
void TNodRessIEEOM_SR_Txx::StatusArgs(TCaretArgs& tags) {
  tags[2] = FloatToTextDec(1, temp_);
  if (manual_ != 0) tags[3] = ManualTag();
  if (!DeviceFault() && thresholds_.State == kThresholdHigh) tags[4] = Lang(kTextEnoMaxAlarm);
  if (!DeviceFault() && thresholds_.State == kThresholdLow) tags[4] = Lang(kTextEnoMinAlarm);
}

void TNodRessIEEOM_SR_Txx::SetStatusTags(TRessPage& page) {
  TNodRessIEEOM::SetStatusTags(page);
  page.Html.WriteTextRow("^3", Lang(kTextEnoTemperature));
  page.Html.WriteTextRow("^4", Lang(kTextEnoManualText));
  page.Html.WriteTextRow("^5", Lang(kTextEnoThresholdAlarms));
}

void TNodRessIEEOM_SR_Txx::HtmlPageSection(TRessPage& page) {
  TNodRessIEEOM::HtmlPageSection(page);
  page.Html.PageNode = this;
  if (page.Section() == kIESecStatus) {
    page.Html.WriteSectionRowId(kTextEnoTemperature);
    page.ForcingRowAnalog(PropertyNode(kEnoPropTempManual), PropertyNode(kEnoPropTempManualVal), "\xB0" "C");
  }
  if (page.Section() == kIESecParameters && page.Installer()) {
    page.Html.WritePropInputRowId(kTextEnoProbeOffset, kEnoPropOffset, 8);
    page.Html.WriteSectionRowId(kTextEnoOperationValue);
    page.ForcingRowAnalog(PropertyNode(kEnoPropTempManual), PropertyNode(kEnoPropTempManualVal), "\xB0" "C");
    // Minimum, maximum and hysteresis share one row. The last argument is true only for the final
    // field, so a field added behind it needs that changed.
    page.Html.BeginFieldsRowId(kTextEnoMinThreshold, 0);
    page.Html.WritePropField("", kEnoPropTempWMin, page.Editable(), false);
    page.Html.WritePropFieldId(kTextEnoMaxThreshold, kEnoPropTempWMax, page.Editable(), false);
    page.Html.WritePropFieldId(kTextEnoHysteresis, kEnoPropTempWHyst, page.Editable(), true);
    page.Html.EndFieldsRow();
  }
}

void TNodRessIEEOM_SR04::Describe(TNodDescriptor& d) { ::Describe(d, kEnOceanTemp0to40); }
void TNodRessIEEOM_SR65::Describe(TNodDescriptor& d) { ::Describe(d, kEnOceanTempMinus20); }
void TNodRessIEEOM_SR65VFG::Describe(TNodDescriptor& d) { ::Describe(d, kEnOceanTemp10to90); }

// ---- With a set point

void TNodRessIEEOM_SR04P::Describe(TNodDescriptor& d) { ::Describe(d, kEnOceanTempSetPoint); }

const TPropTable<TNodRessIEEOM_SR04P>& TNodRessIEEOM_SR04P::Props() {
  using P = TProps<TNodRessIEEOM_SR04P>;
  using T = TNodRessIEEOM_SR04P;
  // Both limits call KeepLimitsInOrder after a change, whichever of them was written.
  static constexpr TPropRow<T> kRows[] = {
      P::Double(PropByHand(kEnoPropSetPoint), &T::set_point_),
      P::Declared(PropByHand(kEnoPropSpFault)),
      P::Double({kEnoPropSpMax, kDbl, kFlagsThreshold, kTextEnoPropSPMax}, &T::sp_max_, -kLimit, kLimit)
          .OnChange(&T::KeepLimitsInOrder),
      P::Double({kEnoPropSpMin, kDbl, kFlagsThreshold, kTextEnoPropSPMin}, &T::sp_min_, -kLimit, kLimit)
          .OnChange(&T::KeepLimitsInOrder),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEEOM_SR04P::Action(int action) {
  TNodRessIEEOM_SR04::Action(action);
  if (action != kActCreate) return;
  NodDeclarePin(this, kEnoPropSetPoint, TNodPropIOOutVirtualAnalog::StaticClass(), kTextEnoPropSetPoint, false,
                true, 17);
  NodDeclarePin(this, kEnoPropSpFault, TNodPropIOInAnalog::StaticClass(), kTextEnoPropSPFault, false, true, 3);
  // Declares the two limits; the set point and its fallback were made by hand just above.
  Props().Declare(*this, kEnoPropSpMax, kEnoPropSpMin);
}

bool TNodRessIEEOM_SR04P::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEEOM_SR04::GetProperty(index, rec);
}

bool TNodRessIEEOM_SR04P::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEEOM_SR04::SetProperty(index, rec);
}

// Keeps the maximum from falling below the minimum, always by moving the maximum. With limits 10
// and 30, writing a maximum of 5 puts it back to 10, and writing a minimum of 35 raises the
// maximum to 35. Equal limits are left as they are.
void TNodRessIEEOM_SR04P::KeepLimitsInOrder() {
  if (sp_max_ < sp_min_) StoreDouble(kEnoPropSpMax, sp_min_, sp_max_);
}

bool TNodRessIEEOM_SR04P::DecodeTelegram(const TEnOceanTelegram& telegram) {
  TNodRessIEEOM_SR04::DecodeTelegram(telegram);
  // The knob position is scaled with the limits valid at this moment. Changing a limit later does
  // not rescale the stored set point; the next telegram does.
  StoreDouble(kEnoPropSetPoint, EnOceanSetPoint(sp_min_, sp_max_, telegram.data), set_point_);
  return true;
}

// While the device is lost and the input is linked, the linked value replaces the set point,
// rounded to one decimal. It is not held to the two limits. Without a link the last received set
// point stays.
void TNodRessIEEOM_SR04P::Cycle() {
  TNodRessIEEOM_SR04::Cycle();
  double value = 0;
  if (FallBack(kEnoPropSpFault, value)) StoreDouble(kEnoPropSetPoint, RoundFloat(1, value), set_point_);
}

void TNodRessIEEOM_SR04P::HtmlPageSection(TRessPage& page) {
  TNodRessIEEOM_SR04::HtmlPageSection(page);
  if (page.Section() != kIESecParameters || !page.Installer()) return;
  page.Html.PageNode = this;
  page.Html.WriteSectionRowId(kTextEnoSetPointTitle);
  page.Html.WritePropInputRowId(kTextEnoMaxValue, kEnoPropSpMax, 8);
  page.Html.WritePropInputRowId(kTextEnoMinValue, kEnoPropSpMin, 8);
}

// ---- With humidity

void TNodRessIEEOM_SR04rh::Describe(TNodDescriptor& d) { ::Describe(d, kEnOceanTempHumidity); }

// Adds the humidity pin and its fallback input after the temperature part. Both are pins, so no
// setting is declared from the table.
void TNodRessIEEOM_SR04rh::Action(int action) {
  TNodRessIEEOM_SR04::Action(action);
  if (action != kActCreate) return;
  NodDeclarePin(this, kEnoPropRh, TNodPropIOOutVirtualAnalog::StaticClass(), kTextEnoPropRH, true, true, 13);
  NodDeclarePin(this, kEnoPropRhFault, TNodPropIOInAnalog::StaticClass(), kTextEnoPropRHFault, false, true, 3);
}

const TPropTable<TNodRessIEEOM_SR04rh>& TNodRessIEEOM_SR04rh::Props() {
  using P = TProps<TNodRessIEEOM_SR04rh>;
  using T = TNodRessIEEOM_SR04rh;
  static constexpr TPropRow<T> kRows[] = {
      P::Double(PropByHand(kEnoPropRh), &T::rh_),  // a pin, declared with the action
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessIEEOM_SR04rh::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEEOM_SR04::GetProperty(index, rec);
}

bool TNodRessIEEOM_SR04rh::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEEOM_SR04::SetProperty(index, rec);
}

// Humidity is stored directly, with no manual mode, offset or threshold; those apply to the
// temperature alone.
bool TNodRessIEEOM_SR04rh::DecodeTelegram(const TEnOceanTelegram& telegram) {
  TNodRessIEEOM_SR04::DecodeTelegram(telegram);
  StoreDouble(kEnoPropRh, RoundFloat(1, EnOceanHumidity(kEnOceanTempHumidity, telegram.data)), rh_);
  return true;
}

// The inherited Cycle has to run first: it brings Unconnected(), which FallBack tests, up to date.
void TNodRessIEEOM_SR04rh::Cycle() {
  TNodRessIEEOM_SR04::Cycle();
  double value = 0;
  if (FallBack(kEnoPropRhFault, value)) StoreDouble(kEnoPropRh, RoundFloat(1, value), rh_);
}

// Adds ^6, which the template inherited from the temperature probe does not contain.
void TNodRessIEEOM_SR04rh::StatusArgs(TCaretArgs& tags) {
  TNodRessIEEOM_SR04::StatusArgs(tags);
  tags[5] = FloatToTextDec(1, rh_);
}

void TNodRessIEEOM_SR04rh::SetStatusTags(TRessPage& page) {
  TNodRessIEEOM_SR04::SetStatusTags(page);
  page.Html.WriteTextRow("^6", Lang(kTextEnoHumidity));
}

// ---- With CO2 (and humidity)

void TNodRessIEEOM_SR04CO2::Describe(TNodDescriptor& d) { ::Describe(d, kEnOceanTempCo2); }
void TNodRessIEEOM_SR04CO2rH::Describe(TNodDescriptor& d) { ::Describe(d, kEnOceanTempCo2Rh); }

// Serves both CO2 models. The humidity output comes before the CO2 output and the humidity
// fallback after the CO2 fallback, so the model with humidity has its extra pins in between and at
// the end.
void TNodRessIEEOM_SR04CO2::Action(int action) {
  TNodRessIEEOM_SR04::Action(action);
  if (action != kActCreate) return;
  if (WithHumidity())
    NodDeclarePin(this, kEnoPropRh, TNodPropIOOutVirtualAnalog::StaticClass(), kTextEnoPropRH, true, true, 13);
  NodDeclarePin(this, kEnoPropCo2, TNodPropIOOutVirtualInteger::StaticClass(), kTextEnoPropCO2, true, true, 15);
  NodDeclarePin(this, kEnoPropCo2Fault, TNodPropIOInAnalog::StaticClass(), kTextEnoPropCO2Fault, false, true, 15);
  if (WithHumidity()) {
    // This model has its own property id for the humidity fallback, not the one
    // TNodRessIEEOM_SR04rh uses; Cycle must ask for the same id.
    NodDeclarePin(this, kEnOceanPropRhFaultOfCo2Rh, TNodPropIOInAnalog::StaticClass(), kTextEnoPropRHFault, false,
                  true, 3);
  }
}

const TPropTable<TNodRessIEEOM_SR04CO2>& TNodRessIEEOM_SR04CO2::Props() {
  using P = TProps<TNodRessIEEOM_SR04CO2>;
  using T = TNodRessIEEOM_SR04CO2;
  // Pins, declared with the action; the humidity only on the model with it.
  static constexpr TPropRow<T> kRows[] = {
      P::Long(PropByHand(kEnoPropCo2), &T::co2_),
      P::Double(PropByHand(kEnoPropRh), &T::rh_).ServedIf([](const T& n) { return n.WithHumidity(); }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

// On the model without humidity the table declines the humidity index, so the request goes on to
// the temperature classes.
bool TNodRessIEEOM_SR04CO2::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEEOM_SR04::GetProperty(index, rec);
}

bool TNodRessIEEOM_SR04CO2::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEEOM_SR04::SetProperty(index, rec);
}

// CO2 is stored as a whole number and humidity with one decimal. Humidity is decoded only on the
// model that has it, since its property is not declared on the other.
bool TNodRessIEEOM_SR04CO2::DecodeTelegram(const TEnOceanTelegram& telegram) {
  TNodRessIEEOM_SR04::DecodeTelegram(telegram);
  StoreLong(kEnoPropCo2, EnOceanCo2(telegram.data), co2_);
  if (WithHumidity()) StoreDouble(kEnoPropRh, RoundFloat(1, EnOceanHumidity(kEnOceanTempCo2Rh, telegram.data)), rh_);
  return true;
}

// Each value has its own fallback input, so one can follow a link while the other keeps its last
// reading. The shared variable is harmless: each store happens only after its own FallBack has
// filled it.
void TNodRessIEEOM_SR04CO2::Cycle() {
  TNodRessIEEOM_SR04::Cycle();
  double value = 0;
  if (FallBack(kEnoPropCo2Fault, value)) StoreLong(kEnoPropCo2, FloatToIntSat(value), co2_);
  if (WithHumidity() && FallBack(kEnOceanPropRhFaultOfCo2Rh, value)) StoreDouble(kEnoPropRh, RoundFloat(1, value), rh_);
}

// CO2 stays at ^7 on both models. Without humidity ^6 is simply left unset, so a status text keeps
// its meaning from one model to the other.
void TNodRessIEEOM_SR04CO2::StatusArgs(TCaretArgs& tags) {
  TNodRessIEEOM_SR04::StatusArgs(tags);
  if (WithHumidity()) tags[5] = FloatToTextDec(1, rh_);
  tags[6] = FloatToTextTrim(co2_);
}

void TNodRessIEEOM_SR04CO2::SetStatusTags(TRessPage& page) {
  TNodRessIEEOM_SR04::SetStatusTags(page);
  if (WithHumidity()) page.Html.WriteTextRow("^6", Lang(kTextEnoHumidity));
  page.Html.WriteTextRow("^7", Lang(kTextEnoCo2Text));
}

// ---------------------------------------------------------------------------
// Light sensor

void TNodRessIEEOM_SR65LI::Describe(TNodDescriptor& d) { ::Describe(d, kEnOceanLight); }

const TPropTable<TNodRessIEEOM_SR65LI>& TNodRessIEEOM_SR65LI::Props() {
  using P = TProps<TNodRessIEEOM_SR65LI>;
  using T = TNodRessIEEOM_SR65LI;
  // Brightness and manual value are whole numbers, while the thresholds are doubles in the same
  // structure the temperature probes use.
  static constexpr TPropRow<T> kRows[] = {
      P::Long(PropByHand(kEnoPropLux), &T::lux_),
      P::Small({kEnoPropLuxManual, kSmall, kPropFlagsStored, kTextEnoPropManual}, &T::manual_, 0, 2),
      P::Long({kEnoPropLuxManualVal, &TNodPropVirtualLong::StaticClass, kPropFlagsStored, kTextEnoPropManualVal},
              &T::manual_val_),
      P::Double({kEnoPropLuxWMax, kDbl, kFlagsThreshold, kTextEnoPropWMax},
                [](T& n) -> double& { return n.thresholds_.High; }, -kLimit, kLimit),
      P::Double({kEnoPropLuxWMin, kDbl, kFlagsThreshold, kTextEnoPropWMin},
                [](T& n) -> double& { return n.thresholds_.Low; }, -kLimit, kLimit),
      P::Double({kEnoPropLuxWHyst, kDbl, kFlagsHysteresis, kTextEnoPropWHysteresis},
                [](T& n) -> double& { return n.thresholds_.Hysteresis; })
          .WrittenBy([](T& n, int32_t, const TVODRecord& rec) {
            n.thresholds_.Hysteresis = std::abs(FloatToIntSat(SanitizeDouble(ValueAsDouble(rec))));
            return true;
          }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEEOM_SR65LI::Action(int action) {
  TNodRessIEEOM::Action(action);
  if (action != kActCreate) return;
  NodDeclarePin(this, kEnoPropLux, TNodPropIOOutVirtualInteger::StaticClass(), kTextEnoPropBrightness, true, true, 11);
  // Declares the five settings from the manual mode to the hysteresis in one run, here with the
  // maximum before the minimum, the reverse of the temperature probes.
  Props().Declare(*this, kEnoPropLuxManual, kEnoPropLuxWHyst);
  SetCreateTexts("^3 Lux ^4 ^5^1", kTextEnoWitnessThresholds);
}

bool TNodRessIEEOM_SR65LI::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEEOM::GetProperty(index, rec);
}

bool TNodRessIEEOM_SR65LI::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEEOM::SetProperty(index, rec);
}

bool TNodRessIEEOM_SR65LI::DecodeTelegram(const TEnOceanTelegram& telegram) {
  TNodRessIEEOM::DecodeTelegram(telegram);
  measured_ = EnOceanIlluminance(telegram.data);
  return true;
}

// A simpler form of the temperature cycle: there is no offset and no fallback input, so a lost
// sensor keeps its last brightness and raises the witness through the device fault.
void TNodRessIEEOM_SR65LI::Cycle() {
  TNodRessIEEOM::Cycle();
  // Any mode other than 0 takes the manual value: with mode 1 and a manual value of 300, 300 is
  // published even if no telegram ever came.
  const int32_t value = manual_ != 0 ? manual_val_ : FloatToIntSat(measured_);
  if (Received() || manual_ != 0) StoreLong(kEnoPropLux, value, lux_);
  // Compares the published number, so a forced brightness can set off a threshold alarm as well.
  const bool beyond = UpdateThresholdState(thresholds_, lux_);
  SetWitnessInput(DeviceFault() || beyond);
}

// As with the temperature probes, the two alarms share ^5 and are withheld under a device fault.
void TNodRessIEEOM_SR65LI::StatusArgs(TCaretArgs& tags) {
  tags[2] = std::to_string(lux_);
  if (manual_ != 0) tags[3] = ManualTag();
  if (!DeviceFault() && thresholds_.State == kThresholdHigh) tags[4] = Lang(kTextEnoMaxAlarm);
  if (!DeviceFault() && thresholds_.State == kThresholdLow) tags[4] = Lang(kTextEnoMinAlarm);
}

void TNodRessIEEOM_SR65LI::SetStatusTags(TRessPage& page) {
  TNodRessIEEOM::SetStatusTags(page);
  page.Html.WriteTextRow("^3", Lang(kTextEnoBrightnessText));
  page.Html.WriteTextRow("^4", Lang(kTextEnoManualText));
  page.Html.WriteTextRow("^5", Lang(kTextEnoThresholdAlarms));
}

void TNodRessIEEOM_SR65LI::HtmlPageSection(TRessPage& page) {
  TNodRessIEEOM::HtmlPageSection(page);
  page.Html.PageNode = this;
  if (page.Section() == kIESecStatus) {
    page.Html.WriteRuleRow();
    page.ForcingRowAnalog(PropertyNode(kEnoPropLuxManual), PropertyNode(kEnoPropLuxManualVal), "lx");
  }
  if (page.Section() == kIESecParameters && page.Installer()) {
    page.Html.WriteSectionRowId(kTextEnoOperationValue);
    // The same forcing row as in the status section, here among the settings only an installer
    // sees.
    page.ForcingRowAnalog(PropertyNode(kEnoPropLuxManual), PropertyNode(kEnoPropLuxManualVal), "lx");
    page.Html.BeginFieldsRowId(kTextEnoMinThreshold, 0);
    page.Html.WritePropField("", kEnoPropLuxWMin, page.Editable(), false);
    page.Html.WritePropFieldId(kTextEnoMaxThreshold, kEnoPropLuxWMax, page.Editable(), false);
    page.Html.WritePropFieldId(kTextEnoHysteresis, kEnoPropLuxWHyst, page.Editable(), true);
    page.Html.EndFieldsRow();
  }
}

// Registers the twelve concrete device classes. TNodRessIEEOM_SDIxx and TNodRessIEEOM_SR_Txx are
// left out because they only carry what their derived classes share.
void RegisterEnOceanSensorClasses() {
  RegisterNodClass(TNodRessIEEOM_BrixClick::StaticClass());
  RegisterNodClass(TNodRessIEEOM_SRW01::StaticClass());
  RegisterNodClass(TNodRessIEEOM_SR65DI::StaticClass());
  RegisterNodClass(TNodRessIEEOM_SRMDS::StaticClass());
  RegisterNodClass(TNodRessIEEOM_SR04::StaticClass());
  RegisterNodClass(TNodRessIEEOM_SR04P::StaticClass());
  RegisterNodClass(TNodRessIEEOM_SR04rh::StaticClass());
  RegisterNodClass(TNodRessIEEOM_SR04CO2::StaticClass());
  RegisterNodClass(TNodRessIEEOM_SR04CO2rH::StaticClass());
  RegisterNodClass(TNodRessIEEOM_SR65::StaticClass());
  RegisterNodClass(TNodRessIEEOM_SR65VFG::StaticClass());
  RegisterNodClass(TNodRessIEEOM_SR65LI::StaticClass());
}
