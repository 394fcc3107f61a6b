/*
 * Runs the shared part of a remote-management agent: its settings, its scheduling, and its
 * questions to the action queue. A static property table serves reads and writes of the settings,
 * and what it doesn't serve goes on to the base class. Create declares the properties, start and
 * later changes of the Boolean value set the scheduling, and each cycle calls the subclass's
 * Dispatch. The actions belong to the folder's queue, so the agent keeps no list of its own and
 * scans or asks the folder each time. The folder can be absent, and each use of it checks for
 * null.
 */
#include "alarms/core/tele_agent.h"

#include <algorithm>

#include "alarms/core/alarms_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/product_names.h"
#include "kernel/lib/text_ops.h"
#include "tree/groups/node_set.h"
#include "tree/values/typed_props.h"

namespace {

constexpr uint32_t kTextResultNames = 33430;  // "Ok|No|Wait|End|..."
constexpr int32_t kDelayLeast = 10;
// 28 days in seconds; the retry pause below stops at 7 days.
constexpr int32_t kDelayMost = 2419200;
constexpr int32_t kDelayTentaMost = 604800;
constexpr int32_t kMaxTentaMost = 1000000;
constexpr int32_t kWatchdogMost = 120;

// Only the product that picks its modems among a set offers the modem set.
bool OffersModemSet(const TNodAgentTelegestion&) {
  // The agent is ignored: the answer depends on the product alone.
  return kProductTypeStation == kProductTypeModemSets;
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodAliasTeleAgent, TNodAlias)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodAgentTelegestion, TNodTeleAgent)

const TPropTable<TNodAgentTelegestion>& TNodAgentTelegestion::Props() {
  using P = TProps<TNodAgentTelegestion>;
  using T = TNodAgentTelegestion;
  using namespace virtual_prop_classes;
  constexpr uint8_t kFlags = kPropFlagsStored;
  // Declared rows only create a property node. Abort's value, for instance, stays in its alias
  // node, and GetProperty on the agent returns false for it.
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kAgentPropTitle, kVString, kFlags, kTextTelePropTitle}, &T::title_, kAgentTitleMax),
      P::Declared({kAgentPropAbort, &TNodAliasBoolean::StaticClass, kFlags, kTextTelePropAbort}),
      P::Declared({kAgentPropReset, &TNodAliasBoolean::StaticClass, kFlags, kTextTelePropReset}),
      P::Long({kAgentPropDelayOk, kVLong, kFlags, kTextTelePropDelayOk}, &T::DelayOkOf, kDelayLeast,
              kDelayMost),
      // A shorter DelayError also shortens the inhibition it bounds.
      P::Long({kAgentPropDelayError, kVLong, kFlags, kTextTelePropDelayError}, &T::DelayErrorOf,
              kDelayLeast, kDelayMost)
          .OnChange(&T::ClampDelayDisabled),
      P::Long({kAgentPropDelayTenta, kVLong, kFlags, kTextTelePropDelayTenta}, &T::DelayTentaOf,
              kDelayLeast, kDelayTentaMost),
      P::Long({kAgentPropMaxTenta, kVLong, kFlags, kTextTelePropMaxTenta}, &T::MaxTentaOf, 1,
              kMaxTentaMost),
      P::Long({kAgentPropDelayDisabled, kVLong, kFlags, kTextTelePropDelayDisabled},
              &T::DelayDisabledOf)
          .WrittenBy(&T::WriteDelayDisabled),
      P::Long({kAgentPropDelayWDExch, kVLong, kFlags, kTextTelePropDelayWDExch}, &T::DelayWDExchOf,
              0, kWatchdogMost),
      P::Declared({kAgentPropModemSet, &TNodAlias::StaticClass, kFlags, kTextTelePropModemSet})
          .OnlyIf(&OffersModemSet),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

// The upper bound moves with DelayError, so the table row can't hold a fixed range. With
// DelayError at 100, writing 5000 stores 100 and writing 1 stores 10.
bool TNodAgentTelegestion::WriteDelayDisabled(TNodAgentTelegestion& agent, int32_t index,
                                              const TVODRecord& rec) {
  TTeleAgentDelays& d = agent.delays_;
  // The max keeps the upper bound from falling under the lower one if DelayError is below 10.
  agent.PutLongClamped(index, rec, d.DelayDisabled, std::max(d.DelayError, kDelayLeast),
                       kDelayLeast);
  return true;
}

// Lowering DelayError from 3600 to 300 takes a DelayDisabled of 900 down to 300. Raising it again
// doesn't restore the 900.
void TNodAgentTelegestion::ClampDelayDisabled() {
  TTeleAgentDelays& d = delays_;
  if (d.DelayDisabled > d.DelayError) {
    StoreLong(kAgentPropDelayDisabled, d.DelayError, d.DelayDisabled);
  }
}

void TNodAgentTelegestion::Action(int action) {
  TNodTeleAgent::Action(action);
  switch (action) {
    case kActCreate:
      // A caption that a subclass set before calling this base action is kept.
      if (recipient_caption_ == 0) recipient_caption_ = kTextTeleCustomer;
      Props().Declare(*this);
      // Must follow Declare, which creates the node; without the modem set row there is nothing to
      // restrict.
      if (auto* modems = NodCast<TNodAlias>(PropertyNode(kAgentPropModemSet)))
        modems->SetTargetClass(TNodSet::StaticClass());
      break;
    case kActStart:
      SetScheduled(Enabled());
      break;
    case kActCycle:
      Dispatch();
      break;
    default:
      break;
  }
}

bool TNodAgentTelegestion::GetProperty(int32_t index, TVODRecord& rec) {
  // A served answer is final even when it is false; only an empty one reaches the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodTeleAgent::GetProperty(index, rec);
}

bool TNodAgentTelegestion::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodTeleAgent::SetProperty(index, rec);
}

void TNodAgentTelegestion::Changed(TNod* node) {
  TNodTeleAgent::Changed(node);
  if (node == this) {
    // Before the node runs, the value is only stored; the start action then reads it.
    if (State() == kNodRunning) SetScheduled(Enabled());
    return;
  }
  if (node == nullptr || node->Parent() != this) return;
  TNodTeleActionFolder* folder = TeleActionFolder();
  const bool on = node->AsBoolean();
  // Only the rising edge acts.
  if (node->PropertyIndex() == kAgentPropAbort) {
    if (on && !abort_seen_ && folder != nullptr) folder->AbortActions(this, nullptr);
    // Recorded even without a folder, so a repeated true does nothing later. The link must go
    // false before it can act again.
    abort_seen_ = on;
  } else if (node->PropertyIndex() == kAgentPropReset) {
    if (on && !reset_seen_ && folder != nullptr) folder->FreeActions(this, nullptr);
    reset_seen_ = on;
  }
}

std::string TNodAgentTelegestion::GetCaption() const {
  if (!title_.empty()) return title_;
  return std::string(GetName().Str());
}

bool TNodAgentTelegestion::CanQueueFor(const TNod* recipient) const {
  const TNodTeleActionFolder* folder = TeleActionFolder();
  if (folder == nullptr) return true;
  const int32_t now = UptimeSecs();
  for (TATAction* a = folder->FirstAction(); a != nullptr;
       a = TNodTeleActionFolder::NextAction(a)) {
    // The scan goes on past actions that don't block, because a later one for the same recipient
    // still may.
    if (a->Agent() != this || a->Recipient() != recipient) continue;
    if (a->State() < kActionConfirmed) return false;
    // A failure at uptime 100 with a DelayDisabled of 600 blocks through 699; at 700 the recipient
    // can be served again.
    if (a->State() == kActionError && a->InhibitedUntil() > now) return false;
  }
  return true;
}

int32_t TNodAgentTelegestion::ActionCount() const {
  const TNodTeleActionFolder* folder = TeleActionFolder();
  return folder != nullptr ? folder->ActionCount(this) : 0;
}

uint8_t TNodAgentTelegestion::RunState() const {
  if (!Enabled()) return kAgentStopped;
  const TNodTeleActionFolder* folder = TeleActionFolder();
  // Actions in any state count, so a failed one that is still kept shows the agent as running.
  return folder != nullptr && folder->FindAction(this, nullptr) != nullptr ? kAgentRunning
                                                                           : kAgentStarted;
}

std::string TNodAgentTelegestion::StateCaption() const {
  // Fields count from 1 and run states from 0: state 2 picks field 3, "Run".
  std::string text = StrField(GetLangText(kTextTeleRunStates), RunState() + 1, kFieldBar);
  if (InError()) text += " (" + std::string(GetDictTextOfValue(kTextResultNames, Flag())) + ")";
  return text.substr(0, kNodCaptionMax);
}

std::vector<TNod*> TNodAgentTelegestion::Recipients() {
  std::vector<TNod*> out;
  for (int32_t i = 1; i <= SubscriberCount(); ++i) {
    const TMethode m = SubscriberAt(i);
    if (m.IsNil() || m.data == nullptr) continue;
    auto* alias = dynamic_cast<TNodAliasTeleAgent*>(static_cast<TObject*>(m.data));
    if (alias == nullptr) continue;
    // A recipient with two aliases to this agent is listed twice; an alias with no ancestor of the
    // class is left out.
    if (TNod* recipient = alias->AncestorOfClass(*recipient_class_)) out.push_back(recipient);
  }
  return out;
}

// Counts by the caller's class, not the agent's own recipient class, so the result can differ from
// the size of Recipients().
int32_t TNodAgentTelegestion::CountRecipients(const TNodClass& cls) {
  int32_t n = 0;
  for (int32_t i = 1; i <= SubscriberCount(); ++i) {
    const TMethode m = SubscriberAt(i);
    if (m.IsNil() || m.data == nullptr) continue;
    auto* alias = dynamic_cast<TNodAliasTeleAgent*>(static_cast<TObject*>(m.data));
    if (alias != nullptr && alias->AncestorOfClass(cls) != nullptr) ++n;
  }
  return n;
}

TNodSet* TNodAgentTelegestion::ModemSet() const {
  TNod* prop = PropertyNode(kAgentPropModemSet);
  return prop != nullptr ? NodCast<TNodSet>(NodResolveAlias(prop)) : nullptr;
}
