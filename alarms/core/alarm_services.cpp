#include "alarms/core/alarm_services.h"

#include "alarms/core/alarm_agent.h"
#include "alarms/core/alarms_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/rights_set.h"

const TNodClass& TAlarmUserAgents::AgentPropertyClass() {
  return TNodAliasTeleAgent::StaticClass();
}

bool TAlarmUserAgents::AgentEnabled(TNod* agent_property) {
  auto* agent = NodCast<TNodAgentTeleAlarm>(NodResolveAlias(agent_property));
  return agent != nullptr && agent->Enabled();
}

int32_t TAlarmUserJournal::LastId() {
  TNodJrnl* journal = TNodJrnl::Instance();
  return journal != nullptr ? journal->LastId() : 0;
}

bool TAlarmUserJournal::NextEventForGroups(const TAttribSet& groups, int32_t after_id,
                                           int32_t max_age, JrnlEvent& out) {
  TNodJrnl* journal = TNodJrnl::Instance();
  if (journal == nullptr) return false;
  TJrnlMemberSet members = {};
  AttribSetToBytes(groups, members.data());
  int32_t cursor = after_id;
  return journal->NextEventForGroups(members, cursor, out, true, max_age);
}

uint32_t ActionStateTextId(uint8_t state) {
  static constexpr uint32_t kStates[] = {kTextTeleStateWaitCall,  kTextTeleStateWaitRetry,
                                         kTextTeleStateInit,      kTextTeleStateTransmitted,
                                         kTextTeleStateConfirmed, kTextTeleStateError};
  return state < std::size(kStates) ? kStates[state] : kTextTeleStateError;
}

uint32_t ActionResultTextId(uint8_t code) {
  switch (code) {
    case 0:
      return kTextTeleResultOk;
    case 1:
      return kTextTeleResultRefused;
    case 2:
      return kTextTeleResultInProgress;
    case 3:
      return kTextTeleResultEnd;
    case 5:
      return kTextTeleResultBusy;
    case 9:
      return kTextTeleResultNoConnection;
    case 13:
      return kTextTeleResultTooLate;
    case 17:
      return kTextTeleResultAbort;
    default:
      return kTextTeleResultError;
  }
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
  static TAlarmUserAgents agents;
  static TAlarmUserJournal journal;
  static TAlarmActionTexts texts;
  SetUserAgents(&agents);
  SetUserJournal(&journal);
  SetTeleActionTexts(&texts);
}
