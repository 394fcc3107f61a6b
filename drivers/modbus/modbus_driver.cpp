/*
 * Runs Modbus masters and slaves over a channel. Received bytes enter through the instance's
 * Receive, which cuts them into frames and hands them to its first open session; a master matches
 * a frame to the request it waits on, a slave lets the site with that unit number serve it and
 * sends the answer. A master's requests start in the session's Tick, a state machine that polls
 * the subscribed sites in turn and lets a bridged request in between two polls. The instance
 * settles role and framing before its first session opens, because the session copies them.
 */
#include "drivers/modbus/modbus_driver.h"

#include <algorithm>

#include "drivers/modbus/modbus_bridge.h"
#include "drivers/modbus/modbus_ids.h"
#include "drivers/modbus/modbus_site.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "links/core/net_trace.h"
#include "links/core/one_master.h"
#include "links/core/protocol_registry.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint32_t kFrameBufferSize = 256;
constexpr size_t kDriverTraceTextMax = 255;
// A site whose last exchange is this old gets the preamble first.
constexpr int32_t kWakeUpAfterSecs = 2;

// WorkOutFraming takes its role from here: a protocol number missing from this list runs as a
// slave.
bool IsMasterProtocol(uint8_t protocol) {
  return protocol == kProtocolModbusMaster || protocol == kProtocolModbusTcpMaster ||
         protocol == kProtocolModbusSarnix || protocol == kProtocolModbusDeDietrich;
}

bool IsTcpProtocol(uint8_t protocol) {
  return protocol == kProtocolModbusTcpMaster || protocol == kProtocolModbusTcpSlave;
}

TMessagerieModBus* ModbusInstance(const TNetSocket* s) {
  // Null when the session has no instance or one of another kind, so callers test the result.
  return dynamic_cast<TMessagerieModBus*>(s->Instance());
}

// The sites a connection lists among its subscribers (through their
// "Connexion" alias), in subscription order.
TNodRessIESiteModBus* SubscriberSite(TNod* connection, int32_t position) {
  // Positions count from 1. A subscriber that is not a site's alias gives null, and both loops
  // over the subscribers skip it.
  const TMethode m = connection->SubscriberAt(position);
  if (m.IsNil() || m.data == nullptr) return nullptr;
  auto* node = dynamic_cast<TNod*>(static_cast<TObject*>(m.data));
  if (node == nullptr) return nullptr;
  return NodCast<TNodRessIESiteModBus>(node->Parent());
}

}  // namespace

// ---------------------------------------------------------------------------
// TSocketModBUS

void TSocketModBUS::TraceLine(uint8_t kind, std::string_view text) {
  TMessagerieModBus* m = ModbusInstance(this);
  // Checked before the line is put together, so a connection that is not being recorded costs no
  // text building.
  if (m == nullptr || !m->TraceRecording(Connexion())) return;
  std::string line = m->TracePrefix();
  line.append(text.substr(0, kDriverTraceTextMax));
  Trace(kind, line);
}

void TSocketModBUS::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened: {
      // Both buffers live only from opening to closing. Code that may run outside that span tests
      // them for null first.
      frame_ = std::make_unique<TBuffer>(kFrameBufferSize, kFrameBufferSize);
      bridge_ = std::make_unique<TBuffer>(kFrameBufferSize, kFrameBufferSize);
      if (TMessagerieModBus* m = ModbusInstance(this)) {
        master_ = m->IsMaster();
        framing_ = m->Framing();
      }
      state_ = kModbusOpened;
      break;
    }
    case kTeleClosing:
      frame_.reset();
      bridge_.reset();
      break;
    case kTeleTick:
      Tick();
      break;
  }
}

bool TSocketModBUS::BuildRequest(const TModbusExchange& record) {
  // True means that the frame was built, not that it has left: if the link makes it wait, it stays
  // in frame_ and Tick offers it again.
  if (!frame_ || !BuildModbusFrame(record, framing_, master_, *frame_)) return false;
  SendPending(false);
  return true;
}

TComResult TSocketModBUS::SendPending(bool from_bridge) {
  if (!frame_ || frame_->Count() == 0 || Instance() == nullptr) return kComOk;
  if (TMessagerieModBus* m = ModbusInstance(this); m != nullptr && m->TraceRecording(Connexion())) {
    std::string text = from_bridge ? "SendFromCnx " : "";
    if (framing_ == TModbusFraming::kAscii) {
      text += std::string(frame_->View());
    } else {
      text += ModbusHexPairs({frame_->Data(), frame_->Count()});
    }
    TraceLine(kTraceTx, text);
  }
  const TComResult result = Instance()->Send(*frame_);
  // Only kComWait keeps the frame for another try; after any other result, a failure included, it
  // is discarded. The pointer is tested again because closing the session resets it.
  if (result != kComWait && frame_) frame_->Clear();
  return result;
}

int32_t TSocketModBUS::ReplyTimeout() const {
  auto* cnx = NodCast<TNodConnexion>(Connexion());
  // A delay of 0 or less means the default, not an endless wait.
  if (cnx == nullptr || cnx->WaitDelay() <= 0) return kModbusDefaultReplySecs;
  return cnx->WaitDelay();
}

bool TSocketModBUS::NextSite() {
  site_path_.clear();
  TNod* cnx = Connexion();
  if (cnx == nullptr) return false;
  const int32_t count = cnx->SubscriberCount();
  for (;;) {
    // The position survives between calls, so polling resumes after the last site asked. Passing
    // the end resets it and returns false: with two ready sites the calls give site 1, site 2,
    // nothing, then site 1 again. Suspended sites and those with no request to make are passed
    // over within the same call.
    ++round_robin_;
    if (round_robin_ > count) {
      round_robin_ = 0;
      return false;
    }
    TNodRessIESiteModBus* site = SubscriberSite(cnx, round_robin_);
    if (site == nullptr || site->Suspended()) continue;
    if (!site->PrepareRequest()) continue;
    // The reply is later checked against these copies, since the site's own record may have
    // changed by then.
    request_function_ = site->Exchange().Function;
    request_quantity_ = site->Exchange().Quantity;
    transaction_ = site->Exchange().Transaction;
    // The site is remembered by path and looked up again at each use, so one deleted during the
    // exchange is simply not found instead of leaving a dangling pointer.
    site_path_ = site->FullPath();
    return true;
  }
}

TNodRessIESiteModBus* TSocketModBUS::CurrentSite() const {
  TNod* cnx = Connexion();
  if (site_path_.empty() || cnx == nullptr) return nullptr;
  auto* site = NodCast<TNodRessIESiteModBus>(cnx->FindByPath(site_path_));
  if (site == nullptr) return nullptr;
  // The site prepared another exchange meanwhile.
  if (transaction_ != 0 && transaction_ != site->Exchange().Transaction) return nullptr;
  return site;
}

TNodRessIESiteModBus* TSocketModBUS::SiteByUnit(uint8_t unit) const {
  TNod* cnx = Connexion();
  if (cnx == nullptr) return nullptr;
  const int32_t count = cnx->SubscriberCount();
  for (int32_t i = 1; i <= count; ++i) {
    TNodRessIESiteModBus* site = SubscriberSite(cnx, i);
    // If two enabled sites share a unit number, the one that subscribed first gets the frame.
    if (site != nullptr && site->Enabled() && site->Unit() == unit) return site;
  }
  return nullptr;
}

void TSocketModBUS::Tick() {
  // While an earlier frame still waits for the link, the state machine stands still, so a new
  // request cannot overwrite it.
  if (SendPending(false) != kComOk || Closed()) return;
  switch (state_) {
    case kModbusOpened:
      // A slave rests in kModbusNothing, where Tick does nothing more; its work is started by
      // received frames.
      state_ = master_ ? kModbusIdle : kModbusNothing;
      break;
    case kModbusGap:
      if (MsTimerDone(gap_timer_)) state_ = kModbusIdle;
      break;
    case kModbusIdle: {
      // A bridged request goes before the next site, but only from the idle state, so it never
      // cuts into a running exchange. Its bytes are sent as they came, with no framing or CRC
      // added.
      if (bridge_ && bridge_->Count() > 0) {
        frame_->Clear();
        frame_->AppendBuffer(bridge_.get());
        bridge_->Clear();
        SendPending(true);
        SecTimerStart(reply_timer_, ReplyTimeout());
        arriving_ = false;
        state_ = kModbusWaitBridged;
        break;
      }
      if (!NextSite()) break;
      // The count of misses starts afresh for each newly chosen site. Repeats go back to
      // kModbusSend directly and so keep counting.
      misses_ = 0;
      state_ = kModbusSend;
      TNodRessIESiteModBus* site = CurrentSite();
      if (site != nullptr && site->WakeUp() &&
          LocalNow() - site->DateExchange() >= kWakeUpAfterSecs) {
        state_ = kModbusWakeUp;
        break;
      }
      [[fallthrough]];
    }
    case kModbusSend: {
      // Set first, so that a site that has vanished or a frame that cannot be built leaves the
      // session idle, free to try the next site.
      state_ = kModbusIdle;
      TNodRessIESiteModBus* site = CurrentSite();
      if (site != nullptr && BuildRequest(site->Exchange())) {
        SecTimerStart(reply_timer_, ReplyTimeout());
        state_ = kModbusWaitReply;
      }
      break;
    }
    case kModbusWaitBridged:
      // Bytes that arrived since the last tick restart the timer. The time-out thus measures
      // silence on the line, and a slow reply in several pieces is not cut off.
      if (arriving_) {
        arriving_ = false;
        SecTimerStart(reply_timer_, ReplyTimeout());
        break;
      }
      // An unanswered bridged request is the outside master's business: no
      // site is charged with it, nothing is sent again.
      if (SecTimerDone(reply_timer_)) {
        TraceLine(kTraceError, "#Time-Out# SendFromCnx");
        bridge_from_ = 0;
        state_ = kModbusIdle;
      }
      break;
    case kModbusWaitReply: {
      if (arriving_) {
        arriving_ = false;
        SecTimerStart(reply_timer_, ReplyTimeout());
        break;
      }
      if (!SecTimerDone(reply_timer_)) break;
      TNodRessIESiteModBus* site = CurrentSite();
      // The site is gone or has prepared another exchange, so nobody is charged with the miss.
      if (site == nullptr) {
        state_ = kModbusIdle;
        break;
      }
      TraceLine(kTraceError, "#Time-Out# " + site->GetCaption());
      // Chooses a repeat, preceded by the preamble where the site needs waking; the check below
      // overrides that choice. A silent site is sent its request kModbusRepeats + 1 times in all
      // before it is suspended.
      state_ = site->WakeUp() ? kModbusWakeUp : kModbusSend;
      site->NoteTimeOut();
      ++misses_;
      if (misses_ > kModbusRepeats) {
        site->Suspend();
        state_ = kModbusIdle;
      }
      break;
    }
    case kModbusWakeUp: {
      TraceLine(kTraceTx, "-->Wake-up frame");
      // The preamble goes straight to the instance in two halves and bypasses frame_, so
      // SendPending does not repeat it. The instance is tested before each half in case the first
      // send ended the session.
      for (int half = 0; half < 2 && Instance() != nullptr; ++half) {
        TBuffer preamble;
        preamble.AppendFill(0x55, kModbusPreambleHalf);
        Instance()->Send(preamble);
      }
      TNodRessIESiteModBus* site = CurrentSite();
      // The site's own delay plus one second; if the site has vanished, just the second.
      MsTimerStart(wake_timer_, uint16_t((site != nullptr ? site->WakeUpDelay() : 0) + 1000));
      state_ = kModbusWaitWakeUp;
      break;
    }
    case kModbusWaitWakeUp:
      if (MsTimerDone(wake_timer_)) state_ = kModbusSend;
      break;
    default:
      break;
  }
}

void TSocketModBUS::HandleFrame(const TModbusFrame& frame) {
  // Comes before the unit lookup: a bridged reply belongs to the outside master, whose units need
  // not exist as sites here.
  if (state_ == kModbusWaitBridged) return HandleBridgedReply(frame);
  if (frame.Bytes.empty()) return;
  const uint8_t unit = frame.Bytes[0];
  if (unit == 0) {
    if (TMessagerieModBus* m = ModbusInstance(this)) m->BroadcastHook();
  }
  TNodRessIESiteModBus* site = SiteByUnit(unit);
  if (site == nullptr) {
    TraceLine(kTraceRx, "Not for me! " + frame.TraceText);
    return;
  }
  if (master_) {
    HandleMasterReply(frame, site);
  } else {
    HandleSlaveRequest(frame, site);
  }
}

void TSocketModBUS::QueueBridgeRequest(std::span<const uint8_t> bytes, int32_t bridge_id) {
  if (!bridge_) return;
  // There is room for one request, so a newer one replaces one that has not been sent. The sender
  // is kept as an id because the bridge may close before its reply comes.
  bridge_->Clear();
  bridge_->AppendBytes(bytes.data(), uint32_t(bytes.size()));
  bridge_from_ = bridge_id;
}

void TSocketModBUS::HandleBridgedReply(const TModbusFrame& frame) {
  TraceLine(kTraceRx, frame.TraceText);
  state_ = kModbusIdle;
  TSocketCnxToCnx* bridge = TSocketCnxToCnx::Live(bridge_from_);
  bridge_from_ = 0;
  // The bridge has closed meanwhile; the reply is dropped, and the session is already idle again.
  if (bridge == nullptr) return;
  std::vector<uint8_t> reply = frame.Bytes;
  if (framing_ == TModbusFraming::kRtu) {
    // The frame's bytes come from the scan without their CRC, so it is worked out again and
    // appended low byte first. The outside master then receives a complete RTU frame.
    const uint16_t crc = Crc16Update(kCrc16Start, reply.data(), reply.size());
    reply.push_back(uint8_t(crc & 0xFF));
    reply.push_back(uint8_t(crc >> 8));
  }
  bridge->AppendToSend(reply);
}

void TSocketModBUS::HandleMasterReply(const TModbusFrame& frame, TNodRessIESiteModBus* site) {
  if (state_ != kModbusWaitReply || site != CurrentSite()) {
    TraceLine(kTraceError, "#Rejected# " + frame.TraceText);
    return;
  }
  // A reply answers the request that carries its transaction identifier; a
  // late reply to an earlier, repeated request is not taken for this one.
  if (framing_ == TModbusFraming::kTcp && frame.Transaction != transaction_) {
    TraceLine(kTraceError, "#Transaction# " + frame.TraceText);
    return;
  }
  TModbusExchange& record = site->Exchange();
  uint8_t code = 0;
  std::string reason;
  switch (ParseModbusReply(frame.Bytes, request_function_, request_quantity_, record, code,
                           reason)) {
    case TModbusReply::kRejected:
    case TModbusReply::kIgnored:
      // The state stays at kModbusWaitReply, so the right reply can still arrive, and if it does
      // not the time-out runs its course.
      TraceLine(kTraceError, reason + frame.TraceText);
      return;
    case TModbusReply::kDone:
      break;
  }
  TraceLine(kTraceRx, frame.TraceText);
  record.Transaction = transaction_;
  record.Unit = frame.Bytes[0];
  // Stored before ApplyReply, so that the site finds the code in its record when it takes over the
  // reply.
  if (code != 0) record.State = code;
  site->ApplyReply();
  // The next request waits until this gap has passed; Tick returns to idle only when the timer is
  // done.
  MsTimerStart(gap_timer_, kModbusGapMs);
  state_ = kModbusGap;
}

void TSocketModBUS::HandleSlaveRequest(const TModbusFrame& frame, TNodRessIESiteModBus* site) {
  TModbusExchange& record = site->Exchange();
  // Cleared first so that nothing of the previous request can slip into this answer.
  record.Clear();
  std::string reason;
  if (!ParseModbusRequest(frame.Bytes, record, reason)) {
    TraceLine(kTraceError, reason + frame.TraceText);
    return;
  }
  TraceLine(kTraceRx, frame.TraceText);
  // The answer has to carry the request's transaction identifier, by which a TCP master recognises
  // it. ServeRequest then completes the record, and BuildRequest encodes it as a reply because
  // master_ is false.
  record.Transaction = frame.Transaction;
  record.Unit = frame.Bytes[0];
  site->ServeRequest();
  BuildRequest(record);
}

// ---------------------------------------------------------------------------
// TMessagerieModBus

void TMessagerieModBus::Descriptor(TProtocolDescriptor& d) { d = TProtocolDescriptor{}; }

void TMessagerieModBus::InitProps(TNodConnexion* connection) {
  if (connection == nullptr) return;
  const uint8_t protocol = connection->Record().ProtocolNumber;
  if (protocol != kProtocolModbusSlave && protocol != kProtocolModbusTcpSlave) return;
  // Choosing the TCP slave listens on Modbus's own port; a stored port is
  // not replaced while the tree loads.
  if (protocol == kProtocolModbusTcpSlave && !connection->Root()->Loading()) {
    if (auto* tcp = NodCast<TNodConnexionTCP>(connection)) tcp->SetHotePort(kModbusTcpPort);
  }
  connection->DeclareProperty(kModbusCnxPropAllowedMasters, TNodPropString::StaticClass(),
                              kPropFlagsStored, kTextModbusAllowedMasters);
}

void TMessagerieModBus::Options(TNodConnexion* connection, THTMLBuffer& page) {
  if (connection == nullptr) return;
  // Showing the page has a side effect: a connection that is switched on is also set to start
  // automatically.
  if (connection->Value()) connection->SetAutoStart(true);
  const TCnxRequest& record = connection->Record();
  // A TCP protocol number already fixes the framing, so there is no RTU or ASCII choice to offer.
  if (!IsTcpProtocol(record.ProtocolNumber)) {
    page.BeginLabelRow(GetLangText(kTextModbusFormat), 0);
    page.WriteBoolRadios(FieldKey(kModbusFormatField, 0), "RTU",
                         StrContainsText("RTU", record.LogonText), "ASCII");
    page.EndLabelRow();
  }
  if (record.ConnectionMode == kCnxModeCustomer)
    page.WritePropRowId(kTextModbusMaxWait, kCnxPropWaitDelay);
  if (connection->PropertyNode(kModbusCnxPropAllowedMasters) != nullptr)
    page.WritePropRowId(kTextModbusLabelAllowedMasters, kModbusCnxPropAllowedMasters);
}

bool TMessagerieModBus::ParseOptionValue(TNodConnexion* connection, const TVODRecord& value) {
  if (connection == nullptr) return false;
  // The text is what WorkOutFraming searches for. An instance that has already settled its framing
  // does not change with it.
  connection->LinkParamSetText(TextToBoolLoose(ValueAsText(value)) ? "RTU" : "ASCII");
  return true;
}

void TMessagerieModBus::WorkOutFraming(const TCnxRequest& record) {
  // Done once per instance; later sockets share the result. For serial protocols any text without
  // "RTU" means ASCII, an empty one included.
  if (framed_) return;
  framed_ = true;
  const uint8_t protocol = record.ProtocolNumber;
  master_ = IsMasterProtocol(protocol);
  if (IsTcpProtocol(protocol)) {
    framing_ = TModbusFraming::kTcp;
    prefix_ = "MODBUS-TCP: ";
  } else if (StrContainsText("RTU", record.LogonText)) {
    framing_ = TModbusFraming::kRtu;
    prefix_ = "MODBUS-RTU: ";
  } else {
    framing_ = TModbusFraming::kAscii;
    prefix_ = "MODBUS-ASCII: ";
  }
}

TComResult TMessagerieModBus::OpenSocket(TNod* connection, const TCnxRequest& record) {
  // Must precede the creation of the socket, which copies role and framing when it opens.
  WorkOutFraming(record);
  const uint8_t mode = record.ConnectionMode;
  const bool server = mode == kCnxModeMultiServer || mode == kCnxModeMonoServer ||
                      mode == kCnxModeServerAgent;
  if (!server) return OpenOneMaster(*this, TSocketModBUS::StaticClass(), record, connection);
  return CreateSocket(TSocketModBUS::StaticClass(), record, connection);
}

void TMessagerieModBus::Event(TTeleEvent kind) {
  if (kind == kTeleTick) TickSockets();
}

bool TMessagerieModBus::IsNoise(const TBuffer& buffer) const {
  (void)buffer;
  // By default no chunk is noise; a dialect overrides this to name its own.
  return false;
}

TComResult TMessagerieModBus::Receive(TBuffer& buffer) {
  TSocketModBUS* session = nullptr;
  for (TNetSocket* s = FirstSocket(); s != nullptr; s = s->NextSocket()) {
    // The first session still open takes all the bytes. With none open they are discarded, since
    // nobody could ever use them.
    if (!s->Closed()) {
      session = dynamic_cast<TSocketModBUS*>(s);
      break;
    }
  }
  if (buffer.Count() == 0 || session == nullptr) {
    if (session == nullptr) buffer.Clear();
    return kComOk;
  }
  // A slave serves only the masters its connection admits.
  if (!master_) {
    // Applies only to IP channels; on other links the cast gives null and the check is skipped. It
    // runs at each arrival, so a changed list also affects a master that is already connected.
    // Refused bytes are dropped without an answer.
    if (auto* cv = dynamic_cast<TCvIP*>(Channel());
        cv != nullptr &&
        !ModbusPeerAllowed(NodCast<TNodConnexion>(session->Connexion()),
                           cv->Addresses().Remote.Address)) {
      session->TraceLine(kTraceError, "#Refused# " + IPToText(cv->Addresses().Remote.Address));
      buffer.Clear();
      last_length_ = 0;
      return kComOk;
    }
  }
  // The buffer may still hold the start of a frame from the last call. Only growth counts as an
  // arrival: with 4 bytes left over, a count of 8 restarts the reply timer and a count of 4 does
  // not.
  if (buffer.Count() > last_length_) session->NoteArrival();
  if (framing_ == TModbusFraming::kRtu && buffer.Count() < 5 && IsNoise(buffer)) {
    buffer.Clear();
    last_length_ = 0;
    return kComOk;
  }
  // One chunk can hold several frames, so the scan goes on until it has to wait for more bytes or
  // the buffer is empty. Handling a frame may close the session or the instance, which also ends
  // the loop.
  for (;;) {
    TModbusFrame frame;
    std::string reason;
    const TModbusScan scan = FindModbusFrame(buffer, framing_, master_, frame, reason);
    if (scan == TModbusScan::kWait) break;
    if (scan == TModbusScan::kDropped) {
      session->TraceLine(kTraceError, reason);
    } else {
      session->HandleFrame(frame);
    }
    if (session->Closed() || Closed() || buffer.Count() == 0) break;
  }
  last_length_ = buffer.Count();
  return kComOk;
}

// ---------------------------------------------------------------------------
// The variants

void TMessagerieModBusMaster::Descriptor(TProtocolDescriptor& d) {
  // All the variants run the same session class; they differ by their protocol number, from which
  // role and framing follow, and by what the two dialects override.
  SetMessagerieDescriptor("MODBUS Master", kProtocolModbusMaster, TSocketModBUS::StaticClass(), d);
}
void TMessagerieModBusSlave::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("MODBUS Slave", kProtocolModbusSlave, TSocketModBUS::StaticClass(), d);
}
void TMessagerieModBusTCPMaster::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("MODBUS-TCP Master", kProtocolModbusTcpMaster,
                          TSocketModBUS::StaticClass(), d);
}
void TMessagerieModBusTCPSlave::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("MODBUS-TCP Slave", kProtocolModbusTcpSlave,
                          TSocketModBUS::StaticClass(), d);
}
void TMessagerieModBusMasterSarnix::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("MODBUS Master Sarnix", kProtocolModbusSarnix,
                          TSocketModBUS::StaticClass(), d);
}
void TMessagerieModBusMasterDeDietrich::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("MODBUS Master De Dietrich", kProtocolModbusDeDietrich,
                          TSocketModBUS::StaticClass(), d);
}

bool TMessagerieModBusMasterSarnix::IsNoise(const TBuffer& buffer) const {
  // The whole buffer must equal these three bytes; a longer chunk that merely begins with them
  // goes to the frame scan.
  return buffer.View() == std::string_view("\x1B\x39\x72", 3);
}

namespace {
constexpr uint16_t kListenFirstMs = 2000;
constexpr uint16_t kMasterPhaseMs = 2500;
constexpr uint16_t kListenPhaseMs = 3000;
constexpr uint16_t kQuietMs = 1500;
}  // namespace

TComResult TMessagerieModBusMasterDeDietrich::OpenSocket(TNod* connection,
                                                         const TCnxRequest& record) {
  const TComResult result = TMessagerieModBus::OpenSocket(connection, record);
  if (result == kComOk) {
    for (TNetSocket* s = FirstSocket(); s != nullptr; s = s->NextSocket()) {
      // Left in kModbusOpened, the session would turn idle at its next tick and start polling at
      // once. kModbusNothing keeps it silent until the first master phase.
      if (auto* m = dynamic_cast<TSocketModBUS*>(s)) m->SetSessionState(kModbusNothing);
    }
  }
  return result;
}

void TMessagerieModBusMasterDeDietrich::Event(TTeleEvent kind) {
  TMessagerieModBus::Event(kind);
  if (kind == kTeleOpened) {
    MsTimerStart(phase_timer_, kListenFirstMs);
    phase_ = 0;
    return;
  }
  if (kind != kTeleTick || State() != kTeleRunning) return;
  auto* session = dynamic_cast<TSocketModBUS*>(FirstSocket());
  if (phase_ == 0) {
    // Without a session the phase does not change, so the turn begins as soon as one exists.
    if (MsTimerDone(phase_timer_) && session != nullptr) {
      session->Trace(kTraceEvent, "Master START");
      session->SetSessionState(kModbusIdle);
      MsTimerStart(phase_timer_, kMasterPhaseMs);
      phase_ = 1;
    }
  } else if (MsTimerDone(phase_timer_)) {
    if (session != nullptr) {
      session->Trace(kTraceEvent, "Master STOP");
      // This may cut off an exchange that is still waiting. Its site is not charged with a miss,
      // and the next turn starts from idle with the following site.
      session->SetSessionState(kModbusNothing);
    }
    MsTimerStart(phase_timer_, kListenPhaseMs);
    phase_ = 0;
  }
}

TComResult TMessagerieModBusMasterDeDietrich::Receive(TBuffer& buffer) {
  if (phase_ == 0) {
    if (auto* session = dynamic_cast<TSocketModBUS*>(FirstSocket())) {
      session->TraceLine(kTraceRx, "Listen " + ModbusHexPairs({buffer.Data(), buffer.Count()}));
    }
    // Each chunk heard sets the timer to 1500 ms, whatever was left of it, so the turn comes only
    // after that much quiet. The bytes belong to the other master's traffic and are never parsed.
    MsTimerStart(phase_timer_, kQuietMs);
    buffer.Clear();
    return kComOk;
  }
  if (buffer.Count() > 3) {
    const uint8_t* end = buffer.Data() + buffer.Count();
    // Only a full run of three zero bytes is cut from the end; one or two stay.
    if (end[-1] == 0 && end[-2] == 0 && end[-3] == 0) buffer.SetLength(buffer.Count() - 3, false);
  }
  uint32_t zeros = 0;
  while (zeros < 3 && zeros < buffer.Count() && buffer.Data()[zeros] == 0) ++zeros;
  // Up to three leading zeros go as well, so that the scan starts on the unit number: 00 00 01 03
  // is read as 01 03.
  if (zeros > 0) buffer.DeleteRange(0, zeros, false);
  return TMessagerieModBus::Receive(buffer);
}

void RegisterModbusProtocols() {
  RegisterProtocolClass(TMessagerieModBusMaster::StaticClass());
  RegisterProtocolClass(TMessagerieModBusSlave::StaticClass());
  RegisterProtocolClass(TMessagerieModBusTCPMaster::StaticClass());
  RegisterProtocolClass(TMessagerieModBusTCPSlave::StaticClass());
  RegisterProtocolClass(TMessagerieModBusMasterSarnix::StaticClass());
  RegisterProtocolClass(TMessagerieModBusMasterDeDietrich::StaticClass());
  // The bridge is registered along with the masters and slaves, so this one call makes them all
  // available by protocol number.
  RegisterProtocolClass(TMessagerieCnxToCnx::StaticClass());
}
