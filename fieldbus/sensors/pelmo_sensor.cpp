/*
 * Runs the dialogue between a host and one sensor as a state machine, in which BaseStep either
 * sends a request or reads the answer to the previous one. Requests and answers share one exchange
 * buffer, so only one exchange can be open at a time. Identification comes first: ReadIdentity
 * checks the type and leaves the serial to the derived class, which also handles its own states.
 * Failed exchanges lead to a timed wait and a new identification, with one retry counter shared by
 * the waits and the firmware transfer. The free functions at the end let a host keep a table of
 * such sensors, one a channel.
 */
#include "fieldbus/sensors/pelmo_sensor.h"

#include <cstdio>

#include "fieldbus/sensors/sensor_texts.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessPelmoBasic, TNodRess)

namespace {

using namespace virtual_prop_classes;

constexpr uint8_t kPelmoCmdIdentify = 0;
constexpr uint8_t kCmdWink = 1;
constexpr uint8_t kPelmoCmdFirmware = 5;

// A flash-store name, never a path.
bool PelmoFileNameSound(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name != "." && name != "..";
}

}  // namespace

void TNodRessPelmoBasic::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 0, kIconRess, kTextPelmoSensorBase);
}

// One table serves names, reads, writes and declarations. The first three rows belong to pins that
// Action declares by hand, and the rows from VID to FileUpd are declared from the table. A change
// of Wink in either direction raises wink_request_, which stays set until WinkReply clears it, so
// switching off is sent to the sensor as well.
const TPropTable<TNodRessPelmoBasic>& TNodRessPelmoBasic::Props() {
  using T = TNodRessPelmoBasic;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::Bool(PropByHand(kPelmoPropConnected), &T::connected_).ReadOnly(),
      P::Computed(
           PropByHand(kPelmoPropDateExchange),
           [](T& n, TVODRecord& rec) {
             MakeValueDateText(rec, n.date_exchange_);
             return true;
           },
           [](T& n, int32_t index, const TVODRecord& rec) {
             n.PutDateText(index, rec, n.date_exchange_);
             return true;
           }),
      P::Long(PropByHand(kPelmoPropCountExchange), &T::count_exchange_, 0, kPelmoExchangeCountMax),
      P::Long({kPelmoPropVID, kVLong, kPropFlagsStored, 0}, &T::vid_).Named("VID"),
      P::Small({kPelmoPropNumBoucle, kVSmall, kPropFlagsStored, 0}, &T::channel_, 1, 6)
          .Named("NumBoucle"),
      P::Bool({kPelmoPropWink, kVBool, kPropFlagsStored, 0}, &T::wink_)
          .OnChange([](T& n) { n.wink_request_ = true; })
          .Named("Wink"),
      P::Small({kPelmoPropCycleKind, kVSmall, kPropFlagsStored, 0}, &T::cycle_kind_, 0, 3)
          .Named("CycleKind"),
      P::String({kPelmoPropFileUpd, kVString, kPropFlagsStored, 0}, &T::file_upd_, 255)
          .Named("FileUpd"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessPelmoBasic::Action(int action) {
  switch (action) {
    case kActCreate:
      TNodRess::Action(action);
      NodDeclarePinNamed(this, kPelmoPropConnected, TNodPropIOOutVirtualDigital::StaticClass(),
                         "Connected", true, true, 7);
      NodDeclarePinNamed(this, kPelmoPropDateExchange, TNodPropIOOutVirtualString::StaticClass(),
                         "DateExchange", false, true, 9);
      NodDeclarePinNamed(this, kPelmoPropCountExchange, TNodPropIOOutVirtualAnalog::StaticClass(),
                         "CountExchange", false, true, 11);
      Props().Declare(*this, kPelmoPropVID, kPelmoPropFileUpd);
      vid_ = -1;
      cycle_kind_ = 1;
      type_code_ = PelmoTypeOfClassID(ClassID());
      type_state_ = 0;
      SetActivationTextId(kTextPelmoIfUnconnected);
      return;
    case kActStart:
      TNodRess::Action(action);
      // The type code is not in the property table, so it is derived from the class again at each
      // start and not only at creation.
      type_code_ = PelmoTypeOfClassID(ClassID());
      SetFault(false);
      // Every start begins with an identification, with no open request and no connection carried
      // over from an earlier run.
      state_ = kPelmoStIdentify;
      retry_count_ = 0;
      request_pending_ = false;
      SetConnected(false);
      date_exchange_ = 1;
      return;
    case kActRelease:
      exchange_.clear();
      exchange_.shrink_to_fit();
      firmware_image_.clear();
      TNodRess::Action(action);
      return;
    default:
      TNodRess::Action(action);
      return;
  }
}

TNodName TNodRessPelmoBasic::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

bool TNodRessPelmoBasic::GetProperty(int32_t index, TVODRecord& rec) {
  // A filled result means that the table owns this index, even if the value inside is false.
  // Testing only the inner value would pass a refused property on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessPelmoBasic::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessPelmoBasic::RunStateChanged() {
  if (!Running()) SetConnected(false);
}

void TNodRessPelmoBasic::SetChannel(uint8_t channel) {
  // Channel 0 becomes 1 and channel 9 becomes 6, the same range as the NumBoucle row, since this
  // path writes the field without going through the table.
  int8_t c = int8_t(std::clamp<int>(channel, 1, 6));
  if (c == channel_) return;
  channel_ = c;
  if (TNod* p = PropertyNode(kPelmoPropNumBoucle)) p->NotifyChange();
}

void TNodRessPelmoBasic::SetConnected(bool on) { StoreBoolean(kPelmoPropConnected, on, connected_); }

// This only records the wish. The transfer starts when the state machine reaches kPelmoStFirmware,
// and a withdrawal during it takes effect in FirmwareReply. Withdrawing keeps the file name.
void TNodRessPelmoBasic::RequestFirmware(bool on, std::string_view file) {
  firmware_requested_ = on;
  if (on) firmware_file_ = std::string(file.substr(0, 255));
}

void TNodRessPelmoBasic::Request(uint8_t command, std::string_view payload) {
  // The buffer is emptied before the payload is appended, so the payload must not be a view into
  // the exchange buffer itself.
  exchange_.clear();
  exchange_command_ = command;
  exchange_.append(payload);
  request_pending_ = true;
}

bool TNodRessPelmoBasic::HostAlarm() const {
  // A parent that is not a TNodRess counts as having no alarm.
  const auto* host = NodCast<TNodRess>(Parent());
  return host != nullptr && host->Witness();
}

void TNodRessPelmoBasic::LoseHost() {
  // An unconnected sensor is left alone, with its state, open request and retry count untouched.
  if (!connected_) return;
  SetConnected(false);
  DropRequest();
  retry_count_ = 0;
  state_ = kPelmoStIdentify;
}

void TNodRessPelmoBasic::WaitRetry() {
  // The retry count is not touched here; it rises in BaseStep when the wait runs out.
  SecTimerStart(retry_timer_, kPelmoRetrySecs);
  state_ = kPelmoStWait;
}

void TNodRessPelmoBasic::NoteExchange() {
  date_exchange_ = UTCNow();
  if (TNod* p = PropertyNode(kPelmoPropDateExchange)) p->NotifyChange();
  // The count stops at its maximum instead of wrapping, while the date goes on being updated.
  if (count_exchange_ < kPelmoExchangeCountMax) {
    StoreLong(kPelmoPropCountExchange, count_exchange_ + 1, count_exchange_);
  }
}

// Gives the number of the current slot within the minute. At second 37 that is 37 for kind 1, 7
// for kind 2 (5 s slots) and 3 for kind 3 (10 s slots). The numbers start again at 0 each minute,
// so they can be compared for a change but not for order. Any other kind gives -1.
int TNodRessPelmoBasic::AcquisitionSlot() const {
  const int second = int(UTCNow() % 60);
  switch (cycle_kind_) {
    case 1:
      return second;
    case 2:
      return second / 5;
    case 3:
      return second / 10;
    default:
      return -1;
  }
}

bool TNodRessPelmoBasic::ReadIdentity(std::string_view payload) {
  TPelmoIdentity identity;
  // An answer that cannot be decoded changes nothing: type state, last serial and boot mode keep
  // their earlier values.
  if (!PelmoDecodeIdentity(payload, identity)) return false;
  // Version 0 means boot mode only in an identity of 24 bytes.
  boot_mode_ = payload.size() == 24 && identity.Version == 0;
  // The serial is noted before the type is checked, so it is known for a refused sensor too.
  last_serial_ = identity.Serial;
  // A sensor in boot mode passes with any type key, which is what allows new firmware to be sent
  // to it.
  if (PelmoTypeOfKey(identity.TypeKey) == type_code_ || boot_mode_) {
    type_state_ = 1;
    return AcceptIdentity(identity);
  }
  type_state_ = 2;
  return false;
}

void TNodRessPelmoBasic::BaseStep() {
  switch (state_) {
    case kPelmoStIdentify:
      // The state moves on together with the request, so the answer is read in a later step and
      // never in the one that asked.
      Request(kPelmoCmdIdentify, {});
      state_ = kPelmoStIdentity;
      return;
    case kPelmoStFirmware:
      FirmwareStart();
      return;
    case kPelmoStFirmwareSend:
      FirmwareSend();
      return;
    case kPelmoStFirmwareReply:
      FirmwareReply();
      return;
    case kPelmoStWink:
      Request(kCmdWink, std::string(1, wink_ ? '\x01' : '\x02'));
      state_ = kPelmoStWinkReply;
      return;
    case kPelmoStWinkReply:
      WinkReply();
      return;
    case kPelmoStWait:
      if (!SecTimerDone(retry_timer_)) return;
      state_ = kPelmoStIdentify;
      // With the limit at 2, two waits may run out while the sensor stays connected, and the third
      // drops it. The count then starts again from 0, and the identification goes on being tried.
      if (++retry_count_ > 2) {
        retry_count_ = 0;
        SetConnected(false);
      }
      return;
    default:
      // Identity and idle have no case here, nor do the states of derived classes. A derived class
      // must handle those before calling this step, or the sensor falls back to identification
      // each time.
      state_ = kPelmoStIdentify;
      return;
  }
}

void TNodRessPelmoBasic::WinkReply() {
  uint8_t status = 0;
  // A bad answer leads to a new identification with wink_request_ still set, so the wink is sent
  // again later.
  if (!PelmoReplyHeader(exchange_, true, vid_, status)) {
    state_ = kPelmoStIdentify;
    return;
  }
  // The empty test must come first, as the result byte is read right after it.
  if (status == kPelmoStatusDone && (exchange_.empty() || exchange_[0] != 0)) {
    state_ = kPelmoStIdentify;
    return;
  }
  wink_request_ = false;
  state_ = kPelmoStIdle;
}

// ---- Firmware --------------------------------------------------------------------

void TNodRessPelmoBasic::FirmwareStart() {
  TBuffer file;
  // The order counts: a name holding a path is refused before the store is asked for it, and the
  // store is tested before it is used.
  if (!PelmoFileNameSound(firmware_file_) || Hard() == nullptr || !Hard()->FileRead(firmware_file_, &file)) {
    EndFirmwareUpdate(kPelmoFwFile);
    return;
  }
  // The whole text stays in memory until EndFirmwareUpdate, so the transfer does not depend on the
  // file once it has been read.
  firmware_image_.assign(file.View());
  firmware_position_ = 0;
  std::string first;
  FirmwareNextLine(firmware_image_, firmware_position_, first);
  const std::string_view family = IsCurrentSensor() ? ";OV_" : ";PELMO100";
  uint32_t version = 0;
  // The whole file is checked before anything is sent: a broken file
  // never leaves a sensor half-written.
  if (!FirmwareLineOpens(first, family) || !FirmwareImageSound(firmware_image_)) {
    EndFirmwareUpdate(kPelmoFwFormat);
    return;
  }
  // With "0340" in the file and 0x340 in the sensor nothing is sent. If the field cannot be read
  // as hex, this check is skipped and the transfer goes on.
  if (FirmwareHexField(first, 33, 4, version) && version == firmware_version_) {
    EndFirmwareUpdate(kPelmoFwUpToDate);
    return;
  }
  retry_count_ = 0;
  // Makes the first FirmwareSend send the line already in firmware_line_. Without it that line
  // would be overwritten, because the position already stands behind it.
  resend_line_ = true;
  firmware_line_ = first;
  firmware_result_ = kPelmoFwRunning;
  state_ = kPelmoStFirmwareSend;
}

void TNodRessPelmoBasic::FirmwareSend() {
  if (!resend_line_) {
    // A current sensor in boot mode or below firmware 0x100 gets one line a request; the others
    // get up to four.
    const bool one_line = IsCurrentSensor() && (boot_mode_ || PelmoVersionLevel(firmware_version_) < 0x100);
    firmware_line_.clear();
    std::string line;
    int taken = 0;
    while (taken < (one_line ? 1 : 4) && FirmwareNextLine(firmware_image_, firmware_position_, line)) {
      firmware_line_ += line;
      ++taken;
    }
    if (firmware_line_.size() > 255) firmware_line_.resize(255);
    // Progress follows the text taken from the image, not what the sensor has confirmed: position
    // 120 of 480 shows 25 %.
    firmware_progress_ = firmware_image_.empty()
                             ? 0
                             : double(firmware_position_) * 100.0 / double(firmware_image_.size());
    // With no line left the update is complete, since this point is reached only after the
    // previous request was accepted.
    if (taken == 0) {
      EndFirmwareUpdate(kPelmoFwOk);
      return;
    }
  }
  resend_line_ = false;
  Request(kPelmoCmdFirmware, firmware_line_);
  state_ = kPelmoStFirmwareReply;
}

void TNodRessPelmoBasic::FirmwareReply() {
  // A withdrawn request is looked at before the answer, so the transfer stops between two requests
  // whatever the sensor replied.
  if (!firmware_requested_) {
    EndFirmwareUpdate(kPelmoFwInterrupted);
    return;
  }
  uint8_t status = 0;
  if (PelmoReplyHeader(exchange_, true, vid_, status) && status == kPelmoStatusDone &&
      !exchange_.empty()) {
    switch (uint8_t(exchange_[0])) {
      case 0:
        // An accepted request clears the count, so the limit applies to failures in a row and not
        // to the whole file.
        retry_count_ = 0;
        state_ = kPelmoStFirmwareSend;
        return;
      case 4:
        EndFirmwareUpdate(kPelmoFwFlash);
        return;
      case 5:
        EndFirmwareUpdate(kPelmoFwChecksum);
        return;
      default:
        break;
    }
  }
  // Silence, a wrong header and an unlisted result code all arrive here. The first two failures
  // send the text again and the third ends the update; codes 4 and 5 end it at once.
  if (++retry_count_ > 2) {
    EndFirmwareUpdate(kPelmoFwCommunication);
    return;
  }
  // The position has already moved past these lines, so without this flag the next send would
  // leave them out.
  resend_line_ = true;
  state_ = kPelmoStFirmwareSend;
}

void TNodRessPelmoBasic::EndFirmwareUpdate(uint8_t result) {
  firmware_image_.clear();
  firmware_image_.shrink_to_fit();
  firmware_result_ = result;
  firmware_progress_ = 0;
  // Clearing the request keeps the idle state from starting the same update again.
  firmware_requested_ = false;
  if (result == kPelmoFwOk) {
    // Identified again on its new firmware.
    retry_count_ = 0;
    // After a successful update the sensor is given the retry delay before it is asked who it is;
    // other results go straight back to idle.
    WaitRetry();
    return;
  }
  state_ = kPelmoStIdle;
}

void TNodRessPelmoBasic::PageShown() {
  if (state_ == 8 || state_ == kPelmoStWait || state_ == 19) firmware_result_ = kPelmoFwNone;
}

// ---- Value text --------------------------------------------------------------------------

std::string TNodRessPelmoBasic::Remark() {
  if (connected_) {
    switch (firmware_result_) {
      case kPelmoFwNone:
        return boot_mode_ ? Lang(kTextPelmoNeedsUpdate) : std::string();
      case kPelmoFwRunning: {
        return Lang(kTextPelmoFwRunning) + "... " + PelmoPercentText(firmware_progress_) + "%";
      }
      case kPelmoFwOk:
        return Lang(kTextPelmoFwOk);
      case kPelmoFwInterrupted:
        return Lang(kTextPelmoFwInterrupted);
      case kPelmoFwUpToDate:
        return Lang(kTextPelmoUpToDate);
      default: {
        static constexpr uint32_t kErrors[] = {kTextPelmoFwCommunication, kTextPelmoInd4,
                                               kTextPelmoFwChecksum,      kTextPelmoFwFile,
                                               kTextPelmoFwFormat,        kTextPelmoFwMemory};
        // The error codes 5 to 10 index the table from 0, so code 7 gives entry 2, the checksum
        // text. The order of the table must follow the codes, and the clamp keeps any other value
        // inside it.
        const size_t i = size_t(std::clamp<int>(firmware_result_, 5, 10) - 5);
        return Lang(kTextPelmoError) + ": " + Lang(kErrors[i]);
      }
    }
  }
  // A type mismatch takes precedence over a serial mismatch, and both show only while the sensor
  // is unconnected.
  if (type_state_ == 2) return Lang(kTextPelmoTypeMismatch);
  if (serial_state_ == 2) return Lang(kTextPelmoVidMismatch);
  return {};
}

std::string TNodRessPelmoBasic::ValueText() {
  std::string text = LinkStateText();
  const std::string remark = Remark();
  if (!remark.empty()) text += " (" + remark + ")";
  return text;
}

// ---- Host routines ---------------------------------------------------------------------------

void PelmoFindChannelSensors(TNod& host, int slot_count, TPelmoSlots& slots) {
  // The table is rebuilt from the children's names, "Pelmo1" upwards. A child of another class
  // under such a name counts as an empty slot.
  slots = {};
  for (int i = 1; i <= slot_count; ++i) {
    auto* s = NodCast<TNodRessPelmoBasic>(host.ChildByName("Pelmo" + std::to_string(i)));
    slots.At(i) = s;
    if (s != nullptr) ++slots.Count;
  }
}

void PelmoSetChannelSensor(TNod& host, int slot, uint8_t type, int slot_count, TPelmoSlots& slots) {
  if (slot < 1 || slot > slot_count) return;
  // This is a reference into the table, so freeing and creating below change the slot itself, and
  // the pointer is cleared as soon as its sensor is deleted.
  TNodRessPelmoBasic*& current = slots.At(slot);
  auto free_current = [&]() {
    if (current == nullptr) return;
    host.DeleteChild(current);
    current = nullptr;
    if (slots.Count > 0) --slots.Count;
  };
  // Type 0 empties the slot even if its sensor is connected. Another type replaces only an
  // unconnected sensor; a connected one stays, and the creation below is skipped because the slot
  // is still taken.
  if (type == 0) {
    free_current();
  } else if (current != nullptr && !current->Connected() && current->TypeCode() != type) {
    free_current();
  }
  if (type != 0 && current == nullptr) {
    const TNodClass& cls = NodClassByID(PelmoClassIDOfType(type));
    const std::string name = "Pelmo" + std::to_string(slot);
    // A child of this name that the table does not hold is removed first, so that the new sensor
    // can take the name.
    if (TNod* other = host.ChildByName(name)) host.DeleteChild(other);
    if (cls.InheritsFrom(TNodRessPelmoBasic::StaticClass())) {
      auto* made = NodCast<TNodRessPelmoBasic>(host.AddFixedChild(cls, name, host.State() == kNodRunning, slot));
      if (made != nullptr) {
        current = made;
        ++slots.Count;
        made->SetChannel(uint8_t(slot));
      }
    }
  }
  // Going from the last slot to the first and moving each to the front gives rising order: 3, then
  // 2 3, then 1 2 3.
  for (int i = slot_count; i >= 1; --i) {
    if (slots.At(i) != nullptr) slots.At(i)->MoveAmongSiblings(0);
  }
}

bool PelmoAnyUpdating(const TPelmoSlots& slots, int slot_count) {
  // The second bound keeps the index within six entries even if a larger slot count is passed.
  for (int i = 0; i < slot_count && i < 6; ++i) {
    if (slots.Sensors[size_t(i)] != nullptr && slots.Sensors[size_t(i)]->FirmwareRequested()) return true;
  }
  return false;
}

std::string PelmoUpdateList(const TPelmoSlots& slots, int slot_count) {
  std::string list;
  for (int i = 0; i < slot_count && i < 6; ++i) {
    const TNodRessPelmoBasic* s = slots.Sensors[size_t(i)];
    if (s != nullptr && s->FirmwareRequested()) {
      list += PelmoPercentText(s->FirmwareProgress()) + "% ";
    } else {
      // An empty or idle slot still takes a place, so the position in the list tells the channel:
      // "12,5% -- " is channel 1 updating and channel 2 not.
      list += "-- ";
    }
  }
  return list;
}

// Fields are counted from 1: in "a|b|c", field 2 starts at index 2 and ends before the bar at 3,
// giving "b". A number beyond the last field gives an empty text.
std::string PelmoTextField(uint32_t id, int n) {
  const std::string all = Lang(id);
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    start = all.find('|', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  // For the last field no bar is found and the length becomes very large, which substr cuts to the
  // end of the text.
  return all.substr(start, all.find('|', start) - start);
}

std::string PelmoPercentText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string out = text;
  for (char& c : out) {
    // The point becomes a decimal comma, so 12.34 is shown as "12,3".
    if (c == '.') c = ',';
  }
  return out;
}

void RegisterPelmoSensorClasses() { RegisterNodClass(TNodRessPelmoBasic::StaticClass()); }
