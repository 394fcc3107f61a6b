// TUserAgents: what the users ask of the alarm agents.
//
// Contract. The alarm agents register one implementation at start
// (SetUserAgents); UserAgents() is nil while none is registered, and then a
// diffusion argument declares no Agent property, no argument is usable and
// nobody is told that the users folder goes.
// - AgentPropertyClass: the class of a diffusion argument's Agent property
//   (an alias to an alarm agent);
// - AgentEnabled: the Agent property (of that class) leads, through
//   aliases, to an enabled alarm agent;
// - UsersFolderGone: the users folder is going away.
#pragma once

class TNod;
class TNodClass;

class TUserAgents {
 public:
  virtual ~TUserAgents() = default;
  virtual const TNodClass& AgentPropertyClass() = 0;
  virtual bool AgentEnabled(TNod* agent_property) = 0;
  virtual void UsersFolderGone() = 0;
};

void SetUserAgents(TUserAgents* agents);
TUserAgents* UserAgents();
