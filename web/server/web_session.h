// Web sessions: TSessionItem (one logged-in browser) and TNodSessionFolder
// (the System child "Session" that owns them, class id 557).
//
// HOW THE HTTP DISPATCHER CALLS THIS, per request, in this order:
//
//  1. Request line read: RequestPath, QueryText, Method, Endpoints and
//     CookieHeader of the page buffer are set.
//  2. The Authorization header first (login.h): scheme = its first word,
//     text = its second word decoded from Base64 ("#" + id names a session,
//     with its key; "Basic" logs in, reusing the live Basic session of the
//     same credentials and remote address). Then the request's own names:
//         bool basic = false;
//         uint32_t id = SessionOfAuthorization(page, scheme, text, &basic);
//         if (id) DropRequestSessionNames(page); else id = SessionOfRequest(page);
//     SessionOfRequest strips a "/VSID" + 10 digits prefix from
//     page.RequestPath (giving its id), or takes the id of an API path's
//     query (which must begin "vsid=VSID" + id), or logs in with the query
//     parameter "VLOG" (user:password; the parameter is always deleted from
//     QueryText). A named id counts only with the session's key
//     (session_key.h). 0: no session.
//     So a browser's pages and the rich applications in the station's frame
//     (same-site calls) present the session by its name and its cookie; a
//     program (the web service's callers) by Basic on each call, or by the
//     name and the cookie its log-in answer set, kept as a browser keeps it.
//  3. Dispatch, before the page:
//         page.SetSessionUser(nullptr);        // clears the session fields
//         page.ScanRequest();
//         bool bound = page.AttachSession(id); // sets SessionId, User,
//                                              // UserLevel, UserExpert
//         if (bound && <query holds "DoLogOff">) page.SetSessionUser(nullptr);
//         page.GuardPostedValues();            // drops a body without token
//         SyncSessionDisplayFlags(page, basic); // SmallScreen, TScreen,
//                                              // SScreen, NoMenu
//     then the users folder's request user = NodCast<TNodUser>(page.User).
//     AttachSession does NOT set SessionActive: binding is not activity.
//  4. The page runs (pages call page.MarkActivity() for user actions and
//     page.MarkAutomatic() for self-made requests such as the keep-alive
//     ping; posted buttons mark activity by themselves).
//  5. After the page (refused requests too):
//         TouchRequestSession(page, method);   // the request's method
//     LastRequest and RemoteAddress always; LastActivity when the request
//     was a user's (see TouchRequestSession).
//
// The log-in and the login page are in login.h. Sessions are found by id in
// a hash index; nothing outside this file keeps a TSessionItem pointer past
// one call (pages and the page buffer keep ids).
//
// Ids come from the cryptographic random source (RAND_bytes): 31 bits, not
// 0, unique among live sessions, written as 10 digits in "/VSID" prefixes.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel/lib/buffer.h"
#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"

class TNodUser;
class TNodSessionFolder;

inline constexpr int32_t kClassIdSessionFolder = 557;
inline constexpr uint32_t kIconSession = 25172;
inline constexpr uint32_t kTextSessionLabel = 65557;  // "Session"
// A session whose browser sends nothing for this long is ended by the sweep.
inline constexpr int32_t kSessionSilenceSecs = 930;
// Ended session ids remembered (RecentlyEnded): how many and how long.
inline constexpr size_t kEndedSessionMemory = 4096;
inline constexpr int32_t kEndedSessionMemorySecs = 3600;
// Variable record: counted name of 19 and counted value of 255 characters.
inline constexpr size_t kSessVarNameMax = 19;
inline constexpr size_t kSessVarValueMax = 255;
inline constexpr uint32_t kSessVarRecordSize = 1 + kSessVarNameMax + 1 + kSessVarValueMax;

class TSessionItem : public TBuffer {
 public:
  // Use TNodSessionFolder::CreateSession.
  TSessionItem(uint32_t id, TNod* owner);
  ~TSessionItem() override;

  uint32_t Id() const { return id_; }
  TNod* Owner() const { return owner_; }
  TNodUser* OwnerUser() const;
  int32_t Created() const { return created_; }
  int32_t LastRequest() const { return last_request_; }
  int32_t LastActivity() const { return last_activity_; }
  int32_t TimeOut() const { return timeout_; }
  const std::string& Token() const { return token_; }
  // The session's key (32 hex digits; session_key.h): the second secret
  // that a request naming the session must carry. Empty when the random
  // source failed (the session then admits no request by its id).
  const std::string& Key() const { return key_; }
  // The key equals the session's (constant time); false for an empty key.
  bool KeyMatches(std::string_view key) const;
  // Random key that names the session on the session list (never its id,
  // which would let a viewer take the session over).
  uint32_t ListKey() const { return list_key_; }

  // TimeOut from the owner's SessionTL; LastRequest = now; with activity
  // also LastActivity = now (local kernel seconds).
  void Touch(bool activity);

  // Keyed digest of the Basic credentials last verified in full for this
  // session, and when (uptime seconds); see login.h. Never the password.
  void SetBasicDigest(const std::array<uint8_t, 32>& digest, int32_t verified_at);
  // The digest equals the kept one (constant time) and was verified no
  // longer than max_age seconds before now.
  bool BasicDigestMatches(const std::array<uint8_t, 32>& digest, int32_t now,
                          int32_t max_age) const;
  // The session was opened by HTTP Basic credentials (it keeps their
  // digest): only Basic requests of the same credentials share it.
  bool ByBasic() const { return has_basic_digest_; }

  bool SmallScreen = false;
  bool TScreen = false;
  bool SScreen = false;
  std::string RemoteAddress;  // dotted IPv4 of the last request, 255

  // ---- variables: fixed records in the buffer; an empty name is free ----
  // Record n (1-based) as name and value; false beyond the store.
  bool VarAt(uint32_t n, std::string& name, std::string& value) const;
  uint32_t VarRecordCount() const { return Count() / kSessVarRecordSize; }
  bool HasVar(std::string_view name) const;
  bool SetVar(std::string_view name, std::string_view value);
  bool GetVar(std::string_view name, std::string_view def, size_t max, std::string& value) const;
  bool DeleteVar(std::string_view name);
  // name "=" value (control bytes as '_') CR, per named record in order.
  void WriteVarsText(TBuffer& target) const;
  // One table row per variable into the page: "var session" in
  // bold, the name, " = " + value (escaped).
  void WriteVarRows(THTMLBuffer& page) const;

 private:
  friend class TNodSessionFolder;
  // Record index (0-based) of the name; -1 when none.
  int32_t FindVar(std::string_view name) const;
  // Index of a free record, the store growing by one when none; -1 when it
  // cannot grow.
  int32_t FreeVarSlot();
  void WriteRecord(int32_t index, std::string_view name, std::string_view value);

  uint32_t id_;
  TNod* owner_;
  int32_t created_ = 0;
  int32_t last_request_ = 0;
  int32_t last_activity_ = 0;
  int32_t timeout_ = 0;
  std::string token_;
  std::string key_;
  uint32_t list_key_ = 0;
  bool has_basic_digest_ = false;
  std::array<uint8_t, 32> basic_digest_{};
  int32_t basic_verified_at_ = 0;
};

class TNodSessionFolder : public TNodFolder, public TWebSessionStore {
  BRIXY_NOD_CLASS(TNodSessionFolder)

 public:
  // Value type long (the number of live sessions), class id 557, icon
  // 25172, label "Session".
  static void Describe(TNodDescriptor& d);
  // The station's session folder; nil when none.
  static TNodSessionFolder* Instance();

  void Action(int action) override;
  bool GetValue(TVODRecord& rec) override;
  void HtmlPage(THTMLBuffer& page) override;

  // A new session for the owner (nil when no id could be drawn).
  TSessionItem* CreateSession(TNod* owner);
  // By id (0: any) and owner (nil: any); nil when none.
  TSessionItem* FindSession(uint32_t id, const TNod* owner) const;
  // By list key (TSessionItem::ListKey); nil when none.
  TSessionItem* FindByListKey(uint32_t key) const;
  bool KillSession(uint32_t id);
  void KillAllBut(uint32_t id);
  void KillUserSessions(const TNod* user);
  // Live sessions in creation order.
  std::vector<TSessionItem*> Sessions() const;
  uint32_t SessionCount() const { return uint32_t(sessions_.size()); }
  // Session recordings ("SR" + yyyymmdd + "~txt" children).
  void DeleteRecordings();
  void StoreSessionLog(const TNod* user, TBuffer& log);
  // Runs the idle sweep now (the cyclic run does it once per clock minute).
  void Sweep();
  // The id named a session that ended within kEndedSessionMemorySecs (the
  // last kEndedSessionMemory ones): a request naming it comes from a page
  // that outlived its session, not from a guess (login.h).
  bool RecentlyEnded(uint32_t id) const;

  TNod* SmallScreenHome() const { return small_screen_home_; }
  void SetSmallScreenHome(TNod* node) { small_screen_home_ = node; }

  // ---- TWebSessionStore ----
  uint32_t OpenSession(TNodUser* user) override;
  bool EndSession(uint32_t id) override { return KillSession(id); }
  TNod* SessionOwner(uint32_t id) const override;
  int32_t SessionCreatedAt(uint32_t id) const override;
  bool HasSessionVar(uint32_t id, std::string_view name) const override;
  bool SetSessionVar(uint32_t id, std::string_view name, std::string_view value) override;
  bool GetSessionVar(uint32_t id, std::string_view name, std::string& value) const override;
  bool DeleteSessionVar(uint32_t id, std::string_view name) override;
  std::string SessionToken(uint32_t id) const override;

 protected:
  TNodSessionFolder() = default;

 private:
  uint32_t DrawId() const;
  void CountChanged();
  void FreeSession(uint32_t id);
  void SessionListPage(THTMLBuffer& page);
  void SessionVarsPage(THTMLBuffer& page);

  std::unordered_map<uint32_t, std::unique_ptr<TSessionItem>> sessions_;
  std::vector<uint32_t> order_;
  // Ended ids and when (uptime seconds), oldest first.
  std::deque<std::pair<uint32_t, int32_t>> ended_;
  std::unordered_map<uint32_t, int32_t> ended_at_;
  uint8_t last_minute_ = 0xFF;
  TNod* small_screen_home_ = nullptr;
};

// The station's session folder (TNodSessionFolder::Instance).
TNodSessionFolder* SessionFolder();
// The live session of the id; nil without folder or for 0.
TSessionItem* FindSessionEntry(uint32_t id);

// Step 1 above; 0 when the request names no session. A named id counts
// only with the session's key (session_key.h); a "VLOG" log-in gives the
// browser the key of its new session.
uint32_t SessionOfRequest(THTMLBuffer& page);
// For a request bound by its Authorization header: the session prefix is
// taken off the path and "VLOG" off the query, without binding or log-in.
void DropRequestSessionNames(THTMLBuffer& page);
// Step 3: with a session, SmallScreen is kept in the session when on and
// taken from it when off; "TScreen" and "SScreen" of the query set the
// session's flags and the request takes them; NoMenu from the query. Without
// a session, or per_request (a session shared by HTTP Basic requests, which
// may come from different browsers), the flags come from the request alone.
void SyncSessionDisplayFlags(THTMLBuffer& page, bool per_request = false);
// Step 5: marks the request's session used. Activity (LastActivity) when the
// page marked it (MarkActivity, posted commands, a log-in) or when it was a
// user's own page request: method GET or POST (the request's, as the page
// may have reset the buffer's), not marked automatic, and not a
// self-refreshing page (RefreshSecs 0).
void TouchRequestSession(THTMLBuffer& page, uint8_t method);

// Registers the folder's class under its class id (the System node then
// makes its "Session" child of this class).
void RegisterSessionClasses();
