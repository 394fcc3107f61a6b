/*
 * Runs the M-Bus dialogue as a state machine in which requests leave only from Tick, while
 * received frames only move the state. Receive pushes incoming bytes through the instance's
 * deframer and gives whole frames to HandleFrame, which picks the next state from state_; the
 * following tick acts on it. The session keeps its current site as a path and looks it up at each
 * use, so a site may vanish in the middle of a dialogue. Telegram data flows from TakeResponse to
 * TakeVariableData and on to MBusStoreRecord, with more_records_, record_counter_ and
 * create_points_ carried from one telegram of an answer to the next.
 */
#include "meters/mbus/mbus_driver.h"

#include <algorithm>
#include <cmath>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "links/core/net_trace.h"
#include "links/core/one_master.h"
#include "links/core/protocol_registry.h"
#include "meters/mbus/mbus_ids.h"
#include "meters/mbus/mbus_radio.h"
#include "meters/mbus/mbus_record.h"
#include "meters/mbus/mbus_site.h"
#include "meters/mbus/mbus_site_ids.h"
#include "remote/core/ie_point_digital.h"
#include "remote/core/ie_point_text.h"
#include "tree/journal/jrnl_event.h"

namespace {

constexpr size_t kTraceTextMax = 1000;
constexpr size_t kRadioListMax = 255;

// Null when the socket has no instance or one of another class, so the result needs a test before
// use.
TMessagerieMBus* MBusInstance(const TNetSocket* s) { return dynamic_cast<TMessagerieMBus*>(s->Instance()); }

// Lowest byte first: 0x12345678 is appended as 78 56 34 12.
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Bytes beyond the end count as zero, so a short input gives a smaller value instead of an
// overrun: 34 12 alone reads as 0x1234.
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && at + i < b.size(); ++i) v |= uint32_t(b[at + i]) << (8 * i);
  return v;
}

}  // namespace

bool MBusReadDeviceList(std::span<const uint8_t> list, bool letter_form, std::vector<TMBusRadioEntry>& out) {
  if (list.size() <= 9) return false;
  out.clear();
  const size_t step = letter_form ? 9 : 8;
  // The subtraction cannot wrap, since at only advances after a whole entry was found to fit. A
  // cut last entry is ignored: 20 bytes in letter form give entries at 0 and 9, and the last two
  // bytes are left. Entries skipped as FF FF FF FF do not count towards the limit.
  for (size_t at = 0; list.size() - at >= step && out.size() < kRadioListMax; at += step) {
    const std::span<const uint8_t> e = list.subspan(at + (letter_form ? 1 : 0), 8);
    if (e[4] == 0xFF && e[5] == 0xFF && e[6] == 0xFF && e[7] == 0xFF) continue;
    out.push_back({uint16_t(e[0] | e[1] << 8), e[2], e[3], Le32(e, 4)});
  }
  return true;
}

// Gives 8 bytes when the site's own identifier is selected and 14 when a meter behind a receiver
// is. The condition for the extra six bytes below is the exact opposite of own_ident, so the
// site's SecAddress is present in both forms; change the two conditions together.
std::vector<uint8_t> MBusSelectionData(const TNodRessIESiteMBus& site, bool radio_list_requested) {
  std::vector<uint8_t> data;
  const bool receiver = site.ReceiverAddr() != 0;
  const bool own_ident = !receiver || radio_list_requested || (site.IsRadio() && site.RadioConstr() == 0);
  PutLe32(data, own_ident ? site.SecAddress() : MBusRadioMeterIdent(site.ReceiverAddr(), site.LetterForm()));
  if (site.Manufacturer() != 0 && site.IsRadio() && !radio_list_requested && site.RadioConstr() != 0) {
    data.push_back(uint8_t(site.Manufacturer()));
    data.push_back(uint8_t(site.Manufacturer() >> 8));
    data.push_back(site.Version());
    data.push_back(site.Medium());
  } else {
    // Four FF bytes stand as wildcards for manufacturer, version and medium, which keeps the
    // selection at its fixed length of eight bytes.
    data.insert(data.end(), 4, 0xFF);
  }
  if (receiver && !radio_list_requested && (!site.IsRadio() || site.RadioConstr() != 0)) {
    // The receiver's fabrication number tells it that it is addressed.
    data.push_back(0x0C);
    data.push_back(0x78);
    PutLe32(data, site.SecAddress());
  }
  return data;
}

// ---------------------------------------------------------------------------
// TSocketMBus

void TSocketMBus::TraceLine(uint8_t kind, std::string_view text) {
  // Tests for recording first, so nothing is traced for a session without an instance or a
  // connection nobody records.
  if (Instance() == nullptr || !Instance()->TraceRecording(Connexion())) return;
  Trace(kind, text.substr(0, kTraceTextMax));
}

void TSocketMBus::Event(TTeleEvent kind) {
  switch (kind) {
    case kTeleOpened:
      frame_buffer_ = true;
      // Each row of the scan list names its address before it is asked.
      for (size_t a = 0; a < scan_table_.size(); ++a) scan_table_[a] = {false, uint16_t(a), 0, 0};
      site_path_.clear();
      deadline_ = 0;
      timeouts_ = 0;
      more_records_ = false;
      scan_requested_ = false;
      export_number_ = 0;
      last_req_c_ = kMBusReqUd2;
      state_ = kMBusChoose;
      break;
    case kTeleClosing:
      // Tick does nothing while this is false, so no request leaves once closing has begun.
      frame_buffer_ = false;
      break;
    case kTeleTick:
      Tick();
      break;
  }
}

void TSocketMBus::Close(TComResult reason) {
  if (Closed()) return;
  // Must come before the path is cleared, because Site() finds the node through site_path_. The
  // test for Closed() above keeps a second call from marking anything again.
  if (TNodRessIESiteMBus* site = Site()) site->MarkDisconnected();
  site_path_.clear();
  TSocketMono::Close(reason);
}

// Looks the site up afresh on each call, so a deleted or moved site gives null rather than a stale
// pointer. Callers have to handle null at every step.
TNodRessIESiteMBus* TSocketMBus::Site() const {
  TNod* cnx = Connexion();
  if (site_path_.empty() || cnx == nullptr) return nullptr;
  return NodCast<TNodRessIESiteMBus>(cnx->FindByPath(site_path_));
}

// Goes round the subscribers from where the last search stopped, so a site that is often requested
// cannot hold back those after it. Positions start at 1. At the end the cursor returns to 0 with
// no site chosen, and the next call starts again from the first subscriber.
void TSocketMBus::NextSite() {
  site_path_.clear();
  TNod* cnx = Connexion();
  if (cnx == nullptr) return;
  const int32_t count = cnx->SubscriberCount();
  while (++cursor_ <= count) {
    TNodRessIESiteMBus* site = MBusSubscriberSite(cnx, cursor_);
    if (site == nullptr || !site->ReadRequested() || !site->Running()) continue;
    // Cleared when the site is taken, not when it has answered. A site that is not running was
    // skipped above and keeps its request until it runs.
    site->ClearReadRequest();
    site_path_ = site->FullPath();
    return;
  }
  cursor_ = 0;
}

// Drops a half-received frame, so its bytes are not joined to the answer to the next request.
void TSocketMBus::EmptyAccumulator() {
  if (TMessagerieMBus* m = MBusInstance(this)) m->Deframer().Clear();
}

// Bytes are still coming in, so the wait is prolonged; a long telegram on a slow line would
// otherwise time out halfway through.
void TSocketMBus::NoteArrival() {
  if (state_ == kMBusWaitScan) MsTimerStart(scan_timer_, kMBusScanAnswerMs);
  if (TNodRessIESiteMBus* site = Site()) SecTimerStart(deadline_, site->Tempo());
}

// An empty frame sends nothing and leaves the deadline as it was. Scan requests pass false for
// arm_deadline because they are timed in milliseconds by scan_timer_.
void TSocketMBus::SendFrame(const std::vector<uint8_t>& frame, bool arm_deadline) {
  if (frame.empty() || Instance() == nullptr) return;
  TraceLine(kTraceTx, MBusHexBytes(frame));
  TBuffer out;
  out.AppendBytes(frame.data(), uint32_t(frame.size()));
  Instance()->Send(out);
  if (arm_deadline) {
    TNodRessIESiteMBus* site = Site();
    SecTimerStart(deadline_, site != nullptr ? site->Tempo() : kMBusDefaultTempo);
  }
}

void TSocketMBus::SendShort(uint8_t c, uint8_t a) { SendFrame(MBusShortFrame(c, a), true); }

void TSocketMBus::SendLong(uint8_t c, uint8_t a, uint8_t ci, std::span<const uint8_t> data) {
  SendFrame(MBusLongFrame(c, a, ci, data), true);
}

// True means a reset went out and the state is already set, so the caller must send nothing more
// in this step. The request is cleared at once, so a time-out does not send the reset a second
// time.
bool TSocketMBus::SendAppReset(uint8_t address) {
  TNodRessIESiteMBus* site = Site();
  if (site == nullptr || !site->ResetWanted()) return false;
  SendLong(kMBusSndUd, address, kMBusCiApplicationReset, {});
  site->ClearReset();
  state_ = kMBusWaitSelect;
  return true;
}

void TSocketMBus::SendReqUd2(uint8_t address) {
  if (SendAppReset(kMBusSelectedAddress)) return;
  // A new reading starts with the frame count bit set, and each following telegram turns it over:
  // FCB, no FCB, FCB. An unchanged bit would ask the meter to repeat its last telegram instead of
  // sending the next.
  const uint8_t c = more_records_ && last_req_c_ == kMBusReqUd2Fcb ? kMBusReqUd2 : kMBusReqUd2Fcb;
  last_req_c_ = c;
  SendShort(c, address);
  state_ = kMBusWaitData;
}

// Leaves the state to the caller, because the first selection waits in kMBusWaitSelect and the one
// after a reset in kMBusWaitSelectAgain.
void TSocketMBus::SendSelect() {
  TNodRessIESiteMBus* site = Site();
  if (site == nullptr) return;
  const std::vector<uint8_t> data = MBusSelectionData(*site, site->RadioListRequested());
  SendLong(kMBusSndUd, kMBusSelectedAddress, kMBusCiSelectSlave, data);
}

void TSocketMBus::SendScanRequest() {
  SendFrame(MBusShortFrame(kMBusReqUd2, uint8_t(scan_address_)), false);
  MsTimerStart(scan_timer_, kMBusScanAnswerMs);
  state_ = kMBusWaitScan;
}

// New address 5 is sent as 01 7A 05, with the identifier and four FF bytes in front on the
// secondary path. The site keeps its old address until HandleFrame sees the answer, so a retry
// after a time-out still goes to the old one.
void TSocketMBus::SendSetPrimaryAddress(bool by_secondary) {
  TNodRessIESiteMBus* site = Site();
  if (site == nullptr) return;
  std::vector<uint8_t> data;
  if (by_secondary) {
    PutLe32(data, site->SecAddress());
    data.insert(data.end(), 4, 0xFF);
  }
  data.push_back(0x01);
  data.push_back(0x7A);
  data.push_back(uint8_t(site->NewPrimAddress()));
  SendLong(kMBusSndUdFcb, by_secondary ? kMBusSelectedAddress : uint8_t(site->PrimAddress()), kMBusCiDataSend,
           data);
  state_ = kMBusWaitNewAddress;
}

// Only leaves a request: the scan begins when the state machine next passes kMBusChoose, so a wait
// for an answer is not cut off.
void TSocketMBus::StartScan() {
  scan_address_ = 0;
  scan_requested_ = true;
}

void TSocketMBus::StopScan() {
  scan_address_ = 0;
  scan_requested_ = false;
  scanning_ = false;
  MsTimerStop(scan_timer_);
  state_ = kMBusChoose;
}

void TSocketMBus::StartDialogue(TNodRessIESiteMBus* site) {
  more_records_ = false;
  if (site->PrimAddress() > kMBusLastPrimaryAddress || site->ForceSecMode()) {
    // Without an identifier there is nothing to select by. The state stays kMBusChoose, so the
    // next tick goes on with the site NextSite found.
    if (site->SecAddress() == 0) {
      NextSite();
      return;
    }
    SendSelect();
    state_ = kMBusWaitSelect;
    primary_path_ = false;
    return;
  }
  primary_path_ = true;
  const uint8_t address = uint8_t(site->PrimAddress());
  // An address change takes the whole dialogue: its answer leads to kMBusEnd, and the meter is not
  // read this time.
  if (site->NewPrimAddress() != kMBusNoNewAddress) {
    SendSetPrimaryAddress(false);
    return;
  }
  if (SendAppReset(address)) return;
  if (site->PresetValues()) {
    static constexpr uint8_t kPreset[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x7E};
    SendLong(kMBusSndUd, address, kMBusCiDataSend, kPreset);
  } else if (site->SendRst()) {
    static constexpr uint8_t kZero[] = {0x00};
    SendLong(kMBusSndUd, address, kMBusCiApplicationReset, kZero);
  } else {
    SendShort(kMBusSndNke, address);
  }
  // The three openings above share this wait; whichever was sent, the answer leads to an export
  // write or to the reading.
  state_ = kMBusWaitInit;
}

// Runs once the meter has acknowledged its selection, so everything here goes to the selected
// address and not to the site's primary one.
void TSocketMBus::SecondaryStep(TNodRessIESiteMBus* site) {
  if (site->NewPrimAddress() != kMBusNoNewAddress) {
    SendSetPrimaryAddress(true);
    return;
  }
  if (site->RadioListRequested()) {
    TraceLine(kTraceEvent, "Start list of Radio devices");
    static constexpr uint8_t kList[] = {0xB1, 0x00};
    SendLong(kMBusSndUd, kMBusSelectedAddress, kMBusCiApplicationReset, kList);
    // Cleared on sending. After the list, or its time-out, the state returns to kMBusChoose with
    // the same site, whose dialogue then starts over as a normal reading.
    site->SetRadioListRequest(false);
    reset_acknowledged_ = false;
    state_ = kMBusRadioList;
    return;
  }
  if (site->SendRst()) {
    static constexpr uint8_t kZero[] = {0x00};
    SendLong(kMBusSndUd, kMBusSelectedAddress, kMBusCiApplicationReset, kZero);
  } else {
    SendLong(kMBusSndUd, kMBusSelectedAddress, kMBusCiApplicationReset, {});
    reset_acknowledged_ = false;
  }
  state_ = kMBusWaitReset;
}

// Goes on after the point last returned, remembered by path, and gives the next one that is
// running and has an export pending. When none is left, or the remembered path is no longer met,
// it returns null and forgets the path, so the following call starts at the first point.
TNodRessImportExport_* TSocketMBus::NextExportPoint() {
  TNodRessIESiteMBus* site = Site();
  if (site == nullptr) return nullptr;
  TNodRessImportExport_* next = nullptr;
  bool after_last = export_point_path_.empty();
  ForEachIEPoint(site, [&](TNodRessImportExport_* p) {
    // ForEachIEPoint offers no early exit here, so the points after the one found are passed over.
    if (next != nullptr) return;
    if (!after_last) {
      after_last = p->FullPath() == export_point_path_;
      return;
    }
    if (p->Running() && p->ExportPending()) next = p;
  });
  export_point_path_ = next != nullptr ? next->FullPath() : std::string();
  return next;
}

// One byte of value: a point whose value does not fit is refused, never
// sent cut (the meter would take another value than the one asked).
void TSocketMBus::WriteExportPoint() {
  TNodRessIESiteMBus* site = Site();
  TNod* node = site != nullptr && !export_point_path_.empty() ? site->FindByPath(export_point_path_) : nullptr;
  auto* point = NodCast<TNodRessImportExport_>(node);
  auto* address = point != nullptr ? NodCast<TNodPropIEAddressMBus>(point->AddressProperty()) : nullptr;
  // The point or its M-Bus address property may have gone since it was chosen; the dialogue then
  // goes straight on to the reading.
  if (point == nullptr || address == nullptr) {
    state_ = kMBusSendData;
    return;
  }
  std::vector<uint8_t> data{0x0F, 0x7F, uint8_t(address->VarNum())};
  if (NodCast<TNodRessIEDigital>(point) != nullptr) {
    bool value = false;
    point->ExportBool(value, export_number_);
    data.push_back(value ? 1 : 0);
  } else if (NodCast<TNodRessIEString>(point) == nullptr) {
    double value = 0;
    point->ExportReal(value, export_number_);
    // Rounds halves away from zero: 2.5 becomes 3, 255.4 becomes 255 and is sent, 255.5 becomes
    // 256 and is refused. -0.4 becomes zero and is accepted, while -0.5 becomes -1 and is refused.
    const double rounded = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    if (rounded < 0 || rounded > 255) {
      point->ExportRejected(export_number_);
      point->NewJournalEntry(kJrnlSystem,
                             std::string(GetLangText(kTextMBusExportRefused)) + " (" + FloatToTextTrimDot(value) + ")",
                             false);
      TraceLine(kTraceError, "Export refused: " + FloatToTextTrimDot(value));
      // A refusal does not end the dialogue: the meter is still read. export_point_path_ stays on
      // this point, so the next search starts after it.
      state_ = kMBusSendData;
      return;
    }
    data.push_back(uint8_t(rounded));
  } else {
    std::string text;
    point->ExportText(text, export_number_);
  }
  SendLong(kMBusSndUdFcb, uint8_t(site->PrimAddress()), kMBusCiDataSend, data);
  state_ = kMBusWaitWrite;
}

// An answer does not reset the count; it returns to zero at the end of a dialogue, when the limit
// is reached or when the session opens.
void TSocketMBus::TimeOut() {
  ++timeouts_;
  TraceLine(kTraceError, "## Error Time Out");
}

// Moves to the next address or, after the last one, ends the scan and returns to serving sites.
// The request itself leaves on the next tick, from kMBusScanNext.
void TSocketMBus::ContinueScan() {
  if (scan_address_ >= kMBusScanLast) {
    MsTimerStop(scan_timer_);
    scan_address_ = 0;
    scanning_ = false;
    state_ = kMBusChoose;
    return;
  }
  ++scan_address_;
  state_ = kMBusScanNext;
}

// Takes one step per call. After NextSite the local site pointer is out of date, so those branches
// stop there and the new site is looked up on the next tick.
void TSocketMBus::Tick() {
  if (!frame_buffer_ || Closed()) return;
  TNodRessIESiteMBus* site = Site();
  switch (state_) {
    case kMBusChoose:
      // A requested scan goes before the sites. A current site keeps its place in site_path_, and
      // its dialogue starts once the scan is over.
      if (scan_requested_) {
        scan_address_ = 0;
        scan_start_ = LocalNow();
        TraceLine(kTraceEvent, "Start scan of primary adresses ...");
        scanning_ = true;
        scan_requested_ = false;
        SendScanRequest();
        break;
      }
      if (site == nullptr) {
        NextSite();
        break;
      }
      StartDialogue(site);
      break;
    case kMBusSendData:
      if (site == nullptr) {
        NextSite();
        state_ = kMBusChoose;
        break;
      }
      site->ExchangeDone();
      SendReqUd2(uint8_t(site->PrimAddress()));
      break;
    case kMBusScanNext:
      SendScanRequest();
      break;
    case kMBusWaitScan:
      if (!MsTimerDone(scan_timer_)) break;
      EmptyAccumulator();
      TraceLine(kTraceError, "Scan of " + IntToText(scan_address_) + " unsuccessfull!");
      // Overwrites the row, so a meter found by an earlier scan does not stay listed when it no
      // longer answers.
      scan_table_[scan_address_] = {false, scan_address_, 0, 0};
      ContinueScan();
      break;
    case kMBusSecondary:
      if (site == nullptr) {
        NextSite();
        state_ = kMBusChoose;
        break;
      }
      SecondaryStep(site);
      break;
    case kMBusWaitReset:
      if (SecTimerDone(deadline_) && !reset_acknowledged_) {
        if (site != nullptr) {
          std::vector<uint8_t> data;
          PutLe32(data, site->SecAddress());
          data.insert(data.end(), 4, 0xFF);
          SendLong(kMBusSndUdFcb, kMBusSelectedAddress, kMBusCiApplicationReset, data);
        }
      }
      // This state lasts a single tick. An answer within it leads straight to REQ_UD2, whereas one
      // that arrives in kMBusWaitResetLate leads to a new selection first. A time-out there comes
      // back here, where the reset is sent again.
      state_ = kMBusWaitResetLate;
      break;
    case kMBusWaitResetLate:
    case kMBusWaitSelectAgain:
      if (!SecTimerDone(deadline_)) break;
      TimeOut();
      if (timeouts_ < kMBusTimeOutLimit) {
        state_ = state_ == kMBusWaitResetLate ? kMBusWaitReset : kMBusSelectAgain;
      } else {
        // Unlike the other waits, this one does not give the site up at the limit: the data is
        // asked for anyway, with a fresh count of time-outs.
        timeouts_ = 0;
        state_ = kMBusSendDataSelected;
      }
      break;
    case kMBusSendDataSelected:
      if (site == nullptr) {
        NextSite();
        state_ = kMBusChoose;
        break;
      }
      site->ExchangeDone();
      SendReqUd2(kMBusSelectedAddress);
      break;
    case kMBusEnd:
      timeouts_ = 0;
      if (site != nullptr) {
        TraceLine(kTraceEvent, "Communication End");
        // Also drops a read request made while the dialogue was running, so the site is not read
        // again at once.
        site->ClearReadRequest();
      }
      NextSite();
      state_ = kMBusChoose;
      break;
    case kMBusRadioList:
      if (SecTimerDone(deadline_)) {
        TraceLine(kTraceError, "## Error Time Out");
        state_ = kMBusChoose;
      }
      break;
    case kMBusWrite:
      WriteExportPoint();
      break;
    case kMBusSelectAgain:
      SendSelect();
      state_ = kMBusWaitSelectAgain;
      break;
    case kMBusWaitInit:
    case kMBusWaitData:
    case kMBusWaitSelect:
    case kMBusWaitNewAddress:
    case kMBusWaitWrite:
      if (!SecTimerDone(deadline_)) break;
      TimeOut();
      EmptyAccumulator();
      if (timeouts_ >= kMBusTimeOutLimit) {
        if (site != nullptr) site->MarkDisconnected();
        NextSite();
        timeouts_ = 0;
        state_ = kMBusChoose;
      } else if (state_ == kMBusWaitData) {
        // A time-out between the telegrams of one answer restarts the dialogue, which clears
        // more_records_ and so numbers the records from 1 again.
        state_ = more_records_ ? kMBusChoose : kMBusSendData;
      } else if (state_ != kMBusWaitWrite) {
        state_ = kMBusChoose;
      } else {
        // The write is not sent again, only waited for longer. At the limit the branch above gives
        // up the site.
        SecTimerStart(deadline_, site != nullptr ? site->Tempo() : kMBusDefaultTempo);
      }
      break;
    default:
      break;
  }
}

// Most waits take any whole frame as their acknowledgement; the scan and the device list look at
// its status and go on waiting if it does not fit.
void TSocketMBus::HandleFrame(const TMBusDeframed& frame) {
  TNodRessIESiteMBus* site = Site();
  if (site != nullptr) site->ExchangeDone();
  if (frame.status == EMBusDeframe::Data) {
    // TakeResponse judges the answer by these three fields. An acknowledgement carries none, so it
    // leaves the earlier values in place.
    last_c_ = frame.c;
    last_a_ = frame.a;
    last_ci_ = frame.ci;
  }
  switch (state_) {
    case kMBusWaitInit:
      state_ = NextExportPoint() != nullptr ? kMBusWrite : kMBusSendData;
      break;
    case kMBusWaitData:
      TakeResponse(frame);
      // TakeResponse has just updated the flag: true asks for the next telegram on the same path,
      // false ends the dialogue.
      if (more_records_) {
        state_ = primary_path_ ? kMBusSendData : kMBusSendDataSelected;
      } else {
        state_ = kMBusEnd;
      }
      break;
    case kMBusWaitSelect:
      // The same state waits for a selection and for an application reset on the primary path, so
      // the site's addressing decides how to go on.
      state_ = site == nullptr || site->PrimAddress() > kMBusLastPrimaryAddress || site->ForceSecMode()
                   ? kMBusSecondary
                   : kMBusSendData;
      break;
    case kMBusWaitScan:
      if (frame.status == EMBusDeframe::Data) {
        TraceLine(kTraceEvent, "Scan of " + IntToText(scan_address_) + " successfull!");
        // The identifier is in the first four bytes and the manufacturer in the next two; an
        // answer shorter than six bytes is still listed as found, with manufacturer 0.
        scan_table_[scan_address_] = {true, scan_address_, Le32(frame.data, 0),
                                      uint16_t(frame.data.size() >= 6 ? frame.data[4] | frame.data[5] << 8 : 0)};
        ContinueScan();
      }
      break;
    case kMBusWaitReset:
      reset_acknowledged_ = true;
      state_ = kMBusSendDataSelected;
      break;
    case kMBusWaitResetLate:
      state_ = kMBusSelectAgain;
      break;
    case kMBusWaitNewAddress:
      state_ = kMBusEnd;
      if (site != nullptr) {
        site->SetPrimAddress(site->NewPrimAddress());
        site->SetNewPrimAddress(kMBusNoNewAddress);
      }
      break;
    case kMBusRadioList:
      if (frame.status == EMBusDeframe::List) {
        list_letter_form_ = site != nullptr && site->LetterForm();
        MBusReadDeviceList(frame.data, list_letter_form_, radio_list_);
        state_ = kMBusChoose;
      }
      break;
    case kMBusWaitWrite:
      if (site != nullptr && !export_point_path_.empty()) {
        if (auto* point = NodCast<TNodRessImportExport_>(site->FindByPath(export_point_path_))) {
          point->ExportDone(export_number_);
        }
      }
      // Back to the start with the same site: its dialogue opens again, and the next pending point
      // gets its turn before the reading.
      state_ = kMBusChoose;
      break;
    case kMBusWaitSelectAgain:
      state_ = kMBusSendDataSelected;
      break;
    default:
      break;
  }
}

void TSocketMBus::TakeResponse(const TMBusDeframed& frame) {
  TNodRessIESiteMBus* site = Site();
  if (site == nullptr || frame.status != EMBusDeframe::Data || !MBusIsDataResponse(last_c_)) return;
  // On the secondary path the meter was chosen by its identifier: its
  // answer is its own whatever primary address it carries.
  if (!(site->ForceSecMode() || !primary_path_ || last_a_ == site->PrimAddress() || site->PrimAddress() == 253))
    return;
  if (last_ci_ == kMBusCiFixedData) {
    // Of a fixed-structure answer only the identifier is kept; no records are read from it.
    if (frame.data.size() >= 4) site->SetSecAddress(Le32(frame.data, 0));
    return;
  }
  if (last_ci_ == kMBusCiVariableData) TakeVariableData(*site, frame.data);
}

void TSocketMBus::TakeVariableData(TNodRessIESiteMBus& site, const std::vector<uint8_t>& data) {
  if (data.size() < kMBusHeaderSize) return;
  const std::span<const uint8_t> bytes(data);
  const uint32_t header_ident = Le32(bytes, kMBusHeaderIdent);
  const uint16_t manufacturer = uint16_t(data[kMBusHeaderManufacturer] | data[kMBusHeaderManufacturer + 1] << 8);
  const uint8_t version = data[kMBusHeaderVersion];
  const uint8_t medium = data[kMBusHeaderMedium];
  uint32_t own_ident = header_ident;
  uint32_t radio_ident = 0;
  // Behind a receiver the header names the radio meter, and the site's own identifier follows in
  // bytes 14 to 17, hence at least 18 bytes.
  if (site.IsRadio() && site.ReceiverAddr() != 0 && data.size() >= 18) {
    own_ident = Le32(bytes, 14);
    radio_ident = header_ident;
  }
  // Must come before the points are counted: with the old points deleted, no_points becomes true
  // and this telegram creates them anew.
  if (site.InitRequested()) {
    site.DeletePoints();
    site.ClearInitRequest();
  }
  // Decided on the first telegram only. By the second one the site already has points, so a fresh
  // decision would leave the later records without theirs.
  if (!more_records_) create_points_ = false;
  const bool no_points = site.CountPoints() == 0;
  // The header is stored only for a site without points or on a rebuild, so ordinary readings do
  // not overwrite its identity. A rebuild alone does not create points.
  if (no_points || site.Rebuild()) {
    site.ClearRebuild();
    if (site.SecAddress() == 0) site.SetSecAddress(own_ident);
    if (site.IsRadio() && site.SecAddress() == header_ident) {
      site.SetRadioHeader(manufacturer, medium, version);
    } else {
      site.SetHeader(manufacturer, version, medium);
      if (site.IsRadio()) {
        // A letter-form meter's address carries its version and medium.
        const uint64_t letter = uint64_t(version) | uint64_t(medium) << 8 | uint64_t(radio_ident) << 16;
        // Version 0x12, medium 0x07 and identifier 0x12345678 give 0x123456780712. The value has
        // at most 48 bits, which a double holds exactly.
        site.SetReceiverAddr(site.LetterAddress() ? double(letter) : MBusIdentToNumeric(radio_ident));
      }
    }
    if (no_points) create_points_ = true;
  }
  site.SetLastAddress(last_a_);
  site.SetAccess(data[kMBusHeaderAccess]);
  site.SetStatus(data[kMBusHeaderStatus]);
  // Numbers run on through all telegrams of an answer: if the first ends at record 12, the next
  // starts at 13.
  if (!more_records_) record_counter_ = 0;
  // Records a receiver forwards encrypted: dropped when the key fails.
  std::vector<uint8_t> plain = data;
  if (site.IsRadio() && MBusRadioFrameKind(plain) == 3 && !MBusDecryptForwarded(plain, site.KeyEncode())) {
    // With the flag down HandleFrame ends the dialogue instead of asking for more. The access
    // number and status stored above are kept.
    more_records_ = false;
    return;
  }
  auto store = [this, &site](int number, const MBusRecord& record) {
    MBusStoreRecord(site, record, number, create_points_);
  };
  const std::span<const uint8_t> records = std::span<const uint8_t>(plain).subspan(kMBusHeaderSize);
  const TMBusRecordsResult result = MBusDecodeRecords(records, site.LetterForm(), int(record_counter_) + 1, store);
  record_counter_ += uint32_t(std::max(result.count, 0));
  more_records_ = result.end == EMBusRecordsEnd::MoreFollows;
  if (result.end == EMBusRecordsEnd::Manufacturer) TakeBlock(site, records.subspan(result.offset));
}

// A block after the records: a radio meter's body, or a controller's own
// fields. The telegram's decoding ends with it.
void TSocketMBus::TakeBlock(TNodRessIESiteMBus& site, std::span<const uint8_t> block) {
  const size_t skip = site.IsRadio() && site.LetterForm() ? 14 : 9;
  // Nothing is left after the leading bytes. more_records_ is already false here, because this
  // block is only taken when the records ended with a manufacturer block.
  if (block.size() <= skip) {
    create_points_ = false;
    return;
  }
  block = block.subspan(skip);
  if (site.IsRadio()) {
    std::vector<uint8_t> body(block.begin(), block.end());
    const TMBusRadioSender sender{site.Manufacturer(), site.Version(), site.Medium(),
                                  MBusRadioMeterIdent(site.ReceiverAddr(), site.LetterForm()), site.ReceiverAddr()};
    std::string key = site.KeyEncode();
    const EMBusRadioMode mode = MBusRadioDecryptTryKeys(body, sender, key);
    // The key is a local copy that the decryption may replace. It goes back to the site only when
    // a mode was recognised, so a failed attempt leaves the stored key alone.
    if (mode != EMBusRadioMode::None && key != site.KeyEncode()) site.SetKeyEncode(key);
    auto store = [this, &site](int number, const MBusRecord& record) {
      MBusStoreRecord(site, record, number, create_points_);
    };
    int count = 0;
    if (mode == EMBusRadioMode::Records && body.size() > 5) {
      // Decoding starts after the first five bytes of the decrypted body, and the numbering goes
      // on from the records already stored.
      count = MBusDecodeRecords(std::span<const uint8_t>(body).subspan(5), site.LetterForm(),
                                int(record_counter_) + 1, store)
                  .count;
    } else if (mode == EMBusRadioMode::MakerBlock) {
      count = MBusDecodeRadioCiBlock(body, int(record_counter_) + 1, store);
    }
    record_counter_ += uint32_t(std::max(count, 0));
  } else if (site.Manufacturer() == kMBusControllerManufacturer) {
    const int count = MBusDecodeControllerBlock(
        block, int(record_counter_) + 1, [this, &site](int number, const MBusRecord& record, bool writable) {
          MBusStoreRecord(site, record, number, create_points_, writable);
        });
    record_counter_ += uint32_t(std::max(count, 0));
  }
  more_records_ = false;
  create_points_ = false;
}

// ---------------------------------------------------------------------------
// TMessagerieMBus

void TMessagerieMBus::Descriptor(TProtocolDescriptor& d) {
  SetMessagerieDescriptor("M-Bus", kProtocolMBus, TSocketMBus::StaticClass(), d);
}

void TMessagerieMBus::Options(TNodConnexion* connection, THTMLBuffer& page) {
  (void)page;
  if (connection != nullptr && connection->Value()) connection->SetAutoStart(true);
}

void TMessagerieMBus::Event(TTeleEvent kind) {
  // Clearing at both ends keeps bytes of one connection from being read as the start of a frame on
  // the next.
  if (kind == kTeleOpened || kind == kTeleClosing) deframer_.Clear();
  if (kind == kTeleTick) TickSockets();
}

TComResult TMessagerieMBus::OpenSocket(TNod* connection, const TCnxRequest& record) {
  return OpenOneMaster(*this, TSocketMBus::StaticClass(), record, connection);
}

// Closed sockets may still be in the list and are passed over; null when no open one is left.
TSocketMBus* TMessagerieMBus::Session() const {
  for (TNetSocket* s = FirstSocket(); s != nullptr; s = s->NextSocket()) {
    if (!s->Closed()) return dynamic_cast<TSocketMBus*>(s);
  }
  return nullptr;
}

TComResult TMessagerieMBus::Receive(TBuffer& buffer) {
  const std::span<const uint8_t> chunk(reinterpret_cast<const uint8_t*>(buffer.Data()), buffer.Count());
  TSocketMBus* session = Session();
  if (session == nullptr) {
    // Kept until a session comes (bounded by the deframer).
    deframer_.Push(chunk);
    buffer.Clear();
    return kComOk;
  }
  session->TraceLine(kTraceRx, MBusHexBytes(chunk));
  const TMBusDeframed frame = deframer_.Push(chunk);
  buffer.Clear();
  switch (frame.status) {
    case EMBusDeframe::Waiting:
      // An unfinished frame only prolongs the session's wait. After a checksum error the state
      // stays as it is, and the running deadline brings the retry.
      session->NoteArrival();
      break;
    case EMBusDeframe::ChecksumError:
      session->TraceLine(kTraceError, kMBusChecksumErrorLine);
      session->TraceLine(kTraceError, MBusErrorChunkLine(chunk));
      break;
    case EMBusDeframe::Overflow:
    case EMBusDeframe::Dropped:
      break;
    case EMBusDeframe::Ack:
    case EMBusDeframe::Data:
    case EMBusDeframe::List:
      session->HandleFrame(frame);
      break;
  }
  return kComOk;
}

void RegisterMBusProtocol() { RegisterProtocolClass(TMessagerieMBus::StaticClass()); }

// A session that is already closed counts as none, so callers do not get one that no longer polls.
TSocketMBus* MBusSessionOf(TNod* connection) {
  auto* cnx = NodCast<TNodConnexion>(connection);
  if (cnx == nullptr) return nullptr;
  auto* session = dynamic_cast<TSocketMBus*>(cnx->Session());
  return session != nullptr && !session->Closed() ? session : nullptr;
}
