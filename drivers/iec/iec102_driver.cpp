/*
 * Polls an IEC 60870-5-102 meter as master and stores its answers in a site node.
 * TMessagerieIEC102 gathers received bytes and cuts them into frames; TSocketIEC102 runs the
 * dialogue as a state machine. Ticks reach Run, which sends what state_ asks for and then waits;
 * ReceiveFrame judges the reply by wait_step_ and sets the next state. After link status and link
 * reset come sequences of requests: each is acknowledged first, then its answer is fetched with a
 * class 2 poll, and MoveOn picks the next one. One frame is outstanding at a time.
 */
#include "drivers/iec/iec102_driver.h"

#include <algorithm>

#include "drivers/iec/iec102_site.h"
#include "drivers/iec/iec104_apci.h"
#include "drivers/iec/iec_ids.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "links/core/net_trace.h"
#include "links/core/one_master.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr uint8_t kPropFlags = kPropFlagsStored;
constexpr int32_t kDefaultReplySecs = 2;
constexpr int32_t kFailurePauseSecs = 5;
constexpr int kStepsMax = 10;

// Link functions of the station's frames (PRM = 1).
enum : uint8_t {
  kFnResetLink = 0,
  kFnUserData = 3,
  kFnStatus = 9,
  kFnClass2 = 11,
};
constexpr uint8_t kPrm = 0x40;
constexpr uint8_t kFcv = 0x10;
constexpr uint8_t kFcb = 0x20;

// The fixed part of a request. Objects is appended as a C string, so it cannot hold a zero byte;
// an empty Trace means no event line.
struct TStep {
  uint8_t Type;
  uint8_t Vsq;
  uint8_t Cause;
  uint8_t Record;
  const char* Objects;
  const char* Trace;
};

const TStep& StepOf(uint8_t step) {
  static constexpr TStep kSteps[7] = {
      {183, 1, 6, 0, "", "Session Start"},
      {187, 0, 6, 0, "", ""},
      {162, 3, 5, 0, "\xC0\xC1\xC2", "Read instantaneous values"},
      {141, 0, 5, 0, "", "Read configuration"},
      {150, 1, 5, 134, "\xC5", "Read tariff period"},
      {150, 1, 5, 134, "\xC1", "Read table period"},
      {156, 2, 5, 0, "\xC3\xC4", "Read group RM_2"},
  };
  // Step numbers start at 5, so step 7 is the third row. A number outside 5 to 11 gets the nearest
  // end row instead of reading past the table.
  return kSteps[std::clamp<int>(step, 5, 11) - 5];
}

// Low byte first: 34 12 reads as 0x1234. The caller must make sure that at + n lies inside the
// view and that n is at most 4.
uint32_t Le(std::string_view b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t(uint8_t(b[at + size_t(i)])) << (8 * i);
  return v;
}

int32_t ClampProp(TNodConnexion* c, int32_t index, int32_t low, int32_t high, int32_t def) {
  TNod* p = c != nullptr ? c->PropertyNode(index) : nullptr;
  if (p == nullptr) return def;
  const int32_t v = p->AsLong();
  const int32_t clamped = std::clamp(v, low, high);
  // The corrected value is written back, so the property shows what the driver really uses. A
  // missing property leaves nothing to correct and yields the default.
  if (clamped != v) p->SetLong(clamped);
  return clamped;
}

}  // namespace

// Returns 0 for a tag that is too short, has its top minute bit set or names no calendar year.
// Other fields out of range are pulled to the nearest valid value, so minute 63 becomes 59 and
// month 0 becomes 1.
int32_t Iec102TimeTag5ToSecs(std::string_view b) {
  if (b.size() < 5 || (uint8_t(b[0]) & 0x80) != 0) return 0;
  const int minute = std::min(uint8_t(b[0]) & 0x3F, 59);
  const int hour = std::min(uint8_t(b[1]) & 0x1F, 23);
  const int month = std::clamp(uint8_t(b[3]) & 0x0F, 1, 12);
  const int year = uint8_t(b[4]) & 0x7F;
  if (!IsCalendarYear(year)) return 0;
  // The day comes last because its limit needs year and month: day 31 in a 30-day month becomes
  // 30.
  const int day = std::clamp(uint8_t(b[2]) & 0x1F, 1, DaysInMonth(year, month));
  return EncodeSecs(year, month, day, hour, minute, 0);
}

void Iec102StoreData(TNodRessIESiteIEC102& site, std::string_view asdu, uint8_t asdu_size) {
  // Type, qualifier and cause take three bytes, then come the ASDU address and one record byte;
  // with a two-byte address the objects start at 6.
  const size_t base = 3 + size_t(asdu_size) + 1;
  if (asdu.size() < base) return;
  // The exchange counts as done even if no object below is recognised.
  site.ExchangeDone();
  const uint8_t type = uint8_t(asdu[0]);
  const std::string_view o = asdu.substr(base);
  if (type == 142) {
    // This type is one fixed block without object addresses, hence the direct offsets; byte 8 is
    // not read.
    if (o.size() < 15) return;
    TIec102Identity& id = site.Identity();
    id.Manufacturer = uint8_t(o[0]);
    id.Model.assign(o.substr(1, 2));
    id.Software = uint8_t(o[3]);
    id.Serial = Le(o, 4, 4);
    id.ProtocolDate = Iec102TimeTag5ToSecs(o.substr(9, 5));
    site.SetBatLoad(uint8_t(o[14]));
    return;
  }
  // The low seven bits hold the object count, so 0x83 means 3. The loop also stops at the end of
  // the data if the count promises more.
  int objects = uint8_t(asdu[1]) & 0x7F;
  size_t at = 0;
  while (objects-- > 0 && at < o.size()) {
    const uint8_t address = uint8_t(o[at++]);
    const std::string_view rest = o.substr(at);
    size_t used = 0;
    if (type == 151 && address == 193 && rest.size() >= 1) {
      site.Identity().Mode = uint8_t(rest[0]) & 3;
      used = 1;
    } else if (type == 151 && address == 197 && rest.size() >= 8) {
      // Three of the eight bytes are stored, but used covers the whole object, or the next address
      // would be read from its middle.
      for (int i = 0; i < 3; ++i) site.StoreValue(20 + i, uint8_t(rest[size_t(i)]));
      used = 8;
    } else if (type == 157 && address == 195 && rest.size() >= 2) {
      // Here the value 2 in the low two bits stores as true; for address 196 below it is the value
      // 1.
      site.StoreValue(26, (uint8_t(rest[0]) & 3) == 2);
      site.StoreValue(27, (uint8_t(rest[1]) & 3) == 2);
      used = 2;
    } else if (type == 157 && address == 196 && rest.size() >= 3) {
      for (int i = 0; i < 3; ++i) site.StoreValue(23 + i, (uint8_t(rest[size_t(i)]) & 3) == 1);
      used = 3;
    } else if (type == 163 && address == 192 && rest.size() >= 29) {
      for (int i = 0; i < 6; ++i) {
        const uint32_t v = Le(rest, size_t(i) * 4, 4);
        // A set top bit skips this value and leaves the site's earlier one in place; the mask also
        // strips bit 30. Six values of four bytes plus five unread bytes make the 29.
        if ((v & 0x80000000u) == 0) site.StoreValue(i, double(v & 0x3FFFFFFFu));
      }
      used = 29;
    } else if (type == 163 && address == 193 && rest.size() >= 37) {
      // Four records of eight bytes: two 3-byte values and a 16-bit word. The first fills slots 6
      // to 9 and 19; the others give just their cosine, to slots 16 to 18.
      for (int r = 0; r < 4; ++r) {
        const size_t p = size_t(r) * 8;
        const uint32_t word = Le(rest, p + 6, 2);
        if ((word & 0x8000u) != 0) continue;
        // The low ten bits are thousandths. A word of 0x07B6 gives 0x3B6 = 950, so 0.95; its bit
        // 0x400 is set, so slot 6 becomes 2, and bit 0x800 is clear, so slot 8 becomes 1.
        const double cos_phi = double(word & 0x3FFu) / 1000.0;
        if (r == 0) {
          site.StoreValue(7, Le(rest, p, 3));
          site.StoreValue(9, Le(rest, p + 3, 3));
          site.StoreValue(19, cos_phi);
          site.StoreValue(6, (word & 0x400u) != 0 ? 2 : 1);
          site.StoreValue(8, (word & 0x800u) != 0 ? 2 : 1);
        } else {
          site.StoreValue(15 + r, cos_phi);
        }
      }
      used = 37;
    } else if (type == 163 && address == 194 && rest.size() >= 26) {
      for (int r = 0; r < 3; ++r) {
        const size_t p = size_t(r) * 7;
        const uint32_t voltage = Le(rest, p + 3, 4);
        if ((voltage & 0x80000000u) != 0) continue;
        // Both values arrive in tenths: 2301 is stored as 230.1. Three records of seven bytes plus
        // five unread ones make the 26.
        site.StoreValue(13 + r, double(Le(rest, p, 3)) / 10.0);
        site.StoreValue(10 + r, double(voltage & 0x3FFFFFFFu) / 10.0);
      }
      used = 26;
    } else {
      // Without the object's length the next address cannot be found. A known object that is cut
      // short ends here too; values stored before it stay.
      return;  // an object this type does not know ends the walk
    }
    at += used;
  }
}

// ---------------------------------------------------------------------------
// TMessagerieIEC102

void TMessagerieIEC102::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("IEC 60870-5-102", kProtocolIec102, TSocketIEC102::StaticClass(), d);
}

void TMessagerieIEC102::InitProps(TNodConnexion* c) {
  if (c == nullptr) return;
  TVODRecord rec;
  MakeValueSmall(rec, int8_t(kProtocolModeMaster));
  c->SetProperty(kCnxPropProtocolMode, rec);
  if (TNod* p = c->DeclareProperty(kIec102PropSizeLinkAdr, TNodPropSmall::StaticClass(),
                                   kPropFlags, kTextIec102SizeLinkAdr)) {
    p->SetLong(2);
  }
  if (TNod* p = c->DeclareProperty(kIec102PropSizeAsduAdr, TNodPropSmall::StaticClass(),
                                   kPropFlags, kTextIec104SizeAsduAdr)) {
    p->SetLong(2);
  }
  if (TNod* p = c->DeclareProperty(kIec102PropWithChecksum, TNodPropBoolean::StaticClass(),
                                   kPropFlags, kTextIec102WithChecksum)) {
    p->SetBoolean(true);
  }
}

void TMessagerieIEC102::Options(TNodConnexion* c, THTMLBuffer& page) {
  // The rows are written for master mode alone, the mode in which Run does its work.
  if (c == nullptr || c->Record().ProtocolMode != kProtocolModeMaster) return;
  page.WritePropRowId(kTextIec102MaxWait, kCnxPropWaitDelay);
  page.WritePropRowId(kTextIec102LabelSizeLinkAdr, kIec102PropSizeLinkAdr);
  page.WritePropRowId(kTextIec104LabelSizeAsduAdr, kIec102PropSizeAsduAdr);
  page.WritePropRowId(kTextIec102LabelWithChecksum, kIec102PropWithChecksum);
}

void TMessagerieIEC102::Event(TTeleEvent kind) {
  // Half a frame left from an earlier link would otherwise be joined to the first bytes of the new
  // one.
  if (kind == kTeleOpened) input_.clear();
  if (kind == kTeleTick) TickSockets();
}

TComResult TMessagerieIEC102::OpenSocket(TNod* connection, const TCnxRequest& record) {
  if (record.ProtocolMode != kProtocolModeSlave)
    return OpenOneMaster(*this, TSocketIEC102::StaticClass(), record, connection);
  return CreateSocket(TSocketIEC102::StaticClass(), record, connection);
}

TComResult TMessagerieIEC102::Receive(TBuffer& buffer) {
  TSocketIEC102* session = nullptr;
  // The first socket still open gets the bytes; if there is none, they are thrown away.
  for (TNetSocket* s = FirstSocket(); s != nullptr; s = s->NextSocket()) {
    if (!s->Closed()) {
      session = dynamic_cast<TSocketIEC102*>(s);
      break;
    }
  }
  const std::string_view bytes = buffer.View();
  if (session == nullptr) {
    buffer.Clear();
    return kComOk;
  }
  // A lone acknowledgement character starts afresh.
  if (bytes.size() == 1 && uint8_t(bytes[0]) == kFt12Single) input_.clear();
  input_.append(bytes);
  session->TraceLine(kTraceRx, Iec104Hex(bytes));
  buffer.Clear();
  // One delivery may hold several frames or end inside one. The loop takes the whole ones and
  // leaves the rest in input_ for the next call. Closed() is tested again each time round because
  // the session may close on the way.
  while (!input_.empty() && !session->Closed()) {
    const TFt12Frame frame = Ft12Read(input_, session->Options());
    if (frame.Scan == TFt12Scan::kWait) break;
    if (frame.Scan == TFt12Scan::kInvalid) {
      session->TraceLine(kTraceError, frame.Reason);
      session->TraceLine(kTraceError, "## Error " + Iec104Hex(input_));
      // The entire buffer goes, not just the bad frame, since an invalid result gives no length to
      // skip.
      input_.clear();
      // A frame with a wrong checksum is dropped (the step is repeated);
      // bytes that are no frame at all end the link.
      if (frame.Reason.find("Checksum") == std::string::npos) session->Close(kComCrcError);
      break;
    }
    // The frame owns a copy of its body, so the bytes can be removed before it is handled.
    input_.erase(0, frame.Length);
    session->ReceiveFrame(frame);
  }
  return kComOk;
}

// ---------------------------------------------------------------------------
// TSocketIEC102

void TSocketIEC102::TraceLine(uint8_t kind, std::string_view text) {
  // Nothing is recorded unless tracing is on for this connection, and a line is cut at 1000
  // characters.
  if (Instance() == nullptr || !Instance()->TraceRecording(Connexion())) return;
  Trace(kind, text.substr(0, 1000));
}

void TSocketIEC102::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened: {
      auto* c = NodCast<TNodConnexion>(Connexion());
      // Sizes and checksum choice are read when the link opens, so a changed property takes effect
      // at the next opening.
      options_.LinkAddressSize = uint8_t(ClampProp(c, kIec102PropSizeLinkAdr, 0, 2, 2));
      asdu_size_ = uint8_t(ClampProp(c, kIec102PropSizeAsduAdr, 1, 2, 2));
      TNod* check = c != nullptr ? c->PropertyNode(kIec102PropWithChecksum) : nullptr;
      options_.Checksum = check == nullptr || check->AsBoolean();
      state_ = kIec102Status;
      first_cycle_ = true;
      fcv_ = fcb_ = false;
      failures_ = 0;
      pause_timer_ = cycle_timer_ = 0;
      break;
    }
    case kTeleClosing:
      break;
    case kTeleTick:
      if (Site() == nullptr) {
        // The site is remembered by path. If it disappears, Site() turns null and a later tick
        // looks for one again.
        if (auto* site = NodCast<TNodRessIESiteIEC102>(IESite())) site_path_ = site->FullPath();
      }
      if (Site() != nullptr) Run();
      break;
  }
}

void TSocketIEC102::Close(TComResult reason) {
  if (Closed()) return;
  // Must come before the path is cleared, because Site() finds the node through it.
  if (TNodRessIESiteIEC102* site = Site()) site->MarkDisconnected();
  site_path_.clear();
  TNetSocket::Close(reason);
}

TNodRessIESiteIEC102* TSocketIEC102::Site() const {
  TNod* cnx = Connexion();
  if (site_path_.empty() || cnx == nullptr) return nullptr;
  // Looked up afresh on each call, so no pointer to a deleted node is kept; callers have to test
  // for null.
  return NodCast<TNodRessIESiteIEC102>(cnx->FindByPath(site_path_));
}

uint8_t TSocketIEC102::NextControl(uint8_t function, bool repeat) {
  uint8_t c = uint8_t(kPrm | function);
  if (fcv_) {
    // The bit flips with each new frame so that the meter can tell a repeat from a new request.
    // With fcb_ false before, user data gives 0x40 + 0x03 + 0x10 + 0x20 = 0x73, and the class 2
    // poll after it gives 0x5B.
    if (!repeat) fcb_ = !fcb_;
    c |= kFcv;
    if (fcb_) c |= kFcb;
  }
  return c;
}

void TSocketIEC102::SendFrame(const std::string& frame, uint8_t step) {
  // Run resends this very text after a timeout, so a repeat carries the same FCB without passing
  // through NextControl.
  last_frame_ = frame;
  wait_step_ = step;
  TNodConnexion* c = NodCast<TNodConnexion>(Connexion());
  const int32_t wait = c != nullptr && c->WaitDelay() > 0 ? c->WaitDelay() : kDefaultReplySecs;
  SecTimerStart(reply_timer_, wait);
  // Set before sending, because ReceiveFrame ignores whatever arrives in another state. Without an
  // instance nothing goes out and the reply timer leads to the failure path.
  state_ = kIec102Wait;
  if (Instance() == nullptr) return;
  TBuffer out;
  out.AppendStr(frame);
  Instance()->Send(out);
}

void TSocketIEC102::SendFixed(uint8_t function) {
  TNodRessIESiteIEC102* site = Site();
  const std::string frame =
      Ft12FixedFrame(NextControl(function, false), site != nullptr ? site->LinkAddress() : 0, options_);
  TraceLine(kTraceTx, Iec104Hex(frame));
  // The wait step follows from the function, so ReceiveFrame knows which reply to expect.
  SendFrame(frame, function == kFnStatus ? kIec102Status
                   : function == kFnResetLink ? kIec102Reset
                                              : kIec102Class2);
}

void TSocketIEC102::SendStep(uint8_t step) {
  TNodRessIESiteIEC102* site = Site();
  // Nothing is sent and state_ stays as it is, so the step can be tried again on a later tick.
  if (site == nullptr) return;
  const TStep& s = StepOf(step);
  std::string asdu{char(s.Type), char(s.Vsq), char(s.Cause)};
  for (uint8_t i = 0; i < asdu_size_; ++i) asdu.push_back(char((site->AsduAddress() >> (8 * i)) & 0xFF));
  asdu.push_back(char(s.Record));
  asdu.append(s.Objects);
  size_t code_at = std::string::npos;
  if (step == kIec102SessionStart) {
    // Marks where the code begins inside the ASDU: 3 + 2 + 1 = 6 with a two-byte ASDU address.
    code_at = asdu.size();
    Iec104AppendLe(asdu, site->AccessCode(), 4);
  }
  const std::string frame =
      Ft12VariableFrame(NextControl(kFnUserData, false), site->LinkAddress(), asdu, options_);
  if (*s.Trace != 0) TraceLine(kTraceEvent, s.Trace);
  std::string shown = frame;
  if (code_at != std::string::npos) {
    // The access code is a secret: the trace shows its place, not its value.
    const size_t at = 4 + 1 + options_.LinkAddressSize + code_at;
    shown = Iec104Hex(std::string_view(frame).substr(0, at)) + " ** ** ** ** " +
            Iec104Hex(std::string_view(frame).substr(at + 6));
    TraceLine(kTraceTx, shown);
  } else {
    TraceLine(kTraceTx, Iec104Hex(frame));
  }
  SendFrame(frame, step);
}

void TSocketIEC102::LoadSequence() {
  // Step numbers as in StepOf, used as state values too. Both lists open with session start (5)
  // and close with session end (6); the first one reads just the configuration (8) in between.
  static constexpr uint8_t kFirst[] = {5, 8, 6};
  static constexpr uint8_t kPeriodic[] = {5, 7, 9, 10, 11, 6};
  if (first_cycle_) {
    sequence_.assign(std::begin(kFirst), std::end(kFirst));
  } else {
    sequence_.assign(std::begin(kPeriodic), std::end(kPeriodic));
  }
  position_ = 0;
  // Counts the step just loaded, so taken_ runs one ahead of position_. The longest list has six
  // steps and stays below kStepsMax.
  taken_ = 1;
  seq_step_ = sequence_[0];
  state_ = seq_step_;
}

void TSocketIEC102::MoveOn() {
  ++position_;
  ++taken_;
  if (position_ >= sequence_.size() || taken_ > kStepsMax) {
    state_ = kIec102Idle;
    if (first_cycle_) {
      first_cycle_ = false;  // the periodic sequence follows at once
    } else if (TNodRessIESiteIEC102* site = Site()) {
      // The pause runs from the end of one cycle to the start of the next, not from start to
      // start.
      SecTimerStart(cycle_timer_, site->CycleRd());
    }
    return;
  }
  seq_step_ = sequence_[position_];
  state_ = seq_step_;
}

void TSocketIEC102::Error(std::string_view text) {
  // Only traces. The state is left alone, so a caller that sets no new one stays in kIec102Wait
  // until the reply timer runs out.
  TraceLine(kTraceError, "## Error " + std::string(text));
}

void TSocketIEC102::Run() {
  if (Closed()) return;
  if (Params().ProtocolMode != kProtocolModeMaster) return;
  TNodRessIESiteIEC102* site = Site();
  if (site == nullptr) return;
  // A site that has lost its connection ends the link.
  if (site->Connexion() == nullptr) {
    Close(kComEnd);
    return;
  }
  switch (state_) {
    case kIec102Idle:
      // A cycle time below 1 keeps the link idle, the first sequence included.
      if (SecTimerDone(cycle_timer_) && site->CycleRd() >= 1) LoadSequence();
      return;
    case kIec102Failure:
      failures_ = 0;
      site->MarkDisconnected();
      // The new status request waits until these five seconds are over; the pause is tested in
      // kIec102Status.
      SecTimerStart(pause_timer_, kFailurePauseSecs);
      state_ = kIec102Status;
      return;
    case kIec102Status:
      if (!SecTimerDone(pause_timer_)) return;
      // Status and reset frames then carry neither FCV nor FCB: the status control byte is 0x49
      // and the reset one 0x40.
      fcv_ = false;  // a link restart
      SendFixed(kFnStatus);
      return;
    case kIec102Reset:
      // After each link reset the configuration is read again before the periodic reading resumes.
      first_cycle_ = true;
      SendFixed(kFnResetLink);
      return;
    case kIec102SessionStart:
      // From here on user data and class 2 frames carry the alternating bit.
      fcv_ = true;
      SendStep(kIec102SessionStart);
      return;
    case kIec102SessionEnd:
    case kIec102Instant:
    case kIec102Config:
    case kIec102Tariff:
    case kIec102Table:
    case kIec102GroupRM2:
      SendStep(state_);
      return;
    case kIec102Class2:
      SendFixed(kFnClass2);
      return;
    case kIec102Wait:
      if (!SecTimerDone(reply_timer_)) return;
      // The first and second timeouts resend the frame and the third gives up, so a frame goes out
      // three times at most. An accepted reply sets the count back to 0.
      if (++failures_ > 2) {
        state_ = kIec102Failure;
        return;
      }
      // The same frame again, its FCB kept.
      TraceLine(kTraceTx, Iec104Hex(last_frame_));
      SendFrame(last_frame_, wait_step_);
      return;
    default:
      state_ = kIec102Failure;
      return;
  }
}

void TSocketIEC102::ReceiveFrame(const TFt12Frame& frame) {
  // A late or repeated reply is dropped once the step has been settled.
  if (state_ != kIec102Wait) return;
  // The single character 0xE5 has no body and counts as function 0, a positive acknowledgement.
  const uint8_t function = frame.Single ? 0 : uint8_t(uint8_t(frame.Body[0]) & 0x0F);
  const size_t asdu_at = 1 + options_.LinkAddressSize;
  // A fixed frame ends after its link address, which leaves the ASDU empty.
  const std::string_view asdu =
      frame.Body.size() > asdu_at ? std::string_view(frame.Body).substr(asdu_at) : std::string_view();
  switch (wait_step_) {
    case kIec102Status:
      if (function != 11) {
        Error("Function code (" + IntToText(function) + ")");
        state_ = kIec102Failure;
        return;
      }
      failures_ = 0;
      state_ = kIec102Reset;
      return;
    case kIec102Reset:
      if (function == 0) {
        failures_ = 0;
        // Clears the wait left by an earlier cycle before going idle, where Run loads the first
        // sequence.
        cycle_timer_ = 0;
        state_ = kIec102Idle;
      } else if (function == 1) {
        // Function 1 restarts by way of the failure state. Functions other than 0 and 1 change
        // nothing, so the reset is repeated after the timeout.
        Error("Link busy (" + IntToText(function) + ")");
        state_ = kIec102Failure;
      }
      return;
    case kIec102Class2:
      break;
    default:
      if (wait_step_ >= kIec102SessionStart && wait_step_ <= kIec102GroupRM2) {
        if (function == 0) {
          failures_ = 0;
          // An acknowledgement says just that the request arrived; the answer itself has to be
          // polled for.
          state_ = kIec102Class2;
        }
        return;
      }
      Error("Bad function code (" + IntToText(function) + ")");
      return;
  }
  if (function == 9) {
    // The answer is not ready: the state stays kIec102Wait, so the same poll is repeated on
    // timeout and counts towards the three tries.
    Error("Requested data not available");
    return;
  }
  if (function != 8 || asdu.size() < 3) {
    Error("Bad function code (" + IntToText(function) + ")");
    return;
  }
  const uint8_t type = uint8_t(asdu[0]);
  // Six bits of cause, with 0x40 as the refusal flag: 0x47 is cause 7, refused.
  const uint8_t cause = uint8_t(asdu[2]) & 0x3F;
  const bool negative = (uint8_t(asdu[2]) & 0x40) != 0;
  TNodRessIESiteIEC102* site = Site();
  switch (cause) {
    case 5:
      failures_ = 0;
      // What is stored goes by the type in the ASDU, not by the step that was asked for.
      if (site != nullptr) Iec102StoreData(*site, asdu, asdu_size_);
      MoveOn();
      return;
    case 7:
      if (negative) {
        Error("Init session");
        return;
      }
      // A confirmation must repeat the type of the request, such as 183 for session start; another
      // type leaves the step waiting.
      if (type != StepOf(seq_step_).Type) {
        Error("Type identification");
        return;
      }
      failures_ = 0;
      if (type == 187) TraceLine(kTraceEvent, "Session End");
      MoveOn();
      return;
    case 13:
    case 14:
    case 15: {
      static constexpr const char* kTexts[] = {"Requested record list is not available (",
                                               "Requested ASDU-type not available (",
                                               "Unknown register address ("};
      // The meter cannot supply this item, so the sequence goes on without it and no failure is
      // counted. Cause 14 picks the second text.
      TraceLine(kTraceEvent, kTexts[cause - 13] + IntToText(cause) + ")");
      failures_ = 0;
      MoveOn();
      return;
    }
    case 16:
      // Unlike causes 13 to 15 this does not move on: the poll is repeated until the tries run out
      // and the link restarts.
      Error("Unknown ASDU address (" + IntToText(cause) + ")");
      return;
    default:
      Error("Cause of transmission " + IntToText(cause));
      return;
  }
}
