// TNodFolderUser: the users folder, a process-wide singleton (the System
// node's property 18). It makes the built-in accounts and checks every
// log-in: web sessions and "VLOG", the text console, the FTP server, PPP,
// and the VidUZ and VOP servers all call Authenticate.
//
// Built-in accounts, made when the first users folder is created:
//   "Anonymous"  anonymous account, level 1, disabled
//   "System"     system account, identity "SYSTEM", level 2, disabled: the
//                station's own credentials towards remote stations
//   "Admin"      principal account, level 4, enabled, expert
// Every account starts with the default password, a setting of the folder
// ("." unless the station sets another, SetDefaultPassword).
//
// Failed log-ins. Each login name (compared as identities are) has, per
// source of the log-in (the caller's remote IPv4 address; 0 for a source
// without one), a count of failures in a row. After kLoginFreeFailures of
// them the name is locked out for that source for kLoginLockBaseSecs,
// doubling with every further failure up to kLoginLockMaxSecs; while
// locked, Authenticate refuses the name from that source without checking
// any password. Other sources are not touched: a stranger's wrong passwords
// never lock the real user out from elsewhere. A success clears the count
// of its name and source. The lock is a time stamp on the uptime, so
// nothing waits and the loop runs on. At most kLoginTrackedNames pairs of
// name and source are tracked; the stalest gives way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tree/core/node.h"
#include "tree/users/user.h"

inline constexpr int32_t kLoginFreeFailures = 5;
inline constexpr int32_t kLoginLockBaseSecs = 30;
inline constexpr int32_t kLoginLockMaxSecs = 900;
inline constexpr int32_t kLoginForgetSecs = 3600;
inline constexpr size_t kLoginTrackedNames = 1024;

class TNodFolderUser : public TNodFolder {
  BRIXY_NOD_CLASS(TNodFolderUser)

 public:
  // Value type none, class id 9, icon 2222830, label "Users".
  static void Describe(TNodDescriptor& d);
  // The users folder of the station; nil when none exists.
  static TNodFolderUser* Instance();

  void Action(int action) override;
  // "Users" in the current language.
  std::string GetCaption() const override;

  // The enabled user whose identity equals the login (ASCII letters without
  // case, trailing blanks ignored) and whose password is right; nil
  // otherwise, with no reason given. Counts failures per source (the
  // remote IPv4 address of the log-in, 0 for none; see the file comment).
  TNodUser* Authenticate(std::string_view login, std::string_view password,
                         uint32_t source = 0);
  // Seconds the login name stays locked out for the source; 0 when it is not.
  int32_t LoginLockedFor(std::string_view login, uint32_t source = 0) const;
  // Passwords Authenticate has checked against a stored hash since the
  // folder was made: each costs a key derivation, which is why callers that
  // see the same credentials again (HTTP Basic) remember a verified digest.
  uint64_t PasswordChecks() const { return password_checks_; }

  // The system account when it is enabled, else nil.
  TNodUser* SystemUser() const;
  // Identity and password of the enabled system account joined by ":";
  // empty when it is disabled.
  std::string SystemCredentials() const;
  TNodUser* AnonymousUser() const { return anonymous_; }
  TNodUser* PrincipalUser() const { return principal_; }

  // The user with that identity; else a user with an empty identity takes
  // it; nil for an empty identity or when neither exists.
  TNodUser* FindOrClaimUser(std::string_view identity);
  // FindOrClaimUser, else a new enabled ordinary user named "U" and a
  // four-digit number, of the given level and identity (its name when
  // empty), with the default password; fixed when asked.
  TNodUser* GetOrCreateUser(std::string_view identity, uint8_t level, bool fixed);
  // Every user's event cursors become the journal's last id; the second
  // form is for a journal that names the id itself (when it is cleared).
  void SyncEventCursors();
  void SyncEventCursors(int32_t last_id);

  // The default password of every account that never got one. False
  // (nothing changed) for an empty text, one longer than 63 characters,
  // holding a zero byte, or beginning like a stored hash.
  bool SetDefaultPassword(std::string_view password);
  const std::string& DefaultPassword() const { return default_password_; }

  // The user of the web request being served (nil between requests). While
  // it keeps an action log, the tree's changes are written into it.
  void SetRequestUser(TNodUser* user);
  TNodUser* RequestUser() const { return request_user_; }

 protected:
  TNodFolderUser() = default;

 private:
  friend class TNodUser;

  struct TLoginFailures {
    int32_t count = 0;
    int32_t locked_until = 0;  // uptime seconds
    int32_t last = 0;
  };

  TNodUser* MakeBuiltIn(int32_t index, std::string_view name, uint8_t account,
                        std::string_view identity, int8_t level, bool enabled);
  void ForgetUser(TNodUser* user);
  void NoteFailure(const std::string& key);
  void ForgetStaleFailures(int32_t now);

  TNodUser* anonymous_ = nullptr;
  TNodUser* system_ = nullptr;
  TNodUser* principal_ = nullptr;
  TNod* cursor_ = nullptr;
  TNodUser* request_user_ = nullptr;
  bool change_log_installed_ = false;
  std::string default_password_{kUserBuiltInPassword};
  std::unordered_map<std::string, TLoginFailures> failures_;
  uint64_t password_checks_ = 0;
};
