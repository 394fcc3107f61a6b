// Files of the flash store in and out of tree mode: the upload below and,
// at the end, the download (TFtpTreeDownload).
//
// An upload into the node tree (tree mode), kept on the host's disk while
// its bytes arrive rather than in memory, and counted against the flash
// store's room as it grows.
//
// Room. Whatever lands in the tree is kept in the flash store in the end
// (a file of the store, or a node saved in the structure file), so each
// upload claims the store's room for the bytes it has received
// (TNodFlashDisk::Claim, in whole sectors as a write of that size would
// take them). Uploads under way side by side thus never count on the same
// free sectors, and one whose bytes pass the room is refused at once
// (kTooBig) and drops what it had.
//
// Memory. The bytes go to a spool file in the station's parameter directory
// (THostStreamWrite: a temporary name, removed whatever happens, never
// renamed into place). A file of the flash store takes them from that file a
// sector at a time (TFlashWriteSource), so a file of any size passes through
// a fixed buffer; any other node takes its value whole, which the room
// bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "drivers/ftp/ftp_file_space.h"

class THostStreamWrite;
class TNod;
class TNodFlashDisk;
class TNodFlashFile;
class TNodRoot;

class TFtpTreeUpload {
 public:
  enum TState : uint8_t { kIdle, kOpen, kTooBig, kFailed };

  TFtpTreeUpload();
  // Gives back the claimed room; the spool file goes unless a write of the
  // store still reads it.
  ~TFtpTreeUpload();
  TFtpTreeUpload(const TFtpTreeUpload&) = delete;
  TFtpTreeUpload& operator=(const TFtpTreeUpload&) = delete;

  // Opens the spool file in the directory (with its trailing "/"); the
  // room is claimed in the store (none counted when nil); cap is the most
  // the upload may take whatever the room. False when the spool cannot be
  // made.
  bool Begin(TNodFlashDisk* store, const std::string& spool_dir, uint64_t cap);
  // Claims the room the bytes need, then writes them to the spool; past the
  // room or the cap the upload becomes kTooBig, and a failed write kFailed.
  void Take(const void* data, size_t n);
  // Gives the bytes to the node: a file of the flash store queues a write
  // from the spool, any other node gets them as its BLOB value. False when
  // the node refused them (or no room is left for them).
  bool StoreInto(TNod* target);

  TState State() const { return state_; }
  uint64_t Size() const { return size_; }

  // The store that keeps the tree's files; nil when the station has none.
  static TNodFlashDisk* Store();
  // Whether an upload of that many bytes would find room in the store now
  // (ALLO and the sizes a client announces); always without store.
  static bool RoomFor(TNodFlashDisk* store, uint64_t bytes);
  // The room that many bytes take in the store (whole sectors, as a write
  // lays them).
  static uint64_t RoomOf(const TNodFlashDisk* store, uint64_t bytes);
  // The room the upload holds claimed.
  uint64_t Claimed() const { return claimed_; }

 private:
  // The store of the claim, while it is still there.
  TNodFlashDisk* ClaimStore() const;
  void Unclaim();
  void Drop(TState state);

  std::unique_ptr<THostStreamWrite> spool_;
  TNodFlashDisk* store_ = nullptr;
  uint64_t claimed_ = 0;
  uint64_t size_ = 0;
  uint64_t cap_ = 0;
  TState state_ = kIdle;
};

// A file of the flash store sent by RETR, read from the store's image a
// block at a time rather than loaded whole. The file is found again by its
// path for every block: one deleted or written anew meanwhile ends the
// transfer (a mix of two versions would pass for one file), and while the
// store is busy the next block waits for a later pass.
class TFtpTreeDownload final : public TFtpSendSource {
 public:
  // The file from the offset on; false when it cannot be read now.
  bool Begin(TNodRoot* root, TNodFlashFile* file, uint64_t offset);
  TRead ReadNext(TBuffer& out, uint32_t n) override;
  bool Done() const override { return position_ >= size_; }

 private:
  TNodRoot* root_ = nullptr;
  std::string path_;
  uint64_t serial_ = 0;
  uint32_t position_ = 0;
  uint32_t size_ = 0;
};
