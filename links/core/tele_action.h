// The queued remote-management actions of the alarm dial-out, the one queue
// that holds them, and the agent that makes them, as far as the link layer
// and every action share them.
//
// A session whose link was asked for by such an action carries the action's
// id in its record (ActionId); the session finds the action through the
// station's telegestion folder, whose class the dial-out layer derives from
// TNodTeleActionFolder. Without that layer there is no such folder and no
// action is ever found.
//
// Lifetime. The folder owns every queued action (QueueTeleAction hands it
// over) and is the only one that frees one: on expiry, when its agent or
// its recipient went away, on a page's delete, or when the folder goes. An
// action found by id is valid for the current event only: callers use it
// and drop it, never keep it. An action keeps no pointer to a node that may
// go without telling it: it subscribes to its recipient, its recipient's
// entry and its target, and the agent tells the folder when it goes
// (AgentGone), so each pointer becomes nil instead of dangling.
//
// Clocks. Every delay, retry, expiry and inhibition counts on the uptime
// (UptimeSecs: monotonic, unmoved by a clock setting); the creation and
// status dates are local time, for showing only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kernel/host/result_codes.h"
#include "tree/core/node.h"
#include "tree/values/variables.h"

class TATAction;
class TNodPropUserDiffArg;

// Action states.
enum : uint8_t {
  kActionWaitCall = 0,
  kActionWaitRetry = 1,
  kActionInit = 2,
  kActionTransmitted = 3,
  kActionConfirmed = 4,
  kActionError = 5,
};

// Progress mark values, and the marks the status texts name.
enum : uint8_t {
  kMarkNone = 0,
  kMarkAsked = 1,
  kMarkInProgress = 2,
  kMarkDone = 3,
  kMarkFailed = 4,
};
inline constexpr int kActionMarkCount = 15;
inline constexpr int kMarkLog = 0;  // the session's own progress
inline constexpr int kMarkHistorical = 2;
inline constexpr int kMarkStatus = 4;

// A new action is freed an hour after its creation unless a step keeps it.
inline constexpr int32_t kActionFirstLifeSecs = 3600;
// A retry keeps the action this much beyond the pause.
inline constexpr int32_t kActionRetryLifeSecs = 86400;

// Result codes after which a new attempt may be made.
bool IsRetryableResult(uint8_t code);

// The settings an agent hands to each new action (seconds; MaxTenta counts
// attempts in all).
struct TTeleAgentDelays {
  int32_t DelayOk = 60;
  int32_t DelayError = 3600;
  int32_t DelayTenta = 60;
  int32_t MaxTenta = 3;
  int32_t DelayDisabled = 600;
  int32_t DelayWDExch = 2;
};

// The agent as its actions see it: its Boolean value says whether it is
// enabled. The dial-out layer's agent base derives from it.
class TNodTeleAgent : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodTeleAgent)

 public:
  void Action(int action) override;
  // Told of every state change of one of its actions.
  virtual void ActionStateChanged(TATAction& action, uint8_t state) {
    (void)action;
    (void)state;
  }
  // Stores the agent's result code.
  virtual void SetFlag(uint8_t code) { flag_ = code; }
  uint8_t Flag() const { return flag_; }
  bool Enabled() const { return Value(); }
  const TTeleAgentDelays& Delays() const { return delays_; }

 protected:
  TNodTeleAgent() = default;
  TTeleAgentDelays delays_;

 private:
  uint8_t flag_ = 0;
};

class TATAction : public TObjQueue {
 public:
  // A loose action, in no queue (what a session is handed in tests).
  TATAction() = default;
  // An action of the agent for the recipient, reporting to the entry (nil
  // for recipients without one); it joins the queue through
  // QueueTeleAction.
  TATAction(TNodTeleAgent* agent, TNodPropUserDiffArg* entry, TNod* recipient);
  ~TATAction() override;

  // ---- What sessions and pages ask -----------------------------------------

  // The action's route text, answered to a peer as the station identity.
  virtual std::string RouteText() const { return {}; }
  // Whether the session on the action's link serves what is bound to the
  // target (its subscribers, as a connection's session does) rather than
  // the target itself: a backup link standing in for a LAN connection.
  virtual bool ServesTargetSubscribers() const { return false; }
  // Whether the far end wants the line kept awake while it has not logged
  // in yet: an alarm receiver on a direct serial line is sent ENQ every 2 s
  // by the VidUZ server until its ACCES.
  virtual bool KeepsLineAwake() const { return false; }
  // "Status:" + state text and, for a result other than 0 (and not while a
  // retry waits), ",  " + result text; the texts come through the folder's
  // text source.
  virtual std::string StatusText() const;

  uint32_t Id = 0;
  uint8_t Kind = 0;
  TNod* Addressee = nullptr;  // whom the action is for (a user, an agent ...)
  TNod* Target = nullptr;     // the station node the action calls

  // ---- Work steps (the subclasses') -----------------------------------------

  // One work step, run by the folder when the action is due.
  virtual void Execute() {}
  // Called after every state change.
  virtual void StateChanged() {}
  // Moves to the next number or route before a new attempt.
  virtual void NextTarget() {}

  // ---- The base operations ----------------------------------------------------

  void SetState(uint8_t state);
  void Start();
  void SetPending();
  void Transmitted();
  void Confirmed();
  // Records a failure: see the retry rule in tele_action.cpp.
  void Fail(uint8_t code, std::string_view text);
  void Fail(TComResult code, std::string_view text) { Fail(uint8_t(code), text); }
  // Prepares the next attempt; false when there is none (the action then
  // failed with 15, or waits for a modem with 21).
  bool Retry();
  bool TriesExhausted() const { return attempts_ >= delays_.MaxTenta; }
  void KeepFor(int32_t secs);
  void RunIn(int32_t secs);
  void ArmWatchdog();
  bool WatchdogElapsed() const;
  void SetMark(int index, uint8_t value);
  uint8_t Mark(int index) const;
  // " (Log!,Status?)": marks 0, 2 and 4 that are set; empty when none.
  std::string MarksText() const;
  void SetEntryStatus(uint8_t code, std::string_view text);
  // The entry's "Param" text; empty without entry.
  std::string EntryParam() const;

  // ---- State ------------------------------------------------------------------

  uint8_t State() const { return state_; }
  uint8_t Result() const { return result_; }
  uint16_t Attempts() const { return attempts_; }
  TNodTeleAgent* Agent() const { return agent_; }
  TNod* Recipient() const { return Addressee; }
  TNodPropUserDiffArg* Entry() const { return entry_; }
  int32_t Created() const { return created_; }
  int32_t StatusDate() const { return status_date_; }
  int32_t NextRun() const { return next_run_; }
  int32_t Expiry() const { return expiry_; }
  int32_t InhibitedUntil() const { return inhibited_until_; }
  const TTeleAgentDelays& Delays() const { return delays_; }
  // The recipient or the agent is gone: the folder frees the action.
  bool Orphaned() const { return agent_ == nullptr || Addressee == nullptr; }

 private:
  friend class TNodTeleActionFolder;

  // Joins the queue: watches its nodes, takes the agent's settings, reports
  // code 1 to the entry and enters state 0.
  void Begin(uint32_t id);
  // Leaves: a pending action fails with 17 (Abort); stops watching.
  void Retire();
  void Watch(TNod* node);
  void Unwatch(TNod* node);
  void Heard(TNod* node, int notice);

  int32_t created_ = 0;
  int32_t watchdog_due_ = 0;
  int32_t watchdog_delay_ = 0;
  int32_t inhibited_until_ = 0;
  int32_t status_date_ = 0;
  uint8_t state_ = kActionConfirmed;
  uint8_t result_ = uint8_t(kComWait);
  TNodTeleAgent* agent_ = nullptr;
  TNodPropUserDiffArg* entry_ = nullptr;
  uint16_t attempts_ = 0;
  int32_t next_run_ = 0;
  int32_t expiry_ = 0;
  TTeleAgentDelays delays_;
  std::array<uint8_t, kActionMarkCount> marks_ = {};
  bool queued_ = false;
};

// The texts of states and results, which the dial-out layer's dictionary
// gives; without it the texts are empty.
class TTeleActionTexts {
 public:
  virtual ~TTeleActionTexts() = default;
  virtual std::string StateText(uint8_t state) = 0;
  virtual std::string ResultText(uint8_t code) = 0;
  virtual std::string StatusLabel() = 0;
};
void SetTeleActionTexts(TTeleActionTexts* texts);
TTeleActionTexts* TeleActionTexts();

// The telegestion folder as the link layer and the actions see it: the one
// queue of actions. The first one made is the station's until it is
// released.
//
// The queue. Actions join at the tail and get ids 1, 2, 3 ... for the life
// of the folder (nothing is saved). RunQueueStep looks at one action per
// call: it frees the action under the cursor when it expired or lost its
// agent or recipient, else runs its Execute when it is due and its agent is
// enabled, then moves the cursor on (to the head after the last). A queue
// of N actions is thus visited once every N + 1 calls.
class TNodTeleActionFolder : public TNodFolder {
  BRIXY_NOD_CLASS(TNodTeleActionFolder)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  // The queued action of that id; nil when none.
  virtual TATAction* FindAction(uint32_t id) { return FindActionById(id); }

  // Takes the action, gives it the next id and queues it at the tail; the
  // id.
  uint32_t AddAction(std::unique_ptr<TATAction> action);
  // Frees the action now; an action whose Execute is running is freed when
  // it returns.
  void FreeAction(TATAction* action);
  TATAction* FindActionById(uint32_t id) const;
  // The first action of the agent (any when nil) for the recipient (any
  // when nil) whose state is in the set (bit n = state n; 0 = any state);
  // nil when both agent and recipient are nil.
  TATAction* FindAction(const TNod* agent, const TNod* recipient, uint32_t states = 0) const;
  // Every matching action fails with 17 (they stay until they expire).
  void AbortActions(const TNod* agent, const TNod* recipient);
  // Every matching action is freed.
  void FreeActions(const TNod* agent, const TNod* recipient);
  // The agent is going: its actions lose it.
  void AgentGone(const TNodTeleAgent* agent);
  int32_t ActionCount(const TNod* agent = nullptr) const;
  TATAction* FirstAction() const { return static_cast<TATAction*>(head_); }
  static TATAction* NextAction(const TATAction* action) {
    return static_cast<TATAction*>(action->Next());
  }
  TATAction* Cursor() const { return cursor_; }
  void RunQueueStep();

  // 0: the next modem search starts among the hardware modems, 1 among the
  // resources' ones.
  uint8_t SearchResources = 0;

 protected:
  TNodTeleActionFolder() = default;
  ~TNodTeleActionFolder() override;

 private:
  void Unlink(TATAction* action);
  void FreeAll();

  TObjQueue* head_ = nullptr;
  TObjQueue* tail_ = nullptr;
  TATAction* cursor_ = nullptr;
  TATAction* running_ = nullptr;
  bool free_running_ = false;
  int32_t last_id_ = 0;
  std::unordered_map<uint32_t, TATAction*> by_id_;
};

// The station's telegestion folder; nil without one.
TNodTeleActionFolder* TeleActionFolder();

// Hands the action to the station's folder; the action while it is queued
// (valid for the current event), nil when there is no folder (the action
// is then freed).
TATAction* QueueTeleAction(std::unique_ptr<TATAction> action);

// Nil for id 0, without an action folder, or when the folder has no such
// action.
TATAction* FindTeleAction(uint32_t id);
