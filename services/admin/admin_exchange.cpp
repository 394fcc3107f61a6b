/*
 * Reports the station's figures as tab-separated text, keeps the centre's planned commands by slot
 * and runs one file transfer at a time. StartDownload or StartUpload sets the state and asks for
 * an exchange; BuildKindRequest then writes one chunk request and HandleKindReply reads its
 * answer. SessionEnded asks for the next exchange while the transfer runs, or aborts it if a reply
 * is still owed, which in_flight_ tells. End records the outcome, and the finished state stays
 * until ResetTransfer makes the object idle again.
 */
#include "services/admin/admin_exchange.h"

#include <algorithm>

#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_net.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "kernel/flash/flash_store.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vep_record.h"
#include "kernel/lib/vz4.h"
#include "services/admin/admin_texts.h"
#include "services/records/vca_text.h"
#include "kernel/lib/dictionary.h"
#include "services/reflections/ptc_lines.h"
#include "tree/core/class_registry.h"

namespace {

constexpr char kTab = '\t';
constexpr char kCr = '\r';
constexpr char kCan = '\x18';
constexpr int32_t kUnitLastCmd = 139264;
constexpr int32_t kUnitCount = 8192;
constexpr int32_t kUnitBytes = 24576;
constexpr std::string_view kFlashSizeText = "67108864";

void Number(std::string& out, int64_t value) {
  out += Int64ToText(value);
  out += kTab;
}

std::string Cut255(std::string_view text) { return std::string(text.substr(0, 255)); }

// Skips whatever is not a digit, so "16 384 b" reads as 16384 and a text without digits as 0.
// Larger numbers stop at UINT32_MAX; the 64-bit n has room for the step before the cut.
uint32_t DigitsOf(std::string_view text) {
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    n = std::min<uint64_t>(n * 10 + uint64_t(c - '0'), UINT32_MAX);
  }
  return uint32_t(n);
}

uint32_t FreeFlash() {
  THard* hard = Hard();
  return hard != nullptr ? uint32_t(uint64_t(std::max<int64_t>(hard->DiskFree(), 0))) : 0;
}

}  // namespace

TAdminModuleCount AdminFieldBusModules() {
  TAdminModuleCount count;
  TNodFlashDisk* store = AdminFlashStore();
  TNod* hard = store != nullptr ? store->Parent() : nullptr;
  if (hard == nullptr) return count;
  auto* master =
      NodCast<TNodNetKlBMaster>(hard->NextInTreeOfClass(hard, TNodNetKlBMaster::StaticClass()));
  TNodRessKelBusFolder* folder = master != nullptr ? master->Folder() : nullptr;
  if (folder == nullptr) return count;
  count.Answering = folder->CountOk();
  // Counts direct children of the folder that are sites; other nodes there are passed over.
  for (TNod* n = folder->FirstChild(); n != nullptr; n = n->NextSibling()) {
    if (NodCast<TNodRessKelBusSite>(n) != nullptr) ++count.Sites;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Readers

uint8_t AdminReplyCode(std::string_view status) {
  const std::string field = StrField(status, 1, '|');
  // Longer fields are refused before they are converted. "4|" gives 4, while "17|" is out of range
  // and gives kAdmResError.
  if (field.size() > 10) return kAdmResError;
  const int64_t code = TextToInt64Loose(field);
  if (code < 0 || code > 16) return kAdmResError;
  return uint8_t(code);
}

int64_t AdminStampFromText(std::string_view text) {
  // 14 characters are the bare date and time, 18 add a dot at index 14 and three digits of
  // milliseconds. With ".250" the result is the seconds times 1000 plus 250.
  if (text.size() != 14 && text.size() != 18) return 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dot = i == 14;
    if (dot ? text[i] != '.' : (text[i] < '0' || text[i] > '9')) return 0;
  }
  const int year = TextToIntLoose(text.substr(0, 4));
  if (year < 2000 || year > 2099) return 0;
  const int32_t secs = CompactTextToTime(text.substr(0, 14));
  if (secs == 0) return 0;
  const int64_t ms = text.size() == 18 ? TextToIntLoose(text.substr(15, 3)) : 0;
  return int64_t(secs) * 1000 + ms;
}

// Negative numbers become 0. The name is cut to 255 characters just as reference_ is, so
// HandleDownloadReply can compare the two directly.
TAdminChunkHeader AdminReadChunkHeader(std::string_view arg) {
  TAdminChunkHeader h;
  h.Name = Cut255(StrField(arg, 1, '|'));
  h.Total = std::max<int64_t>(TextToInt64Loose(StrField(arg, 2, '|')), 0);
  h.Offset = std::max<int64_t>(TextToInt64Loose(StrField(arg, 3, '|')), 0);
  h.StampMs = AdminStampFromText(StrField(arg, 4, '|'));
  return h;
}

// All six fields are found before out is touched, so a refused body leaves it unchanged. Code and
// track must also be closed by a tab, which a record broken off inside them lacks.
bool AdminReadCommandBody(std::string_view body, TAdminCommand& out) {
  const auto code = PtcCommandField(body, 7);
  const auto track = PtcCommandField(body, 8);
  if (!code || !track || !code->EndedByTab || !track->EndedByTab) return false;
  std::optional<TPtcField> rest[4];
  for (int i = 0; i < 4; ++i) {
    rest[i] = PtcCommandField(body, 9 + i);
    if (!rest[i]) return false;
  }
  out = TAdminCommand{};
  out.Code = std::clamp(TextToIntLoose(code->Text), 0, kAdminCommandCount);
  out.Track = uint8_t(std::clamp(TextToIntLoose(track->Text), 0, 255));
  out.Source = Cut255(rest[0]->Text);
  out.Destination = Cut255(rest[1]->Text);
  out.Size = DigitsOf(rest[2]->Text);
  out.Option = Cut255(rest[3]->Text);
  return true;
}

// ---------------------------------------------------------------------------
// The node

BRIXY_NOD_CLASS_DEFINE(TNodPTC_Admin, TNodPTC)

void TNodPTC_Admin::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdPtcAdmin, kIconNode, kTextAdminPtcLabel);
}

void RegisterAdminExchangeClass() { RegisterNodClass(TNodPTC_Admin::StaticClass()); }

// Creating or stopping the node also drops the buffer pointer, so no transfer carries over.
void TNodPTC_Admin::Action(int action) {
  TNodPTC::Action(action);
  if (action == kActCreate || action == kActStop) ResetTransfer(false);
}

TBuffer* TNodPTC_Admin::TransferBuffer() const { return buffer_; }

// Slots count from 1. Any other number gets a shared empty record, so the returned reference is
// valid for every slot value.
const TAdminCommand& TNodPTC_Admin::PlannedRecord(int slot) const {
  static const TAdminCommand kNone;
  return slot >= 1 && slot <= kPtcSlotMax ? planned_[size_t(slot - 1)] : kNone;
}

// The five rows stand in the same order as the five numbers of WriteValue. The first two hold a
// value and a unit, then kCan; the other three hold a value, a unit and a total.
void TNodPTC_Admin::WriteDescription(std::string& out) {
  THard* hard = Hard();
  Number(out, last_cmd_script_);
  Number(out, kUnitLastCmd);
  out += kCan;
  out += kCr;
  Number(out, last_cmd_id_);
  Number(out, kUnitCount);
  out += kCan;
  out += kCr;
  Number(out, FreeFlash());
  Number(out, kUnitBytes);
  out += kFlashSizeText;
  out += kTab;
  out += kCr;
  Number(out, hard != nullptr ? hard->MemFree() : 0);
  Number(out, kUnitBytes);
  out += hard != nullptr ? Int64ToText(hard->MemSize()) : std::string("0");
  out += kTab;
  out += kCr;
  const TAdminModuleCount modules = AdminFieldBusModules();
  Number(out, modules.Answering);
  Number(out, kUnitCount);
  out += IntToText(modules.Sites);
  out += kTab;
  out += kCr;
}

void TNodPTC_Admin::WriteValue(std::string& out) {
  THard* hard = Hard();
  Number(out, last_cmd_script_);
  Number(out, last_cmd_id_);
  Number(out, FreeFlash());
  Number(out, hard != nullptr ? hard->MemFree() : 0);
  Number(out, AdminFieldBusModules().Answering);
}

// The body is read before a slot is asked for, so a malformed command takes none. The record is
// stored under the slot the base class chose, where NextPlannedCommand looks it up.
uint8_t TNodPTC_Admin::AcceptCommand(int32_t date, int32_t id, std::string_view body) {
  TAdminCommand command;
  if (!AdminReadCommandBody(body, command)) return kPtcRefused;
  int slot = 0;
  const uint8_t result = AddPlannedCommand(date, id, slot);
  if (result == kPtcAccepted && slot >= 1) planned_[size_t(slot - 1)] = std::move(command);
  return result;
}

// The detail depends on the code; codes without one, and code 3 with neither option, give the bare
// command name. An invalid slot reads as code 0 and does the same.
std::string TNodPTC_Admin::CommandText(int slot) const {
  const TAdminCommand& c = PlannedRecord(slot);
  const bool restart = StrSameText(c.Option, "Restart");
  std::string detail;
  switch (c.Code) {
    case 1: case 2: case 12:
      detail = c.Destination + " - " +
               Lang(restart ? kTextAdminWithRestart : kTextAdminWithoutRestart);
      break;
    case 3:
      if (c.Option == "Apply") detail = Lang(kTextAdminApply);
      else if (restart) detail = Lang(kTextAdminWithRestart);
      break;
    case 4: case 5: detail = c.Destination; break;
    case 8: case 9: case 10: detail = c.Source; break;
    default: break;
  }
  std::string text = AdminCommandName(c.Code);
  if (!detail.empty()) text += " - " + detail;
  return text;
}

bool TNodPTC_Admin::NextPlannedCommand(uint8_t kind, int32_t last_cmd, bool idle,
                                       int32_t& out_id, TAdminCommand& out, int32_t last_id) {
  // This runs even when the resource is busy, so its figures stay current during a command, and
  // the value is marked only on a real change.
  if (kind != command_kind_ || last_cmd != last_cmd_script_ || last_id != last_cmd_id_) {
    command_kind_ = kind;
    last_cmd_script_ = last_cmd;
    last_cmd_id_ = last_id;
    MarkValueChanged();
  }
  // A due command is not taken while the resource is busy; it stays planned for a later call.
  if (!idle) return false;
  const int slot = TakeDueCommand();
  if (slot < 1) return false;
  out = planned_[size_t(slot - 1)];
  out_id = Slots().CmdId(slot);
  return true;
}

// ---------------------------------------------------------------------------
// Transfers

void TNodPTC_Admin::ResetTransfer(bool keep_buffer) {
  state_ = kAdmXferIdle;
  result_ = 0;
  in_flight_ = false;
  reference_.clear();
  start_ = 0;
  upload_offset_ = 0;
  // A kept buffer keeps its expected size and stamp too. A resumed download goes on from the bytes
  // held and still checks that the file is the same one.
  if (keep_buffer) return;
  buffer_ = nullptr;
  expected_ = 0;
  stamp_ms_ = 0;
}

uint8_t TNodPTC_Admin::StartDownload(std::string_view reference, bool resume) {
  // A finished transfer also counts as busy here; ResetTransfer has to bring the state back to
  // idle first, with keep_buffer when the download is to be resumed.
  if (state_ != kAdmXferIdle) return kAdmResBusy;
  if (reference.empty()) return kAdmResParam;
  if (!resume) ResetTransfer(false);
  reference_ = Cut255(reference);
  state_ = kAdmXferDownloading;
  result_ = kAdmResOk;
  // A resumed download gets the full time limit again.
  start_ = UptimeSecs();
  RequestExchangeAt(UTCNow());
  return kAdmResOk;
}

uint8_t TNodPTC_Admin::StartUpload(std::string_view reference, TVZ4*& container) {
  TVZ4* given = container;
  container = nullptr;
  if (state_ != kAdmXferIdle) return kAdmResBusy;
  if (reference.empty() || given == nullptr) return kAdmResParam;
  buffer_ = given;
  expected_ = given->Count();
  upload_offset_ = 0;
  reference_ = Cut255(reference);
  state_ = kAdmXferUploading;
  result_ = kAdmResOk;
  start_ = UptimeSecs();
  RequestExchangeAt(UTCNow());
  return kAdmResOk;
}

bool TNodPTC_Admin::HasPending() const {
  return state_ == kAdmXferDownloading || state_ == kAdmXferUploading;
}

bool TNodPTC_Admin::BuildKindRequest(VepRecord& record) {
  if (state_ == kAdmXferDownloading) {
    BuildDownloadRequest(record);
  } else if (state_ == kAdmXferUploading) {
    BuildUploadRequest(record);
  } else {
    return false;
  }
  // Cmd is 0 when the upload chunk could not be built; no reply is awaited then.
  in_flight_ = record.Cmd != 0;
  return true;
}

void TNodPTC_Admin::BuildDownloadRequest(VepRecord& record) {
  record.Cmd = kAdminCmdGF;
  // The bytes already held are the offset asked for: the first request says 0, the one after a
  // full chunk 16384.
  const uint32_t held = buffer_ != nullptr ? buffer_->Count() : 0;
  record.Arg = reference_ + "|" + IntToText(int32_t(held)) + "|" +
               IntToText(int32_t(kAdminChunkSize)) + "|";
  if (record.Arg.size() > kVepArgMax) record.Arg.resize(kVepArgMax);
  record.Data->Clear();
}

void TNodPTC_Admin::BuildUploadRequest(VepRecord& record) {
  const uint32_t length = buffer_ != nullptr ? buffer_->Count() : 0;
  const uint32_t offset = std::min(upload_offset_, length);
  record.Cmd = kAdminCmdPF;
  record.Arg = reference_ + "|" + IntToText(int32_t(length)) + "|" + IntToText(int32_t(offset)) +
               "|";
  if (record.Arg.size() > kVepArgMax) record.Arg.resize(kVepArgMax);
  record.Data->Clear();
  // A container of 40000 bytes goes out as 16384, 16384 and 7232 bytes, with the statuses 1, 1 and
  // 4.
  const uint32_t n = std::min(kAdminChunkSize, length - offset);
  // The chunk says whether more follow (1) or it is the last (4), as a
  // unit's upload does, so a server that counts on it knows the end.
  record.St = offset + n < length ? "1|" : "4|";
  // With nothing left to send, the request still goes out with status 4 and no data.
  if (n == 0) return;
  if (!record.Data->AppendBytes(buffer_->Data() + offset, n)) {
    record.Cmd = 0;
    record.Arg.clear();
    End(kAdmXferUploaded, kAdmResMemory);
    return;
  }
  // The offset moves on when the chunk is built, not when it is answered. If the reply never
  // comes, the upload is aborted rather than the chunk sent again.
  upload_offset_ = offset + n;
}

bool TNodPTC_Admin::HandleKindReply(VepRecord& record) {
  if (record.Cmd != kAdminCmdGF && record.Cmd != kAdminCmdPF) return false;
  in_flight_ = false;
  if (record.Cmd == kAdminCmdGF) {
    HandleDownloadReply(record);
  } else {
    HandleUploadReply(record);
  }
  return true;
}

// Leaves buffer_ alone, so the bytes of a download can still be read through TransferBuffer after
// it ends.
void TNodPTC_Admin::End(uint8_t state, uint8_t result) {
  state_ = state;
  result_ = result;
  in_flight_ = false;
}

void TNodPTC_Admin::HandleDownloadReply(const VepRecord& record) {
  if (state_ != kAdmXferDownloading) return End(kAdmXferDownloaded, kAdmResParam);
  const uint8_t code = AdminReplyCode(record.St);
  if (code != kAdmResOk && code != kAdmResEnd) return End(kAdmXferDownloaded, code);
  const TAdminChunkHeader h = AdminReadChunkHeader(record.Arg);
  if (h.Name != reference_ || h.Total == 0) return End(kAdmXferDownloaded, kAdmResParam);
  // Checked before the total is narrowed to 32 bits below.
  if (h.Total > kAdminFileMax) return End(kAdmXferDownloaded, kAdmResSize);
  // The first chunk fixes the total and the stamp; later ones must repeat both, or parts of two
  // versions of a file would be joined.
  if (buffer_ == nullptr) {
    buffer_ = AcquireScratchVZ4(nullptr, true, true);
    if (buffer_ == nullptr) return End(kAdmXferDownloaded, kAdmResMemory);
    expected_ = uint32_t(h.Total);
    stamp_ms_ = h.StampMs;
  } else if (h.StampMs != stamp_ms_ || uint32_t(h.Total) != expected_) {
    return End(kAdmXferDownloaded, kAdmResAbort);
  }
  // An offset past the bytes held would leave a gap in the file.
  if (h.Offset > int64_t(buffer_->Count())) return End(kAdmXferDownloaded, kAdmResParam);
  // A chunk repeated after a lost reply starts where it says, so no byte is
  // held twice; nothing past the announced total is kept.
  if (h.Offset < int64_t(buffer_->Count()) && !buffer_->SetSize(uint32_t(h.Offset))) {
    return End(kAdmXferDownloaded, kAdmResMemory);
  }
  const std::string_view data =
      record.Data != nullptr ? record.Data->View() : std::string_view();
  // With 20000 bytes expected and 16384 held, 3616 more are taken and the rest of the chunk is
  // dropped.
  const size_t room = expected_ - std::min(expected_, buffer_->Count());
  if (!buffer_->AppendStr(data.substr(0, room))) return End(kAdmXferDownloaded, kAdmResMemory);
  // The byte count decides that the file is complete, not the server's code. It is tested before
  // the time limit, so a last chunk that comes late still counts.
  if (buffer_->Count() >= expected_) return End(kAdmXferDownloaded, kAdmResEnd);
  RenewScratchVZ4();
  if (UptimeSecs() - start_ > kAdminDownloadSecs) return End(kAdmXferDownloaded, kAdmResTimeOut);
  // The server says the file is over while bytes are still missing.
  if (code == kAdmResEnd) return End(kAdmXferDownloaded, kAdmResError);
}

void TNodPTC_Admin::HandleUploadReply(const VepRecord& record) {
  if (state_ != kAdmXferUploading) {
    buffer_ = nullptr;
    return End(kAdmXferDownloaded, kAdmResParam);
  }
  const uint8_t code = AdminReplyCode(record.St);
  // The state stays uploading, and SessionEnded asks for the exchange that carries the next chunk.
  if (code == kAdmResOk) return;
  buffer_ = nullptr;
  End(kAdmXferUploaded, code);
}

// At most one of the two applies, as End leaves a finished state behind. The buffer is kept, which
// lets a download resume.
void TNodPTC_Admin::Aborted() {
  if (state_ == kAdmXferDownloading) End(kAdmXferDownloaded, kAdmResAbort);
  if (state_ == kAdmXferUploading) End(kAdmXferUploaded, kAdmResAbort);
}

void TNodPTC_Admin::SessionEnded() {
  if (in_flight_) {
    Aborted();
    return;
  }
  // The session closed between two chunks: ask for the next one.
  if (HasPending()) RequestExchangeAt(UTCNow());
}
