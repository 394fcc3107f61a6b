/*
 * Implements the layers that carry link traffic: a net chains channels (TCv), a channel chains
 * protocol instances (TMessagerie), and an instance chains sessions (TNetSocket). Received data
 * goes from the channel to its first open instance and on to a session; sent data returns through
 * the instance to the channel. State changes spread from a channel to its instances, and
 * connection nodes hear of them through session events. A close runs once per object, ends what
 * hangs below it, unlinks it from its owner, clears the back pointers and leaves the freeing for
 * later.
 */
#include "links/core/link_objects.h"

#include <algorithm>

#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/core/net_monitor.h"
#include "links/core/net_node.h"
#include "links/core/net_trace.h"
#include "links/core/one_master.h"
#include "links/core/protocol_registry.h"
#include "links/core/tele_action.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/groups/groups_ids.h"
#include "tree/users/user.h"
#include "tree/values/links.h"

namespace {

constexpr size_t kCaptionMax = 63;
constexpr size_t kReasonTextMax = 15;

std::string ReasonText(TComResult reason) {
  return std::string(ComStatusText(ComCode(reason)).substr(0, kReasonTextMax));
}

std::string NodeCaption(const TNod* node) {
  if (node == nullptr) return {};
  std::string caption = node->GetCaption();
  if (caption.size() > kCaptionMax) caption.resize(kCaptionMax);
  return caption;
}

// The first element of a chain that is not closed (a closing element stays
// linked until its own close has run to its end).
template <class T>
T* FirstOpen(T* head) {
  // Next() is typed for the common base, so the cast relies on each chain holding elements of one
  // layer only.
  for (T* e = head; e != nullptr; e = static_cast<T*>(e->Next())) {
    if (!e->Closed()) return e;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// TObjTele

void TObjTele::SetState(TTeleState new_state) {
  if (state_ == new_state) return;
  // A running object gets a last tick before it stops.
  if (state_ == kTeleRunning && new_state == kTeleStopped) Event(kTeleTick);
  // Stored only after the last tick, because TickSockets does nothing unless the state is still
  // kTeleRunning. StateChanged runs afterwards and reads the new state.
  state_ = new_state;
  StateChanged();
}

void TObjTele::Close(TComResult reason) {
  (void)reason;
  if (!BeginClose()) return;
  FreeLater();
}

// Answers true to the first caller only. Each Close in these classes begins with it, so a close
// that is asked for again from an event handler returns at once instead of unlinking and freeing
// the object a second time.
bool TObjTele::BeginClose() {
  if (closed_) return false;
  closed_ = 1;
  return true;
}

// The free is put off because code further up the stack still uses the object: TNetSocket::Create,
// for one, asks Closed() of a session that its own event handler may have closed.
void TObjTele::FreeLater() { LinkFreeLater(this); }

void SetMessagerieDescriptor(std::string_view name, uint8_t number, const TSocketClass& session,
                             TProtocolDescriptor& descriptor) {
  // A name is cut to 31 characters. The session class is kept by address, so it must outlive the
  // descriptor.
  descriptor.Name.assign(name.substr(0, 31));
  descriptor.Number = number;
  descriptor.SessionClass = &session;
}

// ---------------------------------------------------------------------------
// TNetSocket

namespace {
const TSocketClass& BaseSocketClass();
}  // namespace

const TSocketClass& TNetSocket::SocketClass() const { return BaseSocketClass(); }

const TSocketClass& TNetSocket::BaseClass() { return BaseSocketClass(); }

namespace {
class TPlainSocket final : public TNetSocket {
 public:
  static TNetSocket* Make() { return new TPlainSocket(); }
};
const TSocketClass& BaseSocketClass() {
  // A function-local static is built at the first call, so the class can be asked for at any point
  // of program start.
  static const TSocketClass cls{"TNetSocket", &TPlainSocket::Make};
  return cls;
}
}  // namespace

// Makes a session, links it into the instance and binds it to its connection before any event goes
// out, so handlers find it fully attached. Null means that the instance was missing or closed, or
// that the class made no object. A session that is returned may already be closed, since both the
// attached and the opened event can end it.
TNetSocket* TNetSocket::Create(const TSocketClass& cls, const TCnxRequest& record,
                               TNod* connection, TMessagerie* instance) {
  if (instance == nullptr || instance->Closed()) return nullptr;
  TNetSocket* s = cls.Make != nullptr ? cls.Make() : nullptr;
  if (s == nullptr) return nullptr;
  s->params_ = record;
  s->id_ = LocalNow();
  s->connection_ = connection;
  s->instance_ = instance;
  TNodNet* net = instance->Net();
  // OpenDataLink sets the net's requester_ while it connects, so a session made in that time
  // learns here on whose behalf it exists. The flag set on the requester tells its Close to clear
  // such references.
  if (net != nullptr && net->requester_ != nullptr) {
    s->requester_ = net->requester_;
    s->requester_->is_requester_ = 1;
  }
  instance->first_socket_ =
      static_cast<TNetSocket*>(s->Link(instance->first_socket_, true));
  if (auto* cnx = NodCast<TNodConnexion>(connection)) cnx->BindSession(s);
  // A session opened for another one is traced under the requester's connection, so both appear in
  // the same place.
  if (TNod* trace_node = s->requester_ != nullptr ? s->requester_->connection_ : connection;
      instance->TraceRecording(trace_node)) {
    instance->Trace(kTraceEvent, "=> Open  Socket (" + s->CaptionAndProtocol() + ")", trace_node);
  }
  s->event_.ResultCode = kComOk;
  s->event_.ProtocolNumber = record.ProtocolNumber;
  s->NotifyConnexion(kCnxEventAttached);
  // A handler may have closed the session while it attached.
  if (s->Closed()) return s;
  s->Event(kTeleOpened);
  // A session that closed during its opened event must stay out of last_session_: its Close has
  // already run and would not clear the pointer again.
  if (!s->Closed() && net != nullptr) net->last_session_ = s;
  return s;
}

TNetSocket::~TNetSocket() = default;

std::string TNetSocket::CaptionAndProtocol() const {
  std::string text;
  if (connection_ != nullptr) {
    text = NodeCaption(connection_);
    text += ':';
  }
  if (instance_ != nullptr) text += instance_->ProtocolName();
  return text;
}

// The order matters. The net's pointers and the requester references are cleared while Net() can
// still be reached through instance_, the closed event goes out while connection_ is set, and
// kTeleClosing comes before the session leaves its instance. After that Cv() and Net() answer
// null.
void TNetSocket::Close(TComResult reason) {
  if (!BeginClose()) return;
  if (TNod* trace_node = requester_ != nullptr ? requester_->connection_ : connection_;
      instance_ != nullptr && instance_->TraceRecording(trace_node)) {
    instance_->Trace(kTraceEvent,
                     "=> Close Socket " + ReasonText(reason) + " (" + CaptionAndProtocol() + ")",
                     trace_node);
  }
  if (TNodNet* net = Net()) {
    if (net->last_session_ == this) net->last_session_ = nullptr;
    if (net->requester_ == this) net->requester_ = nullptr;
  }
  // The flag spares the walk over all channels, instances and sessions of the net for a session
  // that no other one refers to.
  if (is_requester_) ForgetAsRequester();
  event_.ResultCode = reason;
  NotifyConnexion(kCnxEventClosed);
  if (auto* cnx = NodCast<TNodConnexion>(connection_)) cnx->UnbindSession(this);
  connection_ = nullptr;
  Event(kTeleClosing);
  if (instance_ != nullptr) {
    instance_->first_socket_ = static_cast<TNetSocket*>(Unlink(instance_->first_socket_));
    instance_ = nullptr;
  }
  FreeLater();
}

void TNetSocket::ForgetAsRequester() {
  // Sessions opened on this one's behalf (an FTP data link) must not keep a
  // reference to it once it is freed.
  TNodNet* net = Net();
  if (net == nullptr) return;
  for (TCv* cv = net->FirstCv(); cv != nullptr; cv = cv->NextCv()) {
    for (TMessagerie* m = cv->FirstInstance(); m != nullptr; m = m->NextInstance()) {
      for (TNetSocket* s = m->FirstSocket(); s != nullptr; s = s->NextSocket()) {
        if (s->requester_ == this) s->requester_ = nullptr;
      }
    }
  }
}

void TNetSocket::NotifyConnexion(int kind) {
  if (auto* cnx = NodCast<TNodConnexion>(connection_)) cnx->SocketEvent(this, kind, event_);
}

void TNetSocket::Trace(uint8_t kind, std::string_view text) {
  // Tested before the line is put together, so no caption is fetched while nothing records.
  if (instance_ == nullptr ||
      !instance_->TraceRecording(requester_ != nullptr ? requester_->connection_ : connection_)) {
    return;
  }
  std::string line;
  if (const TNod* served = ServedRoot()) {
    line = NodeCaption(served);
    if (!line.empty()) line += ':';
  }
  line += text;
  if (line.size() > 127) line.resize(127);
  TNod* node = requester_ != nullptr ? requester_->connection_ : connection_;
  instance_->Trace(kind, line, node);
}

// Picks the node below which the session's paths are looked up. Without a connection it is the
// root of the net. Null means that nothing is served, and FindByPath then finds nothing.
TNod* TNetSocket::ServedRoot() const {
  if (auto* cnx = NodCast<TNodConnexion>(connection_)) {
    // A connection with a Domain property serves below its target only.
    if (TNod* domain = cnx->Domain()) return domain;
    // This kind of connection serves nothing without a Domain; falling through would open the
    // whole tree to it.
    if (NodCast<TNodConnexionAbstract>(connection_) != nullptr) return nullptr;
  }
  if (connection_ != nullptr) return connection_->Root();
  TNodNet* net = Net();
  return net != nullptr ? net->Root() : nullptr;
}

TNod* TNetSocket::FindByPath(std::string_view path) const {
  TNod* root = ServedRoot();
  return root != nullptr ? root->FindByPath(path) : nullptr;
}

TCv* TNetSocket::Cv() const { return instance_ != nullptr ? instance_->Channel() : nullptr; }

TNodNet* TNetSocket::Net() const {
  TCv* cv = Cv();
  return cv != nullptr ? cv->Net() : nullptr;
}

// Connects a further link on behalf of this session. The net has a single requester_ slot, so a
// request made while another is under way is refused with kComErrorUnknown.
TComResult TNetSocket::OpenDataLink(const TCnxRequest& record) {
  TNodNet* net = Net();
  if (net == nullptr) return kComNo;
  if (net->requester_ != nullptr) return kComErrorUnknown;
  net->requester_ = this;
  const TComResult result = net->Connect(nullptr, record);
  // Compared first because a Close during Connect has already cleared the slot, and it may hold
  // another session by now.
  if (net->requester_ == this) net->requester_ = nullptr;
  return result;
}

TATAction* TNetSocket::TeleAction() const {
  return FindTeleAction(static_cast<uint32_t>(params_.ActionId));
}

TNod* TNetSocket::ActionUser() const {
  TATAction* action = TeleAction();
  return action != nullptr ? NodCast<TNodUser>(action->Addressee) : nullptr;
}

namespace {

// The nodes that subscribe to a node, in subscription order.
std::vector<TNod*> SubscriberNodes(const TNod* node) {
  std::vector<TNod*> nodes;
  const int32_t count = node->SubscriberCount();
  // Subscribers are numbered from 1 to count, both included.
  for (int32_t i = 1; i <= count; ++i) {
    const TMethode m = node->SubscriberAt(i);
    if (m.IsNil() || m.data == nullptr) continue;
    // The untyped pointer is read as a TObject, the type it must have been stored as; subscribers
    // that are not nodes are left out.
    if (auto* n = dynamic_cast<TNod*>(static_cast<TObject*>(m.data))) nodes.push_back(n);
  }
  return nodes;
}

// Aliases may point at each other in a ring: a walk never enters a node
// twice and stops this deep.
constexpr size_t kSubscriberWalkDepth = 32;

// Depth first among the subscribers of node: a subscriber of the class is
// the answer, any other is searched in turn.
TNod* FindAmongSubscribers(const TNod* node, const TNodClass& cls, std::vector<const TNod*>& seen) {
  if (seen.size() >= kSubscriberWalkDepth) return nullptr;
  // Nodes stay in seen after their branch has failed, so the limit of 32 counts the nodes entered
  // over the whole search.
  seen.push_back(node);
  for (TNod* s : SubscriberNodes(node)) {
    if (std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
    if (s->IsA(cls)) return s;
    if (TNod* found = FindAmongSubscribers(s, cls, seen)) return found;
  }
  return nullptr;
}

// The connection's users: an alias stands for its nearest ancestor of the
// class; an alias without one hands the search on to its own subscribers.
TNod* FindThroughAliases(const TNod* node, const TNodClass& cls, std::vector<const TNod*>& seen) {
  if (seen.size() >= kSubscriberWalkDepth) return nullptr;
  seen.push_back(node);
  for (TNod* s : SubscriberNodes(node)) {
    if (std::find(seen.begin(), seen.end(), s) != seen.end()) continue;
    if (NodCast<TNodAlias>(s) == nullptr) {
      if (s->IsA(cls)) return s;
      // Unlike in FindAmongSubscribers, a plain node of another class ends its branch here; only
      // aliases are followed further.
      continue;
    }
    if (TNod* owner = s->AncestorOfClass(cls)) return owner;
    if (TNod* found = FindThroughAliases(s, cls, seen)) return found;
  }
  return nullptr;
}

}  // namespace

// An action decides alone: its target, or the subscribers of the target, give the answer, and the
// connection is not tried even when that finds nothing. Only a session without an action searches
// from its connection.
TNod* TNetSocket::FindNode(const TNodClass& cls) const {
  std::vector<const TNod*> seen;
  if (TATAction* action = TeleAction()) {
    TNod* target = action->Target;
    if (target == nullptr) return nullptr;
    if (action->ServesTargetSubscribers()) {
      return FindAmongSubscribers(target, cls, seen);
    }
    return target->IsA(cls) ? target : nullptr;
  }
  if (NodCast<TNodConnexion>(connection_) == nullptr) return nullptr;
  return FindThroughAliases(connection_, cls, seen);
}

TNod* TNetSocket::IESite() const {
  // Asked first, so NodClassByID is not called for a class that is not registered.
  if (!NodClassKnown(kClassIdRessIESite)) return nullptr;
  return FindNode(NodClassByID(kClassIdRessIESite));
}

// Replaces the protocol on a channel that stays open. Closing the instance also closes this
// session, which clears connection_ and instance_, so the channel, the connection and the record
// are taken into locals beforehand and nothing of the session is used afterwards.
TComResult TNetSocket::SwitchProtocol(uint8_t protocol) {
  TCv* cv = Cv();
  TNod* connection = connection_;
  if (auto* cnx = NodCast<TNodConnexion>(connection)) cnx->SetProtocol(protocol);
  TCnxRequest copy = params_;
  copy.ProtocolNumber = protocol;
  if (TMessagerie* instance = instance_) instance->Close(kComEnd);
  if (cv == nullptr || cv->Closed()) return kComErrorMedia;
  // The channel now runs the new protocol: an accepted channel makes its
  // protocol instance from its own record.
  cv->SetRecordProtocol(protocol);
  const TComResult result = cv->OpenSocket(connection, copy);
  // A new instance would otherwise miss the channel's state, since TCv::StateChanged passes it on
  // only when it changes.
  if (TMessagerie* fresh = cv->FirstInstance()) fresh->SetState(cv->State());
  return result;
}

TComResult TSocketMono::Receive(TBuffer& buffer) {
  buffer.Clear();
  return kComNo;
}

// ---------------------------------------------------------------------------
// TMessagerie

const TMessagerieClass& TMessagerie::StaticClass() {
  static const TMessagerieClassOf<TMessagerie> cls;
  return cls;
}

// Links the instance into its channel before kTeleOpened, so the handler can already reach the
// channel and the net. That event may close the instance, and the closed one is still returned, so
// callers need to ask Closed().
TMessagerie* TMessagerie::Create(const TMessagerieClass& cls, const TCnxRequest& record,
                                 TCv* channel) {
  if (channel == nullptr || channel->Closed()) return nullptr;
  TMessagerie* m = cls.Make();
  if (m == nullptr) return nullptr;
  m->params_ = record;
  m->channel_ = channel;
  channel->first_instance_ = static_cast<TMessagerie*>(m->Link(channel->first_instance_, true));
  m->Event(kTeleOpened);
  if (!m->Closed() && m->TraceRecording(nullptr)) {
    m->Trace(kTraceEvent, "=> Open  Messagerie (" + m->ProtocolName() + ")", nullptr);
  }
  return m;
}

TMessagerie::~TMessagerie() {
  // Only a close frees an instance; this is the guard for one that was not.
  while (TNetSocket* s = FirstOpen(first_socket_)) s->Close(kComEnd);
}

int32_t TMessagerie::SocketCount() const {
  int32_t n = 0;
  for (TNetSocket* s = first_socket_; s != nullptr; s = s->NextSocket()) ++n;
  return n;
}

std::string TMessagerie::ProtocolName() const {
  TProtocolDescriptor d;
  Class().GetDescriptor(d);
  return d.Name;
}

void TMessagerie::StateChanged() {
  if (State() != kTeleRunning) return;
  for (TNetSocket* s = first_socket_; s != nullptr;) {
    // Read before the event, because a handler may close s and take it out of the chain.
    TNetSocket* next = s->NextSocket();
    if (!s->Closed()) {
      s->event_.ResultCode = kComOk;
      s->NotifyConnexion(kCnxEventConnected);
    }
    if (next != nullptr && next->Closed()) break;
    s = next;
  }
}

// Sessions go first, while the instance still leads them to the channel and the net. The search
// restarts at the head after each one, since closing a session changes the chain and its handlers
// may close others.
void TMessagerie::Close(TComResult reason) {
  if (!BeginClose()) return;
  while (TNetSocket* s = FirstOpen(first_socket_)) s->Close(reason);
  Event(kTeleClosing);
  if (TraceRecording(nullptr)) {
    Trace(kTraceEvent, "=> Close Messagerie " + ReasonText(reason) + " (" + ProtocolName() + ")",
          nullptr);
  }
  if (channel_ != nullptr) {
    channel_->first_instance_ = static_cast<TMessagerie*>(Unlink(channel_->first_instance_));
    channel_ = nullptr;
  }
  FreeLater();
}

bool TMessagerie::Accepts(const TCnxRequest& record) const {
  return record.ProtocolNumber == ProtocolNumber();
}

TComResult TMessagerie::OpenSocket(TNod* connection, const TCnxRequest& record) {
  (void)connection, (void)record;
  return kComNo;
}

TComResult TMessagerie::Receive(TBuffer& buffer) {
  buffer.Clear();
  return kComNo;
}

TComResult TMessagerie::Send(TBuffer& buffer) {
  if (channel_ == nullptr) return kComErrorMemory;
  // Stamped before the data is handed over: a channel may empty the buffer while sending, as
  // TCv::Send does, and the count would then read 0.
  if (buffer.Count() != 0) channel_->StampSend();
  return channel_->Send(buffer, this);
}

TComResult TMessagerie::SendFile(const std::string& path, uint64_t offset, uint32_t n,
                                 uint32_t& sent) {
  sent = 0;
  if (channel_ == nullptr) return kComErrorMemory;
  const TComResult result = channel_->SendFile(path, offset, n, sent, this);
  // Here only sent tells whether anything went out, so the stamp has to follow the call. A partial
  // send counts as traffic even when the result is an error.
  if (sent != 0) channel_->StampSend();
  return result;
}

void TMessagerie::Kick() {
  if (channel_ != nullptr) channel_->Kick();
}

TComResult TMessagerie::CreateSocket(const TSocketClass& cls, const TCnxRequest& record,
                                     TNod* connection) {
  return TNetSocket::Create(cls, record, connection, this) != nullptr ? kComOk : kComErrorMemory;
}

// Either place that takes lines is enough: the trace ring of the connection or the net's monitor
// behind the channel. With a null node only the channel is asked.
bool TMessagerie::TraceRecording(TNod* node) const {
  if (!NetTraceOn()) return false;
  if (auto* cnx = NodCast<TNodConnexion>(node); cnx != nullptr && cnx->TraceRing() != nullptr) {
    return true;
  }
  return channel_ != nullptr && channel_->TraceRecording();
}

void TMessagerie::Trace(uint8_t kind, std::string_view text, TNod* node) {
  if (!TraceRecording(node)) return;
  // Masked here because the connection's ring gets the line directly. TCv::Trace masks once more
  // with the password of its own record, which may differ.
  const std::string line = RedactTraceText(text, params_.Password);
  if (auto* cnx = NodCast<TNodConnexion>(node)) {
    if (TNetMonitor* ring = cnx->TraceRing()) ring->Add(kind, line);
  }
  if (channel_ != nullptr) channel_->Trace(kind, line, node);
}

TNodNet* TMessagerie::Net() const { return channel_ != nullptr ? channel_->Net() : nullptr; }

TNod* TMessagerie::FirstConnexion() const {
  return first_socket_ != nullptr ? first_socket_->connection_ : nullptr;
}

bool TMessagerie::FlushOutput() { return channel_ != nullptr && channel_->FlushOutput(); }

void TMessagerie::TickSockets() {
  if (State() != kTeleRunning) return;
  for (TNetSocket* s = first_socket_; s != nullptr;) {
    TNetSocket* next = s->NextSocket();
    if (!s->Closed()) s->Event(kTeleTick);
    // A successor closed during the tick has left the chain: the rest wait
    // for the next pass.
    if (next != nullptr && next->Closed()) break;
    s = next;
  }
}

void TMessagerieMono::Event(TTeleEvent kind) {
  if (kind == kTeleTick) TickSockets();
}

TComResult TMessagerieMono::OpenSocket(TNod* connection, const TCnxRequest& record) {
  TProtocolDescriptor d;
  Class().GetDescriptor(d);
  // A protocol that names no session class gets plain TNetSocket sessions.
  return OpenOneMaster(*this, d.SessionClass != nullptr ? *d.SessionClass : BaseSocketClass(),
                       record, connection);
}

void TMessagerieMono::OutputRoom() {
  if (auto* s = dynamic_cast<TSocketMono*>(FirstOpen(FirstSocket()))) s->OutputRoom();
}

TComResult TMessagerieMono::Receive(TBuffer& buffer) {
  auto* s = dynamic_cast<TSocketMono*>(FirstOpen(FirstSocket()));
  // With no session to take the data the answer is still kComOk, and the buffer is left as it was.
  if (s == nullptr || buffer.Count() == 0) return kComOk;
  return s->Receive(buffer);
}

// ---------------------------------------------------------------------------
// TCv

void TCv::InitCv(const TCnxRequest& record, TNodNet* net) {
  // The record and the net are set and the channel is linked before the opened event. That event
  // stamps both traffic times, so the idle limit counts from the opening and not from zero.
  params_ = record;
  net_ = net;
  if (net != nullptr) net->first_cv_ = static_cast<TCv*>(Link(net->first_cv_, true));
  if (NetTraceOn() && net != nullptr && net->Monitor()) {
    Trace(kTraceEvent, "=> Open  Cv (" + std::string(ClassName()) + ")", nullptr);
  }
  Event(kTeleOpened);
}

TCv::~TCv() {
  // Only a close frees a channel; this is the guard for one that was not.
  CloseInstances(kComEnd);
}

int32_t TCv::InstanceCount() const {
  int32_t n = 0;
  for (TMessagerie* m = first_instance_; m != nullptr; m = m->NextInstance()) ++n;
  return n;
}

bool TCv::SessionsPending() const {
  for (TMessagerie* m = first_instance_; m != nullptr; m = m->NextInstance()) {
    for (TNetSocket* s = m->FirstSocket(); s != nullptr; s = s->NextSocket()) {
      if (!s->Closed() && s->WorkPending()) return true;
    }
  }
  return false;
}

void TCv::StampSend() { last_send_ = UptimeSecs(); }

void TCv::StampReceive() { last_receive_ = UptimeSecs(); }

void TCv::StateChanged() {
  for (TMessagerie* m = first_instance_; m != nullptr;) {
    TMessagerie* next = m->NextInstance();
    if (!m->Closed()) m->SetState(State());
    if (next != nullptr && next->Closed()) break;
    m = next;
  }
  // A server may have waited long for its client. Both stamps start afresh when it begins to run,
  // so the waiting time does not count as idle.
  if (State() == kTeleRunning && params_.ConnectionMode == kCnxModeMonoServer) {
    StampSend();
    StampReceive();
  }
}

void TCv::CloseInstances(TComResult reason) {
  while (TMessagerie* m = FirstOpen(first_instance_)) m->Close(reason);
}

// Agents end first, with kComAbort whatever the reason given, then the channel leaves its own
// parent. The instances close while net_ is still set, because their sessions need it to clear the
// net's pointers and to trace.
void TCv::Close(TComResult reason) {
  if (!BeginClose()) return;
  // Agents close themselves out of this list; walk a copy.
  const std::vector<TCv*> agents = agents_;
  for (TCv* agent : agents) {
    if (!agent->Closed()) agent->Close(kComAbort);
  }
  // Agents still listed were already closing when this began. Without a parent they will not call
  // RemoveAgent on this channel later.
  for (TCv* agent : agents_) agent->parent_ = nullptr;
  agents_.clear();
  if (parent_ != nullptr) {
    parent_->RemoveAgent(this);
    parent_ = nullptr;
  }
  CloseInstances(reason);
  Event(kTeleClosing);
  if (NetTraceOn() && net_ != nullptr && net_->Monitor()) {
    Trace(kTraceEvent,
          "=> Close Cv " + ReasonText(reason) + " (" + std::string(ClassName()) + ")", nullptr);
  }
  if (net_ != nullptr) {
    net_->first_cv_ = static_cast<TCv*>(Unlink(net_->first_cv_));
    net_ = nullptr;
  }
  FreeLater();
}

void TCv::Event(TTeleEvent kind) {
  if (kind == kTeleOpened) {
    StampSend();
    StampReceive();
    return;
  }
  if (kind != kTeleTick) return;
  // Idle rule 1: protocol instances without a session go.
  for (TMessagerie* m = first_instance_; m != nullptr;) {
    TMessagerie* next = m->NextInstance();
    if (!m->Closed() && m->FirstSocket() == nullptr) m->Close(kComOk);
    if (next != nullptr && next->Closed()) break;
    m = next;
  }
  // Idle rule 2: server-side channels without traffic.
  const int32_t limit = params_.ServerIdleLimit;
  // A limit below 1 switches the rule off.
  if (limit < 1 || Closed()) return;
  const uint8_t kind_mode = params_.ConnectionMode;
  // A mono server is measured only while its first instance runs, so one that still waits for a
  // client is not timed out.
  const bool mono_running = kind_mode == kCnxModeMonoServer && first_instance_ != nullptr &&
                            first_instance_->State() == kTeleRunning;
  if (!mono_running && kind_mode != kCnxModeServerAgent) return;
  const int32_t now = UptimeSecs();
  // Both directions must have been quiet for longer than the limit. With limit 60 and now 1000, a
  // last send at 939 passes this test (999 < 1000), while one at 940 keeps the channel. When the
  // receive time passes too, the instances close but the channel itself stays open.
  if (last_send_ + limit >= now) return;
  if (last_receive_ + limit < now) CloseInstances(kComTimeOut);
}

// Tells whether the channel can serve a request: mode, medium and net class must be equal, and at
// least one open instance must accept the protocol. A channel without open instances never
// matches.
bool TCv::Match(const TCnxRequest& record) const {
  if (record.ConnectionMode != params_.ConnectionMode || record.CallMedium != params_.CallMedium ||
      record.NetClassId != params_.NetClassId) {
    return false;
  }
  for (TMessagerie* m = first_instance_; m != nullptr; m = m->NextInstance()) {
    if (!m->Closed() && m->Accepts(record)) return true;
  }
  return false;
}

TComResult TCv::OpenSocket(TNod* connection, const TCnxRequest& record) {
  (void)connection, (void)record;
  return kComNo;
}

TComResult TCv::Receive(TBuffer& buffer) {
  TMessagerie* first = FirstOpen(first_instance_);
  if (first == nullptr) return kComErrorMemory;
  // Only real data counts as traffic; an empty buffer is passed on without delaying the idle
  // limit.
  if (buffer.Count() != 0) StampReceive();
  return first->Receive(buffer);
}

TComResult TCv::Send(TBuffer& buffer, TMessagerie* instance) {
  (void)instance;
  // The base channel has no medium, so the data is dropped and the sender gets an error.
  buffer.Clear();
  return kComErrorMedia;
}

TComResult TCv::SendFile(const std::string& path, uint64_t offset, uint32_t n, uint32_t& sent,
                         TMessagerie* instance) {
  (void)path, (void)offset, (void)n, (void)instance;
  sent = 0;
  return kComNo;
}

std::string TCv::StatusLine() const {
  // The fields are counted from 1 and the states from 0, hence the added one.
  std::string line(GetDictTextField(kTextCvStateNames, static_cast<int>(State()) + 1));
  switch (params_.ConnectionMode) {
    case kCnxModeCustomer:
      line += GetLangText(Incoming ? kTextCvCustomerIn : kTextCvCustomerOut);
      break;
    case kCnxModeMultiServer:
    case kCnxModeMonoServer:
      line += GetLangText(kTextCvServer);
      line += std::to_string(agents_.size());
      break;
    case kCnxModeServerAgent:
      line += GetLangText(kTextCvOfServer);
      // The server's number takes three digits, so 7 shows as 007; an agent without a parent shows
      // 000.
      line += StrPadLeft(std::to_string(parent_ != nullptr ? parent_->Number() : 0), 3, '0');
      break;
    default:
      break;
  }
  line += GetLangText(kTextCvInstances);
  line += StrPadRight(std::to_string(InstanceCount()), 3);
  line += '\t';
  line += first_instance_ != nullptr ? ::ProtocolName(first_instance_->ProtocolNumber()) : "---";
  return line;
}

void TCv::Trace(uint8_t kind, std::string_view text, TNod* node) {
  // Nothing is masked, numbered or sent while nothing records.
  if (!TraceRecording()) return;
  // TraceRecording has already tested net_, so it is not null here.
  net_->Trace(kind, RedactTraceText(text, params_.Password), node, Number());
}

bool TCv::TraceRecording() const { return NetTraceOn() && net_ != nullptr && net_->Monitor(); }

size_t TCv::SecretInputFrom(std::string_view data) const {
  switch (secret_input_) {
    case TSecretInput::kAll:
      return 0;
    case TSecretInput::kAfterLine: {
      const size_t end = data.find_first_of("\r\n");
      // The line end itself is the last open byte: in "ab\r\ncd" it is found at 2, and the secret
      // part starts at 3. Without a line end nothing in this piece is secret.
      return end == std::string_view::npos ? kTraceNoSecretInput : end + 1;
    }
    default:
      return kTraceNoSecretInput;
  }
}

void TCv::AddAgent(TCv* agent) {
  // Null and repeated agents are ignored, so the size of the list is the number of agents that
  // StatusLine shows. The agent's parent_ is not set here.
  if (agent != nullptr && std::find(agents_.begin(), agents_.end(), agent) == agents_.end()) {
    agents_.push_back(agent);
  }
}

void TCv::RemoveAgent(TCv* agent) {
  agents_.erase(std::remove(agents_.begin(), agents_.end(), agent), agents_.end());
  if (agents_.empty()) agents_.shrink_to_fit();
}

TNod* TCv::FirstConnexion() const {
  return first_instance_ != nullptr ? first_instance_->FirstConnexion() : nullptr;
}

// Counted from 1 by the place in the chain, so the number can change when other channels close and
// is no lasting identity.
int32_t TCv::Number() const { return CountBefore() + 1; }
