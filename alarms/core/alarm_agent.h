// TNodAgentTeleAlarm: the base of every alarm dial-out agent, where journal
// events meet their recipients.
//
// The pull model, and no other: nothing pushes events to an agent. Each
// enabled alarm agent runs every 100 ms and serves one recipient entry per
// run: the next alias of its subscribers, whose diffusion entry
// (TNodPropUserDiffArg) must be usable (active, its user enabled, and with
// HoldOnError not in status 8), whose user the agent may queue for
// (CanQueueFor: no pending action of this agent for the user, no failed
// one whose inhibition runs), and whose user has a next event to send
// (TNodUser::NextEventToSend). The subclass then queues the action that
// delivers it (CreateAction). An event leaves the user's stream only when
// the user's cursors are raised past it (TNodUser::RaiseEventCursors): by
// the action that delivered it, or here when it is older than OldOfEvent.
// A failed delivery thus leaves its event pending, and it is offered again
// once DelayDisabled has passed. Each user gets its own action, at most one
// per agent at a time.
//
// The agent keeps its own position in its subscribers: other walks over
// them (the recipients grid) move the node's shared scan cursor.
//
// The event handed to CreateAction and NoEvent is the journal's own record
// (JrnlEvent, tree/journal/jrnl_event.h, whose file layout is the one the
// journal reads and writes): one record type for the station, whatever
// size an older description gives it.
#pragma once

#include <cstdint>

#include "alarms/core/tele_agent.h"

struct JrnlEvent;
class TNodPropUserDiffArg;
class TNodUser;

enum : int32_t { kAlarmPropHoldOnError = 11, kAlarmPropOldOfEvent = 12 };

inline constexpr uint16_t kAlarmDispatchMs = 100;
inline constexpr int32_t kOldOfEventMost = 31536000;

class TNodAgentTeleAlarm : public TNodAgentTelegestion {
  BRIXY_NOD_CLASS(TNodAgentTeleAlarm)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Dispatch() override;
  void HtmlSettingsSection(THTMLBuffer& page) override;

  // Queues the action that delivers the event to the user.
  virtual void CreateAction(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) {
    (void)user;
    (void)entry;
    (void)event;
  }
  // The user may be served but has no event to receive now.
  virtual void NoEvent(TNodUser& user, TNodPropUserDiffArg& entry, const JrnlEvent& event) {
    (void)user;
    (void)entry;
    (void)event;
  }
  // Whether the entry's "Param" is an input of this agent.
  virtual bool UsesParam() const { return false; }

  bool HoldOnError() const { return hold_on_error_; }
  int32_t OldOfEvent() const { return old_of_event_; }

 protected:
  TNodAgentTeleAlarm() = default;

 private:
  // One recipient entry; step 2 to 7 of the dispatch.
  void ServeNextEntry();

  bool hold_on_error_ = true;
  int32_t old_of_event_ = 0;
  int32_t scan_position_ = 0;

  static const TPropTable<TNodAgentTeleAlarm>& Props();
};
