/*
 * Keeps a user account as a tree node whose property table serves declaration, reading, writing
 * and names. Passwords enter through WritePassword, which tells clear text from the stored form,
 * and are checked against a hash, or against the default while no valid hash is set. Diffusion
 * works on entries numbered from 1, of which SelectDiffArg leaves at most one active; a result
 * stored in an entry calls back into its user, which may then choose another. The journal,
 * sessions, agents, terminals and key records are fetched at each use and may be null.
 */
#include "tree/users/user.h"

#include <openssl/crypto.h>

#include <cstdio>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/users/user_folder.h"
#include "tree/users/user_agents.h"
#include "tree/users/user_journal.h"
#include "tree/users/user_key_records.h"
#include "tree/users/user_sessions.h"
#include "tree/users/user_terminals.h"
#include "tree/users/user_ids.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodUser, TNodVarBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodPropUserKind, TNodPropVirtualSmall)
BRIXY_NOD_CLASS_DEFINE(TNodPropUserDiffArg, TNodPropStr31)

namespace {

constexpr uint32_t kActionLogStep = 65536;
constexpr size_t kDiffResultTextMax = 127;
constexpr uint8_t kDiffResultErrorParam = 8;
constexpr uint8_t kFlagsUserData = 0xBF;
constexpr uint8_t kFlagsReadOnlyPublished = 0xD7;

// Two digits keep the names the same length: 3 gives "DIFF03", and the eight bytes hold the six
// characters and the terminator.
std::string DiffName(int32_t number) {
  char name[8];
  std::snprintf(name, sizeof name, "DIFF%02d", int(number));
  return name;
}

// The set is cleared first, so a property that is absent or of another class gives no groups
// instead of what the caller had in it.
void GroupsOf(TNodUser* user, int32_t index, TAttribSet& out) {
  AttribSetClear(out);
  if (auto* p = NodCast<TNodPropAttribSet>(user->PropertyNode(index))) p->GetSet(out);
}

}  // namespace

// The order of the texts must follow the levels 0 to 4. Levels outside are clamped: -3 reads as
// anonymous and 9 as administrator.
uint32_t UserLevelTextId(int32_t level) {
  static constexpr uint32_t kTexts[] = {kTextLevelAnonymous, kTextLevelGuest, kTextLevelUser,
                                        kTextLevelInstaller, kTextLevelAdministrator};
  if (level < 0) level = 0;
  if (level > 4) level = 4;
  return kTexts[level];
}

// ---------------------------------------------------------------------------
// TNodUser: life

void TNodUser::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdUser, kIconUser, kTextUser);
}

// Null when the parent is not a user folder, so callers test the result.
TNodFolderUser* TNodUser::Folder() const { return NodCast<TNodFolderUser>(Parent()); }

std::string TNodUser::DefaultPassword() const {
  const TNodFolderUser* folder = Folder();
  return folder != nullptr ? folder->DefaultPassword() : std::string(kUserBuiltInPassword);
}

// The flag tells a missing journal from a journal whose last id is 0; callers leave the event
// cursors alone when it is false.
int32_t TNodUser::JournalLastId(bool& have) const {
  TUserJournal* journal = UserJournal();
  have = journal != nullptr;
  return have ? journal->LastId() : 0;
}

// Covers the fixed properties; the diffusion entries come from SyncDiffArgs and the terminal from
// FollowTerminal, as both depend on the user's settings.
void TNodUser::DeclareProperties() {
  const TPropTable<TNodUser>& props = Props();
  props.Declare(*this, kUserPropUserData, kUserPropLastEventIdTx);
  // The planning and the alias belong to higher layers: declared once their
  // classes are registered.
  if (NodClassKnown(kClassIdPlanningWeek)) {
    DeclareProperty(kUserPropDiffPlanning, NodClassByID(kClassIdPlanningWeek), kPropFlagsStored,
                    0);
  }
  props.Declare(*this, kUserPropDiffCount, kUserPropDiffType);
  if (NodClassKnown(kClassIdAlias)) {
    DeclareProperty(kUserPropPath, NodClassByID(kClassIdAlias), kPropFlagsStored, 0);
  }
  props.Declare(*this, kUserPropDiffID, kUserPropTruncJrnl);
}

// Declared with text id 0 unless named: PropertyName answers the name
// column. The planning and the alias (classes of higher layers) are declared
// by hand between the rows.
const TPropTable<TNodUser>& TNodUser::Props() {
  using P = TProps<TNodUser>;
  using T = TNodUser;
  using W = const TVODRecord&;
  using namespace virtual_prop_classes;
  constexpr auto kGroups = &TNodPropAttribSetGroupe::StaticClass;
  constexpr uint8_t kStored = kPropFlagsStored;
  // One row holds all that is known of a property: how it is declared, which field it reads and
  // writes, its limits and its name. A row made with PropByHand adds only the name, for a property
  // declared elsewhere.
  static constexpr TPropRow<T> kRows[] = {
      P::Declared({kUserPropUserData, &TNodPropVirtualBLOB::StaticClass, kFlagsUserData, 0})
          .WrittenBy([](T& n, int32_t, W rec) {
            // A first 16-bit word of 1 (least significant byte first)
            // carries a key record for the key database.
            const TBuffer* data = rec.ValueType == kVtBLOB ? rec.Blob : nullptr;
            // The record needs 2 bytes of type and 84 bytes of key, 86 in all. Anything shorter,
            // or not a blob, is accepted and ignored, so the write still reports success.
            if (data == nullptr || data->Count() < 2 + 84) return true;
            const uint8_t* p = data->Data();
            TUserKeyRecords* records = UserKeyRecords();
            // The bytes 01 00 give 1. The length test above must come first, since it makes p[1]
            // readable.
            if ((p[0] | p[1] << 8) != 1 || records == nullptr) return true;
            records->KeyRecord(&n, p + 2, 84);
            // Whatever follows the fixed part is handed on as a stream: a blob of 100 bytes leaves
            // 14.
            if (data->Count() > 2 + 84)
              records->KeyRecordStream(&n, p + 2 + 84, uint32_t(data->Count() - 2 - 84));
            return true;
          })
          .Named("UserData"),
      P::String({kUserPropIdentity, kVString, kStored, kTextPropIdentity}, &T::identity_,
                kUserIdentityMax)
          .WrittenBy([](T& n, int32_t, W rec) {
            // Cut before the search, so the uniqueness check sees the same text that would be
            // stored.
            const std::string text = Cut(ValueAsText(rec), kUserIdentityMax);
            TNodUser* holder = FindUserByIdentity(n.Parent(), text);
            // An identity may occur once among the users of one parent. Writing a user's own
            // identity back is no conflict.
            if (holder != nullptr && holder != &n) return false;
            n.StoreStringLeft(kUserPropIdentity, text, n.identity_, kUserIdentityMax);
            return true;
          }).Named("Identity"),
      P::Computed({kUserPropPSW, kVString, kStored, kTextPropPSW},
                  [](T& n, TVODRecord& rec) {
                    // Write-only: only the structure file gets the stored form.
                    MakeValueString(rec, n.Root()->Saving() ? n.StoredPasswordText()
                                                            : std::string());
                    return true;
                  },
                  [](T& n, int32_t, W rec) { return n.WritePassword(rec); }).Named("PSW"),
      P::Small({kUserPropKind, &TNodPropUserKind::StaticClass, kStored, 0}, &T::kind_, 0, 4)
          .Named("Kind"),
      P::Text({kUserPropMail, kVString, kStored, 0}, &T::mail_, kUserMailMax).Named("Mail"),
      P::Bool({kUserPropExpert, kVBool, kStored, 0}, &T::expert_).Named("Expert"),
      P::Bool({kUserPropAckNoDiff, kVBool, kStored, 0}, &T::ack_no_diff_).Named("AckNoDiff"),
      P::Bool({kUserPropLogRecord, kVBool, kStored, 0}, &T::log_record_).Named("LogRecord"),
      P::Long({kUserPropSessionCount, kVLong, kFlagsReadOnlyPublished, 0}, &T::session_count_)
          .ReadOnly().Named("SessionCount"),
      P::Short({kUserPropSessionTL, &TNodPropVirtualShort::StaticClass, kStored, 0},
               &T::session_tl_, 0, kUserSessionTLMax).Named("SessionTL"),
      P::Computed({kUserPropCode, kVString, kStored, 0},
                  [](T& n, TVODRecord& rec) {
                    MakeValueString(rec, std::to_string(n.code_));
                    return true;
                  },
                  [](T& n, int32_t index, W rec) {
                    // The code is only kept here; the cycle action passes it to the terminal and
                    // sets it back to 0.
                    n.StoreLong(index, ValueAsLong(rec), n.code_);
                    return true;
                  }).Named("Code"),
      P::Declared({kUserPropURLPref, &TNodPropString::StaticClass, kStored, 0}).Named("URLPref"),
      P::Declared({kUserPropGroupView, kGroups, kStored, kTextGroupView}).Named("GroupView"),
      P::Declared({kUserPropGroupCmd, kGroups, kStored, kTextGroupCmd}).Named("GroupCmd"),
      P::Declared({kUserPropGroupJrnl, kGroups, kStored, kTextGroupJrnl}).Named("GroupJrnl"),
      P::Declared({kUserPropGroupDiff, kGroups, kStored, kTextGroupDiff}).Named("GroupDiff"),
      P::Long({kUserPropLastEventId, kVLong, kStored, 0}, &T::last_event_id_).Named("LastEventId"),
      P::Long({kUserPropLastEventIdTx, kVLong, kStored, 0}, &T::last_event_id_tx_)
          .Named("LastEventIdTx"),
      P::Declared(PropByHand(kUserPropDiffPlanning)).Named("DiffPlanning"),
      P::Small({kUserPropDiffCount, kVSmall, kStored, 0}, &T::diff_count_, 1, kUserDiffMax)
          .OnChange(&T::SyncDiffArgs).Named("DiffCount"),
      P::Small({kUserPropDiffType, kVSmall, kStored, 0}, &T::diff_type_, 0, 2).Named("DiffType"),
      P::Declared(PropByHand(kUserPropPath)).Named("Path"),
      P::Computed({kUserPropDiffID, kVSmall, kPropFlagsShown, 0},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(n.diff_id_));
                    return true;
                  }).Named("DiffID"),
      P::Bool({kUserPropVarava2Ena, kVBool, kStored, 0}, &T::varava2_ena_)
          .OnChange([](T& n) {
            // While a structure file loads, the profile is declared before
            // its stored record (which follows this one) is read into it.
            const bool loading = n.Root() != nullptr && n.Root()->Loading();
            if (n.State() == kNodRunning || loading) n.FollowTerminal();
          }).Named("Varava2Ena"),
      P::Bool({kUserPropTruncJrnl, kVBool, kStored, 0}, &T::trunc_jrnl_).Named("TruncJrnl"),
      P::Declared(PropByHand(kUserPropTerminal)).Named("VARAVA2"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodUser::Action(int action) {
  TNodVarBoolean::Action(action);
  switch (action) {
    case kActCreate: {
      value_ = true;
      enabled_seen_ = true;
      session_tl_ = 30;
      kind_ = kUserLevelGuest;
      // A new user is identified by its node name until an identity is written or loaded.
      identity_ = Cut(GetName().View(), kUserIdentityMax);
      diff_id_ = 1;
      diff_count_ = 1;
      diff_type_ = 1;
      bool have = false;
      // A new user begins at the journal's current end, so the events from before its creation are
      // not sent to it.
      const int32_t last = JournalLastId(have);
      if (have) last_event_id_ = last;
      DeclareProperties();
      // The entries of the default count are declared now: a loaded user's
      // stored entries (agent, parameter) are read into them. Left to the
      // start, the loader would take them for properties no longer declared
      // and drop them.
      SyncDiffArgs();
      break;
    }
    case kActStart:
      SetPublic(true);
      SyncDiffArgs();
      // Events sent but not confirmed before a restart are sent again.
      last_event_id_tx_ = last_event_id_;
      // The value found at the start becomes the reference, so Changed takes only a later step
      // from off to on as a re-enabling.
      enabled_seen_ = Value();
      // Asks for the cycle action, which takes the node off the schedule again when it is done.
      SetScheduled(true);
      break;
    case kActCycle:
      if (code_ != 0) {
        // The order matters: enabling the terminal and calling FollowTerminal declares the node
        // that PropertyNode looks up below. The code is reset even when no terminal could take it,
        // so it is tried once.
        StoreBoolean(kUserPropVarava2Ena, true, varava2_ena_);
        FollowTerminal();
        TUserTerminals* terminals = UserTerminals();
        TNod* terminal = PropertyNode(kUserPropTerminal);
        if (terminal != nullptr && terminals != nullptr) terminals->GiveCode(terminal, code_);
        code_ = 0;
      }
      DeleteProperty(kUserPropCode, TNodPropVirtualString::StaticClass());
      FollowTerminal();
      SetScheduled(false);
      break;
    case kActRelease: {
      // Dropped before the sessions are killed: should that lead to SessionEnded, it finds no log
      // and hands none over for a user being released.
      action_log_.reset();
      if (TNodFolderUser* folder = Folder()) folder->ForgetUser(this);
      if (TUserSessions* sessions = UserSessions()) sessions->KillSessions(this);
      break;
    }
    default:
      break;
  }
}

// Brings the terminal property in line with varava2_ena_. It can be called at any time: a terminal
// of the right class that already exists is left as it is, and without the terminals service
// nothing is touched.
void TNodUser::FollowTerminal() {
  TUserTerminals* terminals = UserTerminals();
  if (terminals == nullptr) return;
  const TNodClass* cls = &terminals->TerminalClass();
  if (!varava2_ena_) {
    DeleteProperty(kUserPropTerminal, *cls);
    return;
  }
  if (PropertyNodeOfClass(kUserPropTerminal, *cls) != nullptr) return;
  TNod* terminal = DeclareNamedChild(kUserPropTerminal, *cls, kPropFlagsStored, "VARAVA2");
  // A terminal added to a running user has to be started here, because the user's own start is
  // already past.
  if (terminal != nullptr && State() == kNodRunning) terminal->ApplyAction(kActStart);
}

// ---------------------------------------------------------------------------
// TNodUser: slots

uint32_t TNodUser::IconID() const {
  // The principal account has one icon whether it is on or off; the other kinds show their state.
  const bool on = Value();
  switch (account_kind_) {
    case kAccountPrincipal: return kIconUserPrincipal;
    case kAccountAnonymous: return on ? kIconUserAnonymous : kIconUserAnonymousOff;
    case kAccountSystem: return on ? kIconUserSystem : kIconUserSystemOff;
    default: return on ? kIconUser : kIconUserOff;
  }
}

uint32_t TNodUser::LabelID() const {
  switch (account_kind_) {
    case kAccountPrincipal: return kTextAccountPrincipal;
    case kAccountAnonymous: return kTextAccountAnonymous;
    case kAccountSystem: return kTextAccountSystem;
    default: return kTextAccountOrdinary;
  }
}

// The identity comes first and the full path stands in while it is empty; both are cut to the
// caption limit.
std::string TNodUser::GetCaption() const {
  if (!identity_.empty()) return Cut(identity_, kNodCaptionMax);
  return Cut(FullPath(), kNodCaptionMax);
}

TNod* TNodUser::CaptionNode() const { return PropertyNode(kUserPropIdentity); }

TNodName TNodUser::PropertyName(int32_t index) const {
  // The entries share one name pattern instead of a row each: kUserPropDiffFirst gives DIFF01 and
  // the index after it DIFF02.
  if (index >= kUserPropDiffFirst && index < kUserPropDiffFirst + kUserDiffMax) {
    return TNodName(DiffName(index - (kUserPropDiffFirst - 1)));
  }
  return TNodName(Props().Name(index));
}

// An empty answer from the table means that no row serves the index, and only then is the base
// class asked. A false from a row is final.
bool TNodUser::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodUser::SetProperty(int32_t index, const TVODRecord& rec) {
  // A refused write, such as an identity already taken, returns false from here and is not offered
  // to the base class.
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

void TNodUser::AfterCopy(TNod* from) {
  TNodVarBoolean::AfterCopy(from);
  auto* source = NodCast<TNodUser>(from);
  if (source == nullptr) return;
  // The copy's stream held no password (write-only): it takes the source's.
  hash_ = source->hash_;
  // The clear text is not taken over. A copied system account can therefore check its password,
  // but OutgoingPassword answers with the empty text until the password is written again;
  // WritePassword then stores it anew even though the hash already matches.
  credential_.clear();
  // The identity must differ from the source's, since both may sit in one folder: a copy named
  // "User2" of "guest" becomes "User2 (guest)".
  std::string identity = GetName().Str() + " (" + source->GetCaption() + ")";
  SetChildText(kUserPropIdentity, Cut(identity, kUserIdentityMax));
}

// Reacts to two kinds of change: the user's own value, which is its enabled state, and its direct
// properties. Changes deeper in the tree are left out by the parent test.
void TNodUser::Changed(TNod* node) {
  TNodVarBoolean::Changed(node);
  if (node == this) {
    // Re-enabled: the events of the time it was off are not sent.
    if (Value() && !enabled_seen_) SyncEventCursors();
    // Updated after the comparison, which needs the former state.
    enabled_seen_ = Value();
    return;
  }
  if (node == nullptr || node->Parent() != this) return;
  switch (node->PropertyIndex()) {
    case kUserPropDiffCount:
      // The chosen entry may just have been removed: with DiffID 4 and the count lowered to 2, the
      // choice starts again from the first usable entry.
      if (diff_type_ == 2 && diff_count_ < int8_t(diff_id_)) NextDiffArg(true);
      break;
    case kUserPropDiffType:
      if (diff_type_ == 2) NextDiffArg(true);
      break;
    default:
      break;
  }
}

std::string TNodUser::StartURL() {
  std::string url = ChildText(kUserPropURLPref);
  return url.empty() ? std::string("/") : url;
}

// The cursor starts at null and is moved on by each call. The first match wins, and a null folder
// finds nobody.
TNodUser* TNodUser::FindUserByIdentity(const TNod* folder, std::string_view identity) {
  if (folder == nullptr) return nullptr;
  TNod* cursor = nullptr;
  while (folder->NextChildOfClass(cursor, TNodUser::StaticClass())) {
    auto* user = static_cast<TNodUser*>(cursor);
    if (StrSameTextPadded(user->identity_, identity)) return user;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TNodUser: password

bool TNodUser::SetPassword(std::string_view clear) {
  // A clear password that looks like the stored form is refused, because WritePassword would later
  // take it for a hash.
  if (clear.empty() || clear.size() > kUserPasswordMax || PasswordHashLooksStored(clear)) {
    return false;
  }
  // Hashed into a local first, so a failure leaves the former password in force.
  TPasswordHash hash;
  if (!PasswordHashMake(clear, hash)) return false;
  hash_ = hash;
  // Only a system account keeps the clear text, because OutgoingPassword has to hand it out; for
  // the others a former one is erased.
  credential_ = account_kind_ == kAccountSystem ? std::string(clear) : std::string();
  NotifyChildChange(kUserPropPSW);
  return true;
}

// Sorts what is written into three cases: empty text changes nothing, text in the stored form
// replaces the hash, and anything else is a clear password.
bool TNodUser::WritePassword(const TVODRecord& rec) {
  const std::string text = ValueAsText(rec);
  if (text.empty()) return true;  // a write-only editor left empty
  if (!PasswordHashLooksStored(text)) {
    // A clear password: from a page, the console, or an older file.
    if (!hash_.Valid() || !PasswordHashCheck(hash_, text) ||
        (account_kind_ == kAccountSystem && credential_ != text)) {
      // Reached only when the clear text changes something. A password that already matches
      // returns true without a new hash or a notice, unless a system account has lost or differs
      // in its clear text.
      return SetPassword(text);
    }
    return true;
  }
  TPasswordHash hash;
  if (!PasswordHashFromText(text, hash)) return false;
  // Comes before the clearing below, so rewriting the same hash keeps a system account's clear
  // text and raises no notice.
  if (hash == hash_) return true;
  hash_ = hash;
  // The clear text cannot be derived from the new hash, so the old one would no longer belong to
  // it.
  credential_.clear();
  NotifyChildChange(kUserPropPSW);
  return true;
}

// A system account is written in clear text, so that loading it through WritePassword restores
// both hash and clear text. With no valid hash the result is empty, which WritePassword ignores,
// so the default password stays in force after a load.
std::string TNodUser::StoredPasswordText() const {
  if (!hash_.Valid()) return {};
  if (account_kind_ == kAccountSystem && !credential_.empty()) return credential_;
  return PasswordHashToText(hash_);
}

bool TNodUser::CheckPassword(std::string_view clear) const {
  if (hash_.Valid()) return PasswordHashCheck(hash_, clear);
  const std::string def = DefaultPassword();
  // The lengths are compared first because CRYPTO_memcmp reads the same number of bytes from both
  // sides; its running time does not depend on where they differ.
  return clear.size() == def.size() && CRYPTO_memcmp(clear.data(), def.data(), def.size()) == 0;
}

std::string TNodUser::OutgoingPassword() const {
  if (account_kind_ != kAccountSystem) return {};
  // While no password is set the default is what CheckPassword accepts, so it is also what goes
  // out.
  return hash_.Valid() ? credential_ : DefaultPassword();
}

// ---------------------------------------------------------------------------
// TNodUser: rights and events

void TNodUser::GetViewGroups(TAttribSet& out) { GroupsOf(this, kUserPropGroupView, out); }
void TNodUser::GetCmdGroups(TAttribSet& out) { GroupsOf(this, kUserPropGroupCmd, out); }
void TNodUser::GetJrnlGroups(TAttribSet& out) { GroupsOf(this, kUserPropGroupJrnl, out); }
void TNodUser::GetDiffGroups(TAttribSet& out) { GroupsOf(this, kUserPropGroupDiff, out); }

// A node that is not a user gives the empty set.
void TNodUser::GetJrnlGroupsOf(TNod* node, TAttribSet& out) {
  AttribSetClear(out);
  if (auto* user = NodCast<TNodUser>(node)) user->GetJrnlGroups(out);
}

// Moves each cursor forward only, and each on its own: with 10 confirmed and 14 sent, id 12 gives
// 12 and 14.
void TNodUser::RaiseEventCursors(int32_t id) {
  if (id > last_event_id_) StoreLong(kUserPropLastEventId, id, last_event_id_);
  if (id > last_event_id_tx_) StoreLong(kUserPropLastEventIdTx, id, last_event_id_tx_);
}

void TNodUser::SyncEventCursors() {
  bool have = false;
  const int32_t last = JournalLastId(have);
  if (have) SetEventCursors(last);
}

// Sets both cursors to the same id, even backwards, unlike RaiseEventCursors.
void TNodUser::SetEventCursors(int32_t id) {
  StoreLong(kUserPropLastEventId, id, last_event_id_);
  StoreLong(kUserPropLastEventIdTx, id, last_event_id_tx_);
}

// Searches from the sent cursor, not the confirmed one, so an event on its way is not picked
// twice. Nothing is stored here; the cursors have to be moved by a separate call.
bool TNodUser::NextEventToSend(JrnlEvent& out, int32_t age) {
  TUserJournal* journal = UserJournal();
  if (journal == nullptr) return false;
  TAttribSet groups;
  GetDiffGroups(groups);
  return journal->NextEventForGroups(groups, last_event_id_tx_, age, out);
}

// ---------------------------------------------------------------------------
// TNodUser: diffusion

TNodPropUserDiffArg* TNodUser::DiffArg(int32_t i) const {
  // Entries count from 1, so entry 1 sits at kUserPropDiffFirst. The range test lets callers pass
  // a planned number such as 0 and get null.
  if (i < 1 || i > kUserDiffMax) return nullptr;
  return NodCast<TNodPropUserDiffArg>(PropertyNode(kUserPropDiffFirst - 1 + i));
}

TNodPropUserDiffArg* TNodUser::ActiveDiffArg() const {
  for (int32_t i = 1; i <= kUserDiffMax; ++i) {
    TNodPropUserDiffArg* arg = DiffArg(i);
    if (arg != nullptr && arg->Active()) return arg;
  }
  return nullptr;
}

// Turns the diffusion type into one entry number: type 1 takes it from the planning, type 2 from
// DiffID and type 0 from the path. A source that is missing gives 0, which means no entry.
void TNodUser::SelectDiffArg() {
  int32_t n = 0;
  if (diff_type_ == 1) {
    if (TNod* planning = PropertyNode(kUserPropDiffPlanning)) n = planning->AsSmall();
  } else if (diff_type_ == 2) {
    n = diff_id_;
  } else if (TNod* path = PropertyNode(kUserPropPath)) {
    n = path->AsSmall();
    if (n < 0 || n > kUserDiffMax) n = 0;
  }
  // Every entry is set, not just the chosen one, so the former choice is switched off in the same
  // pass.
  for (int32_t i = 1; i <= kUserDiffMax; ++i) {
    if (TNodPropUserDiffArg* arg = DiffArg(i)) arg->SetActive(i == n);
  }
  // Nobody to send to: the user's pending events count as handled.
  if (n == 0 && ack_no_diff_) SyncEventCursors();
}

// Chooses DiffID for type 2. With restart it takes the first usable entry from 1 up; without, it
// moves on from the current one.
void TNodUser::NextDiffArg(bool restart) {
  TUserAgents* agents = UserAgents();
  // An entry counts only if it exists, has an agent, and the agents service reports that agent as
  // enabled.
  auto usable = [&](int32_t i) {
    TNodPropUserDiffArg* arg = DiffArg(i);
    if (arg == nullptr || agents == nullptr) return false;
    TNod* agent = arg->PropertyNode(1);
    return agent != nullptr && agents->AgentEnabled(agent);
  };
  int32_t taken = 0;
  if (restart) {
    for (int32_t i = 1; i <= kUserDiffMax && DiffArg(i) != nullptr; ++i) {
      if (usable(i)) {
        taken = i;
        break;
      }
    }
  } else {
    // After DiffID in rising order, wrapping to 1 after 10 and at the first
    // absent argument, DiffID itself last.
    int32_t i = diff_id_;
    // With entries 1 to 4, DiffID 3 and only 1 and 3 usable, the search tries 4, finds 5 absent,
    // wraps to 1 and takes it. The step limit ends the loop when DiffID names an entry that is
    // gone and so is never met again.
    for (int32_t step = 0; step <= kUserDiffMax; ++step) {
      ++i;
      if (i > kUserDiffMax || DiffArg(i) == nullptr) i = 1;
      if (usable(i)) {
        taken = i;
        break;
      }
      if (i == diff_id_) break;
    }
  }
  // With no usable entry, or one above the count, the choice falls back to 1, so DiffID stays
  // within 1 to DiffCount.
  if (taken == 0 || taken > diff_count_) taken = 1;
  StoreByte(kUserPropDiffID, uint8_t(taken), diff_id_);
  // Before the user runs only the number is stored. The store has to come first, as SelectDiffArg
  // reads diff_id_.
  if (State() == kNodRunning) SelectDiffArg();
}

// Makes the entries match DiffCount: with a count of 3, entries 1 to 3 are declared and 4 and up
// are deleted. It runs at creation, at the start and at each change of the count, so it must leave
// existing entries' contents alone.
void TNodUser::SyncDiffArgs() {
  for (int32_t i = 1; i <= kUserDiffMax; ++i) {
    const int32_t index = kUserPropDiffFirst - 1 + i;
    if (i > diff_count_) {
      DeleteProperty(index, TNodPropUserDiffArg::StaticClass());
      continue;
    }
    auto* arg = NodCast<TNodPropUserDiffArg>(
        DeclareProperty(index, TNodPropUserDiffArg::StaticClass(), kPropFlagsStored, 0));
    if (arg == nullptr) continue;
    // The agent's class may have been registered since the argument was made.
    arg->DeclareProperties();
    // Only an empty entry gets the placeholder text, so a loaded or edited one keeps its own.
    if (arg->Value().empty()) arg->SetText("Diff." + std::to_string(i) + " ?");
  }
  if (State() == kNodRunning) SelectDiffArg();
}

// Null when there is no planning, or when it names no existing entry.
TNodPropUserDiffArg* TNodUser::PlannedDiffArg() {
  TNod* planning = PropertyNode(kUserPropDiffPlanning);
  return planning != nullptr ? DiffArg(planning->AsSmall()) : nullptr;
}

std::string TNodUser::PlannedDiffText() {
  TNodPropUserDiffArg* arg = PlannedDiffArg();
  return arg != nullptr ? arg->Value() : std::string("...");
}

// ---------------------------------------------------------------------------
// TNodUser: sessions

namespace {

std::string LogTime(const TNod* node) { return FormatSecs(node->Root()->LocalTime(), 8); }

// Fields are separated by tabs and an empty field still takes its column, so the path stays in the
// fifth one for lines that have no value.
void AppendLogLine(TBuffer& log, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) log.AppendByte('\t');
    log.AppendStr(field);
    first = false;
  }
  log.AppendCr();
}

}  // namespace

void TNodUser::SessionStarted() {
  StoreLong(kUserPropSessionCount, session_count_ + 1, session_count_);
  // A log that is already open is shared: a second session raises the count but writes no new
  // heading.
  if (!log_record_ || action_log_) return;
  action_log_ = std::make_unique<TBuffer>(kActionLogStep, kActionLogStep);
  AppendLogLine(*action_log_, {LogTime(this), GetLangText(kTextConnection), GetCaption(), "",
                               FullPath()});
}

// Does nothing unless a session opened a log. The columns are time, action, caption, class or
// value, and path.
void TNodUser::LogAction(TNod* node, int kind) {
  if (!action_log_ || node == nullptr) return;
  const std::string time = LogTime(this);
  const std::string caption = node->GetCaption();
  const std::string path = node->FullPath();
  switch (kind) {
    case kUserLogCreate:
    case kUserLogDelete:
      AppendLogLine(*action_log_,
                    {time, GetLangText(kind == kUserLogCreate ? kTextLogCreate : kTextDelete),
                     caption, NodClassLabel(node->Class()), path});
      break;
    // Control characters in the value are replaced by '_', because a tab or line end would break
    // the columns.
    case kUserLogModify:
      // Secrets read as the empty text, so none reaches the log.
      AppendLogLine(*action_log_, {time, GetLangText(kTextLogModify), caption,
                                   StrReplaceCtrlChars(node->AsText(), '_'), path});
      break;
    default:
      AppendLogLine(*action_log_, {time, "", caption, "", path});
      break;
  }
}

void TNodUser::SessionEnded() {
  // The guard keeps the count from going below 0 when an end arrives without a start.
  if (session_count_ > 0) StoreLong(kUserPropSessionCount, session_count_ - 1, session_count_);
  if (!action_log_) return;
  AppendLogLine(*action_log_, {LogTime(this), GetLangText(kTextLogDisconnect)});
  // The log is passed by reference and freed right after, so the receiver has to take what it
  // needs during the call.
  if (TUserSessions* sessions = UserSessions()) sessions->SessionLogEnded(this, *action_log_);
  action_log_.reset();
}

TNod* TNodUser::OpenSession() {
  TUserSessions* sessions = UserSessions();
  return sessions != nullptr ? sessions->OpenSession(this) : nullptr;
}

// ---------------------------------------------------------------------------
// TNodPropUserDiffArg

void TNodPropUserDiffArg::Action(int action) {
  TNodPropStr31::Action(action);
  if (action == kActCreate) {
    // State 1 stands for no result yet, the same value that Changed goes back to for a new agent.
    result_state_ = 1;
    DeclareProperties();
  }
}

// Called again by SyncDiffArgs, so the agent property appears later if the agents service was not
// there when the entry was created.
void TNodPropUserDiffArg::DeclareProperties() {
  if (TUserAgents* agents = UserAgents()) {
    DeclareProperty(1, agents->AgentPropertyClass(), kPropFlagsStored, 0);
  }
  Props().Declare(*this);
}

// 1, the agent's alias, is declared by hand before the rows.
const TPropTable<TNodPropUserDiffArg>& TNodPropUserDiffArg::Props() {
  using P = TProps<TNodPropUserDiffArg>;
  using T = TNodPropUserDiffArg;
  static constexpr TPropRow<T> kRows[] = {
      P::Declared(PropByHand(1)).Named("Agent"),
      P::Declared({2, &TNodPropStr63::StaticClass, kPropFlagsStored, 0}).Named("Param"),
      P::Computed({3, &TNodPropVirtualSmall::StaticClass, kPropFlagsShown, 0},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(n.result_state_));
                    return true;
                  })
          .Named("Error"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

// An index without a name in the table is named by the base class.
TNodName TNodPropUserDiffArg::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodPropStr31::PropertyName(index) : TNodName(name);
}

bool TNodPropUserDiffArg::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodPropStr31::GetProperty(index, rec);
}

bool TNodPropUserDiffArg::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodPropStr31::SetProperty(index, rec);
}

void TNodPropUserDiffArg::Changed(TNod* node) {
  TNodPropStr31::Changed(node);
  // Only property 1, the agent, matters here; a new parameter keeps the last result.
  if (node == nullptr || node->Parent() != this || node->PropertyIndex() != 1) return;
  // Another agent: the last result no longer says anything.
  StoreByte(3, 1, result_state_);
  result_text_.clear();
  TNodUser* user = User();
  // The new agent may be usable where the old one was not, or the reverse, so the user chooses
  // again from the first entry.
  if (user != nullptr && user->DiffType() == 2) user->NextDiffArg(true);
}

TNodUser* TNodPropUserDiffArg::User() const { return NodCast<TNodUser>(Parent()); }

// Keeps the result and, for diffusion type 2 only, lets it steer the user's choice of entry.
void TNodPropUserDiffArg::SetResult(uint8_t state, std::string_view text) {
  StoreByte(3, state, result_state_);
  result_text_ = Cut(text, kDiffResultTextMax);
  result_time_ = LocalNow();
  TNodUser* user = User();
  if (user == nullptr || user->DiffType() != 2) return;
  // State 0 goes back to the first usable entry, 1 and 2 keep the choice, and any other state
  // moves on. With entries 1 and 2 usable and 1 active, state 5 makes 2 the choice and a later 0
  // returns to 1. A failing result moves on only from the active entry, so a late one from another
  // entry changes nothing.
  if (state == 0) {
    user->NextDiffArg(true);
  } else if (state != 1 && state != 2 && active_) {
    user->NextDiffArg(false);
  }
}

// With check set, an entry whose last result was a parameter error is refused as well; other
// failures do not rule it out.
bool TNodPropUserDiffArg::IsUsable(bool check) const {
  const TNodUser* user = User();
  return active_ && user != nullptr && user->Enabled() &&
         (!check || result_state_ != kDiffResultErrorParam);
}

// ---------------------------------------------------------------------------

void RegisterUserClasses() {
  RegisterNodClass(TNodUser::StaticClass());
  RegisterNodClass(TNodFolderUser::StaticClass());
  RegisterRightsSetClasses();
}

// Climbs from the node to the nearest user above it. The variable child trails one step behind, so
// on arrival it is the user's direct property that contains the node: for the agent inside DIFF01
// it is DIFF01.
bool RequestMaySetUserNode(const TNod& node, int level) {
  const TNod* child = nullptr;
  for (const TNod* p = &node; p != nullptr; child = p, p = p->Parent()) {
    // The cast away from const only serves NodCast; nothing is written through the pointer.
    const auto* user = NodCast<TNodUser>(const_cast<TNod*>(p));
    if (user == nullptr) continue;
    // A request may not touch a user of a higher level than its own, whatever the property.
    if (level < user->Kind()) return false;
    // A null child means that the node is the user itself, not one of its properties.
    if (level >= kUserLevelAdministrator || child == nullptr) return true;
    // Below administrator level the kind and the four group sets are refused, along with
    // everything inside them, since they decide what a user may do.
    switch (child->PropertyIndex()) {
      case kUserPropKind:
      case kUserPropGroupView:
      case kUserPropGroupCmd:
      case kUserPropGroupJrnl:
      case kUserPropGroupDiff: return false;
      default: return true;
    }
  }
  // No user was found up to the root, so this rule has nothing to refuse.
  return true;
}
