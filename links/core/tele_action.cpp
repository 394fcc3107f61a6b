/*
 * Keeps a queue of actions addressed to recipient nodes and executes at most one of them per call
 * of RunQueueStep. QueueTeleAction hands an action to the folder in the slot, which owns it from
 * then on, gives it an id and calls Begin. Start, Transmitted, Confirmed, Fail and Retry then move
 * its state and result, and some of them also renew its expiry. Actions hold plain pointers to
 * nodes, so they subscribe to the recipient, the entry and the target, while the folder clears a
 * released agent from them. FreeAction retires an action before deleting it.
 */
#include "links/core/tele_action.h"

#include <utility>

#include "kernel/lib/clock.h"
#include "tree/users/user.h"

namespace {

TNodTeleActionFolder*& Slot() {
  static TNodTeleActionFolder* folder = nullptr;
  return folder;
}

TTeleActionTexts*& Texts() {
  static TTeleActionTexts* texts = nullptr;
  return texts;
}

// Result codes at or above this are no codes of the shared type: never
// retried.
constexpr uint8_t kResultCodeLimit = 32;

// A null node matches any node, and bit n of states admits state n, with 0 admitting every state.
// Callers turn away two null nodes beforehand, since those would match the whole queue.
bool Matches(const TATAction& a, const TNod* agent, const TNod* recipient, uint32_t states) {
  if (agent != nullptr && a.Agent() != agent) return false;
  if (recipient != nullptr && a.Recipient() != recipient) return false;
  return states == 0 || (states & (1u << a.State())) != 0;
}

}  // namespace

bool IsRetryableResult(uint8_t code) {
  // Tested before the shift below, because shifting a 32-bit value by 32 or more is undefined.
  if (code >= kResultCodeLimit) return false;
  constexpr uint32_t kRetryable = (1u << 5) | (1u << 6) | (1u << 7) | (1u << 9) | (1u << 10) |
                                  (1u << 11) | (1u << 13) | (1u << 14) | (1u << 16) | (1u << 18) |
                                  (1u << 20) | (1u << 21);
  return (kRetryable & (1u << code)) != 0;
}

// Only the pointer is kept, so the object must outlive its use here. With nullptr, StatusText
// gives an empty line.
void SetTeleActionTexts(TTeleActionTexts* texts) {
  Texts() = texts;
}
TTeleActionTexts* TeleActionTexts() {
  return Texts();
}

// ---------------------------------------------------------------------------
// TNodTeleAgent

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodTeleAgent, TNodVarBoolean)

void TNodTeleAgent::Action(int action) {
  // Its actions must not keep a pointer to it once it is gone.
  if (action == kActRelease) {
    if (TNodTeleActionFolder* folder = TeleActionFolder()) folder->AgentGone(this);
  }
  TNodVarBoolean::Action(action);
}

// ---------------------------------------------------------------------------
// TATAction

TATAction::TATAction(TNodTeleAgent* agent, TNodPropUserDiffArg* entry, TNod* recipient)
    : Addressee(recipient), agent_(agent), entry_(entry) {}

TATAction::~TATAction() = default;

void TATAction::Begin(uint32_t id) {
  Id = id;
  queued_ = true;
  created_ = LocalNow();
  status_date_ = created_;
  // A node that cannot be watched (stopped already) counts as gone.
  TNod* const watched[] = {Addressee, entry_, Target};
  // Watching comes before the first write to the entry: an entry that can no longer be watched is
  // cleared here, and SetEntryStatus then skips it.
  for (TNod* node : watched) Watch(node);
  SetEntryStatus(1, {});
  expiry_ = UptimeSecs() + kActionFirstLifeSecs;
  if (agent_ != nullptr) delays_ = agent_->Delays();
  watchdog_delay_ = delays_.DelayWDExch;
  ArmWatchdog();
  // Set directly so that the SetState below sees a change. It returns early when the state is the
  // same, and the agent would then not hear of the new action.
  state_ = kActionConfirmed;
  result_ = uint8_t(kComWait);
  marks_ = {};
  SetState(kActionWaitCall);
}

// A second call does nothing, since queued_ is cleared at the end. An unfinished action fails
// first, while its entry and agent can still be told, and only then lets go of its nodes.
void TATAction::Retire() {
  if (!queued_) return;
  if (state_ < kActionConfirmed) Fail(kComAbort, {});
  Unwatch(Addressee);
  Unwatch(entry_);
  Unwatch(Target);
  queued_ = false;
}

// One node may be both recipient and target. The second Subscribe is then refused, and only the
// search through the subscribers, numbered from 1, tells this case from a node that takes no
// subscription.
void TATAction::Watch(TNod* node) {
  if (node == nullptr) return;
  const TMethode m = NodNoticeMethod<&TATAction::Heard>(this);
  if (node->Subscribe(m)) return;
  // Subscribe refuses a method it already holds: then the node is watched.
  for (int32_t i = 1; i <= node->SubscriberCount(); ++i) {
    const TMethode held = node->SubscriberAt(i);
    if (held.code == m.code && held.data == m.data) return;
  }
  Heard(node, kNoticeUnsubscribed);
}

void TATAction::Unwatch(TNod* node) {
  if (node == nullptr) return;
  // The notice of the unsubscription clears every role the node plays.
  if (!node->Unsubscribe(NodNoticeMethod<&TATAction::Heard>(this)))
    Heard(node, kNoticeUnsubscribed);
}

void TATAction::Heard(TNod* node, int notice) {
  if (notice != kNoticeUnsubscribed || node == nullptr) return;
  // These are separate tests, not else branches, because one node can fill several roles and each
  // pointer to it must go.
  if (Addressee == node) Addressee = nullptr;
  if (static_cast<TNod*>(entry_) == node) entry_ = nullptr;
  if (Target == node) Target = nullptr;
}

// The agent is told before the date is renewed and before StateChanged runs. Setting the state it
// already has does none of this.
void TATAction::SetState(uint8_t state) {
  if (state == state_) return;
  state_ = state;
  if (agent_ != nullptr) agent_->ActionStateChanged(*this, state);
  status_date_ = LocalNow();
  StateChanged();
}

void TATAction::Start() {
  result_ = uint8_t(kComOk);
  SetState(kActionInit);
}

void TATAction::SetPending() {
  result_ = uint8_t(kComWait);
}

// The expiry stays as it was, unlike in Confirmed, which starts a new life of DelayOk seconds.
void TATAction::Transmitted() {
  result_ = uint8_t(kComOk);
  SetEntryStatus(0, {});
  SetState(kActionTransmitted);
}

void TATAction::Confirmed() {
  result_ = uint8_t(kComOk);
  SetEntryStatus(0, {});
  KeepFor(delays_.DelayOk);
  SetState(kActionConfirmed);
}

// The retry rule. The failure is kept for DelayError and inhibits the
// recipient for DelayDisabled. Only a failure that no new attempt can mend
// is reported to the recipient's entry. While attempts remain the shown
// result becomes 13, whatever the code (also a refused address, 8): the
// subclass's Execute takes 13 as "retry" and calls Retry, which ends with
// 15 after the last attempt. 21 (no modem) stays, as waiting for a modem
// counts no attempt.
void TATAction::Fail(uint8_t code, std::string_view text) {
  result_ = code;
  // Must come before the next line, as KeepFor resets the inhibition to 0.
  KeepFor(delays_.DelayError);
  inhibited_until_ = UptimeSecs() + delays_.DelayDisabled;
  if (!IsRetryableResult(code)) SetEntryStatus(code, text);
  // The agent and StateChanged run inside this call and still read the real code; the 13 replaces
  // it only afterwards.
  SetState(kActionError);
  if (attempts_ < delays_.MaxTenta && code != uint8_t(kComNoModem)) {
    result_ = uint8_t(kComTimeOut);
  }
}

// True means that a new attempt is scheduled. False covers both the end of the attempts and the
// wait for a modem, which goes back to kActionWaitCall uncounted. With MaxTenta 3 and a count of
// 0, the first two calls schedule attempts and the third raises the count to 3 and fails with
// kComEndTenta. That code is not retryable, so the entry receives it.
bool TATAction::Retry() {
  if (TriesExhausted()) {
    Fail(kComEndTenta, {});
    return false;
  }
  if (result_ == uint8_t(kComNoModem)) {
    SetState(kActionWaitCall);
    return false;
  }
  ++attempts_;
  if (attempts_ < delays_.MaxTenta) {
    NextTarget();
    result_ = uint8_t(kComWait);
    // The expiry must lie beyond the retry delay, because RunQueueStep frees an expired action
    // before it looks at its run time.
    KeepFor(delays_.DelayTenta + kActionRetryLifeSecs);
    RunIn(delays_.DelayTenta);
    SetState(kActionWaitRetry);
    return true;
  }
  Fail(kComEndTenta, {});
  return false;
}

void TATAction::KeepFor(int32_t secs) {
  expiry_ = UptimeSecs() + secs;
  inhibited_until_ = 0;
}

void TATAction::RunIn(int32_t secs) {
  next_run_ = UptimeSecs() + secs;
}

void TATAction::ArmWatchdog() {
  watchdog_due_ = UptimeSecs() + watchdog_delay_;
}

bool TATAction::WatchdogElapsed() const {
  return UptimeSecs() >= watchdog_due_;
}

void TATAction::SetMark(int index, uint8_t value) {
  if (index >= 0 && index < kActionMarkCount) marks_[size_t(index)] = value;
}

uint8_t TATAction::Mark(int index) const {
  return index >= 0 && index < kActionMarkCount ? marks_[size_t(index)] : uint8_t{0};
}

// Gives the marks as a suffix with its own leading space, in the order of the labels. Log asked
// and Status failed give " (Log?,#Status#)"; an item without one of the four marks is left out.
std::string TATAction::MarksText() const {
  // The labels are part of the status line's notation, the same in every
  // language.
  static constexpr std::pair<int, std::string_view> kLabels[] = {
      {kMarkLog, "Log"}, {kMarkHistorical, "Historical"}, {kMarkStatus, "Status"}};
  std::string items;
  for (const auto& [index, label] : kLabels) {
    std::string item;
    switch (Mark(index)) {
      case kMarkAsked:
        item = std::string(label) + "?";
        break;
      case kMarkInProgress:
        item = std::string(label) + "...";
        break;
      case kMarkDone:
        item = std::string(label) + "!";
        break;
      case kMarkFailed:
        item = "#" + std::string(label) + "#";
        break;
      default:
        continue;
    }
    if (!items.empty()) items += ",";
    items += item;
  }
  return items.empty() ? std::string() : " (" + items + ")";
}

void TATAction::SetEntryStatus(uint8_t code, std::string_view text) {
  if (entry_ != nullptr) entry_->SetResult(code, text);
}

std::string TATAction::EntryParam() const {
  if (entry_ == nullptr) return {};
  TNod* param = entry_->PropertyNode(2);
  return param != nullptr ? param->AsText() : std::string();
}

std::string TATAction::StatusText() const {
  TTeleActionTexts* texts = TeleActionTexts();
  if (texts == nullptr) return {};
  std::string line = texts->StatusLabel() + ":" + texts->StateText(state_);
  // While a retry waits its result (2) says nothing the state does not.
  if (result_ != 0 && state_ != kActionWaitRetry) line += ",  " + texts->ResultText(result_);
  return line.substr(0, 255);
}

// ---------------------------------------------------------------------------
// TNodTeleActionFolder

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodTeleActionFolder, TNodFolder)

void TNodTeleActionFolder::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtNone, 0);
}

TNodTeleActionFolder::~TNodTeleActionFolder() {
  FreeAll();
}

void TNodTeleActionFolder::Action(int action) {
  TNodFolder::Action(action);
  if (action == kActCreate && Slot() == nullptr) Slot() = this;
  if (action == kActRelease) {
    // The actions are freed while the slot still names this folder, so code called as they fail
    // can still reach it.
    FreeAll();
    if (Slot() == this) Slot() = nullptr;
  }
}

uint32_t TNodTeleActionFolder::AddAction(std::unique_ptr<TATAction> action) {
  if (!action) return 0;
  TATAction* a = action.release();
  head_ = a->Link(head_, true);
  // Ids run 1, 2, 3 ... and never come back within a run.
  if (last_id_ == INT32_MAX) last_id_ = 0;
  const uint32_t id = uint32_t(++last_id_);
  // Entered before Begin, so that the agent, told of the first state from there, can already find
  // the action by its id.
  by_id_[id] = a;
  a->Begin(id);
  return id;
}

void TNodTeleActionFolder::Unlink(TATAction* action) {
  // The successor is read while the links still stand; the cursor must not be left on an action
  // about to be deleted.
  if (cursor_ == action) cursor_ = NextAction(action);
  head_ = action->Unlink(head_);
  by_id_.erase(action->Id);
}

void TNodTeleActionFolder::FreeAction(TATAction* action) {
  if (action == nullptr) return;
  // Its own step is on the stack: it goes when the step returns.
  if (action == running_) {
    free_running_ = true;
    return;
  }
  // Retire may call the agent and the entry, so it runs while the action is still linked and can
  // be found by id.
  action->Retire();
  Unlink(action);
  delete action;
}

void TNodTeleActionFolder::FreeAll() {
  // Without this, FreeAction would only put off the running action, which would stay first in the
  // list and keep the loop below from ending.
  running_ = nullptr;
  while (TATAction* a = FirstAction()) FreeAction(a);
  cursor_ = nullptr;
}

TATAction* TNodTeleActionFolder::FindActionById(uint32_t id) const {
  if (id == 0) return nullptr;
  auto it = by_id_.find(id);
  return it != by_id_.end() ? it->second : nullptr;
}

TATAction* TNodTeleActionFolder::FindAction(const TNod* agent, const TNod* recipient,
                                            uint32_t states) const {
  // Without a node to look for, the answer is none rather than the first action in the queue.
  if (agent == nullptr && recipient == nullptr) return nullptr;
  for (TATAction* a = FirstAction(); a != nullptr; a = NextAction(a)) {
    if (Matches(*a, agent, recipient, states)) return a;
  }
  return nullptr;
}

void TNodTeleActionFolder::AbortActions(const TNod* agent, const TNod* recipient) {
  if (agent == nullptr && recipient == nullptr) return;
  for (TATAction* a = FirstAction(); a != nullptr; a = NextAction(a)) {
    // The action stays in the queue, as a failed one, until its expiry.
    if (Matches(*a, agent, recipient, 0)) a->Fail(kComAbort, {});
  }
}

void TNodTeleActionFolder::FreeActions(const TNod* agent, const TNod* recipient) {
  if (agent == nullptr && recipient == nullptr) return;
  for (TATAction* a = FirstAction(); a != nullptr;) {
    // Read before FreeAction, which may delete the action and its links.
    TATAction* next = NextAction(a);
    if (Matches(*a, agent, recipient, 0)) FreeAction(a);
    a = next;
  }
}

// The actions stay queued, but RunQueueStep executes none without an agent.
void TNodTeleActionFolder::AgentGone(const TNodTeleAgent* agent) {
  for (TATAction* a = FirstAction(); a != nullptr; a = NextAction(a)) {
    if (a->agent_ == agent) a->agent_ = nullptr;
  }
}

int32_t TNodTeleActionFolder::ActionCount(const TNod* agent) const {
  int32_t n = 0;
  for (TATAction* a = FirstAction(); a != nullptr; a = NextAction(a)) {
    if (agent == nullptr || a->Agent() == agent) ++n;
  }
  return n;
}

// Handles the action under the cursor and moves on. A null cursor only makes the call go back to
// the first action, so a round over three actions that stay queued takes four calls.
void TNodTeleActionFolder::RunQueueStep() {
  const int32_t now = UptimeSecs();
  // The comparison is strict: an action with expiry 130 still lives at 130 and is freed at 131.
  if (cursor_ != nullptr && (cursor_->Expiry() < now || cursor_->Orphaned())) {
    FreeAction(cursor_);  // the cursor moves to its successor
  }
  // The cursor is read again because it may have moved: when A has expired, B can run in the same
  // call. An action that is not due, or whose agent is missing or disabled, is passed over and
  // stays queued.
  if (TATAction* a = cursor_;
      a != nullptr && now >= a->NextRun() && a->Agent() != nullptr && a->Agent()->Enabled()) {
    // While this is set, FreeAction on this action only raises free_running_, so the pointer is
    // still valid after Execute when the flag is read.
    running_ = a;
    free_running_ = false;
    a->Execute();
    running_ = nullptr;
    if (free_running_) {
      free_running_ = false;
      FreeAction(a);
    }
  }
  cursor_ = cursor_ != nullptr ? NextAction(cursor_) : FirstAction();
}

// ---------------------------------------------------------------------------

TNodTeleActionFolder* TeleActionFolder() {
  return Slot();
}

TATAction* QueueTeleAction(std::unique_ptr<TATAction> action) {
  TNodTeleActionFolder* folder = Slot();
  // On this path the action is destroyed with the parameter. Otherwise the folder owns it, and the
  // pointer returned is valid only until the folder frees it.
  if (folder == nullptr || !action) return nullptr;
  return folder->FindActionById(folder->AddAction(std::move(action)));
}

TATAction* FindTeleAction(uint32_t id) {
  if (id == 0 || Slot() == nullptr) return nullptr;
  return Slot()->FindAction(id);
}
