// TNodUser: a user account under the users folder (TNodFolderUser), and its
// properties: the access level (TNodPropUserKind) and the diffusion
// arguments (TNodPropUserDiffArg) through which alarms reach the user.
//
// A user's Boolean value says whether the account is enabled. Its login
// identity is unique among the users of its folder (ASCII letters without
// case, trailing blanks ignored). Its rights are the access level (Kind,
// 0 Anonymous .. 4 Administrator) and four group sets (GroupView, GroupCmd,
// GroupJrnl, GroupDiff).
//
// Passwords. A user keeps no clear password: only a salted PBKDF2 hash
// (password_hash.h). PSW is write-only: a read gives the empty text, except
// while the root saves the structure file, which then receives the hash's
// stored text; loading that text gives the hash back. A clear password (an
// older file, a page, the console) is hashed when written; an empty text
// changes nothing, so that a write-only editor left empty keeps the
// password. An account that never got a password has the default one, the
// folder's setting ("." unless set): it follows the setting and is saved as
// the empty text. The system account is the exception that the station needs: its
// password is the station's own credential towards remote stations, so it
// is kept (write-only as well) and saved as it is.
//
// Diffusion. Up to ten arguments DIFF01..DIFF10 (DiffCount of them); one is
// active at a time, chosen by DiffType: 0 a node's small value (Path),
// 1 the weekly planning (DiffPlanning), 2 priority rotation (DiffID moved on
// by sending results).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tree/core/prop_table.h"
#include "tree/users/password_hash.h"
#include "tree/users/rights_set.h"
#include "tree/users/user_levels.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"

class TBuffer;
class TNodFolderUser;
class TNodPropUserDiffArg;
struct JrnlEvent;

// The level's text id (0..4; other levels are clamped).
uint32_t UserLevelTextId(int32_t level);

// Account kinds, fixed per user.
enum : uint8_t {
  kAccountOrdinary = 0,
  kAccountPrincipal = 1,  // "Admin"
  kAccountAnonymous = 2,  // "Anonymous"
  kAccountSystem = 3,     // "SYSTEM": the station's own credentials
};

// Property numbers of TNodUser.
enum : int32_t {
  kUserPropUserData = 1,
  kUserPropIdentity = 2,
  kUserPropPSW = 3,
  kUserPropKind = 4,
  kUserPropMail = 5,
  kUserPropExpert = 6,
  kUserPropAckNoDiff = 8,
  kUserPropLogRecord = 9,
  kUserPropSessionCount = 10,
  kUserPropSessionTL = 11,
  kUserPropCode = 12,
  kUserPropURLPref = 13,
  kUserPropGroupView = 14,
  kUserPropGroupCmd = 15,
  kUserPropGroupJrnl = 16,
  kUserPropGroupDiff = 17,
  kUserPropLastEventId = 18,
  kUserPropLastEventIdTx = 19,
  kUserPropDiffPlanning = 20,
  kUserPropDiffCount = 21,
  kUserPropDiffFirst = 22,  // DIFF01 .. DIFF10 are 22 .. 31
  kUserPropDiffType = 33,
  kUserPropPath = 34,
  kUserPropDiffID = 35,
  kUserPropVarava2Ena = 37,
  kUserPropTerminal = 38,
  kUserPropTruncJrnl = 39,
};

inline constexpr int32_t kUserDiffMax = 10;
inline constexpr size_t kUserIdentityMax = 63;
// Longer passwords are refused (older versions kept 15 characters).
inline constexpr size_t kUserPasswordMax = 63;
inline constexpr size_t kUserMailMax = 63;
inline constexpr int16_t kUserSessionTLMax = 30000;
// The password of every new account until set otherwise (see
// TNodFolderUser::SetDefaultPassword).
inline constexpr std::string_view kUserBuiltInPassword = ".";
// Action log kinds (LogAction).
enum : int { kUserLogCreate = 1, kUserLogDelete = 2, kUserLogModify = 9 };

class TNodUser : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodUser)

 public:
  // Boolean, class id 10, icon 2222830, label "User".
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  uint32_t IconID() const override;
  uint32_t LabelID() const override;
  // The Identity, or the full path when it is empty; 63 characters.
  std::string GetCaption() const override;
  TNod* CaptionNode() const override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void AfterCopy(TNod* from) override;
  void Changed(TNod* node) override;

  // ---- Account -----------------------------------------------------------

  bool Enabled() const { return Value(); }
  const std::string& Identity() const { return identity_; }
  uint8_t Kind() const { return uint8_t(kind_); }
  uint8_t AccountKind() const { return account_kind_; }
  // Only the users folder sets it, on its built-in accounts.
  void SetAccountKind(uint8_t kind) { account_kind_ = kind > kAccountSystem ? 0 : kind; }
  int16_t SessionTL() const { return session_tl_; }
  const std::string& Mail() const { return mail_; }
  bool Expert() const { return expert_; }
  bool TruncJrnl() const { return trunc_jrnl_; }
  // URLPref, or the home page "/" when empty.
  std::string StartURL();
  // The first user of the folder whose Identity equals the text (ASCII
  // letters without case, trailing blanks ignored); nil when none.
  static TNodUser* FindUserByIdentity(const TNod* folder, std::string_view identity);

  // ---- Password ------------------------------------------------------------

  // Hashes and keeps a clear password; false (nothing changed) for an empty
  // text, one longer than 63 characters or holding a zero byte, or one that
  // begins like a stored hash.
  bool SetPassword(std::string_view clear);
  // The password is right (compared on the hash, in constant time).
  bool CheckPassword(std::string_view clear) const;
  // The account still has the default password: the folder's setting (see
  // TNodFolderUser::SetDefaultPassword), "." unless set. Such an account
  // follows the setting, and its PSW is saved as the empty text.
  bool PasswordIsDefault() const { return !hash_.Valid(); }
  // The clear password of the system account; empty for every other.
  std::string OutgoingPassword() const;

  // ---- Rights --------------------------------------------------------------

  void GetViewGroups(TAttribSet& out);
  void GetCmdGroups(TAttribSet& out);
  void GetJrnlGroups(TAttribSet& out);
  void GetDiffGroups(TAttribSet& out);
  // The empty set for a node that is no user.
  static void GetJrnlGroupsOf(TNod* node, TAttribSet& out);
  // The user's level is at least the level.
  bool LevelAtLeast(int32_t level) const { return kind_ >= level; }

  // ---- Events to send ------------------------------------------------------

  int32_t LastEventId() const { return last_event_id_; }
  int32_t LastEventIdTx() const { return last_event_id_tx_; }
  // Both cursors become at least the id (never lowered).
  void RaiseEventCursors(int32_t id);
  // Both cursors become the journal's last id (when there is a journal).
  void SyncEventCursors();
  // Both cursors become the id (announced).
  void SetEventCursors(int32_t id);
  // The next event to send to the user (GroupDiff, after LastEventIdTx,
  // events to broadcast, no older than age seconds, 0 any); false without a
  // journal or when none.
  bool NextEventToSend(JrnlEvent& out, int32_t age);

  // ---- Diffusion -----------------------------------------------------------

  int8_t DiffType() const { return diff_type_; }
  int8_t DiffCount() const { return diff_count_; }
  uint8_t DiffID() const { return diff_id_; }
  // Argument i (1..10), nil when absent.
  TNodPropUserDiffArg* DiffArg(int32_t i) const;
  TNodPropUserDiffArg* ActiveDiffArg() const;
  void SelectDiffArg();
  void NextDiffArg(bool restart);
  void SyncDiffArgs();
  TNodPropUserDiffArg* PlannedDiffArg();
  std::string PlannedDiffText();

  // ---- Sessions ------------------------------------------------------------

  int32_t SessionCount() const { return session_count_; }
  void SessionStarted();
  void SessionEnded();
  void LogAction(TNod* node, int kind);
  bool HasActionLog() const { return static_cast<bool>(action_log_); }
  const TBuffer* ActionLog() const { return action_log_.get(); }
  // A new web session for the user; nil without a sessions folder.
  TNod* OpenSession();

 protected:
  TNodUser() = default;

 private:
  friend class TNodFolderUser;

  TNodFolderUser* Folder() const;
  std::string DefaultPassword() const;
  void DeclareProperties();
  bool WritePassword(const TVODRecord& rec);
  std::string StoredPasswordText() const;
  void StartLogLine(std::string_view what);
  void FollowTerminal();
  int32_t JournalLastId(bool& have) const;

  std::string identity_;
  TPasswordHash hash_;
  std::string credential_;  // system account only, when not the default
  int8_t kind_ = kUserLevelGuest;
  int16_t session_tl_ = 30;
  std::string mail_;
  bool expert_ = false;
  bool ack_no_diff_ = false;
  bool log_record_ = false;
  int32_t session_count_ = 0;
  int8_t diff_type_ = 1;
  int32_t code_ = 0;
  uint8_t diff_id_ = 1;
  uint8_t account_kind_ = kAccountOrdinary;
  std::unique_ptr<TBuffer> action_log_;
  int8_t diff_count_ = 1;
  int32_t last_event_id_ = 0;
  int32_t last_event_id_tx_ = 0;
  bool varava2_ena_ = false;
  bool trunc_jrnl_ = false;
  bool enabled_seen_ = true;  // the value as last seen, to catch re-enabling

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodUser>& Props();
};

// The access level property: a virtual Small clamped by its user to 0..4.
class TNodPropUserKind : public TNodPropVirtualSmall {
  BRIXY_NOD_CLASS(TNodPropUserKind)

 protected:
  TNodPropUserKind() = default;
};

// A diffusion argument: its text (31 characters) is the address the agent
// sends to. Properties: 1 Agent (the alarm agent, when its class is
// registered), 2 Param (the agent's parameter), 3 Error (read only: the
// result state, a station result code).
class TNodPropUserDiffArg : public TNodPropStr31 {
  BRIXY_NOD_CLASS(TNodPropUserDiffArg)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;

  TNodUser* User() const;
  // 1..10 (its property index - 21).
  int32_t Number() const { return PropertyIndex() - (kUserPropDiffFirst - 1); }
  bool Active() const { return active_; }
  void SetActive(bool on) { active_ = on; }
  uint8_t ResultState() const { return result_state_; }
  const std::string& ResultText() const { return result_text_; }
  int32_t ResultTime() const { return result_time_; }
  // Records the outcome of a sending attempt and moves the user's priority
  // rotation on.
  void SetResult(uint8_t state, std::string_view text);
  // Active, its user enabled, and, with check, its state not 8.
  bool IsUsable(bool check) const;
  // Declares Agent (when its class is known), Param and Error.
  void DeclareProperties();

 protected:
  TNodPropUserDiffArg() = default;

 private:
  uint8_t result_state_ = 1;
  bool active_ = false;
  std::string result_text_;
  int32_t result_time_ = 0;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodPropUserDiffArg>& Props();
};

// Whether a request of a user at the level may set the node by the generic
// paths (query parameters, fields named by path): not inside an account of
// a higher level, and an account's level and group sets only at the
// administrator's level. The users' own pages apply finer rules.
bool RequestMaySetUserNode(const TNod& node, int level);

// Enters the user classes under their class ids.
void RegisterUserClasses();
