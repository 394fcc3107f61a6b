/*
 * Keeps a station's seven appointment records and moves them through proposal, export,
 * acknowledgement and read-back. A proposal fills ToMake and asks for an export; the
 * acknowledgement judges Schedule, moves ToMake into it and starts a chain of imports in which
 * index_ tells what each incoming value is. Apart from the clearing at start, records change
 * through SetRecord, which notifies when the content differs. The verdict sits in broken_, which
 * Cycle passes on to the witness.
 */
#include "remote/core/quorv_appointment.h"

#include <algorithm>
#include <cstdlib>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/date_formats.h"
#include "remote/core/ie_import_text.h"
#include "remote/core/quorv_site.h"
#include "remote/core/quorv_texts.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_ids.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEQuorVAppointment, TNodRessImportExport_)

namespace {

// Highest status an import may store: the largest number the uint8_t cast in StoreImportValue
// keeps.
constexpr int32_t kImportStatusMax = 255;
constexpr size_t kCaptionMax = 63;
// Records by property index: 51 Schedule, 52 ToMake, 53..57 APT0..APT4.
constexpr size_t Slot(int32_t index) {
  // 51 gives 0, 52 gives 1 and 57 gives 6. The index is not checked here, and one below 51 would
  // wrap to a huge subscript, so callers test the range first or pass fixed indexes.
  return size_t(index - kQuorVAptPropSchedule);
}

// The appointment's date as the pages and events show it.
std::string DateText(const TQuorVAppointment& a) {
  return FormatSecs(a.Date, kShownDateFormat) + " UTC" + (a.SMS ? " (SMS)" : "");
}

}  // namespace

uint32_t QuorVStatusTextId(int32_t status) {
  // Codes 1 and 2 share a text and are the two that RecomputeBroken accepts. A code without a
  // case, such as 7 or a clamped 255, gets the general error text.
  switch (status) {
    case 0:
      return kTextQuorVStatusNone;
    case 1:
    case 2:
      return kTextQuorVStatusRecorded;
    case 3:
      return kTextQuorVStatusListenDone;
    case 4:
      return kTextQuorVStatusSending;
    case 5:
      return kTextQuorVStatusSent;
    case 6:
      return kTextQuorVStatusToMake;
    case 16:
    case 17:
    case 18:
      return kTextQuorVStatusSendError;
    default:
      return kTextQuorVStatusError;
  }
}

void TNodRessIEQuorVAppointment::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessIEQuorVAppointment, kIconIEPoint,
                kTextQuorVAppointmentLabel);
}

bool TNodRessIEQuorVAppointment::WriteRecord(TNodRessIEQuorVAppointment& point, int32_t index,
                                             const TVODRecord& rec) {
  TQuorVAppointment a;
  // True selects the long form, the one GetProperty hands out; StoreImportValue passes false for
  // the station's short form.
  QuorVReadAppointment(ValueAsText(rec), true, a);
  point.SetRecord(index, a);
  return true;
}

const TPropTable<TNodRessIEQuorVAppointment>& TNodRessIEQuorVAppointment::Props() {
  using T = TNodRessIEQuorVAppointment;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  constexpr uint8_t kFlags = kPropFlagsStored;
  // Hold and the seven records have no row, so the table finds nothing for 50 to 57 and the
  // callers' own branches deal with those.
  static constexpr P::Row kRows[] = {
      P::Bool({kQuorVAptPropEventOnAck, kVBool, kFlags, 0}, &T::event_on_ack_).Named("EventOnAck"),
      P::Bool({kQuorVAptPropEventOnLost, kVBool, kFlags, 0}, &T::event_on_lost_)
          .Named("EventOnLost"),
      P::Long({kQuorVAptPropCptAck, kVLong, kFlags, 0}, &T::cpt_ack_, 0, kIECountMax)
          .Named("CptAck"),
      P::Long({kQuorVAptPropCptLost, kVLong, kFlags, 0}, &T::cpt_lost_, 0, kIECountMax)
          .Named("CptLost"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

namespace {
// In Slot order, because PropertyName and Action both pick the name by Slot(index). A record added
// or moved in records_ must be added or moved here too.
constexpr const char* kRecordNames[] = {"Schedule", "ToMake", "APT0", "APT1",
                                        "APT2",     "APT3",   "APT4"};
}  // namespace

TNodName TNodRessIEQuorVAppointment::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  if (index == kQuorVAptPropHold) return TNodName("Hold");
  if (index >= kQuorVAptPropSchedule && index <= kQuorVAptPropAPT4)
    return TNodName(kRecordNames[Slot(index)]);
  return TNodRessImportExport_::PropertyName(index);
}

bool TNodRessIEQuorVAppointment::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table does not know the index and the search goes on; a filled one
  // ends it, even when it holds false.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  if (index >= kQuorVAptPropSchedule && index <= kQuorVAptPropAPT4) {
    MakeValueString(rec, QuorVLongForm(records_[Slot(index)]));
    return true;
  }
  return TNodRessImportExport_::GetProperty(index, rec);
}

bool TNodRessIEQuorVAppointment::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  if (index >= kQuorVAptPropSchedule && index <= kQuorVAptPropAPT4)
    return WriteRecord(*this, index, rec);
  return TNodRessImportExport_::SetProperty(index, rec);
}

void TNodRessIEQuorVAppointment::Action(int action) {
  if (action == kActCreate) {
    // The options and flags are set before the base class handles the creation, the properties and
    // pins declared after it.
    SetOptions(uint16_t(Options() | kRessOptCaptionReadOnly | kRessOptNoWitnessDelays |
                        kRessOptGroupCommands));
    SetPointFlags(uint8_t(PointFlags() | kIEPointNoInLink | kIEPointKeep));
    SetPageFlags(
        uint8_t(PageFlags() | kIEPageNoModeBlock | kIEPageNoAddress | kIEPageNoStatusFormat));
    SetActivationTextId(kTextQuorVAppointmentWitness);
  }
  TNodRessImportExport_::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    NodDeclarePinNamed(this, kQuorVAptPropHold, TNodPropIOInBoolean::StaticClass(), "Hold", false,
                       true, 6);
    // The last argument grows by 2 per record: 6 for Schedule, 8 for ToMake, up to 18 for APT4.
    for (int32_t index = kQuorVAptPropSchedule; index <= kQuorVAptPropAPT4; ++index) {
      NodDeclarePinNamed(this, index, TNodPropIOOutVirtualString::StaticClass(),
                         kRecordNames[Slot(index)], false, true,
                         int16_t(6 + 2 * (index - kQuorVAptPropSchedule)));
    }
    NodSetPinState(this, kRessPropFault, false, false, 12);
    NodSetPinState(this, kRessPropSynchro, false, true, 4);
  } else if (action == kActStart) {
    // A proposal still waiting for its acknowledgement does not survive a start. The slot is
    // cleared directly, without the notification SetRecord would send.
    records_[Slot(kQuorVAptPropToMake)].Clear();
    RecomputeBroken();
    SetWitnessInput(broken_);
  }
}

bool TNodRessIEQuorVAppointment::Hold() const {
  TNod* pin = PropertyNode(kQuorVAptPropHold);
  // A missing pin counts as Hold off. The test against this keeps the point's own boolean value
  // from being read as Hold.
  return pin != nullptr && pin != this && pin->AsBoolean();
}

std::string TNodRessIEQuorVAppointment::GetCaption() const {
  auto* site = NodCast<TNodRessIESiteQuorV>(AncestorOfClass(TNodRessIESiteQuorV::StaticClass()));
  // Outside a site there is no caption to build on, so the point shows its own name, cut to 63.
  if (site == nullptr) return Cut(GetName().View(), kCaptionMax);
  const std::string caption = site->GetCaption();
  if (caption.empty()) return Lang(kTextQuorVAppointmentSection);
  return Lang(kTextQuorVAppointmentOf) + " \"" + caption + "\"";
}

void TNodRessIEQuorVAppointment::Cycle() {
  TNodRessImportExport_::Cycle();
  // Passes on the stored verdict without judging again. An appointment whose time goes by
  // therefore stays unbroken until the next recomputation or AppointmentLost.
  SetWitnessInput(broken_);
}

void TNodRessIEQuorVAppointment::RecomputeBroken() {
  const TQuorVAppointment& c = Current();
  // With status 1 and no SMS, an appointment at 1000 is unbroken at 999 and broken at 1000.
  broken_ = UTCNow() >= c.Date || c.SMS || (c.Status != 1 && c.Status != 2);
}

void TNodRessIEQuorVAppointment::SetRecord(int32_t index, const TQuorVAppointment& a) {
  TQuorVAppointment& slot = records_[Slot(index)];
  // Writing equal content stops here, so children are not told of a change that did not happen.
  if (slot == a) return;
  slot = a;
  NotifyChildChange(index);
}

std::string TNodRessIEQuorVAppointment::ImportAddressText() const {
  if (index_ == kQuorVAptPropToMake) return std::string(kCmdAddress);
  if (index_ >= kQuorVAptPropAPT0 && index_ <= kQuorVAptPropAPT4)
    return ":Appoint.APT" + std::to_string(index_ - kQuorVAptPropAPT0);
  return {};
}

TIEValue TNodRessIEQuorVAppointment::WireValue(bool exported) {
  // The value views the text, which the caller reads at once.
  wire_text_ = QuorVShortForm(exported ? ToMake() : Current());
  return TIEValue::Text(wire_text_);
}

void TNodRessIEQuorVAppointment::RequestImport() {
  // Each request made through this override restarts the series: with index_ at 55, it goes back
  // to 53.
  index_ = kQuorVAptPropAPT0;
  TNodRessImportExport_::RequestImport();
}

bool TNodRessIEQuorVAppointment::StoreImportValue(const TIEValue& value, uint16_t number) {
  // A number the base class does not accept stores nothing and leaves index_ where it was.
  if (!ImportDone(number)) return false;
  const std::string text = ImportText(value);
  if (index_ == kQuorVAptPropToMake) {
    // Works on a copy, because Current() refers to the slot itself; changed in place, SetRecord
    // would find no difference and send no notification.
    TQuorVAppointment current = Current();
    // "300" is stored as 255 and "-1" as 0.
    current.Status = uint8_t(std::clamp(TextToIntLoose(text), 0, kImportStatusMax));
    SetRecord(kQuorVAptPropSchedule, current);
    // The status was the first reading after an acknowledgement; this goes on to the five station
    // records.
    RequestImport();
    RecomputeBroken();
    return true;
  }
  // Reached with index_ at 0 before the first request or at 58 after the last record: the value is
  // taken as handled and dropped.
  if (index_ < kQuorVAptPropAPT0 || index_ > kQuorVAptPropAPT4) return true;
  TQuorVAppointment a;
  QuorVReadAppointment(text, false, a);
  // An empty record gets no time stamp, so reading it empty again does not count as a change.
  if (!a.Empty()) a.Updated = UTCNow();
  SetRecord(index_, a);
  ++index_;
  // Calls the base version on purpose: this class's own would set index_ back to 53 and the series
  // would never end. After APT4 index_ is 58 and no request follows.
  if (index_ <= kQuorVAptPropAPT4) TNodRessImportExport_::RequestImport();
  return true;
}

bool TNodRessIEQuorVAppointment::ExportDone(uint16_t number) {
  if (!TNodRessImportExport_::ExportDone(number)) return false;
  const TQuorVAppointment previous = Current();
  // For an appointment at 10000, an acknowledgement at 9701 or 10299 meets it, one at 10300 does
  // not. The 64-bit subtraction cannot overflow.
  if (!previous.Empty() && std::abs(int64_t(UTCNow()) - previous.Date) < kQuorVMeetWindowSecs) {
    TVODRecord rec;
    MakeValueLong(rec, IEIncCounter(cpt_ack_));
    // Goes through SetProperty, the path of an outside write, where the table gives the counter
    // its range of 0 to kIECountMax.
    SetProperty(kQuorVAptPropCptAck, rec);
    broken_ = false;
    if (event_on_ack_) AppointmentEvent(kTextQuorVEventMet, previous);
  }
  TQuorVAppointment next = ToMake();
  next.Status = kQuorVStatusRecorded;
  // If ToMake held no appointment, this removes the status just written, so that Schedule does not
  // keep a bare status 1.
  if (next.Empty()) next.Clear();
  SetRecord(kQuorVAptPropSchedule, next);
  SetRecord(kQuorVAptPropToMake, TQuorVAppointment{});
  RequestImport();
  // Must follow RequestImport, which leaves index_ at 53; set earlier, it would be lost and the
  // command status not read.
  index_ = kQuorVAptPropToMake;
  return true;
}

bool TNodRessIEQuorVAppointment::SetNextAppointment(int32_t date, uint8_t priority, bool sms,
                                                    std::string_view phone, std::string_view label,
                                                    uint8_t duration) {
  const int64_t ahead = int64_t(date) - UTCNow();
  // A date equal to now is refused, as is one exactly 3456000 s ahead; 3455999 passes. A refusal
  // leaves ToMake and the exchange untouched.
  if (ahead <= 0 || ahead >= kQuorVAheadMaxSecs || label.empty() || Hold()) return false;
  TQuorVAppointment a;
  a.Date = date;
  // Priority and duration above their maximum are lowered to it, and long texts are cut, rather
  // than refusing the proposal.
  a.Priority = std::min<uint8_t>(priority, kQuorVPriorityMax);
  a.Duration = std::min<uint8_t>(duration, kQuorVDurationMax);
  a.Label = Cut(label, kQuorVLabelMax);
  a.Phone = Cut(phone, kQuorVPhoneMax);
  a.Status = kQuorVStatusToMake;
  a.SMS = sms;
  SetRecord(kQuorVAptPropToMake, a);
  RequestExport();
  RequestImport();
  return true;
}

void TNodRessIEQuorVAppointment::AppointmentLost() {
  broken_ = true;
  TVODRecord rec;
  MakeValueLong(rec, IEIncCounter(cpt_lost_));
  SetProperty(kQuorVAptPropCptLost, rec);
  // The event must come before the clearing, since Current() refers to the slot emptied next. The
  // loss is counted even without a current appointment.
  if (!Current().Empty() && event_on_lost_) AppointmentEvent(kTextQuorVEventLost, Current());
  SetRecord(kQuorVAptPropSchedule, TQuorVAppointment{});
  SetRecord(kQuorVAptPropToMake, TQuorVAppointment{});
}

void TNodRessIEQuorVAppointment::AcknowledgeExport() {
  // Passing the current export number sends an SMS appointment through the same steps as a
  // station's answer, including the judging of the previous one.
  ExportDone(ExportChangeNo());
}

void TNodRessIEQuorVAppointment::ResetAppointments() {
  for (int32_t index = kQuorVAptPropSchedule; index <= kQuorVAptPropAPT4; ++index)
    SetRecord(index, TQuorVAppointment{});
  TVODRecord zero;
  MakeValueLong(zero, 0);
  SetProperty(kQuorVAptPropCptAck, zero);
  SetProperty(kQuorVAptPropCptLost, zero);
  ResetStatus();
  // Comes last because it judges the Schedule record, which must already be empty.
  RecomputeBroken();
}

void TNodRessIEQuorVAppointment::AppointmentEvent(uint32_t text_id, const TQuorVAppointment& a) {
  JournalEvent(1, 1, Lang(text_id) + ": " + DateText(a), 0, true);
}

std::string TNodRessIEQuorVAppointment::ValueText() {
  const TQuorVAppointment& c = Current();
  if (c.Empty()) return Lang(kTextQuorVStatusNone);
  return Lang(broken_ ? kTextQuorVBroken : kTextQuorVKept) + ", " + Lang(kTextQuorVNext) + ": " +
         DateText(c);
}

std::string TNodRessIEQuorVAppointment::ValueText16() {
  const std::string text = StrRemoveAccents(Lang(broken_ ? kTextQuorVFault : kTextQuorVNormal));
  // Cut, then padded: a text of 6 letters gets 10 pad characters, and a longer one loses its end.
  return StrPadRight(Cut(text, 16), 16);
}

void TNodRessIEQuorVAppointment::DefaultPageSize(int& width, int& height) {
  // The base class fills in both sizes; its height is kept and only the width replaced.
  TNodRessImportExport_::DefaultPageSize(width, height);
  width = 835;
}
