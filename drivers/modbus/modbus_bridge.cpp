/*
 * Passes bytes between two connections without interpreting them. Receive checks the sender's
 * address, finds the session of the linked connection and either appends the bytes to that
 * bridge's send buffer or queues them as a request on a Modbus master. The buffer is emptied on
 * the channel by the tick event, which also runs the idle time-out. Sessions enter a shared list
 * when constructed and leave it when destroyed, so a late Modbus reply can look up its bridge by
 * id.
 */
#include "drivers/modbus/modbus_bridge.h"

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/modbus/modbus_driver.h"
#include "drivers/modbus/modbus_ids.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/link_params.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "tree/values/typed_props.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint32_t kSendBufferMin = 4096;
constexpr uint32_t kSendBufferStep = 256;
constexpr size_t kTraceTextMax = 255;

// The open bridge sessions, for the way back of Modbus replies.
std::vector<TSocketCnxToCnx*>& LiveSessions() {
  // As a local static, the list exists from the first call on, whatever the order in which files
  // are initialised.
  static std::vector<TSocketCnxToCnx*> sessions;
  return sessions;
}

std::string TraceText(std::span<const uint8_t> bytes) {
  const size_t n = std::min(bytes.size(), kTraceTextMax);
  return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Allow-list

bool ModbusAllowListAdmits(std::string_view list, uint32_t address) {
  // Stays false for an empty list or one made of separators only, which then admits everyone. One
  // entry of any kind sets it, even an unreadable one, so a mistyped list refuses addresses
  // instead of opening up.
  bool listed = false;
  size_t at = 0;
  while (at < list.size()) {
    // At the last entry no separator is found and the size is used instead; at then becomes size +
    // 1 and ends the loop.
    const size_t end = std::min(list.find_first_of(" ,;\t", at), list.size());
    const std::string_view item = list.substr(at, end - at);
    at = end + 1;
    if (item.empty()) continue;
    listed = true;
    if (item == "*") return true;
    // Only digits and exactly three dots get as far as TextToIP, so a host name or a partial
    // address such as "10.1" can't match by the way it converts.
    if (item.find_first_not_of("0123456789.") == std::string_view::npos &&
        std::count(item.begin(), item.end(), '.') == 3 && TextToIP(item) == address) {
      return true;
    }
  }
  return !listed;
}

bool ModbusPeerAllowed(const TNodConnexion* connection, uint32_t address) {
  if (connection == nullptr) return true;
  TNod* list = connection->PropertyNode(kModbusCnxPropAllowedMasters);
  if (list == nullptr) return true;
  return ModbusAllowListAdmits(list->AsText(), address);
}

TNodConnexion* LinkedConnection(const TNodConnexion* connection) {
  auto* standard = dynamic_cast<const TNodConnexionAbstract*>(connection);
  if (standard == nullptr) return nullptr;
  return NodCast<TNodConnexion>(standard->Domain());
}

// ---------------------------------------------------------------------------
// TSocketCnxToCnx

TSocketCnxToCnx::TSocketCnxToCnx() { LiveSessions().push_back(this); }

// Without this removal, Live would walk over a pointer to a destroyed session.
TSocketCnxToCnx::~TSocketCnxToCnx() { std::erase(LiveSessions(), this); }

// A Modbus request keeps the id of its bridge session, not a pointer, as the session may close
// before the reply arrives. A session without a send buffer has not been opened and counts as
// gone.
TSocketCnxToCnx* TSocketCnxToCnx::Live(int32_t id) {
  for (TSocketCnxToCnx* s : LiveSessions()) {
    if (s->Id() == id && !s->Closed() && s->out_ != nullptr) return s;
  }
  return nullptr;
}

uint32_t TSocketCnxToCnx::Pending() const { return out_ ? out_->Count() : 0; }

void TSocketCnxToCnx::ArmIdle() {
  if (idle_secs_ > 0) SecTimerStart(idle_timer_, idle_secs_);
}

// Opening creates the buffer and closing frees it; the rest happens on ticks.
void TSocketCnxToCnx::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      first_tick_ = true;
      if (!out_) out_ = std::make_unique<TBuffer>(kSendBufferMin, kSendBufferStep);
      return;
    case kTeleClosing:
      out_.reset();
      return;
    case kTeleTick:
      break;
    default:
      return;
  }
  if (Closed()) return;
  if (first_tick_) {
    // The delay is read once, at the first tick after opening, so a changed WaitDelay applies from
    // the next opening. Negative values become 0, which turns the time-out off.
    first_tick_ = false;
    auto* cnx = NodCast<TNodConnexion>(Connexion());
    idle_secs_ = cnx != nullptr ? std::max(cnx->WaitDelay(), int32_t{0}) : 0;
    ArmIdle();
  }
  if (out_ && out_->Count() > 0) {
    ArmIdle();
    // What the channel does not take now stays for a later tick (and is
    // traced once, when it leaves).
    const std::string line = TraceText({out_->Data(), out_->Count()});
    if (TMessagerie* instance = Instance(); instance != nullptr && instance->Send(*out_) != kComWait)
      Trace(kTraceTx, line);
  }
  if (idle_secs_ > 0 && SecTimerDone(idle_timer_)) {
    Trace(kTraceEvent, "#Time-Out#");
    Close(kComTimeOut);
  }
}

bool TSocketCnxToCnx::AppendToSend(std::span<const uint8_t> bytes) {
  if (!out_ || Closed()) return false;
  // A link that cannot send keeps its bytes; more than the bound are not
  // taken rather than held without end.
  if (out_->Count() + bytes.size() > kBridgePendingMax) {
    // A chunk is taken whole or not at all, so a message is not cut. With 65000 bytes waiting, 536
    // more just fit and 537 are dropped.
    Trace(kTraceError, "#Overflow# " + std::to_string(bytes.size()) + " bytes dropped");
    return false;
  }
  return out_->AppendBytes(bytes.data(), uint32_t(bytes.size()));
}

TNetSocket* TSocketCnxToCnx::PeerSession() const {
  TNodConnexion* peer = LinkedConnection(NodCast<TNodConnexion>(Connexion()));
  TNetSocket* session = peer != nullptr ? peer->Session() : nullptr;
  if (session == nullptr || session->Closed()) return nullptr;
  if (dynamic_cast<TSocketCnxToCnx*>(session) != nullptr) return session;
  if (dynamic_cast<TSocketModBUS*>(session) != nullptr) return session;
  return nullptr;
}

bool TSocketCnxToCnx::PeerAllowed() const {
  auto* cv = dynamic_cast<TCvIP*>(Cv());
  if (cv == nullptr) return true;  // a serial line has no address to check
  return ModbusPeerAllowed(NodCast<TNodConnexion>(Connexion()), cv->Addresses().Remote.Address);
}

TComResult TSocketCnxToCnx::Receive(TBuffer& buffer) {
  if (buffer.Count() == 0) return kComOk;
  const std::span<const uint8_t> bytes{buffer.Data(), buffer.Count()};
  if (!PeerAllowed()) {
    // The cast can't give null here: PeerAllowed returns false only after the same cast has
    // succeeded.
    Trace(kTraceError, "#Refused# " + IPToText(dynamic_cast<TCvIP*>(Cv())->Addresses().Remote.Address));
    buffer.Clear();
    return kComOk;
  }
  TNetSocket* peer = PeerSession();
  // A peer bridge that has no buffer yet fails this test and the next one too, and its bytes end
  // in the "No peer" branch.
  if (auto* bridge = dynamic_cast<TSocketCnxToCnx*>(peer); bridge != nullptr && bridge->out_) {
    ArmIdle();
    Trace(kTraceRx, TraceText(bytes));
    bridge->AppendToSend(bytes);
  } else if (auto* modbus = dynamic_cast<TSocketModBUS*>(peer);
             modbus != nullptr && modbus->Master()) {
    ArmIdle();
    // Only the trace is cut to 255 bytes; the request is queued in full.
    Trace(kTraceRx, "MODBUS:" + ModbusHexPairs(bytes.first(std::min(bytes.size(), kTraceTextMax))));
    modbus->QueueBridgeRequest(bytes, Id());
  } else {
    Trace(kTraceError, "#No peer# " + TraceText(bytes));
  }
  buffer.Clear();
  return kComOk;
}

// ---------------------------------------------------------------------------
// TMessagerieCnxToCnx

void TMessagerieCnxToCnx::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("CnxToCnx", kProtocolCnxToCnx, TSocketCnxToCnx::StaticClass(), d);
}

void TMessagerieCnxToCnx::InitProps(TNodConnexion* connection) {
  if (connection == nullptr) return;
  // Uses the same property number as the Modbus connections, so ModbusPeerAllowed can read the
  // list on either.
  connection->DeclareProperty(kModbusCnxPropAllowedMasters, TNodPropString::StaticClass(),
                              kPropFlagsStored, kTextModbusAllowedMasters);
}

void TMessagerieCnxToCnx::Options(TNodConnexion* connection, THTMLBuffer& page) {
  auto* standard = dynamic_cast<TNodConnexionAbstract*>(connection);
  if (standard == nullptr) return;
  if (TNodAlias* alias = standard->DomainAlias()) {
    // One bit per protocol number: 13 for the bridge gives 0x2000. The list of connections to link
    // is limited to these three protocols.
    const TProtocolSet allowed = (TProtocolSet(1) << kProtocolCnxToCnx) |
                                 (TProtocolSet(1) << kProtocolModbusMaster) |
                                 (TProtocolSet(1) << kProtocolModbusSarnix);
    HtmlConnexionSelect(page, kTextBridgeConnection, alias, allowed, TNodConnexion::StaticClass(),
                        0, false);
  }
  page.WritePropRowId(kTextBridgeIdleTime, kCnxPropWaitDelay);
  page.WritePropRowId(kTextModbusLabelAllowedMasters, kModbusCnxPropAllowedMasters);
}
