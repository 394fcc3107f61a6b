/*
 * Finds a free modem line and carries one call over it, as a state machine advanced by Execute.
 * The action's state says whether it waits, runs or has ended, and the call step says how far the
 * running call has come. Holding a line is nothing more than a subscription to its node, which
 * other actions look for before they take it. A change to a pause or an end state only notes that
 * the line must be released; the next Execute hangs up before it does anything else. The folder's
 * SearchResources flag is shared by the actions and steers where the next search begins.
 */
#include "alarms/phone/modem_action.h"

#include "alarms/core/tele_agent.h"
#include "alarms/phone/modem_lines.h"
#include "alarms/phone/phone_texts.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "tree/groups/node_set.h"

namespace {

// The next node of the class after cursor in a depth-first walk of top's
// subtree (top itself excluded); nil after the last.
TNod* NextInSubtree(TNod* top, TNod* cursor, const TNodClass& cls) {
  TNod* node = cursor;
  for (;;) {
    if (node->FirstChild() != nullptr) {
      node = node->FirstChild();
    } else {
      while (node != top && node->NextSibling() == nullptr) node = node->Parent();
      // Climbing back to top means that no branch is left, which also ends the walk at once when
      // top has no children.
      if (node == top) return nullptr;
      node = node->NextSibling();
    }
    if (node->IsA(cls)) return node;
  }
}

}  // namespace

// ---- TATActionTeleModem ---------------------------------------------------------

TATAction* TATActionTeleModem::HolderOf(const TNod& modem) {
  for (int32_t i = 1; i <= modem.SubscriberCount(); ++i) {
    // Relies on the subscriber's data being a TObject pointer; the dynamic cast then passes over
    // subscribers that are not actions.
    auto* owner = static_cast<TObject*>(modem.SubscriberAt(i).data);
    if (auto* action = dynamic_cast<TATAction*>(owner)) return action;
  }
  return nullptr;
}

bool TATActionTeleModem::AcceptsModem(TNod* modem, const TNodSet* set) {
  if (modem == nullptr) return false;
  TModemLines& lines = ModemLines();
  if (!lines.IsReady(*modem) || !lines.HasDataLink(*modem)) return false;
  if (set != nullptr && !set->HasMember(modem)) return false;
  // The asking action's own hold counts as well, so a caller must drop its line before it
  // searches.
  return HolderOf(*modem) == nullptr;
}

const TNodSet* TATActionTeleModem::ModemSet() const {
  auto* agent = dynamic_cast<TNodAgentTelegestion*>(Agent());
  return agent != nullptr ? agent->ModemSet() : nullptr;
}

TNod* TATActionTeleModem::FindModem(const TNodClass& cls) {
  if (!NeedsModem(cls)) return nullptr;
  TModemLines& lines = ModemLines();
  TNod* hardware = lines.HardwareTree();
  TNodTeleActionFolder* folder = TeleActionFolder();
  if (hardware == nullptr || folder == nullptr) return nullptr;
  TNod* resources = lines.ResourceTree();
  const TNodSet* set = ModemSet();
  const uint8_t start_flag = folder->SearchResources;
  uint8_t flag = start_flag;
  // Without a resource tree the search is forced to the hardware node, whatever the folder
  // remembers.
  if (resources == nullptr) flag = 0;
  TNod* first_candidate = nullptr;
  // Each tree once: the walk stops when it meets its very first candidate
  // again, and never goes past three walks.
  for (int walk = 0; walk < 3; ++walk) {
    if (walk > 0) {
      if (resources == nullptr) break;
      flag = flag != 0 ? 0 : 1;
    }
    // Hardware lines are looked for among direct children only, resource lines at any depth.
    TNod* candidate = flag == 0 ? hardware->FirstChildOfClass(cls)
                                : NextInSubtree(resources, resources, cls);
    while (candidate != nullptr) {
      if (first_candidate == nullptr) {
        first_candidate = candidate;
      } else if (candidate == first_candidate) {
        return nullptr;
      }
      if (AcceptsModem(candidate, set)) {
        // Stored only on success, so the next search begins in the tree that gave this line.
        folder->SearchResources = flag;
        return candidate;
      }
      candidate = flag == 0 ? candidate->NextSiblingOfClass(cls)
                            : NextInSubtree(resources, candidate, cls);
    }
    if (walk == 1) break;  // both trees tried
  }
  folder->SearchResources = start_flag;
  return nullptr;
}

// ---- TATActionTeleAlarmData -----------------------------------------------------

TATActionTeleAlarmData::~TATActionTeleAlarmData() { DropModem(); }

void TATActionTeleAlarmData::StateChanged() {
  switch (State()) {
    case kActionWaitCall:
      wanted_class_ = &ModemLines().LineClass();
      call_step_ = kCallSearch;
      break;
    case kActionWaitRetry:
    case kActionConfirmed:
    case kActionError:
      // A retry goes back to the search step, so that the Execute after the pause starts a whole
      // new call; the two end states stay finished.
      call_step_ = State() == kActionWaitRetry ? kCallSearch : kCallFinished;
      release_pending_ = 1;
      RunIn(0);
      break;
    default:
      break;
  }
}

void TATActionTeleAlarmData::Hold(TNod* modem) {
  DropModem();
  if (modem == nullptr) return;
  // When the subscription is refused modem_ stays nil, which Search tests right after.
  if (!modem->Subscribe(NodNoticeMethod<&TATActionTeleAlarmData::ModemHeard>(this))) return;
  modem_ = modem;
}

void TATActionTeleAlarmData::DropModem() {
  if (modem_ == nullptr) return;
  TNod* modem = modem_;
  // Cleared before unsubscribing, so a notice that arrives meanwhile finds no held modem to react
  // to.
  modem_ = nullptr;
  modem->Unsubscribe(NodNoticeMethod<&TATActionTeleAlarmData::ModemHeard>(this));
}

void TATActionTeleAlarmData::ModemHeard(TNod* node, int notice) {
  // The subscription can also end from the node's side. Forgetting the pointer keeps it from being
  // used again, and Execute then fails a call in progress.
  if (notice == kNoticeUnsubscribed && node == modem_) modem_ = nullptr;
}

void TATActionTeleAlarmData::Execute() {
  // Must come first: in a retry pause the code below would start a new search with the old line
  // still held. The pause itself begins only here, after the hang-up, and lasts DelayTenta.
  if (release_pending_ != 0) {
    release_pending_ = 0;
    if (modem_ != nullptr) {
      ModemLines().EndCall(*modem_, Result());
      DropModem();
    }
    if (State() == kActionWaitRetry) RunIn(Delays().DelayTenta);
    return;
  }
  if (State() == kActionWaitCall || State() == kActionWaitRetry) {
    // The deadline is set once for each search, not at each look. A search begun at uptime 100
    // looks again every second and gives up at 160.
    search_until_ = UptimeSecs() + kModemSearchSecs;
    Start();
    return;
  }
  if (State() != kActionInit && State() != kActionTransmitted) return;
  // While dialling or connected the line can vanish or lose its driver; testing it here lets the
  // follow steps use modem_ without a check of their own.
  if ((call_step_ == kCallDialling || call_step_ == kCallConnected) &&
      (modem_ == nullptr || !ModemLines().HasDriver(*modem_))) {
    Fail(kComErrorUnknown, {});
    return;
  }
  switch (call_step_) {
    case kCallSearch:
      Search();
      break;
    case kCallDialling:
      FollowDialling();
      break;
    case kCallConnected:
      FollowCall();
      break;
    default:
      break;
  }
}

void TATActionTeleAlarmData::Search() {
  DropModem();
  // Filled anew for each search, so a retry takes up what FillCallRequest gives at that moment.
  FillCallRequest(request_);
  // No number, or one that is no dial string, is a parameter error.
  if (!IsDialString(request_.Phone)) {
    Fail(kComErrorParam, {});
    return;
  }
  if (wanted_class_ == nullptr) wanted_class_ = &ModemLines().LineClass();
  TNod* modem = FindModem(*wanted_class_);
  // CanCall is asked only once a line is found, and its refusal is treated like a missing modem:
  // look again in a second, until the deadline.
  if (modem == nullptr || !CanCall()) {
    if (UptimeSecs() >= search_until_) {
      Fail(kComNoModem, {});
    } else {
      RunIn(1);
    }
    return;
  }
  Hold(modem);
  TModemLines& lines = ModemLines();
  if (modem_ == nullptr || !lines.HasDataLink(*modem_)) {
    Fail(kComErrorUnknown, {});
    return;
  }
  lines.StartCall(*modem_, request_);
  uint8_t status = 0;
  uint8_t result = 0;
  // Read straight after the start: a status of zero means the call did not get under way, and the
  // line's own result becomes the failure code.
  lines.CallState(*modem_, status, result);
  if (status != 0) {
    call_step_ = kCallDialling;
    connected_ = 0;
    dial_since_ = UptimeSecs();
  } else {
    Fail(result, {});
  }
}

void TATActionTeleAlarmData::FollowDialling() {
  TModemLines& lines = ModemLines();
  // Tested before the time limit, so a line that has connected by the 120th second still counts as
  // connected.
  if (lines.IsConnected(*modem_)) {
    call_step_ = kCallConnected;
    Start();
    CallEvent(kCallEventConnected);
    return;
  }
  // A line that never reports how its dialling ended (a silent modem, a
  // connection still setting up) must not hold the call: an attempt not
  // connected after kDialLimitSecs has failed, whatever the line says.
  if (UptimeSecs() - dial_since_ >= kDialLimitSecs) {
    Fail(kComNoConnexion, {});
    return;
  }
  uint8_t status = 0;
  uint8_t result = 0;
  if (lines.CallState(*modem_, status, result) && (result == 0 || result == 2) && status != 0)
    return;  // still being set up
  Fail(kComNoConnexion, {});
}

void TATActionTeleAlarmData::FollowCall() {
  connected_ = 1;
  // The tick goes out before the line is tested, so a verdict already reported counts even if the
  // line has dropped since. If the tick settles the action, the return below keeps the ended event
  // from reaching it.
  CallEvent(kCallEventTick);
  if (State() != kActionInit && State() != kActionTransmitted) return;
  // Tested again because the event just sent may have led to the line being given up.
  if (modem_ == nullptr) {
    Fail(kComErrorUnknown, {});
    return;
  }
  if (!ModemLines().IsConnected(*modem_)) CallEvent(kCallEventEnded);
}

std::string TATActionTeleAlarmData::StatusText() const {
  switch (call_step_) {
    case kCallSearch:
      // The retry pause shares the search step, so only the state tells the two apart.
      return std::string(GetLangText(State() == kActionWaitRetry ? kTextPhoneWaitRetry
                                                                 : kTextPhoneModemSearch)) +
             "...";
    case kCallDialling:
      return std::string(GetLangText(kTextPhoneCallThe)) + " " + request_.Phone + "...";
    case kCallConnected:
      return std::string(GetLangText(kTextPhoneCommunication)) + "...";
    default: {
      TTeleActionTexts* texts = TeleActionTexts();
      return texts != nullptr ? texts->ResultText(Result()) : std::string();
    }
  }
}
