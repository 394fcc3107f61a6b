/*
 * Runs a point's exchange with the centre: it answers the session's events, builds one request at
 * a time and reads the reply. A pending description goes first, then a kind's own transfer, then
 * journal events, and the value report last. The status of the reply decides what counts as
 * delivered. A reply to a value report may also bring a command, whose acknowledgement leaves with
 * the next value report. Changes in between only set times and flags, which later decide whether
 * there is anything to send.
 */
#include "services/reflections/ptc_node.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vep_record.h"
#include "resources/ress_base.h"
#include "resources/ress_ids.h"
#include "services/records/vca_text.h"
#include "services/reflections/ptc_control_chars.h"
#include "services/reflections/ptc_lines.h"
#include "tree/journal/jrnl_node.h"
#include "tree/values/typed_props.h"

using namespace virtual_prop_classes;

namespace {

constexpr uint8_t kStored = kPropFlagsStored;
constexpr uint32_t kTextPtcLabel = 25621;
constexpr uint32_t kTextPtcData = 44968;
constexpr uint32_t kTextPtcSend = 44361;
constexpr uint8_t kCmdPTPAR = 6, kCmdPTVAL = 7, kCmdEVENT = 8;
constexpr uint8_t kVepRefusedCode = 2;

std::string WithoutChar(std::string_view text, char c) {
  std::string out;
  for (char x : text) {
    if (x != c) out += x;
  }
  return out;
}

}  // namespace

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodPTC, TRessPointExchange)

void TNodPTC::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPTCBase, kIconNode, kTextPtcLabel);
}

const TPropTable<TNodPTC>& TNodPTC::Props() {
  using P = TProps<TNodPTC>;
  using T = TNodPTC;
  static constexpr P::Row kRows[] = {
      P::Computed({kPtcPropData, kVBLOB, kStored, kTextPtcData},
                  [](T& t, TVODRecord& rec) {
                    // Every read saves the slots afresh into the node's buffer. That buffer is
                    // created in kActCreate, so the property cannot be read before then.
                    const std::string block = t.slots_.Save();
                    t.data_->Clear();
                    t.data_->AppendStr(block);
                    MakeValueBLOB(rec, t.data_.get());
                    return true;
                  },
                  [](T& t, int32_t, const TVODRecord& rec) { return t.LoadData(rec); }),
      P::Computed({kPtcPropSend, kVBool, kStored, kTextPtcSend},
                  [](T& t, TVODRecord& rec) {
                    MakeValueBoolean(rec, t.send_);
                    return true;
                  },
                  [](T& t, int32_t, const TVODRecord& rec) {
                    t.SetSend(ValueAsBoolean(rec));
                    return true;
                  }),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodPTC::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the index is not in this table, and only then is the base class asked. A
  // served property returns its own result, even when that is false.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TRessPointExchange::GetProperty(index, rec);
}

bool TNodPTC::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TRessPointExchange::SetProperty(index, rec);
}

void TNodPTC::Action(int action) {
  TRessPointExchange::Action(action);
  switch (action) {
    case kActCreate: {
      const TPtcKindInfo info = InitKind();
      // Only the low 16 bits belong to the kind; the bits above are left for flags such as the
      // commandable one.
      pt_info_ = uint32_t(info.KindIndex) & 0xFFFF;
      slots_ = TPtcSlots(std::min(info.SlotCount, kPtcSlotMax), info.PayloadPerSlot);
      data_ = std::make_unique<TBuffer>();
      Props().Declare(*this);
      // The nearest resource above this node becomes the owner. There may be none, which is why
      // the other methods test owner_ before using it.
      for (TNod* p = Parent(); p != nullptr && owner_ == nullptr; p = p->Parent()) {
        owner_ = NodCast<TNodRess>(p);
      }
      last_event_time_ = batch_event_time_ = events_sent_time_ = 0;
      break;
    }
    case kActStart:
      // SetSend does not register a node that is not running, so a flag loaded before the start
      // takes effect here.
      if (send_) Register(true);
      break;
    case kActStop:
    case kActRelease:
      // Stop and release may both come; the second call finds nothing registered and returns at
      // once.
      Register(false);
      break;
    default:
      break;
  }
}

bool TNodPTC::SetValue(const TVODRecord& rec) {
  bool on = ValueAsBoolean(rec);
  if (on) {
    // Only an owner that takes commands through this class may be
    // commanded.
    bool commandable = false;
    // A request for true that the owner does not support is stored as false instead of failing,
    // and the method returns true either way.
    on = owner_ != nullptr && owner_->HasPTC() &&
         owner_->AcceptsPTClass(owner_->PTClass(), commandable) && commandable;
  }
  TVODRecord v;
  MakeValueBoolean(v, on);
  TRessPointExchange::SetValue(v);
  RefreshCommandableBit();
  return true;
}

void TNodPTC::SetSend(bool on) {
  if (on == send_) return;
  send_ = on;
  NotifyChildChange(kPtcPropSend);
  // Switching on waits until the node runs, but switching off goes through in any state.
  if (State() == kNodRunning || !on) Register(on);
}

void TNodPTC::Register(bool on) {
  if (on == registered_) return;
  TVepChannelHost* host = VepChannelHost();
  if (host == nullptr) {
    // With no host the node counts as unregistered, so KeepRegistered can try again later.
    registered_ = false;
    return;
  }
  const bool done = host->RegisterChannel(on, *this);
  // A refused registration also leaves the flag false, and so does removal, whatever the host
  // answers.
  registered_ = on && done;
  if (registered_) MarkDescriptionChanged();
}

bool TNodPTC::LoadData(const TVODRecord& rec) {
  const TBuffer* block = ValueAsBLOB(rec);
  // A record without a block leaves the slots as they are and still counts as set.
  if (block == nullptr) return true;
  const std::string_view view = block->View();
  slots_.Load(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(view.data()), view.size()));
  return true;
}

// ---------------------------------------------------------------------------
// Operations

void TNodPTC::MarkDescriptionChanged() {
  // The stamp becomes part of the key sent with descriptions, events and values, so the centre can
  // tell which description a report belongs to.
  par_stamp_ = UTCNow();
  par_pending_ = true;
}

void TNodPTC::MarkValueChanged() { val_change_time_ = UTCNow(); }

void TNodPTC::RefreshCommandableBit() {
  const uint32_t code =
      Commandable() ? (pt_info_ | kPtcCommandableBit) : (pt_info_ & ~kPtcCommandableBit);
  if (code == pt_info_) return;
  pt_info_ = code;
  // The description carries these bits in its Arg, so a changed bit makes the one already sent out
  // of date.
  MarkDescriptionChanged();
}

void TNodPTC::RequestExchangeAt(int32_t time) {
  if (TVepChannelHost* host = VepChannelHost()) host->RequestCallAt(time);
  // Marking the value as changed makes sure the requested exchange has a report to carry.
  MarkValueChanged();
}

void TNodPTC::ForgetSent() { slots_.ClearPlanned(); }

void TNodPTC::NoteEvent(uint32_t time) {
  // An older event arriving late must not move the mark back.
  last_event_time_ = std::max(last_event_time_, int32_t(time));
}

void TNodPTC::StoreLabel(std::string_view label) {
  // The cut comes before the comparison. Otherwise a label over 255 characters would differ from
  // its stored form on each call and make the description due every time.
  label = label.substr(0, 255);
  if (label == label_) return;
  label_ = std::string(label);
  MarkDescriptionChanged();
}

void TNodPTC::KeepRegistered() {
  if (send_ && !registered_ && State() == kNodRunning) Register(true);
}

void TNodPTC::StoreMode(uint8_t mode) {
  // This runs before the early return, so a mode that stays the same still retries a failed
  // registration.
  KeepRegistered();
  if (mode == mode_) return;
  mode_ = mode;
  MarkValueChanged();
}

int TNodPTC::TakeDueCommand() { return slots_.TakeDue(UTCNow()); }

uint8_t TNodPTC::AddPlannedCommand(int32_t date, int32_t id, int& slot) {
  return slots_.AddPlanned(date, id, UTCNow(), slot);
}

// A kind that does not override this refuses every command.
uint8_t TNodPTC::AcceptCommand(int32_t, int32_t, std::string_view) { return kPtcRefused; }

int32_t TNodPTC::FieldUnit(int n, int32_t function) const {
  return PtcFieldUnit(int32_t(pt_info_ & 0xFFFF), n, function);
}

std::string TNodPTC::PointKey() const {
  return "VPT_" + IntToHexText(uint32_t(owner_ != nullptr ? owner_->NodId() : NodId()), 8);
}

std::string TNodPTC::StampKey() const { return "VSKS" + IntToHexText(uint32_t(par_stamp_), 8); }

// ---------------------------------------------------------------------------
// The customer's events

bool TNodPTC::EventsPending() const {
  // The journal is tested here, so BuildEvents can use the instance without a test of its own.
  return TNodJrnl::Instance() != nullptr && events_sent_time_ < last_event_time_;
}

bool TNodPTC::AnythingToSend(bool leave_commandable_out) {
  if (!leave_commandable_out && par_pending_) return true;
  if (HasPending()) return true;
  // Within a session a value report goes once: a centre that answers it
  // "need schema" while refusing the description would otherwise be asked
  // the same two records until the session's time limit.
  const bool value_due = leave_commandable_out
                             ? val_change_time_ != val_sent_time_ || cmd_ack_ != 0
                             : ValueReportDue();
  if (EventsPending() || value_due) return true;
  const bool fresh = slots_.TakeNewCommand();
  // Commands arrive only in the reply to a value report. A commandable point therefore says yes to
  // the optimised question even with nothing new, or the centre could not reach it.
  if (fresh || (Commandable() && !leave_commandable_out)) return true;
  return false;
}

bool TNodPTC::HandleVepEvent(VepClientEvent& event) {
  // The class is read first because the next lines overwrite it with the point's own, even for an
  // event that is then declined.
  const uint8_t addressed = event.ClientClass;
  event.ClientClass = kVepClassPoint;
  event.Count = 1;
  if (addressed != kVepClassAll && addressed != kVepClassPoint) return false;
  switch (event.Kind) {
    case kVepEvResync:
      MarkDescriptionChanged();
      MarkValueChanged();
      return true;
    case kVepEvOptimised: return AnythingToSend(false);
    case kVepEvFollowUp: return AnythingToSend(true);
    // The journal's transmit flag: see EventsPending. A kind's transfer under
    // way needs its next exchange now, whatever mode the session was asked.
    case kVepEvUrgent: return HasPending();
    case kVepEvDeclare:
      if (event.Record != nullptr) {
        event.Record->Arg = PointKey() + "|" + IntToText(int32_t(pt_info_)) + "|";
      }
      if (owner_ != nullptr) owner_->RefreshPTC();
      MarkDescriptionChanged();
      return true;
    case kVepEvBuild:
      if (event.Record == nullptr || event.Record->Data == nullptr) return false;
      BuildRequest(*event.Record);
      return true;
    case kVepEvResponse:
      // The kind sees the reply first; the common handling runs only when the kind does not claim
      // it.
      if (event.Record != nullptr && !HandleKindReply(*event.Record)) HandleResponse(*event.Record);
      return true;
    case kVepEvEnded:
      SessionEnded();
      return false;
    default: return false;
  }
}

void TNodPTC::BuildRequest(VepRecord& record) {
  if (par_pending_) {
    BuildDescription(record);
  } else if (!BuildKindRequest(record) && !BuildEvents(record)) {
    BuildValue(record);
  }
  last_cmd_ = record.Cmd;
  if (record.Arg.size() > kVepArgMax) record.Arg.resize(kVepArgMax);
}

void TNodPTC::BuildDescription(VepRecord& record) {
  record.Cmd = kCmdPTPAR;
  std::string out;
  std::string title = owner_ != nullptr ? PtcWithoutCtrl(owner_->Title()) : std::string();
  // A title that is empty, or holds nothing but control characters, is replaced by the caption.
  if (title.empty() && owner_ != nullptr) title = PtcWithoutCtrl(owner_->GetCaption());
  out += title;
  out += kCr;
  // A CR inside the label would start a new line and shift all that follow.
  out += WithoutChar(label_, kCr);
  out += kCr;
  out += kCr;
  const bool journal = owner_ != nullptr && (owner_->Options() & kRessOptNoJrnl) == 0;
  out += journal ? "True" : "False";
  out += kCr;
  out += IntToText(std::clamp<int>(mode_, 0, 99));
  out += kCr;
  WriteDescription(out);
  // This must come before Arg is put together: a changed bit also renews the stamp, and Arg
  // carries both.
  RefreshCommandableBit();
  record.Data->Clear();
  record.Data->AppendStr(out);
  record.Arg = PointKey() + "|" + IntToText(int32_t(pt_info_)) + "|" + StampKey() + "|";
}

bool TNodPTC::BuildEvents(VepRecord& record) {
  if (!EventsPending() || owner_ == nullptr) return false;
  TNodJrnl* jrnl = TNodJrnl::Instance();
  batch_event_time_ = 0;
  std::string out;
  // The time is raised to at least 0 because a negative one would turn into a huge unsigned start.
  const auto from = uint32_t(std::max(events_sent_time_, 0));
  for (bool f = jrnl->FindOldestEvent(owner_, from, kJrnlDateMax); f;
       f = jrnl->NextEventOf(owner_, jrnl->CurrentEvent().EventID, from, kJrnlDateMax)) {
    const JrnlEvent& ev = jrnl->CurrentEvent();
    // The bound is inclusive: an event at the accepted time was sent.
    if (int32_t(ev.DateRec) <= events_sent_time_) continue;
    out += TimeToCompactText(LocalToUTC(int32_t(ev.DateRec)));
    out += kTab;
    out += IntToText(ev.EventType);
    out += kTab;
    out += kCan;
    out += PtcWithoutCtrl(ev.StatusText.View());
    out += kTab;
    // A zero is written as CAN alone, without a TAB, the form used for an absent value.
    for (int32_t v : {ev.ValueA, ev.ValueB}) {
      if (v == 0) {
        out += kCan;
      } else {
        out += IntToText(v);
        out += kTab;
      }
    }
    out += kCr;
    batch_event_time_ = std::max(batch_event_time_, int32_t(ev.DateRec));
    // The limit is tested after a complete line, so no line is split and a batch can pass 16384 by
    // part of its last line.
    if (out.size() > 16384) break;
  }
  jrnl->EndScan();
  if (out.empty()) {
    // Nothing was found although events were expected. Dropping the mark stops EventsPending from
    // answering yes for ever.
    last_event_time_ = 0;
    return false;
  }
  out += kCr;
  record.Cmd = kCmdEVENT;
  record.Data->Clear();
  record.Data->AppendStr(out);
  record.Arg = PointKey() + "|" + StampKey() + "|";
  return true;
}

void TNodPTC::BuildValue(VepRecord& record) {
  // The time of the change is noted, not the time of sending, so a change in a later second leaves
  // the two different and the value due again.
  val_sent_time_ = val_change_time_;
  record.Cmd = kCmdPTVAL;
  std::string out = IntToText(std::clamp<int>(mode_, 0, 99));
  out += kTab;
  WriteValue(out);
  out += kCr;
  record.Data->Clear();
  record.Data->AppendStr(out);
  // An acknowledgement of 17 is written as "PTCK17", a refusal of 9 as "PTCK-9", and with none the
  // field stays empty between its bars.
  record.Arg = PointKey() + "|" + StampKey() + "|" + PTCKeyToText(cmd_ack_) + "|" +
               IntToText(slots_.CountFree()) + "|";
  cmd_ack_ = 0;
}

void TNodPTC::HandleResponse(VepRecord& record) {
  const int32_t code = TextToIntLoose(StrField(record.St, 1, '|'));
  last_code_ = TransferStatusClamp(code);
  // This holds for the reply to any request: code 10 makes the description due, and every other
  // code clears the flag until something marks the description as changed.
  par_pending_ = last_code_ == 10;
  // A centre that refuses events (2) would be sent the same events before
  // every value report, and no value report would ever leave: the refused
  // batch counts as delivered. Other failures send it again.
  if (record.Cmd == kCmdEVENT && last_code_ == kVepRefusedCode) {
    events_sent_time_ = batch_event_time_;
  }
  if (last_code_ != 1) return;
  switch (record.Cmd) {
    case kCmdPTPAR: par_pending_ = false; break;
    case kCmdEVENT: events_sent_time_ = batch_event_time_; break;
    case kCmdPTVAL:
      val_ack_time_ = UTCNow();
      // The time of the report that was sent is used here, so a change made since then does not
      // count as accepted.
      val_acked_time_ = val_sent_time_;
      if (record.Data != nullptr && record.Data->Count() > 0) HandleCommand(record);
      break;
    default: break;
  }
}

void TNodPTC::HandleCommand(VepRecord& record) {
  const int32_t id = PTCKeyFromText(StrField(record.Arg, 1, '|'));
  // Ids start at 1 because the sign of the acknowledgement tells acceptance from refusal. Anything
  // lower is dropped without an answer.
  if (id < 1) return;
  std::string date_field = StrField(record.St, 2, '|');
  std::string_view date_text = date_field;
  const bool cancel = !date_text.empty() && date_text.front() == '!';
  if (cancel) date_text.remove_prefix(1);
  // No date gives 0, which stands for an immediate command from here on.
  const int32_t date = date_text.empty() ? 0 : CompactTextToTime(date_text);
  const int32_t now = UTCNow();
  if (cancel) {
    // Cancelling comes before the checks of the commandable bit and the mode, so neither can stop
    // it.
    cmd_ack_ = slots_.Cancel(date) == kPtcAccepted ? id : -id;
    return;
  }
  // The flag the centre was shown decides: a point shown as not
  // commandable takes no command, whatever its kind.
  if ((pt_info_ & kPtcCommandableBit) == 0) {
    cmd_ack_ = -id;
    return;
  }
  if (mode_ <= 9) {
    switch (AcceptCommand(date, id, record.Data->View())) {
      case kPtcAccepted:
        cmd_ack_ = id;
        // Only an immediate command asks for an early exchange; the acknowledgement of a planned
        // one waits for the next report.
        if (date == 0) RequestExchangeAt(now + kPtcAckCallSecs);
        break;
      case kPtcRefused: cmd_ack_ = -id; break;
      default: break;  // full: no answer, the centre may send it again
    }
    return;
  }
  // Above mode 9 a command dated now or later gets no answer, while one without a date or with a
  // past date is refused.
  if (date != 0 && date >= now) return;
  cmd_ack_ = -id;
}
