// The VidUZ server's journal, modem line, key base, group and publication
// commands.
#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "links/core/connexion.h"
#include "links/core/console_drivers.h"
#include "links/core/protocol_registry.h"
#include "links/serial/hayes.h"
#include "links/serial/net_modem.h"
#include "remote/viduz/viduz_commands.h"
#include "remote/viduz/viduz_server.h"
#include "resources/ress_base.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/process_node.h"
#include "tree/system/station_texts.h"
#include "tree/users/user.h"
#include "tree/users/user_key_records.h"

namespace {

// The event's object number and caption (J?, JRNL?, EVEN?).
struct TEventObject {
  // An event whose source id no longer leads to a resource keeps this number and an empty caption.
  std::string Number = "999";
  std::string Caption;
};

// Finds the source resource by its id first; without one the defaults stand, even when the event's
// path names an object. A path whose "?" is not followed by a digit falls through to the
// resource's own number and caption.
TEventObject ObjectOf(TNodJrnl& jrnl, const JrnlEvent& ev) {
  TEventObject out;
  auto* res = NodCast<TNodRess>(jrnl.NodeOfId(ev.SourceNod));
  if (res == nullptr) return out;
  const std::string url(ev.SourceURL.View());
  const size_t q = url.find('?');
  // A path that names its object ("?" number "&" caption) overrides the
  // resource's own number and caption.
  if (q != std::string::npos && q + 1 < url.size() && url[q + 1] >= '0' && url[q + 1] <= '9') {
    // "x?7&Pump" leaves "7&Pump": the number is 7 padded to three characters, the caption "Pump",
    // cut at 63 characters. Without "&" the caption stays empty rather than falling back to the
    // resource's. Numbers above 999 are clamped so the field keeps its width.
    const std::string rest = url.substr(q + 1);
    const size_t amp = rest.find('&');
    out.Number = IntToTextPadded(std::clamp(TextToIntLoose(rest.substr(0, amp)), 0, 999), 3);
    if (amp != std::string::npos) out.Caption = rest.substr(amp + 1, 63);
    return out;
  }
  out.Number = IntToTextPadded(std::clamp(TVidUZCommands::NumberOf(res), 0, 999), 3);
  out.Caption = res->GetCaption();
  return out;
}

// The date the event brought with it wins; 0 means it brought none, and the date of recording
// stands in. The start date of a journal request is compared with this same value.
uint32_t EventTime(const JrnlEvent& ev) {
  return ev.OriginDate != 0 ? ev.OriginDate : ev.DateRec;
}

char StateLetter(const JrnlEvent& ev) {
  // The raising resource's active character, when the event kept one.
  if (!ev.StateLetters.Empty() &&
      (ev.StateLetters.View()[0] == 'A' || ev.StateLetters.View()[0] == '.'))
    return ev.StateLetters.View()[0];
  return TNodJrnl::TypeLetter(ev.EventType);
}

// -1 gives the character just before '0', which is '/'. Values outside -1..9 are turned into -1
// first, so the result stays one character wide.
char ClassDigit(const JrnlEvent& ev) {
  const int32_t c = ev.ClassMember >= -1 && ev.ClassMember <= 9 ? ev.ClassMember : -1;
  return char('0' + c);
}

// Control characters are dropped because a TAB inside the name would shift the fields after it.
// The cast keeps bytes of 128 and above, which a signed char would make negative. The result is
// padded with spaces, or cut, to exactly 15 bytes.
std::string SiteLabel(const JrnlEvent& ev) {
  std::string site;
  for (char c : ev.OriginSite.View()) {
    if (static_cast<uint8_t>(c) >= 32) site += c;
  }
  site.resize(15, ' ');
  return site;
}

// Event 12345 gives "2345", so two events whose ids lie 10,000 apart show the same text.
std::string LastFourDigits(int32_t id) {
  return IntToTextPadded(id % 10000, 4);
}

// The station type a call dialled for a VidUZ peer (MODEM! A) carries.
constexpr uint8_t kVidUZDialStationType = 7;

// Gives the first node of the modem network class that the walk from the root finds. Nil means
// that the socket has no connection, the connection no root, or the station no such network;
// callers must test for it.
TNodNetU* ModemNet(TVidUZRequest& r) {
  TNod* cnx = r.Server.Socket().Connexion();
  TNodRoot* root = cnx != nullptr ? cnx->Root() : nullptr;
  if (root == nullptr) return nullptr;
  return NodCast<TNodNetU>(root->NextInTreeOfClass(root, TNodNetU::StaticClass()));
}

}  // namespace

// ---------------------------------------------------------------------------
// Journal

void TVidUZCommands::Journal(TVidUZRequest& r) {
  // The first event comes from one of three starts: after a given id ("#n"), after the session's
  // own cursor ("D*" on a socket with a tele-action), or from a date. From there the rows follow
  // in id order, limited to the groups the session may see.
  TNodJrnl* jrnl = TNodJrnl::Instance();
  if (jrnl == nullptr) return (void)r.Status(kVidUZAccessRefused);
  TItemVidUZServeur& s = r.Server;
  const std::string start = r.Field(2);
  JrnlEvent ev;
  bool found = false;
  bool by_id = false;
  int32_t asked = 0;
  if (!start.empty() && start[0] == '#') {
    by_id = true;
    // The id given is the last one the peer holds: "#12" starts with the first visible event after
    // 12.
    asked = TextToIntLoose(start.substr(1));
    int32_t cursor = asked;
    found = jrnl->NextEventForGroups(s.groups_, cursor, ev, false, 0);
  } else if (s.Socket().TeleAction() != nullptr && StrSameText(r.Field(3), "D*")) {
    int32_t cursor = s.cursor_;
    found = jrnl->NextEventForGroups(s.groups_, cursor, ev, false, 0);
  } else {
    // An empty field gives 0, so the walk stops at the first visible event. The date picks the
    // starting point and does not filter: an event further on with an earlier origin date is still
    // sent.
    const uint32_t from = start.empty() ? 0 : uint32_t(ParseSecs(start, 8));
    int32_t cursor = 0;
    while ((found = jrnl->NextEventForGroups(s.groups_, cursor, ev, false, 0))) {
      cursor = ev.EventID;
      if (EventTime(ev) >= from) break;
    }
  }
  // Finding nothing more is what confirms the rows sent before: the user's event cursors rise to
  // the last event this session was given. Sending rows does not raise them, so a link lost in
  // mid-transfer leaves those events to be sent again.
  if (!found) {
    if (TNodUser* u = s.BoundUser()) u->RaiseEventCursors(s.cursor_);
    s.Socket().SetKindState(kVidUZKindJournal, 3);
    // Tells a peer whose "#n" is no longer in the journal from one that is merely up to date; the
    // latter gets End.
    if (by_id && !jrnl->EventExists(asked)) return (void)r.Status(kVidUZTokenIncorrect);
    return (void)r.Status(kVidUZEnd);
  }
  // A count of 0 or less gives one row, and 500 gives kVidUZJournalMax rows.
  const int32_t count = std::clamp(r.Int(4), 1, kVidUZJournalMax);
  r.Reply.AppendStr("J=");
  for (int32_t k = 0; k < count && found; ++k) {
    const TEventObject object = ObjectOf(*jrnl, ev);
    // A row starts and ends with a TAB, so two rows in a row are parted by an empty field. It
    // carries both the event type's letter and, after "E", the state letter, which differ when the
    // event kept its own active character.
    std::string row = "\t#" + IntToText(ev.EventID) + "\t" + FormatSecs(int32_t(EventTime(ev)), 8) +
                      "\t0000\t" + SiteLabel(ev) + "\t" + object.Number + "\t" + object.Caption +
                      "\t" + TNodJrnl::TypeLetter(ev.EventType) + "\t" +
                      std::string(ev.StatusText.View()) + "\tC" + ClassDigit(ev) + "|ZA|E" +
                      StateLetter(ev) + "\t";
    r.Reply.AppendStr(row);
    s.cursor_ = ev.EventID;
    // The search works on a copy, so the session's cursor stays on the last row written even when
    // no further event is found.
    int32_t cursor = s.cursor_;
    found = jrnl->NextEventForGroups(s.groups_, cursor, ev, false, 0);
  }
  s.Socket().SetKindState(kVidUZKindJournal, 2);
}

// Answers one event relative to the position stored with the user: "+" the next, "-" the previous,
// "<" the oldest, ">" the newest, and another letter the current one again. It reads by id, as it
// must also walk backwards, and so checks the groups itself.
void TVidUZCommands::JournalWalk(TVidUZRequest& r) {
  TNodJrnl* jrnl = TNodJrnl::Instance();
  if (jrnl == nullptr) return (void)r.Status(kVidUZAccessRefused);
  TItemVidUZServeur& s = r.Server;
  TNodUser* user = s.BoundUser();
  std::string letter = r.Field(2).substr(0, 1);
  if (letter.empty()) letter = "=";
  const int32_t cursor = user != nullptr ? user->LastEventId() : 0;
  JrnlEvent ev;
  bool found = false;
  // Reading fills ev even when the groups do not match, so ev counts only when found is true. The
  // loops below test found before reading another id, which leaves the matching event in ev.
  auto matches = [&](int32_t id) {
    return jrnl->GetEvent(ev, id) && JrnlSetOverlaps(ev.Groups, s.groups_);
  };
  const int32_t last = jrnl->LastId();
  // The journal holds its last Capacity() ids. With last 2500 and a capacity of 1000 the oldest is
  // 1501; with last 300 the difference is negative and 1 is used.
  const int32_t oldest = std::max(1, last - jrnl->Capacity() + 1);
  switch (letter[0]) {
    case '+':
      // A stored position that has already dropped out of the journal resumes at the oldest id
      // held, not at cursor + 1.
      for (int32_t id = std::max(cursor + 1, oldest); id <= last && !found; ++id)
        found = matches(id);
      break;
    case '-':
      // A position beyond the newest id is brought back to it. With no position stored (0) the
      // loop does not run and the answer is End.
      for (int32_t id = std::min(cursor - 1, last); id >= oldest && !found; --id)
        found = matches(id);
      break;
    case '<':
      for (int32_t id = oldest; id <= last && !found; ++id) found = matches(id);
      break;
    case '>':
      for (int32_t id = last; id >= oldest && !found; --id) found = matches(id);
      break;
    default:
      // Once a request has run out of events, repeating the current one gives End too, until one
      // of the moves above finds an event.
      if (!s.restart_ && cursor > 0) found = matches(cursor);
      break;
  }
  if (!found) {
    s.restart_ = true;
    return (void)r.Status(kVidUZEnd);
  }
  s.restart_ = false;
  // The position is kept in the user's node and not in the session, so it outlasts the socket. The
  // session's cursor_, which the other journal commands use, is left alone.
  if (user != nullptr) {
    TVODRecord rec;
    MakeValueLong(rec, ev.EventID);
    user->SetProperty(kUserPropLastEventId, rec);
  }
  const TEventObject object = ObjectOf(*jrnl, ev);
  const std::string id4 = LastFourDigits(ev.EventID);
  const int32_t rec_time = int32_t(ev.DateRec);
  const int32_t ev_time = int32_t(EventTime(ev));
  // The id appears twice, first with the date of recording and then with the event's own date; the
  // two differ when the event brought an origin date.
  r.Reply.AppendStr("JRNL=\t" + letter + "\t" + id4 + "\t" + FormatSecs(rec_time, 3) + "\t" +
                    FormatSecs(rec_time, 6) + "\t?\t" + SiteLabel(ev) + "\tx\tEvenement\t" + id4 +
                    "\t" + FormatSecs(ev_time, 3) + "\t" + FormatSecs(ev_time, 6) + "\t" +
                    object.Number + "\t" + ClassDigit(ev) + "\t" + StateLetter(ev) + "\t" +
                    std::string(ev.StatusText.View()) + "\t" + object.Caption + "\t?");
}

// Shows the next event due to the user without moving a cursor here; EventAck moves on. Without a
// bound user or a journal the answer is the same End as when nothing is waiting.
void TVidUZCommands::EventRead(TVidUZRequest& r) {
  TNodJrnl* jrnl = TNodJrnl::Instance();
  TNodUser* user = r.Server.BoundUser();
  JrnlEvent ev;
  if (jrnl == nullptr || user == nullptr || !user->NextEventToSend(ev, 0)) {
    r.Server.Socket().SetKindState(kVidUZKindJournal, 3);
    return (void)r.Status(kVidUZEnd);
  }
  const TEventObject object = ObjectOf(*jrnl, ev);
  const int32_t t = int32_t(EventTime(ev));
  r.Reply.AppendStr("EVEN=\t" + LastFourDigits(ev.EventID) + "\t" + FormatSecs(t, 3) + " " +
                    FormatSecs(t, 6) + "\t" + object.Number + "\t" + StateLetter(ev) + "\t" +
                    object.Caption);
  r.Server.Socket().SetKindState(kVidUZKindJournal, 2);
}

// The request's fields are not read: the event confirmed is the one the user is due next, looked
// up exactly as EventRead does. The two lookups must stay alike, or an event could be confirmed
// that was not the one shown.
void TVidUZCommands::EventAck(TVidUZRequest& r) {
  TNodUser* user = r.Server.BoundUser();
  JrnlEvent ev;
  if (TNodJrnl::Instance() == nullptr || user == nullptr || !user->NextEventToSend(ev, 0)) {
    r.Server.Socket().SetKindState(kVidUZKindJournal, 3);
    return (void)r.Status(kVidUZEnd);
  }
  // Also moves the session's cursor, so a "D*" journal request goes on after this event.
  r.Server.cursor_ = ev.EventID;
  user->RaiseEventCursors(ev.EventID);
  r.Status(kVidUZOk);
}

// ---------------------------------------------------------------------------
// Modem line

void TVidUZCommands::DirApp(TVidUZRequest& r) {
  if (ModemNet(r) == nullptr) return (void)r.Status(kVidUZEnd);
  r.Reply.AppendStr("DIRAPP=\t1");
}

void TVidUZCommands::ModemRead(TVidUZRequest& r) {
  TNodNetU* net = ModemNet(r);
  if (net == nullptr || net->CnxAT() == nullptr) return (void)r.Status(kVidUZProtocolError);
  // These letters stand when the network has no Hayes protocol to ask.
  char call = 'V';
  char end = 'X';
  if (TNodProtocolHayes* hayes = net->Hayes()) hayes->CallLetters(call, end);
  std::string detail;
  if (call == 'C') {
    // A peer that keeps asking while the line is connected is told, from
    // the third time on, that the call stands (05).
    ++r.Server.modem_count_;
    detail = r.Server.modem_count_ < 3 ? "00" : "05";
  } else {
    // Another state of the line restarts the count, so a new call again gets two answers of "00"
    // before "05".
    r.Server.modem_count_ = 0;
    detail = call == 'R' ? "." : std::string(1, end);
  }
  r.Reply.AppendStr(std::string("MODEM=\t") + call + "\t" + detail + "\t");
}

// Takes three orders by their first letter: "C" is acknowledged without action, "V" hangs up, "A"
// dials. The dialling outcome is not awaited; the peer follows it with ModemRead.
void TVidUZCommands::ModemWrite(TVidUZRequest& r) {
  TNodNetU* net = ModemNet(r);
  TNodConnexion* cnx = net != nullptr ? net->CnxAT() : nullptr;
  if (cnx == nullptr) return (void)r.Status(kVidUZProtocolError);
  const std::string order = StrUpper(r.Field(2).substr(0, 1));
  if (order == "C") return (void)r.Status(kVidUZOk);
  if (order == "V") {
    // The dialogue hangs the line up on its next pass ("End").
    net->RequestLineReset(kComEnd);
    return (void)r.Status(kVidUZOk);
  }
  if (order != "A") return (void)r.Status(kVidUZBadParameter);
  if (!net->IsReadyToDial()) return (void)r.Status(kVidUZBusy);
  // The modem connection's own record (its protocol and settings), given
  // the number up to the first "*" and the station's identity.
  TCnxRequest record = cnx->Record();
  const std::string number = r.Field(3);
  // "0123*9" dials "0123". Without a "*", find gives the largest size_t, and the minimum leaves
  // the length limit alone.
  record.Phone = number.substr(0, std::min(number.find('*'), kCnxPhoneMax));
  record.Identity = StationTexts().Identity().substr(0, kCnxIdentityMax);
  record.NetClassId = int32_t(net->ClassID());
  record.StationType = kVidUZDialStationType;
  // The call is a text line the peer may pass through (APPLIC!).
  record.ProtocolNumber = kProtocolTerminal;
  record.ConnectionMode = kCnxModeCustomer;
  // The record is a local copy, so refusing here leaves the connection and its last error as they
  // were.
  if (record.Phone.empty()) return (void)r.Status(kVidUZBadParameter);
  net->SetErrorValue(kComOk);
  cnx->StartWithRecord(0, record);
  r.Status(cnx->Value() ? kVidUZOk : kVidUZUnknownCommand);
}

void TVidUZCommands::ApplicRead(TVidUZRequest& r) {
  r.Reply.AppendStr("APPLIC=\tX\t05\t");
}

void TVidUZCommands::ApplicWrite(TVidUZRequest& r) {
  TNodNetU* net = ModemNet(r);
  TNodConnexion* cnx = net != nullptr ? net->CnxAT() : nullptr;
  if (cnx == nullptr) return (void)r.Status(kVidUZProtocolError);
  // Pass-through needs a connected modem line (state "C") whose call is a
  // text line (MODEM! A places it so).
  char call = 'V';
  char end = 'X';
  if (TNodProtocolHayes* hayes = net->Hayes()) hayes->CallLetters(call, end);
  TMessagerieVidUZ* m = r.Server.Socket().VidUZ();
  // A call without a session is refused as well, since the cast of a nil pointer gives nil.
  if (call != 'C' || m == nullptr || dynamic_cast<TSocketTerminal*>(cnx->Session()) == nullptr)
    return (void)r.Status(kVidUZAccessRefused);
  m->StartPassThrough(cnx);
  r.Status(kVidUZOk);
}

// ---------------------------------------------------------------------------
// Key base, groups, publication

namespace {

// Characters 33..126 only, at most 31: a key code as the key base keeps it.
std::string BadgeCode(std::string_view text) {
  // "card 7" becomes "card7". The same cleaned code serves for the search and for adding, so a key
  // added as typed is found again as typed.
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 33 && u <= 126 && out.size() < 31) out.push_back(c);
  }
  return out;
}

// Control characters dropped, at most 31.
std::string BadgeText(std::string_view text) {
  // Unlike in a code, spaces stay. It serves on writing and on reading back, where a TAB in a
  // stored label would otherwise add a field to the row.
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 32 && out.size() < 31) out.push_back(c);
  }
  return out;
}

// The full form has nine fields, the short one four. The short form shows just the first word of
// the group set, as eight hexadecimal digits, so members held in later words do not appear.
void BadgeRow(const TKeyBadge& b, bool full, TBuffer& reply) {
  std::string row = BadgeText(b.Code) + "\t" + BadgeText(b.Label) + "\t";
  if (full) {
    row += AttribSetText(b.Groups, kAttribMemberCount, false) + "\t" + b.Applic + "\t" + b.Kind +
           "\t" + IntToText(b.BirthTime) + "\t" + IntToText(b.DeadTime) + "\t" +
           std::to_string(b.UseLimit) + "\t" + b.Status + "\t";
  } else {
    row += IntToHexText(b.Groups.Words[0], 8) + "\t" + b.Applic + "\t";
  }
  reply.AppendStr(row);
}

// The fields of a BDG! or BDG+! that are not empty.
TKeyBadgeWrite BadgeWrite(TVidUZRequest& r, bool full) {
  // An empty field leaves its member unset, which tells the key base to keep the stored value. It
  // follows that an empty field cannot clear a label.
  TKeyBadgeWrite w;
  if (const std::string f = r.Field(3); !f.empty()) w.Label = BadgeText(f);
  if (const std::string f = r.Field(4); !f.empty()) {
    if (full) {
      w.Groups = AttribSetFromString(f, true);
    } else {
      // The short form replaces the first word of the set alone; members in the other words are
      // kept.
      w.FirstGroups = HexTextToInt(f);
    }
  }
  if (const std::string f = r.Field(5); !f.empty()) w.Applic = f;
  if (!full) return w;
  if (const std::string f = r.Field(6); !f.empty()) w.Kind = f;
  if (!r.Field(7).empty()) w.BirthTime = r.Int(7);
  if (!r.Field(8).empty()) w.DeadTime = r.Int(8);
  // A negative limit becomes 0 before the cast; -1 would otherwise turn into 4294967295.
  if (!r.Field(9).empty()) w.UseLimit = uint32_t(std::max(0, r.Int(9)));
  if (!r.Field(10).empty()) w.Status = r.Int(10);
  return w;
}

}  // namespace

// One handler for the read and write keywords: a "+" in the keyword selects the full record, a
// final "!" writing. The selection, a code or "#" and a position, is first reduced to a position
// of the key base, where 0 means none.
void TVidUZCommands::Keys(TVidUZRequest& r) {
  // The station's key base, reached through the tree's key interface.
  TUserKeyRecords* base = UserKeyRecords();
  if (base == nullptr || !base->HasKeyBase()) return (void)r.Status(kVidUZAccessRefused);
  const std::string keyword = StrUpper(r.Line.Keyword());
  const bool full = keyword.find('+') != std::string::npos;
  const bool write = !keyword.empty() && keyword.back() == '!';
  const std::string selection = r.Field(2);
  // Tested before the "#" form below, which would read this word as a position. It is obeyed under
  // a read keyword too.
  if (StrUpper(selection) == "#CLEAR_ALL#") {
    base->ClearKeys();
    return (void)r.Status(kVidUZOk);
  }
  std::string code;
  int32_t position = 0;
  if (!selection.empty() && selection[0] == '#') {
    // The peer counts from 0 and the key base from 1: "#0" is position 1.
    position = TextToIntLoose(selection.substr(1)) + 1;
  } else {
    code = BadgeCode(selection);
    position = base->FindKeyPosition(code);
  }
  // In a base of three keys, "#3" gives position 4 and ends up as 0, no position.
  if (position < 0 || position > base->KeyCapacity()) position = 0;
  TKeyBadge badge;
  const bool found = position > 0 && base->ReadKey(position, badge);
  if (!write) {
    // Just a missing position is refused; a valid position that holds no key is answered with a
    // blank row.
    if (position == 0) return (void)r.Status(kVidUZAccessRefused);
    r.Reply.AppendStr(full ? "BDG+=\t" : "BDG=\t");
    // A missing or negative count reads one position, and the loop ends at the base's capacity
    // however many were asked for.
    const int32_t wanted = std::max(1, r.Int(3));
    for (int32_t n = 0; n < wanted && position + n <= base->KeyCapacity(); ++n) {
      if (base->ReadKey(position + n, badge)) {
        BadgeRow(badge, full, r.Reply);
      } else {
        r.Reply.AppendStr(std::string(8, '\t'));
      }
    }
    return;
  }
  const std::string first = r.Field(3);
  // A DEL character at the start of the label field asks for deletion. It is answered Ok even when
  // there was no key, so a repeated request does no harm.
  if (!first.empty() && first[0] == '\x7f') {
    if (found) base->DeleteKey(position);
    return (void)r.Status(kVidUZOk);
  }
  // A key is added when it was selected by code; an empty place selected as "#1" has no code to
  // store and is refused by the read two lines down. A full base gives position 0 and is refused
  // as well. WriteKey is thus reached with a position that holds a key.
  if (!found && !code.empty()) position = base->AddEnabledKey(code);
  if (!found && position == 0) return (void)r.Status(kVidUZAccessRefused);
  if (!found && !base->ReadKey(position, badge)) return (void)r.Status(kVidUZAccessRefused);
  base->WriteKey(position, BadgeWrite(r, full));
  r.Status(kVidUZOk);
}

void TVidUZCommands::Groups(TVidUZRequest& r) {
  const std::string which = r.Field(2);
  TNodAttribFolderGroup* folder = TNodAttribFolderGroup::Instance();
  const bool all = which == "#ALL#";
  if (!all && which != "#KEY#") return;  // nothing written: the socket answers 133
  r.Reply.AppendStr("GROUPE=\t" + which + "\t");
  // The heading is already in the reply, so a station without a group folder answers an empty list
  // and not 133.
  if (folder == nullptr) return;
  // "#KEY#": the groups the station's key readers use.
  TUserKeyRecords* keys = UserKeyRecords();
  // Without a key interface the set is empty, and "#KEY#" then lists no group.
  const TAttribSet used = keys != nullptr ? keys->KeyReaderGroups() : TAttribSet{};
  const int32_t count = folder->MemberCount();
  for (int32_t g = 0; g <= count; ++g) {
    if (all || AttribSetHas(used, g))
      r.Reply.AppendStr(IntToText(g) + "=" + AttribMemberCaption(folder, g) + "\t");
  }
}

// Renames groups from fields such as "3=Night", up to the first empty field. A field without "="
// or without a number before it is skipped and the rest still apply; the text is cut at the first
// "=", so a caption may itself contain one. The answer is Ok even when nothing was renamed.
void TVidUZCommands::GroupsWrite(TVidUZRequest& r) {
  TNodAttribFolderGroup* folder = TNodAttribFolderGroup::Instance();
  for (int32_t k = 2; folder != nullptr && !r.Field(k).empty(); ++k) {
    const std::string field = r.Field(k);
    const size_t eq = field.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    if (TNod* member = AttribMemberNode(folder, TextToIntLoose(field.substr(0, eq))))
      member->SetChildText(1, field.substr(eq + 1));
  }
  r.Status(kVidUZOk);
}

void TVidUZCommands::KeyLock(TVidUZRequest& r) {
  if (TNodProcess* process = ProcessNode())
    process->SetChildBoolean(kProcOptLockKeyBox, TextToBoolLoose(r.Field(2)));
  r.Status(kVidUZOk);
}

void TVidUZCommands::Get(TVidUZRequest& r) {
  TVidUZGetSource* source = VidUZGetSource();
  // "#n": the last line the peer took; anything else is a date, not used.
  // A negative number names no line.
  const std::string from = r.Field(2);
  // "#12" gives 12; "#-5" is raised to -1, the value for no line named.
  int64_t acknowledged = -1;
  if (!from.empty() && from[0] == '#')
    acknowledged = std::max<int64_t>(-1, TextToIntLoose(from.substr(1)));
  // Stays true until a publication has been found: the refusal below returns before the flag is
  // set, so the next request still counts as the session's first.
  const bool first = !r.Server.export_started_;
  std::string answer;
  const int result = source != nullptr ? source->AnswerGet(r.Server.Socket(), first, acknowledged,
                                                           r.Int(3), answer)
                                       : TVidUZGetSource::kNoPublication;
  if (result == TVidUZGetSource::kNoPublication) {
    r.Status(kVidUZAccessRefused);
    return;
  }
  r.Server.export_started_ = true;
  if (result == TVidUZGetSource::kLines) {
    r.Reply.AppendStr(answer);
  } else if (result > 0) {
    r.Status(uint8_t(result));
  }
}
