// Connection nodes: TNodConnexion stands in the tree for one remote party (or
// one listening service) reached through a network with a protocol. Its own
// Boolean value is its "enabled" switch.
//
// A connection keeps the link-parameter record, opens its link by asking its
// network (Connect), follows the session that the network made for it
// (SocketEvent: attached, connected, closed), shows Status and Error, and
// supervises the link on every pass: automatic start, retry delay, and the
// 121 s connect time-out of clients.
//
// Sessions and their connection. The connection holds at most one session
// (the one that attached first); the sessions of a server's accepted clients
// are bound to it without being held. Every session bound to a connection is
// known to it, so a connection that stops or goes away closes them all (with
// reason 3, "End") and no session keeps a reference to a freed node.
//
// Event handler. Nodes that bind through a TNodAliasConnexion give the
// connection their handler; the last alias to attach holds it. The handler
// may close the session or the connection; it runs inside the session's
// notification and the objects it closes are freed after the event.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/lib/link_params.h"
#include "links/core/link_objects.h"
#include "links/core/net_monitor.h"
#include "tree/core/prop_table.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"

class TNodNet;

// Property numbers of a connection.
enum : int32_t {
  kCnxPropStatus = 1,
  kCnxPropError = 2,
  kCnxPropTitle = 3,
  kCnxPropMonitor = 4,
  kCnxPropAutoStart = 5,
  kCnxPropTentaTempo = 6,
  kCnxPropTentaTimer = 7,
  kCnxPropWaitDelay = 8,
  kCnxPropSysAcces = 9,
  kCnxPropParityEven = 10,
  kCnxPropKind = 11,
  kCnxPropWDServer = 12,
  kCnxPropProtocol = 13,
  kCnxPropProtocolMode = 14,
  kCnxPropIdentity = 15,
  kCnxPropLogin = 16,
  kCnxPropPSW = 17,
  kCnxPropLogOn = 18,
  kCnxPropDomain = 19,
  kCnxPropNet = 20,
  kCnxPropProtocolFirst = 40,  // 40..49: the protocol's own
  kCnxPropProtocolLast = 49,
};

// Seconds a client may stay connecting before it gives up with 13.
inline constexpr int32_t kCnxConnectTimeOutSecs = 121;

// ---------------------------------------------------------------------------
// Property classes of links

class TNodPropVirtualNetStatus : public TNodPropVirtualSmall {
  BRIXY_NOD_CLASS(TNodPropVirtualNetStatus)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodPropVirtualNetStatus() = default;
};

class TNodPropVirtualNetError : public TNodPropVirtualSmall {
  BRIXY_NOD_CLASS(TNodPropVirtualNetError)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodPropVirtualNetError() = default;
};

class TNodPropNetCnxMode : public TNodPropVirtualSmall {
  BRIXY_NOD_CLASS(TNodPropNetCnxMode)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodPropNetCnxMode() = default;
};

class TNodPropNetProtocol : public TNodPropVirtualSmall {
  BRIXY_NOD_CLASS(TNodPropNetProtocol)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodPropNetProtocol() = default;
};

// ---------------------------------------------------------------------------
// TNodConnexion

class TNodConnexion : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodConnexion)

 public:
  // The event handler: (handler data, connection, session, event record, kind).
  using THandlerCode = void (*)(void* data, TNodConnexion* connection, TNetSocket* session,
                                TSocketEventRecord& record, int kind);
  struct THandler {
    THandlerCode Code = nullptr;
    void* Data = nullptr;
    bool IsNil() const { return Code == nullptr; }
    bool operator==(const THandler&) const = default;
  };

  void Action(int action) override;
  // The enabled switch.
  bool SetValue(const TVODRecord& rec) override;
  std::string GetCaption() const override;
  bool IsIdle() const override { return !Value(); }

  // ---- Virtual operations ------------------------------------------------

  // The record the network gets: a copy of the stored one in the base.
  virtual void FillRecord(TCnxRequest& record);
  virtual void Connect();
  virtual void SocketEvent(TNetSocket* session, int kind, TSocketEventRecord& record);
  // Arms the retry when AutoStart is on and the node runs.
  virtual void AutoStartHook();
  virtual void Started();
  virtual void Supervise();
  // The network class the connection needs: TNodNet in the base.
  virtual const TNodClass& NetClass() const;
  virtual uint8_t NetMediaKind() const;

  // ---- Operations --------------------------------------------------------

  void SetStatus(uint8_t status);
  void SetError(TComResult code);
  void SetAutoStart(bool on);
  void ArmRetry();
  void StopRetry() { retry_time_ = 0; }
  int32_t RetryLeft() const;
  // Forgets and closes the held session, Status 0, Error := reason.
  void CloseLink(TComResult reason);
  // A server's own address changed (its local port): while it is on, it
  // closes and opens again at the next pass, as switching it off and on
  // does. Not at once: the request that changed it may be served through
  // it, and its answer goes first.
  void RequestRelisten();
  bool RelistenPending() const { return relisten_pending_; }
  // For a requester with its own record (alarm calls, remote actions). The
  // record serves that link only: when it ends (Status 0) the connection
  // takes its own settings back, so that a call placed with another
  // protocol does not leave a modem's line speaking it afterwards.
  void StartWithRecord(int32_t delay, const TCnxRequest& record);
  void Setup(bool autostart, int32_t tenta_tempo, std::string_view domain_path,
             std::string_view net_path, std::string_view logon, uint8_t protocol, uint8_t kind);
  virtual void SetProtocol(uint8_t number);
  void SetIdentityText(std::string_view text);
  void SetPasswordText(std::string_view text);
  void LinkParamSetText(std::string_view text);
  void SetHandler(const THandler& handler) { handler_ = handler; }
  const THandler& Handler() const { return handler_; }
  // Clears the handler when it is this one; whether it was.
  bool ReleaseHandler(const THandler& handler);
  // Pass-through: while a hook is set, the events of the connection's
  // sessions go to it instead of the event handler (a remote peer's text
  // passed through a modem call). A hook the connection drops (replaced,
  // released by another, the node stopped or gone) is told once with
  // kCnxEventClosed and no session, so its owner forgets the connection.
  void SetPassThrough(const THandler& hook);
  // Clears the hook when it is this one (it is not told); whether it was.
  bool ReleasePassThrough(const THandler& hook);
  const THandler& PassThrough() const { return pass_through_; }
  // The network that Connect would use (Net alias, else the nearest one above
  // of the needed class).
  TNodNet* TargetNet() const;

  uint8_t Status() const { return status_; }
  TComResult Error() const { return ComResultOf(error_); }
  const std::string& Title() const { return title_; }
  bool Monitor() const { return monitor_; }
  bool AutoStart() const { return autostart_; }
  int32_t TentaTempo() const { return tenta_tempo_; }
  int32_t WaitDelay() const { return wait_delay_; }
  bool SysAcces() const { return sys_acces_; }
  bool ParityEven() const { return parity_even_; }
  int32_t LastChange() const { return last_change_; }
  int32_t RetryTime() const { return retry_time_; }
  TNetSocket* Session() const { return session_; }
  TNetMonitor* TraceRing() const { return ring_.get(); }
  const TCnxRequest& Record() const { return record_; }
  bool ConnectPending() const { return connect_pending_; }
  void SetConnectPending() { connect_pending_ = true; }
  // The Domain alias's target (nil when none or no Domain property).
  virtual TNod* Domain() const { return nullptr; }
  virtual TNodNet* NetAliasTarget() const { return nullptr; }

  // Sessions bound to this connection (see the file comment).
  void BindSession(TNetSocket* session);
  void UnbindSession(TNetSocket* session);
  size_t BoundSessionCount() const { return bound_.size(); }

 protected:
  TNodConnexion() = default;
  ~TNodConnexion() override;

  // Creates or frees the trace ring by Monitor and the trace switch.
  void UpdateTraceRing();
  // Closes every bound session with the reason.
  void CloseBoundSessions(TComResult reason);
  // The pending relisten (RequestRelisten).
  void Relisten();
  bool IsServerMode() const;

  bool relisten_pending_ = false;

  uint8_t status_ = 0;
  uint8_t error_ = 0;  // the Error property: a result code's byte
  std::string title_;
  bool monitor_ = false;
  bool autostart_ = false;
  int32_t tenta_tempo_ = 2;
  int32_t wait_delay_ = 0;
  bool sys_acces_ = false;
  bool parity_even_ = false;
  int32_t last_change_ = 0;
  int32_t retry_time_ = 0;
  TNetSocket* session_ = nullptr;
  THandler handler_;
  std::unique_ptr<TNetMonitor> ring_;
  TCnxRequest record_;
  // The connection's own record while a requester's serves a link.
  std::optional<TCnxRequest> own_record_;
  bool connecting_ = false;
  bool connect_pending_ = false;

 private:
  // Drops the pass-through hook, telling it.
  void DropPassThrough();

  std::vector<TNetSocket*> bound_;
  THandler pass_through_;
};

// ---------------------------------------------------------------------------
// TNodConnexionAbstract: the standard property set

class TNodConnexionAbstract : public TNodConnexion {
  BRIXY_NOD_CLASS(TNodConnexionAbstract)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  TNod* CaptionNode() const override;
  void SetProtocol(uint8_t number) override;
  TNod* Domain() const override;
  TNodNet* NetAliasTarget() const override;
  TNodAlias* DomainAlias() const;
  TNodAlias* NetAlias() const;

 protected:
  TNodConnexionAbstract() = default;
  // Declares the protocol's properties 40..49 after deleting the old ones.
  void RedeclareProtocolProps();

 private:
  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodConnexionAbstract>& Props();
};

// ---------------------------------------------------------------------------
// TNodAliasConnexion: an alias to a connection that carries a handler

class TNodAliasConnexion : public TNodAlias {
  BRIXY_NOD_CLASS(TNodAliasConnexion)

 public:
  void Action(int action) override;
  void TargetEvent(TNod* node, int notice) override;
  // The handler the connection gets while this alias is attached.
  void SetEventHandler(const TNodConnexion::THandler& handler);
  TNodConnexion* Connexion() const;

 protected:
  TNodAliasConnexion() = default;

 private:
  TNodConnexion::THandler handler_;
};

// The choice text of a connection page's mode list: "n=" and the mode's
// text and "|" for the modes 1 to 3, "#" before the current one; the page
// toolkit makes the drop-down list of it. The text is replaced.
void HtmlCnxModeChoices(uint8_t current, std::string& text);
// The name of a connection mode 0..4 in the user's language ("---",
// "Customer", "Multi-Server", "Mono-Server", "Server Agent" in English).
std::string CnxModeText(int32_t mode);
// A result code's name (0..25) and a link state's name (0..2) in the user's
// language, for pages; their English texts are ComStatusText's and
// RunStateText's, which traces and status properties keep.
std::string ComResultLangText(int code);
std::string RunStateLangText(int state);
