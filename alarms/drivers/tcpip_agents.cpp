/*
 * Decides when a recipient gets an action and on which of the agent's two paths. The base agent
 * offers a pending event through CreateAction and reports an idle recipient through NoEvent;
 * either may end in the virtual QueueAction, which builds the action of the agent's kind and
 * prepares it. The plain TCP/IP agent holds events back until they have aged, while the SIA agent
 * queues its set members' events at once, passes over the others and uses idle moments for link
 * tests. Sequence numbers and link-test due times are kept per path and are moved on by the SIA
 * actions as their sessions report.
 */
#include "alarms/drivers/tcpip_agents.h"

#include <memory>

#include "alarms/core/tele_pages.h"
#include "alarms/drivers/sia_set.h"
#include "alarms/drivers/sia_texts.h"
#include "alarms/drivers/tcpip_actions.h"
#include "kernel/lib/clock.h"
#include "links/core/net_ip.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/process_node.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodATTCPIP, TNodAgentTeleAlarm)
BRIXY_NOD_CLASS_DEFINE(TNodATTCPIPSIA, TNodATTCPIP)

// ---------------------------------------------------------------------------
// TNodATTCPIP

void TNodATTCPIP::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentTcpip, kIconNode, kTextTcpipAgentLabel);
}

void TNodATTCPIP::Action(int action) {
  TNodAgentTeleAlarm::Action(action);
  if (action != kActCreate) return;
  const uint32_t names[2] = {kTextTcpipNameCnx1, kTextTcpipNameCnx2};
  for (uint8_t path = 0; path < 2; ++path) {
    TNod* p = DeclareProperty(kTcpipAgentPropCnx1 + path, TNodAlias::StaticClass(),
                              kPropFlagsStored, names[path]);
    // Restricts the alias to TCP connections; ConnexionAlias and UsableConnexion still check the
    // types when they read it.
    if (auto* alias = NodCast<TNodAlias>(p)) alias->SetTargetClass(TNodConnexionTCP::StaticClass());
  }
}

TNodAlias* TNodATTCPIP::ConnexionAlias(uint8_t path) const {
  // The mask keeps the index on one of the two adjacent connection properties, 13 or 14.
  return NodCast<TNodAlias>(PropertyNode(kTcpipAgentPropCnx1 + (path & 1)));
}

TNodConnexionTCP* TNodATTCPIP::UsableConnexion(uint8_t path) const {
  TNodAlias* alias = ConnexionAlias(path);
  auto* cnx = alias != nullptr ? NodCast<TNodConnexionTCP>(alias->Target()) : nullptr;
  // Usable means present and enabled. Whether the connection is idle is left to the action's
  // Connect.
  return cnx != nullptr && cnx->AsBoolean() ? cnx : nullptr;
}

void TNodATTCPIP::CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) {
  // A young event waits: the base offers it again at a later run.
  if (event.EventID == 0) return;
  // The origin date counts when there is one, otherwise the recording date.
  const int32_t date = int32_t(event.OriginDate != 0 ? event.OriginDate : event.DateRec);
  // An event exactly 60 s old still waits; at 61 s it is queued. Returning without touching the
  // cursors keeps it pending.
  if (LocalNow() - date <= kTcpipEventMinAgeSecs) return;
  QueueAction(user, entry, 0);
}

void TNodATTCPIP::QueueAction(TNodUser& user, TNodPropUserDiffArg& entry, uint8_t path) {
  auto action = std::make_unique<TATActionTCPIP>(this, &entry, &user, path);
  // Ownership has moved to the queue, so only the returned pointer may be used; when it is null
  // there is nothing to prepare.
  if (auto* queued = static_cast<TATActionTCPIP*>(QueueTeleAction(std::move(action))))
    queued->Prepare();
}

// ---------------------------------------------------------------------------
// TNodATTCPIPSIA

void TNodATTCPIPSIA::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentSia, kIconNode, kTextSiaAgentLabel);
}

const TPropTable<TNodATTCPIPSIA>& TNodATTCPIPSIA::Props() {
  using P = TProps<TNodATTCPIPSIA>;
  using T = TNodATTCPIPSIA;
  using namespace virtual_prop_classes;
  // The delay is held between 10 s and 3888000 s, which is 45 days. A change rearms both paths, so
  // the new interval counts from that moment and not from the last message.
  static constexpr TPropRow<T> kRows[] = {
      P::Long({kSiaAgentPropWDDelay, kVLong, kPropFlagsStored, kTextSiaNameWDDelay}, &T::wd_delay_,
              kSiaWDDelayLeast, kSiaWDDelayMost)
          .OnChange(&T::RearmBoth),
      P::Declared({kSiaAgentPropSetList, &TNodSetSIA::StaticClass, kPropFlagsStored,
                   kTextSiaNameSetList}),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodATTCPIPSIA::Action(int action) {
  TNodATTCPIP::Action(action);
  switch (action) {
    case kActCreate:
      Props().Declare(*this);
      delays_.DelayTenta = kSiaRetrySecs;
      sequence_[0] = sequence_[1] = 1;
      break;
    case kActStart:
      // The due times begin at 0; without this both link tests would be due as soon as the agent
      // starts.
      RearmBoth();
      break;
    default:
      break;
  }
}

bool TNodATTCPIPSIA::GetProperty(int32_t index, TVODRecord& rec) {
  // An index the table does not serve goes on to the base class. An answer of false from the table
  // is final.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodATTCPIP::GetProperty(index, rec);
}

bool TNodATTCPIPSIA::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodATTCPIP::SetProperty(index, rec);
}

TNodSetSIA* TNodATTCPIPSIA::Set() const {
  return NodCast<TNodSetSIA>(PropertyNode(kSiaAgentPropSetList));
}

bool TNodATTCPIPSIA::UsesParam() const {
  const TNodProcess* process = ProcessNode();
  return process != nullptr && process->Option(kProcOptSIATransInUser);
}

void TNodATTCPIPSIA::RearmBoth() {
  RearmLinkTest(0);
  RearmLinkTest(1);
}

void TNodATTCPIPSIA::RearmLinkTest(uint8_t path) {
  // Measured on uptime, so clock changes do not matter: armed at 100 with a delay of 60, the path
  // is due from 160 on.
  link_test_due_[path & 1] = UptimeSecs() + wd_delay_;
}

bool TNodATTCPIPSIA::LinkTestDue(uint8_t path) const {
  return UptimeSecs() >= link_test_due_[path & 1];
}

void TNodATTCPIPSIA::AdvanceSequence(uint8_t path) {
  sequence_[path & 1] = SiaNextSequence(sequence_[path & 1]);
}

void TNodATTCPIPSIA::CreateAction(TNodUser& user, TNodPropUserDiffArg& entry,
                                  const JrnlEvent& event) {
  if (event.EventID == 0) return;
  TNodJrnl* journal = TNodJrnl::Instance();
  TNod* source = journal != nullptr ? journal->NodeOfId(event.SourceNod) : nullptr;
  TNodSetSIA* set = Set();
  // A missing journal, a source that cannot be found and a missing set are treated like a source
  // outside the set. Raising the cursors then keeps such an event from holding up the ones behind
  // it.
  if (source != nullptr && set != nullptr && set->HasMember(source)) {
    QueueAction(user, entry, 0);
    return;
  }
  // Not one of the set's resources: passed over.
  user.RaiseEventCursors(event.EventID);
}

void TNodATTCPIPSIA::NoEvent(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent&) {
  // Queues at most one test per call, with the primary path first. A path that is due but has no
  // usable connection is skipped and stays due, so its test can go out once the connection is
  // enabled.
  for (uint8_t path = 0; path < 2; ++path) {
    if (LinkTestDue(path) && UsableConnexion(path) != nullptr) {
      QueueAction(user, entry, path);
      return;
    }
  }
}

// Builds the SIA action, so that events and link tests both get the SiaFetch side; the choice
// between the two is made there, when the session asks for its message.
void TNodATTCPIPSIA::QueueAction(TNodUser& user, TNodPropUserDiffArg& entry, uint8_t path) {
  auto action = std::make_unique<TATActionTCPIPSIA>(this, &entry, &user, path);
  if (auto* queued = static_cast<TATActionTCPIPSIA*>(QueueTeleAction(std::move(action))))
    queued->Prepare();
}

void RegisterTcpipAgents() {
  RegisterAgentClass(TNodATTCPIP::StaticClass());
  RegisterAgentClass(TNodATTCPIPSIA::StaticClass());
}
