/*
 * Connects the user and action layers to the alarm agents and the journal through three small
 * service objects. RegisterAlarmServices hands them over, and from then on calls arrive through
 * their base interfaces. Journal questions are passed on to the station's journal, while state and
 * result codes are mapped to a text id and a picture by one lookup each, so the two cannot drift
 * apart.
 */
#include "alarms/core/alarm_services.h"

#include "alarms/core/alarm_agent.h"
#include "alarms/core/alarms_pictures.h"
#include "alarms/core/alarms_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/rights_set.h"

// The same alias class that ServeNextEntry casts to; a subscriber of another class would be
// skipped by the dispatch.
const TNodClass& TAlarmUserAgents::AgentPropertyClass() {
  return TNodAliasTeleAgent::StaticClass();
}

// False also when the alias resolves to nothing or to a node that is not an alarm agent.
bool TAlarmUserAgents::AgentEnabled(TNod* agent_property) {
  auto* agent = NodCast<TNodAgentTeleAlarm>(NodResolveAlias(agent_property));
  return agent != nullptr && agent->Enabled();
}

int32_t TAlarmUserJournal::LastId() {
  TNodJrnl* journal = TNodJrnl::Instance();
  // Without a journal the last id reads as 0.
  return journal != nullptr ? journal->LastId() : 0;
}

bool TAlarmUserJournal::NextEventForGroups(const TAttribSet& groups, int32_t after_id,
                                           int32_t max_age, JrnlEvent& out) {
  TNodJrnl* journal = TNodJrnl::Instance();
  if (journal == nullptr) return false;
  TJrnlMemberSet members = {};
  AttribSetToBytes(groups, members.data());
  // The search works on a local copy, so the caller has to move the user's own cursors itself.
  int32_t cursor = after_id;
  return journal->NextEventForGroups(members, cursor, out, true, max_age);
}

namespace {

struct TShown {
  uint32_t Text;
  uint32_t Picture;
};

// Indexed by the state number: the rows must stay in the order of states 0 to 5.
constexpr TShown kStates[] = {
    {kTextTeleStateWaitCall, kPictActionWaitCall},
    {kTextTeleStateWaitRetry, kPictActionWaitRetry},
    {kTextTeleStateInit, kPictActionInit},
    {kTextTeleStateTransmitted, kPictActionTransmitted},
    {kTextTeleStateConfirmed, kPictActionConfirmed},
    {kTextTeleStateError, kPictActionError},
};

const TShown& StateShown(uint8_t state) {
  // Six rows exist, so a state of 6 or more is shown as the error state instead of reading past
  // the table.
  return kStates[state < std::size(kStates) ? size_t(state) : size_t(kActionError)];
}

// The codes have gaps, hence a switch and not a table; a code without a case, such as 4 or 15,
// shows the general error.
TShown ResultShown(uint8_t code) {
  switch (code) {
    case 0:
      return {kTextTeleResultOk, kPictResultOk};
    case 1:
      return {kTextTeleResultRefused, kPictResultRefused};
    case 2:
      return {kTextTeleResultInProgress, kPictResultInProgress};
    case 3:
      return {kTextTeleResultEnd, kPictResultEnd};
    case 5:
      return {kTextTeleResultBusy, kPictResultBusy};
    case 9:
      return {kTextTeleResultNoConnection, kPictResultNoConnection};
    case 13:
      return {kTextTeleResultTooLate, kPictResultTooLate};
    case 17:
      return {kTextTeleResultAbort, kPictResultAbort};
    default:
      return {kTextTeleResultError, kPictResultError};
  }
}

}  // namespace

uint32_t ActionStateTextId(uint8_t state) {
  return StateShown(state).Text;
}

uint32_t ActionStatePicture(uint8_t state) {
  return StateShown(state).Picture;
}

uint32_t ActionResultTextId(uint8_t code) {
  return ResultShown(code).Text;
}

uint32_t ActionResultPicture(uint8_t code) {
  return ResultShown(code).Picture;
}

std::string TAlarmActionTexts::StateText(uint8_t state) {
  return Lang(ActionStateTextId(state));
}
std::string TAlarmActionTexts::ResultText(uint8_t code) {
  return Lang(ActionResultTextId(code));
}
std::string TAlarmActionTexts::StatusLabel() {
  return Lang(kTextStatus);
}

void RegisterAlarmServices() {
  // Static objects outlive this call, so the registered pointers stay valid, and a repeated call
  // registers the same three again.
  static TAlarmUserAgents agents;
  static TAlarmUserJournal journal;
  static TAlarmActionTexts texts;
  SetUserAgents(&agents);
  SetUserJournal(&journal);
  SetTeleActionTexts(&texts);
}
