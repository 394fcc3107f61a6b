// A record table as a channel of the station's VEP customer: it asks the
// data centre for an identity (VCANew), then uploads its layout ("[VCAH]",
// full when the centre has not acknowledged the schema the table sends)
// and its records from the first one not yet acknowledged ("[VCAD]", at
// most 16 KB a request) with VCAData; the centre's acknowledgement raises
// the table's acknowledged time to the newest record of that upload.
#include <algorithm>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vep_record.h"
#include "resources/ress_base.h"
#include "services/codes/id_code.h"
#include "services/records/record_table.h"
#include "services/records/vca_text.h"

namespace {

constexpr uint8_t kCmdVCANew = 10;
constexpr uint8_t kCmdVCACancel = 11;
constexpr uint8_t kCmdVCAData = 12;
constexpr uint8_t kStatusForget = 11;       // the centre knows no such table
constexpr uint8_t kStatusSchemaAgain = 10;  // the centre wants the layout again
constexpr size_t kSchemaKeyMax = 15;

// The field of text before its n-th "|" (n from 1).
std::string Field(std::string_view text, int n) { return StrField(text, n, '|'); }

}  // namespace

void TNodVCA::TransferChannelChanged() {
  const bool want = send_ && running_;
  if (want == registered_) return;
  TVepChannelHost* host = VepChannelHost();
  if (host == nullptr) {
    registered_ = false;
    return;
  }
  const bool done = host->RegisterChannel(want, *this);
  registered_ = want && done;
}

void TNodVCA::CancelIdentity() {
  if (vci_ == 0) return;
  if (TVepChannelHost* host = VepChannelHost()) host->AddCancel(vci_);
}

bool TNodVCA::SomethingToSend(bool layout_only) {
  if (vci_ == 0 || schema_sent_.empty() || schema_sent_ != schema_acked_) return true;
  return !layout_only && LastRecordTime() > AckTime();
}

bool TNodVCA::HandleVepEvent(VepClientEvent& event) {
  const uint8_t addressed = event.ClientClass;
  event.ClientClass = kVepClassRecordTable;
  event.Count = uint16_t(std::max(0, UserFieldCount()));
  if (event.Kind == kVepEvCensus) return false;
  if (addressed != kVepClassAll && addressed != kVepClassRecordTable) return false;
  if (!EnsureHeader() || (owner_ != nullptr && !owner_->Enabled())) return false;
  switch (event.Kind) {
    case kVepEvAllData:
      return true;
    case kVepEvOptimised:
      return SomethingToSend(false);
    case kVepEvFollowUp:
      return SomethingToSend(true);
    case kVepEvDeclare:
      if (event.Record == nullptr) return false;
      event.Record->Arg = IntToVciCode(vci_) + "|" + IntToText(class_) + "|";
      schema_sent_.clear();
      schema_acked_.clear();
      return true;
    case kVepEvBuild:
      if (event.Record == nullptr) return false;
      BuildTransferRequest(*event.Record);
      return true;
    case kVepEvResponse:
      if (event.Record == nullptr) return false;
      HandleTransferReply(*event.Record);
      return true;
    case kVepEvEnded:
      pending_upload_time_ = 0;
      return false;
    default:
      return false;
  }
}

void TNodVCA::BuildTransferRequest(VepRecord& record) {
  if (vci_ == 0) {
    record.Cmd = kCmdVCANew;
    record.Arg = StrRemoveCtrlChars(owner_ != nullptr ? owner_->GetCaption() : GetCaption()) + "|";
    if (record.Arg.size() > kVepArgMax) record.Arg.resize(kVepArgMax);
    return;
  }
  if (record.Data == nullptr || !SomethingToSend(false)) return;
  const bool full = schema_sent_.empty() || schema_sent_ != schema_acked_;
  TVepChannelHost* host = VepChannelHost();
  TBuffer& data = *record.Data;
  data.Clear();
  if (!WriteHeaderBlock(data, full, host != nullptr ? host->StationNumber() : 0)) return;
  const int32_t acked = AckTime();
  const int32_t last = AppendDataBlock(data, acked);
  if (!full && last == 0) return;
  record.Cmd = kCmdVCAData;
  record.Arg = IntToVciCode(vci_) + "|" + schema_sent_ + "|";
}

void TNodVCA::HandleTransferReply(const VepRecord& record) {
  const int32_t identity = VciCodeToInt(Field(record.Arg, 1));
  const uint8_t status = TransferStatusFromText(Field(record.St, 1));
  if (status != 0) {
    error_ = status;
    NotifyChildChange(kVCAPropError);
  }
  if (status == kStatusForget) ResetIdentity();
  if (status == kStatusSchemaAgain) {
    schema_sent_.clear();
    schema_acked_.clear();
  }
  switch (record.Cmd) {
    case kCmdVCANew:
      if (status == kVCAStatusOk && identity != 0 && identity != vci_) {
        // A table given its first identity keeps what it recorded before:
        // none of it went anywhere yet. One that changes identity starts
        // again under the new one.
        if (vci_ != 0) {
          ResetIdentity();
        } else {
          schema_sent_.clear();
          schema_acked_.clear();
        }
        vci_ = identity;
        NotifyChildChange(kVCAPropVCI);
      }
      break;
    case kCmdVCACancel:
      if (status == kVCAStatusOk || status == kStatusForget) ResetIdentity();
      break;
    case kCmdVCAData:
      schema_acked_ = Field(record.Arg, 2).substr(0, kSchemaKeyMax);
      if (status == kVCAStatusOk && pending_upload_time_ > AckTime() && EnsureHeader()) {
        Ring().SetAckTime(pending_upload_time_);
      }
      break;
    default:
      break;
  }
}
