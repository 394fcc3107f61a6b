/*
 * Keeps the web sessions in memory: a folder node owns the items, each a buffer of fixed-size
 * variable records with its own random secrets and times. A request is tied to an item by session
 * id and key, or by a log-in text in its query; display flags and activity times then pass between
 * page and item. The map owns the items by id and order_ keeps their creation order, so both must
 * change together. Kills and the periodic sweep all end sessions through FreeSession, which
 * remembers the id for a while.
 */
#include "web/server/web_session.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/users/user.h"
#include "tree/users/user_sessions.h"
#include "tree/values/variables.h"
#include "web/server/http_dispatch.h"
#include "web/server/login.h"
#include "web/server/session_key.h"
#include "web/toolkit/html_text.h"

BRIXY_NOD_CLASS_DEFINE(TNodSessionFolder, TNodFolder)

namespace {

TNodSessionFolder* g_session_folder = nullptr;

bool RandomBytes(void* out, int n) {
  return RAND_bytes(static_cast<unsigned char*>(out), n) == 1;
}

// Empty text tells that the random generator failed; CreateSession refuses a session whose token
// is empty.
std::string RandomToken() {
  uint8_t raw[16];
  if (!RandomBytes(raw, sizeof raw)) return {};
  std::string token;
  for (uint8_t b : raw) token += ByteToHex(b);
  return token;
}

// Leading decimal digits of a text as a session id; 0 when none, when they
// pass 31 bits, or when more than 10 of them.
uint32_t DigitsToId(std::string_view text) {
  uint64_t n = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Ten digits cannot overflow 64 bits, so the range test below sees the true number: 4294967297
    // gives 0 instead of wrapping to 1.
    if (i >= 10) return 0;
    n = n * 10 + uint64_t(text[i] - '0');
  }
  return n <= 0x7FFFFFFF ? uint32_t(n) : 0;
}

// One name per day, with the year counted from 2000: year 26, month 12, day 13 give
// "SR20261213~txt". DeleteRecordings finds the recordings by the "SR" prefix.
std::string RecordingName(int32_t local) {
  const TDateRec d = SecsToDateRec(local);
  return "SR" + IntToTextPadded(2000 + d.year, 4) + IntToTextPadded(d.month, 2) +
         IntToTextPadded(d.day, 2) + "~txt";
}

// The users reach the sessions through the session folder, while there is
// one; without it no session opens.
class TWebUserSessions : public TUserSessions {
 public:
  // The answer is the user's own node, not the session; it only tells that one was opened.
  TNod* OpenSession(TNodUser* user) override {
    TNodSessionFolder* folder = SessionFolder();
    return folder && folder->CreateSession(user) ? user : nullptr;
  }
  void KillSessions(TNodUser* user) override {
    if (TNodSessionFolder* folder = SessionFolder()) folder->KillUserSessions(user);
  }
  void SessionLogEnded(TNodUser* user, TBuffer& log) override {
    if (TNodSessionFolder* folder = SessionFolder()) folder->StoreSessionLog(user, log);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// TSessionItem

TSessionItem::TSessionItem(uint32_t id, TNod* owner) : TBuffer(0, 256), id_(id), owner_(owner) {
  token_ = RandomToken();
  key_ = RandomToken();
  // Clearing the token here lets the single test in CreateSession catch a failed list key too.
  if (!RandomBytes(&list_key_, sizeof list_key_)) token_.clear();
  list_key_ &= 0x7FFFFFFF;
  created_ = LocalNow();
  Touch(true);
  if (TNodUser* user = OwnerUser()) user->SessionStarted();
}

// Balances SessionStarted in the constructor, even for an item CreateSession drops at once. The
// owner must still exist at this point.
TSessionItem::~TSessionItem() {
  if (TNodUser* user = OwnerUser()) user->SessionEnded();
}

TNodUser* TSessionItem::OwnerUser() const {
  return NodCast<TNodUser>(owner_);
}

// The limit is read again at each touch, in minutes, so a changed one counts from the next
// request: 10 becomes 600 seconds. An owner that is no user gives 0, which exempts the session
// from the sweep.
void TSessionItem::Touch(bool activity) {
  const TNodUser* user = OwnerUser();
  timeout_ = user ? int32_t(user->SessionTL()) * 60 : 0;
  last_request_ = LocalNow();
  if (activity) last_activity_ = last_request_;
}

// An empty key, left by a failed draw, matches nothing. The sizes must agree first, because
// CRYPTO_memcmp reads that many bytes from both sides; its duration does not tell where they
// differ.
bool TSessionItem::KeyMatches(std::string_view key) const {
  return !key_.empty() && key.size() == key_.size() &&
         CRYPTO_memcmp(key_.data(), key.data(), key.size()) == 0;
}

void TSessionItem::SetBasicDigest(const std::array<uint8_t, 32>& digest, int32_t verified_at) {
  basic_digest_ = digest;
  basic_verified_at_ = verified_at;
  has_basic_digest_ = true;
}

// A digest verified at 1000 with max_age 60 counts from 1000 to 1059. A clock set back before the
// verification also ends it.
bool TSessionItem::BasicDigestMatches(const std::array<uint8_t, 32>& digest, int32_t now,
                                      int32_t max_age) const {
  if (!has_basic_digest_) return false;
  const bool same = CRYPTO_memcmp(basic_digest_.data(), digest.data(), digest.size()) == 0;
  return same && now >= basic_verified_at_ && now - basic_verified_at_ < max_age;
}

// Records count from 1 here, while FindVar and FreeVarSlot give indexes from 0. A record is a
// length byte, the name field, a second length byte and the value. A freed slot still answers
// true, with an empty name, so callers must test the name.
bool TSessionItem::VarAt(uint32_t n, std::string& name, std::string& value) const {
  name.clear();
  value.clear();
  if (n < 1 || n > VarRecordCount()) return false;
  const uint8_t* r = Data() + (n - 1) * kSessVarRecordSize;
  const uint8_t nl = std::min<uint8_t>(r[0], kSessVarNameMax);
  name.assign(reinterpret_cast<const char*>(r + 1), nl);
  const uint8_t* v = r + 1 + kSessVarNameMax;
  value.assign(reinterpret_cast<const char*>(v + 1), v[0]);
  return true;
}

// Stored names are cut to kSessVarNameMax, so the name sought is cut as well; otherwise a long one
// would never find its own record.
int32_t TSessionItem::FindVar(std::string_view name) const {
  if (name.empty()) return -1;
  std::string n, v;
  for (uint32_t i = 1; i <= VarRecordCount(); ++i) {
    VarAt(i, n, v);
    if (!n.empty() && StrSameText(n, name.substr(0, kSessVarNameMax))) return int32_t(i - 1);
  }
  return -1;
}

// Takes the first slot whose name length is 0, as DeleteVar leaves it, before growing the buffer
// by one record. Data() is read again after SetLength, since growing may move the bytes. The
// answer is -1 when the buffer cannot grow.
int32_t TSessionItem::FreeVarSlot() {
  for (uint32_t i = 0; i < VarRecordCount(); ++i) {
    if (Data()[i * kSessVarRecordSize] == 0) return int32_t(i);
  }
  const uint32_t n = VarRecordCount();
  if (!SetLength((n + 1) * kSessVarRecordSize, false)) return -1;
  std::memset(Data() + n * kSessVarRecordSize, 0, kSessVarRecordSize);
  return int32_t(n);
}

void TSessionItem::WriteRecord(int32_t index, std::string_view name, std::string_view value) {
  uint8_t* r = Data() + uint32_t(index) * kSessVarRecordSize;
  // Clearing the whole record first leaves nothing of a longer earlier value behind a shorter one.
  std::memset(r, 0, kSessVarRecordSize);
  name = name.substr(0, kSessVarNameMax);
  value = value.substr(0, kSessVarValueMax);
  r[0] = uint8_t(name.size());
  std::memcpy(r + 1, name.data(), name.size());
  uint8_t* v = r + 1 + kSessVarNameMax;
  v[0] = uint8_t(value.size());
  std::memcpy(v + 1, value.data(), value.size());
}

bool TSessionItem::HasVar(std::string_view name) const {
  return FindVar(name) >= 0;
}

// An existing name is overwritten in place, so a name holds one record at most. Overlong names and
// values are cut without notice; false means an empty name or no room.
bool TSessionItem::SetVar(std::string_view name, std::string_view value) {
  name = name.substr(0, kSessVarNameMax);
  if (name.empty()) return false;
  int32_t index = FindVar(name);
  if (index < 0) index = FreeVarSlot();
  if (index < 0) return false;
  WriteRecord(index, name, value);
  return true;
}

bool TSessionItem::GetVar(std::string_view name, std::string_view def, size_t max,
                          std::string& value) const {
  const int32_t index = FindVar(name);
  if (index < 0) {
    value = Cut(def, max);
    return false;
  }
  std::string n;
  VarAt(uint32_t(index) + 1, n, value);
  value = Cut(value, max);
  return true;
}

// An empty name drops all the variables and still answers false. A named one is only zeroed: the
// buffer keeps its length and the slot waits for reuse.
bool TSessionItem::DeleteVar(std::string_view name) {
  if (name.empty()) {
    SetLength(0, false);
    return false;
  }
  const int32_t index = FindVar(name);
  if (index < 0) return false;
  std::memset(Data() + uint32_t(index) * kSessVarRecordSize, 0, kSessVarRecordSize);
  return true;
}

void TSessionItem::WriteVarsText(TBuffer& target) const {
  std::string n, v;
  for (uint32_t i = 1; i <= VarRecordCount(); ++i) {
    VarAt(i, n, v);
    if (n.empty()) continue;
    target.AppendStr(n);
    target.AppendStr("=");
    // Control characters are replaced because a carriage return ends each variable's line.
    target.AppendStr(StrReplaceCtrlChars(v, '_'));
    target.AppendStr("\r");
  }
}

// Stored names and values go through WriteText and only the fixed tags through WriteMarkup; keep
// it so, as a value may contain markup characters.
void TSessionItem::WriteVarRows(THTMLBuffer& page) const {
  std::string n, v;
  for (uint32_t i = 1; i <= VarRecordCount(); ++i) {
    VarAt(i, n, v);
    if (n.empty()) continue;
    page.WriteMarkup("<tr><td><b>var session</b></td><td>");
    page.WriteText(n);
    page.WriteMarkup("</td><td>");
    page.WriteText(" = " + v);
    page.WriteMarkup("</td></tr>");
  }
}

// ---------------------------------------------------------------------------
// TNodSessionFolder

void TNodSessionFolder::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtLong, kClassIdSessionFolder, kIconSession, kTextSessionLabel);
}

TNodSessionFolder* TNodSessionFolder::Instance() {
  return g_session_folder;
}
TNodSessionFolder* SessionFolder() {
  return g_session_folder;
}

void TNodSessionFolder::Action(int action) {
  TNodFolder::Action(action);
  switch (action) {
    case kActCreate:
      // Only the first folder becomes the station's session store; a further one leaves it in
      // place.
      if (g_session_folder == nullptr) {
        g_session_folder = this;
        SetWebSessionStore(this);
      }
      break;
    case kActStart:
      SetScheduled(true);
      break;
    case kActCycle: {
      // Several cycles within the same minute cost one sweep.
      const uint8_t minute = SecsToDateRec(LocalNow()).minute;
      if (minute != last_minute_) {
        last_minute_ = minute;
        Sweep();
      }
      // The sweep looks once per clock minute; the timer wakes it in time.
      ScheduleIn(40000);
      break;
    }
    case kActStop:
      KillAllBut(0);
      break;
    case kActRelease:
      // No session has id 0, so this spares none. It must come before the folder pointer is
      // cleared: the users' log-out hooks reach the folder through it to store their logs.
      KillAllBut(0);
      if (g_session_folder == this) {
        g_session_folder = nullptr;
        if (WebSessionStore() == this) SetWebSessionStore(nullptr);
      }
      small_screen_home_ = nullptr;
      break;
    default:
      break;
  }
}

bool TNodSessionFolder::GetValue(TVODRecord& rec) {
  MakeValueLong(rec, int32_t(sessions_.size()));
  return true;
}

// Ids are random, 31 bits wide and never 0, since 0 stands for "no session". A failed generator,
// or 16 draws without a free id, gives 0 and CreateSession opens nothing.
uint32_t TNodSessionFolder::DrawId() const {
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint32_t id = 0;
    if (!RandomBytes(&id, sizeof id)) return 0;
    id &= 0x7FFFFFFF;
    if (id != 0 && sessions_.find(id) == sessions_.end()) return id;
  }
  return 0;
}

// The session count is the folder's value, so a change must be announced. Calls that end several
// sessions announce it once, after the last.
void TNodSessionFolder::CountChanged() {
  NotifyChange();
}

// The folder keeps ownership; the pointer returned is good only until the session ends.
TSessionItem* TNodSessionFolder::CreateSession(TNod* owner) {
  const uint32_t id = DrawId();
  if (id == 0) return nullptr;
  auto item = std::make_unique<TSessionItem>(id, owner);
  if (item->Token().empty()) return nullptr;
  TSessionItem* raw = item.get();
  sessions_.emplace(id, std::move(item));
  order_.push_back(id);
  CountChanged();
  return raw;
}

// Id 0 means a search: the oldest session of the owner, or the oldest of all without an owner. A
// given id must also belong to the owner, if one is named.
TSessionItem* TNodSessionFolder::FindSession(uint32_t id, const TNod* owner) const {
  if (id != 0) {
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return nullptr;
    return owner == nullptr || it->second->Owner() == owner ? it->second.get() : nullptr;
  }
  for (uint32_t each : order_) {
    TSessionItem* item = sessions_.at(each).get();
    if (owner == nullptr || item->Owner() == owner) return item;
  }
  return nullptr;
}

// Pages name a session by this key instead of its id. Key 0 matches nothing.
TSessionItem* TNodSessionFolder::FindByListKey(uint32_t key) const {
  for (uint32_t id : order_) {
    TSessionItem* item = sessions_.at(id).get();
    if (key != 0 && item->ListKey() == key) return item;
  }
  return nullptr;
}

// Does not announce the new count; the callers do.
void TNodSessionFolder::FreeSession(uint32_t id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  // Out of the index before the item goes: its owner's log-out hook may
  // reach back into the folder.
  std::unique_ptr<TSessionItem> item = std::move(it->second);
  sessions_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
  const int32_t now = UptimeSecs();
  // Entries are appended in time order, so the oldest is in front. They go when too old or when
  // room is needed for the new one.
  while (!ended_.empty() && (ended_.size() >= kEndedSessionMemory ||
                             now - ended_.front().second > kEndedSessionMemorySecs)) {
    auto at = ended_at_.find(ended_.front().first);
    // An id drawn again may have ended twice: with ends at 100 and 500, dropping the entry of 100
    // must leave the later time in the map.
    if (at != ended_at_.end() && at->second == ended_.front().second) ended_at_.erase(at);
    ended_.pop_front();
  }
  ended_.emplace_back(id, now);
  ended_at_[id] = now;
  item.reset();
}

// The age is tested here too, because old entries are only removed when another session ends.
bool TNodSessionFolder::RecentlyEnded(uint32_t id) const {
  auto it = ended_at_.find(id);
  return it != ended_at_.end() &&
         UptimeSecs() - it->second <= kEndedSessionMemorySecs;
}

bool TNodSessionFolder::KillSession(uint32_t id) {
  if (id == 0 || sessions_.find(id) == sessions_.end()) return false;
  FreeSession(id);
  CountChanged();
  return true;
}

void TNodSessionFolder::KillAllBut(uint32_t id) {
  // Works on a copy, as FreeSession removes ids from order_ during the loop.
  const std::vector<uint32_t> ids = order_;
  bool any = false;
  for (uint32_t each : ids) {
    if (each == id) continue;
    FreeSession(each);
    any = true;
  }
  if (any) CountChanged();
}

void TNodSessionFolder::KillUserSessions(const TNod* user) {
  const std::vector<uint32_t> ids = order_;
  bool any = false;
  for (uint32_t each : ids) {
    auto it = sessions_.find(each);
    // The log-out hook of an earlier session may already have ended this one.
    if (it == sessions_.end() || it->second->Owner() != user) continue;
    FreeSession(each);
    any = true;
  }
  if (any) CountChanged();
}

std::vector<TSessionItem*> TNodSessionFolder::Sessions() const {
  std::vector<TSessionItem*> out;
  out.reserve(order_.size());
  for (uint32_t id : order_) out.push_back(sessions_.at(id).get());
  return out;
}

// Ended ids are collected first, since freeing changes order_. With a limit of 600 seconds, a page
// that reloads itself avoids the silence limit, yet its session ends once 600 seconds have passed
// without user activity.
void TNodSessionFolder::Sweep() {
  const int32_t now = LocalNow();
  std::vector<uint32_t> ended;
  for (uint32_t id : order_) {
    const TSessionItem& s = *sessions_.at(id);
    if (s.TimeOut() <= 0) continue;
    if (now - s.LastRequest() > kSessionSilenceSecs || now - s.LastActivity() > s.TimeOut())
      ended.push_back(id);
  }
  for (uint32_t id : ended) FreeSession(id);
  if (!ended.empty()) CountChanged();
}

void TNodSessionFolder::DeleteRecordings() {
  // Deleting during the walk would lose the link to the next sibling.
  std::vector<TNod*> victims;
  for (TNod* child = FirstChild(); child; child = child->NextSibling()) {
    if (child->IsA(TNodVarBLOBText::StaticClass()) && child->GetName().Str().rfind("SR", 0) == 0)
      victims.push_back(child);
  }
  for (TNod* child : victims) DeleteChild(child);
}

// Logs of the same day are appended to one recording, created by the first. The caller's log gains
// a closing carriage return.
void TNodSessionFolder::StoreSessionLog(const TNod* user, TBuffer& log) {
  (void)user;
  if (log.Count() == 0) return;
  log.AppendStr("\r");
  const std::string name = RecordingName(LocalNow());
  auto* rec = NodCast<TNodVarBLOB>(ChildByNameOfClass(name, TNodVarBLOBText::StaticClass()));
  if (rec == nullptr)
    rec = NodCast<TNodVarBLOB>(AddChild(TNodVarBLOBText::StaticClass(), name, true));
  if (rec != nullptr) rec->AppendBuffer(&log);
}

uint32_t TNodSessionFolder::OpenSession(TNodUser* user) {
  TSessionItem* s = CreateSession(user);
  return s ? s->Id() : 0;
}

// Id 0 must be refused here, because FindSession would answer with the oldest session. The lookups
// below guard against it likewise.
TNod* TNodSessionFolder::SessionOwner(uint32_t id) const {
  const TSessionItem* s = FindSession(id, nullptr);
  return s && id != 0 ? s->Owner() : nullptr;
}

int32_t TNodSessionFolder::SessionCreatedAt(uint32_t id) const {
  const TSessionItem* s = id ? FindSession(id, nullptr) : nullptr;
  return s ? s->Created() : 0;
}

bool TNodSessionFolder::HasSessionVar(uint32_t id, std::string_view name) const {
  const TSessionItem* s = id ? FindSession(id, nullptr) : nullptr;
  return s && s->HasVar(name);
}

bool TNodSessionFolder::SetSessionVar(uint32_t id, std::string_view name, std::string_view value) {
  TSessionItem* s = id ? FindSession(id, nullptr) : nullptr;
  return s && s->SetVar(name, value);
}

bool TNodSessionFolder::GetSessionVar(uint32_t id, std::string_view name,
                                      std::string& value) const {
  const TSessionItem* s = id ? FindSession(id, nullptr) : nullptr;
  value.clear();
  return s && s->GetVar(name, {}, kSessVarValueMax, value);
}

bool TNodSessionFolder::DeleteSessionVar(uint32_t id, std::string_view name) {
  TSessionItem* s = id ? FindSession(id, nullptr) : nullptr;
  return s && s->DeleteVar(name);
}

std::string TNodSessionFolder::SessionToken(uint32_t id) const {
  const TSessionItem* s = id ? FindSession(id, nullptr) : nullptr;
  return s ? s->Token() : std::string();
}

// ---------------------------------------------------------------------------
// Free operations

TSessionItem* FindSessionEntry(uint32_t id) {
  TNodSessionFolder* folder = SessionFolder();
  return folder && id ? folder->FindSession(id, nullptr) : nullptr;
}

// An id in the request wins over a log-in text. VLOG leaves the query on either path, so later
// code does not meet the log-in text there.
uint32_t SessionOfRequest(THTMLBuffer& page) {
  uint32_t id = 0;
  if (page.RequestPath.size() > 5 && page.RequestPath.compare(0, 5, "/VSID") == 0) {
    std::string path = page.RequestPath;
    if (StripSessionPrefix(path, &id)) page.RequestPath = path;
  } else if (IsApiPath(page.RequestPath) && page.QueryText.size() > 9) {
    // The JSON services name the session in their query ("vsid=VSID" + id).
    id = DigitsToId(std::string_view(page.QueryText).substr(9));
  }
  if (id != 0) {
    page.DeleteQueryParam("VLOG");
    // Only with the session's key; else the id counts as a guess (login.h).
    return AdmitSessionId(id, page);
  }
  std::string vlog;
  const bool has_vlog = page.GetQueryParam("VLOG", vlog);
  page.DeleteQueryParam("VLOG");
  if (!has_vlog) return 0;
  TSessionItem* s = LoginFromText(vlog, page.Endpoints.RemoteAddress);
  if (s == nullptr) return 0;
  // The browser goes on with the session's key, as after the login form.
  const uint32_t bound = page.SessionId;
  // GiveSessionKey gets the session through the page, so the new id is set just for that call;
  // binding the page is left to the caller.
  page.SessionId = s->Id();
  GiveSessionKey(page);
  page.SessionId = bound;
  return s->Id();
}

// Removes the same names as SessionOfRequest, but admits no session and logs nobody in.
void DropRequestSessionNames(THTMLBuffer& page) {
  if (page.RequestPath.size() > 5 && page.RequestPath.compare(0, 5, "/VSID") == 0) {
    std::string path = page.RequestPath;
    if (StripSessionPrefix(path, nullptr)) page.RequestPath = path;
  }
  page.DeleteQueryParam("VLOG");
}

// With a session, a flag given in the query is stored and holds for later requests without it.
// Without one, or with per_request, the query alone decides.
void SyncSessionDisplayFlags(THTMLBuffer& page, bool per_request) {
  std::string v;
  TSessionItem* s = per_request ? nullptr : FindSessionEntry(page.SessionId);
  if (s) {
    // Small screen only switches on here: a page that has it marks the session, any other page
    // takes the session's setting.
    if (page.SmallScreen)
      s->SmallScreen = true;
    else
      page.SmallScreen = s->SmallScreen;
    if (page.GetQueryParam("TScreen", v)) s->TScreen = TextToBoolLoose(v);
    if (page.GetQueryParam("SScreen", v)) s->SScreen = TextToBoolLoose(v);
    page.TScreen = s->TScreen;
    page.SScreen = s->SScreen;
  } else {
    page.TScreen = page.GetQueryParam("TScreen", v) && TextToBoolLoose(v);
    page.SScreen = page.GetQueryParam("SScreen", v) && TextToBoolLoose(v);
  }
  page.NoMenu = page.GetQueryParam("NoMenu", v) && TextToBoolLoose(v);
}

void TouchRequestSession(THTMLBuffer& page, uint8_t method) {
  TSessionItem* s = FindSessionEntry(page.SessionId);
  if (!s) return;
  // Self-reloading pages refresh only the time of the last request, so an unattended screen does
  // not count as user activity.
  const bool user_request =
      (method == kHttpGet || method == kHttpPost) && !page.AutoRequest && page.RefreshSecs == 0;
  s->Touch(page.SessionActive || user_request);
  if (page.Endpoints.RemoteAddress != 0) s->RemoteAddress = IPToText(page.Endpoints.RemoteAddress);
}

void RegisterSessionClasses() {
  RegisterNodClass(TNodSessionFolder::StaticClass());
  // Static because the pointer is handed over for use after this call; calling again installs the
  // same object.
  static TWebUserSessions sessions;
  SetUserSessions(&sessions);
}
