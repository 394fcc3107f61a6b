/*
 * Turns pending journal events into delivery actions for the users bound to an agent, one
 * recipient per timed run. Dispatch rearms itself and calls ServeNextEntry, which walks the
 * subscribers from a kept position and ends, for a user it can serve, in NoEvent, a cursor raise
 * or CreateAction. Property reads and writes try this class's own table first and the base class
 * second.
 */
#include "alarms/core/alarm_agent.h"

#include "alarms/core/alarms_texts.h"
#include "kernel/lib/clock.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint32_t kTextUserCaption = 7974;  // "Utilisateur" / "User"

}  // namespace

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodAgentTeleAlarm, TNodAgentTelegestion)

const TPropTable<TNodAgentTeleAlarm>& TNodAgentTeleAlarm::Props() {
  using P = TProps<TNodAgentTeleAlarm>;
  using T = TNodAgentTeleAlarm;
  using namespace virtual_prop_classes;
  constexpr uint8_t kFlags = kPropFlagsStored;
  // The Long row is bounded by 0 and 31536000, which is 365 days of 86400 seconds; 0 turns off the
  // age test in ServeNextEntry.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kAlarmPropHoldOnError, kVBool, kFlags, kTextTelePropHoldOnError},
              &T::hold_on_error_),
      P::Long({kAlarmPropOldOfEvent, kVLong, kFlags, kTextTelePropOldOfEvent}, &T::old_of_event_, 0,
              kOldOfEventMost),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodAgentTeleAlarm::Action(int action) {
  if (action == kActCreate) {
    recipient_class_ = &TNodUser::StaticClass();
    recipient_caption_ = kTextUserCaption;
  }
  TNodAgentTelegestion::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

bool TNodAgentTeleAlarm::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty answer means the index is not in the table; false is an answer too and is returned
  // without asking the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAgentTelegestion::GetProperty(index, rec);
}

bool TNodAgentTeleAlarm::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodAgentTelegestion::SetProperty(index, rec);
}

void TNodAgentTeleAlarm::Dispatch() {
  TNodJrnl* journal = TNodJrnl::Instance();
  // Rearming stays outside this test, so an agent started before the journal is loaded keeps
  // polling.
  if (journal != nullptr && journal->Loaded()) ServeNextEntry();
  // Ten runs a second, one entry per run.
  ScheduleIn(kAlarmDispatchMs);
}

// With three bound aliases the position goes 1, 2, 3; a fourth run finds none and resets it, so a
// round takes about 400 ms.
void TNodAgentTeleAlarm::ServeNextEntry() {
  TNodAliasTeleAgent* alias = nullptr;
  const int32_t count = SubscriberCount();
  while (alias == nullptr && scan_position_ < count) {
    const TMethode m = SubscriberAt(++scan_position_);
    if (m.IsNil() || m.data == nullptr) continue;
    alias = dynamic_cast<TNodAliasTeleAgent*>(static_cast<TObject*>(m.data));
  }
  if (alias == nullptr) {
    scan_position_ = 0;  // the next run starts again at the first alias
    return;
  }
  auto* entry =
      NodCast<TNodPropUserDiffArg>(alias->AncestorOfClass(TNodPropUserDiffArg::StaticClass()));
  // Returning keeps the position, so a blocked recipient costs one run and the next alias gets its
  // turn.
  if (entry == nullptr || !entry->IsUsable(hold_on_error_)) return;
  TNodUser* user = entry->User();
  if (user == nullptr || !CanQueueFor(user)) return;
  JrnlEvent event;
  // Ask for any age: an event too old is dropped below, which moves the
  // user's cursors past it.
  if (!user->NextEventToSend(event, 0)) {
    NoEvent(*user, *entry, event);
    return;
  }
  const int32_t date = int32_t(event.OriginDate != 0 ? event.OriginDate : event.DateRec);
  // With a limit of 600, an event dated 1200 seconds ago is dropped, while one of exactly 600 is
  // still sent.
  if (old_of_event_ != 0 && date < LocalNow() - old_of_event_) {
    user->RaiseEventCursors(event.EventID);
    return;
  }
  CreateAction(*user, *entry, event);
}
