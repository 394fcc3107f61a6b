/*
 * Keeps the stored settings of the agents that deliver through a connection and queues the mail
 * action for a user's event. Each class has a static property table: reads and writes try it first
 * and fall back to the parent class, and a create declares its rows on the new node. In the mail
 * agent the subject template governs Gather, so a change of subject, a create and a start all end
 * in ApplySubjectRule. CreateAction hands a new action to the queue and has it prepare its
 * envelope.
 */
#include "alarms/mail/mail_agent.h"

#include <memory>

#include "alarms/core/tele_pages.h"
#include "alarms/mail/mail_action.h"
#include "alarms/mail/mail_texts.h"
#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "tree/journal/jrnl_event.h"
#include "tree/users/user.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"

// Looks at each pair of neighbouring characters: "x^2" matches at the second one, while "^8^R" and
// a lone "^" do not. The bound is written i + 1 < size() because size() - 1 would wrap round on an
// empty subject.
bool MailSubjectNamesEventFields(std::string_view subject) {
  for (size_t i = 0; i + 1 < subject.size(); ++i) {
    if (subject[i] == '^' && subject[i + 1] >= '1' && subject[i + 1] <= '5') return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// TNodAgentTeleAlarmWEB

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodAgentTeleAlarmWEB, TNodAgentTeleAlarm)

const TPropTable<TNodAgentTeleAlarmWEB>& TNodAgentTeleAlarmWEB::Props() {
  using P = TProps<TNodAgentTeleAlarmWEB>;
  using T = TNodAgentTeleAlarmWEB;
  static constexpr TPropRow<T> kRows[] = {
      P::Declared({kMailAgentPropCnx, &TNodAlias::StaticClass, kPropFlagsStored, kTextMailPropCnx}),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodAgentTeleAlarmWEB::Action(int action) {
  TNodAgentTeleAlarm::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  // Comes after Declare, since the alias is itself the property node that the table declares.
  if (TNodAlias* alias = ConnexionAlias()) alias->SetTargetClass(TNodConnexion::StaticClass());
}

bool TNodAgentTeleAlarmWEB::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index is not in this table, so the parent is asked. A served false
  // is an answer too and is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAgentTeleAlarm::GetProperty(index, rec);
}

bool TNodAgentTeleAlarmWEB::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAgentTeleAlarm::SetProperty(index, rec);
}

TNodAlias* TNodAgentTeleAlarmWEB::ConnexionAlias() const {
  return NodCast<TNodAlias>(PropertyNode(kMailAgentPropCnx));
}

TNodConnexion* TNodAgentTeleAlarmWEB::Connexion() const {
  TNodAlias* alias = ConnexionAlias();
  return alias != nullptr ? NodCast<TNodConnexion>(alias->Target()) : nullptr;
}

bool TNodAgentTeleAlarmWEB::ConnexionNamed() const {
  TNodAlias* alias = ConnexionAlias();
  return alias != nullptr && alias->Target() != nullptr;
}

// ---------------------------------------------------------------------------
// TNodAgentTeleAlarmMail

BRIXY_NOD_CLASS_DEFINE(TNodAgentTeleAlarmMail, TNodAgentTeleAlarmWEB)

void TNodAgentTeleAlarmMail::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAgentMail, kIconNode, kTextMailAgentLabel);
}

const TPropTable<TNodAgentTeleAlarmMail>& TNodAgentTeleAlarmMail::Props() {
  using P = TProps<TNodAgentTeleAlarmMail>;
  using T = TNodAgentTeleAlarmMail;
  using namespace virtual_prop_classes;
  constexpr uint8_t kFlags = kPropFlagsStored;
  // Gather is written through SetGather, which can refuse, and a new subject runs
  // ApplySubjectRule, so the two settings stay consistent whichever is changed.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kMailAgentPropGather, kVBool, kFlags, kTextMailPropGather}, &T::gather_)
          .WrittenBy(&T::SetGather),
      P::Text({kMailAgentPropHyperObject, kVString, kFlags, kTextMailPropHyperObject}, &T::subject_,
              kMailTemplateMax)
          .OnChange(&T::ApplySubjectRule),
      P::Text({kMailAgentPropHyperText, kVString, kFlags, kTextMailPropHyperText}, &T::body_,
              kMailTemplateMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodAgentTeleAlarmMail::Action(int action) {
  if (action == kActCreate) {
    // The default subject is written in the language of the station that
    // makes the agent; a stored agent keeps its own.
    subject_ = Lang(kTextMailNotificationFrom) + " \"^8\"";
  }
  TNodAgentTeleAlarmWEB::Action(action);
  if (action == kActCreate) Props().Declare(*this);
  // Must follow Declare, because the rule does nothing while the Gather node does not exist. The
  // run at start brings the node's flag into line with the subject the agent then holds.
  if (action == kActCreate || action == kActStart) ApplySubjectRule();
}

bool TNodAgentTeleAlarmMail::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAgentTeleAlarmWEB::GetProperty(index, rec);
}

bool TNodAgentTeleAlarmMail::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAgentTeleAlarmWEB::SetProperty(index, rec);
}

bool TNodAgentTeleAlarmMail::SetGather(TNodAgentTeleAlarmMail& agent, int32_t index,
                                       const TVODRecord& rec) {
  // A refusal leaves gather_ untouched.
  if (!agent.GatherWritable()) return false;
  agent.PutBoolean(index, rec, agent.gather_);
  return true;
}

bool TNodAgentTeleAlarmMail::GatherWritable() const {
  return !MailSubjectNamesEventFields(subject_);
}

void TNodAgentTeleAlarmMail::ApplySubjectRule() {
  TNod* gather = PropertyNode(kMailAgentPropGather);
  if (gather == nullptr) return;
  const bool writable = GatherWritable();
  // Writes through PutBoolean and not SetGather, which would refuse here because the subject
  // already names an event field.
  if (!writable && gather_) {
    TVODRecord off;
    MakeValueBoolean(off, false);
    PutBoolean(kMailAgentPropGather, off, gather_);
  }
  const uint8_t flags = gather->RawFlags();
  // Changes the settable bit alone. With Gather on, the subject "Alarm ^4" switches it off and
  // clears the bit; a later "Alarm at ^8" sets the bit again but leaves Gather off.
  gather->SetFlags(writable ? uint8_t(flags | kNodSettable) : uint8_t(flags & ~kNodSettable));
}

void TNodAgentTeleAlarmMail::CreateAction(TNodUser& user, TNodPropUserDiffArg& entry,
                                          const JrnlEvent& event) {
  auto action = std::make_unique<TATActionTeleAlarmMail>(this, &entry, &user, event);
  // Ownership passes to the queue, so only the returned pointer may be used from here, and a null
  // one is skipped. Prepare runs after queuing because it can already fail the action when an
  // address is missing.
  if (auto* queued = static_cast<TATActionTeleAlarmMail*>(QueueTeleAction(std::move(action))))
    queued->Prepare();
}

void RegisterMailAgents() {
  RegisterAgentClass(TNodAgentTeleAlarmMail::StaticClass());
}
