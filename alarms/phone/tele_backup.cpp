/*
 * Keeps an agent's LAN connection going and, once that link is lost, queues a modem call that
 * stands in for it. Session events (LanHook, LanEvent) and node notices only move shared state:
 * the deadlines, losses_, backup_wanted_ and link_up_. Dispatch reads that state to choose between
 * waiting, StartBackup and Reconnect, while CyclicChecks clears it when the LAN shows life. The
 * queued action reports back through StateChanged, Execute and its destructor, which update the
 * agent only if it still points to that action. The connection has to be resolved before
 * Reconnect, because Reconnect finds the publication and installs the hook.
 */
#include "alarms/phone/tele_backup.h"

#include <algorithm>
#include <memory>

#include "alarms/core/tele_folder.h"
#include "alarms/core/tele_pages.h"
#include "alarms/phone/modem_lines.h"
#include "tree/groups/attribute_set.h"
#include "alarms/phone/backup_texts.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/vod_record.h"
#include "links/core/link_objects.h"
#include "links/core/protocol_registry.h"
#include "links/serial/net_modem.h"
#include "remote/vop/vop_publication.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/users/rights_set.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodAgentTeleSecours, TNodAgentTelegestion)

namespace {

constexpr int32_t kLineOffMin = 10;
constexpr int32_t kDelayDiscrMin = 10;
constexpr int32_t kDelayDiscrMax = 32767;

// Zero means the timer is not armed, so both Due and Running answer false for it.
bool Due(int32_t at) { return at != 0 && UptimeSecs() >= at; }

// Every resource under top, depth first.
template <class F>
void ForEachResource(TNod* top, F&& fn) {
  // Top itself is not passed to fn, and a null top visits nothing. The next sibling is read after
  // fn returns, so fn must not move or delete the node it is given.
  for (TNod* n = top != nullptr ? top->FirstChild() : nullptr; n != nullptr; n = n->NextSibling()) {
    if (NodCast<TNodRess>(n) != nullptr) fn(n);
    // The descent also goes through nodes that are not resources, so a resource inside a plain
    // folder is still found.
    ForEachResource(n, fn);
  }
}
bool Running(int32_t at) { return at != 0 && UptimeSecs() < at; }

}  // namespace

// The margin over the watchdog is 10 s at first, then half of it. The switch comes at 22: w = 21
// gives 31 (21 / 2 is 10), w = 22 gives 33.
int32_t BackupSilenceForWatchdog(int32_t w) { return w / 2 < 11 ? w + 10 : w + w / 2; }

// ---- Class and properties ----------------------------------------------------------

void TNodAgentTeleSecours::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentTeleSecours, kIconNode, kTextBackupLabel);
}

// Text, Long and Bool rows bind an index to a member. Declared rows have no member behind them:
// their value lives in a child node, which the code reaches through PropertyNode or AliasOf.
const TPropTable<TNodAgentTeleSecours>& TNodAgentTeleSecours::Props() {
  using T = TNodAgentTeleSecours;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  constexpr uint8_t kFlags = kPropFlagsStored;
  // The password's name marks it secret: its editor is write-only.
  static constexpr P::Row kRows[] = {
      P::Text({kBackupPropPhoneNumber, kVString, kFlags, 0}, &T::phone_number_, 31)
          .Named("PhoneNumber"),
      P::Text({kBackupPropDestIP, kVString, kFlags, 0}, &T::dest_ip_, 15).Named("DestIP"),
      P::Long({kBackupPropDestPort, kVLong, kFlags, 0}, &T::dest_port_, 0, 65535)
          .Named("DestPort"),
      P::Text({kBackupPropUser, kVString, kFlags, 0}, &T::user_, 127).Named("User"),
      P::Text({kBackupPropPSW, kVString, kFlags, 0}, &T::password_, 63).Named("PSW"),
      P::Declared({kBackupPropCnx, &TNodAlias::StaticClass, kFlags, 0}).Named("Cnx"),
      P::Long({kBackupPropLineOffDelay, kVLong, kFlags, 0}, &T::line_off_delay_)
          .WrittenBy(&T::WriteLineOffDelay)
          .Named("LineOffDelay"),
      P::Declared({kBackupPropGroup, &TNodPropAttribSetGroupe::StaticClass, kFlags, 0})
          .Named("Group"),
      P::Bool({kBackupPropLOnlyOnChange, kVBool, kFlags, 0}, &T::l_only_on_change_)
          .Named("LOnlyOnChange"),
      P::Bool({kBackupPropROnlyOnChange, kVBool, kFlags, 0}, &T::r_only_on_change_)
          .WrittenBy(&T::WriteROnly)
          .Named("ROnlyOnChange"),
      P::Declared({kBackupPropCnxOnUse, &TNodAlias::StaticClass, kFlags, 0}).Named("CnxOnUse"),
      P::Declared({kBackupPropASupervise, &TNodAlias::StaticClass, kFlags, 0})
          .Named("ASupervise"),
      P::Long({kBackupPropDelayDiscr, kVLong, kFlags, 0}, &T::delay_discr_)
          .WrittenBy(&T::WriteDelayDiscr)
          .Named("DelayDiscr"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodAgentTeleSecours::WriteLineOffDelay(TNodAgentTeleSecours& a, int32_t,
                                             const TVODRecord& rec) {
  // A smaller value is raised, not refused: writing 3 stores 10. There is no upper limit here.
  a.line_off_delay_ = std::max(kLineOffMin, ValueAsLong(rec));
  // With a publication the silence delay comes from its watchdog, so the new setting is only
  // stored and takes effect when the publication goes.
  if (a.publication_ == nullptr) a.silence_ = a.line_off_delay_;
  return true;
}

bool TNodAgentTeleSecours::WriteROnly(TNodAgentTeleSecours& a, int32_t, const TVODRecord& rec) {
  a.r_only_on_change_ = ValueAsLong(rec) != 0;
  // The LAN waits for a discrimination only while the backup call does.
  if (!a.r_only_on_change_ && a.l_only_on_change_) {
    // The change goes through SetProperty and not straight to the member, so it takes the same
    // path as a write from outside.
    TVODRecord off;
    MakeValueBoolean(off, false);
    a.SetProperty(kBackupPropLOnlyOnChange, off);
  }
  return true;
}

bool TNodAgentTeleSecours::WriteDelayDiscr(TNodAgentTeleSecours& a, int32_t,
                                           const TVODRecord& rec) {
  // Out-of-range values are pulled to the nearest limit: 5 becomes 10, 40000 becomes 32767.
  a.delay_discr_ = std::clamp(ValueAsLong(rec), kDelayDiscrMin, kDelayDiscrMax);
  return true;
}

TNodName TNodAgentTeleSecours::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodAgentTelegestion::PropertyName(index);
}

bool TNodAgentTeleSecours::GetProperty(int32_t index, TVODRecord& rec) {
  // The table's result is optional: when it holds a value, even false, the index was one of this
  // class's own and the base class is not asked.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAgentTelegestion::GetProperty(index, rec);
}

bool TNodAgentTeleSecours::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAgentTelegestion::SetProperty(index, rec);
}

uint64_t TNodAgentTeleSecours::KindSet() const {
  const uint8_t protocol = CnxProtocol();
  // The mask keeps the shift below the 64 bits of the set. Protocol 5 gives 32; protocol 0, or no
  // connection, gives the empty set.
  return protocol == 0 ? 0 : uint64_t(1) << (protocol & 63);
}

uint8_t TNodAgentTeleSecours::CnxProtocol() const {
  return cnx_ != nullptr ? cnx_->Record().ProtocolNumber : 0;
}

TNodAlias* TNodAgentTeleSecours::AliasOf(int32_t index) const {
  return NodCast<TNodAlias>(PropertyNode(index));
}

// ---- Life ----------------------------------------------------------------------------

TNodAgentTeleSecours::~TNodAgentTeleSecours() {
  // Besides unsubscribing, this puts the earlier handler back if ours is installed; otherwise the
  // connection would go on calling LanHook with a pointer to a destroyed agent.
  WatchConnection(nullptr);
  WatchPublication(nullptr);
  if (primary_ != nullptr) {
    TNod* p = primary_;
    primary_ = nullptr;
    p->Unsubscribe(NodNoticeMethod<&TNodAgentTeleSecours::PrimaryHeard>(this));
  }
}

void TNodAgentTeleSecours::Action(int action) {
  if (action == kActCreate) page_picture_ = kIconNode;
  TNodAgentTelegestion::Action(action);
  switch (action) {
    case kActCreate:
      Props().Declare(*this);
      // No discriminant group until some are chosen (a set property starts
      // with group 0).
      if (auto* groups = NodCast<TNodPropAttribSet>(PropertyNode(kBackupPropGroup)))
        groups->StoreSet(TAttribSet{});
      if (TNodAlias* a = AliasOf(kBackupPropCnx)) a->SetTargetClass(TNodConnexion::StaticClass());
      if (TNodAlias* a = AliasOf(kBackupPropASupervise))
        a->SetTargetClass(TNodAgentTeleSecours::StaticClass());
      break;
    case kActStart:
      // Clearing the flag makes the next WatchResources(true) rebuild its list even if the tree
      // stamp has not changed.
      watching_ = false;
      // Connection and primary come first: Reconnect does nothing without cnx_.
      ResolveConnection();
      ResolvePrimary();
      Reconnect(true);
      break;
    case kActCycle:
      CyclicChecks();
      break;
    case kActStop:
      if (cnx_ != nullptr) cnx_->ReleaseHandler({&TNodAgentTeleSecours::LanHook, this});
      WatchResources(false);
      break;
    default:
      break;
  }
}

void TNodAgentTeleSecours::Changed(TNod* node) {
  if (node == this) EnabledChanged();
  // Only direct children matter here, as they hold the Declared properties; PropertyIndex tells
  // which one changed.
  if (node != nullptr && node != this && node->Parent() == this) {
    switch (node->PropertyIndex()) {
      case kBackupPropCnx:
        ResolveConnection();
        Reconnect(true);
        break;
      case kBackupPropGroup:
        WatchResources(false);  // rebuilt with the new groups at the next dispatch
        break;
      case kBackupPropASupervise: {
        ResolvePrimary();
        TNodAlias* alias = AliasOf(kBackupPropASupervise);
        // A path that is set but does not resolve yet still counts as supervising, so the agent
        // holds back instead of acting as a primary. LinkUp starts from the same rule.
        LinkChanged(primary_ != nullptr ||
                    (alias != nullptr && !alias->TargetPathText().empty()));
        break;
      }
      default:
        break;
    }
  }
  TNodAgentTelegestion::Changed(node);
}

void TNodAgentTeleSecours::EnabledChanged() {
  if (!Enabled()) {
    // Disabling drops the wish for a backup and the loss count, so enabling again starts from zero
    // losses.
    backup_wanted_ = false;
    losses_ = 0;
    if (cnx_ != nullptr) SetCnxOnUse(cnx_->FullPath());
    if (backup_ != nullptr) {
      TATActionTeleSecours* action = backup_;
      // The pointer is cleared before Fail, so the action no longer finds itself current in
      // StateChanged and cannot change the agent's state.
      backup_ = nullptr;
      action->Fail(kComEnd, {});
    }
  }
  if (r_only_on_change_) WatchResources(Enabled());
}

void TNodAgentTeleSecours::SetCnxOnUse(const std::string& path) {
  if (TNodAlias* a = AliasOf(kBackupPropCnxOnUse)) a->SetTargetPath(path);
}

// ---- What the agent follows --------------------------------------------------------------

void TNodAgentTeleSecours::ResolveConnection() {
  TNodAlias* alias = AliasOf(kBackupPropCnx);
  TNod* target = alias != nullptr ? NodResolveAlias(alias) : nullptr;
  // A result equal to the alias itself is treated as no target, and so is a node of another class.
  auto* cnx = target != alias ? NodCast<TNodConnexion>(target) : nullptr;
  if (cnx != cnx_) WatchConnection(cnx);
}

void TNodAgentTeleSecours::WatchConnection(TNodConnexion* cnx) {
  if (cnx_ != nullptr) {
    TNodConnexion* old = cnx_;
    // Cleared before Unsubscribe, so that an unsubscribed notice for the old connection no longer
    // matches cnx_ in ConnectionHeard.
    cnx_ = nullptr;
    lan_channel_ = nullptr;
    // The earlier handler is restored only if ours is still the installed one; a handler set by
    // someone else since then stays in place.
    if (old->Handler() == THandlerOf()) old->SetHandler(chained_);
    chained_ = {};
    old->Unsubscribe(NodNoticeMethod<&TNodAgentTeleSecours::ConnectionHeard>(this));
  }
  if (cnx == nullptr) return;
  // cnx_ is set only once the subscription holds, because the unsubscribed notice is what clears
  // the pointer when the node goes.
  if (!cnx->Subscribe(NodNoticeMethod<&TNodAgentTeleSecours::ConnectionHeard>(this))) return;
  cnx_ = cnx;
}

void TNodAgentTeleSecours::ConnectionHeard(TNod* node, int notice) {
  // The connection is going away, so its handler is not restored here; the references to it are
  // just dropped.
  if (notice != kNoticeUnsubscribed || node != cnx_) return;
  cnx_ = nullptr;
  lan_channel_ = nullptr;
  chained_ = {};
}

void TNodAgentTeleSecours::ResolvePrimary() {
  TNodAlias* alias = AliasOf(kBackupPropASupervise);
  TNod* target = alias != nullptr ? NodResolveAlias(alias) : nullptr;
  auto* primary = target != alias ? NodCast<TNodAgentTeleSecours>(target) : nullptr;
  // An agent that supervised itself would call its own LinkUp without end.
  if (primary == this) primary = nullptr;
  if (primary == primary_) return;
  const TMethode heard = NodNoticeMethod<&TNodAgentTeleSecours::PrimaryHeard>(this);
  if (primary_ != nullptr) {
    TNod* old = primary_;
    primary_ = nullptr;
    old->Unsubscribe(heard);
  }
  if (primary != nullptr && primary->Subscribe(heard)) primary_ = primary;
}

void TNodAgentTeleSecours::PrimaryHeard(TNod* node, int notice) {
  if (notice == kNoticeUnsubscribed && node == primary_) primary_ = nullptr;
}

bool TNodAgentTeleSecours::SharesPrimaryConnection() const {
  // A secondary on the same connection as its primary must not stop it, since that would cut the
  // primary's session too. The callers test this before setting kNetStop.
  return primary_ != nullptr && primary_->cnx_ == cnx_;
}

// ---- The link ---------------------------------------------------------------------------

bool TNodAgentTeleSecours::LinkUp() {
  TNodAlias* supervise = AliasOf(kBackupPropASupervise);
  // Without a publication, a supervising agent counts its link as up and any other agent as down.
  // For the latter, Dispatch then relies on the silence deadline alone.
  bool up = primary_ != nullptr || (supervise != nullptr && !supervise->TargetPathText().empty());
  // The publication's value is true while it is in alarm, so it is inverted. It overrides the
  // starting assumption.
  if (publication_ != nullptr) up = !publication_->AsBoolean();
  if (primary_ != nullptr && !up) {
    const TATActionTeleSecours* theirs = primary_->backup_;
    // All of these must hold before a secondary steps in. StartBackup resets the primary's
    // losses_, so the count covers sessions closed since its backup was queued: with 2 the
    // secondary still waits, with 3 it may act.
    const bool primary_failed = !primary_->LinkUp() && theirs != nullptr &&
                                theirs->TriesExhausted() && primary_->losses_ > 2;
    up = !primary_failed;
  }
  // Asking for the state also applies a change of it, so calling LinkUp or NeedsBackup can confirm
  // a backup and stop the connection.
  if (up != link_up_) LinkChanged(up);
  return up;
}

bool TNodAgentTeleSecours::NeedsBackup() { return backup_wanted_ && !LinkUp(); }

void TNodAgentTeleSecours::LinkChanged(bool up) {
  if (up == link_up_) return;
  if (up) {
    // Only a backup whose call is not yet connected is called off here; a connected call is left
    // running.
    if (backup_ != nullptr && !backup_->CallConnected() && backup_->State() < kActionConfirmed) {
      backup_->Confirmed();
      if (cnx_ != nullptr && !SharesPrimaryConnection()) cnx_->SetStatus(kNetStop);
    }
  } else if (primary_ != nullptr) {
    TNodAlias* mine = AliasOf(kBackupPropCnxOnUse);
    // The primary's CnxOnUse takes over the path of this agent's own, so what follows the primary
    // moves to the connection the secondary uses.
    if (mine != nullptr) primary_->SetCnxOnUse(mine->TargetPathText());
  }
  link_up_ = up;
}

TNodRessVOPExport* TNodAgentTeleSecours::FindPublication() const {
  // A publication names the connection through its PushCnx alias: an alias
  // among the subscribers of CnxOnUse, or of Cnx itself for a VOP link.
  const auto owner_of = [](const TNod* node) -> TNodRessVOPExport* {
    if (node == nullptr) return nullptr;
    // Subscribers are numbered from 1. Those that are not a PushCnx alias are passed over, and the
    // first publication found wins.
    for (int32_t i = 1; i <= node->SubscriberCount(); ++i) {
      auto* owner = static_cast<TObject*>(node->SubscriberAt(i).data);
      auto* alias = dynamic_cast<TNodAlias*>(owner);
      if (alias == nullptr || alias->PropertyIndex() != kPubPropPushCnx) continue;
      if (auto* pub = NodCast<TNodRessVOPExport>(alias->Parent())) return pub;
    }
    return nullptr;
  };
  TNodAlias* on_use = AliasOf(kBackupPropCnxOnUse);
  if (TNodRessVOPExport* pub = owner_of(on_use != nullptr ? on_use : nullptr)) return pub;
  if (cnx_ != nullptr && CnxProtocol() == kProtocolVOP) return owner_of(cnx_);
  return nullptr;
}

void TNodAgentTeleSecours::WatchPublication(TNodRessVOPExport* publication) {
  const TMethode heard = NodNoticeMethod<&TNodAgentTeleSecours::PublicationEvent>(this);
  if (publication == publication_) return;
  if (publication_ != nullptr) {
    TNod* old = publication_;
    TNod* old_alias = publication_alias_;
    // Both pointers are cleared before unsubscribing, so that PublicationEvent does not take the
    // notices for the loss of a current publication.
    publication_ = nullptr;
    publication_alias_ = nullptr;
    if (old_alias != nullptr) old_alias->Unsubscribe(heard);
    old->Unsubscribe(heard);
  }
  // The configured delay is the fallback when there is no publication or when subscribing to it
  // fails.
  silence_ = line_off_delay_;
  if (publication == nullptr || !publication->Subscribe(heard)) return;
  publication_ = publication;
  TNod* alias = publication->PropertyNode(kPubPropPushCnx);
  if (alias != nullptr && alias->Subscribe(heard)) publication_alias_ = alias;
  TVODRecord rec;
  // If the watchdog cannot be read it stays 0, which gives a silence delay of 10 s.
  int32_t watchdog = 0;
  if (publication->GetProperty(kPubPropPushWatchDog, rec)) watchdog = ValueAsLong(rec);
  silence_ = BackupSilenceForWatchdog(watchdog);
}

void TNodAgentTeleSecours::PublicationEvent(TNod* node, int notice) {
  if (node == nullptr) return;
  if (node == publication_alias_) {
    if (notice == kNoticeUnsubscribed) {
      publication_alias_ = nullptr;
      return;
    }
    if (notice != kNoticeChanged) return;
    auto* alias = NodCast<TNodAlias>(node);
    TNodAlias* on_use = AliasOf(kBackupPropCnxOnUse);
    TNod* target = alias != nullptr ? alias->HeldTarget() : nullptr;
    // The publication now pushes somewhere else. A forced Reconnect runs FindPublication again and
    // so replaces or drops it.
    if (target == nullptr || (target != on_use && target != cnx_)) Reconnect(true);
    return;
  }
  if (node != publication_) return;
  if (notice == kNoticeUnsubscribed) {
    publication_ = nullptr;
    silence_ = line_off_delay_;
    // Without its publication the agent has no proof that the link is up, so it reports it down.
    LinkChanged(false);
  } else if (notice == kNoticeChanged) {
    LinkChanged(!publication_->AsBoolean());
  }
}

void TNodAgentTeleSecours::Reconnect(bool forced) {
  if (cnx_ == nullptr) return;
  if (!forced && (cnx_->Status() != kNetStop || Running(reconnect_at_))) return;
  WatchPublication(FindPublication());
  // The agent alone decides when the connection starts, as Dispatch may want it to stay closed.
  cnx_->SetAutoStart(false);
  // Another agent's hook already serves this one.
  if (cnx_->Handler().Code != &TNodAgentTeleSecours::LanHook) {
    // This is done only when the installed handler is not LanHook. Saving LanHook as the chained
    // handler would make it call itself without end.
    chained_ = cnx_->Handler();
    cnx_->SetHandler(THandlerOf());
  }
  // Stopping first makes the start open a new session even if the connection was running.
  cnx_->SetStatus(kNetStop);
  cnx_->SetStatus(kNetStart);
  // A start that failed at once arms the timer, so that Dispatch does not retry on each pass. cnx_
  // is tested again because the status changes can run handlers.
  if (cnx_ != nullptr && cnx_->Status() == kNetStop && cnx_->Error() != kComOk)
    reconnect_at_ = UptimeSecs() + kBackupReconnectSecs;
}

TNodConnexion::THandler TNodAgentTeleSecours::THandlerOf() {
  return {&TNodAgentTeleSecours::LanHook, this};
}

// One hook per connection serves every backup agent watching it (a primary
// and its secondaries may share one): each hears the event.
void TNodAgentTeleSecours::LanHook(void* data, TNodConnexion* connection, TNetSocket* session,
                                   TSocketEventRecord& record, int kind) {
  auto* holder = static_cast<TNodAgentTeleSecours*>(data);
  TCv* channel = session != nullptr ? session->Cv() : nullptr;
  for (int32_t i = 1; i <= connection->SubscriberCount(); ++i) {
    auto* owner = static_cast<TObject*>(connection->SubscriberAt(i).data);
    auto* agent = dynamic_cast<TNodAgentTeleSecours*>(owner);
    // The subscriber list is shared with other kinds of owners, so the class and cnx_ are both
    // checked before the event is passed on.
    if (agent != nullptr && agent->cnx_ == connection) agent->LanEvent(kind, channel);
  }
  const TNodConnexion::THandler chained = holder->chained_;
  // The handler that was there before ours still gets the event, after the agents have updated
  // their state.
  if (!chained.IsNil()) chained.Code(chained.Data, connection, session, record, kind);
}

void TNodAgentTeleSecours::LanEvent(int kind, TCv* channel) {
  const int32_t now = UptimeSecs();
  switch (kind) {
    case kCnxEventAttached:
      reconnect_at_ = now + kBackupReconnectSecs;
      // Reception has this long to show itself. Attached at 1000 with a silence of 60, the line
      // counts as off from 1060.
      line_off_at_ = now + silence_;
      break;
    case kCnxEventConnected:
      if (l_only_on_change_) lan_discr_at_ = now + kBackupLanDiscrSecs;
      if (cnx_ != nullptr) SetCnxOnUse(cnx_->FullPath());
      // CyclicChecks reads the time of the last reception from this channel, so it must be dropped
      // as soon as the session closes.
      lan_channel_ = channel;
      break;
    case kCnxEventClosed:
      lan_channel_ = nullptr;
      // Without discrimination each closing asks for a backup. With it, a closing only keeps a
      // request that a resource change had already made.
      backup_wanted_ = NeedsBackup() || !r_only_on_change_;
      // The LAN attempt made for the change is over, so StartBackup is no longer held back by it.
      lan_discr_pending_ = false;
      reconnect_at_ = now + kBackupReconnectSecs;
      // A closed session needs no silence delay: Dispatch may act at once.
      line_off_at_ = now;
      // The count stops at 255, because wrapping to 0 would hide the losses from StartBackup.
      if (losses_ < 255) ++losses_;
      break;
    default:
      break;
  }
}

void TNodAgentTeleSecours::Dispatch() {
  if (r_only_on_change_) WatchResources(true);
  if (LinkUp()) return;
  // Here the LAN, too, stays closed until a resource change sets backup_wanted_.
  if (l_only_on_change_ && !NeedsBackup()) return;
  if (cnx_ == nullptr || UptimeSecs() < line_off_at_) return;
  if (!SharesPrimaryConnection()) cnx_->SetStatus(kNetStop);
  // With discrimination, a backup in any state but waiting for its call keeps the LAN from being
  // restarted.
  if (backup_ != nullptr && backup_->State() != kActionWaitCall && r_only_on_change_) return;
  if (NeedsBackup() && StartBackup()) return;
  Reconnect(false);
}

bool TNodAgentTeleSecours::StartBackup() {
  if (losses_ < kBackupLossesToCall || lan_discr_pending_) return false;
  if (backup_ != nullptr && backup_->State() != kActionConfirmed) return false;
  TNodTeleActionFolder* folder = TeleActionFolder();
  if (folder == nullptr || cnx_ == nullptr) return false;
  // The next backup needs two new losses, whatever becomes of this one.
  losses_ = 0;
  if (backup_ != nullptr) {
    TATActionTeleSecours* old = backup_;
    backup_ = nullptr;
    folder->FreeAction(old);
  }
  auto action = std::make_unique<TATActionTeleSecours>(this, cnx_);
  TATActionTeleSecours* made = action.get();
  // Ownership passes to the queue; the raw pointer is kept only if the action was accepted. The
  // result is true either way, so Dispatch skips the reconnect in this pass.
  if (QueueTeleAction(std::move(action)) != nullptr) backup_ = made;
  return true;
}

void TNodAgentTeleSecours::ConfirmBackup() {
  if (backup_ != nullptr && backup_->State() < kActionConfirmed) backup_->Confirmed();
}

void TNodAgentTeleSecours::CyclicChecks() {
  if (lan_channel_ != nullptr) {
    // The LAN has stayed connected for the whole discrimination time, so the change needs no
    // backup call.
    if (Due(lan_discr_at_)) {
      lan_discr_at_ = 0;
      backup_wanted_ = false;
      ConfirmBackup();
    }
    const int32_t t = lan_channel_->LastReceive();
    // The deadline serves as the mark of the last reception seen. With a silence of 60, reception
    // at 500 set it to 560; data at 520 gives 580, which differs, so the LAN is alive. Zero means
    // nothing was received yet.
    if (t != 0 && t + silence_ != line_off_at_) {
      // Data came over the LAN again.
      ConfirmBackup();
      line_off_at_ = t + silence_;
      backup_wanted_ = false;
      losses_ = 0;
    }
  }
  if (primary_ != nullptr) {
    if (publication_ == nullptr && primary_->publication_ != nullptr)
      WatchPublication(primary_->publication_);
    // While the primary's connection runs, a secondary copies the primary's need for a backup
    // instead of keeping its own.
    if (primary_->cnx_ != nullptr && primary_->cnx_->Status() == kNetRun)
      backup_wanted_ = primary_->NeedsBackup();
    if (primary_->lan_channel_ != nullptr && backup_ != nullptr &&
        backup_->State() != kActionConfirmed)
      ConfirmBackup();
  } else if (r_only_on_change_ && publication_ != nullptr && publication_->Items().empty()) {
    backup_wanted_ = false;
    ConfirmBackup();
  }
}

// ---- Discrimination ---------------------------------------------------------------------

void TNodAgentTeleSecours::WatchResources(bool on) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  const uint32_t stamp = Root() != nullptr ? Root()->StructureChanges() : 0;
  const TMethode witness = NodNoticeMethod<&TNodAgentTeleSecours::ResourceEvent>(this);
  const TMethode groups = NodNoticeMethod<&TNodAgentTeleSecours::GroupEvent>(this);
  // Dispatch calls this on each pass, so an unchanged tree and a valid list must cost nothing.
  if (on && watching_ && stamp == tree_stamp_) return;
  // Off first.
  const bool restamp = stamp != tree_stamp_ || !on;
  // Group subscriptions survive a mere group change, which only clears watching_. They are dropped
  // when the tree changed or watching is turned off.
  if (groups_watched_ && restamp && folder != nullptr) {
    ForEachResource(folder, [&](TNod* n) {
      if (TNod* g = n->PropertyNode(kRessPropGroupSet)) g->Unsubscribe(groups);
    });
    groups_watched_ = false;
  }
  std::vector<TNod*> old;
  // The notices from Unsubscribe erase from watched_, so the loop runs over a separate copy.
  old.swap(watched_);
  for (TNod* w : old) w->Unsubscribe(witness);
  watched_.clear();
  watching_ = false;
  if (!on) return;
  // The candidates.
  TAttribSet mine;
  AttribPropertySet(NodCast<TNodPropAttribSet>(PropertyNode(kBackupPropGroup)), mine);
  if (publication_ == nullptr && primary_ != nullptr) WatchPublication(primary_->publication_);
  const auto consider = [&](TNod* node) {
    auto* ress = NodCast<TNodRess>(node);
    if (ress == nullptr || ress->State() != kNodRunning) return;
    TAttribSet theirs;
    ress->GetGroupSet(theirs);
    if (!AttribSetOverlaps(mine, theirs)) return;
    TNod* w = ress->PropertyNode(kRessPropWitness);
    // Several items can belong to one resource; its witness is subscribed only once.
    if (w == nullptr || std::find(watched_.begin(), watched_.end(), w) != watched_.end()) return;
    w->Subscribe(witness);  // adds it to the list (code 0)
  };
  if (publication_ != nullptr) {
    for (TNod* item : publication_->Items()) {
      // An item may lie below its resource, so the walk climbs to the nearest one; with none,
      // consider gets null and returns.
      TNod* owner = item;
      while (owner != nullptr && NodCast<TNodRess>(owner) == nullptr) owner = owner->Parent();
      consider(owner);
    }
  } else if (folder != nullptr) {
    ForEachResource(folder, consider);
  }
  if ((restamp || !groups_watched_) && folder != nullptr) {
    ForEachResource(folder, [&](TNod* n) {
      if (TNod* g = n->PropertyNode(kRessPropGroupSet)) g->Subscribe(groups);
    });
    groups_watched_ = true;
  }
  tree_stamp_ = stamp;
  watching_ = true;
}

void TNodAgentTeleSecours::ResourceEvent(TNod* node, int notice) {
  switch (notice) {
    case kNoticeSubscribed:
      watched_.push_back(node);
      break;
    case kNoticeUnsubscribed:
      // A witness that goes away leaves the list through this notice, so watched_ holds no dead
      // nodes.
      watched_.erase(std::remove(watched_.begin(), watched_.end(), node), watched_.end());
      break;
    case kNoticeChanged:
      backup_wanted_ = true;
      // With LOnlyOnChange the LAN is tried first: StartBackup refuses while this is set, Dispatch
      // falls through to Reconnect, and the closed event releases it.
      lan_discr_pending_ = l_only_on_change_;
      break;
    default:
      break;
  }
}

void TNodAgentTeleSecours::GroupEvent(TNod*, int notice) {
  // Rebuilt at the next dispatch.
  if (notice == kNoticeChanged) watching_ = false;
}

// ---- TATActionTeleSecours ------------------------------------------------------------

TATActionTeleSecours::TATActionTeleSecours(TNodAgentTeleSecours* agent, TNodConnexion* cnx)
    : TATActionTeleAlarmData(agent, nullptr, cnx) {
  Target = cnx;
}

TATActionTeleSecours::~TATActionTeleSecours() {
  // The agent forgets only this action; a newer backup it may already hold stays.
  if (TNodAgentTeleSecours* agent = BackupAgent()) agent->BackupGone(this);
  if (auto* net = NodCast<TNodNetU>(Modem())) {
    if (TNodConnexion* data = net->CnxAT()) data->CloseLink(kComEnd);
  }
}

// Nil once the agent went (the folder clears the action's agent then).
TNodAgentTeleSecours* TATActionTeleSecours::BackupAgent() const {
  return dynamic_cast<TNodAgentTeleSecours*>(Agent());
}

void TATActionTeleSecours::FillCallRequest(TCnxRequest& request) {
  TNodAgentTeleSecours* agent = BackupAgent();
  if (agent == nullptr) {
    ClearCnxRequest(request);
    return;
  }
  InitCnxRequest(NodClassID(ModemLines().LineClass()), agent->CnxProtocol(), {}, request, 9,
                 kCnxModeCustomer, {}, agent->Password(), agent->User());
  request.CallMedium = kCallMediumIP;
  request.DestAddress = TextToIP(agent->DestIPText());
  request.DestPort = agent->DestPort();
  request.Phone = agent->PhoneNumber().substr(0, kCnxPhoneMax);
  request.ActionId = int32_t(Id);
}

void TATActionTeleSecours::CallEvent(uint8_t kind) {
  TNodAgentTeleSecours* agent = BackupAgent();
  switch (kind) {
    case kCallEventEnded:
      // A call that ends counts as a failure unless it was connected and the action already
      // transmitted.
      if (!(CallConnected() && State() == kActionTransmitted)) Fail(kComNoConnexion, {});
      break;
    case kCallEventTick:
      KeepFor(kBackupKeepSecs);
      if (agent != nullptr && agent->ROnlyOnChange()) {
        // The limit is armed at the first tick, not when the action is queued. First tick at 2000
        // with a DelayDiscr of 300: the action is transmitted from 2300 on.
        if (discr_limit_ == 0) discr_limit_ = UptimeSecs() + agent->DelayDiscr();
        if (UptimeSecs() >= discr_limit_) Transmitted();
      }
      break;
    default:
      break;
  }
}

void TATActionTeleSecours::StateChanged() {
  TNodAgentTeleSecours* agent = BackupAgent();
  // An action the agent has let go, for example on disabling, must not clear the wish that may now
  // belong to another backup.
  const bool current = agent != nullptr && agent->Backup() == this;
  if (current && (State() == kActionTransmitted || State() == kActionConfirmed))
    agent->ClearBackupWanted();
  TATActionTeleAlarmData::StateChanged();
  // A transmitted backup (its discrimination time is over) ends at once.
  if (current && State() == kActionTransmitted) Confirmed();
}

void TATActionTeleSecours::Execute() {
  TATActionTeleAlarmData::Execute();
  if (State() != kActionError) return;
  TNodAgentTeleSecours* agent = BackupAgent();
  // After a successful Retry the action stays the agent's current backup, so no second one is
  // queued beside it.
  if (IsRetryableResult(Result()) && Retry()) return;
  // A final failure that ended the link frees the agent for a new backup.
  const uint8_t code = Result();
  if (agent != nullptr && agent->Backup() == this && (code == uint8_t(kComNo) || code == uint8_t(kComEnd))) {
    // Otherwise StartBackup would go on refusing, since this action never reached the confirmed
    // state.
    agent->ForgetBackup();
  }
}

void RegisterTeleBackupClasses() {
  RegisterAgentClass(TNodAgentTeleSecours::StaticClass());
  RegisterNodClass(TNodRessTeleSecours::StaticClass());
}
