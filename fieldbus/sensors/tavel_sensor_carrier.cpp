/*
 * Carries the sensors' requests one at a time through the module's sub-frames and searches the
 * channels for sensors. Cycle drives a state machine held in state_, while BuildData and
 * DecodeData work beside it through shared flags: pending_ with not_placed_ lets BuildData write
 * the request, and waiting_ lets it poll and lets DecodeData accept an answer. The channel in
 * current_ picks the slot whose sensor buffer holds first the request and then the reply; during a
 * search, search_buffer_ takes the reply instead. The slots must be looked up before use, which
 * Cycle does when nothing else has.
 */
#include "fieldbus/sensors/tavel_sensor_carrier.h"

#include "fieldbus/sensors/sensor_texts.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessTAVELxS, TNodRessTAVEL)

namespace {

using namespace virtual_prop_classes;

constexpr uint8_t kSubSensor = 8;
constexpr uint8_t kSubAlive = 9;
constexpr uint8_t kTypeCode516 = 14;
constexpr uint8_t kTypeCode521 = 17;
constexpr uint8_t kStatusNotYet = 0x08;

enum : uint8_t {
  kStChoose = 1,
  kStStart = 2,
  kStPlace = 3,
  kStWait = 4,
  kStSearch = 5,
  kStPlaceSearch = 6,
  kStSearchAnswer = 7,
};

// Low byte first: 0x04030201 goes out as 01 02 03 04.
void PutVID(std::string& out, uint32_t vid) {
  for (int i = 0; i < 4; ++i) out.push_back(char((vid >> (8 * i)) & 0xFF));
}

// [len][8][ch - 1][embedded...][CRC of the embedded bytes]
std::string SensorSubFrame(int channel, uint8_t command, uint32_t vid, std::string_view payload) {
  std::string embedded;
  embedded.push_back(char(command));
  // Counts the four VID bytes and the payload, but neither the command nor this byte itself.
  embedded.push_back(char(payload.size() + 4));
  PutVID(embedded, vid);
  embedded.append(payload);
  const uint16_t crc = Crc16Text(embedded, false);
  std::string sub;
  // Total length with this byte included: an empty payload gives 6 + 5 = 11, and the largest
  // accepted one, 244 bytes, gives 255, the most that one byte can hold.
  sub.push_back(char(embedded.size() + 5));
  sub.push_back(char(kSubSensor));
  sub.push_back(char(channel - 1));
  sub += embedded;
  sub.push_back(char(crc & 0xFF));
  sub.push_back(char(crc >> 8));
  return sub;
}

}  // namespace

void TNodRessTAVELxS::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 0, kIconRess, kTextPelmoCarrierBase);
}

const TPropTable<TNodRessTAVELxS>& TNodRessTAVELxS::Props() {
  using T = TNodRessTAVELxS;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::String({kCarrierPropFileUpdCpt, kVString, kPropFlagsStored, 0}, &T::file_upd_cpt_, 255)
          .Named("FileUpdCpt"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessTAVELxS::Action(int action) {
  TNodRessTAVEL::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
  } else if (action == kActStart) {
    current_ = 1;
    state_ = kStChoose;
    answer_secs_ = 3;
    // Empties the slots and clears looked_up_ with them, so that the next Cycle, channel command
    // or channel table finds the children again.
    slots_ = {};
    looked_up_ = false;
  }
}

TNodName TNodRessTAVELxS::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessTAVEL::PropertyName(index);
}

bool TNodRessTAVELxS::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no such index, and the base class answers. A served false
  // is itself the answer and is returned without asking the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessTAVEL::GetProperty(index, rec);
}

bool TNodRessTAVELxS::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessTAVEL::SetProperty(index, rec);
}

void TNodRessTAVELxS::Changed(TNod* node) { TNodRessTAVEL::Changed(node); }

// Clears the slot before the base class sees the removal, so no pointer to the removed sensor
// stays behind. An exchange under way for it ends by itself, because the place and wait steps test
// the slot for null at each cycle.
void TNodRessTAVELxS::ChildRemoved(TNod* child) {
  for (TNodRessPelmoBasic*& s : slots_.Sensors) {
    if (s == child) {
      s = nullptr;
      if (slots_.Count > 0) --slots_.Count;
    }
  }
  TNodRessTAVEL::ChildRemoved(child);
}

void TNodRessTAVELxS::LookUpChildren() {
  PelmoFindChannelSensors(*this, ChannelCount(), slots_);
  looked_up_ = true;
}

// Null when the channel has no sensor any more; DecodeData then discards the answer but still ends
// the wait.
std::string* TNodRessTAVELxS::AnswerBuffer() {
  if (search_exchange_) return &search_buffer_;
  TNodRessPelmoBasic* s = slots_.At(current_);
  return s != nullptr ? &s->ExchangeBuffer() : nullptr;
}

// ---- Cycle ---------------------------------------------------------------------------

void TNodRessTAVELxS::Cycle() {
  if (!looked_up_) LookUpChildren();
  TNodRessTAVEL::Cycle();
  if (Connected() != was_connected_) {
    was_connected_ = Connected();
    if (was_connected_) {
      // The mask drops the top four bits of the version, so 0xB210 counts as 0x210 and gets the
      // long time-out.
      answer_secs_ = (Version() & 0x0FFF) > 0x100 ? 15 : 3;
    } else {
      StopSearch();
    }
  }
  switch (state_) {
    case kStStart:
      StartExchange();
      return;
    case kStPlace:
      PlaceStep(kStChoose, kStWait);
      return;
    case kStWait:
      WaitStep();
      return;
    case kStSearch:
      SearchStep();
      return;
    case kStPlaceSearch:
      PlaceStep(kStSearch, kStSearchAnswer);
      return;
    case kStSearchAnswer:
      SearchAnswer();
      return;
    default:
      ChooseStep();
      return;
  }
}

void TNodRessTAVELxS::ChooseStep() {
  const uint8_t type = Identification().TypeCode;
  if (type != kTypeCode516 && type != kTypeCode521) return;
  // A search goes before the sensors' requests, which stay pending until it has ended.
  if (search_on_) {
    search_exchange_ = true;
    search_mask_ = (1u << ChannelCount()) - 1;
    // Starting on the last channel makes the first SearchStep wrap to channel 1 and count pass 1.
    // The search stops when pass 3 would begin, so the channels are asked at most twice.
    current_ = ChannelCount();
    state_ = kStSearch;
    return;
  }
  // Goes round from the channel after the last one served, so a busy sensor cannot keep the others
  // out. With four channels and current_ at 4 the order is 1, 2, 3, 4; if nothing is pending,
  // current_ ends where it began.
  for (int step = 0; step < ChannelCount(); ++step) {
    if (++current_ > ChannelCount()) current_ = 1;
    TNodRessPelmoBasic* s = slots_.At(current_);
    if (s != nullptr && s->RequestPending() && Running()) {
      state_ = kStStart;
      return;
    }
  }
}

void TNodRessTAVELxS::StartExchange() {
  TNodRessPelmoBasic* s = slots_.At(current_);
  if (s == nullptr) {
    state_ = kStChoose;
    return;
  }
  // More than a sub-frame holds: refused now rather than after the 10 s
  // placing time-out.
  if (s->ExchangeBuffer().size() > kCarrierPayloadMax) {
    s->DropRequest();
    state_ = kStChoose;
    return;
  }
  pending_ = true;
  not_placed_ = true;
  waiting_ = false;
  // Clears the mark of an earlier request, which PlaceStep would otherwise take as proof that this
  // one went out.
  SetRequestPlaced(false);
  SecTimerStart(place_timer_, kCarrierPlaceSecs);
  poll_timer_ = kMsTimerStopped;  // the first poll at once
  state_ = kStPlace;
}

// Shared by sensor requests and search requests; the two arguments say where each goes on.
// BuildData clears not_placed_ when it has built the sub-frame, and a later cycle checks here
// whether it was really placed.
void TNodRessTAVELxS::PlaceStep(uint8_t timed_out_state, uint8_t placed_state) {
  TNodRessPelmoBasic* s = slots_.At(current_);
  if (!search_exchange_ && s == nullptr) {
    pending_ = false;
    state_ = kStChoose;
    return;
  }
  if (not_placed_ && SecTimerDone(place_timer_)) {
    pending_ = false;
    not_placed_ = false;
    if (!search_exchange_ && s != nullptr) s->DropRequest();
    state_ = timed_out_state;
    return;
  }
  if (!not_placed_) {
    // Built, but the frame had no room for it: built again at the next
    // bus cycle, until the placing time-out.
    if (!RequestPlaced()) {
      not_placed_ = true;
      return;
    }
    // The answer time starts only now, so time spent waiting for room in the frame does not count
    // against the sensor.
    waiting_ = true;
    SecTimerStart(answer_timer_, answer_secs_);
    state_ = placed_state;
  }
}

void TNodRessTAVELxS::WaitStep() {
  TNodRessPelmoBasic* s = slots_.At(current_);
  if (s == nullptr) {
    waiting_ = false;
    pending_ = false;
    state_ = kStChoose;
    return;
  }
  // On a time-out the buffer still holds the request. It is emptied so that TakeReply sees no
  // answer instead of reading the request as one.
  if (waiting_ && SecTimerDone(answer_timer_)) {
    waiting_ = false;
    s->ExchangeBuffer().clear();
  }
  if (!waiting_) {
    pending_ = false;
    s->TakeReply();
    state_ = kStChoose;
  }
}

void TNodRessTAVELxS::StopSearch() {
  search_on_ = false;
  search_exchange_ = false;
  search_buffer_.clear();
  search_buffer_.shrink_to_fit();
}

void TNodRessTAVELxS::SearchStep() {
  // The end of a search is handled between two exchanges: time run out, stopped by the user, or
  // all its channels filled.
  if (SecTimerDone(search_timer_) || !search_on_) {
    StopSearch();
    state_ = kStChoose;
    return;
  }
  if (++current_ > ChannelCount()) {
    current_ = 1;
    ++search_passes_;
  }
  if (search_passes_ >= 3) {
    StopSearch();
    state_ = kStChoose;
    return;
  }
  pending_ = true;
  not_placed_ = true;
  waiting_ = false;
  search_buffer_.clear();
  SetRequestPlaced(false);
  SecTimerStart(place_timer_, kCarrierPlaceSecs);
  poll_timer_ = kMsTimerStopped;
  state_ = kStPlaceSearch;
}

void TNodRessTAVELxS::SearchAnswer() {
  // Goes on when DecodeData has stored an answer, when the time is up or when the search was
  // switched off. Without an answer the buffer is empty, as SearchStep cleared it.
  if (waiting_ && !SecTimerDone(answer_timer_) && search_on_) return;
  waiting_ = false;
  pending_ = false;
  std::string reply = search_buffer_;
  uint8_t status = 0;
  TPelmoIdentity identity;
  if (PelmoReplyHeader(reply, false, 0, status) && status == 0 && PelmoDecodeIdentity(reply, identity) &&
      slots_.At(current_) == nullptr) {
    // A sensor already known on another channel was replugged: its node is moved here and given
    // the new channel number, instead of a second node being made for the same serial number.
    TNodRessPelmoBasic* moved = nullptr;
    for (int i = 1; i <= ChannelCount() && moved == nullptr; ++i) {
      TNodRessPelmoBasic* other = slots_.At(i);
      if (other == nullptr || uint32_t(other->VID()) != identity.Serial) continue;
      moved = other;
      slots_.At(i) = nullptr;
    }
    if (moved != nullptr) {
      slots_.At(current_) = moved;
      moved->SetChannel(uint8_t(current_));
    } else {
      PelmoSetChannelSensor(*this, current_, PelmoTypeOfKey(identity.TypeKey), ChannelCount(), slots_);
    }
    // Bit 0 stands for channel 1: finding a sensor on channel 3 turns mask 0x0F into 0x0B. At zero
    // the search is switched off, and the next SearchStep cleans up.
    if (slots_.At(current_) != nullptr) search_mask_ &= ~(1u << (current_ - 1));
    if (search_mask_ == 0) search_on_ = false;
  }
  search_buffer_.clear();
  state_ = kStSearch;
}

// ---- Sub-frames -----------------------------------------------------------------------

void TNodRessTAVELxS::BuildData(std::string& sub, size_t budget) {
  (void)budget;  // a request that does not fit waits for its placing time-out
  if (pending_ && not_placed_ && state_ == kStPlace) {
    TNodRessPelmoBasic* s = slots_.At(current_);
    if (s == nullptr) return;
    sub = SensorSubFrame(current_, s->ExchangeCommand(), uint32_t(s->VID()), s->ExchangeBuffer());
    not_placed_ = false;
    return;
  }
  if (pending_ && not_placed_ && state_ == kStPlaceSearch) {
    TNodRessPelmoBasic* s = slots_.At(current_);
    sub = SensorSubFrame(current_, 0, s != nullptr ? uint32_t(s->VID()) : 0xFFFFFFFFu, {});
    not_placed_ = false;
    return;
  }
  if (waiting_) {
    // A stopped timer means that no poll has gone out yet, so the first one is sent at once.
    if (poll_timer_ != kMsTimerStopped && !MsTimerDone(poll_timer_)) return;
    MsTimerStart(poll_timer_, 100);
    sub = {3, char(kSubSensor), char(current_ - 1 + 8)};
    return;
  }
  if (!pending_ && slots_.Count == 0) {
    sub = {6, char(kSubAlive)};
    PutVID(sub, Identification().VID);
  }
}

bool TNodRessTAVELxS::DecodeData(std::string_view sub) {
  if (sub.size() < 4) return false;
  const uint8_t type = uint8_t(sub[2]);
  if ((type != kTypeCode516 && type != kTypeCode521) || !waiting_) return true;
  const uint8_t status = uint8_t(sub[3]);
  // The wait continues, and BuildData polls again.
  if ((status & kStatusNotYet) != 0) return true;
  if ((status & 7) != current_ - 1) return false;
  const size_t length = std::min<size_t>(uint8_t(sub[0]), sub.size());
  std::string answer(sub.substr(4, length > 4 ? length - 4 : 0));
  if (answer.size() > 2) {
    // A damaged answer becomes an empty one and ends the wait at once, so the sensor gets its
    // failed reply without the time-out.
    if (!CheckCrc16Text(answer, false)) {
      answer.clear();
    } else {
      answer.resize(answer.size() - 2);
    }
  }
  if (std::string* buffer = AnswerBuffer()) *buffer = std::move(answer);
  waiting_ = false;
  return true;
}

// ---- Commands and texts ----------------------------------------------------------------

void TNodRessTAVELxS::ToggleSearch() {
  // Switching off only drops the flag. The state machine sees it, ends the exchange under way and
  // releases the buffer itself.
  search_on_ = !search_on_;
  if (!search_on_) return;
  search_buffer_.reserve(256);
  SecTimerStart(search_timer_, kCarrierSearchSecs);
  search_passes_ = 0;
}

void TNodRessTAVELxS::ToggleUpdateAll() {
  update_all_ = !update_all_;
  for (TNodRessPelmoBasic* s : slots_.Sensors) {
    if (s == nullptr) continue;
    // Cancelling reaches every sensor, connected or not; starting reaches only those that run and
    // are connected.
    if (!update_all_) {
      s->RequestFirmware(false, {});
    } else if (s->Running() && s->Connected()) {
      s->RequestFirmware(true, file_upd_cpt_);
    }
  }
}

void TNodRessTAVELxS::SetChannelSensor(int channel, uint8_t type) {
  if (!looked_up_) LookUpChildren();
  PelmoSetChannelSensor(*this, channel, type, ChannelCount(), slots_);
}

std::string TNodRessTAVELxS::ValueText() {
  if (!Running()) return Lang(kTextPelmoInhibited);
  if (!Connected()) return Lang(kTextPelmoUnconnected);
  std::string text = Lang(kTextPelmoConnected);
  // Asking for the text also ends the update mode: once no sensor is updating, the flag falls and
  // the page offers the start button again.
  if (update_all_) {
    if (PelmoAnyUpdating(slots_, ChannelCount())) {
      text += " (" + Lang(kTextPelmoFwRunning) + ":" + PelmoUpdateList(slots_, ChannelCount()) + ")";
    } else {
      update_all_ = false;
    }
  }
  return text;
}

// ---- The two models -----------------------------------------------------------------------

class TNodRessTAVEL516 final : public TNodRessTAVELxS {
  BRIXY_NOD_CLASS(TNodRessTAVEL516)

 public:
  // The label index is the module's type code, here 14, the same value that ChooseStep and
  // DecodeData accept.
  static void Describe(TNodDescriptor& d) { NodDescribeFixed(d, kVtBoolean, 207, kIconRess, kTextTavelModelLabel[14]); }
  int ChannelCount() const override { return 4; }

 protected:
  TNodRessTAVEL516() = default;
};
BRIXY_NOD_CLASS_DEFINE(TNodRessTAVEL516, TNodRessTAVELxS)

class TNodRessTAVEL521 final : public TNodRessTAVELxS {
  BRIXY_NOD_CLASS(TNodRessTAVEL521)

 public:
  static void Describe(TNodDescriptor& d) { NodDescribeFixed(d, kVtBoolean, 210, kIconRess, kTextTavelModelLabel[17]); }
  int ChannelCount() const override { return 6; }

 protected:
  TNodRessTAVEL521() = default;
};
BRIXY_NOD_CLASS_DEFINE(TNodRessTAVEL521, TNodRessTAVELxS)

void RegisterTavelSensorCarrierClasses() {
  RegisterNodClass(TNodRessTAVELxS::StaticClass());
  RegisterNodClass(TNodRessTAVEL516::StaticClass());
  RegisterNodClass(TNodRessTAVEL521::StaticClass());
}
