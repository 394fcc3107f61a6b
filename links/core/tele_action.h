// The queued remote-management actions of the alarm dial-out, as the link
// layer sees them. A session whose link was asked for by such an action
// carries the action's id in its record (ActionId); the session finds the
// action through the station's telegestion folder, whose class the dial-out
// layer derives from TNodTeleActionFolder. Without that layer there is no
// such folder and no action is ever found.
//
// An action found this way is valid for the current event only: callers
// use it and drop it, never keep it.
#pragma once

#include <cstdint>
#include <string>

#include "tree/core/node.h"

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

// The telegestion folder as the link layer sees it. The first one made is
// the station's until it is released.
class TNodTeleActionFolder : public TNodFolder {
  BRIXY_NOD_CLASS(TNodTeleActionFolder)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  // The queued action of that id; nil when none.
  virtual TATAction* FindAction(uint32_t id) = 0;

 protected:
  TNodTeleActionFolder() = default;
};

// Nil for id 0, without an action folder, or when the folder has no such
// action.
TATAction* FindTeleAction(uint32_t id);
