// What the layers below ask of the alarm dial-out, registered by the
// subsystem's descriptor: the users' agent property class and whether an
// entry's agent is enabled (TUserAgents), the users' view of the journal
// (TUserJournal), and the texts of action states and results
// (TTeleActionTexts).
#pragma once

#include <string>

#include "links/core/tele_action.h"
#include "tree/users/user_agents.h"
#include "tree/users/user_journal.h"

class TAlarmUserAgents : public TUserAgents {
 public:
  const TNodClass& AgentPropertyClass() override;
  bool AgentEnabled(TNod* agent_property) override;
  void UsersFolderGone() override {}
};

// The journal of the station (TNodJrnl::Instance) as the users see it: the
// events to broadcast in the user's groups after its cursor.
class TAlarmUserJournal : public TUserJournal {
 public:
  int32_t LastId() override;
  bool NextEventForGroups(const TAttribSet& groups, int32_t after_id, int32_t max_age,
                          JrnlEvent& out) override;
};

class TAlarmActionTexts : public TTeleActionTexts {
 public:
  std::string StateText(uint8_t state) override;
  std::string ResultText(uint8_t code) override;
  std::string StatusLabel() override;
};

// Dictionary text ids and pictures of a state and of a shown result.
uint32_t ActionStateTextId(uint8_t state);
uint32_t ActionStatePicture(uint8_t state);
uint32_t ActionResultTextId(uint8_t code);
uint32_t ActionResultPicture(uint8_t code);

// Registers the three (idempotent).
void RegisterAlarmServices();
