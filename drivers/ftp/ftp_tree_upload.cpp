/*
 * Collects an upload in a spool file while claiming flash room for it, then hands the bytes to a
 * node; a second class reads flash files back block by block. An upload runs through Begin, Take
 * for each chunk and one StoreInto, and bytes are accepted only in state kOpen. The claim is given
 * back by StoreInto, by Drop and by the destructor. A download keeps a path and a change serial
 * instead of a node pointer, and checks both before each block.
 */
#include "drivers/ftp/ftp_tree_upload.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "kernel/flash/board_host.h"
#include "kernel/flash/flash_agents.h"
#include "kernel/flash/flash_store.h"
#include "kernel/host/hard.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/buffer.h"
#include "tree/core/root.h"

namespace {

// The spool files are named after this one (a temporary name beside it).
constexpr const char* kSpoolName = "FtpUpload";

// A flash write's bytes read back from the spool file, which it owns from
// then on: the file goes when the write ends.
class TSpoolSource final : public TFlashWriteSource {
 public:
  TSpoolSource(std::unique_ptr<THostStreamWrite> spool, uint32_t length)
      : spool_(std::move(spool)), length_(length) {}
  uint32_t Length() const override { return length_; }
  bool Read(uint32_t offset, uint8_t* out, uint32_t n) override {
    size_t got = n;
    // A read that comes back short counts as a failure, so the flash write never takes a partly
    // filled buffer for data.
    return HostReadFileAt(spool_->TempPath(), offset, out, got) && got == n;
  }

 private:
  std::unique_ptr<THostStreamWrite> spool_;
  uint32_t length_;
};

}  // namespace

TFtpTreeUpload::TFtpTreeUpload() = default;

TFtpTreeUpload::~TFtpTreeUpload() { Unclaim(); }

TNodFlashDisk* TFtpTreeUpload::Store() {
  auto* board = dynamic_cast<THard_RB417*>(Hard());
  return board != nullptr ? board->FlashStore() : nullptr;
}

uint64_t TFtpTreeUpload::RoomOf(const TNodFlashDisk* store, uint64_t bytes) {
  const uint64_t payload = store != nullptr ? store->Image().Payload() : 0;
  if (payload == 0) return bytes;
  // Rounds up to whole sectors. With a payload of 1000 and an extra of 20, 980 bytes take 1000 and
  // 981 take 2000. The zero test above keeps the division valid.
  return (bytes + kFlashFirstPartExtra + payload - 1) / payload * payload;
}

bool TFtpTreeUpload::RoomFor(TNodFlashDisk* store, uint64_t bytes) {
  return store == nullptr || store->Fits(RoomOf(store, bytes));
}

TNodFlashDisk* TFtpTreeUpload::ClaimStore() const {
  // A store the station no longer has took its claims with it.
  auto* board = dynamic_cast<THard_RB417*>(Hard());
  // The remembered pointer is compared, not followed, because the store it points to may be gone.
  if (board != nullptr && board->FlashStore() != store_) return nullptr;
  return store_;
}

// Size and claim are not reset here, so each upload needs an object of its own.
bool TFtpTreeUpload::Begin(TNodFlashDisk* store, const std::string& spool_dir, uint64_t cap) {
  store_ = store;
  spool_ = std::make_unique<THostStreamWrite>();
  if (!spool_->Begin(spool_dir + kSpoolName)) {
    spool_.reset();
    state_ = kFailed;
    return false;
  }
  cap_ = cap;
  state_ = kOpen;
  return true;
}

void TFtpTreeUpload::Take(const void* data, size_t n) {
  if (state_ != kOpen || n == 0) return;
  if (size_ + n > cap_) return Drop(kTooBig);
  // The claim grows before the bytes are kept: the room is never promised
  // after the fact.
  if (store_ != nullptr) {
    TNodFlashDisk* store = ClaimStore();
    const uint64_t needed = RoomOf(store_, size_ + n);
    if (store == nullptr) return Drop(kFailed);
    // Claims just the difference. With a payload of 1000 and an extra of 20, growing from 500 to
    // 900 bytes claims nothing new, while reaching 1100 claims another 1000.
    if (needed > claimed_) {
      if (!store->Claim(needed - claimed_)) return Drop(kTooBig);
      claimed_ = needed;
    }
  }
  if (!spool_->Append(data, n)) return Drop(kFailed);
  // Counted after the append succeeds, so size_ matches what the spool holds; StoreInto compares
  // the two.
  size_ += n;
}

void TFtpTreeUpload::Unclaim() {
  if (TNodFlashDisk* store = ClaimStore(); store != nullptr && claimed_ != 0) store->Unclaim(claimed_);
  // Zeroed even when the store is gone, so a second call gives nothing back twice.
  claimed_ = 0;
}

void TFtpTreeUpload::Drop(TState state) {
  Unclaim();
  spool_.reset();
  state_ = state;
}

bool TFtpTreeUpload::StoreInto(TNod* target) {
  if (state_ != kOpen || target == nullptr || !spool_) return false;
  // From here on the write itself holds the room.
  Unclaim();
  // There is one attempt: whatever happens below, a second StoreInto returns false.
  state_ = kIdle;
  if (auto* file = NodCast<TNodFlashFile>(target)) {
    TNodFlashDisk* store = file->Store();
    if (store == nullptr || !store->Fits(size_)) return false;
    return file->Write(std::make_unique<TSpoolSource>(std::move(spool_), uint32_t(size_)));
  }
  TBuffer whole;
  // The length check keeps a cut-off spool file from becoming the node's value.
  const bool read = HostReadFile(spool_->TempPath(), whole) && whole.Count() == size_;
  spool_.reset();
  return read && target->SetBLOB(&whole);
}

bool TFtpTreeDownload::Begin(TNodRoot* root, TNodFlashFile* file, uint64_t offset) {
  if (root == nullptr || file == nullptr || !file->Load(TNodFlashFile::kLoadInfo, nullptr)) {
    return false;
  }
  root_ = root;
  path_ = file->FullPath();
  serial_ = file->ChangeSerial();
  size_ = file->Size();
  // An offset past the end is cut to the size, so Done() is true at once and nothing is sent.
  position_ = uint32_t(std::min<uint64_t>(offset, size_));
  return true;
}

TFtpSendSource::TRead TFtpTreeDownload::ReadNext(TBuffer& out, uint32_t n) {
  if (Done()) return kGot;
  auto* file = NodCast<TNodFlashFile>(root_->FindByPath(path_));
  if (file == nullptr || file->ChangeSerial() != serial_) return kFailed;
  const uint32_t before = out.Count();
  if (!file->ReadRange(position_, n, out)) {
    // position_ has not moved, so after kAgain the same block is asked for again.
    return file->Store() != nullptr && file->Store()->StoreState() == kFlashBusy ? kAgain : kFailed;
  }
  // Without this test a read that adds nothing would leave the position in place and the transfer
  // would never finish.
  if (out.Count() == before) return kFailed;  // shorter than it said
  position_ += out.Count() - before;
  return kGot;
}
