// TNodAgentTelegestion: the base of every remote-management agent, a node
// under the telegestion folder (tele_folder.h) that serves recipients
// (users, remote sites) and queues one action (TATAction,
// links/core/tele_action.h) per recipient that needs one.
//
// Its Boolean value says whether it is enabled; only an enabled agent runs
// (Dispatch, on the scheduler's passes) and only an enabled agent's actions
// are executed by the folder. Disabling it leaves its actions queued: they
// wait until they expire.
//
// Settings, in seconds, clamped when written: DelayOk 10..2419200 (how long
// a confirmed action stays shown), DelayError 10..2419200 (a failed one),
// DelayTenta 10..604800 (pause before the next attempt), MaxTenta
// 1..1000000 (attempts in all), DelayDisabled 10..DelayError (how long a
// recipient is not served again after a failure), DelayWDExch 0..120
// (settling time after a confirmed exchange). Each action copies them when
// it is made.
//
// Abort (2) and Reset (3) are linked Booleans: rising to true, Abort fails
// every action of the agent with 17 (they stay shown until they expire),
// Reset frees them all.
//
// ModemSet (10), an alias to a node set, names the modems an action may
// use; only the product of type 4 has it (see kProductTypeModemSets).
//
// Recipients are bound through TNodAliasTeleAgent aliases that point at the
// agent: the agent finds them among its own subscribers, and the recipient
// is the alias's nearest ancestor of the agent's recipient class.
//
// Names: agents are made by the folder (TNodFolderTelegestion::NewAgent) as
// T001 .. T999.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "links/core/tele_action.h"
#include "tree/core/prop_table.h"
#include "tree/values/links.h"

class THTMLBuffer;
class TNodSet;

// Property indexes of the agents.
enum : int32_t {
  kAgentPropTitle = 1,
  kAgentPropAbort = 2,
  kAgentPropReset = 3,
  kAgentPropDelayOk = 4,
  kAgentPropDelayError = 5,
  kAgentPropDelayTenta = 6,
  kAgentPropMaxTenta = 7,
  kAgentPropDelayDisabled = 8,
  kAgentPropDelayWDExch = 9,
  kAgentPropModemSet = 10,
};

// Run states (RunState), the fields of "Stop|Start|Run".
enum : uint8_t { kAgentStopped = 0, kAgentStarted = 1, kAgentRunning = 2 };

// Agent tabs.
enum : int32_t { kAgentTabParameters = 0, kAgentTabRecipients = 1, kAgentTabActions = 2 };

inline constexpr size_t kAgentTitleMax = 63;
// The product type whose agents choose their modems in a set (property
// 10); no other product declares it.
inline constexpr uint8_t kProductTypeModemSets = 4;

// The alias through which a recipient-side node (a user's diffusion entry,
// a remote site) names its agent.
class TNodAliasTeleAgent : public TNodAlias {
  BRIXY_NOD_CLASS(TNodAliasTeleAgent)

 protected:
  TNodAliasTeleAgent() = default;
};

class TNodAgentTelegestion : public TNodTeleAgent {
  BRIXY_NOD_CLASS(TNodAgentTelegestion)

 public:
  void Action(int action) override;
  // The title when not empty, else the node name.
  std::string GetCaption() const override;
  TNod* CaptionNode() const override { return PropertyNode(kAgentPropTitle); }
  bool IsIdle() const override { return !Enabled(); }
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;

  // ---- What subclasses give -----------------------------------------------

  // One matching step: looks at recipients and queues actions.
  virtual void Dispatch() {}
  // Tabs after the standard ones.
  virtual void HtmlTabs(THTMLBuffer& page) { (void)page; }
  // A command the page posted (genuine, by a user who may change the agent).
  virtual void HandleAction(THTMLBuffer& page, uint8_t code) {
    (void)page;
    (void)code;
  }
  // The section of the current tab.
  virtual void HtmlPageSection(THTMLBuffer& page);
  // Rows of its own inside the "Limits" frame.
  virtual void HtmlSettingsSection(THTMLBuffer& page) { (void)page; }
  // Written before the form.
  virtual void HtmlExtraSection(THTMLBuffer& page) { (void)page; }
  // The kinds (protocol numbers, bit n = kind n) the agent serves.
  virtual uint64_t KindSet() const { return 0; }

  // ---- Questions ----------------------------------------------------------

  // False while the queue holds an action of this agent for the recipient
  // that is still pending (state below 4), or that failed and whose
  // inhibition runs.
  bool CanQueueFor(const TNod* recipient) const;
  // 0 disabled, 2 when it has queued actions, else 1.
  uint8_t RunState() const;
  // The agent's result code is neither 0 (Ok) nor 2 (Wait).
  bool InError() const { return Flag() != 0 && Flag() != 2; }
  // The run state's text, and " (" result text ")" while in error.
  std::string StateCaption() const;
  int32_t ActionCount() const;
  // The alias subscribers that lie under a node of the class.
  int32_t CountRecipients(const TNodClass& cls);
  // For each alias subscriber, its nearest ancestor of the recipient class.
  std::vector<TNod*> Recipients();
  // The set property 10 resolves to; nil when the property is missing,
  // empty or not a set.
  TNodSet* ModemSet() const;

  const std::string& Title() const { return title_; }
  const TNodClass& RecipientClass() const { return *recipient_class_; }
  uint32_t RecipientCaptionId() const { return recipient_caption_; }
  uint32_t PagePicture() const { return page_picture_; }

 protected:
  TNodAgentTelegestion() = default;
  // Set by subclasses in their create action.
  const TNodClass* recipient_class_ = &TNod::StaticClass();
  uint32_t recipient_caption_ = 0;
  uint32_t page_picture_ = 0;

 private:
  // The settings live in the base, where the actions read them.
  static int32_t& DelayOkOf(TNodAgentTelegestion& a) { return a.delays_.DelayOk; }
  static int32_t& DelayErrorOf(TNodAgentTelegestion& a) { return a.delays_.DelayError; }
  static int32_t& DelayTentaOf(TNodAgentTelegestion& a) { return a.delays_.DelayTenta; }
  static int32_t& MaxTentaOf(TNodAgentTelegestion& a) { return a.delays_.MaxTenta; }
  static int32_t& DelayDisabledOf(TNodAgentTelegestion& a) { return a.delays_.DelayDisabled; }
  static int32_t& DelayWDExchOf(TNodAgentTelegestion& a) { return a.delays_.DelayWDExch; }
  static bool WriteDelayDisabled(TNodAgentTelegestion& agent, int32_t index, const TVODRecord& rec);
  void ClampDelayDisabled();

  std::string title_;
  bool abort_seen_ = false;
  bool reset_seen_ = false;

  static const TPropTable<TNodAgentTelegestion>& Props();
};
