/*
 * Keeps the station's accounts and decides who may log in. The first folder to handle the create
 * action becomes the one returned by Instance and makes the built-in accounts; its release ends
 * that role. Authenticate asks LoginLockedFor first, then tries the matching enabled users, and
 * either erases the failure entry or passes it to NoteFailure, so these share one table keyed by
 * source and login. The cycle action walks the users separately, and SetRequestUser routes tree
 * changes to the user being served.
 */
#include "tree/users/user_folder.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/users/user_agents.h"
#include "tree/users/user_ids.h"

BRIXY_NOD_CLASS_DEFINE(TNodFolderUser, TNodFolder)

namespace {

TNodFolderUser* g_users_folder = nullptr;

// The key under which logins that compare equal meet: ASCII letters in
// upper case, trailing blanks dropped, cut to the identity length.
std::string LoginKey(std::string_view login) {
  // The cut comes before the trimming, so blanks that end up last after the cut are dropped too.
  // For example, "admin  " becomes "ADMIN", the same key as "Admin".
  std::string key(login.substr(0, kUserIdentityMax));
  while (!key.empty() && key.back() == ' ') key.pop_back();
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return key;
}

// The key of a login name's failures from one source.
std::string FailureKey(std::string_view login, uint32_t source) {
  // The source is written as digits only, so the first colon always ends it and a colon inside the
  // login cannot make two pairs collide. "admin" from source 0 gives "0:ADMIN".
  return std::to_string(source) + ':' + LoginKey(login);
}

bool AcceptablePasswordSetting(std::string_view password) {
  return !password.empty() && password.size() <= kUserPasswordMax &&
         PasswordIsAcceptable(password) && !PasswordHashLooksStored(password);
}

}  // namespace

void TNodFolderUser::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtNone, kClassIdFolderUser, kIconUser, kTextUsers);
}

TNodFolderUser* TNodFolderUser::Instance() { return g_users_folder; }

std::string TNodFolderUser::GetCaption() const { return std::string(GetLangText(kTextUsers)); }

TNodUser* TNodFolderUser::MakeBuiltIn(int32_t index, std::string_view name, uint8_t account,
                                      std::string_view identity, int8_t level, bool enabled) {
  auto* user = static_cast<TNodUser*>(
      DeclareNamedChild(index, TNodUser::StaticClass(), kPropFlagsStored, name));
  if (user == nullptr) return nullptr;
  // The fields are written directly. enabled_seen_ must match value_ from the start, since a
  // difference between them is how a user notices being re-enabled.
  user->SetAccountKind(account);
  user->identity_ = std::string(identity);
  user->kind_ = level;
  user->value_ = enabled;
  user->enabled_seen_ = enabled;
  return user;
}

void TNodFolderUser::Action(int action) {
  TNodFolder::Action(action);
  switch (action) {
    case kActCreate: {
      // A further folder made while one is registered stops here: it gets no built-in accounts,
      // and its three account pointers stay nil.
      if (g_users_folder != nullptr) break;
      g_users_folder = this;
      anonymous_ = MakeBuiltIn(1, "Anonymous", kAccountAnonymous, "Anonymous",
                               kUserLevelGuest, false);
      system_ = MakeBuiltIn(2, GetDictText(kTextNameSystem), kAccountSystem, "SYSTEM",
                            kUserLevelUser, false);
      principal_ =
          MakeBuiltIn(2, "Admin", kAccountPrincipal, "Admin", kUserLevelAdministrator, true);
      if (principal_ != nullptr) principal_->expert_ = true;
      for (TNodUser* user : {system_, principal_}) {
        if (user == nullptr) continue;
        for (int32_t index = kUserPropGroupView; index <= kUserPropGroupDiff; ++index) {
          if (auto* set = NodCast<TNodPropAttribSet>(user->PropertyNode(index))) set->SelectAll();
        }
      }
      break;
    }
    case kActStart:
      SetScheduled(true);
      break;
    // When the walk reaches the end, the cursor is reset and the walk restarts at the first user
    // within the same run, so no turn is lost. With three users, each has its diffusion argument
    // selected every third run.
    case kActCycle: {
      // One user per run, in turn.
      if (!NextChildOfClass(cursor_, TNodUser::StaticClass())) {
        cursor_ = nullptr;
        NextChildOfClass(cursor_, TNodUser::StaticClass());
      }
      if (auto* user = NodCast<TNodUser>(cursor_)) user->SelectDiffArg();
      ScheduleIn(1000);
      break;
    }
    case kActRelease:
      // The installed change log captures this folder, so it must be removed before the folder
      // goes.
      if (change_log_installed_) Root()->SetChangeLog(nullptr);
      change_log_installed_ = false;
      request_user_ = nullptr;
      if (g_users_folder == this) {
        // Cleared before the agents are told, so Instance already returns nil while they handle
        // the notice.
        g_users_folder = nullptr;
        if (TUserAgents* agents = UserAgents()) agents->UsersFolderGone();
      }
      break;
    default:
      break;
  }
}

// Drops each plain pointer the folder holds to a user that is going away. The request user goes
// through SetRequestUser so that an installed change log is removed as well.
void TNodFolderUser::ForgetUser(TNodUser* user) {
  if (cursor_ == user) cursor_ = nullptr;
  if (anonymous_ == user) anonymous_ = nullptr;
  if (system_ == user) system_ = nullptr;
  if (principal_ == user) principal_ = nullptr;
  if (request_user_ == user) SetRequestUser(nullptr);
}

// ---------------------------------------------------------------------------
// Log-in

void TNodFolderUser::ForgetStaleFailures(int32_t now) {
  for (auto it = failures_.begin(); it != failures_.end();) {
    const bool locked = now < it->second.locked_until;
    if (!locked && now - it->second.last >= kLoginForgetSecs) {
      it = failures_.erase(it);
    } else {
      ++it;
    }
  }
}

void TNodFolderUser::NoteFailure(const std::string& key) {
  const int32_t now = UptimeSecs();
  auto it = failures_.find(key);
  if (it == failures_.end()) {
    // Room is made only for a new key; a known one is updated in place even when the table is
    // full. Expired entries go first, and the scan for the stalest runs only if that freed
    // nothing.
    if (failures_.size() >= kLoginTrackedNames) ForgetStaleFailures(now);
    if (failures_.size() >= kLoginTrackedNames) {
      // Still full: the name that failed longest ago gives way.
      auto stalest = failures_.begin();
      for (auto e = failures_.begin(); e != failures_.end(); ++e) {
        if (e->second.last < stalest->second.last) stalest = e;
      }
      failures_.erase(stalest);
    }
    it = failures_.emplace(key, TLoginFailures{}).first;
  }
  TLoginFailures& f = it->second;
  // An hour without a failure starts the count again, even if the entry was never swept out.
  if (now - f.last >= kLoginForgetSecs && now >= f.locked_until) f.count = 0;
  f.last = now;
  ++f.count;
  if (f.count >= kLoginFreeFailures) {
    const int32_t doublings = f.count - kLoginFreeFailures;
    int32_t secs = kLoginLockMaxSecs;
    // The fifth failure gives 30 << 0 = 30 seconds, the sixth 60, the ninth 480; from the tenth on
    // the maximum of 900 applies. The test on doublings also keeps the shift small however high
    // the count grows.
    if (doublings < 5) secs = std::min(kLoginLockMaxSecs, kLoginLockBaseSecs << doublings);
    f.locked_until = now + secs;
  }
}

int32_t TNodFolderUser::LoginLockedFor(std::string_view login, uint32_t source) const {
  auto it = failures_.find(FailureKey(login, source));
  if (it == failures_.end()) return 0;
  const int32_t left = it->second.locked_until - UptimeSecs();
  return left > 0 ? left : 0;
}

TNodUser* TNodFolderUser::Authenticate(std::string_view login, std::string_view password,
                                       uint32_t source) {
  const std::string key = FailureKey(login, source);
  // Returning here leaves the failure entry untouched, so attempts made during a lock do not
  // lengthen it.
  if (LoginLockedFor(login, source) > 0) return nullptr;
  TNod* cursor = nullptr;
  while (NextChildOfClass(cursor, TNodUser::StaticClass())) {
    auto* user = static_cast<TNodUser*>(cursor);
    if (!user->Enabled() || !StrSameTextPadded(user->Identity(), login)) continue;
    ++password_checks_;
    if (user->CheckPassword(password)) {
      failures_.erase(key);
      return user;
    }
  }
  // Reached for a wrong password, an unknown login and a disabled account alike, so all three
  // count towards the lock.
  NoteFailure(key);
  return nullptr;
}

// ---------------------------------------------------------------------------
// Accounts

TNodUser* TNodFolderUser::SystemUser() const {
  return system_ != nullptr && system_->Enabled() ? system_ : nullptr;
}

std::string TNodFolderUser::SystemCredentials() const {
  const TNodUser* user = SystemUser();
  if (user == nullptr) return {};
  return user->Identity() + ":" + user->OutgoingPassword();
}

TNodUser* TNodFolderUser::FindOrClaimUser(std::string_view identity) {
  if (identity.empty()) return nullptr;
  if (TNodUser* user = TNodUser::FindUserByIdentity(this, identity)) return user;
  TNodUser* blank = TNodUser::FindUserByIdentity(this, "");
  if (blank == nullptr) return nullptr;
  blank->SetChildText(kUserPropIdentity, identity);
  return blank;
}

TNodUser* TNodFolderUser::GetOrCreateUser(std::string_view identity, uint8_t level, bool fixed) {
  // The level and the fixed flag matter only for a new account; a user found or claimed here keeps
  // its own level.
  if (TNodUser* user = FindOrClaimUser(identity)) return user;
  const std::string name = NumberedChildName("U", 4);
  if (name.empty()) return nullptr;
  TNod* made = fixed ? AddFixedChild(TNodUser::StaticClass(), name, false, -1)
                     : AddChild(TNodUser::StaticClass(), name, false);
  auto* user = NodCast<TNodUser>(made);
  if (user == nullptr) return nullptr;
  user->SetAccountKind(kAccountOrdinary);
  // The clamp is done before the narrowing to a signed byte: 200 becomes 4, where a plain cast
  // would give a negative level.
  user->kind_ = int8_t(level > kUserLevelAdministrator ? uint8_t(kUserLevelAdministrator) : level);
  if (!identity.empty()) user->SetChildText(kUserPropIdentity, identity);
  if (State() == kNodRunning) user->ApplyAction(kActStart);
  return user;
}

void TNodFolderUser::SyncEventCursors() {
  TNod* cursor = nullptr;
  while (NextChildOfClass(cursor, TNodUser::StaticClass())) {
    static_cast<TNodUser*>(cursor)->SyncEventCursors();
  }
}

void TNodFolderUser::SyncEventCursors(int32_t last_id) {
  TNod* cursor = nullptr;
  while (NextChildOfClass(cursor, TNodUser::StaticClass())) {
    static_cast<TNodUser*>(cursor)->SetEventCursors(last_id);
  }
}

bool TNodFolderUser::SetDefaultPassword(std::string_view password) {
  if (!AcceptablePasswordSetting(password)) return false;
  default_password_ = std::string(password);
  return true;
}

void TNodFolderUser::SetRequestUser(TNodUser* user) {
  request_user_ = user;
  // log_record_ is read only at this point, so switching it takes effect at the next call.
  const bool want = user != nullptr && user->log_record_;
  if (want) {
    // The callback looks up request_user_ at each change instead of capturing the user, so it
    // never holds on to an earlier one.
    Root()->SetChangeLog([this](TNod* node, int code) {
      if (request_user_ != nullptr) request_user_->LogAction(node, code);
    });
  } else if (change_log_installed_) {
    Root()->SetChangeLog(nullptr);
  }
  change_log_installed_ = want;
}
