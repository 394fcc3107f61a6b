// A host folder as the FTP server shows it (file mode, the connection's
// "SharedFolder") and as the transfer jobs write into it.
//
// Paths from outside stay inside the folder: a client path is taken from
// the folder's root ("/...") or the current directory, "." and ".." are
// resolved by name first (".." never climbs above the root), and the host
// path that results is resolved again with every symbolic link followed,
// which must still lie inside the folder's own resolved path. The
// station's parameter directory (its flash image and settings) is never
// written through it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/host_files.h"

class TBuffer;

class TFtpFileSpace {
 public:
  // root: the host folder; valid() is false when it does not exist.
  explicit TFtpFileSpace(std::string_view root);
  bool Valid() const { return !root_.empty(); }
  const std::string& Root() const { return root_; }

  // The client path from the current directory (both "/"-separated, "\"
  // taken as "/") as a virtual path from the root: "/" or "/a/b". False
  // when it would climb above the root.
  static bool Normalize(std::string_view cwd, std::string_view path, std::string& virt);

  // The host path of a virtual path, when it lies inside the root. With
  // must_exist false the last element may be missing (a file to make):
  // its folder must exist and lie inside.
  bool HostPath(std::string_view virt, bool must_exist, std::string& host) const;
  // HostPath for a write: also refused inside the station's parameter
  // directory.
  bool WritablePath(std::string_view virt, bool must_exist, std::string& host) const;

  bool IsDir(std::string_view virt) const;
  bool IsFile(std::string_view virt) const;
  bool FileSize(std::string_view virt, uint32_t& size) const;
  bool Read(std::string_view virt, TBuffer& out) const;
  bool Write(std::string_view virt, const TBuffer& data) const;
  bool Delete(std::string_view virt) const;
  bool RemoveDir(std::string_view virt) const;
  bool MakeDir(std::string_view virt) const;
  bool Rename(std::string_view from, std::string_view to) const;
  struct TEntry {
    std::string Name;
    bool IsDir = false;
    uint32_t Size = 0;
  };
  bool List(std::string_view virt, std::vector<TEntry>& out) const;

 private:
  bool Inside(const std::string& canonical) const;
  std::string root_;   // canonical, without a trailing "/"
  std::string param_;  // canonical parameter directory, empty when none
};

// Where a RETR takes its bytes from a block at a time, when they are not
// held whole in the session's dataOut.
class TFtpSendSource {
 public:
  enum TRead : uint8_t {
    kGot,     // bytes appended (none once Done)
    kAgain,   // nothing now: try on the next pass
    kFailed,  // the rest cannot be had: the transfer fails
  };
  virtual ~TFtpSendSource() = default;
  // Appends up to n of the next bytes to out.
  virtual TRead ReadNext(TBuffer& out, uint32_t n) = 0;
  virtual bool Done() const = 0;
  // A source that is a host file as it stands: its path, the position of
  // the next byte and what is left, for a channel that sends straight from
  // the file; nil for any other.
  virtual const std::string* HostFile(uint64_t& position, uint64_t& left) const {
    (void)position, (void)left;
    return nullptr;
  }
  // n bytes from the position on went out from the file itself.
  virtual void Passed(uint64_t n) { (void)n; }
};

// A file of the folder sent by RETR, read a block at a time as the data
// connection takes it rather than held whole.
class TFtpDownload final : public TFtpSendSource {
 public:
  // The file of the virtual path from the offset on; false when it cannot
  // be read.
  bool Begin(const TFtpFileSpace& space, std::string_view virt, uint64_t offset);
  TRead ReadNext(TBuffer& out, uint32_t n) override;
  bool Done() const override { return position_ >= size_; }
  const std::string* HostFile(uint64_t& position, uint64_t& left) const override {
    position = position_;
    left = size_ - position_;
    return &host_;
  }
  void Passed(uint64_t n) override { position_ += std::min(n, size_ - position_); }

 private:
  std::string host_;
  uint64_t position_ = 0;
  uint64_t size_ = 0;
};

// A file uploaded into the folder, written to the disk as its bytes arrive
// rather than held in memory: it appears under its name only once whole
// (THostStreamWrite). An upload that passes its cap or the disk's free
// room, fails to write, or is abandoned keeps nothing, and a file it was to
// replace stays as it was. Stored means on the disk (synced, renamed into
// place); the file it replaced is freed when the upload goes.
class TFtpUpload {
 public:
  // How much arrives between two starts of the disk's write.
  static constexpr uint32_t kWriteBehind = 4194304;

  enum TState : uint8_t { kIdle, kOpen, kStored, kTooBig, kFailed };

  // The file of the virtual path, at most cap bytes; false (nothing begun)
  // when the path may not be written.
  bool Begin(const TFtpFileSpace& space, std::string_view virt, uint64_t cap);
  // Writes the bytes; past the cap or the disk's room the upload becomes
  // kTooBig and drops what it had (the room is asked every kRoomStep
  // bytes, so it is never passed by more than that).
  void Take(const void* data, size_t n);
  // Stores the file when the upload is still open; the state it ends in.
  TState Finish();
  void Abort();
  TState State() const { return state_; }
  int64_t Size() const { return writer_.Written(); }
  const std::string& HostPath() const { return host_; }

 private:
  THostStreamWrite writer_;
  std::string host_;
  uint64_t cap_ = 0;
  // The disk's room as last asked, and the bytes written since: the room
  // is asked again once they pass a step (or it), not for every piece.
  uint64_t room_ = 0;
  uint64_t since_room_ = 0;
  TState state_ = kIdle;
};
