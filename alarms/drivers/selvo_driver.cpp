/*
 * Runs a Selvo session as a state machine with two drivers: ticks move it through its timed
 * states, and received bytes are cut into frames that either answer a poll or store an alarm. Both
 * paths share the state, one deadline and one output buffer. Going out, a journal event is
 * flattened into a frame and its id kept until the far end acknowledges it; coming in, an alarm
 * frame becomes a journal event. The buffer exists only between the opened and closing events, so
 * sending outside them does nothing.
 */
#include "alarms/drivers/selvo_driver.h"

#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "links/core/net_trace.h"
#include "links/core/protocol_registry.h"
#include "links/core/tele_action.h"
#include "remote/core/vn_site.h"
#include "resources/ress_base.h"
#include "tree/core/root.h"
#include "tree/journal/jrnl_node.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/users/user_journal.h"
#include "web/toolkit/html_buffer.h"

using namespace selvo;

// ---------------------------------------------------------------------------
// The event reply

TSelvoEvent SelvoEventOf(const JrnlEvent& event, TNod* root) {
  TSelvoEvent e;
  e.Id = event.EventID;
  // An event without an origin date is sent with the date it was recorded.
  e.Date = int32_t(event.OriginDate != 0 ? event.OriginDate : event.DateRec);
  e.TypeLetter = JrnlEventTypeLetter(event.EventType);
  e.Group = 0;
  // The frame has room for one group, so the lowest wins: an event in groups 3 and 5 goes out as
  // 3. An event in none of the 16 also shows 0.
  for (int32_t n = 0; n < 16; ++n) {
    if (JrnlSetHas(event.Groups, n)) {
      e.Group = n;
      break;
    }
  }
  TNodRess* object = nullptr;
  int32_t number = 999;
  std::string label;
  if (root != nullptr) ParseNodeQuery(root, event.SourceURL.View(), object, number, label);
  e.Point = number;
  e.ClassLabel = object != nullptr ? NodClassLabel(object->Class()) : "???";
  e.Status = event.StatusText.Str();
  e.Label = event.SourceLegend.Str();
  return e;
}

// ---------------------------------------------------------------------------
// TSocketSelvo

void TSocketSelvo::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      out_ = std::make_unique<TBuffer>(256, 256);
      state_ = kSelvoOpened;
      tries_ = 0;
      deadline_ = 0;
      sent_event_id_ = 0;
      reader_.Clear();
      return;
    case kTeleClosing:
      out_.reset();
      return;
    case kTeleTick:
      Step();
      return;
  }
}

void TSocketSelvo::TraceLine(uint8_t kind, std::string_view text) {
  if (Instance() == nullptr || !Instance()->TraceRecording(Connexion())) return;
  std::string shown;
  // Control characters and bytes above 126 become dots, so ESC and ACK show as "." in the trace.
  for (const char c : text.substr(0, 255)) shown += (c >= ' ' && c < 127) ? c : '.';
  Trace(kind, shown);
}

// A deadline of 0 counts as passed, which SendText uses to cut a wait short.
bool TSocketSelvo::TimerDone() const { return UptimeSecs() >= deadline_; }
void TSocketSelvo::StartTimer(int32_t secs) { deadline_ = UptimeSecs() + secs; }

void TSocketSelvo::Step() {
  if (!out_) {
    Close(kComErrorMemory);
    return;
  }
  switch (state_) {
    case kSelvoOpened: {
      // The role is settled on the first tick, not on opening; bytes that arrive before it are
      // discarded by Receive.
      const uint8_t mode = Params().ConnectionMode;
      state_ = mode == kCnxModeMultiServer || mode == kCnxModeMonoServer ||
                       mode == kCnxModeServerAgent
                   ? kSelvoAnswering
                   : kSelvoPoll;
      StartTimer(kSelvoAnswerSecs);
      return;
    }
    case kSelvoAnswering:
      if (TimerDone()) Close(kComTimeOut);
      return;
    case kSelvoPoll:
      // The count is tested before sending: polls leave with tries_ at 0, 1 and 2, and the next
      // entry finds 3 and closes.
      if (tries_ > kSelvoPollsMost) {
        Close(kComEndTenta);
        return;
      }
      // Timer and state are set before sending because a failed send zeroes the deadline; starting
      // the timer afterwards would restore the full wait.
      StartTimer(kSelvoPollSecs);
      state_ = kSelvoWaitReply;
      ++tries_;
      SendText(SelvoPollText(), true);
      return;
    case kSelvoWaitReply:
      // Only the state changes here; the poll itself leaves on the following tick.
      if (TimerDone()) state_ = kSelvoPoll;
      return;
    case kSelvoSendEnd:
      StartTimer(kSelvoEndSecs);
      state_ = kSelvoEnding;
      SendText(SelvoEndOfDialogue(), false);
      return;
    case kSelvoEnding:
      if (TimerDone()) Close(kComEnd);
      return;
    default:
      return;
  }
}

void TSocketSelvo::SendText(const std::string& text, bool framed) {
  if (text.empty() || !out_) return;
  // Every message goes into an emptied buffer: what the channel had not
  // taken of an earlier one is not sent in front of it.
  out_->Clear();
  out_->AppendStr(framed ? SelvoFramed(text) : SelvoEvenParity(text));
  if (Instance() == nullptr || Closed()) return;
  const TComResult sent = Instance()->Send(*out_);
  // kComWait counts as sent: what the channel has not taken stays in out_, and SendOutput offers
  // it again when there is room.
  if (sent == kComOk || sent == kComWait) {
    TraceLine(kTraceTx, text);
  } else {
    deadline_ = 0;  // the current wait is over at once
  }
}

void TSocketSelvo::SendOutput() {
  if (out_ && out_->Count() != 0 && Instance() != nullptr && !Closed()) Instance()->Send(*out_);
}

TComResult TSocketSelvo::Receive(TBuffer& buffer) {
  // Outside the two listening states input is dropped, with any partial frame, so a late reply
  // cannot be joined to the next one.
  if (state_ != kSelvoAnswering && state_ != kSelvoWaitReply) {
    buffer.Clear();
    reader_.Clear();
    return kComOk;
  }
  if (TATAction* action = TeleAction()) action->ArmWatchdog();
  std::string_view bytes = buffer.View();
  std::string frame;
  char type = 0;
  // The reader holds a bounded amount: it is fed and emptied in turn.
  while (!Closed()) {
    // PollReply can leave the listening state in mid-buffer; frames behind an accepted alarm are
    // then dropped, not stored without an acknowledgement of their own.
    if (state_ != kSelvoAnswering && state_ != kSelvoWaitReply) {
      reader_.Clear();  // the dialogue is ending: nothing more is taken
      break;
    }
    const size_t taken = reader_.Append(bytes);
    bytes.remove_prefix(taken);
    const TSelvoCut cut = reader_.Next(frame, type);
    if (cut == TSelvoCut::kBadCheck) {
      TraceLine(kTraceError, "Bad check character");
      // The reader has already emptied itself. The deadline is not restarted, so the current wait
      // simply runs on.
      break;  // the whole buffer goes
    }
    if (cut == TSelvoCut::kWait) {
      // Bytes left over mean the reader was full. Of 600 bytes, 512 go in first; Next frees room
      // and the other 88 follow on a later pass. Stopping when nothing was taken prevents an
      // endless loop.
      if (bytes.empty() || taken == 0) break;
      continue;
    }
    TraceLine(kTraceRx, frame);
    if (state_ == kSelvoAnswering) {
      AnswerFrame(type);
    } else {
      PollReply(type, frame);
    }
  }
  buffer.Clear();
  return kComOk;
}

// ---- Answering role -------------------------------------------------------------

TNodUser* TSocketSelvo::Recipient() const {
  if (TATAction* action = TeleAction()) {
    if (auto* user = NodCast<TNodUser>(action->Recipient())) return user;
  }
  auto* cnx = NodCast<TNodConnexion>(Connexion());
  if (cnx == nullptr || !cnx->SysAcces()) return nullptr;
  TNodFolderUser* users = TNodFolderUser::Instance();
  TNodUser* anonymous = users != nullptr ? users->AnonymousUser() : nullptr;
  return anonymous != nullptr && anonymous->Enabled() ? anonymous : nullptr;
}

void TSocketSelvo::AnswerFrame(char type) {
  // Any frame type restarts the wait, even one that gets no answer below.
  StartTimer(kSelvoAnswerSecs);
  switch (type) {
    case 'P':
      SendEvent();
      return;
    case 'R':
    case 'X':
      AckEvent();
      return;
    default:
      return;
  }
}

void TSocketSelvo::SendEvent() {
  TATAction* action = TeleAction();
  TNodUser* user = Recipient();
  TUserJournal* journal = UserJournal();
  JrnlEvent event;
  bool found = false;
  if (user != nullptr && journal != nullptr) {
    TAttribSet groups;
    user->GetDiffGroups(groups);
    // The search starts from the user's transmit cursor, which is not moved here; only AckEvent
    // raises it, using the id remembered below.
    found = journal->NextEventForGroups(groups, user->LastEventIdTx(), 0, event);
    if (action != nullptr) action->SetMark(kMarkLog, kMarkInProgress);
  }
  if (found) {
    const TSelvoEvent e = SelvoEventOf(event, user->Root());
    sent_event_id_ = event.EventID;
    SendText(SelvoQFrame(&e), true);
    return;
  }
  if (action != nullptr) {
    action->SetMark(kMarkLog, kMarkDone);
    action->Confirmed();
  }
  SendText(SelvoQFrame(nullptr), true);
}

void TSocketSelvo::AckEvent() {
  TNodUser* user = Recipient();
  if (user == nullptr) return;
  // With no event sent yet in this session the cursors stay put, but the far end still gets its
  // ACK.
  if (sent_event_id_ != 0) user->RaiseEventCursors(sent_event_id_);
  // Sent without check character or CR; 0x06 has two one bits, so parity leaves it unchanged.
  SendText(std::string(1, kAck), false);
}

// ---- Polling role ----------------------------------------------------------------

void TSocketSelvo::PollReply(char type, const std::string& frame) {
  // tries_ is not reset, so a far end that answers only ACK still runs into the poll limit.
  if (type == kAck) {
    state_ = kSelvoPoll;
    return;
  }
  // Other types are ignored and the wait goes on to its deadline.
  if (type != 'Q') return;
  tries_ = 0;
  if (StoreAlarm(frame)) {
    SendText(SelvoAlarmAckText(), true);
    state_ = kSelvoPoll;
  } else {
    state_ = kSelvoSendEnd;
  }
}

bool TSocketSelvo::StoreAlarm(const std::string& frame) {
  TSelvoAlarm alarm;
  // An empty reply reads successfully with Present false, so both tests are needed to end the
  // dialogue on it.
  if (!SelvoReadAlarm(frame, alarm) || !alarm.Present) return false;
  auto* site = NodCast<TNodRessIESiteVN>(IESite());
  TNodJrnl* journal = TNodJrnl::Instance();
  if (site == nullptr || journal == nullptr) return false;
  JrnlEvent ev;
  JrnlEventClear(ev);
  ev.EventType = JrnlEventTypeFromLetter(std::string_view(&alarm.TypeChar, 1), true);
  ev.OriginSite = site->SiteCaption();
  ev.SourceLegend = alarm.Label;
  ev.StatusText = alarm.Status;
  ev.OriginDate = uint32_t(alarm.Date);
  // An unknown point falls back to the site itself, which then supplies the equipment, class,
  // groups and zone; the query still carries the received point number.
  TNodRess* object = site->PointByAddress(alarm.Point);
  if (object == nullptr) object = site;
  ev.SourceURL = BuildNodeQuery(object, alarm.Point, alarm.Label);
  ev.Equipment = object->Equipment();
  ev.ClassMember = object->ClassNumber();
  TAttribSet groups;
  object->GetGroupSet(groups);
  AttribSetToBytes(groups, ev.Groups.data());
  ev.ZonePath = object->ZoneName();
  // An id of 0 means nothing was stored. Returning false makes PollReply end the dialogue without
  // acknowledging the alarm.
  if (journal->AddEvent(object, ev) == 0) return false;
  object->PTCNoteEvent(ev.OriginDate);
  return true;
}

// ---------------------------------------------------------------------------
// TMessagerieSelvo

namespace {
// The VidUZ connection's caption, shared.
constexpr uint32_t kTextSelvoSystemRights = 382025;  // "Rights of user SYSTEM"
}  // namespace

void TMessagerieSelvo::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("Selvo", kProtocolSelvoNumber, TSocketSelvo::StaticClass(), d);
}

void TMessagerieSelvo::Options(TNodConnexion* connection, THTMLBuffer& page) {
  // The row edits the flag that Recipient tests before falling back to the anonymous user.
  if (connection == nullptr || connection->Record().ConnectionMode == kCnxModeCustomer) return;
  page.WritePropRowId(kTextSelvoSystemRights, kCnxPropSysAcces);
}

void RegisterSelvoProtocol() { RegisterProtocolClass(TMessagerieSelvo::StaticClass()); }
