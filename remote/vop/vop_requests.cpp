// What a VOP session tells its owner: the replies to the owner's own
// requests (a sub-tree, a value), the progress of long messages and of the
// wait for a reply, and the requests that got no reply.
#include <algorithm>

#include "kernel/lib/clock.h"
#include "links/core/net_trace.h"
#include "remote/vop/vop_driver.h"

namespace {

// Past this part of the reply time-out, the wait is reported.
constexpr uint16_t kVOPWaitReportedMs = 2000;

}  // namespace

bool TSocketVOP::Ready() const {
  const TMessagerieVOP* m = VOP();
  return m != nullptr && !Closed() && state_ == kVOPIdle && !m->Sending() &&
         !peer_identity_.empty() && peer_access_ != kVOPPeerUnknown &&
         link_state_ != kVOPLinkRefused;
}

bool TSocketVOP::RequestReadVOD(uint8_t flags, std::string_view path) {
  if (!Ready()) return false;
  ClearExchanges();
  const uint8_t used = flags & (kVOPFullRecords | kVOPChildrenOnly);
  if (!SendRequest(VOPReadVOD(VOPNextSeq(seq_), used, path), path, kVOPReadVOD)) return false;
  owner_request_ = kVOPReadVOD;
  return true;
}

bool TSocketVOP::RequestReadValue(std::string_view path) {
  if (!Ready()) return false;
  ClearExchanges();
  if (!SendRequest(VOPReadValue(VOPNextSeq(seq_), path), path, kVOPReadValue)) return false;
  owner_request_ = kVOPReadValue;
  return true;
}

void TSocketVOP::ClearExchanges() {
  // A point or push that timed out is over: its reply can no longer come
  // with the owner's number.
  push_outstanding_ = false;
  export_outstanding_ = false;
  import_outstanding_ = false;
}

bool TSocketVOP::Report(const TVOPEvent& event) {
  reported_ = event;
  NotifyConnexion(kVOPCnxEvent);
  reported_ = TVOPEvent{};
  return !Closed();
}

void TSocketVOP::OwnerNoReply(uint8_t status) {
  if (owner_request_ == 0) return;
  owner_request_ = 0;
  TVOPEvent e;
  e.SubKind = kVOPEventNoReply;
  e.Status = status;
  Report(e);
}

void TSocketVOP::OwnerReply(TVOPEvent& event) {
  owner_request_ = 0;
  decode_.Seek(0);
  event.Records = &decode_;
  Report(event);
  decode_.Reset();
}

void TSocketVOP::TakeRepVOD(const TVOPMessage& m, bool parsed) {
  // The wait ends first: the owner may ask its next request from the
  // event.
  ReplyDone();
  outstanding_ = 0;
  decode_.Clear();
  // The owner reads every record it is handed: a stream cut short or
  // garbled is no answer.
  const bool whole =
      parsed && (m.Records.empty() || decode_.SetStr(m.Records)) && VOPRecordsWhole(decode_.View());
  if (TraceRecording())
    TraceMessage(kTraceRx, m.Seq, m.Kind,
                 whole ? " (" + std::to_string(m.Records.size()) + " bytes)" : std::string(" ?"));
  if (!whole) {
    decode_.Clear();
    OwnerNoReply(kVOPErrTrame);
    return;
  }
  TVOPEvent e;
  e.SubKind = kVOPEventRepVOD;
  e.Flags = m.Flags;
  OwnerReply(e);
}

void TSocketVOP::TransferProgress(uint32_t announced, uint32_t done) {
  TVOPEvent e;
  e.SubKind = kVOPEventProgress;
  if (announced > 0) {
    e.Progress = int32_t(std::min<uint64_t>(100, uint64_t(done) * 100 / announced));
  } else {
    e.Progress = int32_t(std::min<uint64_t>(uint64_t(done) + 101, INT32_MAX));
  }
  Report(e);
}

void TSocketVOP::ReportWaiting() {
  const uint16_t left = MsTimerLeft(reply_timer_);
  if (left > kVOPReplyMs) return;
  const uint32_t gone = kVOPReplyMs - left;
  if (gone <= kVOPWaitReportedMs) return;
  TVOPEvent e;
  e.SubKind = kVOPEventProgress;
  e.Progress = -int32_t(std::min<uint32_t>(100, gone * 100 / kVOPReplyMs));
  Report(e);
}
