// What the users need from the layers above them: the journal, the alarm
// agents, the web sessions, the key database and the operator terminals.
// Those layers fill the hooks in when they start; an empty hook means that
// the service is not there, and the users then behave as the station does
// without it (no journal: cursors stay, nothing to send; no sessions: none
// opened; ...).
//
// One process-wide set, behind UserHooks(); tests reset it to {}.
#pragma once

#include <cstdint>
#include <functional>

#include "tree/users/rights_set.h"

class TBuffer;
class TNod;
class TNodClass;
class TNodUser;
struct JrnlEvent;

struct TUserHooks {
  // ---- Journal
  // The id of the journal's last event.
  std::function<int32_t()> journal_last_id;
  // The next event for the groups after the cursor, only events to
  // broadcast, no older than max_age seconds (0: any age); false when none.
  std::function<bool(const TAttribSet& groups, int32_t after_id, int32_t max_age,
                     JrnlEvent& out)>
      next_event_for_groups;

  // ---- Alarm agents
  // The class of a diffusion argument's Agent property (an alias to an
  // alarm agent); without it the property is not declared.
  const TNodClass* agent_alias_class = nullptr;
  // The Agent property leads (through aliases) to an enabled alarm agent.
  std::function<bool(TNod* agent_property)> agent_enabled;
  // The users folder is going away.
  std::function<void()> users_folder_gone;

  // ---- Web sessions
  std::function<TNod*(TNodUser* user)> open_session;
  std::function<void(TNodUser* user)> kill_sessions;
  // Takes the action log of a session that ended (appended to the record of
  // the day); the log is freed afterwards.
  std::function<void(TNodUser* user, TBuffer& log)> session_log_ended;

  // ---- Key database: the 84-byte record written through UserData.
  std::function<void(TNodUser* user, const uint8_t* record, uint32_t size)> key_record;

  // ---- Operator terminals
  // The class of the terminal node "VARAVA2"; without it none is made.
  const TNodClass* terminal_class = nullptr;
  // Gives a terminal node made from an older terminal code its code.
  std::function<void(TNod* terminal, int32_t code)> terminal_code;
};

TUserHooks& UserHooks();
