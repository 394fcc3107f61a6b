// The live objects of a link: channels (TCv), protocol instances
// (TMessagerie) and sessions (TNetSocket), on their common base TObjTele.
//
// A network (TNodNet) owns its channels, a channel its protocol instances, a
// protocol instance its sessions; each owner chains its children (TObjQueue),
// new ones at the end. Received bytes go up (channel, protocol instance,
// session) by reference to one TBuffer; sends go down (session, protocol
// instance, channel). Everything runs on the station's one thread: the
// network's sweep ticks the channels, a channel ticks its first protocol
// instance, a protocol instance its sessions.
//
// The contract every driver pair (a TMessagerie and a TNetSocket
// descendant) keeps:
// - Making. Objects are made only through their static Create; a Create
//   copies the link-parameter record, links the object at the end of its
//   owner's chain and then sends it Event(kTeleOpened). Each object keeps its
//   own copy of the record; later edits of the connection reach new links
//   only.
// - States. kTeleStopped, kTeleStarting, kTeleRunning (0, 1, 2). A channel
//   passes its state to its protocol instances; a protocol instance reaching
//   kTeleRunning tells each session's connection "connected".
// - Buffers. A buffer handed to Receive or Send belongs to the caller; the
//   callee takes what it understands out of it (a send may move the whole
//   content, the IP channel does). What stays is the caller's.
// - Closing. Close(reason) closes what the object holds first (innermost
//   first), sends Event(kTeleClosing), unlinks the object and hands it to the
//   deferred-free queue (link_runtime.h): its memory lives until the current
//   event ends, so a session may close itself, its protocol instance or its
//   channel from inside a tick, a receive or a notification, and the caller
//   up the stack still holds a valid (closed) object. A closed object does
//   nothing any more: Closed() tells, and every walk over a chain takes the
//   successor before calling into an element and skips or restarts on closed
//   ones. Closing twice does nothing.
// - Notifications. A session's connection node hears "attached" (1) while the
//   session is made and "closed" (0) while it closes; "closed" is the last
//   notification a session ever sends.
// - Results are TComResult codes (kernel/host/result_codes.h), never
//   exceptions; a tick, event or state number does not pass for one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/result_codes.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/obj_queue.h"
#include "links/core/net_trace.h"

class TBuffer;
class TNod;
class TNodNet;
class TNodConnexion;
class TNodClass;
class TATAction;
class THTMLBuffer;
class TCv;
class TMessagerie;
class TNetSocket;
struct TVODRecord;
struct THttpExchange;
class TMail;

// Link object states. Scoped, like the lifecycle events below, so that
// neither passes for the other nor for a result code; the names are brought
// into the enclosing scope.
enum class TTeleState : uint8_t {
  kTeleStopped = 0,
  kTeleStarting = 1,
  kTeleRunning = 2,
};
using enum TTeleState;

// Lifecycle events (TObjTele::Event).
enum class TTeleEvent : uint8_t {
  kTeleClosing = 0,  // sent just before the object is unlinked
  kTeleOpened = 1,   // sent at the end of Create
  kTeleTick = 3,     // the periodic tick
};
using enum TTeleEvent;

// Session events given to the connection node (TNodConnexion::SocketEvent).
enum : int {
  kCnxEventClosed = 0,
  kCnxEventAttached = 1,
  kCnxEventConnected = 2,
  kCnxEventTerminal = 3,  // the terminal driver's periodic text exchange
};

// ---------------------------------------------------------------------------
// TObjTele

class TObjTele : public TObjQueue {
 public:
  ~TObjTele() override = default;

  TTeleState State() const { return state_; }
  // Nothing when the state is already new_state. From running to stopped the
  // object first gets a last tick. Then the state is stored and
  // StateChanged called.
  void SetState(TTeleState new_state);
  // The object's own copy of the link-parameter record.
  const TCnxRequest& Params() const { return params_; }
  uint8_t ProtocolNumber() const { return params_.ProtocolNumber; }
  // Closed and waiting for the deferred free.
  bool Closed() const { return closed_ != 0; }

  virtual void StateChanged() {}
  // Ends the object with a result code and frees it (later, see above).
  virtual void Close(TComResult reason);
  virtual void Event(TTeleEvent kind) { (void)kind; }

 protected:
  TObjTele() = default;
  // Marks the object closed; false when it already was (a second close).
  bool BeginClose();
  // Hands the (unlinked) object to the deferred-free queue.
  void FreeLater();

  TCnxRequest params_;

 private:
  TTeleState state_ = kTeleStopped;
  uint8_t closed_ = 0;
};

// ---------------------------------------------------------------------------
// Classes of sessions and protocol instances

// The class of a session: its name and how to make one.
struct TSocketClass {
  std::string_view Name;
  TNetSocket* (*Make)();
};

#define BRIXY_SOCKET_CLASS(Self)                                         \
 public:                                                                 \
  static const TSocketClass& StaticClass() {                             \
    static const TSocketClass cls{#Self, []() -> TNetSocket* { return new Self(); }}; \
    return cls;                                                          \
  }                                                                      \
  const TSocketClass& SocketClass() const override { return StaticClass(); } \
                                                                         \
 private:

// What a protocol says of itself.
struct TProtocolDescriptor {
  std::string Name = "...";  // at most 31 characters
  uint8_t Number = 0;
  const TSocketClass* SessionClass = nullptr;  // nil: TNetSocket
};

// Fills a descriptor; a name longer than 31 characters is cut.
void SetMessagerieDescriptor(std::string_view name, uint8_t number, const TSocketClass& session,
                             TProtocolDescriptor& descriptor);

// Bits of TMessagerieClass::ConnectionKinds.
enum : uint16_t {
  kCnxKindsNoAutoStart = 1u << 0,
  kCnxKindsFixCustomer = 1u << 1,
  kCnxKindsFixMultiServer = 1u << 2,
  kCnxKindsFixMonoServer = 1u << 3,
  kCnxKindsHideHotePort = 1u << 4,
  kCnxKindsHideDestPort = 1u << 5,
  kCnxKindsHideDestIP = 1u << 6,
  kCnxKindsDatagram = 1u << 7,   // without kCnxKindsChooseUdp: UDP fixed on
  kCnxKindsChooseUdp = 1u << 8,  // the user chooses UDP or stream
};

// The class operations of a protocol instance class, reachable by protocol
// number without making an instance (protocol_registry.h).
class TMessagerieClass {
 public:
  virtual ~TMessagerieClass() = default;
  virtual void GetDescriptor(TProtocolDescriptor& descriptor) const = 0;
  virtual uint16_t ConnectionKinds() const = 0;
  // Declares the protocol's properties 40..49 on a connection node.
  virtual void InitConnexionProps(TNodConnexion* connection) const = 0;
  // Writes the protocol's parameters into the connection's page.
  virtual void OptionText(TNodConnexion* connection, THTMLBuffer& page) const = 0;
  // A value posted with field code 7 on the connection's page.
  virtual bool ParseOption(TNodConnexion* connection, const TVODRecord& value) const = 0;
  // Whether AutoStart may open the connection on its own: false for a
  // client whose sessions only work for a requester that starts them (an
  // FTP job), which would otherwise connect and leave again and again.
  virtual bool StartsAlone(const TNodConnexion& connection) const = 0;
  // A new, unlinked instance; nil for the base class (no driver).
  virtual TMessagerie* Make() const = 0;
};

template <class T>
class TMessagerieClassOf final : public TMessagerieClass {
 public:
  void GetDescriptor(TProtocolDescriptor& d) const override { T::Descriptor(d); }
  uint16_t ConnectionKinds() const override { return T::Kinds(); }
  void InitConnexionProps(TNodConnexion* c) const override { T::InitProps(c); }
  void OptionText(TNodConnexion* c, THTMLBuffer& page) const override { T::Options(c, page); }
  bool ParseOption(TNodConnexion* c, const TVODRecord& v) const override {
    return T::ParseOptionValue(c, v);
  }
  bool StartsAlone(const TNodConnexion& c) const override { return T::StartsAloneOn(c); }
  TMessagerie* Make() const override { return T::MakeInstance(); }
};

// In the body of each protocol instance class: its class object. The class
// provides (or inherits) the static Descriptor, Kinds, InitProps, Options,
// ParseOptionValue, StartsAloneOn; MakeInstance comes from the macro.
#define BRIXY_MESSAGERIE_CLASS(Self)                                         \
 public:                                                                     \
  static const TMessagerieClass& StaticClass() {                             \
    static const TMessagerieClassOf<Self> cls;                               \
    return cls;                                                              \
  }                                                                          \
  const TMessagerieClass& Class() const override { return StaticClass(); }   \
  static TMessagerie* MakeInstance() { return new Self(); }                  \
                                                                             \
 private:

// ---------------------------------------------------------------------------
// TNetSocket: a session

// The record handed to the connection node with every session event. The
// terminal driver uses the fields after the first two.
struct TSocketEventRecord {
  TComResult ResultCode = kComOk;  // kComOk while open, the close reason afterwards
  uint8_t ProtocolNumber = 0;
  std::string Text;  // the terminal's text (255 characters); the DNS name
  uint32_t Address = 0;  // the DNS session's answer
  bool Raw = false;  // the handler works on the two buffers directly
  TBuffer* Received = nullptr;
  TBuffer* Transmit = nullptr;
  // The HTTP client's exchange (links/http/http_client.h) while its session
  // lives; nil for every other driver.
  THttpExchange* Http = nullptr;
  // The mail an SMTP session sends, handed by its requester on the session's
  // event 3 (alarms/mail/smtp_client.h); the requester keeps it.
  TMail* Mail = nullptr;
};

class TNetSocket : public TObjTele {
 public:
  // Makes a session of the class in the protocol instance, bound to the
  // connection node (nil: none); nil when no object was made.
  static TNetSocket* Create(const TSocketClass& cls, const TCnxRequest& record, TNod* connection,
                            TMessagerie* instance);
  ~TNetSocket() override;

  virtual const TSocketClass& SocketClass() const;
  // The class of plain sessions (a listening port's binding).
  static const TSocketClass& BaseClass();

  int32_t Id() const { return id_; }
  TMessagerie* Instance() const { return instance_; }
  TNod* Connexion() const { return connection_; }
  TNetSocket* Requester() const { return requester_; }
  TSocketEventRecord& EventRecord() { return event_; }
  TNetSocket* NextSocket() const { return static_cast<TNetSocket*>(Next()); }

  void Close(TComResult reason) override;
  // True while the session holds received bytes it has not worked through
  // yet, or an answer it has not handed to its channel: a channel whose
  // peer has ended its side waits for it before ending.
  virtual bool WorkPending() const { return false; }

  // Tells the connection node (when it is a TNodConnexion) of an event.
  void NotifyConnexion(int kind);
  // A trace line under the session's served root caption, to the
  // requester's connection when there is a requester, else its own.
  void Trace(uint8_t kind, std::string_view text);
  // The node below which the session resolves paths.
  TNod* ServedRoot() const;
  TNod* FindByPath(std::string_view path) const;
  TCv* Cv() const;
  TNodNet* Net() const;
  // Asks the network for a second link on behalf of this session.
  TComResult OpenDataLink(const TCnxRequest& record);
  // Replaces the protocol on the session's channel (this session closes).
  TComResult SwitchProtocol(uint8_t protocol);
  // The queued remote-management action whose id is the record's ActionId
  // (tele_action.h); nil for id 0 or when the telegestion folder has none.
  TATAction* TeleAction() const;
  // That action's addressee when it is a user; else nil.
  TNod* ActionUser() const;
  // The nearest node of the class that the session serves: with an action,
  // its target (for a tele-assistance action, the first node of the class
  // among the subscribers of the target, depth first); else, for a session
  // of a connection node, the first node of the class found through the
  // connection's subscribers (an alias stands for its nearest ancestor of
  // the class, or else for what subscribes to it). Nil when none.
  TNod* FindNode(const TNodClass& cls) const;
  // FindNode with the import/export site class; nil while no such class is
  // registered.
  TNod* IESite() const;
  // The connection node forgets the session; called by the node itself.
  void DetachConnexion() { connection_ = nullptr; }

 protected:
  TNetSocket() = default;

 private:
  friend class TMessagerie;
  std::string CaptionAndProtocol() const;
  void ForgetAsRequester();

  int32_t id_ = 0;
  TMessagerie* instance_ = nullptr;
  TNod* connection_ = nullptr;
  TNetSocket* requester_ = nullptr;
  uint8_t is_requester_ = 0;
  TSocketEventRecord event_;
};

// A session of a single-session protocol instance.
class TSocketMono : public TNetSocket {
  BRIXY_SOCKET_CLASS(TSocketMono)

 public:
  // Consumes received bytes; the base empties the buffer and answers kComNo.
  virtual TComResult Receive(TBuffer& buffer);
  // The channel's output room came back (TMessagerie::OutputRoom).
  virtual void OutputRoom() {}

 protected:
  TSocketMono() = default;
};

// ---------------------------------------------------------------------------
// TMessagerie: a protocol instance

class TMessagerie : public TObjTele {
 public:
  // Makes an instance of the class on the channel; nil for the base class or
  // a nil channel.
  static TMessagerie* Create(const TMessagerieClass& cls, const TCnxRequest& record, TCv* channel);
  ~TMessagerie() override;

  static const TMessagerieClass& StaticClass();
  virtual const TMessagerieClass& Class() const { return StaticClass(); }
  // The base class operations (no driver).
  static void Descriptor(TProtocolDescriptor& d) { d = TProtocolDescriptor{}; }
  static uint16_t Kinds() { return 0; }
  static void InitProps(TNodConnexion*) {}
  static void Options(TNodConnexion*, THTMLBuffer&) {}
  static bool ParseOptionValue(TNodConnexion*, const TVODRecord&) { return false; }
  static bool StartsAloneOn(const TNodConnexion&) { return true; }
  static TMessagerie* MakeInstance() { return nullptr; }

  TCv* Channel() const { return channel_; }
  TNetSocket* FirstSocket() const { return first_socket_; }
  TMessagerie* NextInstance() const { return static_cast<TMessagerie*>(Next()); }
  int32_t SocketCount() const;
  std::string ProtocolName() const;
  uint8_t DriverFlags[2] = {0, 0};

  void StateChanged() override;
  void Close(TComResult reason) override;
  void Event(TTeleEvent kind) override { (void)kind; }

  virtual bool Accepts(const TCnxRequest& record) const;
  // kComOk opened, kComWait wait, else a failure; kComNo in the base.
  virtual TComResult OpenSocket(TNod* connection, const TCnxRequest& record);
  // Consumes received bytes; the base empties the buffer and answers kComNo.
  virtual TComResult Receive(TBuffer& buffer);
  // Hands a buffer to the channel: kComErrorMemory without channel, else the
  // channel's answer (kComOk taken, kComWait not now, or a failure).
  virtual TComResult Send(TBuffer& buffer);
  // Hands the channel n bytes of a host file from offset on, which it sends
  // straight from the host's file cache (TCv::SendFile).
  TComResult SendFile(const std::string& path, uint64_t offset, uint32_t n, uint32_t& sent);
  void Kick();
  // The channel sent all it held after waiting for the peer to take it:
  // Send takes more now. A session that streams sends on at once rather
  // than at its next tick; the base does nothing.
  virtual void OutputRoom() {}

  // kComOk on success, kComErrorMemory when no session was made.
  TComResult CreateSocket(const TSocketClass& cls, const TCnxRequest& record, TNod* connection);
  void Trace(uint8_t kind, std::string_view text, TNod* node);
  // True while a trace line about the node (a connection, or none) reaches a
  // ring, a handler or the hook: only then is its text made.
  bool TraceRecording(TNod* node) const;
  TNodNet* Net() const;
  TNod* FirstConnexion() const;
  bool FlushOutput();
  // Event(kTeleTick) to each session while running.
  void TickSockets();

 protected:
  TMessagerie() = default;

 private:
  friend class TNetSocket;
  friend class TCv;
  TCv* channel_ = nullptr;
  TNetSocket* first_socket_ = nullptr;
};

// A protocol instance with at most one session.
class TMessagerieMono : public TMessagerie {
  BRIXY_MESSAGERIE_CLASS(TMessagerieMono)

 public:
  void Event(TTeleEvent kind) override;
  // kComErrorParam without connection node, kComBusy when a session exists,
  // else a session of the descriptor's class.
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  TComResult Receive(TBuffer& buffer) override;
  // To the session.
  void OutputRoom() override;

 protected:
  TMessagerieMono() = default;
};

// ---------------------------------------------------------------------------
// TCv: a channel

class TCv : public TObjTele {
 public:
  ~TCv() override;

  // The channel kind's name, shown in its trace lines.
  virtual std::string_view ClassName() const { return "TCv"; }

  TNodNet* Net() const { return net_; }
  TCv* Parent() const { return parent_; }
  TMessagerie* FirstInstance() const { return first_instance_; }
  TCv* NextCv() const { return static_cast<TCv*>(Next()); }
  int32_t InstanceCount() const;
  // Whether any session of the channel's instances still has work pending
  // (TNetSocket::WorkPending).
  bool SessionsPending() const;
  const std::vector<TCv*>& Agents() const { return agents_; }
  bool IsAgent() const { return parent_ != nullptr; }
  uint8_t KindFlags = 0;
  bool Incoming = false;
  int32_t LastSend() const { return last_send_; }
  int32_t LastReceive() const { return last_receive_; }
  void StampSend();
  void StampReceive();

  void StateChanged() override;
  void Close(TComResult reason) override;
  void Event(TTeleEvent kind) override;

  virtual void OpenedHook() {}
  virtual bool Match(const TCnxRequest& record) const;
  // kComNo in the base; every channel kind overrides it.
  virtual TComResult OpenSocket(TNod* connection, const TCnxRequest& record);
  // kComErrorMemory without protocol instance; else the first instance's
  // answer.
  virtual TComResult Receive(TBuffer& buffer);
  // The base empties the buffer and answers kComErrorMedia.
  virtual TComResult Send(TBuffer& buffer, TMessagerie* instance);
  // Sends up to n bytes of the host file at path from offset on without
  // copying them through the program; sent: the bytes taken. kComOk all
  // taken; kComWait when output still waits or the socket has no room (the
  // instance hears OutputRoom once it has); kComNo when the channel cannot
  // (no socket, a trace line records its data, the file cannot be read):
  // the caller sends the bytes by Send. The base answers kComNo.
  virtual TComResult SendFile(const std::string& path, uint64_t offset, uint32_t n,
                              uint32_t& sent, TMessagerie* instance);
  virtual bool FlushOutput() { return false; }
  // The channel's status line (see the network's report).
  virtual std::string StatusLine() const;
  virtual bool IsIdle() { return first_instance_ == nullptr; }
  virtual void Kick() {}
  // The last session is done: the channel ends once its output has gone
  // (at once when nothing waits). The base keeps the idle rules.
  virtual void EndWhenSent() {}
  virtual int32_t SendBufferSize() const { return 1024; }
  // Whether output handed to the channel can still reach its peer: a
  // connection being made, or one whose peer has ended its side, cannot.
  virtual bool PeerReachable() const { return true; }
  // Whether everything handed to the channel has reached its peer, as far
  // as the channel can tell (a host TCP socket: sent and acknowledged).
  virtual bool OutputDelivered() const { return true; }
  // The session on this channel has logged a user in; a channel that
  // limits its connections before log-in stops counting this one.
  virtual void SessionLoggedIn() {}

  void Trace(uint8_t kind, std::string_view text, TNod* node);
  void AddAgent(TCv* agent);
  void RemoveAgent(TCv* agent);
  TNod* FirstConnexion() const;
  // 1-based position in the network's chain.
  int32_t Number() const;
  // How much of the received data shows as the mask in trace lines: none,
  // all (a session reading a secret, such as a console at its password
  // prompt), or all after the first line end (a session reading the line
  // that a secret follows, such as a log-in name).
  enum class TSecretInput : uint8_t { kNone, kAll, kAfterLine };
  void SetSecretInput(TSecretInput mode) { secret_input_ = mode; }
  void SetSecretInput(bool on) { SetSecretInput(on ? TSecretInput::kAll : TSecretInput::kNone); }
  // Where the secret input begins in newly received data (kTraceNoSecretInput
  // for none).
  size_t SecretInputFrom(std::string_view data) const;
  // True while a trace line of this channel reaches a ring, a handler or the
  // hook: only then is the text of its traffic made.
  bool TraceRecording() const;
  // The masking state of each direction of the channel's traffic.
  TTraceCarry& TraceCarry(bool sent) { return sent ? tx_carry_ : rx_carry_; }
  // The channel's own record takes another protocol (a session switching
  // protocols on it).
  void SetRecordProtocol(uint8_t protocol) { params_.ProtocolNumber = protocol; }
  // A session that sends a secret of its own (a log-on password) names it:
  // the channel's trace lines mask it as they mask the link's password.
  void SetRecordPassword(std::string_view password) {
    params_.Password = std::string(password.substr(0, kCnxPasswordMax));
  }
  bool SecretInput() const { return secret_input_ != TSecretInput::kNone; }

  // The constructor steps of every channel kind, run once by MakeCv: copy of
  // the record, fields cleared, linked at the end of the network's chain,
  // trace, Event(kTeleOpened).
  void InitCv(const TCnxRequest& record, TNodNet* net);

 protected:
  TCv() = default;
  void SetParent(TCv* parent) { parent_ = parent; }
  // Closes every protocol instance with the reason, always the current
  // first one.
  void CloseInstances(TComResult reason);

 private:
  friend class TMessagerie;
  friend class TNodNet;
  TNodNet* net_ = nullptr;
  TCv* parent_ = nullptr;
  TMessagerie* first_instance_ = nullptr;
  std::vector<TCv*> agents_;
  int32_t last_send_ = 0;
  int32_t last_receive_ = 0;
  uint32_t tick_generation_ = 0;  // the network sweep that ticked it last
  TSecretInput secret_input_ = TSecretInput::kNone;
  TTraceCarry tx_carry_;
  TTraceCarry rx_carry_;
};

// Makes a channel of kind T on the network (InitCv done).
template <class T>
T* MakeCv(const TCnxRequest& record, TNodNet* net) {
  T* cv = new T();
  cv->InitCv(record, net);
  return cv;
}
