/*
 * Answers VidUZ requests on one connection. InstallVidUZServer makes this server the one sockets
 * create, and HandleRequest then looks a line's keyword up in the command table, checks the bound
 * user against the access level listed there and runs the handler, which writes straight into the
 * reply buffer. The session keeps the user's path, a read-only flag, the journal groups and event
 * cursor, and a file transfer in progress; Bind sets the user and what depends on it. Handlers
 * that reach a resource test its groups again through MayView or MayCommand, since the table only
 * settles the level of the user.
 */
#include "remote/viduz/viduz_server.h"

#include <algorithm>

#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "links/core/tele_action.h"
#include "logic/formula/eval_services.h"
#include "remote/core/ie_site.h"
#include "remote/viduz/viduz_commands.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/core/structure_save.h"
#include "tree/system/station_texts.h"
#include "tree/system/system_node.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/pins.h"

namespace {

// Both sources are installed from outside and are never freed here. While this one is null, T?
// answers bad parameter and TP? answers the end status.
TVidUZTraceSource* g_traces = nullptr;
TVidUZGetSource* g_get = nullptr;

// The command table, in the order HELP? lists it.
const std::vector<TVidUZCommand>& Table() {
  using C = TVidUZCommands;
  // The access level here is checked before the handler runs, so a handler does not repeat it.
  // Some handlers serve several keywords: Var and PropWrite read field 1 again to learn which one
  // was sent. A new writing keyword therefore needs its own row with the writer or administrator
  // level, even when it shares the handler of the reading one.
  static const std::vector<TVidUZCommand> table = {
      {"ACCES", kVidUZAccessNone, &C::Acces},
      {"IDENT?", kVidUZAccessNone, &C::Ident},
      {"MEMOIRE!", kVidUZAccessWriter, &C::Memoire},
      {"DIRAPP?", kVidUZAccessNone, &C::DirApp},
      {"D?", kVidUZAccessNone, &C::DateTimeRead},
      {"DATE?", kVidUZAccessNone, &C::DateRead},
      {"TIME?", kVidUZAccessNone, &C::TimeRead},
      {"D!", kVidUZAccessWriter, &C::ClockWrite},
      {"DATE!", kVidUZAccessWriter, &C::ClockWrite},
      {"TIME!", kVidUZAccessWriter, &C::ClockWrite},
      {"HELP?", kVidUZAccessNone, &C::Help},
      {"RESS?", kVidUZAccessUser, &C::Ress},
      {"ETAT?", kVidUZAccessUser, &C::Etat},
      {"ACTIF?", kVidUZAccessUser, &C::Actif},
      {"ACTIF!", kVidUZAccessWriter, &C::ActifWrite},
      {"ETAT!", kVidUZAccessWriter, &C::EtatWrite},
      {"T?", kVidUZAccessUser, &C::Trace},
      {"TP?", kVidUZAccessUser, &C::TraceList},
      {"?", kVidUZAccessUser, &C::Var},
      {"!", kVidUZAccessWriter, &C::Var},
      {"VAR?", kVidUZAccessUser, &C::Var},
      {"VAR!", kVidUZAccessWriter, &C::Var},
      {"GET?", kVidUZAccessUser, &C::Get},
      {"J?", kVidUZAccessUser, &C::Journal},
      {"JRNL?", kVidUZAccessUser, &C::JournalWalk},
      {"EVEN?", kVidUZAccessUser, &C::EventRead},
      {"EVEN!", kVidUZAccessUser, &C::EventAck},
      {"MODEM?", kVidUZAccessUser, &C::ModemRead},
      {"MODEM!", kVidUZAccessAdministrator, &C::ModemWrite},
      {"APPLIC?", kVidUZAccessUser, &C::ApplicRead},
      {"APPLIC!", kVidUZAccessAdministrator, &C::ApplicWrite},
      {"BDG?", kVidUZAccessAdministrator, &C::Keys},
      {"BDG!", kVidUZAccessAdministrator, &C::Keys},
      {"eRESSL?", kVidUZAccessNone, &C::PropList},
      {"eRESS?", kVidUZAccessUser, &C::PropRead},
      {"eRESS!", kVidUZAccessWriter, &C::PropWrite},
      {"eRESS!?", kVidUZAccessWriter, &C::PropWrite},
      {"FSAVE!", kVidUZAccessAdministrator, &C::FileSave},
      {"FLOAD?", kVidUZAccessAdministrator, &C::FileLoad},
      {"BDG+?", kVidUZAccessAdministrator, &C::Keys},
      {"BDG+!", kVidUZAccessAdministrator, &C::Keys},
      {"GROUPE?", kVidUZAccessNone, &C::Groups},
      {"GROUPE!", kVidUZAccessAdministrator, &C::GroupsWrite},
      {"KEYLOCK!", kVidUZAccessAdministrator, &C::KeyLock},
  };
  return table;
}

// Compares whole keywords, so "D?" and "DATE?" cannot be confused. The pointer stays valid because
// the table is static; null means the keyword is unknown.
const TVidUZCommand* FindCommand(std::string_view keyword) {
  for (const TVidUZCommand& c : Table()) {
    if (StrSameText(c.Keyword, keyword)) return &c;
  }
  return nullptr;
}

std::unique_ptr<TVidUZItem> MakeServer(TSocketVidUZ& socket) {
  return std::make_unique<TItemVidUZServeur>(socket);
}

}  // namespace

void SetVidUZGetSource(TVidUZGetSource* source) { g_get = source; }
TVidUZGetSource* VidUZGetSource() { return g_get; }

void SetVidUZTraceSource(TVidUZTraceSource* source) {
  g_traces = source;
}
TVidUZTraceSource* VidUZTraceSource() {
  return g_traces;
}

void InstallVidUZServer() {
  TSocketVidUZ::SetServerMaker(&MakeServer);
}

// ---------------------------------------------------------------------------
// TItemVidUZServeur

TItemVidUZServeur::TItemVidUZServeur(TSocketVidUZ& socket) : TVidUZItem(socket) {}
TItemVidUZServeur::~TItemVidUZServeur() = default;

// Built once from the table, in its order. The views point into the static table, so they stay
// valid as long as it does.
const std::vector<std::string_view>& TItemVidUZServeur::Keywords() {
  static const std::vector<std::string_view> keywords = [] {
    std::vector<std::string_view> k;
    for (const TVidUZCommand& c : Table()) k.push_back(c.Keyword);
    return k;
  }();
  return keywords;
}

// Start leaves the session with no user, or with the read-only anonymous account when the
// connection and that account both allow it. Stop drops the user and any unfinished file transfer,
// so that nothing carries over, and a tick only serves the line keep-alive.
void TItemVidUZServeur::Event(uint8_t kind) {
  if (kind == kVidUZItemStart) {
    Bind(nullptr, false);
    export_started_ = false;
    keep_alive_ = true;
    SecTimerStart(keep_alive_timer_, 0);
    // The anonymous account, when the installer lets it in, reads only.
    auto* cnx = NodCast<TNodConnexion>(Socket().Connexion());
    TNodFolderUser* users = TNodFolderUser::Instance();
    if (cnx != nullptr && cnx->SysAcces() && users != nullptr) {
      TNodUser* anonymous = users->AnonymousUser();
      if (anonymous != nullptr && anonymous->Enabled()) Bind(anonymous, true);
    }
  } else if (kind == kVidUZItemStop) {
    Bind(nullptr, false);
    Abandon();
  } else if (kind == kVidUZItemTick) {
    KeepAlive();
  }
}

// Sends a single raw 05 byte, outside any frame, each time the timer runs out on a direct serial
// line. It ends for the session once the tele-action is absent or does not ask for it, and an
// ACCES ends it as well, whatever its outcome; a new start event arms it again.
void TItemVidUZServeur::KeepAlive() {
  TSocketVidUZ& socket = Socket();
  if (!keep_alive_ || !socket.DirectSerial() || !SecTimerDone(keep_alive_timer_)) return;
  TATAction* action = socket.TeleAction();
  if (action == nullptr || !action->KeepsLineAwake()) {
    keep_alive_ = false;
    return;
  }
  TMessagerieVidUZ* m = socket.VidUZ();
  // The timer is not restarted here, so the next tick tries again.
  if (m == nullptr) return;
  TBuffer enq;
  enq.AppendStr("\x05");
  m->SendRaw(enq);
  SecTimerStart(keep_alive_timer_, kVidUZKeepAliveSecs);
}

// During a request this returns the user found when the request began, or the one Bind has set
// since, and spares a path lookup for each rights check. Outside a request the stored path is
// resolved anew, so no pointer to a user node is relied on between requests.
TNodUser* TItemVidUZServeur::BoundUser() const {
  if (serving_) return serving_user_;
  if (user_path_.empty()) return nullptr;
  TNodFolderUser* users = TNodFolderUser::Instance();
  if (users == nullptr) return nullptr;
  // Looked up each time: a user deleted meanwhile is simply gone.
  TNodRoot* root = users->Root();
  return root != nullptr ? NodCast<TNodUser>(root->FindByPath(user_path_)) : nullptr;
}

// A writer is a bound user of at least user level whose session is not read-only. The anonymous
// account bound at start therefore fails here whatever its level.
bool TItemVidUZServeur::IsWriter() const {
  TNodUser* u = BoundUser();
  return u != nullptr && !read_only_ && u->Kind() >= kUserLevelUser;
}

// Installer level and above count as administrator, and so does the system account whatever its
// level. A read-only session never does.
bool TItemVidUZServeur::IsAdministrator() const {
  TNodUser* u = BoundUser();
  return u != nullptr && !read_only_ &&
         (u->Kind() >= kUserLevelInstaller || u->AccountKind() == kAccountSystem);
}

// Fills the view and command group sets of the bound user. Within a request they are computed once
// and reused, which matters to commands that test up to a thousand resources; outside a request
// serving_sets_ stays false and each call computes them again. Without a user both sets are empty.
void TItemVidUZServeur::ServingSets() const {
  if (serving_ && serving_sets_) return;
  TNodUser* u = BoundUser();
  view_ = {};
  cmd_ = {};
  if (u != nullptr) {
    u->GetViewGroups(view_);
    u->GetCmdGroups(cmd_);
  }
  serving_sets_ = serving_;
}

// One group shared by the user's view set and the resource's own set is enough. Without a user, or
// for a null resource, the answer is no, so callers may pass the result of a failed lookup.
bool TItemVidUZServeur::MayView(TNodRess* resource) const {
  if (BoundUser() == nullptr || resource == nullptr) return false;
  ServingSets();
  TAttribSet mine;
  resource->GetGroupSet(mine);
  return AttribSetOverlaps(view_, mine);
}

// Same test as MayView but against the command groups, and refused outright in a read-only
// session. The two sets are independent: a user may see a resource without being able to command
// it.
bool TItemVidUZServeur::MayCommand(TNodRess* resource) const {
  if (BoundUser() == nullptr || resource == nullptr || read_only_) return false;
  ServingSets();
  TAttribSet mine;
  resource->GetGroupSet(mine);
  return AttribSetOverlaps(cmd_, mine);
}

// The single place where the session's user changes; null logs out. Path, cached user, read-only
// flag, journal groups and event cursor are replaced together, so that no right or cursor of the
// previous user survives.
void TItemVidUZServeur::Bind(TNodUser* user, bool read_only) {
  TNodFolderUser* users = TNodFolderUser::Instance();
  user_path_ = user != nullptr && users != nullptr ? user->FullPath() : "";
  // Updated along with the path because ACCES binds in the middle of a request: the rights checks
  // that follow, including IsAdministrator below, must see the new user. Clearing serving_sets_
  // discards the group sets of the old one for the same reason.
  serving_user_ = user_path_.empty() ? nullptr : user;
  serving_sets_ = false;
  read_only_ = user != nullptr && read_only;
  if (user != nullptr) {
    TAttribSet diff;
    user->GetDiffGroups(diff);
    groups_ = {};
    // Copies the user's diffusion groups, numbered 0 to 999, into the set type the journal uses.
    for (int32_t m = 0; m < 1000; ++m) {
      if (AttribSetHas(diff, m)) JrnlSetInclude(groups_, m, true);
    }
    // The event cursor resumes at the last event recorded as sent to this user, so a new session
    // does not start the events over again.
    cursor_ = user->LastEventIdTx();
  } else {
    // With nobody logged in the journal set is full and the cursor is 0. This grants nothing by
    // itself, as the journal and event commands need at least the user level.
    groups_ = JrnlSetFull();
    cursor_ = 0;
  }
  // A pass-through lasts only while an administrator is logged in.
  if (!IsAdministrator()) {
    if (TMessagerieVidUZ* m = Socket().VidUZ()) m->EndPassThrough();
  }
}

void TItemVidUZServeur::Abandon() {
  file_.reset();
  file_name_.clear();
  saving_ = false;
}

// Returns false only for an unknown keyword, with the reply untouched. A refused request returns
// true, because its reply already holds the refusal status.
bool TItemVidUZServeur::HandleRequest(const TVidUZLine& request, TBuffer& reply) {
  const TVidUZCommand* command = FindCommand(request.Keyword());
  if (command == nullptr) return false;
  // The user must be looked up before serving_ is set: once it is true, BoundUser returns
  // serving_user_ itself and would hand back the value left by an earlier request.
  serving_user_ = BoundUser();
  serving_sets_ = false;
  serving_ = true;
  // Clears serving_ on every way out, including the early refusals. Left set, it would make
  // BoundUser keep returning a cached pointer after the request, even if the user node had been
  // deleted.
  struct TEnd {
    bool& serving;
    ~TEnd() { serving = false; }
  } end{serving_};
  TVidUZRequest r{*this, request, reply};
  switch (command->Access) {
    case kVidUZAccessNone:
      break;
    case kVidUZAccessUser:
      if (!IsUser()) return r.Status(kVidUZAccessRefused);
      break;
    case kVidUZAccessWriter:
      // Both tests are needed to read the level as a ladder: someone must be bound, and that user
      // must also be allowed to write.
      if (!IsUser() || !IsWriter()) return r.Status(kVidUZAccessRefused);
      break;
    case kVidUZAccessAdministrator:
      if (!IsAdministrator()) {
        // A refused file step abandons the transfer.
        if (command->Handler == &TVidUZCommands::FileSave ||
            command->Handler == &TVidUZCommands::FileLoad)
          Abandon();
        return r.Status(kVidUZAccessRefused);
      }
      break;
  }
  command->Handler(r);
  return true;
}

// ---------------------------------------------------------------------------
// Requests

std::string TVidUZRequest::Field(int32_t n) const {
  return Line.Field(n);
}
// Fields count from 1 and field 1 is the keyword, so the first parameter is field 2.
int32_t TVidUZRequest::Int(int32_t n) const {
  return TextToIntLoose(Field(n));
}
// Appends the status without clearing what the reply already holds. It returns true so that
// HandleRequest can return it directly as "handled".
bool TVidUZRequest::Status(uint8_t code) {
  VidUZAppendStatus(&Reply, code);
  return true;
}
// For a handler that has already begun its answer: the partial reply is dropped first, so the peer
// gets the status alone.
bool TVidUZRequest::Empty(uint8_t code) {
  Reply.Clear();
  return Status(code);
}

// ---------------------------------------------------------------------------
// Log-in, identity, memory, clock

void TVidUZCommands::Acces(TVidUZRequest& r) {
  TItemVidUZServeur& s = r.Server;
  TSocketVidUZ& socket = s.Socket();
  const std::string credentials = r.Field(2);
  s.keep_alive_ = false;
  if (credentials.empty()) {
    s.Bind(nullptr, false);
    r.Status(kVidUZOk);
    return;
  }
  TNodFolderUser* users = TNodFolderUser::Instance();
  auto* cnx = NodCast<TNodConnexion>(socket.Connexion());
  uint32_t source = 0;
  // The peer's address goes to Authenticate along with the credentials; on a channel that is not
  // IP it stays 0.
  if (auto* cv = dynamic_cast<TCvIP*>(socket.Cv())) source = cv->Addresses().Remote.Address;
  std::string login;
  std::string password;
  const size_t colon = credentials.find(':');
  if (colon != std::string::npos) {
    login = credentials.substr(0, colon);
    // A second colon ends the password and the rest is ignored. With "oper:abc:x" the colons are
    // at 4 and 8, so the login is "oper" and the password is the 3 characters "abc"; without a
    // second colon the password runs to the end.
    const size_t end = credentials.find(':', colon + 1);
    password = credentials.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
  } else {
    // A bare password logs in only as the user the connection names (or
    // the user of the remote-management action), never as SYSTEM.
    TNod* addressed = socket.ActionUser();
    if (auto* u = NodCast<TNodUser>(addressed)) {
      login = u->Identity();
    } else if (cnx != nullptr) {
      login = cnx->Record().Login;
    }
    password = credentials;
  }
  TNodUser* user = nullptr;
  if (users != nullptr && !login.empty()) user = users->Authenticate(login, password, source);
  TNod* addressed = socket.ActionUser();
  // When the remote-management action names a user, only that user may log in: correct credentials
  // of another account are refused and count as a failed try.
  if (user == nullptr || (addressed != nullptr && addressed != user)) {
    ++s.failed_logins_;
    r.Status(kVidUZAccessRefused);
    // The refusal is written first and the close requested after it, once the tries reach the
    // limit. The count goes back to zero on a successful log-in but not on a log-out, so an empty
    // ACCES between two tries does not restart it.
    if (s.failed_logins_ >= kVidUZLoginTries) {
      socket.TraceLine(kTraceError, "ACCES: too many failed log-ins");
      s.give_up_ = true;
      socket.RequestClose(kComRefused);
    }
    return;
  }
  s.failed_logins_ = 0;
  s.Bind(user, false);
  if (socket.Cv() != nullptr) socket.Cv()->SessionLoggedIn();
  r.Status(kVidUZOk);
}

void TVidUZCommands::Ident(TVidUZRequest& r) {
  // The identity is a fixed field of 15 characters: longer text is cut and shorter text is padded
  // with spaces, so "SITE" is followed by 11 of them.
  std::string identity = StationTexts().Identity().substr(0, 15);
  identity.resize(15, ' ');
  r.Reply.AppendStr("IDENT=\t" + identity + "\t10.2.3\t" + (Hard() != nullptr ? "2C" : "??"));
}

void TVidUZCommands::Memoire(TVidUZRequest& r) {
  TNod* cnx = r.Server.Socket().Connexion();
  TNodRoot* root = cnx != nullptr ? cnx->Root() : nullptr;
  // Saved over the next passes; the answer does not wait for the store.
  if (root != nullptr) StartStructureSave(*root);
  r.Status(kVidUZOk);
}

void TVidUZCommands::DateTimeRead(TVidUZRequest& r) {
  const int32_t now = LocalNow();
  r.Reply.AppendStr("D=\t" + FormatSecs(now, 4) + "\t" + FormatSecs(now, 6));
}

void TVidUZCommands::DateRead(TVidUZRequest& r) {
  r.Reply.AppendStr("DATE=\t" + FormatSecs(LocalNow(), 3));
}

void TVidUZCommands::TimeRead(TVidUZRequest& r) {
  r.Reply.AppendStr("TIME=\t" + FormatSecs(LocalNow(), 6));
}

void TVidUZCommands::ClockWrite(TVidUZRequest& r) {
  // The host owns its clock: the request is answered as peers expect, and
  // the clock is left alone.
  r.Status(kVidUZOk);
}

void TVidUZCommands::Help(TVidUZRequest& r) {
  r.Reply.AppendStr("HELP=\t1");
  for (std::string_view k : TItemVidUZServeur::Keywords()) r.Reply.AppendTabStr(k);
}

// ---------------------------------------------------------------------------
// Resources

TNodRess* TVidUZCommands::Resource(int32_t n) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr || n < 0 || n > 999) return nullptr;
  return folder->FindByVNNumber(n);
}

// The label may be written with or without a leading R, so "R012" and "12" both give 12. An empty
// or negative label means no number and gives -1, which Resource would refuse too.
int32_t TVidUZCommands::NumberOf(TNodRess* res) {
  if (res == nullptr) return -1;
  std::string text = res->ChildText(kRessPropVNVarLabel);
  if (!text.empty() && (text[0] == 'R' || text[0] == 'r')) text.erase(0, 1);
  if (text.empty() || text[0] == '-') return -1;
  return TextToIntLoose(text);
}

// Lists consecutive numbers, not existing resources: "RESS? 998 5" covers 998 and 999 and stops
// there. A count of 0 or less is raised to 1.
void TVidUZCommands::Ress(TVidUZRequest& r) {
  if (TNodFolderRessource::Instance() == nullptr) return (void)r.Status(kVidUZEnd);
  const int32_t first = r.Int(2);
  if (first > 999 || first < 0) return (void)r.Empty(kVidUZBadParameter);
  const int32_t count = std::clamp(r.Int(3), 1, 999);
  r.Reply.AppendStr("RESS=\t" + IntToTextPadded(first, 3));
  for (int32_t n = first; n < first + count && n <= 999; ++n) {
    TNodRess* res = Resource(n);
    if (res != nullptr && r.Server.MayView(res)) {
      r.Reply.AppendTabStr(GetLangText(res->LabelID()));
      r.Reply.AppendStr("\tA\t0");
      r.Reply.AppendTabStr(StrRemoveAccents(res->GetCaption()));
    } else {
      // Fills the same four fields as a listed resource, so that a peer can find an entry by its
      // position. A resource the user may not see gets the same text as an unused number.
      r.Reply.AppendStr("\tRessource Non Utilisee...\t\t\t");
    }
  }
}

void TVidUZCommands::Etat(TVidUZRequest& r) {
  if (TNodFolderRessource::Instance() == nullptr) return (void)r.Status(kVidUZBadParameter);
  const int32_t first = std::clamp(r.Int(2), 0, 65535);
  const int32_t count = r.Int(3);
  r.Reply.AppendStr("ETAT=\t" + IntToTextPadded(first, 3));
  int32_t n = first;
  // The test comes last, so at least one entry is written even when the count is 0 or absent. A
  // first number above 999 gives one empty entry, because Resource returns null for it.
  do {
    TNodRess* res = Resource(n);
    if (res != nullptr && r.Server.MayView(res)) {
      r.Reply.AppendTabStr(res->StatusLetter(0));
    } else {
      r.Reply.AppendStr("\t\t");
    }
    ++n;
  } while (n < first + count && n <= 999);
}

void TVidUZCommands::Actif(TVidUZRequest& r) {
  if (TNodFolderRessource::Instance() == nullptr) return (void)r.Status(kVidUZBadParameter);
  const int32_t n = r.Int(2);
  TNodRess* res = Resource(n);
  if (res == nullptr) return (void)r.Status(kVidUZBadParameter);
  r.Reply.AppendStr("ACTIF=\t" + IntToTextPadded(n, 3));
  if (r.Server.MayView(res)) r.Reply.AppendTabStr(res->StatusLetter(1));
}

// Common body of ACTIF! and ETAT!, which differ only in the flag handed to the resource. The value
// in field 3 is passed on as text, and its meaning is left to the resource.
void TVidUZCommands::WriteOutput(TVidUZRequest& r, bool active) {
  if (TNodFolderRessource::Instance() == nullptr) return (void)r.Status(kVidUZBadParameter);
  TNodRess* res = Resource(r.Int(2));
  if (res == nullptr) return (void)r.Status(kVidUZBadParameter);
  if (!r.Server.MayCommand(res)) return (void)r.Status(kVidUZAccessRefused);
  res->WriteOutputText(active, r.Field(3));
  r.Status(kVidUZOk);
}

void TVidUZCommands::ActifWrite(TVidUZRequest& r) {
  WriteOutput(r, true);
}
void TVidUZCommands::EtatWrite(TVidUZRequest& r) {
  WriteOutput(r, false);
}

// ---------------------------------------------------------------------------
// Values by path

bool TVidUZCommands::IsSecret(TNod* node, TNod* top) {
  for (TNod* n = node; n != nullptr; n = n->Parent()) {
    if (NodCast<TNodUser>(n) != nullptr || NodCast<TNodPropSecretString>(n) != nullptr ||
        NodIsSecretTextPin(*n))
      return true;
    const std::string name = StrUpper(n->DisplayName());
    for (std::string_view key : {"PSW", "PASSWORD", "PASSWD", "PWD", "PIN", "SECRET"}) {
      if (name.find(key) != std::string::npos) return true;
    }
    if (n == top) break;
  }
  return false;
}

// Tries the path as it stands first, and only then reads it as a point of a site. No rights are
// checked here; the caller must do so on the node returned.
TNod* TVidUZCommands::ResolvePath(TVidUZRequest& r, const std::string& path) {
  TNod* cnx = r.Server.Socket().Connexion();
  TNodRoot* root = cnx != nullptr ? cnx->Root() : nullptr;
  if (root == nullptr) return nullptr;
  if (TNod* node = root->FindByPath(path)) return node;
  // ":x.Site.Var.R012.Prop": a point of a site by its resource number.
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = path.find('.', start);
    parts.push_back(path.substr(start, dot == std::string::npos ? dot : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // Counted from the start, the third part is the site's caption, the fourth must be "Var" and the
  // fifth carries the resource number. Empty parts between two dots are kept, so the positions do
  // not shift.
  if (parts.size() < 5 || !StrSameText(parts[3], "Var")) return nullptr;
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return nullptr;
  TNod* site = folder->FindSiteByCaption(parts[2], TNodRessIESite::StaticClass());
  if (site == nullptr) return nullptr;
  std::string digits;
  // Only the digits count: "R012" becomes "012" and matches the resource whose label gives 12.
  for (char c : parts[4]) {
    if (c >= '0' && c <= '9') digits += c;
  }
  const int32_t number = TextToIntLoose(digits);
  for (TNod* n = site->NextInTree(site, false); n != nullptr; n = n->NextInTree(site, false)) {
    auto* res = NodCast<TNodRess>(n);
    if (res == nullptr || res == site || NumberOf(res) != number) continue;
    std::string rest;
    // What follows the number is put back as a path below the resource found. When nothing
    // follows, its InLink is taken. The first resource with the number decides, even if that path
    // then leads nowhere.
    for (size_t i = 5; i < parts.size(); ++i) rest += "." + parts[i];
    if (rest.empty()) rest = ".InLink";
    return root->FindByPath(res->FullPath() + rest);
  }
  return nullptr;
}

// Serves the short and the VAR forms, for reading and writing: the last character of the keyword
// tells a write, and the VAR prefix only changes the head of the reply.
void TVidUZCommands::Var(TVidUZRequest& r) {
  const std::string keyword = StrUpper(r.Field(1));
  const bool write = keyword.back() == '!';
  const bool named = keyword.rfind("VAR", 0) == 0;
  const std::string path = r.Field(2);
  TNod* node = ResolvePath(r, path);
  if (node == nullptr) return (void)r.Status(kVidUZBadParameter);
  // Only nodes of a resource the user may see (command, to write), and
  // never a secret.
  auto* owner = NodCast<TNodRess>(node);
  // A node that is itself a resource is its own owner; otherwise the nearest resource above it
  // decides on the rights. A node outside any resource has no groups to test and is refused.
  if (owner == nullptr) owner = NodCast<TNodRess>(node->AncestorOfClass(TNodRess::StaticClass()));
  if (owner == nullptr || IsSecret(node, owner) || !r.Server.MayView(owner) ||
      (write && !r.Server.MayCommand(owner)))
    return (void)r.Status(kVidUZAccessRefused);
  // The reply is built after the write from the node's own text, so the peer sees the value the
  // node now holds rather than an echo of the one it sent.
  if (write) node->SetText(r.Field(3));
  r.Reply.AppendStr(std::string(named ? "VAR" : "") + "=\t" + path + "\t");
  r.Reply.AppendEscaped(node->AsText());
}

// ---------------------------------------------------------------------------
// Resource properties

void TVidUZCommands::PropList(TVidUZRequest& r) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return (void)r.Status(kVidUZEnd);
  const int32_t first = std::clamp(r.Int(2), 0, 999);
  int32_t count = std::clamp(r.Int(3), 0, 999);
  if (count == 0) count = 999;
  const TNodClass* cls = &TNodRess::StaticClass();
  if (!r.Field(4).empty()) {
    cls = &NodClassByID(r.Int(4));
    // The base class as a result is taken to mean that the ID names no usable class; accepting it
    // would let the filter pass every resource.
    if (cls == &TNod::StaticClass()) return (void)r.Status(kVidUZBadParameter);
  }
  r.Reply.AppendStr("eRESSL=");
  bool listed = false;
  for (int32_t n = first; count > 0 && n <= 999; ++n) {
    TNodRess* res = Resource(n);
    if (res == nullptr || !res->IsA(*cls) || !r.Server.MayView(res)) continue;
    r.Reply.AppendStr("\t" + IntToText(n) + "|" + IntToText(res->ClassID()).substr(0, 31));
    listed = true;
    --count;
  }
  // The head was already written, so Empty removes it before the end status.
  if (!listed) r.Empty(kVidUZEnd);
}

// Handles one "name" or "name=value" field. A read appends the name with its value, or with "?"
// when there is none, and returns true; a write appends nothing and returns whether the value was
// taken. Rights on the resource must have been checked by the caller.
bool TVidUZCommands::PropField(TVidUZRequest& r, TNodRess* res, const std::string& field,
                               bool write) {
  const size_t eq = field.find('=');
  // Only the first "=" separates, so a value may contain others: "0224=0123" gives the name "0224"
  // and the value "0123". Without "=" the whole field is the name.
  const std::string name = field.substr(0, eq);
  TNodRoot* root = res->Root();
  TNod* prop =
      name.empty() || root == nullptr ? nullptr : root->FindByPath(res->FullPath() + "." + name);
  // A secret property is treated as if it did not exist: it reads as "?" and a write to it fails.
  // The resource itself is excluded as well, since only what lies below it is a property.
  if (prop != nullptr && prop != res && IsSecret(prop, res)) prop = nullptr;
  if (prop == res) prop = nullptr;
  if (write) {
    if (eq == std::string::npos) return false;
    // A real property takes precedence; the name is tried as a planning month only when none was
    // found.
    if (prop == nullptr) return WritePlanningMonth(*res, name, field.substr(eq + 1));
    return prop->SetText(field.substr(eq + 1));
  }
  r.Reply.AppendTabStr(field);
  std::string month;
  if (prop != nullptr) {
    r.Reply.AppendStr("=" + prop->AsText());
  } else if (ReadPlanningMonth(*res, name, month) && !month.empty()) {
    r.Reply.AppendStr("=" + month);
  } else {
    r.Reply.AppendStr("?");
  }
  return true;
}

// A yearly planning's month "MMYY": one hexadecimal digit a day, the day's
// day type (through the planning service the schedules install).
bool TVidUZCommands::ReadPlanningMonth(TNodRess& res, std::string_view name, std::string& digits) {
  TEvalPlanningService* plannings = EvalPlanningService();
  int month = 0;
  int year = 0;
  // Cleared before any test, so a failed read leaves no digits from an earlier call.
  digits.clear();
  if (plannings == nullptr || !ParseMonthCode(name, month, year)) return false;
  return plannings->MonthText(res, month, year, digits);
}

// Written from a value of hexadecimal digits without "F", day 1 first; a
// value that breaks the rule is refused as a whole.
bool TVidUZCommands::WritePlanningMonth(TNodRess& res, std::string_view name,
                                        std::string_view value) {
  TEvalPlanningService* plannings = EvalPlanningService();
  int month = 0;
  int year = 0;
  if (plannings == nullptr || !ParseMonthCode(name, month, year) || value.empty()) return false;
  std::vector<int8_t> days;
  for (char c : value) {
    // Stays at -1 for a character that is not accepted, such as "F" or "G". "e1" gives the days 14
    // and 1, in either case of the letter. The service is called only after the whole value has
    // passed, so a bad character at the end changes nothing.
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'e') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'E') v = c - 'A' + 10;
    if (v < 0) return false;
    days.push_back(int8_t(v));
  }
  return plannings->SetMonth(res, month, year, days);
}

void TVidUZCommands::PropRead(TVidUZRequest& r) {
  const int32_t n = r.Int(2);
  TNodRess* res = Resource(n);
  if (res == nullptr || !r.Server.MayView(res)) return (void)r.Status(kVidUZBadParameter);
  r.Reply.AppendStr("eRESS=\t" + IntToText(n));
  // The first empty field ends the list, so names placed after an empty one are not read.
  for (int32_t k = 3; !r.Field(k).empty(); ++k) PropField(r, res, r.Field(k), false);
}

// Writes the fields in order and does not undo: if the second of three fails, the first and third
// are still written. eRESS! then answers a single bad-parameter status, while eRESS!? gives no
// status and shows the value of each field after its write.
void TVidUZCommands::PropWrite(TVidUZRequest& r) {
  const bool read_back = StrSameText(r.Field(1), "eRESS!?");
  const int32_t n = r.Int(2);
  TNodRess* res = Resource(n);
  if (res == nullptr || !r.Server.MayView(res)) return (void)r.Status(kVidUZBadParameter);
  if (!r.Server.MayCommand(res)) return (void)r.Status(kVidUZAccessRefused);
  bool all = true;
  if (read_back) r.Reply.AppendStr("eRESS=\t" + IntToText(n));
  for (int32_t k = 3; !r.Field(k).empty(); ++k) {
    const std::string field = r.Field(k);
    if (!PropField(r, res, field, true)) all = false;
    // Only the name is passed on, since a read echoes the field it is given; the value that
    // follows then comes from the property or the month.
    if (read_back) PropField(r, res, field.substr(0, field.find('=')), false);
  }
  if (read_back) return;
  if (all) {
    r.Status(kVidUZOk);
  } else {
    r.Empty(kVidUZBadParameter);
  }
}

// ---------------------------------------------------------------------------
// Traces

void TVidUZCommands::Trace(TVidUZRequest& r) {
  TVidUZTraceSource* traces = g_traces;
  const int32_t id = r.Int(2);
  std::vector<TVidUZTraceSource::TBlock> blocks;
  if (traces != nullptr) traces->Blocks(blocks);
  const auto block =
      std::find_if(blocks.begin(), blocks.end(), [id](const auto& b) { return b.Id == id; });
  if (block == blocks.end()) return (void)r.Status(kVidUZBadParameter);
  const std::string from = r.Field(4);
  uint32_t start = 0;
  // Field 4 is used only when it opens with a year of 2000 or later; otherwise start stays 0. The
  // start is moved back by one second, and the test above zero keeps the unsigned value from
  // wrapping round.
  if (!from.empty() && TextToIntLoose(from.substr(0, 4)) >= 2000) {
    start = uint32_t(ParseSecs(from, 8));
    if (start > 0) --start;
  }
  int32_t n = r.Int(3);
  int32_t held = 0;
  std::vector<TVidUZTraceSource::TSample> samples;
  // This first call serves to learn how many samples are held; what it may return is cleared
  // below. A request for 0 samples, or for more than are held, becomes the held number within the
  // sample limit: with 50 held, asking for 80 is cut to at most 50.
  traces->Samples(id, 0, 0, held, samples);
  if (n == 0 || held < n) n = std::clamp(held, 1, kVidUZSampleLimit);
  if (held == 0) n = 0;
  samples.clear();
  if (n == 0 || !traces->Samples(id, start, n, held, samples) || samples.empty())
    return (void)r.Status(kVidUZEnd);
  std::string head = "T=\t" + IntToTextPadded(id, id < 100 ? 2 : 3) + "\t" +
                     (block->Digital ? "1" : "2") + "\t" + (block->Mode ? "A" : "M") + "\t0";
  // Newest first: the samples came oldest first. Appended from the back,
  // so that 200 samples are not copied again for each one put in front.
  std::string body;
  for (auto s = samples.rbegin(); s != samples.rend(); ++s)
    body += "\t" + FormatSecs(int32_t(s->Time), 8) + "=" + s->Value;
  const uint32_t last = samples.back().Time;
  std::string date = FormatSecs(int32_t(last), 4);
  std::string time = FormatSecs(int32_t(last), 6);
  // The separators become tabs, so each part of the date and of the time is a field of its own in
  // the reply.
  std::replace(date.begin(), date.end(), '/', '\t');
  std::replace(time.begin(), time.end(), ':', '\t');
  r.Reply.AppendStr(head + "\t" + date + "\t" + time + body);
}

// Lists one block by its number, or all of them when the number is 0 or absent. Blocks with Id 0
// are skipped.
void TVidUZCommands::TraceList(TVidUZRequest& r) {
  const int32_t wanted = r.Int(2);
  std::vector<TVidUZTraceSource::TBlock> blocks;
  if (g_traces != nullptr) g_traces->Blocks(blocks);
  bool listed = false;
  for (const auto& b : blocks) {
    if (b.Id == 0 || (wanted != 0 && b.Id != wanted)) continue;
    // The head is written with the first match only, so that without a match the reply is still
    // empty and takes the end status alone.
    if (!listed) r.Reply.AppendStr("TP=");
    listed = true;
    r.Reply.AppendStr("\t" + IntToTextPadded(b.Id, 3) + "\t" + (b.Mode ? "A" : "M") + "\t" +
                      b.Source + "\t0\t5\t0\t\t\t" + (b.Digital ? "1" : "2") + "\t" + b.Title);
    if (wanted != 0) break;
  }
  if (!listed) r.Status(kVidUZEnd);
}
