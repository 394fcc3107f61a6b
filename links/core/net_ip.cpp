/*
 * Carries a connection from its stored properties to an open IP channel. The connection node fills
 * a request from its ports, address and UDP choice; the network refuses bad ports or holds the
 * request while a name is unresolved. The channel then opens its endpoint through the virtual
 * OpenConnexion, makes a protocol instance and hands it the session. Sent bytes gather in the
 * channel's output buffer, and SendProgress tells the derived class to move them. An accepted
 * channel needs InitAgent before OpenAgentSocket. The interface table, name resolver and lookup
 * abort are shared by the whole process.
 */
#include "links/core/net_ip.h"

#include <algorithm>

#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "links/core/link_runtime.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "tree/core/node_props.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodNetIP, TNodNet)
BRIXY_NOD_CLASS_DEFINE(TNodConnexionTCP, TNodConnexionAbstract)
BRIXY_NOD_CLASS_DEFINE(TNodPropAddIP, TNodProperty)
BRIXY_NOD_CLASS_DEFINE(TNodPropAddIPDNS, TNodPropAddIP)

namespace {

// No block while nothing waits: an idle connection keeps no output memory
// (a drained buffer is reset to its minimum).
constexpr uint32_t kOutputMinimum = 0;
constexpr uint32_t kOutputStep = 4096;
// The tick gives memory back below this count: 255 waiting bytes shrink the buffer, 256 leave it
// as it is.
constexpr uint32_t kShrinkBelow = 256;
constexpr int32_t kPortMax = 65535;
constexpr uint32_t kIconConnexionTCP = 2275514;

// Built at the first call, so it can be set during static initialisation too; it stays empty until
// a resolver is installed.
TNameResolver& Resolver() {
  static TNameResolver resolver;
  return resolver;
}

TNameLookupAbort& LookupAbort() {
  static TNameLookupAbort abort;
  return abort;
}

}  // namespace

namespace {
// Held, not owned: whoever installs the table must keep it alive until it is replaced or set to
// null.
TIPInterfaceTable* g_interface_table = nullptr;
}  // namespace

void SetIPInterfaceTable(TIPInterfaceTable* table) { g_interface_table = table; }

TIPInterfaceTable* IPInterfaceTable() { return g_interface_table; }

void SetLinkNameResolver(TNameResolver resolver) { Resolver() = std::move(resolver); }

void SetLinkNameLookupAbort(TNameLookupAbort abort) { LookupAbort() = std::move(abort); }

// ---------------------------------------------------------------------------
// TNodNetIP

void TNodNetIP::Action(int action) {
  TNodNet::Action(action);
  TIPInterfaceTable* stack = IPInterfaceTable();
  switch (action) {
    case kActCreate:
      SetConnexionClass(TNodConnexionTCP::StaticClass());
      if (stack != nullptr) interface_number_ = stack->AddInterface(this);
      return;
    case kActStart:
      // A network stopped once (or made before the stack) takes a place again.
      if (stack != nullptr && interface_number_ == 0) interface_number_ = stack->AddInterface(this);
      return;
    case kActStop:
    case kActRelease:
      // Clearing the number after the removal makes a stop followed by a release remove the
      // interface once, and lets a later start ask for a new place.
      if (stack != nullptr && interface_number_ != 0) stack->RemoveInterface(this);
      interface_number_ = 0;
      return;
    default:
      return;
  }
}

void TNodNetIP::LinkDown() {
  interface_up_ = false;
  // Number 0 means no place in the stack, so there is nothing to flush.
  if (TIPInterfaceTable* stack = IPInterfaceTable(); stack != nullptr && interface_number_ != 0) {
    stack->RequestFlush(interface_number_, true);
  }
}

void TNodNetIP::ConfigureLink(bool on, uint8_t& status, TComResult& error) {
  TNodNet::ConfigureLink(on, status, error);
  if (!on) LinkDown();
}

TComResult TNodNetIP::Connect(TNod* connection, const TCnxRequest& record) {
  // The ports are read from the node, not from the record: FillRecord has already clamped 70000 to
  // 65535, which would look valid here.
  if (auto* tcp = NodCast<TNodConnexionTCP>(connection)) {
    // A truncated port would open a link somewhere else.
    if (!tcp->PortsValid()) return kComErrorParam;
    // This question also starts the lookup when one is needed. Going on without an answer would
    // use a record whose DestAddress is 0.
    if (tcp->DestUnresolved()) {
      tcp->SetConnectPending();
      return kComWait;
    }
  }
  return TNodNet::Connect(connection, record);
}

uint32_t IPNetAddressOf(const TNod* node) {
  const auto* net =
      node != nullptr ? static_cast<const TNodNetIP*>(node->AncestorOfClass(TNodNetIP::StaticClass()))
                      : nullptr;
  return net != nullptr ? net->Address() : 0;
}

// ---------------------------------------------------------------------------
// TCvIP

void TCvIP::Event(TTeleEvent kind) {
  TCv::Event(kind);
  switch (kind) {
    case kTeleClosing:
      // Bytes still unsent go with the buffer; from here Send answers kComErrorMemory until the
      // channel is opened again.
      output_.reset();
      return;
    case kTeleOpened:
      output_ = std::make_unique<TBuffer>(kOutputMinimum, kOutputStep);
      return;
    case kTeleTick:
      if (Closed()) return;
      if (TMessagerie* first = FirstInstance()) first->Event(kTeleTick);
      // The buffer is tested after the instance's tick, because a closing of the channel in
      // between would have released it.
      if (output_ && output_->Count() < kShrinkBelow) output_->Shrink(true);
      return;
    default:
      return;
  }
}

bool TCvIP::Match(const TCnxRequest& record) const {
  if (!TCv::Match(record)) return false;
  if (record.ConnectionMode == kCnxModeCustomer && record.HostPort == 0) return false;
  const TCnxRequest& own = Params();
  return record.HostPort == own.HostPort && record.DestPort == own.DestPort &&
         record.DestAddress == own.DestAddress;
}

// Serves a fresh channel and one already in use: the endpoint is asked for each time, but an
// instance is made only when there is none. Then the session is offered to the first instance.
TComResult TCvIP::OpenSocket(TNod* connection, const TCnxRequest& record) {
  TComResult result = OpenConnexion(record.ConnectionMode, record.DestAddress, record.Udp != 0,
                                    record.HostPort, record.DestPort);
  if ((result == kComOk || result == kComWait) && FirstInstance() == nullptr) {
    // A multi-server channel only listens, so it gets the instance that binds the port to its
    // nodes; the other modes get the protocol's own instance.
    if (Params().ConnectionMode == kCnxModeMultiServer) {
      TMessagerie::Create(TMessagerieTCPServeur::StaticClass(), record, this);
    } else {
      CreateMessagerie(record, this);
    }
    result = FirstInstance() != nullptr ? kComOk : kComErrorParam;
  }
  if (result != kComOk && result != kComWait) {
    // A failed endpoint or a missing instance stops the whole channel, unlike a session refused
    // further down.
    Abort(result);
    return result;
  }
  TMessagerie* first = FirstInstance();
  // This is the answer when the protocol, mode or peer differs, so a request that does not fit
  // leaves the channel to its present users.
  result = kComBusy;
  // The peer check refuses a session whose target differs from the peer of
  // a connected client channel; a listening channel has no peer.
  const bool client = record.ConnectionMode == kCnxModeCustomer;
  if (first != nullptr && first->ProtocolNumber() == record.ProtocolNumber &&
      record.ConnectionMode == Params().ConnectionMode &&
      (!client || (record.DestPort == addresses_.Remote.Port &&
                   record.DestAddress == addresses_.Remote.Address))) {
    result = first->OpenSocket(connection, record);
  }
  // A listening channel leaves here too: its instance answers kComWait, and the state is not
  // touched.
  if (result != kComOk) return result;
  // A datagram endpoint has no connect to wait for, so channel and instance run at once; TCP stays
  // in kTeleStarting until its connect completes.
  if (udp_) {
    SetState(kTeleRunning);
    if (TMessagerie* m = FirstInstance()) m->SetState(kTeleRunning);
    return kComOk;
  }
  SetState(kTeleStarting);
  return kComWait;
}

TComResult TCvIP::Send(TBuffer& buffer, TMessagerie* instance) {
  (void)instance;
  if (!output_) return kComErrorMemory;
  // The limit is tested before the move, so one send may pass it: with 65535 bytes waiting, 1000
  // more are still taken and 66535 wait.
  if (output_->Count() >= kCvIPOutputLimit) return kComWait;
  output_->TakeFrom(&buffer, false);
  // Bytes left with the caller mean the move was not complete; kComWait has them offered again,
  // and SendProgress is not called for this part.
  if (buffer.Count() != 0) return kComWait;
  SendProgress();
  return kComOk;
}

// There is no endpoint at this level, so OpenSocket on a plain TCvIP ends in Abort; a derived
// class must override this to open one.
TComResult TCvIP::OpenConnexion(uint8_t kind, uint32_t remote_address, bool udp,
                                uint16_t local_port, uint16_t remote_port) {
  (void)kind, (void)remote_address, (void)local_port, (void)remote_port;
  udp_ = udp;
  return kComErrorUnknown;
}

void TCvIP::Abort(TComResult reason) {
  ClearAddresses();
  if (TraceRecording()) {
    Trace(kTraceError,
          "## Error SocketClose, " + std::string(ComStatusText(ComCode(reason)).substr(0, 15)),
          nullptr);
  }
  // The state changes before the instances close, so whatever runs during their closing finds the
  // channel stopped.
  SetState(kTeleStopped);
  CloseInstances(reason);
}

void TCvIP::GetAddresses(TIPEndpointPair& pair) const { ClearEndpointPair(pair); }

// Goes through the virtual GetAddresses, so a derived channel's real endpoints reach addresses_,
// which the peer check in OpenSocket reads.
void TCvIP::RecordAddresses() { GetAddresses(addresses_); }

void TCvIP::ClearAddresses() { ClearEndpointPair(addresses_); }

bool TCvIP::OutputDrained() const { return !output_ || output_->Count() == 0; }

void TCvIP::ClearOutput() {
  if (output_) output_->Clear();
}

void TCvIP::InitAgent(const TCnxRequest& record, TCvIP* parent) {
  TCnxRequest own = record;
  own.ConnectionMode = kCnxModeServerAgent;
  InitCv(own, parent->Net());
  SetParent(parent);
  addresses_ = parent->addresses_;
  udp_ = parent->udp_;
  // Entered in the parent's list last, when record, network, addresses and UDP flag are set.
  parent->AddAgent(this);
}

TComResult TCvIP::OpenAgentSocket(TNod* connection) {
  auto* parent = static_cast<TCvIP*>(Parent());
  if (parent == nullptr) return kComErrorMemory;
  TComResult result = kComBusy;
  // InitAgent has already listed this agent, so a count of 1 is the agent itself and 2 means
  // another client is being served.
  if (parent->Params().ConnectionMode == kCnxModeMonoServer && parent->Agents().size() >= 2) {
    return kComBusy;
  }
  if (FirstInstance() == nullptr && parent->FirstInstance() != nullptr) {
    if (TMessagerie* m = CreateMessagerie(Params(), this)) {
      // Identity and log-in data come from the listener's instance; only the mode is replaced by
      // that of an agent.
      const TCnxRequest& p = parent->FirstInstance()->Params();
      TCnxRequest request;
      InitCnxRequest(p.NetClassId, p.ProtocolNumber, p.Identity, request, p.StationType,
                     kCnxModeServerAgent, p.LogonText, p.Password, p.Login);
      result = m->OpenSocket(connection, request);
      // Opening the session may have closed the channel, and a closed one must not be set running
      // again.
      if (result == kComOk && !Closed()) SetState(kTeleRunning);
    }
  }
  // An agent without an instance can serve nobody, so it is stopped rather than left holding its
  // connection.
  if (FirstInstance() == nullptr && !Closed()) Abort(kComNo);
  return result;
}

// ---------------------------------------------------------------------------
// TMessagerieTCPServeur

TComResult TMessagerieTCPServeur::OpenSocket(TNod* connection, const TCnxRequest& record) {
  CreateSocket(TNetSocket::BaseClass(), record, connection);
  return FirstSocket() != nullptr ? kComWait : kComNo;
}

// ---------------------------------------------------------------------------
// TNodConnexionTCP

void TNodConnexionTCP::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 107, kIconConnexionTCP, kTextConnectToNetwork);
}

void TNodConnexionTCP::Action(int action) {
  TNodConnexionAbstract::Action(action);
  if (action != kActCreate) return;
  DeclareProperty(kCnxPropHotePort, TNodPropLong::StaticClass(), kPropFlagsStored, kTextPropHotePort);
  DeclareProperty(kCnxPropDestPort, TNodPropLong::StaticClass(), kPropFlagsStored, kTextPropDestPort);
  DeclareProperty(kCnxPropDestIP, TNodPropAddIPDNS::StaticClass(), kPropFlagsStored, kTextPropDestIP);
  DeclareProperty(kCnxPropUDP, TNodPropBoolean::StaticClass(), kPropFlagsStored, kTextPropUDP);
}

const TNodClass& TNodConnexionTCP::NetClass() const { return TNodNetIP::StaticClass(); }

// Only the local port held directly by this node asks for a new listen; a changed remote port or
// address just goes on to the base class.
void TNodConnexionTCP::Changed(TNod* node) {
  if (node != nullptr && node != this && node->Parent() == this &&
      node->PropertyIndex() == kCnxPropHotePort) {
    RequestRelisten();
  }
  TNodConnexionAbstract::Changed(node);
}

void TNodConnexionTCP::FillRecord(TCnxRequest& record) {
  // The base goes first: the UDP choice below reads the protocol number it puts in the record.
  TNodConnexionAbstract::FillRecord(record);
  record.CallMedium = kCallMediumIP;
  // Clamping keeps the cast from wrapping: 70000 becomes 65535, not 4464, and -1 becomes 0.
  // Connect refuses such ports all the same.
  record.HostPort = static_cast<uint16_t>(std::clamp(HotePort(), 0, kPortMax));
  record.DestPort = static_cast<uint16_t>(std::clamp(DestPort(), 0, kPortMax));
  record.DestAddress = DestAddress();
  const uint16_t kinds = ProtocolClass(record.ProtocolNumber).ConnectionKinds();
  bool udp = false;
  // The user's UDP property counts only for protocols that leave the choice open; for the others
  // the protocol's datagram flag decides.
  if (kinds & kCnxKindsChooseUdp) {
    TNod* property = PropertyNode(kCnxPropUDP);
    udp = property != nullptr && property->AsBoolean();
  } else {
    udp = (kinds & kCnxKindsDatagram) != 0;
  }
  record.Udp = udp ? 1 : 0;
}

int32_t TNodConnexionTCP::HotePort() const {
  TNod* property = PropertyNode(kCnxPropHotePort);
  return property != nullptr ? property->AsLong() : 0;
}

int32_t TNodConnexionTCP::DestPort() const {
  TNod* property = PropertyNode(kCnxPropDestPort);
  return property != nullptr ? property->AsLong() : 0;
}

bool TNodConnexionTCP::PortsValid() const {
  const int32_t local = HotePort();
  const int32_t remote = DestPort();
  return local >= 0 && local <= kPortMax && remote >= 0 && remote <= kPortMax;
}

void TNodConnexionTCP::SetHotePort(int32_t port) {
  if (TNod* property = PropertyNode(kCnxPropHotePort)) property->SetLong(port);
}

void TNodConnexionTCP::SetDestPort(int32_t port) {
  if (TNod* property = PropertyNode(kCnxPropDestPort)) property->SetLong(port);
}

void TNodConnexionTCP::SetDestIPText(std::string_view text) {
  if (TNod* property = PropertyNode(kCnxPropDestIP)) property->SetText(text);
}

uint32_t TNodConnexionTCP::DestAddress() const {
  auto* property = NodCast<TNodPropAddIP>(PropertyNode(kCnxPropDestIP));
  uint32_t address = 0;
  if (property == nullptr || !property->GetAddress(address)) return 0;
  return address;
}

bool TNodConnexionTCP::DestUnresolved() const {
  auto* property = NodCast<TNodPropAddIP>(PropertyNode(kCnxPropDestIP));
  // A connection without the property is not unresolved: it has address 0 and does not wait.
  return property != nullptr && property->IsUnresolved();
}

// ---------------------------------------------------------------------------
// Address properties

void TNodPropAddIP::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 27); }

bool TNodPropAddIP::GetValue(TVODRecord& rec) {
  MakeValueString(rec, IPToText(address_));
  return true;
}

bool TNodPropAddIP::SetValue(const TVODRecord& rec) {
  const uint32_t address = TextToIP(ValueAsText(rec));
  // Numbers are compared, not texts, so another spelling of the same address announces nothing.
  if (address != address_) {
    address_ = address;
    NotifyChange();
  }
  return true;
}

bool TNodPropAddIP::GetAddress(uint32_t& address) const {
  address = address_;
  return true;
}

void TNodPropAddIPDNS::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 15); }

bool TNodPropAddIPDNS::GetValue(TVODRecord& rec) {
  MakeValueString(rec, text_);
  return true;
}

bool TNodPropAddIPDNS::SetValue(const TVODRecord& rec) {
  std::string text = StrTrim(ValueAsText(rec));
  if (text.size() > 255) text.resize(255);
  uint32_t address = 0;
  if (!ContainsLetter(text) && !text.empty()) {
    address = TextToIP(text);
    text = IPToText(address);
  }
  // Case is ignored, so writing "peer.local" over "Peer.Local" keeps the old spelling and
  // announces nothing.
  if (StrSameText(text, text_)) return true;
  text_ = text;
  // For a host name this sets 0, which drops the previous address and sends later reads to the
  // resolver. Both fields are set before the notice, so listeners read the new value.
  address_ = address;
  NotifyChange();
  return true;
}

bool TNodPropAddIPDNS::GetAddress(uint32_t& address) const {
  // Empty text counts as known, with address 0. A name's answer is not stored in address_, so each
  // call asks the resolver again and follows a changed address.
  if (address_ != 0 || !ContainsLetter(text_)) {
    address = address_;
    return true;
  }
  address = 0;
  const TNameResolver& resolver = Resolver();
  return resolver && resolver(text_, address, true);
}

void TNodPropAddIPDNS::AbortLookup() const {
  // The same test as in GetAddress: a text that never goes to the resolver has no lookup to
  // abandon.
  if (address_ != 0 || !ContainsLetter(text_)) return;
  if (const TNameLookupAbort& abort = LookupAbort()) abort(text_);
}

// Differs from GetAddress only in the last argument to the resolver, so merely looking starts no
// lookup.
bool TNodPropAddIPDNS::PeekAddress(uint32_t& address) const {
  if (address_ != 0 || !ContainsLetter(text_)) {
    address = address_;
    return true;
  }
  address = 0;
  const TNameResolver& resolver = Resolver();
  return resolver && resolver(text_, address, false);
}
