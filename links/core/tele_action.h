// The queued remote-management actions of the alarm dial-out, as the link
// layer sees them. A session whose link was asked for by such an action
// carries the action's id in its record (ActionId); the session finds the
// action through the telegestion folder's lookup, which the dial-out layer
// installs when it starts. Without that layer no action is ever found.
//
// An action found this way is valid for the current event only: callers
// use it and drop it, never keep it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TNod;

class TATAction {
 public:
  virtual ~TATAction() = default;
  // The action's route text, answered to a peer as the station identity.
  virtual std::string RouteText() const { return {}; }

  uint32_t Id = 0;
  uint8_t Kind = 0;
  TNod* Addressee = nullptr;  // whom the action is for (a user, an agent ...)
  TNod* Target = nullptr;     // the station node the action calls
};

// The tele-assistance action: the station it calls is where a session
// starts looking for the nodes it serves.
class TATActionTeleSecours : public TATAction {};

// TNodFolderTelegestion.FindAction: the queued action of that id; nil when
// none. Installed by the dial-out layer; nil removes it.
using TFindActionHook = std::function<TATAction*(uint32_t id)>;
void SetFindActionHook(TFindActionHook hook);
// Nil for id 0, without the hook or when the folder has no such action.
TATAction* FindTeleAction(uint32_t id);
