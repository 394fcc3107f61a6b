// The sliced structure save (see structure_save.h).
#include "tree/core/structure_save.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kernel/lib/crc.h"
#include "kernel/lib/crypto.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/vod.h"
#include "kernel/lib/vz4.h"
#include "tree/core/root.h"

namespace {

// Configuration state while a save runs, as SaveStructure sets it.
constexpr TComResult kStructureSaveInProgress = kComErrorUnknown;

uint32_t g_slice_bytes = kStructureSaveSliceBytes;
// A slice ends once this long has passed, whatever its bytes; the time is
// looked at after each piece.
constexpr auto kSliceTime = std::chrono::microseconds(1000);
constexpr uint32_t kPieceBytes = 16384;
TStructureHandOver g_hand_over = nullptr;

struct TFreezerEntry {
  const TNodClass* cls;
  TFrozenBlobFreezer freezer;
};

std::vector<TFreezerEntry>& Freezers() {
  static std::vector<TFreezerEntry> freezers;
  return freezers;
}

TFrozenBlobFreezer FreezerOf(const TNodClass& cls) {
  for (const TFreezerEntry& entry : Freezers()) {
    if (entry.cls == &cls) return entry.freezer;
  }
  return nullptr;
}

// Sets the root's saving flag for a scope (nodes write their stored form).
class TSavingScope {
 public:
  explicit TSavingScope(TNodRoot& root) : root_(root) { root_.SetSaving(true); }
  ~TSavingScope() { root_.SetSaving(false); }
  TSavingScope(const TSavingScope&) = delete;
  TSavingScope& operator=(const TSavingScope&) = delete;

 private:
  TNodRoot& root_;
};

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A record whose BLOB waits for its frozen bytes: at `at` in the taken
// stream stands its head byte, then a length word of 0.
struct TDeferred {
  uint32_t at = 0;
  TFrozenBlobPtr blob;
};

// The file is built in a buffer of its own, laid out as TVZ4::Pack lays it
// out: the header and side fields of a container packed with the same
// tags, the body (encrypted by the container's mode once whole), the
// CRC-32 of everything before it, and the byte-30 exchange.
class TStructureSave {
 public:
  explicit TStructureSave(TNodRoot& root);
  ~TStructureSave();
  TStructureSave(const TStructureSave&) = delete;
  TStructureSave& operator=(const TStructureSave&) = delete;

  bool Start();
  // True while there is more to do.
  bool Step();
  bool Stored() const { return stored_; }
  uint32_t StoredSize() const { return stored_size_; }

 private:
  enum : uint8_t { kBuild, kEncrypt, kCheck, kHandOver, kEnded };

  bool Take();
  bool TakeNode(TNod* node, uint8_t marks);
  bool MakePrefix(TBuffer& prefix);
  // Copies taken bytes up to end (or the slice's end) into the file.
  bool CopyTaken(uint32_t end, uint32_t& budget);
  bool Build(uint32_t budget);
  void Encrypt(uint32_t budget);
  void Check(uint32_t budget);
  bool End(bool stored);

  TNodRoot& root_;
  std::unique_ptr<TVOD> stream_;
  std::vector<TDeferred> deferred_;
  TBuffer empty_;
  std::unique_ptr<TBuffer> file_ = TakeStructureBuffer();
  uint8_t phase_ = kBuild;
  uint8_t mode_ = kVZ4Plain;
  TAesKey key_;
  uint32_t prefix_ = 0;    // header and side fields
  uint32_t body_ = 0;      // the record stream
  uint32_t padded_ = 0;    // the body as stored
  size_t next_ = 0;        // the next deferred record
  uint32_t taken_at_ = 0;  // stream bytes copied so far
  uint32_t blob_at_ = 0;   // bytes of the current frozen BLOB copied
  bool in_blob_ = false;
  uint32_t done_at_ = 0;   // file bytes encrypted or checked so far
  uint32_t crc_ = kCrc32Start;
  bool stored_ = false;
  uint32_t stored_size_ = 0;
};

// The take's stream and list outlive a save, as the file's buffer does:
// the next take writes into memory already mapped.
struct TTakeBuffers {
  std::unique_ptr<TVOD> stream;
  std::vector<TDeferred> deferred;
};

TTakeBuffers& SpareTake() {
  static TTakeBuffers spare;
  return spare;
}

TStructureSave::TStructureSave(TNodRoot& root) : root_(root) {
  TTakeBuffers& spare = SpareTake();
  stream_ = spare.stream != nullptr ? std::move(spare.stream)
                                    : std::make_unique<TVOD>(1048576, 1048576);
  stream_->Clear();
  deferred_ = std::move(spare.deferred);
  deferred_.clear();
}

TStructureSave::~TStructureSave() {
  TTakeBuffers& spare = SpareTake();
  if (spare.stream == nullptr) spare.stream = std::move(stream_);
  deferred_.clear();
  if (spare.deferred.capacity() < deferred_.capacity()) spare.deferred = std::move(deferred_);
}

// Header and side fields as Pack writes them for this station now.
bool TStructureSave::MakePrefix(TBuffer& prefix) {
  std::unique_ptr<TVZ4> model = CreateVZ4From(nullptr);
  if (model == nullptr) return false;
  if (!root_.StationText4().empty()) model->SetTagText(kVZ4TagLabel, root_.StationText4(), true);
  if (!root_.StationText1().empty()) model->SetTagText(kVZ4TagComment, root_.StationText1(), true);
  const uint8_t one = 0;
  if (!model->AppendBytes(&one, 1) || !model->Pack()) return false;
  mode_ = model->Mode();
  if (mode_ != kVZ4Plain && !AesKeyFromText(model->KeyText(), key_)) return false;
  prefix_ = GetLE32(model->Data() + 14);
  if (prefix_ < kVZ4HeaderSize || prefix_ > model->Count()) return false;
  return prefix.AppendBytes(model->Header(), kVZ4HeaderSize) &&
         prefix.AppendBytes(model->Data() + kVZ4HeaderSize, prefix_ - kVZ4HeaderSize);
}

bool TStructureSave::Start() {
  TStructureStore* store = root_.StructureStore();
  if (store == nullptr) return false;
  store->SetConfigState(kStructureSaveInProgress);
  TBuffer prefix;
  if (MakePrefix(prefix) && Take()) {
    uint64_t body = stream_->Count();
    for (const TDeferred& d : deferred_) body += d.blob->Length();
    const uint64_t padded = mode_ != kVZ4Plain ? (body + 4) / 16 * 16 + 16 : body;
    const uint64_t whole = body == 0 ? 0 : prefix_ + padded + 4;
    body_ = uint32_t(body);
    padded_ = uint32_t(padded);
    PutLE32(prefix.Data() + 10, padded_);
    // An empty tree packs to nothing, as Pack packs it.
    if (whole <= kHostMemMax && (whole == 0 || (file_->Reserve(int32_t(whole)) &&
                                                file_->AppendBytes(prefix.Data(), prefix_)))) {
      return true;
    }
  }
  store->SetConfigState(kComErrorMedia);
  return false;
}

bool TStructureSave::TakeNode(TNod* node, uint8_t marks) {
  TVODRecord rec;
  if (node->PropertyIndex() != 0 && node->IsReadable() && node->IsSettable() &&
      node->Parent() != nullptr && node->Class().Descriptor().ValueType == kVtBLOB) {
    if (TFrozenBlobFreezer freezer = FreezerOf(node->Parent()->Class())) {
      if (TFrozenBlobPtr blob = freezer(node->Parent(), node->PropertyIndex())) {
        InitValueRecord(rec, kVtBLOB);
        rec.Blob = &empty_;
        rec.Marks = marks;
        rec.NodFlags = node->Flags();
        rec.ClassId = node->ClassID();
        rec.SetName(node->GetName().View());
        rec.NodId = node->NodId();
        rec.UnitCode = node->UnitCode();
        rec.Extra = node->ExtraWord();
        const uint32_t at = stream_->Count();
        if (!stream_->AppendRecord(rec, true)) return false;
        deferred_.push_back(TDeferred{at, std::move(blob)});
        return true;
      }
    }
  }
  // As TNod::WriteRecords writes it: the marks are those of the saved
  // siblings.
  node->RecordOf(true, true, rec);
  return stream_->AppendRecord(rec, true);
}

// TNod::WriteRecords's pre-order walk over the saved nodes.
bool TStructureSave::Take() {
  TSavingScope saving(root_);
  if (!root_.IsSaved()) return true;
  if (!TakeNode(&root_, uint8_t(kMarkFirst | kMarkLast))) return false;
  auto written = [](TNod* n) {
    while (n != nullptr && !n->IsSaved()) n = n->NextSibling();
    return n;
  };
  std::vector<TNod*> resume;
  TNod* n = written(root_.FirstChild());
  bool first = true;
  for (;;) {
    if (n == nullptr) {
      if (resume.empty()) return true;
      n = resume.back();
      resume.pop_back();
      first = false;
      continue;
    }
    TNod* after = written(n->NextSibling());
    if (!TakeNode(n, uint8_t((first ? kMarkFirst : 0) | (after == nullptr ? kMarkLast : 0)))) {
      return false;
    }
    if (TNod* child = written(n->FirstChild())) {
      resume.push_back(after);
      n = child;
      first = true;
    } else {
      n = after;
      first = false;
    }
  }
}

bool TStructureSave::CopyTaken(uint32_t end, uint32_t& budget) {
  const uint32_t n = std::min(end - taken_at_, budget);
  if (n > 0 && !file_->AppendBytes(stream_->Data() + taken_at_, n)) return false;
  taken_at_ += n;
  budget -= n;
  return true;
}

bool TStructureSave::Build(uint32_t budget) {
  while (budget > 0) {
    if (in_blob_) {
      const TFrozenBlob& blob = *deferred_[next_].blob;
      const uint32_t n = std::min(blob.Length() - blob_at_, budget);
      const uint32_t at = file_->Count();
      if (n > 0) {
        if (!file_->SetSize(at + n)) return false;
        blob.CopyTo(blob_at_, file_->Data() + at, n);
      }
      blob_at_ += n;
      budget -= n;
      if (blob_at_ < blob.Length()) continue;
      // The rest of the record (its node part) follows the empty length.
      in_blob_ = false;
      taken_at_ += 4;
      deferred_[next_].blob.reset();
      ++next_;
      continue;
    }
    if (next_ < deferred_.size()) {
      const uint32_t head = deferred_[next_].at + 1;
      if (!CopyTaken(head, budget)) return false;
      if (taken_at_ < head) break;
      const uint32_t n = deferred_[next_].blob->Length();
      const uint8_t length[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
      if (!file_->AppendBytes(length, 4)) return false;
      budget -= std::min<uint32_t>(budget, 4);
      in_blob_ = true;
      blob_at_ = 0;
      continue;
    }
    if (!CopyTaken(stream_->Count(), budget)) return false;
    if (taken_at_ < stream_->Count()) break;
    if (file_->Count() != prefix_ + body_) return false;
    if (mode_ != kVZ4Plain) {
      // The stored length after zero bytes (crypto.h's layout).
      const uint32_t end = prefix_ + padded_;
      if (!file_->SetSize(end)) return false;
      PutLE32(file_->Data() + end - 4, body_);
    }
    phase_ = mode_ != kVZ4Plain ? kEncrypt : kCheck;
    done_at_ = prefix_;
    break;
  }
  return true;
}

void TStructureSave::Encrypt(uint32_t budget) {
  const uint32_t end = prefix_ + padded_;
  const uint32_t n = std::min(end - done_at_, std::max<uint32_t>(budget / 16 * 16, 16));
  uint8_t* at = file_->Data() + done_at_;
  AesEncryptBlocks(key_, at, n);
  if (mode_ == kVZ4AesSubst) AesSubstApply(at, n, AesSubstTable());
  done_at_ += n;
  if (done_at_ < end) return;
  phase_ = kCheck;
  done_at_ = 0;
}

void TStructureSave::Check(uint32_t budget) {
  const uint32_t end = file_->Count();
  const uint32_t n = std::min(end - done_at_, budget);
  crc_ = Crc32Update(crc_, file_->Data() + done_at_, n);
  done_at_ += n;
  if (done_at_ < end) return;
  uint8_t crc[4];
  PutLE32(crc, crc_);
  file_->AppendBytes(crc, 4);
  if (file_->Count() >= kVZ4GuardMinLength) {
    std::swap(file_->Data()[kVZ4GuardOffset], file_->Data()[file_->Count() - 1]);
  }
  phase_ = kHandOver;
}

bool TStructureSave::Step() {
  if (phase_ == kHandOver) {
    TStructureStore* store = root_.StructureStore();
    if (store == nullptr) return End(false);
    stored_size_ = file_->Count();
    if (g_hand_over == nullptr) return End(store->SaveConfig(*file_));
    const int taken = g_hand_over(root_, file_);
    return taken < 0 ? true : End(taken > 0);
  }
  // Pieces until the slice's bytes or its time are spent; the hand-over
  // gets a pass of its own.
  const auto began = std::chrono::steady_clock::now();
  uint32_t left = g_slice_bytes;
  while (left > 0 && phase_ < kHandOver) {
    const uint32_t piece = std::min(left, kPieceBytes);
    switch (phase_) {
      case kBuild:
        if (body_ == 0) {
          phase_ = kHandOver;
        } else if (!Build(piece)) {
          return End(false);
        }
        break;
      case kEncrypt:
        Encrypt(piece);
        break;
      default:
        Check(piece);
        break;
    }
    left -= piece;
    if (std::chrono::steady_clock::now() - began >= kSliceTime) break;
  }
  return phase_ < kEnded;
}

bool TStructureSave::End(bool stored) {
  TStructureStore* store = root_.StructureStore();
  if (!stored && store != nullptr) store->SetConfigState(kComErrorMedia);
  stored_ = stored;
  phase_ = kEnded;
  deferred_.clear();
  if (file_ != nullptr) ReturnStructureBuffer(std::move(file_));
  return false;
}

struct TSaveResult {
  int stored = 0;
  uint32_t size = 0;
};

struct TRootSaves {
  std::map<const TNodRoot*, std::unique_ptr<TStructureSave>> running;
  std::map<const TNodRoot*, TSaveResult> results;
};

TRootSaves& Saves() {
  static TRootSaves saves;
  return saves;
}

}  // namespace

void RegisterFrozenBlobs(const TNodClass& owner_class, TFrozenBlobFreezer freezer) {
  for (TFreezerEntry& entry : Freezers()) {
    if (entry.cls == &owner_class) {
      entry.freezer = freezer;
      return;
    }
  }
  Freezers().push_back(TFreezerEntry{&owner_class, freezer});
}

void SetStructureSaveSliceBytes(uint32_t bytes) {
  g_slice_bytes = bytes > 0 ? bytes : kStructureSaveSliceBytes;
}

void SetStructureHandOver(TStructureHandOver hand_over) { g_hand_over = hand_over; }

namespace {

std::unique_ptr<TBuffer>& SpareBuffer() {
  static std::unique_ptr<TBuffer> spare;
  return spare;
}

}  // namespace

std::unique_ptr<TBuffer> TakeStructureBuffer() {
  std::unique_ptr<TBuffer> buffer = std::move(SpareBuffer());
  if (buffer == nullptr) return std::make_unique<TBuffer>();
  buffer->Clear();
  return buffer;
}

void ReturnStructureBuffer(std::unique_ptr<TBuffer> buffer) {
  if (buffer == nullptr) return;
  std::unique_ptr<TBuffer>& spare = SpareBuffer();
  if (spare == nullptr || spare->Capacity() < buffer->Capacity()) spare = std::move(buffer);
}

bool StartStructureSave(TNodRoot& root) {
  CancelStructureSave(root);
  auto save = std::make_unique<TStructureSave>(root);
  if (!save->Start()) return false;
  Saves().running[&root] = std::move(save);
  return true;
}

bool StepStructureSave(TNodRoot& root) {
  auto& running = Saves().running;
  const auto it = running.find(&root);
  if (it == running.end()) return false;
  if (it->second->Step()) return true;
  const bool stored = it->second->Stored();
  Saves().results[&root] = TSaveResult{stored ? 1 : 0, stored ? it->second->StoredSize() : 0};
  running.erase(it);
  return false;
}

bool StructureSaveRunning(const TNodRoot& root) { return Saves().running.count(&root) > 0; }

void CancelStructureSave(TNodRoot& root) {
  Saves().running.erase(&root);
  Saves().results.erase(&root);
}

int LastStructureSaveResult(const TNodRoot& root) {
  const auto it = Saves().results.find(&root);
  return it != Saves().results.end() ? it->second.stored : -1;
}

uint32_t StructureFileSize(const TNodRoot& root) {
  const auto it = Saves().results.find(&root);
  return it != Saves().results.end() ? it->second.size : root.StructureSize();
}
