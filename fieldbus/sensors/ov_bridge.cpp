/*
 * Shares one connection between the sensors on a hub's channels and the hub's own exchanges. Cycle
 * chooses one exchange at a time and prepares its request line; SessionEvent, called by the
 * connection, sends the line and collects the answer up to a carriage return. The two meet in
 * send_pending_ and await_reply_: the cycle raises the first, and the session clears both once the
 * answer lies in the buffer that RequestBuffer picks. The hub's own exchanges identify it, scan
 * its channels and write its firmware line by line; they get their turn when the walk over the
 * slots wraps.
 */
#include "fieldbus/sensors/ov_bridge.h"

#include "fieldbus/sensors/sensor_texts.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "links/core/net_node.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessOVBridge, TNodRess)

namespace {

using namespace virtual_prop_classes;

constexpr uint8_t kCmdIdentify = 0;
constexpr uint8_t kCmdFirmware = 5;
constexpr std::string_view kHubFirmwareOpening = ":2700000A427269646765";

// Accepts a bare file name only: "a/b", "a\b", "." and ".." are refused, so the name cannot point
// to another directory.
bool FileNameSound(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name != "." && name != "..";
}

}  // namespace

void TNodRessOVBridge::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 146, kIconRess, kTextPelmoHub);
}

const TPropTable<TNodRessOVBridge>& TNodRessOVBridge::Props() {
  using T = TNodRessOVBridge;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::Bool(PropByHand(kHubPropConnected), &T::connected_).ReadOnly(),
      P::String({kHubPropFileUpd, kVString, kPropFlagsStored, 0}, &T::file_upd_, 255).Named("FileUpd"),
      P::String({kHubPropFileUpdCpt, kVString, kPropFlagsStored, 0}, &T::file_upd_cpt_, 255)
          .Named("FileUpdCpt"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessOVBridge::Action(int action) {
  switch (action) {
    case kActCreate:
      TNodRess::Action(action);
      DeclareNamedChild(kHubPropConnexion, TNodAliasConnexion::StaticClass(), kPropFlagsStored,
                        "Connexion");
      NodDeclarePinNamed(this, kHubPropConnected, TNodPropIOOutVirtualDigital::StaticClass(),
                         "Connected", true, true, 10);
      // Only the two file names are declared from the table; the connected state was declared just
      // above as a pin.
      Props().Declare(*this, kHubPropFileUpd, kHubPropFileUpdCpt);
      SetActivationTextId(kTextPelmoIfUnconnected);
      SetWitnessInput(false);
      connexion_ = NodCast<TNodAliasConnexion>(PropertyNode(kHubPropConnexion));
      if (connexion_ != nullptr) connexion_->SetEventHandler({&TNodRessOVBridge::ConnexionEvent, this});
      current_slot_ = 0;
      return;
    case kActStart:
      TNodRess::Action(action);
      // The alias is looked up and hooked again at start, so the pointer and the handler match the
      // child present now and not the one found at creation.
      connexion_ = NodCast<TNodAliasConnexion>(PropertyNode(kHubPropConnexion));
      if (connexion_ != nullptr) connexion_->SetEventHandler({&TNodRessOVBridge::ConnexionEvent, this});
      link_state_ = kHubLinkFree;
      // Every sensor class: a room sensor made by a search is found again.
      PelmoFindChannelSensors(*this, kHubSlots, slots_);
      return;
    case kActRelease:
      // The alias (a child) is released first and takes its handler away.
      connexion_ = nullptr;
      TNodRess::Action(action);
      return;
    default:
      TNodRess::Action(action);
      return;
  }
}

TNodName TNodRessOVBridge::PropertyName(int32_t index) const {
  // The connection alias is a child and has no row in the table, so its name is given by hand.
  if (index == kHubPropConnexion) return TNodName("Connexion");
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

bool TNodRessOVBridge::GetProperty(int32_t index, TVODRecord& rec) {
  // An engaged result means the table owns the index, even if the value inside is false; only an
  // index it does not know goes on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessOVBridge::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessOVBridge::Changed(TNod* node) {
  TNodRess::Changed(node);
  if (node != nullptr && node == PropertyNode(kHubPropConnected)) {
    SetWitnessInput(!connected_ && Running());
    // Losing the connection also ends a scan; ScanStep sees the cleared flag and winds it down.
    if (!connected_) scan_running_ = false;
  }
}

// Clears the slot before the base class goes on, so that no slot keeps a pointer to a removed
// sensor. An exchange under way for it then finds a null slot in SensorStep.
void TNodRessOVBridge::ChildRemoved(TNod* child) {
  for (TNodRessPelmoBasic*& s : slots_.Sensors) {
    if (s == child) {
      s = nullptr;
      if (slots_.Count > 0) --slots_.Count;
    }
  }
  TNodRess::ChildRemoved(child);
}

void TNodRessOVBridge::IconRecord(TRessIconRecord& out) {
  TNodRess::IconRecord(out);
  out.LabelId = kTextPelmoHub;
}

void TNodRessOVBridge::RunStateChanged() {
  if (Running()) return;
  // Stopping forgets the connection and both retry progress and state, so the next run begins by
  // identifying the hub.
  SetConnected(false);
  own_state_ = kHubOwnIdentify;
  own_retry_count_ = 0;
}

void TNodRessOVBridge::SetConnected(bool on) { StoreBoolean(kHubPropConnected, on, connected_); }

bool TNodRessOVBridge::LinkUsable() const {
  TNodConnexion* cnx = connexion_ != nullptr ? connexion_->Connexion() : nullptr;
  return cnx != nullptr && cnx->Status() == kNetRun;
}

// Slot 0 stands for the hub itself. Null means the sensor left its slot during the exchange;
// callers then drop the bytes.
std::string* TNodRessOVBridge::RequestBuffer() {
  if (request_slot_ == 0) return &own_buffer_;
  TNodRessPelmoBasic* s = slots_.At(request_slot_);
  return s != nullptr ? &s->ExchangeBuffer() : nullptr;
}

// ---- Session -------------------------------------------------------------------------

void TNodRessOVBridge::ConnexionEvent(void* data, TNodConnexion*, TNetSocket*,
                                      TSocketEventRecord& record, int kind) {
  // The data pointer is the node itself, as given with the handler in Action.
  if (auto* self = static_cast<TNodRessOVBridge*>(data)) self->SessionEvent(record, kind);
}

void TNodRessOVBridge::SessionEvent(TSocketEventRecord& record, int kind) {
  switch (kind) {
    case kCnxEventClosed:
      // A request out there times out at the next cycle.
      reply_timer_ = 0;
      return;
    case kCnxEventAttached:
      record.Raw = true;
      // A fresh link may lead to another hub, so it has to identify itself again before new
      // sensors are served.
      own_state_ = kHubOwnIdentify;
      own_retry_count_ = 0;
      return;
    case kCnxEventTerminal:
      break;
    default:
      return;
  }
  TBuffer* rx = record.Received;
  // Bytes count as an answer only after a request has gone out; this branch returns, so nothing is
  // sent in the same event.
  if (await_reply_ && rx != nullptr && rx->Count() != 0) {
    TakeAnswerBytes(rx->View());
    rx->Clear();
    return;
  }
  // await_reply_ keeps the line from being sent again at each later event while its answer is
  // outstanding.
  if (!send_pending_ || await_reply_) return;
  // Bytes that came in before the request are thrown away, or they would be read as the start of
  // its answer.
  if (rx != nullptr) rx->Clear();
  // Without a transmit buffer the flags stay as they are, so the next terminal event tries again.
  if (record.Transmit == nullptr) return;
  record.Transmit->AppendStr(request_line_);
  await_reply_ = true;
  answer_line_.clear();
  // A sensor's buffer held the request's payload until now; Serve has already copied that into
  // request_line_, so the buffer is free for the reply.
  if (std::string* buffer = RequestBuffer()) buffer->clear();
}

// Collects an answer that may come in pieces: "AB" and then "CD\rX" make the line "ABCD", and what
// follows the carriage return is dropped. Without a carriage return the whole piece is added and
// the exchange stays open.
void TNodRessOVBridge::TakeAnswerBytes(std::string_view bytes) {
  const size_t cr = bytes.find('\r');
  answer_line_.append(bytes.substr(0, cr));
  const bool too_long = answer_line_.size() > kHubLineMax;
  if (cr == std::string_view::npos && !too_long) return;
  // A line that never ends is a failed exchange, not a growing buffer.
  std::string reply;
  // An overlong line leaves the reply empty, yet it is still handed over and the exchange ends, so
  // the cycle need not wait for the timer.
  if (!too_long) HubAnswerToReply(answer_line_, request_channel_, reply);
  if (std::string* buffer = RequestBuffer()) *buffer = std::move(reply);
  answer_line_.clear();
  send_pending_ = false;
  await_reply_ = false;
}

// ---- Cycle ------------------------------------------------------------------------------

void TNodRessOVBridge::Cycle() {
  // link_state_ says who holds the link. Only one step runs per cycle, and a new exchange begins
  // only from the free or own state.
  switch (link_state_) {
    case kHubLinkSensor:
      SensorStep();
      break;
    case kHubLinkOwn:
      OwnStep();
      break;
    default:
      FreeStep();
      break;
  }
  SetWitnessInput(!connected_ && Running());
}

// Looks for the next exchange. current_slot_ survives between cycles, so the search resumes after
// the slot served last and a busy sensor cannot starve the others.
void TNodRessOVBridge::FreeStep() {
  if (!LinkUsable()) {
    if (connected_) {
      SetConnected(false);
      failure_count_ = 0;
      own_state_ = kHubOwnIdentify;
    }
    return;
  }
  for (int step = 0; step < kHubSlots; ++step) {
    if (++current_slot_ > kHubSlots) {
      current_slot_ = 1;
      // Own work is taken up when the walk passes the last slot. Setting the slot to 0 makes the
      // walk start again at slot 1 afterwards.
      if (own_state_ != kHubOwnNone) {
        request_slot_ = 0;
        current_slot_ = 0;
        request_channel_ = 0;
        link_state_ = kHubLinkOwn;
        return;
      }
      // There is no return here: the search goes on from slot 1, and a waiting sensor takes the
      // link through Serve. own_state_ then keeps the scan due for the next wrap.
      if (scan_running_) {
        own_state_ = kHubOwnScan;
        link_state_ = kHubLinkOwn;
      }
    }
    TNodRessPelmoBasic* s = slots_.At(current_slot_);
    // Until the hub is identified, only sensors that are still connected are served; the others
    // wait.
    if (s == nullptr || (!connected_ && !s->Connected())) continue;
    if (s->Running() && s->RequestPending()) {
      Serve(current_slot_, *s);
      return;
    }
  }
}

// Settles a sensor whose serial was last seen on another one by exchanging their channels. If this
// sensor on channel 2 has VID 500 and the one on channel 5 has last serial 500, they end on 5 and
// 2. The state is cleared with or without a match, so the search is not repeated for each request.
void TNodRessOVBridge::SwapChannels(TNodRessPelmoBasic& sensor) {
  if (sensor.SerialState() == 0) return;
  for (TNodRessPelmoBasic* other : slots_.Sensors) {
    if (other == nullptr || other == &sensor || int32_t(other->LastSerial()) != sensor.VID()) continue;
    const uint8_t mine = sensor.Channel();
    sensor.SetChannel(other->Channel());
    other->SetChannel(mine);
    if (sensor.SerialState() == 1) {
      sensor.SetVID(-1);
      sensor.SetLastSerial(uint32_t(-1));
    }
    break;
  }
  sensor.SetSerialState(0);
}

void TNodRessOVBridge::Serve(int slot, TNodRessPelmoBasic& sensor) {
  // Must come first, since it can change both the channel and the VID that go into the request
  // line.
  SwapChannels(sensor);
  request_channel_ = sensor.Channel();
  request_line_ = HubRequestLine(request_channel_, sensor.VID(), sensor.ExchangeCommand(),
                                 sensor.ExchangeBuffer());
  // The slot is kept, not the sensor's address, so a sensor removed meanwhile is noticed as an
  // empty slot.
  request_slot_ = slot;
  send_pending_ = true;
  await_reply_ = false;
  link_state_ = kHubLinkSensor;
  // The timer covers the wait for a chance to send as well as the wait for the answer.
  SecTimerStart(reply_timer_, kHubReplySecs);
}

void TNodRessOVBridge::SensorStep() {
  TNodRessPelmoBasic* s = slots_.At(request_slot_);
  if (s == nullptr) {
    send_pending_ = false;
    await_reply_ = false;
    link_state_ = kHubLinkFree;
    return;
  }
  if (SecTimerDone(reply_timer_)) {
    send_pending_ = false;
    await_reply_ = false;
    link_state_ = kHubLinkFree;
    s->DropRequest();
    // Three timeouts in a row are only counted; the fourth makes the hub identify itself again. An
    // answered sensor exchange sets the count back to 0.
    if (failure_count_ < 3) {
      ++failure_count_;
    } else {
      own_state_ = kHubOwnIdentify;
    }
    return;
  }
  // The sensor still has its request open but the session has cleared send_pending_: the reply is
  // in the sensor's buffer, ready to be taken.
  if (s->RequestPending() && !send_pending_) {
    link_state_ = kHubLinkFree;
    s->TakeReply();
    failure_count_ = 0;
    return;
  }
  if (!s->RequestPending()) {
    send_pending_ = false;
    await_reply_ = false;
  }
}

// ---- Own exchanges ---------------------------------------------------------------------

void TNodRessOVBridge::OwnRequest(int32_t serial, uint8_t channel, uint8_t command,
                                  std::string_view payload) {
  // Cleared before the payload is read, so the payload must not be a view into own_buffer_.
  own_buffer_.clear();
  request_slot_ = 0;
  request_channel_ = channel;
  request_line_ = HubRequestLine(channel, serial, command, payload);
  send_pending_ = true;
  await_reply_ = false;
  SecTimerStart(reply_timer_, kHubReplySecs);
}

// Reports a timeout once, because it clears send_pending_ itself. An answer already taken has
// cleared that flag too, so it counts as an answer even if the timer has since run out.
bool TNodRessOVBridge::OwnTimedOut() {
  if (!send_pending_ || !SecTimerDone(reply_timer_)) return false;
  send_pending_ = false;
  await_reply_ = false;
  return true;
}

// Uses the same count as the sensors' timeouts, so failures of both kinds add up; with three
// already counted, the next own failure disconnects the hub.
void TNodRessOVBridge::OwnFailure() {
  if (failure_count_ < 3) {
    ++failure_count_;
  } else {
    SetConnected(false);
  }
}

// Runs one state per cycle: one state sends and the next polls for the reply in later cycles, so
// nothing here blocks. States that leave link_state_ alone keep the link for the hub.
void TNodRessOVBridge::OwnStep() {
  switch (own_state_) {
    case kHubOwnIdentify:
      if (!LinkUsable()) {
        link_state_ = kHubLinkFree;
        return;
      }
      // The hub's serial is not known yet, so the request goes to channel 0 with serial -1.
      OwnRequest(-1, 0, kCmdIdentify, {});
      own_state_ = kHubOwnIdentity;
      return;
    case kHubOwnIdentity:
      IdentityReply();
      return;
    case kHubOwnWait:
      if (!SecTimerDone(wait_timer_)) return;
      own_state_ = kHubOwnIdentify;
      // Reached after each answer that was not a valid identity; the third in a row disconnects
      // the hub. Timeouts are counted apart, in failure_count_.
      if (++own_retry_count_ >= 3) {
        own_retry_count_ = 0;
        SetConnected(false);
      }
      return;
    case kHubOwnFirmware:
      FirmwareStart();
      return;
    case kHubOwnFirmwareSend:
      FirmwareSend();
      return;
    case kHubOwnFirmwareReply:
      FirmwareReply();
      return;
    case kHubOwnScan:
      ScanStep();
      return;
    case kHubOwnScanReply:
      ScanReply();
      return;
    default:
      link_state_ = kHubLinkFree;
      return;
  }
}

void TNodRessOVBridge::IdentityReply() {
  if (OwnTimedOut()) {
    // Identification stays due, but the link is freed first so that connected sensors can be
    // served before the next try.
    own_state_ = kHubOwnIdentify;
    link_state_ = kHubLinkFree;
    OwnFailure();
    return;
  }
  if (send_pending_) return;
  uint8_t status = 0;
  TPelmoIdentity identity;
  // Only status 0 with exactly 24 bytes and a decodable identity connects the hub; anything else
  // leads to the timed wait.
  if (PelmoReplyHeader(own_buffer_, false, 0, status) && status == 0 && own_buffer_.size() == 24 &&
      PelmoDecodeIdentity(own_buffer_, identity)) {
    hub_serial_ = identity.Serial;
    hub_version_ = identity.Version;
    own_state_ = kHubOwnNone;
    SetConnected(true);
    failure_count_ = 0;
    own_retry_count_ = 0;
  } else {
    SecTimerStart(wait_timer_, kPelmoRetrySecs);
    own_state_ = kHubOwnWait;
  }
  link_state_ = kHubLinkFree;
  own_buffer_.clear();
}

void TNodRessOVBridge::ScanStep() {
  // A scan ends when its time is up or when the flag was cleared, by ToggleScan or by a lost
  // connection.
  if (SecTimerDone(scan_timer_) || !scan_running_) {
    scan_running_ = false;
    link_state_ = kHubLinkFree;
    own_state_ = kHubOwnNone;
    return;
  }
  if (++scan_slot_ > kHubSlots) scan_slot_ = 1;
  TNodRessPelmoBasic* s = slots_.At(scan_slot_);
  // A filled slot is asked with its sensor's serial, an empty one with -1 because whoever is there
  // is still unknown.
  OwnRequest(s != nullptr ? s->VID() : -1, uint8_t(scan_slot_), kCmdIdentify, {});
  own_state_ = kHubOwnScanReply;
}

void TNodRessOVBridge::ScanReply() {
  if (OwnTimedOut()) {
    OwnFailure();
    // scan_running_ stays set, so after a silent channel the sensors get a turn and FreeStep takes
    // the scan up again at the next wrap, with the following slot.
    own_state_ = kHubOwnNone;
    link_state_ = kHubLinkFree;
    return;
  }
  if (send_pending_) return;
  uint8_t status = 0;
  TPelmoIdentity identity;
  if (PelmoReplyHeader(own_buffer_, false, 0, status) && status == 0 &&
      PelmoDecodeIdentity(own_buffer_, identity) && slots_.At(scan_slot_) == nullptr) {
    // A sensor already known by its serial is moved, not made a second time: serial 77 in slot 2
    // answering on channel 5 empties slot 2 and fills slot 5. The count of sensors is unchanged by
    // this.
    TNodRessPelmoBasic* moved = nullptr;
    for (int i = 1; i <= kHubSlots && moved == nullptr; ++i) {
      TNodRessPelmoBasic* other = slots_.At(i);
      if (other == nullptr || uint32_t(other->VID()) != identity.Serial) continue;
      moved = other;
      slots_.At(i) = nullptr;
    }
    if (moved != nullptr) {
      slots_.At(scan_slot_) = moved;
      moved->SetChannel(uint8_t(scan_slot_));
    } else {
      PelmoSetChannelSensor(*this, scan_slot_, PelmoTypeOfKey(identity.TypeKey), kHubSlots, slots_);
    }
  }
  own_buffer_.clear();
  // The link is not freed after an answer, so the next channel is asked in the following cycle.
  own_state_ = kHubOwnScan;
}

// ---- Hub firmware ---------------------------------------------------------------------------

void TNodRessOVBridge::FirmwareStart() {
  TBuffer file;
  if (!FileNameSound(file_upd_) || Hard() == nullptr || !Hard()->FileRead(file_upd_, &file)) {
    EndFirmware(kPelmoFwFile);
    return;
  }
  // The whole file is held in memory until EndFirmware, which each way out of the update goes
  // through.
  hub_image_.assign(file.View());
  hub_position_ = 0;
  std::string first;
  FirmwareNextLine(hub_image_, hub_position_, first);
  if (!FirmwareLineOpens(first, kHubFirmwareOpening) || !FirmwareImageSound(hub_image_)) {
    EndFirmware(kPelmoFwFormat);
    return;
  }
  uint32_t version = 0;
  bool known = true;
  // The version is four bytes of two hex digits from column 72, lowest byte first: "01020000"
  // gives 1 + 2 * 256 = 513.
  for (size_t i = 0; i < 4 && known; ++i) {
    uint32_t byte = 0;
    known = FirmwareHexField(first, 72 + 2 * i, 2, byte);
    version |= byte << (8 * i);
  }
  // A version that cannot be read does not stop the update; only one that is known and equal does.
  if (known && version == hub_version_) {
    EndFirmware(kPelmoFwUpToDate);
    return;
  }
  // Back to the start, because the first line was read only for the checks and has yet to be sent.
  hub_position_ = 0;
  own_retry_count_ = 0;
  resend_line_ = false;
  hub_firmware_result_ = kPelmoFwRunning;
  own_state_ = kHubOwnFirmwareSend;
}

void TNodRessOVBridge::FirmwareSend() {
  // A repeated line keeps hub_line_ and its retry count; only a new line sets the count back to 0.
  // Running out of lines means the last one was acknowledged, hence the result Ok.
  if (resend_line_) {
    resend_line_ = false;
  } else {
    if (!FirmwareNextLine(hub_image_, hub_position_, hub_line_)) {
      EndFirmware(kPelmoFwOk);
      return;
    }
    own_retry_count_ = 0;
  }
  OwnRequest(int32_t(hub_serial_), 0, kCmdFirmware, hub_line_);
  own_state_ = kHubOwnFirmwareReply;
}

void TNodRessOVBridge::FirmwareReply() {
  // A cancel only flips the flag; it takes effect here, while a line is out, and EndFirmware drops
  // that exchange.
  if (!hub_update_requested_) {
    EndFirmware(kPelmoFwInterrupted);
    return;
  }
  bool failed = OwnTimedOut();
  // After a timeout the sensors may use the link before the line is sent again; after an answer
  // the hub keeps it.
  if (failed) link_state_ = kHubLinkFree;
  if (!failed && send_pending_) return;
  if (!failed) {
    uint8_t status = 0;
    if (PelmoReplyHeader(own_buffer_, true, int32_t(hub_serial_), status) && status == kPelmoStatusDone &&
        !own_buffer_.empty()) {
      // The first byte decides: 0 goes on to the next line, 4 and 5 end the update at once, and
      // other values count as a failed try.
      switch (uint8_t(own_buffer_[0])) {
        case 0:
          own_state_ = kHubOwnFirmwareSend;
          return;
        case 4:
          EndFirmware(kPelmoFwFlash);
          return;
        case 5:
          EndFirmware(kPelmoFwChecksum);
          return;
        default:
          break;
      }
    }
  }
  // Each line gets three tries: the first two failures send it again, the third ends the update.
  if (++own_retry_count_ > 2) {
    EndFirmware(kPelmoFwCommunication);
    return;
  }
  resend_line_ = true;
  own_state_ = kHubOwnFirmwareSend;
}

// Puts everything back for normal service: the image's memory is given up, an open exchange is
// dropped, and the cleared request flag lets the next toggle start a new update.
void TNodRessOVBridge::EndFirmware(uint8_t result) {
  hub_image_.clear();
  hub_image_.shrink_to_fit();
  own_buffer_.clear();
  hub_firmware_result_ = result;
  own_retry_count_ = 0;
  hub_update_requested_ = false;
  send_pending_ = false;
  await_reply_ = false;
  link_state_ = kHubLinkFree;
  own_state_ = kHubOwnNone;
}

// ---- Commands ------------------------------------------------------------------------------

void TNodRessOVBridge::ToggleScan() {
  scan_running_ = !scan_running_;
  if (!scan_running_) return;
  // ScanStep advances before it asks, so starting from the last slot makes slot 1 the first one
  // asked.
  scan_slot_ = kHubSlots;
  SecTimerStart(scan_timer_, kHubScanSecs);
}

void TNodRessOVBridge::ToggleHubUpdate() {
  hub_update_requested_ = !hub_update_requested_;
  // The update begins when FreeStep next hands the link to the hub. Toggling off leaves the state
  // alone, as FirmwareReply does the ending.
  if (hub_update_requested_) own_state_ = kHubOwnFirmware;
}

void TNodRessOVBridge::ToggleSensorsUpdate() {
  sensors_update_running_ = !sensors_update_running_;
  for (TNodRessPelmoBasic* s : slots_.Sensors) {
    if (s == nullptr) continue;
    // Stopping goes to every sensor, including those that have disconnected since; starting goes
    // only to running, connected ones.
    if (!sensors_update_running_) {
      s->RequestFirmware(false, {});
    } else if (s->Running() && s->Connected()) {
      s->RequestFirmware(true, file_upd_cpt_);
    }
  }
}

void TNodRessOVBridge::SetChannelSensor(int slot, uint8_t type) {
  // During a scan the slots are filled from the answers, so a choice by hand is ignored.
  if (scan_running_) return;
  PelmoSetChannelSensor(*this, slot, type, kHubSlots, slots_);
}

void TNodRessOVBridge::PageShown() {
  // A result is kept while the hub holds the link or an update is requested, so that opening the
  // page does not wipe out a running state.
  if (link_state_ != kHubLinkOwn && !hub_update_requested_) hub_firmware_result_ = kPelmoFwNone;
}

std::string TNodRessOVBridge::ValueText() {
  if (!connected_) return Lang(kTextPelmoUnconnected);
  std::string text = Lang(kTextPelmoConnected);
  if (sensors_update_running_) {
    if (PelmoAnyUpdating(slots_, kHubSlots)) {
      text += " (" + Lang(kTextPelmoFwRunning) + ":" + PelmoUpdateList(slots_, kHubSlots) + ")";
    } else {
      // The end of the sensors' update is noticed only here, when the text is asked for and no
      // sensor is updating any more.
      sensors_update_running_ = false;
    }
  }
  switch (hub_firmware_result_) {
    case kPelmoFwNone:
    case kPelmoFwMemory:
      break;
    case kPelmoFwRunning:
      // Progress is the read position in the image: 5000 of 20000 bytes shows 25. An empty image
      // counts as 0, which avoids a division by zero.
      text += " (" + Lang(kTextPelmoFwRunning) + "... " +
              PelmoPercentText(hub_image_.empty() ? 0 : double(hub_position_) * 100.0 / double(hub_image_.size())) +
              "%)";
      break;
    case kPelmoFwOk:
      text += " (" + Lang(kTextPelmoFwOk) + ")";
      break;
    case kPelmoFwInterrupted:
      text += " (" + Lang(kTextPelmoFwInterrupted) + ")";
      break;
    case kPelmoFwUpToDate:
      text += " (" + Lang(kTextPelmoUpToDate) + ")";
      break;
    default: {
      static constexpr uint32_t kErrors[] = {kTextPelmoFwCommunication, kTextPelmoInd4,
                                             kTextPelmoFwChecksum, kTextPelmoFwFile, kTextPelmoFwFormat};
      // Results 5 to 9 pick entries 0 to 4, so 7 takes the third text. The clamp keeps other
      // values inside the table, at its nearest end.
      text += " (" + Lang(kTextPelmoError) + ": " + Lang(kErrors[std::clamp<int>(hub_firmware_result_, 5, 9) - 5]) + ")";
      break;
    }
  }
  return text;
}

void RegisterOvBridgeClasses() { RegisterNodClass(TNodRessOVBridge::StaticClass()); }
