// The actions that place a modem call.
//
// TATActionTeleModem finds a free modem line: it walks the two places
// modems live (the hardware node's children, then the resource folder's
// subtree, or the other way round: the telegestion folder remembers which
// one last gave a modem) and takes the first line that is ready, has a
// data connection, lies in the agent's modem set when the agent has one,
// and is held by no other action.
//
// TATActionTeleAlarmData runs the call, one step per execute:
//   step 0  search: fill the call request (no number: fails with 8), find a
//           modem; none for 60 s fails with 21 (a new search follows without
//           counting an attempt), else one more look a second later. A found
//           modem is held (the action subscribes to it: that is how other
//           actions see it is taken) and its data connection is started with
//           the request.
//   step 1  calling: the established call moves on to step 2 (CallEvent 1);
//           a connection that stopped or failed fails with 9.
//   step 2  connected: CallEvent 2 on each execute, CallEvent 0 when the
//           line drops.
//   step 3  finished: the action waits for its expiry.
// Entering a pause, a confirmation or a failure releases the modem on the
// next execute (it hangs up with the action's result code).
//
// The protocol that runs over the call finds the action by the id in the
// request and reports through progress mark 0; the action never calls it.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/lib/link_params.h"
#include "links/core/tele_action.h"

class TNodClass;
class TNodSet;

// Call steps.
enum : uint8_t { kCallSearch = 0, kCallDialling = 1, kCallConnected = 2, kCallFinished = 3 };
// CallEvent kinds.
enum : uint8_t { kCallEventEnded = 0, kCallEventConnected = 1, kCallEventTick = 2 };

inline constexpr int32_t kModemSearchSecs = 60;
// The longest an attempt may dial before it counts as not connected (a
// modem gives up an unanswered call well before: S7 is 50 s at most on
// common modems).
inline constexpr int32_t kDialLimitSecs = 120;
// The request kind of a data call started by an action.
inline constexpr int32_t kCallRequestKind = 10;

class TATActionTeleModem : public TATAction {
 public:
  using TATAction::TATAction;

  // Whether this line may be taken: it is ready, has a data connection,
  // belongs to the set when there is one, and no action holds it.
  virtual bool AcceptsModem(TNod* modem, const TNodSet* set);
  // Whether a modem of the class is searched at all.
  virtual bool NeedsModem(const TNodClass& cls) {
    (void)cls;
    return true;
  }
  // The first line of the class that AcceptsModem takes; nil when none.
  TNod* FindModem(const TNodClass& cls);
  // The set the agent chooses its modems in; nil when none.
  virtual const TNodSet* ModemSet() const;

  // The action holding the line; nil when none.
  static TATAction* HolderOf(const TNod& modem);
};

class TATActionTeleAlarmData : public TATActionTeleModem {
 public:
  using TATActionTeleModem::TATActionTeleModem;
  ~TATActionTeleAlarmData() override;

  void StateChanged() override;
  void Execute() override;
  // By call step: the search (or the pause), the number called, the
  // communication, or the result's text.
  std::string StatusText() const override;

  // ---- What subclasses give -------------------------------------------------
  // Fills the request; the base leaves it empty (no number: fails with 8).
  virtual void FillCallRequest(TCnxRequest& request) { ClearCnxRequest(request); }
  virtual void CallEvent(uint8_t kind) { (void)kind; }
  // The last check before a found modem is taken.
  virtual bool CanCall() { return true; }

  uint8_t CallStep() const { return call_step_; }
  TNod* Modem() const { return modem_; }
  bool CallConnected() const { return connected_ != 0; }
  const TCnxRequest& Request() const { return request_; }

 protected:
  // Stops holding the modem (no hang-up).
  void DropModem();

 private:
  void Search();
  void FollowDialling();
  void FollowCall();
  void Hold(TNod* modem);
  void ModemHeard(TNod* node, int notice);

  int32_t search_until_ = 0;
  uint8_t call_step_ = kCallSearch;
  TNod* modem_ = nullptr;
  const TNodClass* wanted_class_ = nullptr;
  uint8_t connected_ = 0;
  // When this attempt's dialling began (uptime seconds).
  int32_t dial_since_ = 0;
  TCnxRequest request_;
  uint8_t release_pending_ = 0;
};
