/*
 * Reads a POP3 mailbox as a state machine on state_ and presents one accepted mail at a time on
 * the resource's pins. Cycle starts a reading, on the timer or the manual pin, and ends it when
 * the link is gone or silent. TransmitData writes commands and ReceiveData passes the replies to
 * the readers, both moving state_ on through greeting, USER, PASS, STAT, the messages and QUIT. An
 * accepted mail holds the dialogue in a NOOP loop until it is acknowledged, then DELE removes it;
 * a refused one is passed over and stays on the server.
 */
#include "logic/scripted/pop3_resource.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "kernel/lib/text_ids.h"
#include "logic/scripted/scripted_ids.h"
#include "logic/scripted/scripted_pin.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessScriptPOP3, TNodRessScriptDriver)

namespace {

// The literal is split after \xE9 because the "ce" that follows are hexadecimal digits too and
// would be read as part of the escape.
constexpr std::string_view kTxtTempo = "Intervalle entre r\xE9" "ceptions (s)";
constexpr int32_t kTempoMax = 2000000000;

// Removes inner blanks as well, so "Pump 3" becomes "Pump3"; TABs stay. The cut comes last and
// counts the bytes that remain.
std::string WithoutSpaces(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out.substr(0, kPop3HeaderMax);
}

}  // namespace

void TNodRessScriptPOP3::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessScriptPOP3, kIconRessScriptPOP3,
                kTextLabelScriptPOP3);
}

void TNodRessScriptPOP3::Action(int action) {
  TNodRessScriptDriver::Action(action);
  switch (action) {
    case kActCreate:
      tempo_ = 60;
      login_ = ScriptedPin<TNodPropIOInString>(this, kPopPropLogin, kTextPropLogin, 13);
      psw_ = ScriptedPin<TNodPropIOInString>(this, kPopPropPSW, kTextPropPSW, 15);
      filter_ = ScriptedPin<TNodPropIOInString>(this, kPopPropFilter, kTextPropFilter, 17);
      Props().Declare(*this, kPopPropTempo);
      ack_ = ScriptedPin<TNodPropIOInBoolean>(this, kPopPropAck, kTextPropAck, 19);
      manual_ = ScriptedPin<TNodPropIOInBoolean>(this, kPopPropManual, kTextPropManual, 21);
      NodDeclarePin(this, kPopPropTxNak, TNodPropIOOutVirtualDigital::StaticClass(),
                    kTextPropTxNak, false, true, 23);
      NodDeclarePin(this, kPopPropRxReady, TNodPropIOOutVirtualDigital::StaticClass(),
                    kTextPropRxReady, false, true, 13);
      NodDeclarePin(this, kPopPropRxAdd, TNodPropIOOutVirtualString::StaticClass(),
                    kTextPropRxAdd, false, true, 15);
      NodDeclarePin(this, kPopPropSubject, TNodPropIOOutVirtualString::StaticClass(),
                    kTextPropSubject, false, true, 17);
      Props().Declare(*this, kPopPropRxInfo);
      NodDeclarePin(this, kPopPropRxDate, TNodPropIOOutVirtualString::StaticClass(),
                    kTextPropRxDate, false, true, 19);
      NodDeclarePin(this, kPopPropRxCount, TNodPropIOOutVirtualInteger::StaticClass(),
                    kTextPropRxCount, false, true, 21);
      return;
    case kActStart:
      rx_ready_ = false;
      rx_add_.clear();
      subject_.clear();
      rx_date_ = 0;
      count_ = 0;
      current_ = 0;
      reading_ = false;
      SetPinFalse(ack_);
      // The first timed reading comes a whole interval after the start; the manual pin can bring
      // it forward.
      SecTimerStart(timer_, tempo_);
      state_ = kPopWaitGreeting;
      return;
    default:
      return;
  }
}

void TNodRessScriptPOP3::ChildRemoved(TNod* child) {
  TNodRessScriptDriver::ChildRemoved(child);
  // The pointers kept at creation would dangle once a pin is removed. PinOn, PinText and
  // SetPinFalse accept null, so the dialogue then runs on with an empty text or an input that is
  // off.
  if (child == login_) login_ = nullptr;
  if (child == psw_) psw_ = nullptr;
  if (child == filter_) filter_ = nullptr;
  if (child == ack_) ack_ = nullptr;
  if (child == manual_) manual_ = nullptr;
}

const TPropTable<TNodRessScriptPOP3>& TNodRessScriptPOP3::Props() {
  using T = TNodRessScriptPOP3;
  using P = TProps<T>;
  constexpr uint8_t kF = kPropFlagsStored;
  // The received header lines keep no spaces.
  static constexpr auto header = [](T& pop, int32_t index, const TVODRecord& rec) {
    // Covers values written through the table. Examine stores a received header directly, so the
    // blank after "Subject:" stays there, as in " Level".
    if (rec.ValueType != kVtString) return false;
    pop.StoreString(index, WithoutSpaces(rec.Text()),
                    index == kPopPropRxAdd ? pop.rx_add_ : pop.subject_, kPop3HeaderMax);
    return true;
  };
  static constexpr P::Row kRows[] = {
      P::Long({kPopPropTempo, &TNodPropVirtualLong::StaticClass, kF, kTextPropTempo}, &T::tempo_,
              0, kTempoMax),
      // The dialogue's own outputs.
      P::Bool(PropByHand(kPopPropTxNak), &T::tx_nak_).ReadOnly(),
      P::Bool(PropByHand(kPopPropRxReady), &T::rx_ready_).ReadOnly(),
      P::String(PropByHand(kPopPropRxAdd), &T::rx_add_, kPop3HeaderMax).WrittenBy(header),
      P::String(PropByHand(kPopPropSubject), &T::subject_, kPop3HeaderMax).WrittenBy(header),
      P::Declared({kPopPropRxInfo, &TNodPropBLOB::StaticClass, kF, kTextPropRxInfo}),
      P::Computed(PropByHand(kPopPropRxDate),
                  [](T& pop, TVODRecord& rec) {
                    MakeValueString(rec, FormatSecsOrEmpty(pop.rx_date_, 8));
                    return true;
                  },
                  [](T& pop, int32_t index, const TVODRecord& rec) {
                    pop.PutDateText(index, rec, pop.rx_date_);
                    return true;
                  }),
      P::Long(PropByHand(kPopPropRxCount), &T::rx_count_, 0, kScriptedCountMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessScriptPOP3::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no answer for this index and the base class is asked; a
  // false from a row is final.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessScriptDriver::GetProperty(index, rec);
}

bool TNodRessScriptPOP3::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessScriptDriver::SetProperty(index, rec);
}

void TNodRessScriptPOP3::Changed(TNod* node) {
  if (node != nullptr && node == ack_) {
    // RxReady falls at once, but DELE goes out later, when TransmitData reaches kPopWaitAck and
    // finds the pin still on. The pin must therefore not be reset here; its later reset comes
    // through again and does nothing.
    if (PinOn(ack_)) StoreBoolean(kPopPropRxReady, false, rx_ready_);
    return;
  }
  TNodRessScriptDriver::Changed(node);
}

bool TNodRessScriptPOP3::PinOn(TNodPropIOInBoolean* pin) const {
  return pin != nullptr && pin->Value();
}

void TNodRessScriptPOP3::SetPinFalse(TNodPropIOInBoolean* pin) {
  if (pin != nullptr && pin->Value()) pin->SetBoolean(false);
}

std::string TNodRessScriptPOP3::PinText(TNodPropIOInString* pin) const {
  return pin != nullptr ? pin->Value() : std::string();
}

bool TNodRessScriptPOP3::OpenLink() {
  TNodConnexion* cnx = Connexion();
  if (cnx == nullptr) return false;
  if (cnx->Status() == 0) cnx->SetStatus(1);
  // Error and status are read after the attempt to open, so an opening that failed is seen.
  // kComWait is accepted too.
  const TComResult last = cnx->Error();
  return cnx->Status() != 0 && (last == kComOk || last == kComWait);
}

void TNodRessScriptPOP3::StartReading() {
  // Restarted here and not at the end, so the interval runs from one start to the next.
  SecTimerStart(timer_, tempo_);
  state_ = kPopWaitGreeting;
  current_ = 1;
  count_ = 0;
  reading_ = true;
  failed_ = false;
  last_reply_ = UptimeSecs();
  // Remains of a reading that was cut off would otherwise be joined to the new greeting, or sent
  // ahead of USER.
  line_.Clear();
  retrieval_.Clear();
  if (tx_) tx_->Clear();
  // The request is used up only once a reading really starts; while the link cannot be opened it
  // stays on and Cycle tries again.
  SetPinFalse(manual_);
}

void TNodRessScriptPOP3::EndReading(bool failed) {
  reading_ = false;
  // From kPopEnd on, TransmitData returns false and ReceiveData discards what arrives.
  if (state_ < kPopEnd) state_ = kPopEnd;
  StoreBoolean(kPopPropTxNak, failed, tx_nak_);
}

void TNodRessScriptPOP3::Cycle() {
  TNodRessScriptDriver::Cycle();
  TNodConnexion* cnx = Connexion();
  if (reading_) {
    // A link that went away before the dialogue's end is a failed reading,
    // and so is a server that stopped answering.
    if (cnx == nullptr || cnx->Status() == 0) {
      // Losing the link at kPopEnd is the normal outcome after QUIT, and failed_ then tells how it
      // came to that. A refused log-in also ends with QUIT but has set failed_, so TxNak goes on;
      // an empty mailbox leaves it off.
      EndReading(state_ < kPopEnd || failed_);
    } else if (state_ < kPopEnd && UptimeSecs() - last_reply_ > kPopReplyTimeOutSecs) {
      // last_reply_ is renewed by every block received, so the limit measures silence, not the
      // length of the reading. NOOP replies keep it fresh while a mail waits for its Ack.
      cnx->CloseLink(kComTimeOut);
      EndReading(true);
    }
  }
  if (!SecTimerDone(timer_) && !PinOn(manual_)) return;
  if (reading_) return;  // the link of the reading under way is the one
  // While a mail is still presented no reading starts, since its pins would be overwritten before
  // the Ack.
  if (OpenLink() && !rx_ready_) StartReading();
}

void TNodRessScriptPOP3::Send(std::string_view command) {
  if (!tx_) return;
  tx_->AppendStr(command);
  tx_->AppendStr("\r\n");
}

void TNodRessScriptPOP3::Fail() {
  // kPopFailed is also the way to QUIT for an empty mailbox and after the last message, so this
  // flag alone marks a real failure.
  failed_ = true;
  state_ = kPopFailed;
}

bool TNodRessScriptPOP3::TransmitData(TBuffer*& buffer) {
  StampTransfer();
  buffer = tx_.get();
  if (!tx_ || state_ == 11 || state_ == 16 || state_ >= kPopEnd) return false;
  switch (state_) {
    case 1:
    case 4:
    case 7:
      // OnReply sets these states after an accepted greeting, USER and PASS. They write nothing
      // and step to the next number, so each must stay directly before its successor if states are
      // renumbered.
      ++state_;
      break;
    case kPopSendUser:
      Send("USER " + PinText(login_));
      state_ = kPopWaitUser;
      break;
    case kPopSendPass:
      Send("PASS " + PinText(psw_));
      state_ = kPopWaitPass;
      break;
    case kPopSendStat:
      Send("STAT");
      state_ = kPopWaitStat;
      break;
    case 10:
      state_ = kPopSendRetr;
      break;
    case kPopSendRetr: {
      TBuffer empty;
      SetChildBLOB(kPopPropRxInfo, &empty);
      // Needed before each RETR: with status_read_ still set from the previous message, the new
      // "+OK" line would be taken as message text.
      retrieval_.Clear();
      Send("RETR " + std::to_string(current_));
      state_ = kPopWaitRetr;
      break;
    }
    case kPopPresent:
      // Counts from the presentation, so the first NOOP does not follow the mail at once.
      last_noop_ = UptimeSecs();
      state_ = kPopSendNoop;
      break;
    case kPopSkip:
    case kPopNext:
      // POP3 message numbers do not move up after a DELE within the session, so adding one is
      // right after a deletion too. With count_ 2, current_ becomes 3 after the second message and
      // the dialogue leaves for QUIT, without failed_.
      ++current_;
      state_ = current_ > count_ ? kPopFailed : 10;
      break;
    case kPopSendDele:
      Send("DELE " + std::to_string(current_));
      state_ = kPopWaitDele;
      break;
    case kPopSendNoop:
      // One NOOP a second keeps the session alive without flooding it.
      if (UptimeSecs() - last_noop_ < kPopNoopSecs) break;
      last_noop_ = UptimeSecs();
      Send("NOOP");
      state_ = kPopWaitNoop;
      break;
    case kPopWaitAck:
      // Reached only after a NOOP was answered, so an Ack takes effect at the next NOOP round, not
      // immediately.
      if (PinOn(ack_)) {
        SetPinFalse(ack_);
        state_ = kPopSendDele;
      } else {
        state_ = kPopSendNoop;
      }
      break;
    case kPopSendQuit:
      Send("QUIT");
      // The reply to QUIT is not waited for; ReceiveData drops it in this state.
      state_ = kPopEnd;
      break;
    case kPopFailed:
      state_ = kPopSendQuit;
      break;
    default:
      break;  // a waiting state
  }
  return true;
}

TComResult TNodRessScriptPOP3::ReceiveData(TBuffer& buffer) {
  if (!rx_) return kComErrorMemory;
  if (buffer.Count() == 0) return kComOk;
  StampTransfer();
  last_reply_ = UptimeSecs();
  std::string_view data = buffer.View();
  // One block may hold several replies, and each can change the state, so the reader is chosen
  // anew on every pass.
  while (!data.empty() && state_ < kPopEnd) {
    if (state_ == kPopWaitRetr) {
      OnRetrieval(data);
      continue;
    }
    const TPop3LineReader::TResult r = line_.Feed(data);
    if (r == TPop3LineReader::TResult::kMore) break;
    if (r == TPop3LineReader::TResult::kTooLong) {
      line_.Clear();
      Fail();
      break;
    }
    OnReply(line_.Line());
  }
  buffer.Clear();
  return kComOk;
}

void TNodRessScriptPOP3::OnReply(const std::string& line) {
  // A POP3 reply does not name its command; only state_ tells what is being answered.
  const bool ok = Pop3IsOk(line);
  switch (state_) {
    case kPopWaitGreeting:
      ok ? void(state_ = 1) : Fail();
      return;
    case kPopWaitUser:
      ok ? void(state_ = 4) : Fail();
      return;
    case kPopWaitPass:
      ok ? void(state_ = 7) : Fail();
      return;
    case kPopWaitStat: {
      uint32_t count = 0;
      if (!ok || !Pop3StatCount(line, count)) {
        Fail();
      } else if (count == 0) {
        state_ = kPopFailed;  // an empty mailbox: QUIT, no failure
      } else {
        count_ = count;
        current_ = 1;
        state_ = 10;
      }
      return;
    }
    case kPopWaitDele:
      ok ? void(state_ = kPopNext) : Fail();
      return;
    case kPopWaitNoop:
      ok ? void(state_ = kPopWaitAck) : Fail();
      return;
    default:
      return;  // nothing awaited: an unasked line is dropped
  }
}

void TNodRessScriptPOP3::OnRetrieval(std::string_view& data) {
  switch (retrieval_.Feed(data)) {
    case TPop3Retrieval::TResult::kMore:
      return;
    case TPop3Retrieval::TResult::kRefused:
      // Ends the caller's loop: what follows a refused status line in this block is dropped.
      data = {};
      Fail();
      return;
    case TPop3Retrieval::TResult::kDone:
      // Bytes after the end line stay in data, and the caller's loop goes on with them.
      Examine();
      return;
  }
}

void TNodRessScriptPOP3::Examine() {
  TPop3Message message;
  const bool has_from = Pop3ParseMessage(retrieval_.Message(), message);
  if (!has_from) {
    // A mail without a From header is passed over even when the filter is empty.
    state_ = kPopSkip;
    return;
  }
  if (!Pop3SenderAccepted(message.From, PinText(filter_))) {
    // The body was already emptied when RETR was sent; the subject keeps its previous value.
    StoreString(kPopPropRxAdd, "", rx_add_, kPop3HeaderMax);
    state_ = kPopSkip;
    return;
  }
  rx_add_ = message.From;
  StoreString(kPopPropSubject, message.Subject, subject_, kPop3HeaderMax);
  // 0 when the mail has no Date header.
  rx_date_ = message.DateText.empty() ? 0 : ParseSecs(message.DateText, 10);
  TBuffer body;
  body.AppendStr(message.Body);
  SetChildBLOB(kPopPropRxInfo, &body);
  state_ = kPopPresent;
  NotifyChildChange(kPopPropRxDate);
  NotifyChildChange(kPopPropRxAdd);
  NotifyChildChange(kPopPropRxInfo);
  // The counter stops at its maximum instead of wrapping.
  if (rx_count_ < kScriptedCountMax) StoreLong(kPopPropRxCount, rx_count_ + 1, rx_count_);
  // An Ack set before this mail came would otherwise be found on in kPopWaitAck and delete it
  // unseen. RxReady is raised last, so whoever reacts to it finds sender, subject, date and body
  // in place.
  SetPinFalse(ack_);
  StoreBoolean(kPopPropRxReady, true, rx_ready_);
}

void TNodRessScriptPOP3::AdjustIconRecord(TRessIconRecord& rec) {
  rec.KindTextId = kTextFamilyCommunication;
  rec.Picture = kPictureRessScriptPOP3;
  rec.Width = 20;
  rec.Height = 31;
}

void TNodRessScriptPOP3::HtmlPageSection(TRessPage& page) {
  TNodRessScriptDriver::HtmlPageSection(page);
  // The interval field appears only in the parameters section and only for an installer.
  if (page.Section() != kScriptedSecParameters || !page.Installer()) return;
  page.Html.PageNode = this;
  page.Html.BeginFormTable(300, 0);
  page.Html.WritePropInputRow(kTxtTempo, kPopPropTempo, 10);
  page.Html.EndTable();
}
