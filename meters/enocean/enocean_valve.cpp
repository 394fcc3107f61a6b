/*
 * Gives each answering radio device a sender offset that no sibling under its site uses, and
 * translates between a valve actuator's telegrams and the properties and pins of its node.
 * DecodeTelegram stores what the actuator reports, then BuildTelegramData reads the input pins at
 * that moment to form the answer, or takes an offset first when the telegram was a teach-in query.
 * Property access goes through static tables, and an index they do not serve passes to the base
 * class. The create action declares the pins that decoding and answering later look up by property
 * index.
 */
#include "meters/enocean/enocean_valve.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "meters/enocean/enocean_decode.h"
#include "meters/enocean/enocean_node_ids.h"
#include "meters/enocean/enocean_site.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_TxXXX, TNodRessIEEOM)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEEOM_SAB05, TNodRessIEEOM_TxXXX)

namespace {

constexpr auto kBool = &TNodPropVirtualBoolean::StaticClass;

}  // namespace

// ---------------------------------------------------------------------------
// TNodRessIEEOM_TxXXX

const TPropTable<TNodRessIEEOM_TxXXX>& TNodRessIEEOM_TxXXX::Props() {
  using P = TProps<TNodRessIEEOM_TxXXX>;
  using T = TNodRessIEEOM_TxXXX;
  // The upper bound is the unpaired marker itself, so 128 is a legal stored value beside the real
  // offsets 0 to 127.
  static constexpr TPropRow<T> kRows[] = {
      P::Short({kEnoPropNumID, &TNodPropVirtualShort::StaticClass, kPropFlagsStored, kTextEnoPropNumID}, &T::sender_offset_,
               0, kEnOceanNoSenderOffset),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEEOM_TxXXX::Action(int action) {
  TNodRessIEEOM::Action(action);
  if (action == kActCreate) Props().Declare(*this);
  if (action != kActStart) return;
  const std::vector<uint8_t> used = SiblingOffsets();
  // Points start one after another, so the first of two with offset 5 still sees the other's 5 and
  // drops to 128. When the second starts, SiblingOffsets skips the 128 and it keeps 5. A point
  // whose parent is not a radio site cannot stay paired either.
  if (NodCast<TNodRessIE_BXSNet>(Parent()) == nullptr ||
      std::find(used.begin(), used.end(), uint8_t(sender_offset_)) != used.end())
    sender_offset_ = kEnOceanNoSenderOffset;
  SetKind(kIEKindBoth);
  RequestExport();
}

bool TNodRessIEEOM_TxXXX::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result hands the index to the base class. A served false is a real answer and is
  // returned as it is, without trying the base.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEEOM::GetProperty(index, rec);
}

bool TNodRessIEEOM_TxXXX::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEEOM::SetProperty(index, rec);
}

std::string TNodRessIEEOM_TxXXX::ValueText() {
  std::string text = TNodRessIEEOM::ValueText();
  if (sender_offset_ >= kEnOceanNoSenderOffset) text += " (" + Lang(kTextEnoNotPaired) + ")";
  return text;
}

// Looks at the direct children of the parent only. Unpaired points are left out, which is why the
// marker 128 cannot count as a clash, and without a parent the list is empty.
std::vector<uint8_t> TNodRessIEEOM_TxXXX::SiblingOffsets() const {
  std::vector<uint8_t> used;
  if (Parent() == nullptr) return used;
  for (TNod* c = Parent()->FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* other = NodCast<TNodRessIEEOM_TxXXX>(c);
    if (other != nullptr && other != this && other->sender_offset_ < kEnOceanNoSenderOffset)
      used.push_back(uint8_t(other->sender_offset_));
  }
  return used;
}

void TNodRessIEEOM_TxXXX::AssignSenderOffset() {
  const std::vector<uint8_t> used = SiblingOffsets();
  if (sender_offset_ < kEnOceanNoSenderOffset) {
    // A device that repeats its teach-in query keeps a unique offset, so it goes on being
    // addressed under the same sender.
    if (std::find(used.begin(), used.end(), uint8_t(sender_offset_)) == used.end()) return;
    sender_offset_ = kEnOceanNoSenderOffset;
  }
  // With siblings on 0 and 1 this gives 2. A point that had to give up a shared 5 does not get 5
  // back, because the sibling still holds it and it is in the list.
  StoreShort(kEnoPropNumID, int16_t(EnOceanFirstFreeOffset(used)), sender_offset_);
}

int16_t TNodRessIEEOM_TxXXX::BuildTelegramData(bool teach_in, uint8_t type_byte, std::array<uint8_t, 5>& out) {
  (void)teach_in;
  out = {type_byte, 0, 0, 0, 0};
  // The number comes back through TRef::ExportDone, which casts it to uint16_t again. A change
  // number of 40000 thus travels as -25536 and arrives as 40000.
  return int16_t(ExportChangeNo());
}

// ---------------------------------------------------------------------------
// TNodRessIEEOM_SAB05

void TNodRessIEEOM_SAB05::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdEnOceanValve, EnOceanClassIcon(kClassIdEnOceanValve), kTextEnoLabelSAB05);
}

const TPropTable<TNodRessIEEOM_SAB05>& TNodRessIEEOM_SAB05::Props() {
  using P = TProps<TNodRessIEEOM_SAB05>;
  using T = TNodRessIEEOM_SAB05;
  // The PropByHand rows only connect an index with its field, and their pins are declared one by
  // one in Action. The four stored rows at the end are declared together there, from
  // kEnoPropSPKind to kEnoPropSaveWatchDog, so a new stored row has to fall within that range.
  // Writing the setpoint kind adds or removes the Measure pin at once through OnChange.
  static constexpr TPropRow<T> kRows[] = {
      P::Double(PropByHand(kEnoPropValveTemp), &T::temp_).ReadOnly(),
      P::Small(PropByHand(kEnoPropValve), &T::valve_, 0, 100),
      P::Bool(PropByHand(kEnoPropLowBatt), &T::low_batt_),
      P::Bool(PropByHand(kEnoPropWindowOpen), &T::window_open_),
      P::Bool(PropByHand(kEnoPropValveFault), &T::valve_fault_),
      P::Bool(PropByHand(kEnoPropValveTempFault), &T::temp_fault_),
      P::Bool({kEnoPropSPKind, kBool, kPropFlagsStored, kTextEnoPropSPKind}, &T::sp_kind_).OnChange(&T::MatchMeasurePin),
      P::Small({kEnoPropManuPos, &TNodPropVirtualSmall::StaticClass, kPropFlagsStored, kTextEnoPropManuPos}, &T::manu_pos_, 0,
               2),
      P::Bool({kEnoPropOneShotLowBatt, kBool, kPropFlagsStored, kTextEnoPropOneShotLowBatt}, &T::one_shot_low_batt_),
      P::Long({kEnoPropSaveWatchDog, &TNodPropVirtualLong::StaticClass, kPropFlagsStored, kTextEnoPropSaveWatchDog},
              &T::save_watchdog_, kEnOceanWatchDogMin, kEnOceanWatchDogMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEEOM_SAB05::Action(int action) {
  TNodRessIEEOM_TxXXX::Action(action);
  // The pin is matched again at start because the stored setpoint kind may differ from the default
  // true that applied when the node was created.
  if (action == kActStart) MatchMeasurePin();
  if (action != kActCreate) return;
  SetReportsBattery();
  MatchMeasurePin();
  NodDeclarePin(this, kEnoPropValveSetPoint, TNodPropIOInAnalog::StaticClass(), kTextEnoPropSetPoint, true, true, 8);
  NodDeclarePin(this, kEnoPropSummerMode, TNodPropIOInBoolean::StaticClass(), kTextEnoPropSummerMode, false, true,
                10);
  NodDeclarePin(this, kEnoPropChangeOver, TNodPropIOInBoolean::StaticClass(), kTextEnoPropChangeOver, false, true,
                12);
  NodDeclarePin(this, kEnoPropValveTemp, TNodPropIOOutVirtualAnalog::StaticClass(), kTextEnoPropTemp, true, true,
                12);
  NodDeclarePin(this, kEnoPropValve, TNodPropIOOutVirtualAnalog::StaticClass(), kTextEnoPropValve, true, true, 14);
  NodDeclarePin(this, kEnoPropLowBatt, TNodPropIOOutVirtualDigital::StaticClass(), kTextEnoPropLowBatt, true, true,
                16);
  NodDeclarePin(this, kEnoPropWindowOpen, TNodPropIOOutVirtualDigital::StaticClass(), kTextEnoPropWindowOpen, true,
                true, 18);
  NodDeclarePin(this, kEnoPropValveFault, TNodPropIOOutVirtualDigital::StaticClass(), kTextEnoPropValveFault, true,
                true, 20);
  NodDeclarePin(this, kEnoPropValveTempFault, TNodPropIOOutVirtualDigital::StaticClass(), kTextEnoPropTempFault,
                true, true, 22);
  // Declares the stored rows only, since the by-hand rows received their output pins above.
  Props().Declare(*this, kEnoPropSPKind, kEnoPropSaveWatchDog);
  NodSetPinState(this, kRessPropFault, false, true, 6);
  NodSetPinState(this, kEnoPropRxDate, false, true, 8);
  NodSetPinState(this, kEnoPropRxCount, false, true, 10);
  SetCreateTexts("^5% ^4 ^1 ^2", kTextEnoWitnessUnconnected);
  // Equal to the initial save_watchdog_, so leaving summer mode before anything was saved gives
  // the same 600.
  SetWatchDog(600);
}

bool TNodRessIEEOM_SAB05::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIEEOM_TxXXX::GetProperty(index, rec);
}

bool TNodRessIEEOM_SAB05::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIEEOM_TxXXX::SetProperty(index, rec);
}

// Acts only when the pin and the setpoint kind disagree, so create, start and a property change
// can all call it without declaring the pin twice.
void TNodRessIEEOM_SAB05::MatchMeasurePin() {
  TNod* pin = PropertyNode(kEnoPropMeasure);
  if (sp_kind_ && pin == nullptr) {
    NodDeclarePin(this, kEnoPropMeasure, TNodPropIOInAnalog::StaticClass(), kTextEnoPropMeasure, true, true, 6);
  } else if (!sp_kind_ && pin != nullptr) {
    DeleteChild(pin);
  }
}

// A missing pin, or one of another type, reads as 0. The caller needs a separate test to tell an
// absent Measure input from a measured 0.
double TNodRessIEEOM_SAB05::InputValue(int32_t index) const {
  auto* pin = NodCast<TNodPropIOInAnalog>(PropertyNode(index));
  return pin != nullptr ? pin->Value() : 0;
}

bool TNodRessIEEOM_SAB05::InputOn(int32_t index) const {
  auto* pin = NodCast<TNodPropIOInBoolean>(PropertyNode(index));
  return pin != nullptr && pin->Value();
}

void TNodRessIEEOM_SAB05::Changed(TNod* node) {
  if (node != nullptr && node->Parent() == this) {
    const int32_t index = node->PropertyIndex();
    // A new setpoint only asks for an export here. Its value is read from the pin when the next
    // answer is built.
    if (index == kEnoPropValveSetPoint) {
      RequestExport();
      return;
    }
    if (index == kEnoPropSummerMode) {
      if (InputOn(kEnoPropSummerMode)) {
        // The running watchdog must be saved before the summer value replaces it. With 600
        // running, 600 goes to save_watchdog_ and is set again when the input turns off.
        StoreLong(kEnoPropSaveWatchDog, WatchDog(), save_watchdog_);
        SetWatchDog(kEnoSummerWatchDogS);
      } else {
        SetWatchDog(save_watchdog_);
      }
      return;
    }
  }
  TNodRessIEEOM_TxXXX::Changed(node);
}

bool TNodRessIEEOM_SAB05::DecodeTelegram(const TEnOceanTelegram& telegram) {
  TNodRessIEEOM::DecodeTelegram(telegram);
  const TEnOceanValveStatus status = EnOceanValveStatus(telegram.data);
  // The position is written straight to the field, so its output pin has to be told of the change
  // here. The other reported values go through the Store helpers with their property index.
  if (valve_ != status.valve) {
    valve_ = int8_t(status.valve);
    if (TNod* pin = PropertyNode(kEnoPropValve)) pin->NotifyChange();
  }
  SetLowBattery(status.lowBattery);
  StoreBoolean(kEnoPropLowBatt, status.lowBattery, low_batt_);
  StoreBoolean(kEnoPropWindowOpen, status.windowOpen, window_open_);
  StoreBoolean(kEnoPropValveFault, status.valveFault, valve_fault_);
  StoreBoolean(kEnoPropValveTempFault, status.tempFault, temp_fault_);
  // Kept to one decimal, the precision that StatusArgs prints.
  StoreDouble(kEnoPropValveTemp, RoundFloat(1, status.temperature), temp_);
  uint16_t number = 0;
  // The number passes from ImportPending to ImportDone, so the telegram itself completes an
  // import.
  ImportPending(number);
  ImportDone(number);
  return true;
}

int16_t TNodRessIEEOM_SAB05::BuildTelegramData(bool teach_in, uint8_t type_byte, std::array<uint8_t, 5>& out) {
  if (teach_in) {
    // The offset must be settled before the answer leaves, because the gateway session reads it
    // from the same point through TRef::SenderOffset.
    AssignSenderOffset();
    out = {type_byte, kEnOceanValveTeachInAnswer[0], kEnOceanValveTeachInAnswer[1], kEnOceanValveTeachInAnswer[2],
           kEnOceanValveTeachInAnswer[3]};
    return int16_t(ExportChangeNo());
  }
  TEnOceanValveCommand command;
  command.spKind = sp_kind_;
  command.setPoint = InputValue(kEnoPropValveSetPoint);
  // Tells the encoder whether the 0 that InputValue may return is a measurement. Without the pin,
  // DB2 is sent as 255.
  command.hasMeasure = PropertyNode(kEnoPropMeasure) != nullptr;
  command.measure = InputValue(kEnoPropMeasure);
  command.manuPos = uint8_t(manu_pos_);
  command.summerMode = InputOn(kEnoPropSummerMode);
  command.changeOver = InputOn(kEnoPropChangeOver);
  // For a temperature setpoint of 21.0 with 20.0 measured, DB3 is 134 and DB2 is 127. Both use 255
  // steps for 40 degrees, and DB2 counts downwards.
  const std::array<uint8_t, 4> db = EnOceanValveCommandBytes(command);
  out = {type_byte, db[0], db[1], db[2], db[3]};
  return int16_t(ExportChangeNo());
}

void TNodRessIEEOM_SAB05::Cycle() {
  TNodRessIEEOM_TxXXX::Cycle();
  // Works on the change, not the state: seen_low_batt_ follows even when no entry is wanted. A
  // battery that stays low gives one entry, and a new one needs a good report in between.
  if (low_batt_ != seen_low_batt_) {
    if (one_shot_low_batt_ && low_batt_) {
      const uint8_t state = StatusID();
      const bool flagged = state == kRessStateActiveAck || state == kRessStateDisabled || state == kRessStateFault;
      NewJournalEntry(1, Lang(kTextEnoBatteryLow), flagged);
    }
    seen_low_batt_ = low_batt_;
  }
  SetWitnessInput(Fault());
}

// Entry n of tags fills the caret tag n + 1, so tags[4] is the ^5 that opens the default text and
// a position of 40 reads "40%". The legend in SetStatusTags has to keep the same numbering.
void TNodRessIEEOM_SAB05::StatusArgs(TCaretArgs& tags) {
  tags[1] = low_batt_ ? "#" + Lang(kTextEnoLowBattery) + "#" : std::string();
  tags[2] = FloatToTextDec(1, temp_);
  if (manu_pos_ != 0) tags[3] = " (" + Lang(kTextEnoManualText) + ")";
  tags[4] = std::to_string(valve_);
}

void TNodRessIEEOM_SAB05::SetStatusTags(TRessPage& page) {
  TNodRessIEEOM_TxXXX::SetStatusTags(page);
  page.Html.WriteTextRow("^2", Lang(kTextEnoLowBattery));
  page.Html.WriteTextRow("^3", Lang(kTextEnoTemperature));
  page.Html.WriteTextRow("^4", Lang(kTextEnoManualText));
  page.Html.WriteTextRow("^5", Lang(kTextEnoValvePosition));
}

void TNodRessIEEOM_SAB05::HtmlPageSection(TRessPage& page) {
  TNodRessIEEOM_TxXXX::HtmlPageSection(page);
  // The rows below name a property by index alone, so the page must point at this node before they
  // are written.
  page.Html.PageNode = this;
  if (page.Section() == kIESecStatus) {
    page.Html.WriteSectionRowId(kTextEnoValvePosition);
    page.ForcingRowDigital(PropertyNode(kEnoPropManuPos), Lang(kTextEnoForcedClosed), Lang(kTextEnoForcedOpen));
  }
  if (page.Section() == kIESecParameters && page.Installer()) {
    page.Html.WriteSectionRowId(kTextEnoSetPointTitle);
    // The order of the texts is the meaning of sp_kind_: false selects the first, valve position,
    // and true the second, temperature.
    const std::string choices = EnOceanChoices({Lang(kTextEnoValvePosition), Lang(kTextEnoTemperature)}, sp_kind_);
    page.Html.WritePropChoiceRow(Lang(kTextEnoSetPointKind), kEnoPropSPKind, choices, 200);
  }
}

uint32_t TNodRessIEEOM_SAB05::IconId() { return sp_kind_ ? kPicEnoValveTemperature : kPicEnoValvePosition; }

void TNodRessIEEOM_SAB05::HtmlEventSection(TRessPage& page, bool editable) {
  TNodRessIEEOM_TxXXX::HtmlEventSection(page, editable);
  if (!editable) return;
  THTMLBuffer& html = page.Html;
  // The caller's node is put back at the end, so rows it writes afterwards still refer to its own
  // properties.
  TNod* saved = html.PageNode;
  html.PageNode = this;
  html.WritePropRowId(kTextEnoOnLowBattery, kEnoPropOneShotLowBatt);
  html.PageNode = saved;
}

void TNodRessIEEOM_SAB05::HtmlDeviceParams(TRessPage& page) {
  // In summer mode the running watchdog is the summer one and the normal value waits in
  // save_watchdog_, so plain text takes the place of the base class rows.
  if (!InputOn(kEnoPropSummerMode)) {
    TNodRessIEEOM_TxXXX::HtmlDeviceParams(page);
    return;
  }
  page.Html.WriteTextRowId(kTextEnoWatchDogRow,
                           std::to_string(WatchDog()) + " (" + Lang(kTextEnoSummerOn) + ")");
}

void RegisterEnOceanValveClass() { RegisterNodClass(TNodRessIEEOM_SAB05::StaticClass()); }
