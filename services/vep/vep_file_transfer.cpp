/*
 * Moves files between station and unit through two small state machines. The operator's actions
 * set a transfer to Asked, Start at the end of an exchange makes it Running, and Handle answers
 * the unit's records and brings it to Done or Failed; a failed transfer has to be cleared before
 * another can be asked for. An offered file is read afresh for each chunk at the offset the unit
 * names, while an upload is gathered in memory and has to arrive without gaps.
 */
#include "services/vep/vep_file_transfer.h"

#include <algorithm>

#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "services/vep/vep_exchange.h"

namespace {

// Negative numbers become 0 and large ones max, so a chunk size of 20000 reads as 16384. The
// limits in use fit an int32_t, which the casts before IntToText rely on.
uint32_t FieldClamped(std::string_view text, int n, uint32_t max) {
  return static_cast<uint32_t>(std::clamp<int64_t>(TextToIntLoose(VepField(text, n)), 0, max));
}

std::string Fields(std::string_view a, std::string_view b, std::string_view c) {
  return std::string(a) + "|" + std::string(b) + "|" + std::string(c) + "|";
}

}  // namespace

// ---- GF ------------------------------------------------------------------

bool TVepFileOffer::SetName(std::string_view name) {
  if (FState != kVepTransferIdle && FState != kVepTransferDone) return false;
  FName = StrLeft(name, 255);
  return true;
}

bool TVepFileOffer::Offer() {
  if ((FState != kVepTransferIdle && FState != kVepTransferDone) || FName.empty()) return false;
  FState = kVepTransferAsked;
  return true;
}

bool TVepFileOffer::Clear() {
  // A running offer has to be aborted first; Abort keeps the name, and it is forgotten here.
  if (FState != kVepTransferAsked && FState != kVepTransferDone && FState != kVepTransferFailed) {
    return false;
  }
  FName.clear();
  FOffset = FSize = 0;
  FState = kVepTransferIdle;
  return true;
}

bool TVepFileOffer::Abort() {
  if (FState != kVepTransferRunning) return false;
  FState = kVepTransferFailed;
  return true;
}

std::string TVepFileOffer::Start() {
  if (FState != kVepTransferAsked) return {};
  if (FName.empty()) {
    FState = kVepTransferIdle;
    return {};
  }
  FState = kVepTransferRunning;
  return "GF|" + FName + "|";
}

uint8_t TVepFileOffer::Handle(const VepRecord& request, VepRecord& reply,
                              const TVepFileReader& read) {
  const bool offered = FState == kVepTransferRunning || FState == kVepTransferDone;
  // The unit's own account of the transfer counts only inside an offer: it
  // cannot open one by itself.
  const std::string_view code = VepField(request.St, 1);
  if (offered && !code.empty()) {
    const int32_t c = TextToIntLoose(code);
    // Codes 1 and 4 finish the offer, 3 keeps it running or reopens a finished one, and others
    // fail it. As this comes before the serving test below, "9|" already denies data to the record
    // that carries it.
    FState = c == 1 || c == 4 ? kVepTransferDone
             : c == 3         ? kVepTransferRunning
                              : kVepTransferFailed;
  }
  const std::string_view name = VepField(request.Arg, 1);
  const uint32_t offset = FieldClamped(request.Arg, 2, kMaxOffset);
  const uint32_t size = FieldClamped(request.Arg, 3, kMaxChunk);
  // The caller's buffer may hold old bytes, and the early returns below must not send them.
  if (reply.Data != nullptr) reply.Data->Clear();
  const bool running = FState == kVepTransferRunning || FState == kVepTransferDone;
  // Only the file offered on the unit's page is served, never another file
  // of the store named by the unit.
  if (size == 0 || name.empty() || !running || !StrSameText(name, FName)) return kVepStatusEnd;
  FOffset = offset;
  const std::optional<std::string> file = read ? read(FName) : std::nullopt;
  if (!file) {
    FSize = 0;
    reply.Arg = Fields(name, "0", IntToText(int32_t(offset)));
    return kVepStatusRefused;
  }
  FSize = static_cast<uint32_t>(std::min<size_t>(file->size(), kMaxOffset));
  reply.Arg = Fields(name, IntToText(int32_t(FSize)), IntToText(int32_t(offset)));
  // Besides ending the fetch, this keeps substr in range, since it throws for an offset past the
  // end. With 10 bytes, offset 8 and size 4 give the last two.
  if (offset >= FSize) return kVepStatusEnd;
  const std::string_view chunk = std::string_view(*file).substr(offset, size);
  if (reply.Data == nullptr || !reply.Data->AppendStr(chunk)) return kVepStatusReadFailed;
  return kVepStatusOk;
}

// ---- PF ------------------------------------------------------------------

void TVepParamUpload::Drop() {
  FBuffer.Clear();
  FTotal = 0;
  FName.clear();
}

bool TVepParamUpload::Ask() {
  if (FState != kVepTransferIdle && FState != kVepTransferDone) return false;
  // Asking again after a finished upload discards the file received before.
  Drop();
  FAsked = "PARAM";
  FState = kVepTransferAsked;
  return true;
}

bool TVepParamUpload::Clear() {
  if (FState != kVepTransferAsked && FState != kVepTransferDone && FState != kVepTransferFailed) {
    return false;
  }
  Drop();
  FAsked.clear();
  FState = kVepTransferIdle;
  return true;
}

bool TVepParamUpload::Abort() {
  if (FState != kVepTransferRunning) return false;
  Drop();
  FState = kVepTransferFailed;
  return true;
}

std::string TVepParamUpload::Start() {
  if (FState != kVepTransferAsked) return {};
  if (FAsked.empty()) {
    FState = kVepTransferIdle;
    return {};
  }
  FState = kVepTransferRunning;
  FName.clear();  // the first chunk names the file
  return "PF|" + FAsked + "|";
}

uint8_t TVepParamUpload::Handle(const VepRecord& request, VepRecord& reply) {
  const std::string_view name = VepField(request.Arg, 1);
  const uint32_t total = FieldClamped(request.Arg, 2, TVepFileOffer::kMaxOffset);
  const uint32_t offset = FieldClamped(request.Arg, 3, total);
  const std::string_view data = request.Data != nullptr ? request.Data->View() : std::string_view();
  // The count tells the unit how many bytes are held; in a refusal it only echoes the clamped
  // offset.
  const auto answer = [&](uint8_t status, uint32_t count) {
    reply.Arg = Fields(name, IntToText(int32_t(count)), kChunkText);
    return status;
  };
  // Nothing is taken unless the operator's request is open: a unit cannot
  // make the station hold a file it did not ask for.
  if (FState != kVepTransferRunning) return answer(kVepStatusFailed, offset);
  if (FName.empty()) {
    FName = StrLeft(name, 255);
    FBuffer.Clear();
  }
  FTotal = total;
  const int32_t code = TextToIntLoose(VepField(request.St, 1));
  // The append stands last so that it runs only when the other conditions hold. With 400 bytes
  // held only offset 400 continues the file: 500 leaves a gap, 300 overlaps.
  const bool fits = (code == 1 || code == 4) && total <= kMaxUpload && StrSameText(name, FName) &&
                    FBuffer.Count() == offset && FBuffer.Count() + data.size() <= total &&
                    FBuffer.AppendStr(data);
  if (!fits) {
    Drop();
    FState = kVepTransferFailed;
    return answer(kVepStatusFailed, offset);
  }
  const uint32_t received = FBuffer.Count();
  // Code 4 ends the upload even below the announced total, and a total of 0 ends it on the first
  // accepted record.
  if (received >= FTotal || code == 4) {
    FState = kVepTransferDone;
    return answer(kVepStatusEnd, received);
  }
  return answer(kVepStatusOk, received);
}
