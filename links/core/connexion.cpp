/*
 * Drives a connection node: it opens a link through a network, follows it by session events,
 * retries it after a delay and closes it. SetStatus is the hub: a start or run status calls
 * Connect, a stop calls CloseLink, and both call SetStatus again, which ends the loop by ignoring
 * an unchanged status. The cycle action runs Supervise, which times out and retries, and
 * SetScheduled asks for those passes. The values for a connect sit in record_, which
 * StartWithRecord replaces until the link stops. TNodConnexionAbstract serves these fields as
 * properties, and TNodAliasConnexion carries an event handler to whichever connection it targets.
 */
#include "links/core/connexion.h"

#include <algorithm>

#include "kernel/host/result_codes.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/text_ids.h"
#include "links/core/link_runtime.h"
#include "links/core/net_monitor.h"
#include "links/core/net_node.h"
#include "links/core/protocol_registry.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/system/config_node.h"
#include "tree/values/typed_props.h"
#include "kernel/lib/text_ops.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropVirtualNetStatus, TNodPropVirtualSmall)
BRIXY_NOD_CLASS_DEFINE(TNodPropVirtualNetError, TNodPropVirtualSmall)
BRIXY_NOD_CLASS_DEFINE(TNodPropNetCnxMode, TNodPropVirtualSmall)
BRIXY_NOD_CLASS_DEFINE(TNodPropNetProtocol, TNodPropVirtualSmall)
BRIXY_NOD_CLASS_DEFINE(TNodConnexion, TNodVarBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodConnexionAbstract, TNodConnexion)
BRIXY_NOD_CLASS_DEFINE(TNodAliasConnexion, TNodAlias)

void TNodPropVirtualNetStatus::Describe(TNodDescriptor& d) { NodDescribe(d, kVtSmall, 102); }
void TNodPropVirtualNetError::Describe(TNodDescriptor& d) { NodDescribe(d, kVtSmall, 103); }
void TNodPropNetCnxMode::Describe(TNodDescriptor& d) { NodDescribe(d, kVtSmall, 110); }
void TNodPropNetProtocol::Describe(TNodDescriptor& d) { NodDescribe(d, kVtSmall, 111); }

namespace {

// In seconds, as the delay is added to UptimeSecs: one day.
constexpr int32_t kTentaTempoMax = 86400;
constexpr int32_t kWaitDelayMax = 3600;
constexpr int32_t kWDServerMax = 31536000;
constexpr uint8_t kFlagsStoredRefresh = 0xBF;  // the same, read anew
constexpr uint8_t kFlagsShownRefresh = kPropFlagsShownRefresh;

}  // namespace

// ---------------------------------------------------------------------------
// TNodConnexion

TNodConnexion::~TNodConnexion() {
  // The hook gets this node while it is being destroyed: the derived class's part is already gone,
  // so it may use nothing beyond TNodConnexion.
  DropPassThrough();
  // The release action closed the bound sessions; a connection freed without
  // one leaves them without a node rather than with a dangling one.
  for (TNetSocket* s : bound_) s->DetachConnexion();
  if (session_ != nullptr) session_->DetachConnexion();
}

void TNodConnexion::Action(int action) {
  TNodVarBoolean::Action(action);
  switch (action) {
    // A new node is a client with a retry delay of 2 seconds. The record is cleared before its
    // fields are filled, or the defaults would be lost.
    case kActCreate:
      status_ = 0;
      error_ = 0;
      autostart_ = false;
      tenta_tempo_ = 2;
      retry_time_ = 0;
      ClearCnxRequest(record_);
      record_.ProtocolNumber = kProtocolVidUZ;
      record_.ConnectionMode = kCnxModeCustomer;
      record_.NetClassId = NodClassID(NetClass());
      return;
    case kActStart:
      Started();
      if (record_.ConnectionMode == kCnxModeMultiServer ||
          record_.ConnectionMode == kCnxModeMonoServer) {
        // A server listens from the first pass after start: its delay is the
        // one between retries, and a station must answer as soon as it is up.
        SetScheduled(true);
      } else {
        ArmRetry();
      }
      UpdateTraceRing();
      return;
    case kActCycle:
      // A relisten goes before a pending connect, because it closes the link and may itself
      // connect, which clears the pending mark.
      if (relisten_pending_) Relisten();
      if (connect_pending_) {
        // The repeat makes sense only while the last result is still "wait"; with another result
        // the request is dropped and Supervise takes over.
        if (Error() == kComWait) {
          Connect();
        } else {
          connect_pending_ = false;
        }
      }
      Supervise();
      return;
    case kActStop:
      // The node's own link closes with kComOk, so a plain stop leaves no error behind; the bound
      // sessions get kComEnd.
      CloseLink(kComOk);
      CloseBoundSessions(kComEnd);
      DropPassThrough();
      ring_.reset();
      return;
    case kActRelease:
      CloseBoundSessions(kComEnd);
      DropPassThrough();
      // Cleared last, so that events raised by the closes above still find the handler.
      handler_ = THandler{};
      return;
    default:
      return;
  }
}

bool TNodConnexion::SetValue(const TVODRecord& rec) {
  const bool before = Value();
  TNodVarBoolean::SetValue(rec);
  // Writing the same value again neither closes the link nor clears the error.
  if (Value() == before) return true;
  if (Value()) {
    // This only makes the link due. Supervise opens it on the next pass, and only with autostart
    // on; otherwise SetStatus must be called, as StartWithRecord does.
    Started();
    SetError(kComOk);
  } else {
    // Closing with the present error keeps it readable after the switch-off.
    CloseLink(Error());
  }
  // Needed after a switch-off too: the next pass lets Supervise clear the retry time and end the
  // scheduling.
  SetScheduled(true);
  return true;
}

std::string TNodConnexion::GetCaption() const {
  std::string caption;
  if (title_.empty()) {
    caption = FullPath();
  } else if (const TNod* net = AncestorOfClass(TNodNet::StaticClass())) {
    // The title "HTTP" below a network captioned "LAN" gives "LAN.HTTP". Without a title the full
    // path is the caption.
    caption = net->GetCaption() + "." + title_;
  } else {
    caption = title_;
  }
  if (caption.size() > kNodCaptionMax) caption.resize(kNodCaptionMax);
  return caption;
}

void TNodConnexion::FillRecord(TCnxRequest& record) { record = record_; }

const TNodClass& TNodConnexion::NetClass() const { return TNodNet::StaticClass(); }

// Looks only at the ancestors, not at a network alias, so a connection outside a network reports
// kMediaUndef even when TargetNet finds one.
uint8_t TNodConnexion::NetMediaKind() const {
  const auto* net = static_cast<const TNodNet*>(AncestorOfClass(TNodNet::StaticClass()));
  return net != nullptr ? net->MediaKind() : uint8_t{kMediaUndef};
}

// An alias that resolves to a network wins over the network the node lies in. The result may be
// null.
TNodNet* TNodConnexion::TargetNet() const {
  if (TNodNet* net = NetAliasTarget()) return net;
  return static_cast<TNodNet*>(AncestorOfClass(NetClass()));
}

// Makes one attempt and turns its result into error and status. SetStatus calls back into Connect
// from here; connecting_ makes those calls return at once, so a result cannot start a second
// attempt. With a session already held nothing is attempted.
void TNodConnexion::Connect() {
  if (connecting_) return;
  connecting_ = true;
  // Cleared before the attempt, so that a mark found at the end was set during it and needs
  // another pass.
  connect_pending_ = false;
  if (session_ == nullptr) {
    // The result if nothing is tried: disabled while the node is off, a parameter error when it is
    // on without a network of the right class.
    TComResult result = kComDisabled;
    if (Value()) {
      result = kComErrorParam;
      TNodNet* net = TargetNet();
      // The alias may lead to a network of another class than this connection works with.
      if (net != nullptr && net->IsA(NetClass())) {
        TCnxRequest record;
        FillRecord(record);
        result = net->Connect(this, record);
      }
    }
    // The error goes first: a stop below closes with Error(), which must be this result and not an
    // older one.
    SetError(result);
    if (result == kComOk) {
      // Coming from SetStatus the status is already start and the first call does nothing; a
      // direct call from the cycle passes through both.
      SetStatus(kNetStart);
      SetStatus(kNetRun);
    } else if (result == kComWait) {
      SetStatus(kNetStart);
    } else {
      SetStatus(kNetStop);
    }
  }
  if (connect_pending_) SetScheduled(true);
  connecting_ = false;
}

// Updates the node's own state first, then passes the event on, so a hook or handler already sees
// the new status. Sessions other than the held one change nothing here but are still passed on.
void TNodConnexion::SocketEvent(TNetSocket* session, int kind, TSocketEventRecord& record) {
  switch (kind) {
    case kCnxEventAttached:
      // Only the first session is held as the link; later ones do not replace it.
      if (session_ == nullptr) {
        session_ = session;
        if (status_ != kNetRun) SetStatus(kNetStart);
      }
      break;
    case kCnxEventConnected:
      if (session == session_) {
        SetStatus(kNetRun);
        // The "Wait" of a connect in progress is no error once connected.
        if (Error() == kComWait) SetError(kComOk);
      }
      break;
    case kCnxEventClosed:
      if (session == session_) {
        // Forgotten before the stop, or CloseLink would close a session that is already closing.
        // The event's result is set last, since the stop itself closes with the old error.
        session_ = nullptr;
        AutoStartHook();
        SetStatus(kNetStop);
        SetError(record.ResultCode);
      }
      break;
    default:
      break;
  }
  if (!pass_through_.IsNil()) {
    // A copy, because the hook may release or replace itself during the call. While a pass-through
    // is set, the normal handler gets no events.
    const THandler hook = pass_through_;
    hook.Code(hook.Data, this, session, record, kind);
  } else if (!handler_.IsNil()) {
    handler_.Code(handler_.Data, this, session, record, kind);
  } else {
    // The caller shares this record, so with nobody to take the event its text must not remain in
    // it.
    record.Text.clear();
  }
}

// Called from a closed event: the next attempt waits the full retry delay instead of following at
// once.
void TNodConnexion::AutoStartHook() {
  if (autostart_ && State() == kNodRunning) ArmRetry();
}

// Zero lies before any uptime, so Supervise treats the next attempt as due.
void TNodConnexion::Started() { retry_time_ = 0; }

// One supervision pass. A stopped link is started when its time has come, a starting client is
// given up after the time limit, and a running link is left alone.
void TNodConnexion::Supervise() {
  if (!Value() || !autostart_) {
    // A pending connect still needs the cycle, so the node stays scheduled for it.
    if (!connect_pending_) SetScheduled(false);
    retry_time_ = 0;
    return;
  }
  const int32_t now = UptimeSecs();
  if (status_ == kNetStart) {
    // Only a client's attempt has a time limit; a server may stay in the start status for as long
    // as it likes.
    if (record_.ConnectionMode == kCnxModeCustomer &&
        now - last_change_ >= kCnxConnectTimeOutSecs) {
      // Set before the stop, so that the session is closed with the timeout as its reason.
      SetError(kComTimeOut);
      SetStatus(kNetStop);
      ArmRetry();
    }
    return;
  }
  if (status_ == kNetRun) return;
  if (retry_time_ > now) return;
  // The station's configuration (ports, addresses) is applied on the first
  // pass after start; a link opens only with it.
  if (const TNodConfig* config = ConfigNode(); config != nullptr && !config->Applied()) return;
  // A client that works only for a requester is opened by that requester.
  if (!ProtocolClass(record_.ProtocolNumber).StartsAlone(*this)) return;
  SetError(kComOk);
  SetStatus(kNetStart);
  // SetStatus connects before it returns, so a refused attempt already shows here as stopped and
  // gets a new delay.
  if (status_ == kNetStop) {
    ArmRetry();
  } else {
    retry_time_ = 0;
  }
}

// Stores the new status before acting on it, so that calls coming back from Connect or CloseLink
// with the same status end at the first test. Ignored while the tree loads.
void TNodConnexion::SetStatus(uint8_t status) {
  if (status == status_ || Root()->Loading()) return;
  // Supervise measures a client's connect time from here.
  last_change_ = UptimeSecs();
  status_ = status;
  if (status == kNetStop) {
    CloseLink(Error());
    // The borrowed record of StartWithRecord ends with its link: the node's own record returns on
    // the first stop, after the close.
    if (own_record_) {
      record_ = *own_record_;
      own_record_.reset();
    }
  } else {
    Connect();
  }
  // Sent after the action. A start that fails at once therefore notifies twice, first from the
  // inner stop, and both times the status already reads stopped.
  if (PropertyNode(kCnxPropStatus) != nullptr) {
    NotifyChildChange(kCnxPropStatus);
  } else {
    NotifyChange();
  }
}

void TNodConnexion::SetError(TComResult code) {
  // Results that share a code count as equal, so they cause no second notice.
  if (ComCode(code) == error_ || Root()->Loading()) return;
  error_ = ComCode(code);
  NotifyChildChange(kCnxPropError);
}

void TNodConnexion::SetAutoStart(bool on) {
  if (on == autostart_) return;
  autostart_ = on;
  NotifyChildChange(kCnxPropAutoStart);
  // Also when turned off: one more pass is needed for Supervise to clear the retry time and leave
  // the schedule.
  SetScheduled(true);
}

// With a delay of 2 at uptime 100 the retry time is 102: the pass at 101 returns, the one at 102
// connects.
void TNodConnexion::ArmRetry() {
  retry_time_ = UptimeSecs() + tenta_tempo_;
  SetScheduled(true);
}

// Zero both when no retry is armed and when one is overdue. Armed for 102 and read at 100, it
// gives 2.
int32_t TNodConnexion::RetryLeft() const {
  const int32_t now = UptimeSecs();
  return retry_time_ == 0 || retry_time_ <= now ? 0 : retry_time_ - now;
}

void TNodConnexion::CloseLink(TComResult reason) {
  if (TNetSocket* s = session_) {
    // Forgotten first: its own "closed" event must not find it held.
    session_ = nullptr;
    s->Close(reason);
  }
  // From a running link this comes back through SetStatus into CloseLink with the old error. That
  // inner call finds no session and an unchanged status, so the reason set below is the one that
  // stays.
  SetStatus(kNetStop);
  SetError(reason);
}

bool TNodConnexion::IsServerMode() const {
  return record_.ConnectionMode == kCnxModeMultiServer ||
         record_.ConnectionMode == kCnxModeMonoServer;
}

// Only marks the wish; the cycle does the work, so several requests before the next pass cause one
// relisten. Refused for clients, for a node that is off or not running, and during loading.
void TNodConnexion::RequestRelisten() {
  if (!Value() || !IsServerMode() || State() != kNodRunning || Root()->Loading()) return;
  relisten_pending_ = true;
  SetScheduled(true);
}

void TNodConnexion::Relisten() {
  relisten_pending_ = false;
  // Checked again, as value or mode may have changed since the request.
  if (!Value() || !IsServerMode()) return;
  // A server that failed on its old address tries the new one as well.
  const bool was_open = status_ != kNetStop;
  // Needed even though a start follows: SetStatus ignores an unchanged status, and Connect does
  // nothing while a session is held.
  CloseLink(kComOk);
  Started();
  if (was_open || autostart_) SetStatus(kNetStart);
}

// Runs the link once with a foreign record. A node that is off ignores the call. Only the record
// is put back when the link stops; autostart stays off and the retry delay keeps the value set
// here.
void TNodConnexion::StartWithRecord(int32_t delay, const TCnxRequest& record) {
  if (!Value()) return;
  // Closes the old link before the record changes, which also returns a record borrowed by an
  // earlier call.
  SetBoolean(false);
  SetAutoStart(false);
  tenta_tempo_ = std::clamp(delay, 1, kTentaTempoMax);
  // Saved only when none is held, or a second call could keep a borrowed record as the node's own.
  if (!own_record_) own_record_ = record_;
  record_ = record;
  SetBoolean(true);
  // With autostart off Supervise would not open the link, so it is started here.
  SetStatus(kNetStart);
}

void TNodConnexion::Setup(bool autostart, int32_t tenta_tempo, std::string_view domain_path,
                          std::string_view net_path, std::string_view logon, uint8_t protocol,
                          uint8_t kind) {
  SetAutoStart(autostart);
  tenta_tempo_ = std::clamp(tenta_tempo, 1, kTentaTempoMax);
  // A kind above kCnxModeServerAgent is lowered to it, not refused.
  record_.ConnectionMode = std::min<uint8_t>(kind, kCnxModeServerAgent);
  SetProtocol(protocol);
  LinkParamSetText(logon);
  // Only the abstract class has these aliases, and either may be absent; its path is then dropped.
  if (auto* abstract = dynamic_cast<TNodConnexionAbstract*>(this)) {
    if (TNodAlias* net = abstract->NetAlias()) net->SetTargetPath(net_path);
    if (TNodAlias* domain = abstract->DomainAlias()) domain->SetTargetPath(domain_path);
  }
}

void TNodConnexion::SetProtocol(uint8_t number) {
  record_.ProtocolNumber = number <= kProtocolNumberMax ? number : 0;
}

// Longer text is cut to the limit without notice, as for the password and the logon text below.
void TNodConnexion::SetIdentityText(std::string_view text) {
  record_.Identity = Cut(text, kCnxIdentityMax);
}

void TNodConnexion::SetPasswordText(std::string_view text) {
  record_.Password = Cut(text, kCnxPasswordMax);
}

void TNodConnexion::LinkParamSetText(std::string_view text) {
  record_.LogonText = Cut(text, kCnxLogonTextMax);
}

// Removes the handler only if it is still the given one, so a former owner cannot take away its
// successor's. False when nothing was removed.
bool TNodConnexion::ReleaseHandler(const THandler& handler) {
  if (handler_.IsNil() || !(handler_ == handler)) return false;
  handler_ = THandler{};
  return true;
}

void TNodConnexion::SetPassThrough(const THandler& hook) {
  // Without this test, setting the same hook again would tell it that it was closed.
  if (pass_through_ == hook) return;
  DropPassThrough();
  pass_through_ = hook;
}

// Unlike DropPassThrough this sends no closed event: the hook's owner is the one asking.
bool TNodConnexion::ReleasePassThrough(const THandler& hook) {
  if (pass_through_.IsNil() || !(pass_through_ == hook)) return false;
  pass_through_ = THandler{};
  return true;
}

void TNodConnexion::DropPassThrough() {
  if (pass_through_.IsNil()) return;
  const THandler hook = pass_through_;
  // Cleared before the call, so that the hook may set a new one from inside it. The event carries
  // a null session, which each hook must accept.
  pass_through_ = THandler{};
  TSocketEventRecord none;
  hook.Code(hook.Data, this, nullptr, none, kCnxEventClosed);
}

void TNodConnexion::UpdateTraceRing() {
  if (monitor_ && NetTraceOn()) {
    // An existing monitor is kept, so calling this again does not lose what it recorded. It is
    // freed as soon as either switch is off.
    if (!ring_) ring_ = std::make_unique<TNetMonitor>(this);
  } else {
    ring_.reset();
  }
}

// The list holds plain pointers and does not look for duplicates; UnbindSession removes one entry
// per call.
void TNodConnexion::BindSession(TNetSocket* session) {
  if (session != nullptr) bound_.push_back(session);
}

void TNodConnexion::UnbindSession(TNetSocket* session) {
  const auto it = std::find(bound_.begin(), bound_.end(), session);
  if (it != bound_.end()) bound_.erase(it);
}

// Takes the last entry anew each round, because Close may change the list. The loop relies on a
// closed session either unbinding itself or reporting Closed(), in which case it is removed here.
void TNodConnexion::CloseBoundSessions(TComResult reason) {
  while (!bound_.empty()) {
    TNetSocket* s = bound_.back();
    if (s->Closed()) {
      // Closing further up the stack; it lets go of this node itself.
      bound_.pop_back();
      continue;
    }
    s->Close(reason);
  }
}

// ---------------------------------------------------------------------------
// TNodConnexionAbstract

void TNodConnexionAbstract::Action(int action) {
  // The base goes first: its create step sets the protocol number that InitConnexionProps is
  // chosen by.
  TNodConnexion::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  ProtocolClass(record_.ProtocolNumber).InitConnexionProps(this);
  // The node's name serves as the first title, cut to the 31 characters that the title property
  // allows.
  title_ = Cut(GetName().View(), 31);
  // Inside a network the ancestor serves as target, so the alias is declared only for a connection
  // that lies elsewhere.
  if (AncestorOfClass(TNodNet::StaticClass()) == nullptr) {
    if (auto* net = NodCast<TNodAlias>(
            DeclareProperty(kCnxPropNet, TNodAlias::StaticClass(), kPropFlagsStored, kTextNameNet))) {
      net->SetTargetClass(TNodNet::StaticClass());
    }
  }
}

// One constant table serves every node of the class; its rows reach a node only through the
// reference they are given, so no per-node state may go into it.
const TPropTable<TNodConnexionAbstract>& TNodConnexionAbstract::Props() {
  using P = TProps<TNodConnexionAbstract>;
  using T = TNodConnexionAbstract;
  using W = const TVODRecord&;
  using namespace virtual_prop_classes;
  constexpr uint8_t kRefresh = kFlagsStoredRefresh;
  static constexpr TPropRow<T> kRows[] = {
      P::Computed({kCnxPropStatus, &TNodPropVirtualNetStatus::StaticClass, kPropFlagsStored,
                   kTextPropStatus},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, static_cast<int8_t>(n.status_));
                    return true;
                  },
                  [](T& n, int32_t, W rec) {
                    // Writing the status opens or closes the link, so it acts on a running node
                    // only; otherwise the write is accepted and dropped. Out-of-range values are
                    // clamped: 7 becomes 2.
                    if (n.State() == kNodRunning) {
                      n.SetStatus(static_cast<uint8_t>(std::clamp(ValueAsLong(rec), 0, 2)));
                    }
                    return true;
                  }),
      P::Computed({kCnxPropError, &TNodPropVirtualNetError::StaticClass, kPropFlagsStored,
                   kTextPropError},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, static_cast<int8_t>(n.error_));
                    return true;
                  },
                  [](T& n, int32_t, W rec) {
                    if (n.State() == kNodRunning) {
                      // 0 to 25 are the codes that ComResultLangText has names for.
                      n.SetError(ComResultOf(static_cast<uint8_t>(std::clamp(ValueAsLong(rec), 0, 25))));
                    }
                    return true;
                  }),
      P::String({kCnxPropTitle, kVString, kPropFlagsStored, kTextPropTitle}, &T::title_, 31),
      P::Bool({kCnxPropMonitor, kVBool, kPropFlagsStored, kTextPropMonitor}, &T::monitor_),
      P::Bool({kCnxPropAutoStart, kVBool, kPropFlagsStored, kTextPropAutoStart}, &T::autostart_)
          .WrittenBy([](T& n, int32_t, W rec) {
            // Goes through the setter rather than the field, or the change would not schedule the
            // node.
            n.SetAutoStart(ValueAsBoolean(rec));
            return true;
          }),
      P::Long({kCnxPropTentaTempo, kVLong, kRefresh, kTextPropTentaTempo}, &T::tenta_tempo_, 1,
              kTentaTempoMax),
      P::Computed({kCnxPropTentaTimer, kVLong, kFlagsShownRefresh, kTextPropTentaTimer},
                  [](T& n, TVODRecord& rec) {
                    // Computed on each read from the armed time; the row has no writer.
                    MakeValueLong(rec, n.RetryLeft());
                    return true;
                  }),
      P::Long({kCnxPropWaitDelay, kVLong, kPropFlagsStored, kTextPropWaitDelay}, &T::wait_delay_, 0,
              kWaitDelayMax),
      P::Bool({kCnxPropSysAcces, kVBool, kPropFlagsStored, kTextPropSysAcces}, &T::sys_acces_),
      P::Bool({kCnxPropParityEven, kVBool, kPropFlagsStored, kTextPropParityEven}, &T::parity_even_),
      P::Computed({kCnxPropKind, &TNodPropNetCnxMode::StaticClass, kRefresh, kTextPropKind},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, static_cast<int8_t>(n.record_.ConnectionMode));
                    return true;
                  },
                  [](T& n, int32_t index, W rec) {
                    const auto kind = static_cast<uint8_t>(std::clamp(ValueAsLong(rec), 0, 4));
                    // Changes the record but does not touch an open link, which keeps the mode it
                    // was opened with.
                    n.StoreByte(index, kind, n.record_.ConnectionMode);
                    return true;
                  }),
      P::Long({kCnxPropWDServer, kVLong, kPropFlagsStored, kTextPropWDServer},
              [](T& n) -> int32_t& { return n.record_.ServerIdleLimit; }, 0, kWDServerMax),
      P::Computed({kCnxPropProtocol, &TNodPropNetProtocol::StaticClass, kPropFlagsStored,
                   kTextPropProtocol},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, static_cast<int8_t>(n.record_.ProtocolNumber));
                    return true;
                  },
                  [](T& n, int32_t, W rec) {
                    const int32_t number = ValueAsLong(rec);
                    // Tested before the narrowing: 257 cast to a byte would become protocol 1,
                    // whereas here it becomes 0.
                    n.SetProtocol(static_cast<uint8_t>(
                        number >= 0 && number <= kProtocolNumberMax ? number : 0));
                    return true;
                  }),
      P::Computed({kCnxPropProtocolMode, &TNodPropVirtualSmall::StaticClass, kPropFlagsStored,
                   kTextPropProtocolMode},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, static_cast<int8_t>(n.record_.ProtocolMode));
                    return true;
                  },
                  [](T& n, int32_t index, W rec) {
                    const auto mode = static_cast<uint8_t>(std::clamp(ValueAsLong(rec), 0, 2));
                    n.StoreByte(index, mode, n.record_.ProtocolMode);
                    return true;
                  }),
      P::String({kCnxPropIdentity, kVString, kRefresh, kTextPropIdentity},
                [](T& n) -> std::string& { return n.record_.Identity; }, kCnxIdentityMax),
      P::String({kCnxPropLogin, kVString, kRefresh, kTextPropLogin},
                [](T& n) -> std::string& { return n.record_.Login; }, kCnxLoginMax),
      P::String({kCnxPropPSW, kVString, kRefresh, kTextPropPSW},
                [](T& n) -> std::string& { return n.record_.Password; }, kCnxPasswordMax)
          .ReadBy([](T& n, TVODRecord& rec) {
            // Write-only: the password leaves the node only into the structure
            // file, never to a page, an export or a script.
            MakeValueString(rec, n.Root()->Saving() ? std::string_view(n.record_.Password) : "");
            return true;
          }),
      P::String({kCnxPropLogOn, kVString, kRefresh, kTextPropLogOn},
                [](T& n) -> std::string& { return n.record_.LogonText; }, kCnxLogonTextMax),
      P::Declared({kCnxPropDomain, &TNodAlias::StaticClass, kPropFlagsStored, kTextPropDomain}),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodConnexionAbstract::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the table has no such index, and the base is asked. A served false
  // is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodConnexion::GetProperty(index, rec);
}

bool TNodConnexionAbstract::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodConnexion::SetProperty(index, rec);
}

void TNodConnexionAbstract::Changed(TNod* node) {
  // A change of the monitor switch ends here and is not passed to the base.
  if (node != nullptr && node != this && node->PropertyIndex() == kCnxPropMonitor) {
    UpdateTraceRing();
    return;
  }
  TNodConnexion::Changed(node);
}

TNod* TNodConnexionAbstract::CaptionNode() const { return PropertyNode(kCnxPropTitle); }

void TNodConnexionAbstract::SetProtocol(uint8_t number) {
  const uint8_t before = record_.ProtocolNumber;
  TNodConnexion::SetProtocol(number);
  // While the tree loads, even an unchanged number goes on, so the protocol's properties are
  // declared again.
  if (record_.ProtocolNumber == before && !Root()->Loading()) return;
  NotifyChildChange(kCnxPropProtocol);
  RedeclareProtocolProps();
}

// Removes the old protocol's properties before the new one declares its own; otherwise leftovers
// would stay on the node. Each index is deleted until nothing is found, since it may hold more
// than one.
void TNodConnexionAbstract::RedeclareProtocolProps() {
  for (int32_t index = kCnxPropProtocolFirst; index <= kCnxPropProtocolLast; ++index) {
    while (DeleteProperty(index, TNod::StaticClass())) {
    }
  }
  ProtocolClass(record_.ProtocolNumber).InitConnexionProps(this);
}

TNodAlias* TNodConnexionAbstract::DomainAlias() const {
  return NodCast<TNodAlias>(PropertyNodeOfClass(kCnxPropDomain, TNodAlias::StaticClass()));
}

TNodAlias* TNodConnexionAbstract::NetAlias() const {
  return NodCast<TNodAlias>(PropertyNodeOfClass(kCnxPropNet, TNodAlias::StaticClass()));
}

TNod* TNodConnexionAbstract::Domain() const {
  TNodAlias* alias = DomainAlias();
  return alias != nullptr ? alias->Target() : nullptr;
}

// A target that is no network gives null, and TargetNet then falls back to the ancestor.
TNodNet* TNodConnexionAbstract::NetAliasTarget() const {
  TNodAlias* alias = NetAlias();
  return alias != nullptr ? NodCast<TNodNet>(alias->Target()) : nullptr;
}

// ---------------------------------------------------------------------------
// TNodAliasConnexion

void TNodAliasConnexion::Action(int action) {
  TNodAlias::Action(action);
  if (action == kActCreate) SetTargetClass(TNodConnexion::StaticClass());
}

// Moves the handler along with the target: set on the connection when the alias subscribes,
// withdrawn when it leaves, unless another handler has taken its place.
void TNodAliasConnexion::TargetEvent(TNod* node, int notice) {
  TNodAlias::TargetEvent(node, notice);
  auto* connection = NodCast<TNodConnexion>(node);
  if (connection == nullptr || handler_.IsNil()) return;
  if (notice == kNoticeSubscribed) connection->SetHandler(handler_);
  if (notice == kNoticeUnsubscribed) connection->ReleaseHandler(handler_);
}

void TNodAliasConnexion::SetEventHandler(const TNodConnexion::THandler& handler) {
  // Stored even without a target, so that TargetEvent can set it once a connection is subscribed.
  handler_ = handler;
  if (TNodConnexion* connection = Connexion()) {
    if (!handler.IsNil()) connection->SetHandler(handler);
  }
}

TNodConnexion* TNodAliasConnexion::Connexion() const { return NodCast<TNodConnexion>(HeldTarget()); }

std::string CnxModeText(int32_t mode) {
  constexpr uint32_t kTextCnxModeNames = 242101;
  if (mode < 0 || mode > kCnxModeServerAgent) return {};
  // Fields count from 1, so mode 0 reads the first name.
  return StrField(GetLangText(kTextCnxModeNames), mode + 1, '|');
}

std::string ComResultLangText(int code) {
  constexpr uint32_t kTextResultNamesLow = 241401;   // 0-12
  constexpr uint32_t kTextResultNamesHigh = 241701;  // 13-25
  constexpr int kSplit = 13;
  if (code < 0 || code > 25) return std::string(ComStatusText(code));
  const bool low = code < kSplit;
  // Code 12 reads field 13 of the low text, code 13 field 1 of the high one. A missing name falls
  // back to ComStatusText, as a code outside 0 to 25 does.
  std::string name = StrField(GetLangText(low ? kTextResultNamesLow : kTextResultNamesHigh),
                              (low ? code : code - kSplit) + 1, '|');
  return name.empty() ? std::string(ComStatusText(code)) : name;
}

std::string RunStateLangText(int state) {
  constexpr uint32_t kTextRunStates = 242401;
  // State 2 reads the third name; a state outside 0 to 2 uses RunStateText instead of giving an
  // empty text.
  if (state < 0 || state > 2) return std::string(RunStateText(state));
  return StrField(GetLangText(kTextRunStates), state + 1, '|');
}

// Writes entries of the form number=name, each ended by a bar, with a # before the current one:
// mode 1 as current gives "#1=name|". A current mode beyond kCnxModeMonoServer is not in the list,
// so no entry is marked.
void HtmlCnxModeChoices(uint8_t current, std::string& text) {
  text.clear();
  for (uint8_t mode = kCnxModeCustomer; mode <= kCnxModeMonoServer; ++mode) {
    if (mode == current) text += '#';
    text += std::to_string(mode);
    text += '=';
    text += CnxModeText(mode);
    text += '|';
  }
}
