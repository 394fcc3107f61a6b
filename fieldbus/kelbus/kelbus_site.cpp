/*
 * Runs one module of the bus as a tree node: it keeps the module's identity, creates the points
 * and ports that identity calls for, and exchanges frames with it. A frame leaves through
 * TakeRequest and its answer enters through StoreAnswer or ApplyStatus; SiteRun, called from the
 * cycle, decodes the stored answer and prepares the next request. request_ and answer_ hold one
 * frame each. The channel order set by BuildPoints is the order of the bytes in requests and
 * answers, so AppendReadRequest and DecodeAnswer must walk it alike. KelBusSiteFactory finds or
 * creates the site for an identity.
 */
#include "fieldbus/kelbus/kelbus_site.h"

#include <algorithm>
#include <cstdio>

#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_output_points.h"
#include "fieldbus/kelbus/kelbus_points.h"
#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/kelbus/kelbus_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "resources/outputs/analog_output.h"
#include "resources/outputs/pid_point.h"
#include "resources/outputs/pilot_wire.h"
#include "resources/outputs/valve_outputs.h"
#include "resources/ress_folder.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

// The low half comes first: VID 0x00020001 gives "00001-00002". Each half has at most five digits,
// so the text is always 11 characters.
std::string KelBusVIDText(uint32_t vid) {
  char text[16];
  std::snprintf(text, sizeof text, "%05u-%05u", vid & 0xFFFFu, vid >> 16);
  return text;
}

// The reverse of KelBusVIDText, and as strict: exactly 11 characters, digits only, each half at
// most 65535. "00001-00002" gives 1 | 2 << 16 = 131073. On failure out is left untouched.
bool KelBusVIDFromText(std::string_view text, uint32_t& out) {
  if (text.size() != 11 || text[5] != '-') return false;
  uint32_t parts[2] = {0, 0};
  for (int p = 0; p < 2; ++p) {
    // The halves start at 0 and 6, past the dash. Five digits reach 99999 at most, so the sum
    // cannot overflow before the range check.
    for (char c : text.substr(p * 6, 5)) {
      if (c < '0' || c > '9') return false;
      parts[p] = parts[p] * 10 + static_cast<uint32_t>(c - '0');
    }
    if (parts[p] > 0xFFFF) return false;
  }
  out = parts[0] | (parts[1] << 16);
  return true;
}

BRIXY_NOD_CLASS_DEFINE(TNodRessKelBusSite, TNodRess)

void TNodRessKelBusSite::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdKelBusSite, kIconRess, kTextKelBusSiteLabel);
}

const TPropTable<TNodRessKelBusSite>& TNodRessKelBusSite::Props() {
  using T = TNodRessKelBusSite;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // The Wink change leaves a request for PrepareRequest: 1 for on, 2 for off, 0 once it has been
  // sent. The Option change only sets rebuild_, and Cycle rebuilds the points later. Connected is
  // read-only here and is declared as a pin in kActCreate, between the two Declare ranges.
  static constexpr P::Row kRows[] = {
      P::Computed(
          {kKelBusSitePropId, kVString, kPropFlagsShown, 0},
          [](T& n, TVODRecord& rec) {
            MakeValueString(rec, KelBusVIDText(n.VID()));
            return true;
          },
          [](T& n, int32_t, const TVODRecord& rec) {
            uint32_t vid = 0;
            if (!KelBusVIDFromText(ValueAsText(rec), vid)) return false;
            // Works on a copy, because ApplyIdentity compares the new identity with the one still
            // in place to decide what to drop and rebuild.
            TKelBusIdentity next = n.identity_;
            next.SetVID(vid);
            n.ApplyIdentity(next);
            return true;
          })
          .Named("Id"),
      P::Short({kKelBusSitePropError, kVShort, kPropFlagsStored, 0}, &T::error_).Named("Error"),
      P::Computed({kKelBusSitePropKind, kVString, kPropFlagsShown, 0},
                  [](T& n, TVODRecord& rec) {
                    MakeValueString(rec, KelBusKindText(n.type_index_));
                    return true;
                  })
          .Named("Kind"),
      P::Bool(PropByHand(kKelBusSitePropConnected), &T::connected_).ReadOnly(),
      P::Bool({kKelBusSitePropWink, kVBool, kPropFlagsStored, 0}, &T::wink_)
          .OnChange([](T& n) { n.wink_request_ = n.wink_ ? 1 : 2; })
          .Named("Wink"),
      P::Long({kKelBusSitePropOption, kVLong, kPropFlagsStored, 0}, &T::option_)
          .OnChange([](T& n) { n.rebuild_ = true; })
          .Named("Option"),
      P::Computed(
          {kKelBusSitePropFormat, kVString, kPropFlagsStored, 0},
          [](T& n, TVODRecord& rec) {
            MakeValueString(rec, KelBusIdentityHex(n.identity_));
            return true;
          },
          [](T& n, int32_t, const TVODRecord& rec) {
            TKelBusIdentity next;
            if (!KelBusIdentityFromHex(ValueAsText(rec), next)) return false;
            n.ApplyIdentity(next);
            return true;
          })
          .Named("Format"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessKelBusSite::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

bool TNodRessKelBusSite::GetProperty(int32_t index, TVODRecord& rec) {
  // A value served by the table is final even when it is false: a refused text for Id or Format
  // does not go on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessKelBusSite::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// The order around the base class differs by action. Create and start run the base first and then
// set up on top of it; cycle and stop do the site's own work first.
void TNodRessKelBusSite::Action(int action) {
  switch (action) {
    case kActCreate:
      TNodRess::Action(action);
      answer_timeout_ms_ = kKelBusAnswerTimeoutMs;
      Props().Declare(*this, kKelBusSitePropId, kKelBusSitePropKind);
      NodDeclarePin(this, kKelBusSitePropConnected, TNodPropIOOutVirtualDigital::StaticClass(),
                    kTextKelBusConnectedPin, false, true, 10);
      Props().Declare(*this, kKelBusSitePropWink, kKelBusSitePropFormat);
      NodSetPinState(this, kRessPropWitness, false, true, 4);
      NodSetPinState(this, kRessPropFault, false, true, 12);
      NodSetPinState(this, kRessPropSynchro, false, true, 14);
      SetActivationTextId(kTextKelBusIfUnconnected);
      return;
    case kActStart:
      TNodRess::Action(action);
      ClearStatistics();
      connected_ = false;
      // Sets alive_, so the next SiteRun takes the module as connected, and the delay after which
      // it counts as lost runs from now.
      MarkExchange(0);
      request_.clear();
      answer_.clear();
      // The first request waits three seconds, unless ApplyIdentity stops the timer earlier
      // because the module has just identified itself.
      MsTimerStart(answer_timer_, 3000);
      run_timer_ = 0;
      // Points loaded with the structure file take their channels.
      PlaceLoadedPoints();
      // The points of the file exist by now, so they are found by name and class and keep their
      // settings instead of being made anew.
      BuildPoints();
      return;
    case kActCycle:
      // The exchange runs every 25 ms; the resource's own processing keeps
      // its 100 ms rate inside the base.
      if (DeletePending()) return;
      if (MsTimerDone(run_timer_)) {
        MsTimerStart(run_timer_, kKelBusSiteRunMs);
        SiteRun();
      }
      TNodRess::Action(action);
      // Each cycle books the next one, so the chain ends by itself once the site no longer runs.
      if (Running()) ScheduleIn(kKelBusSiteRunMs);
      return;
    case kActStop:
      // Only a running folder is asked to restart: when the folder itself is stopping, its sites
      // stop without that request.
      if (TNodRessKelBusFolder* folder = Folder();
          folder != nullptr && folder->State() == kNodRunning) {
        SetConnected(false);
        folder->RequestRestart();
      }
      TNodRess::Action(action);
      return;
    default:
      TNodRess::Action(action);
      return;
  }
}

TNodRessKelBusFolder* TNodRessKelBusSite::Folder() const {
  return NodCast<TNodRessKelBusFolder>(Parent());
}

std::string TNodRessKelBusSite::ValueText() {
  if (!Value()) return Lang(kTextKelBusInhibited);
  return Lang(connected_ ? kTextKelBusConnected : kTextKelBusUnconnected);
}

void TNodRessKelBusSite::Cycle() {
  // The flag is cleared before the work, so an Option change made during the rebuild leads to
  // another one.
  if (rebuild_) {
    rebuild_ = false;
    BuildPoints();
  }
  SetWitnessInput(Value() && !connected_);
}

void TNodRessKelBusSite::SetConnected(bool on) {
  if (connected_ == on) return;
  connected_ = on;
  NotifyChildChange(kKelBusSitePropConnected);
}

// ---- The exchange ---------------------------------------------------------------

void TNodRessKelBusSite::FrameHeader(std::string& request, uint8_t command) const {
  request.clear();
  request.push_back(static_cast<char>(command));
  request.push_back(0);
  request += KelBusVIDBytes(VID());
}

// Records a sign of life. Status 0 is a plain answer and leaves last_status_ alone; any other
// value is counted and kept for SiteRun, where 2 and above become an error bit. A second status
// before that run replaces the first.
void TNodRessKelBusSite::MarkExchange(uint8_t status) {
  last_exchange_ = UptimeSecs();
  alive_ = true;
  if (status == 0) return;
  last_status_ = status;
  switch (status) {
    case 1:
      // Nothing more is awaited, so the next request need not wait for the rest of the answer
      // time.
      MsTimerStop(answer_timer_);
      break;
    case 3:
      KelBusCount(stats_.Eeprom);
      break;
    case 4:
      KelBusCount(stats_.ModuleLen);
      break;
    case 5:
      KelBusCount(stats_.Code);
      break;
    case 6:
      KelBusCount(stats_.Busy);
      break;
    case 7:
      KelBusCount(stats_.VID);
      break;
    default:
      KelBusCount(stats_.Misc);
      break;
  }
}

void TNodRessKelBusSite::StoreAnswer(std::string_view frame) {
  MarkExchange(0);
  // An answer is kept only when no request is waiting to leave and the previous answer has been
  // decoded. Otherwise its bytes are dropped, but it still counts as received and as a sign of
  // life.
  if (request_.empty() && answer_.empty() && !frame.empty()) answer_.assign(frame);
  KelBusCount(stats_.RX);
}

void TNodRessKelBusSite::ApplyStatus(std::string_view frame) {
  // A frame with no data byte gives status 0, which only marks the module alive.
  const uint8_t status =
      frame.size() > kKelBusDataStart ? static_cast<uint8_t>(frame[kKelBusDataStart]) : 0;
  MarkExchange(status);
  KelBusCount(stats_.RX);
}

void TNodRessKelBusSite::TakeRequest(std::string& out) {
  out.clear();
  if (request_.empty()) return;
  // The swap leaves request_ empty, so a request is handed out once. The timer then keeps SiteRun
  // from preparing another until the answer comes or twice the answer time has passed.
  out.swap(request_);
  MsTimerStart(answer_timer_, static_cast<uint16_t>(2 * answer_timeout_ms_));
  KelBusCount(stats_.TX);
}

// A module that answers is polled at each call, a silent one only at every
// kKelBusUnidentifiedPollEvery-th, so that absent modules take little bus time. alive_ counts as
// well because connected_ only follows at the next SiteRun.
bool TNodRessKelBusSite::ReadyToPoll() {
  if (connected_ || alive_) {
    skip_counter_ = 0;
    return true;
  }
  if (++skip_counter_ >= kKelBusUnidentifiedPollEvery) {
    skip_counter_ = 0;
    return true;
  }
  return false;
}

void TNodRessKelBusSite::ApplyIdentity(const TKelBusIdentity& identity) {
  MarkExchange(1);
  // A request already made carries the old VID: that module no longer
  // belongs to this site, so it is told nothing more.
  if (identity.VID() != identity_.VID()) request_.clear();
  // The VID, the version and the module byte are taken at once.
  identity_.SetVID(identity.VID());
  // Copied before the comparison below, so that a change of VID, version or module byte alone does
  // not rebuild the points.
  identity_.Bytes[TKelBusIdentity::kVersion] = identity.Bytes[TKelBusIdentity::kVersion];
  identity_.Bytes[TKelBusIdentity::kModuleByte] = identity.Bytes[TKelBusIdentity::kModuleByte];
  if (identity_ != identity) {
    identity_ = identity;
    // Remembered from before the change, to tell below whether the kind really moved.
    const size_t was = type_index_;
    type_index_ = KelBusTypeIndex(identity_);
    // While the structure file loads, the points are still to come: they
    // take their channels when the site starts.
    if (Root() == nullptr || !Root()->Loading()) {
      BuildPoints();
    } else {
      PrepareLoadedPoints();
    }
    // A module that became a carrier, or stopped being one, changes its
    // sprite's family.
    if (type_index_ != was && State() == kNodRunning) UpdateSpriteChild();
  } else {
    // Only the bytes taken above can have changed here. The kind is worked out again from them,
    // but the points stay as they are.
    type_index_ = KelBusTypeIndex(identity_);
  }
  NotifyChildChange(kKelBusSitePropFormat);
}

void TNodRessKelBusSite::TakeIdentificationData(std::string_view data) {
  // Longer data are cut to the identity's size and shorter data leave the last bytes as they were.
  // Only the bytes change here: type_index_ and the points stay.
  const size_t n = std::min(data.size(), TKelBusIdentity::kSize - TKelBusIdentity::kVersion);
  std::copy_n(data.begin(), n, identity_.Bytes.begin() + TKelBusIdentity::kVersion);
}

int32_t TNodRessKelBusSite::LastExchangeTime() const {
  // The exchange is stored in uptime, so a change of the clock does not distort its age: stored at
  // 100 and read at 130, it is 30 seconds before the present local time.
  return LocalNow() - (UptimeSecs() - last_exchange_);
}

void TNodRessKelBusSite::ClearStatistics() {
  KelBusStatsClear(1, stats_);
}

bool TNodRessKelBusSite::HasErrors() const {
  const TKelBusStats& s = stats_;
  if (s.Valid == 0) return false;
  return (s.Frame | s.Parity | s.Overload | s.CRC | s.Len | s.Misc | s.Eeprom | s.ModuleLen |
          s.Code | s.Busy | s.VID) != 0;
}

void TNodRessKelBusSite::Lost() {
  SetConnected(false);
  // The module may have restarted: its ports get their settings again.
  for (TNodKelBUS_COM* port : ports_) {
    if (port != nullptr) port->RequestReconfigure();
  }
}

// One turn of the exchange, in a fixed order: signs of life, status, loss, the stored answer, then
// the next request. Decoding comes before preparing so that the next request can already reflect
// what the answer changed.
void TNodRessKelBusSite::SiteRun() {
  // MarkExchange sets the flag and this turn consumes it, so each turn sees only the exchanges
  // since the one before.
  if (alive_) {
    alive_ = false;
    SetConnected(true);
  }
  if (last_status_ > 1) {
    if (last_status_ <= 16) {
      // Status s sets bit s - 2: status 2 gives 0x0001, status 5 gives 0x0008. Status 16 gives bit
      // 14, the last below the sign bit of a short. Bits add up here and are not cleared.
      const int16_t next = static_cast<int16_t>(error_ | (1 << (last_status_ - 2)));
      if (next != error_) {
        error_ = next;
        NotifyChildChange(kKelBusSitePropError);
      }
    }
    last_status_ = 0;
  } else if (last_status_ == 1) {
    last_status_ = 0;
  }
  // A lost module ends the turn at once. With connected_ now false, a later PrepareRequest asks
  // for identification instead of reading channels.
  if (connected_ && UptimeSecs() - last_exchange_ >= kKelBusLostSecs) {
    Lost();
    SetFault(Value() && !connected_);
    return;
  }
  if (answer_.size() > 1) {
    // The length byte leaves out the first two bytes, hence the 2: a length of 7 means a frame of
    // 9. A frame without data, or shorter than it claims, is dropped undecoded.
    const size_t end = static_cast<uint8_t>(answer_[1]) + 2u;
    if (end > kKelBusDataStart && end <= answer_.size()) {
      size_t position = kKelBusDataStart;
      DecodeAnswer(answer_, end, position);
    }
    answer_.clear();
    const uint16_t left = MsTimerLeft(answer_timer_);
    // The delay is the full wait less what is left of it: with a 500 ms timeout and 970 ms left,
    // 1000 - 970 = 30 ms. A stopped timer counts as no delay.
    const int32_t delay =
        2 * answer_timeout_ms_ - (left == kMsTimerStopped ? 2 * answer_timeout_ms_ : left);
    stats_.DelayMax = static_cast<uint16_t>(std::max<int32_t>(stats_.DelayMax, delay));
    // Stopped here so that the next request can be prepared in this same turn.
    MsTimerStop(answer_timer_);
  }
  if (MsTimerDone(answer_timer_) && request_.empty()) PrepareRequest();
  SetFault(Value() && !connected_);
}

// Chooses one frame by priority: a pending wink, changed digital outputs, changed analog outputs,
// changed regulation, a family's own write, and last the channel read. write_sent_ puts a read
// between two writes, so steady output changes cannot keep the inputs from being read.
void TNodRessKelBusSite::PrepareRequest() {
  std::string request;
  // A station with a wink pending goes to the next branch, which sends the wink first.
  if (connected_ && IsStation() && wink_request_ == 0) {
    // Another station has no channels to read: asking its identity keeps
    // it alive, and on a bus shared by several masters its answer is where
    // the master offers it the token.
    FrameHeader(request, kKelBusIdentify);
  } else if (connected_) {
    if (wink_request_ != 0) {
      FrameHeader(request, wink_request_ == 1 ? kKelBusWinkOn : kKelBusWinkOff);
      wink_request_ = 0;
    } else if (!write_sent_) {
      // One kind of write per frame: the flags of the others stay set for a later turn. A flag is
      // cleared before encoding, and if no point has anything to write the frame comes back empty
      // and the read takes its place.
      if (write_requests_[kKelBusWriteDOChanged] != 0) {
        write_requests_[kKelBusWriteDOChanged] = 0;
        AppendOutputWrite(request, kKelBusWriteDO, TNodRessKelBus_DO::StaticClass());
      } else if (write_requests_[kKelBusWriteAOChanged] != 0) {
        write_requests_[kKelBusWriteAOChanged] = 0;
        AppendOutputWrite(request, kKelBusWriteAO, TNodRessKelBus_AO::StaticClass());
      } else if (write_requests_[kKelBusWriteRegulationChanged] != 0) {
        write_requests_[kKelBusWriteRegulationChanged] = 0;
        AppendRegulationWrite(request);
      }
      if (!request.empty()) {
        write_sent_ = true;
      } else {
        BuildSpecialRequest(request);
        // A family's own write waits for a poll in between too.
        if (!request.empty()) write_sent_ = true;
      }
    }
    if (request.empty()) {
      FrameHeader(request, kKelBusRead);
      AppendReadRequest(request);
      write_sent_ = false;
      // A family may leave the frame empty: nothing to send this time.
      if (request.empty()) return;
    }
  } else {
    FrameHeader(request, kKelBusIdentify);
  }
  // Written last, when the body is complete, and only then is the frame put where TakeRequest can
  // find it.
  request[1] = static_cast<char>(request.size() - 2);
  request_.swap(request);
}

TNodRess* TNodRessKelBusSite::Channel(size_t n) const {
  // Channels are numbered from 1. A number within the count can still give null, since
  // ChildRemoved clears the slot of a deleted point.
  return n >= 1 && n <= channel_count_ ? channels_[n - 1] : nullptr;
}

uint8_t TNodRessKelBusSite::ChannelVariant(size_t n) const {
  return Channel(n) != nullptr ? variants_[n - 1] : 0;
}

// Drops each raw pointer the site holds to the child. CreatePoints, BuildPoints and BuildPorts
// rely on this when they call DeleteChild. The loops take references, so it is the arrays
// themselves that are cleared.
void TNodRessKelBusSite::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  if (child == loaded_display_point_) loaded_display_point_ = nullptr;
  for (TNodRess*& c : channels_) {
    if (c == child) c = nullptr;
  }
  for (TNodKelBUS_COM*& p : ports_) {
    if (p == child) p = nullptr;
  }
}

// Gathers in one frame the outputs that belong to the command, in channel order.
void TNodRessKelBusSite::AppendOutputWrite(std::string& request, uint8_t command,
                                           const TNodClass& cls) {
  FrameHeader(request, command);
  bool has_cls = false;
  // Found out before anything is encoded, because the valve outputs go into the digital write only
  // when no channel of that class exists.
  for (size_t i = 0; i < channel_count_; ++i) {
    has_cls = has_cls || (channels_[i] != nullptr && channels_[i]->IsA(cls));
  }
  for (size_t i = 0; i < channel_count_; ++i) {
    TNodRess* point = channels_[i];
    if (point == nullptr) continue;
    // The analog-output write carries the display-mode output too.
    if (point->IsA(cls)) {
      if (auto* channel = dynamic_cast<TKelBusChannel*>(point)) channel->EncodeOutputWrite(request);
      continue;
    }
    const TKelBusOutputKind kind = KelBusOutputKind(point);
    if (command == kKelBusWriteAO &&
        (kind == TKelBusOutputKind::kAnalogValue || kind == TKelBusOutputKind::kPilotWire)) {
      KelBusEncodeAnalogWrite(point, request);
    } else if (command == kKelBusWriteDO && !has_cls &&
               (kind == TKelBusOutputKind::kTwoOutputs || kind == TKelBusOutputKind::kRegulation)) {
      // A module without digital outputs takes its valve channels' outputs
      // in the digital write.
      KelBusEncodeDigitalWrite(point, request);
    }
  }
  // Still only the header: no point had anything to write, and an empty request tells
  // PrepareRequest to go on to something else.
  if (request.size() == kKelBusDataStart) request.clear();
}

// Encodes all the valves of the module and marks the changed ones in a mask. The kinds here are
// the three to which BuildPoints gives valves: 14 has one, 15 four and 18 two. With its single
// valve, kind 14 has no mask byte.
void TNodRessKelBusSite::AppendRegulationWrite(std::string& request) {
  uint8_t kind = 0;
  switch (type_index_) {
    case 14:
      kind = 2;
      break;
    case 15:
      kind = 3;
      break;
    case 18:
      kind = 6;
      break;
    default:
      return;
  }
  FrameHeader(request, kKelBusRegulation);
  request.push_back(static_cast<char>(kind));
  const bool masked = type_index_ != 14;
  const size_t mask_at = request.size();
  // Holds the place of the mask, which is known only after the loop.
  if (masked) request.push_back(0);
  uint8_t mask = 0;
  int k = 0;
  for (size_t i = 0; i < channel_count_; ++i) {
    const TKelBusOutputKind what = KelBusOutputKind(channels_[i]);
    if (what != TKelBusOutputKind::kTwoOutputs && what != TKelBusOutputKind::kRegulation) continue;
    bool changed = false;
    KelBusEncodeRegulationWrite(channels_[i], request, changed);
    // Bit k counts the valves, not the channels: with two digital inputs ahead, a change on the
    // second valve, channel 4, gives mask 0x02.
    if (changed && k < 8) mask = static_cast<uint8_t>(mask | (1u << k));
    ++k;
  }
  if (k == 0) {
    request.clear();
    return;
  }
  if (masked) request[mask_at] = static_cast<char>(mask);
}

// Tells whether the module includes its regulations in the channel read. The limit differs by
// kind: at version 0x20 kinds 15 and 18 do, while 14 needs a higher one. Request and answer both
// ask here, which keeps their byte order the same.
bool TNodRessKelBusSite::RegulationInRead() const {
  const uint8_t version = identity_.Bytes[TKelBusIdentity::kVersion];
  if (type_index_ == 14) return version > 0x20;
  return (type_index_ == 15 || type_index_ == 18) && version >= 0x20;
}

void TNodRessKelBusSite::SetChannelOption(size_t n, bool on) {
  if (n < 1 || n > 32) return;
  // Channels count from 1 and bits from 0: channel 3 is bit 2, value 4.
  const uint32_t bit = 1u << (n - 1);
  const uint32_t next = on ? (Option() | bit) : (Option() & ~bit);
  if (next == Option()) return;
  TVODRecord rec;
  MakeValueLong(rec, static_cast<int32_t>(next));
  // Goes through the property so that its change handler asks for the rebuild. The early return
  // above avoids rebuilding for the same value.
  SetProperty(kKelBusSitePropOption, rec);
}

void TNodRessKelBusSite::AppendReadRequest(std::string& request) {
  const uint8_t ports = identity_.Bytes[TKelBusIdentity::kPorts];
  // Ports take turns: with two the order is 1, 2, 1; with one it stays 1; with none it is 1 as
  // well, and Port finds nothing there.
  current_port_ = static_cast<uint8_t>(current_port_ >= ports ? 1 : current_port_ + 1);
  const bool regulation = RegulationInRead();
  // Stops at the first empty slot, as DecodeAnswer does: the answer has no channel numbers, so
  // both must cover the same channels.
  for (size_t i = 0; i < channel_count_ && channels_[i] != nullptr; ++i) {
    auto* channel = dynamic_cast<TKelBusChannel*>(channels_[i]);
    const TKelBusOutputKind kind = KelBusOutputKind(channels_[i]);
    if (channel == nullptr && kind == TKelBusOutputKind::kNone) break;
    if (kind == TKelBusOutputKind::kRegulation && !regulation) continue;
    // A request too long for a frame once escaped is never sent: the
    // channels that do not fit are left out.
    std::string next = request;
    if (channel != nullptr) {
      channel->EncodeChannel(next);
    } else {
      KelBusEncodeOutputRead(channels_[i], next);
    }
    // Each channel is tried on a copy, with the length byte already right because it is part of
    // what is measured.
    next[1] = static_cast<char>(next.size() - 2);
    // The first channel that does not fit ends the request: the ones after it and the port are
    // left out as well.
    if (!KelBusBodyFits(next)) return;
    request.swap(next);
  }
  // Only the current port, after the points; its data are budgeted on what
  // the points left.
  if (TNodKelBUS_COM* port = Port(current_port_)) port->EncodeRequest(request, *this);
}

// Reads an answer in the order of AppendReadRequest. Each decoder moves position past its own
// bytes, so a channel skipped in one method and not in the other would shift all that follow.
void TNodRessKelBusSite::DecodeAnswer(std::string_view frame, size_t end, size_t& position) {
  // Cleared ahead of the channels, so a flag raised while they decode is kept for the next write.
  // The regulation flag is not touched here.
  write_requests_[kKelBusWriteDOChanged] = 0;
  write_requests_[kKelBusWriteAOChanged] = 0;
  const bool regulation = RegulationInRead();
  // A value past the last channel, so the second loop does nothing when the module has no
  // regulation.
  size_t first_regulation = kKelBusChannelMax;
  for (size_t i = 0; i < channel_count_ && position < end && channels_[i] != nullptr; ++i) {
    auto* channel = dynamic_cast<TKelBusChannel*>(channels_[i]);
    const TKelBusOutputKind kind = KelBusOutputKind(channels_[i]);
    if (channel != nullptr) {
      channel->DecodeChannel(frame, end, position);
      continue;
    }
    if (kind == TKelBusOutputKind::kNone) break;
    if (kind == TKelBusOutputKind::kRegulation) {
      // Noted even when the regulation itself is not in the read, because its movement still
      // follows the channels.
      first_regulation = std::min(first_regulation, i);
      if (!regulation) continue;
    }
    KelBusDecodeOutputRead(channels_[i], frame, end, position, false);
  }
  // After the channels, the movement of every regulation from the first.
  for (size_t i = first_regulation; i < channel_count_; ++i) {
    if (KelBusOutputKind(channels_[i]) != TKelBusOutputKind::kRegulation) continue;
    // A short answer leaves the movements it lacks as they were.
    if (position + 2 > end) break;
    // The last argument selects the movement, two bytes for each regulation.
    KelBusDecodeOutputRead(channels_[i], frame, end, position, true);
  }
  // The port the answer's status byte names takes the rest.
  if (position < end && position < frame.size()) {
    // Bit 7 names the port: status 0xC0 goes to port 2, 0x40 to port 1. An answer for a port the
    // site does not have is ignored.
    const size_t n = (static_cast<uint8_t>(frame[position]) & 0x80) != 0 ? 2 : 1;
    if (TNodKelBUS_COM* port = Port(n)) port->DecodeAnswer(frame, end, position);
  }
}

// Makes count points of one class on the next channels and advances channel for the caller. Names
// count from 1 within the base while channels run on: after four DI, DO1 takes the fifth channel.
// A point that already fits its slot is kept.
void TNodRessKelBusSite::CreatePoints(const TNodClass& kind_cls, std::string_view base,
                                      uint8_t count, size_t& channel, uint8_t variant) {
  const bool analog_output = &kind_cls == &TNodRessKelBus_AO::StaticClass() ||
                             &kind_cls == &TNodRessKelBus_AOAF::StaticClass();
  const bool regulation = &kind_cls == &TNodRessKelBus_PID_SVA::StaticClass();
  for (uint8_t k = 1; k <= count && channel < kKelBusChannelMax; ++k) {
    const TNodClass* chosen = &kind_cls;
    // Option has 32 bits, so channels beyond the 32nd keep their default class.
    if ((analog_output || regulation) && channel < 32) {
      // The Option bit turns the channel into an analog value or a
      // two-output point.
      configurable_ |= 1u << channel;
      if ((Option() & (1u << channel)) != 0) {
        chosen = analog_output ? &TNodRessKelBus_AV::StaticClass()
                               : &TNodRessKelBus_SV2DO::StaticClass();
      }
    }
    const TNodClass& cls = *chosen;
    variants_[channel] = variant;
    // A reference into channels_: when DeleteChild below reaches ChildRemoved, this same slot
    // becomes null and the next test sees it.
    TNodRess*& slot = channels_[channel++];
    if (slot != nullptr && &slot->Class() != &cls) DeleteChild(slot);  // clears the slot
    if (slot != nullptr) continue;
    const std::string name = std::string(base) + std::to_string(k);
    auto* point = NodCast<TNodRess>(ChildByNameOfClass(name, cls));
    // A display-mode output is an AO too; it serves only its own kind.
    if (point != nullptr && &point->Class() != &cls) point = nullptr;
    if (point != nullptr) {
      // A point of another channel before the layout changed moves here.
      for (TNodRess*& other : channels_) {
        // Cleared from its former slot, so that one point never serves two channels.
        if (other == point) other = nullptr;
      }
    } else {
      // A child of another class may still hold the name; it goes first to leave the name free.
      if (TNod* old = ChildByName(name)) DeleteChild(old);
      const bool start = State() == kNodStarting || State() == kNodRunning;
      if (TNodFolderRessource* ress = TNodFolderRessource::Instance()) {
        point = NodCast<TNodRess>(ress->GetOrCreateChild(cls, this, name));
      } else {
        point = NodCast<TNodRess>(AddChild(cls, name, start));
      }
      if (point == nullptr) continue;
      point->SetBoolean(false);  // points run once a user enables them
    }
    if (auto* c = dynamic_cast<TKelBusChannel*>(point)) c->SetModuleVariant(variant);
    slot = point;
  }
}

// Points of a carrier are named after their slot, such as TAVEL01_DI1. An empty slot takes no
// channels, yet the slots after it keep their number, so their points keep their names. The slot's
// code goes along as the variant.
void TNodRessKelBusSite::CreateCarrierPoints(size_t& channel) {
  const auto& b = identity_.Bytes;
  for (size_t slot = 1; slot <= TKelBusIdentity::kSlotCount; ++slot) {
    const uint8_t code = b[TKelBusIdentity::kSlots + slot - 1];
    if (code > kKelBusPlainVariant) continue;  // not a module a carrier holds
    const TKelBusSlotKind& kind = KelBusCarrierSlotKind(code);
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "TAVEL%02zu_", slot);
    const std::string p(prefix);
    CreatePoints(TNodRessKelBus_DI::StaticClass(), p + "DI", kind.DI, channel, code);
    CreatePoints(TNodRessKelBus_DO::StaticClass(), p + "DO", kind.DO, channel, code);
    CreatePoints(TNodRessKelBus_AI::StaticClass(), p + "AI", kind.AI, channel, code);
    CreatePoints(TNodRessKelBus_AO::StaticClass(), p + "AO", kind.AO, channel, code);
  }
}

// Lays out the channels from the identity: digital inputs, then digital outputs, valves or pilot
// wires, then analog inputs, then analog outputs. This order is the order of bytes on the bus.
// Points that still fit survive, so it can run again after each change of identity or Option.
void TNodRessKelBusSite::BuildPoints() {
  size_t channel = 0;
  // Collected anew by CreatePoints, as the layout may have moved the channels.
  configurable_ = 0;
  if (type_index_ == kKelBusCarrierIndex) {
    CreateCarrierPoints(channel);
  } else if (type_index_ < 52 || type_index_ > 54) {
    auto& b = identity_.Bytes;
    CreatePoints(TNodRessKelBus_DI::StaticClass(), "DI", b[TKelBusIdentity::kDI], channel);
    const uint8_t valves = type_index_ == 14   ? 1
                           : type_index_ == 15 ? 4
                           : type_index_ == 18 ? 2
                                               : 0;
    const bool pilot_wires =
        type_index_ == kKelBusPilotWireIndex || type_index_ == kKelBusPilotWireIOIndex;
    if (valves != 0) {
      CreatePoints(TNodRessKelBus_PID_SVA::StaticClass(), "SV", valves, channel);
    } else if (type_index_ == kKelBusPilotWireIndex) {
      CreatePoints(TNodRessKelBus_FP::StaticClass(), "FP", 4, channel);
    } else {
      CreatePoints(TNodRessKelBus_DO::StaticClass(), "DO", b[TKelBusIdentity::kDO], channel);
    }
    // The zero goes into the stored identity itself, so the Format text shows it too.
    if (pilot_wires) b[TKelBusIdentity::kAO] = 0;
    CreatePoints(TNodRessKelBus_AI::StaticClass(), "AI", b[TKelBusIdentity::kAI], channel);
    if (type_index_ == kKelBusDisplayModuleIndex) {
      CreatePoints(TNodRessKelBus_AOAF::StaticClass(), "AO", 1, channel);
    } else if (type_index_ == kKelBusPilotWireIOIndex) {
      CreatePoints(TNodRessKelBus_FP::StaticClass(), "FP", 1, channel);
    } else {
      CreatePoints(TNodRessKelBus_AO::StaticClass(), "AO", b[TKelBusIdentity::kAO], channel);
    }
  }
  // Channels beyond the new layout lose their points. For kinds 52 to 54 nothing was created
  // above, so this removes all of them.
  for (size_t i = channel; i < kKelBusChannelMax; ++i) {
    if (channels_[i] != nullptr) DeleteChild(channels_[i]);
    channels_[i] = nullptr;
    variants_[i] = 0;
  }
  channel_count_ = channel;
  BuildPorts();
}

void TNodRessKelBusSite::PrepareLoadedPoints() {
  // The display-mode output is stored with the AO's class id: made here
  // before its record is read, it takes the record (ScreenMode included)
  // instead of coming back as a plain AO.
  if (type_index_ != kKelBusDisplayModuleIndex) return;
  // Unless its Option bit made it an analog value, stored as itself.
  const auto& b = identity_.Bytes;
  // The analog output comes after the inputs, the digital outputs and the analog inputs: with 2, 2
  // and 1 it has index 5. This must agree with the order in BuildPoints.
  const size_t ao_channel =
      size_t{b[TKelBusIdentity::kDI]} + b[TKelBusIdentity::kDO] + b[TKelBusIdentity::kAI];
  if (ao_channel < 32 && (Option() & (1u << ao_channel)) != 0) return;
  const TNodClass& cls = TNodRessKelBus_AOAF::StaticClass();
  // Already there when a second identity arrives during the same load.
  if (ChildByName("AO1") != nullptr) return;
  loaded_display_point_ = AddChild(cls, "AO1", false);
  if (loaded_display_point_ != nullptr) loaded_display_point_->SetBoolean(false);
}

void TNodRessKelBusSite::PlaceLoadedPoints() {
  TNod* point = loaded_display_point_;
  // Forgotten before use, so a later start does not move the point again.
  loaded_display_point_ = nullptr;
  if (point == nullptr) return;
  // Made ahead of the points read after it: back after the last of them,
  // where the file had it.
  TNod* last = nullptr;
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (c != point && dynamic_cast<TKelBusChannel*>(c) != nullptr) last = c;
  }
  if (last != nullptr) point->MoveAfter(last);
}

void TNodRessKelBusSite::BuildPorts() {
  // The site has two port slots, whatever number the identity gives.
  const uint8_t ports = std::min<uint8_t>(identity_.Bytes[TKelBusIdentity::kPorts], 2);
  const bool start = State() == kNodStarting || State() == kNodRunning;
  for (uint8_t n = 1; n <= 2; ++n) {
    const std::string name = "COM" + std::to_string(n);
    TNod* found = ChildByNameOfClass(name, TNodKelBUS_COM::StaticClass());
    if (n > ports) {
      if (found != nullptr) DeleteChild(found);  // clears the slot
      ports_[n - 1] = nullptr;
      continue;
    }
    // An existing port is kept, with its settings and its network; only a missing one is created.
    if (found == nullptr) {
      if (TNod* old = ChildByName(name)) DeleteChild(old);
      // AppendReadRequest moves on from here: after both ports are created this is 2, so the first
      // request serves port 1.
      current_port_ = n;
      found = AddFixedChild(TNodKelBUS_COM::StaticClass(), name, start, -1);
    }
    ports_[n - 1] = NodCast<TNodKelBUS_COM>(found);
  }
}

// ---- The factory ----------------------------------------------------------------

namespace {

// Indexed by catalogue kind. A null entry stands for the plain site class, so only kinds with a
// class of their own need registering.
const TNodClass* site_classes[kKelBusKindCount] = {};

const TNodClass& SiteClassOf(size_t index) {
  if (index < kKelBusKindCount && site_classes[index] != nullptr) return *site_classes[index];
  return TNodRessKelBusSite::StaticClass();
}

}  // namespace

// Keeps the address of the class. A second call for the same index replaces the first, an index
// outside the catalogue is ignored, and sites already created keep their class.
void KelBusRegisterSiteClass(size_t catalogue_index, const TNodClass& cls) {
  if (catalogue_index < kKelBusKindCount) site_classes[catalogue_index] = &cls;
}

TNodRessKelBusSite* KelBusSiteFactory(TNodRessKelBusFolder& folder,
                                      const TKelBusIdentity& identity) {
  // A known VID keeps its site, with its name and class, and only takes the new identity and
  // title. The refusals below apply to new sites alone.
  TNodRessKelBusSite* site = folder.SiteOfVID(identity.VID());
  const size_t index = KelBusTypeIndex(identity);
  if (site == nullptr) {
    if (index == 0 || index == 59 || index == 60) return nullptr;
    std::string name;
    // Takes the first free name from EXT001 to EXT999, so the number of a deleted site is used
    // again. With all of them taken no site is made.
    for (int n = 1; n <= 999; ++n) {
      char text[8];
      std::snprintf(text, sizeof text, "EXT%03d", n);
      if (folder.ChildByName(text) == nullptr) {
        name = text;
        break;
      }
    }
    if (name.empty()) return nullptr;
    const bool start = folder.State() == kNodStarting || folder.State() == kNodRunning;
    site = NodCast<TNodRessKelBusSite>(folder.AddChild(SiteClassOf(index), name, start));
    if (site == nullptr) return nullptr;
    // A module found on the bus is polled at once; its points wait for a
    // user to enable them.
    site->SetBoolean(true);
  }
  // Comes before the title, which is made from the kind worked out here.
  site->ApplyIdentity(identity);
  TVODRecord rec;
  MakeValueString(rec, KelBusKindText(site->TypeIndex()));
  site->SetProperty(kRessPropTitle, rec);
  return site;
}
