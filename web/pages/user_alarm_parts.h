// TUserAlarmParts: the alarm layer's parts of the user page: the user's
// queued alarm actions (tab 3, 10 rows) and the agent drop-down of a
// diffusion argument.
//
// Contract. The alarm layer registers one implementation at start
// (SetUserAlarmParts); UserAlarmParts() is nil while none is registered,
// and tab 3 then stays empty and the drop-down offers "---" and the agent
// bound.
// - WriteActionsTab: writes tab 3 of the user;
// - WriteAgentSelect: writes the drop-down of the alarm agents of the
//   telegestion folder, the field named by the Agent property's path;
//   answers whether the chosen agent takes a parameter (the Param field
//   follows).
#pragma once

class THTMLBuffer;
class TNod;
class TNodUser;

class TUserAlarmParts {
 public:
  virtual ~TUserAlarmParts() = default;
  virtual void WriteActionsTab(THTMLBuffer& page, TNodUser& user, bool editable) = 0;
  virtual bool WriteAgentSelect(THTMLBuffer& page, TNod& agent, bool editable) = 0;
};

void SetUserAlarmParts(TUserAlarmParts* parts);
TUserAlarmParts* UserAlarmParts();
