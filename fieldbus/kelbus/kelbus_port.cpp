/*
 * Carries the bytes of a protocol network over a module's serial port inside the field bus's
 * request and answer frames. At creation the port picks and makes its network, which asks
 * CreateEndpoint for a pair of rings to write to and read from. EncodeRequest moves bytes from the
 * transmit ring through outgoing_ into a request; DecodeAnswer drops them once acknowledged and
 * hands received bytes to Deliver. The TAVEL pair does similar work with sub-frames and its own
 * toggles. A set reconfigure_ puts line settings ahead of data. Port and endpoint hold plain
 * pointers to each other, so whichever dies first clears the other's.
 */
#include "fieldbus/kelbus/kelbus_port.h"

#include <algorithm>

#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_port_codec.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/serial/net_com.h"
#include "links/serial/net_modem.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodKelBUS_COM, TNodVarBoolean)

namespace {

// Module kinds whose ports take a line configuration.
bool KindTakesConfiguration(uint8_t kind) {
  // For a kind outside this list, such as 34, EncodeRequest leaves reconfigure_ set and goes
  // straight on to data.
  return (kind >= 29 && kind <= 33) || kind == 35 || kind == 36 || kind == 41 || kind == 42 ||
         (kind >= 52 && kind <= 55) || kind == 57 || kind == 58;
}

// The network class a module kind gives its port; nil for a plain COM
// network.
const TNodClass* PortNetClass(uint8_t kind, uint8_t port) {
  // Port 1 is settled entirely in this first switch, so the second one serves the other port only.
  // Kind 32 therefore gets the plain network on port 1 and the GSM modem on port 2, while kind 41
  // has them the other way round.
  if (port == 1) {
    switch (kind) {
      case 36: return &TNodNetModemLS::StaticClass();
      case 37: return &TNodNetDORLELWan::StaticClass();
      case 41: return &TNodNetModemGSM::StaticClass();
      default: return nullptr;
    }
  }
  switch (kind) {
    case 32:
    case 33: return &TNodNetModemGSM::StaticClass();
    case 37: return &TNodNetDORLELWan::StaticClass();
    case 42: return &TNodNetU::StaticClass();
    default: return nullptr;
  }
}

// The COM network classes registered for module kinds (nil: the plain one).
const TNodClass* registered_port_nets[kKelBusKindCount] = {};

// The worst escaped size of a CRC: both bytes escaped.
constexpr size_t kCrcEscapedMax = 4;

// Frame control characters take two bytes on the bus. 100 data bytes that all equal kKelBusDle use
// 200 bytes of the escaped budget.
size_t EscapedCost(uint8_t b) {
  return b == kKelBusStx || b == kKelBusEtx || b == kKelBusDle ? 2 : 1;
}

}  // namespace

void KelBusRegisterPortNetClass(size_t catalogue_index, const TNodClass* cls) {
  // CreateNet looks here only after PortNetClass has returned nil, so a class registered for kind
  // 37 has no effect on either port.
  if (catalogue_index < kKelBusKindCount) registered_port_nets[catalogue_index] = cls;
}

// ---------------------------------------------------------------------------
// TNodKelBUS_COM

void TNodKelBUS_COM::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtBoolean, kClassIdKelBusCom);
}

TNodKelBUS_COM::~TNodKelBUS_COM() {
  // The network owns the endpoint, which may outlive this port. Without this, ~TComKelB would call
  // EndpointGone on a destroyed port.
  if (endpoint_ != nullptr) endpoint_->port_ = nullptr;
}

const TPropTable<TNodKelBUS_COM>& TNodKelBUS_COM::Props() {
  using T = TNodKelBUS_COM;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Bool({kKelBusComPropRS485, kVBool, kPropFlagsStored, 0}, &T::rs485_)
          .OnChange([](T& n) {
            // A port that is off needs nothing yet: switching it on sets reconfigure_ in Changed,
            // and the configuration reads rs485_ when it is built.
            if (!n.Value()) return;
            n.outgoing_.clear();
            n.reconfigure_ = 1;
          })
          .OnlyIf([](const T& n) { return n.has_rs485_; })
          .Named("RS485"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodKelBUS_COM::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodVarBoolean::PropertyName(index);
}

bool TNodKelBUS_COM::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table does not serve this index and the base class answers. A served
  // false is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodKelBUS_COM::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

void TNodKelBUS_COM::Action(int action) {
  TNodVarBoolean::Action(action);
  switch (action) {
    case kActCreate: {
      // A site names its ports by number; any other owner has one port.
      if (const auto* site = NodCast<TNodRessKelBusSite>(Parent())) {
        // Kind and port number must be set before CreateNet, which chooses the network class from
        // them.
        module_kind_ = static_cast<uint8_t>(site->TypeIndex());
        const TNodName name = GetName();
        port_number_ = name.View() == "COM2" ? 2 : 1;
      } else {
        module_kind_ = 30;
        port_number_ = 1;
      }
      CreateNet();
      return;
    }
    case kActStart:
      // A value set before the tree ran reached nobody: the network takes
      // the port's now.
      if (net_ != nullptr && net_->Value() != Value()) net_->SetBoolean(Value());
      if (Value()) reconfigure_ = 1;
      return;
    default:
      return;
  }
}

void TNodKelBUS_COM::CreateNet() {
  // A class fixed by kind wins over a registered one, and such a port keeps has_rs485_ false.
  const TNodClass* cls = PortNetClass(module_kind_, port_number_);
  if (cls == nullptr) {
    // The TAVEL interface and serial modules carry no RS485 choice (the
    // module decides), nor does the meter module.
    const auto* site = NodCast<TNodRessKelBusSite>(Parent());
    has_rs485_ = site != nullptr && !(module_kind_ >= 52 && module_kind_ <= 54) &&
                 module_kind_ != 57;
    // Comes after has_rs485_ is set, because the RS485 row's condition reads it.
    Props().Declare(*this);
    cls = module_kind_ < kKelBusKindCount && registered_port_nets[module_kind_] != nullptr
              ? registered_port_nets[module_kind_]
              : &TNodNetCom::StaticClass();
  }
  TNod* made = ChildByNameOfClass("Net", *cls);
  if (made == nullptr) made = AddFixedChild(*cls, "Net", false, -1);
  net_ = NodCast<TNodNet>(made);
}

void TNodKelBUS_COM::ChildRemoved(TNod* child) {
  TNodVarBoolean::ChildRemoved(child);
  // net_ is only a shortcut to the child; LinkRecord, Deliver and Changed would otherwise go on
  // using a removed node.
  if (child == net_) net_ = nullptr;
}

void TNodKelBUS_COM::Changed(TNod* node) {
  if (node == this) {
    // Port and network mirror each other's value: this branch pushes the port's value down, the
    // one below takes the network's value up.
    if (net_ != nullptr) net_->SetBoolean(Value());
    if (Value()) {
      // Bytes taken before the port was switched on again belong to an earlier exchange and must
      // not go out now.
      outgoing_.clear();
      reconfigure_ = 1;
    }
    return;
  }
  if (node != nullptr && node == net_) {
    SetBoolean(net_->Value());
    return;
  }
  TNodVarBoolean::Changed(node);
}

void TNodKelBUS_COM::HtmlPage(THTMLBuffer& page) {
  if (Parent() == nullptr) {
    TNodVarBoolean::HtmlPage(page);
    return;
  }
  page.WriteRedirect(Parent(), 0, {});
}

std::unique_ptr<TSerial> TNodKelBUS_COM::CreateEndpoint(TNodNet& net,
                                                        TSerial::TDataArrived on_data) {
  return TComKelB::Create(*this, std::move(on_data), net);
}

TSerialSpec TNodKelBUS_COM::LinkRecord() const {
  // The default stands only when the network is neither of the two classes tested below, or does
  // not exist.
  TSerialSpec line =
      TextToSerialSpec("COM" + std::to_string(port_number_) + "|9600|0|8|1");
  if (const auto* com = NodCast<TNodNetCom>(net_)) {
    line = com->Settings();
  } else if (const auto* modem = NodCast<TNodNetU>(net_)) {
    line = modem->Settings();
  }
  // Codes 7 and 9 to 15 are replaced here. Codes above 15 pass, and KelBusPortSpeedCode then gives
  // them its default.
  if (!KelBusPortRateKept(line.BaudCode)) line.BaudCode = kBaud9600;
  return line;
}

TNodConnexion* TNodKelBUS_COM::Connection() const {
  if (net_ == nullptr) return nullptr;
  for (TNod* c = net_->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (auto* cnx = NodCast<TNodConnexion>(c)) return cnx;
  }
  return nullptr;
}

bool TNodKelBUS_COM::IsModbusRtu() const {
  // Only the plain COM network of kind 30 can qualify. The result ends up in bytes 3 and 5 of the
  // configuration.
  if (module_kind_ != 30 || NodCast<TNodNetCom>(net_) == nullptr) return false;
  const TNodConnexion* cnx = Connection();
  if (cnx == nullptr) return false;
  const TCnxRequest& record = cnx->Record();
  return (record.ProtocolNumber == 15 || record.ProtocolNumber == 38) &&
         StrContainsText("RTU", record.LogonText);
}

void TNodKelBUS_COM::SetDriverOptions(uint8_t line_mode, uint8_t code) {
  // A driver may repeat the same values freely: only a change costs a configuration request, which
  // takes the place of a whole read.
  if (options_[2] == line_mode && options_[3] == code) return;
  options_[2] = line_mode;
  options_[3] = code;
  reconfigure_ = 1;
}

void TNodKelBUS_COM::EncodeRequest(std::string& request, const TNodRessKelBusSite& site) {
  uint8_t control = kKelBusPortControlAllFits;
  if (port_number_ == 2) control |= kKelBusPortControlPort2;
  if (reconfigure_ != 0 && KindTakesConfiguration(module_kind_)) {
    // Cleared on encoding, not on confirmation. A module that still lacks its settings asks again
    // through the status bits DecodeAnswer checks.
    reconfigure_ = 0;
    TKelBusPortConfig config;
    config.Port = port_number_;
    config.Line = LinkRecord();
    config.ModbusRtu = IsModbusRtu();
    config.RS485 = has_rs485_ && rs485_;
    config.Options = options_;
    // The configuration goes alone: the channels wait for the next read.
    site.FrameHeader(request, kKelBusDescendant);
    request += KelBusPortConfigBytes(config);
    return;
  }
  control |= kKelBusPortControlData;
  const size_t limit = module_kind_ == 28 ? kDataMaxZorizu : kDataMax;
  // What the request takes once escaped, its control byte and CRC counted.
  size_t escaped = KelBusEscapedSize(request) + 1 + kCrcEscapedMax;
  if (!Value()) {
    // New bytes are taken only when the previous ones were acknowledged, so outgoing_ holds a
    // single unacknowledged block at a time.
    outgoing_.clear();
  } else if (can_send_ != 0 && outgoing_.empty() && endpoint_ != nullptr) {
    uint8_t b = 0;
    // Peeking first leaves a byte that does not fit at the head of the ring, in order. With kind
    // 28 and 100 plain bytes waiting, 56 are taken if the frame has room; the other 44 stay and
    // clear the all-fits bit below.
    while (outgoing_.size() < limit && endpoint_->PeekTxByte(b) &&
           escaped + EscapedCost(b) <= kKelBusEscapedMax) {
      endpoint_->GetTxByte(b);
      outgoing_.push_back(static_cast<char>(b));
      escaped += EscapedCost(b);
    }
  }
  // Bit 5 tells the module whether more bytes follow these, on a repeat as
  // on the first sending, however many wait.
  if (Value() && endpoint_ != nullptr && endpoint_->TxPending() > 0) {
    control &= ~kKelBusPortControlAllFits;
  }
  // Returns to the module the toggle last seen in its answer.
  if (ack_bit_ != 0) control |= kKelBusPortControlAck;
  std::string part(1, static_cast<char>(control));
  // outgoing_ is copied, not emptied, so the same bytes go again until DecodeAnswer sees the
  // toggle change.
  if (Value() && can_send_ != 0 && !outgoing_.empty()) part += outgoing_;
  // Channel bytes that escape differently this time may leave no room for
  // data taken earlier: they wait for the next request.
  std::string next = request + part;
  // The length byte leaves out the first two bytes: a 10-byte request with a control byte and 5
  // data bytes makes 16, so 14 is stored.
  next[1] = static_cast<char>(next.size() - 2);
  if (!KelBusBodyFits(next)) {
    next = request + part.substr(0, 1);
    next[1] = static_cast<char>(next.size() - 2);
    // If even the control byte does not fit, the caller's request stays as it came, since the work
    // was done on a copy.
    if (!KelBusBodyFits(next)) return;
  }
  request.swap(next);
}

bool TNodKelBUS_COM::DecodeAnswer(std::string_view frame, size_t end, size_t& position) {
  TKelBusPortAnswer answer;
  if (!KelBusReadPortAnswer(frame, end, position, answer)) return false;
  position = std::min(end, frame.size());
  const uint8_t toggle = (answer.Status & kKelBusPortStatusToggle) != 0 ? 1 : 0;
  // With ack_bit_ at 0, a status with the toggle set confirms the block and frees outgoing_. An
  // answer with the same toggle as before leaves it to be repeated.
  if (toggle != ack_bit_) {
    // The module took the data.
    ack_bit_ = toggle;
    outgoing_.clear();
  }
  can_send_ = (answer.Status & kKelBusPortStatusFull) != 0 ? 0 : 1;
  if ((answer.Status & kKelBusPortStatusConfigure) != 0) reconfigure_ = 1;
  if (module_kind_ == 30 && (answer.Status & kKelBusPortStatusConfigure2Com) != 0) {
    reconfigure_ = 1;
  }
  // Must come last: the network's cycle may write new bytes, and the next EncodeRequest can take
  // them only if outgoing_ was already released.
  Deliver(answer.Data);
  return true;
}

void TNodKelBUS_COM::Deliver(std::string_view data) {
  // Without an endpoint there is no ring to fill, and the bytes are dropped.
  if (data.empty() || endpoint_ == nullptr) return;
  for (char c : data) endpoint_->PutRxByte(static_cast<uint8_t>(c));
  // The protocol reads its bytes now, not on the next pass: its answer
  // can leave with the site's next request.
  if (net_ != nullptr && net_->State() == kNodRunning && net_->Value()) {
    net_->Action(kActCycle);
  }
}

void TNodKelBUS_COM::ClearTx() {
  // Empties the ring only; a block already in outgoing_ is still sent until acknowledged or
  // cleared.
  if (endpoint_ != nullptr) endpoint_->ClearTx();
}

bool TNodKelBUS_COM::EncodeTavelRequest(std::string& out, size_t room) {
  std::string sub;
  sub.push_back(8);
  // With less than 5 bytes of room the settings stay pending and this call goes on to the data
  // branch.
  if (reconfigure_ != 0 && room >= 5) {
    reconfigure_ = 0;
    const TSerialSpec line = LinkRecord();
    const uint8_t parity = line.Parity > 2 ? 0 : line.Parity;
    sub.push_back(1);
    sub.push_back(static_cast<char>(line.BaudCode));
    // Parity sits above the data-bits flag: parity 2 with eight bits gives 5. Parity codes above 2
    // are sent as 0.
    sub.push_back(static_cast<char>(parity * 2 + (line.EightBits != 0 ? 1 : 0)));
  } else {
    uint8_t flags = 0;
    const uint32_t waiting = endpoint_ != nullptr && Value() ? endpoint_->TxPending() : 0;
    if (waiting == 0) {
      // An empty request only every second time.
      if (++empty_polls_ % 2 != 0) return false;
    }
    // Counted as the bus sends them: the command and flags (which may be
    // escaped), then each byte escaped or not.
    size_t used = 3;
    std::string data;
    uint8_t b = 0;
    while (data.size() < kTavelDataMax && waiting > 0 && endpoint_->PeekTxByte(b) &&
           used + EscapedCost(b) <= room) {
      endpoint_->GetTxByte(b);
      data.push_back(static_cast<char>(b));
      used += EscapedCost(b);
    }
    // Set only when this sub-frame takes all that was waiting; a partial load and an empty request
    // leave it clear.
    if (waiting > 0 && data.size() == waiting) flags |= 0x02;
    sub.push_back(static_cast<char>(flags));
    sub += data;
  }
  // Flips once per sub-frame sent. After TurnTavelToggleBack the next one flips to the same value
  // again, so it carries the toggle of the one it replaces.
  tavel_toggle_ ^= 1;
  if (tavel_toggle_ != 0) sub[1] = static_cast<char>(sub[1] | 0x04);
  out += sub;
  return true;
}

bool TNodKelBUS_COM::DecodeTavelAnswer(std::string_view sub) {
  if (sub.size() < 4) return false;
  const uint8_t flags = static_cast<uint8_t>(sub[3]);
  const uint8_t toggle = (flags & 0x04) != 0 ? 1 : 0;
  if (sub.size() == 4) {
    // An answer without data still records its toggle, against which the next data answer is
    // compared.
    tavel_answer_toggle_ = toggle;
    return true;
  }
  // Same toggle as last time means a repeat, accepted but not delivered twice. The initial 0xFF
  // equals neither 0 nor 1, so the first data answer always counts as new.
  if (toggle == tavel_answer_toggle_) return true;
  tavel_answer_toggle_ = toggle;
  if ((flags & 0x80) == 0) Deliver(sub.substr(4));
  return true;
}

// ---------------------------------------------------------------------------
// TComKelB

std::unique_ptr<TComKelB> TComKelB::Create(TNodKelBUS_COM& port, TDataArrived on_data,
                                           TNodNet& net) {
  std::unique_ptr<TComKelB> endpoint = TSerial::Create<TComKelB>(
      "COM1", std::move(on_data), kRingSize, kRingSize, kBaud19200, kParityNone, 1, 0, 0);
  // On failure the port is left untouched and keeps its current endpoint.
  if (!endpoint) return endpoint;
  endpoint->port_ = &port;
  endpoint->net_ = &net;
  // Detaches the endpoint being replaced, so that its later destruction does not reach the port.
  if (port.endpoint_ != nullptr) port.endpoint_->port_ = nullptr;
  port.endpoint_ = endpoint.get();
  return endpoint;
}

TComKelB::~TComKelB() {
  if (port_ != nullptr) port_->EndpointGone(this);
}

TComResult TComKelB::Open() {
  Close();
  // Bytes left from an earlier opening must not reach the new one; a block already in the port's
  // outgoing_ is not affected.
  TSerial::ClearRx();
  TSerial::ClearTx();
  state_ = kStateOpen;
  return kComOk;
}
