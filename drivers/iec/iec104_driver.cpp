/*
 * Runs the slave end of IEC 60870-5-104: it answers a master's commands, interrogations and clock
 * settings and reports changed values. Received bytes are cut into frames at once; HandleFrame
 * settles acknowledgements, start, stop and test there and queues I-frames. The state machine in
 * Run takes one step per tick, serving a queued frame or moving on through the sites and their
 * ranges. I-frames leave through SendI and FlushQueue, which numbers them. Connection parameters
 * are read when the link opens, and the current site is kept as a path that is looked up again at
 * each use.
 */
#include "drivers/iec/iec104_driver.h"

#include <algorithm>

#include "drivers/iec/iec104_range.h"
#include "drivers/iec/iec104_site.h"
#include "drivers/iec/iec_ids.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/link_params.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "links/core/net_trace.h"
#include "links/core/one_master.h"
#include "links/core/protocol_registry.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Characters kept of one trace line. A frame of the largest size, 255 bytes, takes 764 characters
// in hex and fits; several frames sent together may be cut.
constexpr size_t kTraceMax = 1000;

// Causes of transmission.
enum : uint8_t {
  kCotSpontaneous = 3,
  kCotInit = 4,
  kCotActivation = 6,
  kCotActCon = 7,
  kCotDeactivation = 8,
  kCotDeactCon = 9,
  kCotActTerm = 10,
  kCotInterrogated = 20,
  kCotCounterInterrogated = 37,
  kCotUnknownType = 44,
  kCotUnknownCause = 45,
  kCotUnknownIoa = 47,
};
// Set on top of the cause in the same byte: a refused activation is answered with 7 | 0x40 = 0x47.
constexpr uint8_t kCotNegative = 0x40;

// Type identifications served.
enum : uint8_t {
  kTypeSingleCommand = 45,
  kTypeSetpointScaled = 49,
  kTypeSetpointFloat = 50,
  kTypeBitstringCommand = 51,
  kTypeEndOfInit = 70,
  kTypeInterrogation = 100,
  kTypeCounterInterrogation = 101,
  kTypeClockSync = 103,
};

// The kind and element size a command type addresses.
bool CommandKind(uint8_t type, uint8_t& kind, size_t& element) {
  // The element includes its qualifier byte where the type has one: a scaled setpoint is 2 + 1
  // bytes, a float 4 + 1, a bitstring 4 with none. For other types the outputs are left untouched.
  switch (type) {
    case kTypeSingleCommand: kind = 7; element = 1; return true;
    case kTypeSetpointScaled: kind = 8; element = 3; return true;
    case kTypeSetpointFloat: kind = 9; element = 5; return true;
    case kTypeBitstringCommand: kind = 10; element = 4; return true;
    default: return false;
  }
}

// A subscriber's data points at a node whose parent is the site. Positions count from 1. Null is
// returned for an empty subscription or a parent of another class, so callers must skip gaps.
TNodRessIESiteIEC104* SiteOfSubscriber(TNod* connection, int32_t position) {
  const TMethode m = connection->SubscriberAt(position);
  if (m.IsNil() || m.data == nullptr) return nullptr;
  auto* node = dynamic_cast<TNod*>(static_cast<TObject*>(m.data));
  return node != nullptr ? NodCast<TNodRessIESiteIEC104>(node->Parent()) : nullptr;
}

int32_t ClampConnexionProp(TNodConnexion* c, int32_t index, int32_t low, int32_t high, int32_t def) {
  TNod* p = c != nullptr ? c->PropertyNode(index) : nullptr;
  if (p == nullptr) return def;
  const int32_t v = p->AsLong();
  const int32_t clamped = std::clamp(v, low, high);
  // The corrected value is written back, so the property shows what the link really uses: a T1 of
  // 300 becomes 255. A missing property gives the default and writes nothing.
  if (clamped != v) p->SetLong(clamped);
  return clamped;
}

// CP56Time2a of a local station time, with the summer-time bit of that
// moment.
std::string Cp56OfLocal(int32_t local) {
  // The offset from UTC less the zone's standard offset is the summer shift. In a zone of 3600 s,
  // a local time 7200 s ahead of UTC leaves 3600, so the bit is set.
  const bool summer = local != 0 && local - LocalToUTC(local) - TimeZoneSecs() >= 3600;
  return Iec104Cp56(local, summer);
}

}  // namespace

// A null connection gives the defaults. The socket calls this when it opens, so a property changed
// later takes effect at the next opening.
TIec104Params Iec104ReadParams(TNodConnexion* c) {
  TIec104Params p;
  p.Sizes.CommonAddress = uint8_t(ClampConnexionProp(c, kIec104PropSizeAsduAdr, 1, 2, 2));
  p.Sizes.Cause = uint8_t(ClampConnexionProp(c, kIec104PropSizeCauseTx, 1, 2, 2));
  p.Sizes.Ioa = uint8_t(ClampConnexionProp(c, kIec104PropSizeIoa, 1, 3, 3));
  p.T1 = ClampConnexionProp(c, kIec104PropTimeoutT1, 1, 255, 15);
  p.T3 = ClampConnexionProp(c, kIec104PropTimeoutT3, 0, 172800, 20);
  p.W = ClampConnexionProp(c, kIec104PropParamW, 1, 32767, 8);
  p.K = ClampConnexionProp(c, kIec104PropParamK, 1, 32767, 12);
  p.WDDelay = ClampConnexionProp(c, kIec104PropWDDelay, 0, 30, 2);
  if (TNod* gmt = c != nullptr ? c->PropertyNode(kIec104PropClockSyncGMT) : nullptr) {
    p.ClockSyncGMT = gmt->AsBoolean();
  }
  if (TNod* list = c != nullptr ? c->PropertyNode(kIec104PropAllowedMasters) : nullptr) {
    p.AllowedMasters = list->AsText();
  }
  return p;
}

// An empty list matches no master; a single * matches every one. Other items must be complete
// dotted addresses and match exactly: a name or a mask with a slash fails the character test and
// is skipped. Doubled separators only produce empty items, which are skipped too.
bool Iec104MasterAllowed(std::string_view list, uint32_t address) {
  size_t at = 0;
  while (at < list.size()) {
    const size_t end = std::min(list.find_first_of(" ,;\t", at), list.size());
    const std::string_view item = list.substr(at, end - at);
    if (item == "*") return true;
    if (!item.empty() && item.find_first_not_of("0123456789.") == std::string_view::npos &&
        std::count(item.begin(), item.end(), '.') == 3 && TextToIP(item) == address) {
      return true;
    }
    at = end + 1;
  }
  return false;
}

// ---------------------------------------------------------------------------
// TMessagerieIEC104

void TMessagerieIEC104::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("IEC 60870-5-104", kProtocolIec104, TSocketIEC104::StaticClass(), d);
}

void TMessagerieIEC104::InitProps(TNodConnexion* c) {
  if (c == nullptr) return;
  TVODRecord rec;
  MakeValueSmall(rec, int8_t(kProtocolModeSlave));
  c->SetProperty(kCnxPropProtocolMode, rec);
  if (auto* tcp = NodCast<TNodConnexionTCP>(c)) tcp->SetHotePort(kIec104DefaultPort);
  struct Row {
    int32_t Index;
    const TNodClass& (*Class)();
    uint32_t Text;
    int32_t Default;
  };
  const Row rows[] = {
      {kIec104PropSizeAsduAdr, &TNodPropSmall::StaticClass, kTextIec104SizeAsduAdr, 2},
      {kIec104PropSizeCauseTx, &TNodPropSmall::StaticClass, kTextIec104SizeCauseTx, 2},
      {kIec104PropSizeIoa, &TNodPropSmall::StaticClass, kTextIec104SizeIoa, 3},
      {kIec104PropTimeoutT1, &TNodPropLong::StaticClass, kTextIec104TimeoutT1, 15},
      {kIec104PropTimeoutT3, &TNodPropLong::StaticClass, kTextIec104TimeoutT3, 20},
      {kIec104PropParamW, &TNodPropShort::StaticClass, kTextIec104ParamW, 8},
      {kIec104PropParamK, &TNodPropShort::StaticClass, kTextIec104ParamK, 12},
      {kIec104PropWDDelay, &TNodPropLong::StaticClass, kTextIec104WDDelay, 2},
      {kIec104PropClockSyncGMT, &TNodPropBoolean::StaticClass, kTextIec104ClockSyncGMT, 0},
  };
  for (const Row& row : rows) {
    // These defaults repeat the fallback values in Iec104ReadParams; change both together.
    if (TNod* p = c->DeclareProperty(row.Index, row.Class(), kPropFlagsStored, row.Text)) {
      p->SetLong(row.Default);
    }
  }
  // No default is set here. While the list is empty PeerAllowed refuses commands and clock
  // settings, but interrogations are still answered.
  c->DeclareProperty(kIec104PropAllowedMasters, TNodPropString::StaticClass(), kPropFlagsStored,
                     kTextIec104AllowedMasters);
}

void TMessagerieIEC104::Options(TNodConnexion* c, THTMLBuffer& page) {
  if (c == nullptr) return;
  const std::pair<uint32_t, int32_t> rows[] = {
      {kTextIec104LabelSizeAsduAdr, kIec104PropSizeAsduAdr},
      {kTextIec104LabelSizeCauseTx, kIec104PropSizeCauseTx},
      {kTextIec104LabelSizeIoa, kIec104PropSizeIoa},
      {kTextIec104LabelT1, kIec104PropTimeoutT1},
      {kTextIec104LabelT3, kIec104PropTimeoutT3},
      {kTextIec104LabelW, kIec104PropParamW},
      {kTextIec104LabelK, kIec104PropParamK},
      {kTextIec104LabelWDDelay, kIec104PropWDDelay},
      {kTextIec104LabelClockSyncGMT, kIec104PropClockSyncGMT},
      {kTextIec104LabelAllowedMasters, kIec104PropAllowedMasters},
  };
  for (const auto& [label, index] : rows) page.WritePropRowId(label, index);
}

void TMessagerieIEC104::Event(TTeleEvent kind) {
  if (kind == kTeleTick) TickSockets();
}

TComResult TMessagerieIEC104::OpenSocket(TNod* connection, const TCnxRequest& record) {
  if (record.ProtocolMode != kProtocolModeSlave)
    return OpenOneMaster(*this, TSocketIEC104::StaticClass(), record, connection);
  return CreateSocket(TSocketIEC104::StaticClass(), record, connection);
}

// Bytes go to the first open session. With none open the buffer is emptied all the same, so
// nothing stale waits for the next one.
TComResult TMessagerieIEC104::Receive(TBuffer& buffer) {
  for (TNetSocket* s = FirstSocket(); s != nullptr; s = s->NextSocket()) {
    if (s->Closed()) continue;
    if (auto* session = dynamic_cast<TSocketIEC104*>(s)) return session->Receive(buffer);
  }
  buffer.Clear();
  return kComOk;
}

// ---------------------------------------------------------------------------
// TSocketIEC104: the link layer

void TSocketIEC104::TraceLine(uint8_t kind, std::string_view text) {
  if (Instance() == nullptr || !Instance()->TraceRecording(Connexion())) return;
  Trace(kind, text.substr(0, kTraceMax));
}

void TSocketIEC104::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      // The parameters come first because T3 decides whether the idle timer runs at all; 0 turns
      // it off. Both sequence counters restart at 0 with each connection, and half-received bytes
      // or queued frames of an earlier one are dropped.
      params_ = Iec104ReadParams(NodCast<TNodConnexion>(Connexion()));
      stream_.clear();
      rx_queue_.clear();
      tx_queue_.clear();
      rx_bytes_ = tx_bytes_ = 0;
      v_s_ = v_r_ = acked_ = 0;
      unacked_ = received_ = 0;
      k_wait_ = started_ = end_of_init_ = gi_pending_ = false;
      first_start_ = true;
      state_ = kIec104Idle;
      if (params_.T3 > 0) SecTimerStart(t3_, params_.T3);
      break;
    case kTeleClosing:
      rx_queue_.clear();
      tx_queue_.clear();
      break;
    case kTeleTick:
      Run();
      break;
  }
}

void TSocketIEC104::Close(TComResult reason) {
  // Several error paths end here, so a second call must do nothing. The sites lose their connected
  // flag while the connection can still be walked.
  if (Closed()) return;
  if (TNod* cnx = Connexion()) {
    const int32_t count = cnx->SubscriberCount();
    for (int32_t i = 1; i <= count; ++i) {
      if (TNodRessIESiteIEC104* site = SiteOfSubscriber(cnx, i)) site->SetConnectedFlag(false);
    }
  }
  site_path_.clear();
  TNetSocket::Close(reason);
}

TComResult TSocketIEC104::Receive(TBuffer& buffer) {
  if (Closed()) {
    buffer.Clear();
    return kComErrorParam;
  }
  stream_.append(buffer.View());
  buffer.Clear();
  // TCP is a byte stream: APDUs are cut out of it whatever the segments.
  while (!stream_.empty() && !Closed()) {
    const TIec104Split split = Iec104SplitFrame(stream_);
    // The incomplete frame stays in stream_ and is completed by a later call.
    if (split.Scan == TIec104Scan::kWait) break;
    if (split.Scan == TIec104Scan::kInvalid) {
      TraceLine(kTraceError, split.Reason + " " + Iec104Hex(std::string_view(stream_).substr(0, 16)));
      stream_.clear();
      Close(kComAbort);
      return kComOk;
    }
    // The frame is copied out before the erase, since HandleFrame works on views that the erase
    // would invalidate.
    const std::string frame = stream_.substr(0, split.Length);
    stream_.erase(0, split.Length);
    TraceLine(kTraceRx, Iec104Hex(frame));
    HandleFrame(frame);
  }
  return kComOk;
}

// An acknowledgement of the master (N(R) of an S- or I-frame): it must lie
// between the oldest unacknowledged frame and the next one to send.
void TSocketIEC104::Acknowledge(uint16_t receive_seq) {
  // Unsigned 16-bit differences keep this right across the wrap. With acked_ = 0xFFFE and v_s_ =
  // 4, 6 is outstanding, or three frames; an N(R) of 2 gives 4 and is accepted, leaving one frame.
  // An N(R) of 6 gives 8, beyond what was sent, and ends the link.
  const uint16_t outstanding = uint16_t(v_s_ - acked_);
  const uint16_t acked_now = uint16_t(receive_seq - acked_);
  if (acked_now > outstanding) {
    TraceLine(kTraceError, "#Invalid received Receive sequence#");
    Close(kComAbort);
    return;
  }
  acked_ = receive_seq;
  unacked_ = int32_t(uint16_t(v_s_ - acked_) / 2);
  if (unacked_ < params_.K) k_wait_ = false;
  if (unacked_ == 0) {
    // Everything sent was acknowledged: the changes sent are confirmed.
    if (TNodRessIESiteIEC104* site = CurrentSite()) {
      for (int32_t n = 1; TNodRessIEC104AddRange* r = site->Range(n); ++n) r->ConfirmSent();
    }
  }
}

void TSocketIEC104::HandleFrame(std::string_view frame) {
  // A frame from the master restarts t3, so the test frame in RunIdle is sent only after a silence
  // of that length.
  if (params_.T3 > 0) SecTimerStart(t3_, params_.T3);
  TIec104Apdu apdu;
  if (!Iec104ReadApdu(frame, apdu)) {
    // An unknown U function is ignored and the link stays up; other unreadable frames close it.
    if (frame.size() >= 6 && (uint8_t(frame[2]) & 0x03) == 0x03) return;  // an unknown U function
    TraceLine(kTraceError, "#Invalid APDU#");
    Close(kComAbort);
    return;
  }
  switch (apdu.Format) {
    case TIec104Format::kS:
      Acknowledge(apdu.ReceiveSeq);
      return;
    case TIec104Format::kU:
      switch (apdu.Function) {
        case kIec104StartDtAct:
          started_ = true;
          // Only a flag is set here; RunIdle sends the end-of-initialisation message on a later
          // tick, after the confirmation.
          end_of_init_ = true;
          SendU(kIec104StartDtCon);
          break;
        case kIec104StopDtAct:
          started_ = false;
          SendU(kIec104StopDtCon);
          break;
        case kIec104TestFrAct:
          // Answered in every state of an open link, started or not.
          SendU(kIec104TestFrCon);
          break;
        default:
          return;
      }
      // Runs after the reply, so the start confirmation goes out ahead of the ASDUs that were held
      // back while stopped.
      if (started_ && !tx_queue_.empty()) FlushQueue();
      return;
    case TIec104Format::kI:
      break;
  }
  // An I-frame acknowledges what it names at once, and waits in the
  // receive queue even while the send window is full: it is never dropped.
  Acknowledge(apdu.ReceiveSeq);
  // Acknowledge closes the link on a bad number; the frame must not be queued then.
  if (Closed()) return;
  // Counts the whole frame, control bytes included. RunIdle takes the same size off again when it
  // removes the frame.
  rx_bytes_ += frame.size();
  if (rx_bytes_ > kIec104QueueMax) {
    // A master that floods faster than it is served: the link ends cleanly
    // rather than losing frames it believes delivered.
    TraceLine(kTraceError, "#Receive queue full#");
    Close(kComTooBig);
    return;
  }
  rx_queue_.emplace_back(frame);
  // Received is received, served or not yet: N(R) counts it, and every w
  // frames an S-frame tells the master so.
  if (apdu.SendSeq != v_r_) TraceLine(kTraceError, "#Invalid received Send sequence#");
  v_r_ = uint16_t(v_r_ + 2);
  // With w = 8, the eighth frame since the last acknowledgement triggers an S-frame. FlushQueue
  // clears the counter too, because I-frames carry N(R) themselves.
  if (++received_ >= params_.W) SendS();
}

void TSocketIEC104::SendRaw(const std::string& bytes) {
  if (Closed() || Instance() == nullptr) return;
  TraceLine(kTraceTx, Iec104Hex(bytes));
  TBuffer out;
  out.AppendStr(bytes);
  Instance()->Send(out);
}

void TSocketIEC104::SendU(uint8_t function) { SendRaw(Iec104UFrame(function)); }

// Acknowledges everything received so far, so the count towards w starts again.
void TSocketIEC104::SendS() {
  received_ = 0;
  SendRaw(Iec104SFrame(v_r_));
}

void TSocketIEC104::SendI(uint8_t type, uint8_t vsq, std::string_view payload, uint16_t ca,
                          uint8_t cause, uint8_t originator) {
  const std::string asdu =
      Iec104Asdu(params_.Sizes, type, vsq, cause, originator, ca, payload);
  if (asdu.size() > kIec104AsduMax) {
    TraceLine(kTraceError, "#ASDU too long#");
    return;
  }
  // The 6 are the start byte, the length and the four control bytes that FlushQueue will add. An
  // ASDU that does not fit is traced and dropped, and the caller is not told.
  if (tx_bytes_ + asdu.size() + 6 > kIec104QueueMax) {
    TraceLine(kTraceError, "#Send queue full#");
    return;
  }
  tx_queue_.push_back(asdu);
  tx_bytes_ += asdu.size() + 6;
  // The k window is not tested here. Data senders call WaitingForK before and Pace after;
  // confirmations go out even when the window is full.
  if (started_) FlushQueue();
}

// The waiting ASDUs go out with the sequence numbers of the moment they are
// sent: a frame held back while stopped takes its number when it leaves.
void TSocketIEC104::FlushQueue() {
  std::string out;
  while (!tx_queue_.empty()) {
    out += Iec104IFrame(v_s_, v_r_, tx_queue_.front());
    // Steps by 2 in wire form and wraps from 0xFFFE to 0. The frames are gathered in one string
    // and handed over in a single send.
    v_s_ = uint16_t(v_s_ + 2);
    tx_queue_.pop_front();
  }
  tx_bytes_ = 0;
  unacked_ = int32_t(uint16_t(v_s_ - acked_) / 2);
  received_ = 0;  // every I-frame acknowledges what was received
  if (!out.empty()) SendRaw(out);
}

// ---------------------------------------------------------------------------
// Sites

TNodRessIESiteIEC104* TSocketIEC104::SiteAt(int32_t position) const {
  TNod* cnx = Connexion();
  return cnx != nullptr ? SiteOfSubscriber(cnx, position) : nullptr;
}

// Looking the site up by its path means that one removed between two ticks yields null rather than
// a stale pointer. Callers must test the result each time.
TNodRessIESiteIEC104* TSocketIEC104::CurrentSite() const {
  TNod* cnx = Connexion();
  if (site_path_.empty() || cnx == nullptr) return nullptr;
  return NodCast<TNodRessIESiteIEC104>(cnx->FindByPath(site_path_));
}

void TSocketIEC104::SetCurrentSite(TNodRessIESiteIEC104* site) {
  site_path_ = site != nullptr ? site->FullPath() : std::string();
}

// Continues after the position of the previous call, so find_cursor_ must be 0 for a new request.
// For a broadcast, repeated calls deliver the running sites in turn and put each one's own address
// in ca_; with sites 1 and 3, ca_ becomes 1, then 3. Otherwise the first running site with address
// ca_ is taken.
TNodRessIESiteIEC104* TSocketIEC104::FindSite() {
  TNod* cnx = Connexion();
  if (cnx == nullptr) return nullptr;
  const int32_t count = cnx->SubscriberCount();
  while (++find_cursor_ <= count) {
    TNodRessIESiteIEC104* site = SiteAt(find_cursor_);
    if (site == nullptr || !site->Running()) continue;
    if (broadcast_ || site->CommonAddress() == ca_) {
      if (broadcast_) ca_ = site->CommonAddress();
      SetCurrentSite(site);
      return site;
    }
  }
  return nullptr;
}

bool TSocketIEC104::PeerAllowed() const {
  auto* cv = dynamic_cast<TCvIP*>(Cv());
  // A conversation that is not IP has no address to compare and is refused.
  return cv != nullptr && Iec104MasterAllowed(params_.AllowedMasters, cv->Addresses().Remote.Address);
}

// ---------------------------------------------------------------------------
// The state machine

bool TSocketIEC104::WaitingForK() {
  if (!k_wait_) return false;
  // An acknowledgement that brings the count below k clears k_wait_ in Acknowledge. If none comes
  // within t1 the link is closed, and true is still returned so that the caller sends nothing
  // more.
  if (SecTimerDone(t1_)) {
    TraceLine(kTraceError, "#Timeout t1#");
    Close(kComAbort);
  }
  return true;
}

// After an I-frame of data: k unacknowledged frames (counted from the
// sequence numbers) hold the sending back until the master acknowledges;
// otherwise the WDDelay pause follows.
void TSocketIEC104::Pace() {
  // With k = 12, the twelfth unacknowledged frame stops the sending. state_ is left alone, so the
  // same send step runs on the next tick and waits in WaitingForK.
  if (unacked_ >= params_.K) {
    k_wait_ = true;
    SecTimerStart(t1_, params_.T1);
    return;
  }
  SecTimerStart(pace_, params_.WDDelay);
  return_state_ = state_;
  state_ = kIec104Pause;
}

void TSocketIEC104::Run() {
  if (Closed()) return;
  switch (state_) {
    case kIec104Idle:
      RunIdle();
      break;
    case kIec104Serve:
      Serve();
      break;
    case kIec104GiNext:
      InterrogationNext();
      break;
    case kIec104GiSend:
      InterrogationSend();
      break;
    case kIec104SpontNext:
      SpontaneousNext();
      break;
    case kIec104SpontSend:
      SpontaneousSend();
      break;
    case kIec104Pause:
      // A queued frame from the master cuts the pause short and is served next, unless an
      // interrogation is under way; that one runs to its end first.
      if (SecTimerDone(pace_)) {
        state_ = return_state_;
      } else if (!rx_queue_.empty() && !gi_pending_) {
        state_ = kIec104Idle;
      }
      break;
    default:
      state_ = kIec104Idle;
      break;
  }
}

// Takes the first job due and returns: a test frame, then a queued request, then the
// end-of-initialisation message, then the next site's changes. A waiting request therefore goes
// ahead of spontaneous data.
void TSocketIEC104::RunIdle() {
  if (params_.T3 > 0 && SecTimerDone(t3_)) {
    SecTimerStart(t3_, params_.T3);
    SendU(kIec104TestFrAct);
    return;
  }
  if (!rx_queue_.empty()) {
    const std::string frame = std::move(rx_queue_.front());
    rx_queue_.pop_front();
    rx_bytes_ -= std::min(rx_bytes_, frame.size());
    TIec104Apdu apdu;
    if (!Iec104ReadApdu(frame, apdu)) return;
    TIec104Asdu asdu;
    if (!Iec104ReadAsdu(apdu.Asdu, params_.Sizes, asdu)) {
      TraceLine(kTraceError, "#Invalid ASDU#");
      Close(kComAbort);
      return;
    }
    ca_ = asdu.CommonAddress;
    // The broadcast address is all ones in the configured width: 0xFFFF with two bytes, 0xFF with
    // one.
    broadcast_ = ca_ == (params_.Sizes.CommonAddress >= 2 ? 0xFFFF : 0xFF);
    find_cursor_ = 0;
    // An address that no running site has gets a trace line and no reply; the link stays open.
    if (FindSite() == nullptr) {
      TraceLine(kTraceError, "#Unknown slave address (ASDU)#");
      return;
    }
    // Holds the ASDU without the control bytes. It is copied because frame ends with this call,
    // while Serve runs on a later tick and may read it again for the next site of a broadcast.
    apdu_.assign(apdu.Asdu);
    state_ = kIec104Serve;
    return;
  }
  if (end_of_init_) {
    end_of_init_ = false;
    uint16_t ca = ca_;
    // Before any site has been served ca_ names none, so the first subscriber's address is used.
    if (site_path_.empty()) {
      if (TNodRessIESiteIEC104* first = SiteAt(1)) ca = first->CommonAddress();
    }
    std::string payload;
    Iec104AppendLe(payload, 0, params_.Sizes.Ioa);
    payload.push_back(0);  // COI: local power on
    SendI(kTypeEndOfInit, 1, payload, ca, kCotInit, 0);
    return;
  }
  if (!started_) return;
  TNod* cnx = Connexion();
  const int32_t count = cnx != nullptr ? cnx->SubscriberCount() : 0;
  // One site per visit: the cursor stays where it is while that site's ranges are worked through
  // and moves on when idle comes round again. After the last site it returns to 0 and a new pass
  // begins.
  while (++site_cursor_ <= count) {
    TNodRessIESiteIEC104* site = SiteAt(site_cursor_);
    if (site == nullptr || !site->Running()) continue;
    SetCurrentSite(site);
    if (first_start_) {
      first_start_ = false;
      for (int32_t n = 1; TNodRessIEC104AddRange* r = site->Range(n); ++n) r->ResendUnconfirmed();
    }
    site->SetConnectedFlag(true);
    ca_ = site->CommonAddress();
    range_index_ = 1;
    state_ = kIec104SpontNext;
    return;
  }
  site_cursor_ = 0;
}

void TSocketIEC104::Reply(const TIec104Asdu& asdu, uint8_t cause, std::string_view payload,
                          bool negative) {
  // Type, qualifier and originator are mirrored from the request, so the master can match the
  // answer to it.
  SendI(asdu.Type, asdu.Vsq, payload, asdu.CommonAddress,
        uint8_t(cause | (negative ? kCotNegative : 0)), asdu.Originator);
}

void TSocketIEC104::Serve() {
  TIec104Asdu asdu;
  if (!Iec104ReadAsdu(apdu_, params_.Sizes, asdu)) {
    state_ = kIec104Idle;
    return;
  }
  // A broadcast answers with the CA of the site served.
  asdu.CommonAddress = ca_;
  TNodRessIESiteIEC104* site = CurrentSite();
  if (site == nullptr) {
    state_ = kIec104Idle;
    return;
  }
  site->ExchangeDone();
  // Idle is set before the handlers run because some of them choose another state: an
  // interrogation goes on to the ranges, a broadcast clock setting to the next site.
  state_ = kIec104Idle;
  switch (asdu.Type) {
    case kTypeSingleCommand:
    case kTypeSetpointScaled:
    case kTypeSetpointFloat:
    case kTypeBitstringCommand:
      ServeCommand(asdu);
      return;
    case kTypeInterrogation:
    case kTypeCounterInterrogation:
      ServeInterrogation(asdu);
      return;
    case kTypeClockSync:
      ServeClock(asdu);
      return;
    default: {
      // IOA and the byte after it, as received.
      const std::string_view echo = asdu.Objects.substr(0, size_t(params_.Sizes.Ioa) + 1);
      Reply(asdu, kCotUnknownType, echo, true);
      return;
    }
  }
}

void TSocketIEC104::ServeCommand(const TIec104Asdu& asdu) {
  if (broadcast_) return;  // commands are never broadcast
  uint8_t kind = 0;
  size_t element_size = 0;
  CommandKind(asdu.Type, kind, element_size);
  uint32_t ioa = 0;
  const size_t ioa_size = params_.Sizes.Ioa;
  // Checks the object address and the whole element before the slices below are taken. An ASDU
  // that is too short closes the link and gets no reply.
  if (!Iec104ReadIoa(asdu.Objects, params_.Sizes, ioa) ||
      asdu.Objects.size() < ioa_size + element_size) {
    TraceLine(kTraceError, "#Invalid ASDU#");
    Close(kComAbort);
    return;
  }
  const std::string_view echo = asdu.Objects.substr(0, ioa_size + element_size);
  const std::string_view element = asdu.Objects.substr(ioa_size, element_size);
  const uint8_t cause = asdu.Cause & 0x3F;
  if (cause != kCotActivation && cause != kCotDeactivation) {
    Reply(asdu, kCotUnknownCause, echo, true);
    return;
  }
  const uint8_t confirm = cause == kCotActivation ? kCotActCon : kCotDeactCon;
  // The refusal repeats the confirmation cause with the negative bit, 0x47 for an activation. It
  // comes before the range lookup, so a master outside the list gets the same answer for a known
  // and an unknown object.
  if (!PeerAllowed()) {
    TraceLine(kTraceError, "#Command refused: master not allowed#");
    Reply(asdu, confirm, echo, true);
    return;
  }
  TNodRessIESiteIEC104* site = CurrentSite();
  bool in_range = false;
  TNodRessIEC104AddRange* range = site != nullptr ? site->FindForCommand(kind, ioa, in_range) : nullptr;
  // in_range, set by FindForCommand, chooses between the two refusals: cause 44 when it is set, 47
  // when it is not.
  if (range == nullptr) {
    Reply(asdu, in_range ? kCotUnknownType : kCotUnknownIoa, echo, true);
    return;
  }
  // The confirmation is queued before the command is applied, and the termination after it. A
  // deactivation ends with its confirmation.
  Reply(asdu, confirm, echo, false);
  if (cause != kCotActivation) return;
  // S/E (bit 7 of the last element byte) clear: execute; set: select only.
  const bool execute = asdu.Type == kTypeBitstringCommand || (uint8_t(element.back()) & 0x80) == 0;
  // For a single command 0x01 executes and 0x81 only selects; both are confirmed and terminated.
  // The last byte of a bitstring is data, so its bit 7 is not tested.
  if (execute) range->ApplyCommand(ioa, element);
  Reply(asdu, kCotActTerm, echo, false);
}

void TSocketIEC104::ServeInterrogation(const TIec104Asdu& asdu) {
  const size_t ioa_size = params_.Sizes.Ioa;
  if (asdu.Objects.size() < ioa_size + 1) {
    TraceLine(kTraceError, "#Invalid ASDU#");
    Close(kComAbort);
    return;
  }
  const uint8_t qualifier = uint8_t(asdu.Objects[ioa_size]);
  std::string payload;
  Iec104AppendLe(payload, 0, params_.Sizes.Ioa);
  payload.push_back(char(qualifier));
  const uint8_t cause = asdu.Cause & 0x3F;
  if (cause == kCotDeactivation) {
    Reply(asdu, kCotDeactCon, payload, false);
    return;
  }
  if (cause != kCotActivation) {
    Reply(asdu, kCotUnknownCause, payload, true);
    return;
  }
  Reply(asdu, kCotActCon, payload, false);
  // Reply does not go through Pace, so a window that is already full has to start the wait for t1
  // here.
  if (unacked_ >= params_.K) {
    k_wait_ = true;
    SecTimerStart(t1_, params_.T1);
  }
  gi_type_ = asdu.Type;
  gi_qualifier_ = qualifier;
  gi_originator_ = asdu.Originator;
  gi_counters_ = asdu.Type == kTypeCounterInterrogation;
  if (!gi_counters_) {
    // Qualifier 20 asks for the whole station and gives group 0, which means no group filter.
    // 21..36 are groups 1..16: 23 gives group 3, and its data is sent with cause 23.
    if (qualifier >= 20 && qualifier <= 36) {
      gi_group_ = uint8_t(qualifier - 20);
      gi_cause_ = qualifier;
    } else {
      gi_group_ = 0;
      gi_cause_ = cause;
    }
  } else {
    // The low six bits hold the request; the two above them are ignored. 0x45 gives 5, all
    // counters with cause 37; 2 gives group 2 with cause 37 + 2 = 39.
    const uint8_t rqt = qualifier & 0x3F;
    if (rqt >= 1 && rqt <= 4) {
      gi_group_ = rqt;
      gi_cause_ = uint8_t(kCotCounterInterrogated + rqt);
    } else if (rqt == 5) {
      gi_group_ = 0;
      gi_cause_ = kCotCounterInterrogated;
    } else {
      gi_group_ = rqt;
      gi_cause_ = cause;
    }
  }
  gi_pending_ = true;
  range_index_ = 1;
  gi_data_.clear();
  state_ = kIec104SpontNext;  // pending changes first
}

void TSocketIEC104::ServeClock(const TIec104Asdu& asdu) {
  const size_t ioa_size = params_.Sizes.Ioa;
  if (asdu.Objects.size() < ioa_size + 7) {
    TraceLine(kTraceError, "#Invalid ASDU#");
    Close(kComAbort);
    return;
  }
  const std::string_view echo = asdu.Objects.substr(0, ioa_size + 7);
  if ((asdu.Cause & 0x3F) != kCotActivation) {
    Reply(asdu, kCotUnknownCause, echo, true);
    return;
  }
  int32_t secs = 0;
  uint16_t ms = 0;
  // The reply is positive only if the tag was readable and the master is in the list; otherwise
  // the site's clock is left alone.
  const bool valid = Iec104ReadCp56(asdu.Objects.substr(ioa_size), secs, ms);
  const bool allowed = PeerAllowed();
  if (!allowed) TraceLine(kTraceError, "#Clock synchronisation refused: master not allowed#");
  if (allowed && valid) {
    // The tag is taken as UTC or as local time according to the connection's setting; AdoptClock
    // is given UTC in both cases.
    const int32_t utc = params_.ClockSyncGMT ? secs : LocalToUTC(secs);
    if (TNodRessIESiteIEC104* site = CurrentSite()) site->AdoptClock(utc, 5);
  }
  Reply(asdu, kCotActCon, echo, !(allowed && valid));
  // Serve will read the same apdu_ again for the next site, with ca_ already changed to that
  // site's address.
  if (broadcast_ && FindSite() != nullptr) state_ = kIec104Serve;
}

// Interrogation: the next range that takes part.
void TSocketIEC104::InterrogationNext() {
  TNodRessIESiteIEC104* site = CurrentSite();
  while (site != nullptr) {
    TNodRessIEC104AddRange* range = site->Range(range_index_);
    if (range == nullptr) break;
    const uint8_t kind = range->Kind();
    // A counter interrogation takes ranges of kind 5; a general one takes kinds 0 to 4 and 6.
    const bool kind_in = gi_counters_ ? kind == 5 : (kind <= 4 || kind == 6);
    bool group_in = gi_group_ == 0;
    if (!group_in) {
      TAttribSet set;
      range->GetGroupSet(set);
      group_in = AttribSetHas(set, gi_group_);
    }
    if (kind_in && group_in && range->Running()) {
      // The values are copied and the time noted once per range, so a range that needs several
      // ASDUs still shows a single moment.
      gi_data_ = range->Snapshot();
      gi_object_ = 0;
      gi_time_ = LocalNow();
      state_ = kIec104GiSend;
      return;
    }
    ++range_index_;
  }
  // The termination message also waits for room in the window. The state is unchanged, so the next
  // tick comes back here until k_wait_ clears or t1 ends the link.
  if (k_wait_) {
    WaitingForK();
    return;
  }
  std::string payload;
  Iec104AppendLe(payload, 0, params_.Sizes.Ioa);
  payload.push_back(char(gi_qualifier_));
  SendI(gi_type_, 1, payload, ca_, kCotActTerm, gi_originator_);
  state_ = kIec104Idle;
  gi_pending_ = false;
  if (broadcast_ && FindSite() != nullptr) {
    gi_pending_ = true;
    range_index_ = 1;
    state_ = kIec104GiNext;
  }
}

void TSocketIEC104::InterrogationSend() {
  if (WaitingForK()) return;
  TNodRessIESiteIEC104* site = CurrentSite();
  TNodRessIEC104AddRange* range = site != nullptr ? site->Range(range_index_) : nullptr;
  const int32_t count = range != nullptr ? range->Count() : 0;
  const size_t element = range != nullptr ? range->Info().ElementSize : 1;
  // Also true once the range is finished. The count is read afresh while gi_data_ is older, so the
  // size test keeps a range that has grown since from being read past its snapshot.
  if (range == nullptr || gi_object_ >= count ||
      gi_data_.size() < size_t(count) * element) {
    ++range_index_;
    state_ = kIec104GiNext;
    return;
  }
  const size_t ioa_size = params_.Sizes.Ioa;
  const size_t header = 2 + params_.Sizes.Cause + params_.Sizes.CommonAddress;
  const uint8_t mode = range->TimeMode();
  // Mode 0 has no time tag. Mode 1 keeps the first 3 bytes, milliseconds and minute; other modes
  // keep all 7.
  const std::string stamp =
      mode == 0 ? std::string() : Cp56OfLocal(gi_time_).substr(0, mode == 1 ? 3 : 7);
  std::string payload;
  uint8_t n = 0;
  if (mode == 0) {
    // Without a time tag the address is written once and the elements follow as a sequence. With
    // default sizes and 5-byte elements, 6 + 3 + 48 * 5 = 249 just fits, so n stops at 48; 127 is
    // the most the 7-bit count can hold.
    Iec104AppendLe(payload, range->FirstIoa() + uint32_t(gi_object_), uint8_t(ioa_size));
    while (gi_object_ < count && n < 127 &&
           header + payload.size() + element <= kIec104AsduMax) {
      payload.append(gi_data_, size_t(gi_object_) * element, element);
      ++gi_object_;
      ++n;
    }
  } else {
    // With a time tag each object carries its own address: 3 + 5 + 7 = 15 bytes, so 16 fit after
    // the 6-byte header.
    while (gi_object_ < count && n < 127 &&
           header + payload.size() + ioa_size + element + stamp.size() <= kIec104AsduMax) {
      Iec104AppendLe(payload, range->FirstIoa() + uint32_t(gi_object_), uint8_t(ioa_size));
      payload.append(gi_data_, size_t(gi_object_) * element, element);
      payload += stamp;
      ++gi_object_;
      ++n;
    }
  }
  // Bit 7 marks the sequence form: 48 elements give 0xB0.
  SendI(range->TypeId(), uint8_t(mode == 0 ? (0x80 | n) : n), payload, ca_, gi_cause_,
        gi_originator_);
  site->ExchangeDone();
  Pace();
}

// Spontaneous changes: one per range and pass.
void TSocketIEC104::SpontaneousNext() {
  TNodRessIESiteIEC104* site = CurrentSite();
  while (site != nullptr) {
    TNodRessIEC104AddRange* range = site->Range(range_index_);
    if (range == nullptr) break;
    // Moved on before the range is tried, so the next visit starts with the following range and
    // one busy range cannot hold up the others.
    ++range_index_;
    TIec104Change change;
    if (range->Kind() > 5 || !range->HasUnsent() || !range->NextChange(change)) continue;
    data_.clear();
    // The type goes in front of the payload, where SpontaneousSend takes it off again. The full
    // 7-byte time of the change is appended whatever the range's time mode is.
    data_.push_back(char(range->Info().Types[2]));
    Iec104AppendLe(data_, range->FirstIoa() + change.Offset, params_.Sizes.Ioa);
    data_ += change.Element;
    data_ += Cp56OfLocal(change.Time);
    state_ = kIec104SpontSend;
    return;
  }
  // The interrogation had to wait for this pass over the changes; it now starts from the first
  // range.
  if (gi_pending_ && site != nullptr) {
    range_index_ = 1;
    state_ = kIec104GiNext;
    return;
  }
  gi_pending_ = false;
  state_ = kIec104Idle;
}

void TSocketIEC104::SpontaneousSend() {
  // While the window is full data_ is kept, so the change goes out once the master has
  // acknowledged.
  if (WaitingForK()) return;
  if (data_.empty()) {
    state_ = kIec104SpontNext;
    return;
  }
  const uint8_t type = uint8_t(data_[0]);
  SendI(type, 1, std::string_view(data_).substr(1), ca_, kCotSpontaneous, 0);
  data_.clear();
  if (TNodRessIESiteIEC104* site = CurrentSite()) site->ExchangeDone();
  Pace();
}
