// Files and directories of the host, for the PC host and the flash
// store's image file.
//
// Host paths use "/". Every operation answers false (or -1) on failure,
// leaves no fd open, and names the failed call in *error when given.
//
// Whole-file writes are atomic: the bytes go to a temporary file beside the
// target, which is synced and then renamed over it, and the directory is
// synced. A write that fails part-way leaves the old file whole and no
// temporary file behind.
//
// Host contract: this header names no platform type, so every layer may
// include it; the Linux code behind it is kernel/host/linux/posix_files.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/host/host_error.h"

class TBuffer;

struct THostFileStat {
  bool IsDir = false;
  int64_t Size = 0;
  int64_t MTimeUnix = 0;  // seconds since 1970-01-01 UTC
};

// Follows symbolic links.
bool HostStat(const std::string& path, THostFileStat& out, THostError* error = nullptr);
// The absolute path with every symbolic link, "." and ".." resolved
// (realpath); false when some part of it does not exist.
bool HostCanonicalPath(const std::string& path, std::string& out);
// An entry that is not a directory.
bool HostFileExists(const std::string& path);
bool HostDirExists(const std::string& path);
// True when the file opens for reading.
bool HostCanRead(const std::string& path);

// --- reading ---
// The whole file into out (its content replaced); out is empty after a
// failure, a file past the kernel's largest block included.
bool HostReadFile(const std::string& path, TBuffer& out, THostError* error = nullptr);
// At most max bytes (the whole file when shorter) into out.
bool HostReadFileText(const std::string& path, std::string& out, size_t max,
                      THostError* error = nullptr);
// At most n bytes from the start of the file into block; n becomes the
// number read.
bool HostReadFileBlock(const std::string& path, void* block, size_t& n,
                       THostError* error = nullptr);

// At most n bytes from the offset on into block; n becomes the number read
// (fewer at the end of the file).
bool HostReadFileAt(const std::string& path, uint64_t offset, void* block, size_t& n,
                    THostError* error = nullptr);

// --- writing ---
// Hands the temporary file to a fill function during an atomic write.
class THostFileWriter {
 public:
  explicit THostFileWriter(int fd) : fd_(fd) {}
  // All n bytes or false (errno kept for the error report).
  bool Write(const void* data, size_t n);
  int64_t Written() const { return written_; }

 private:
  int fd_;
  int64_t written_ = 0;
};
using THostFileFill = std::function<bool(THostFileWriter& writer)>;

// Creates or replaces the file with n bytes (0: an empty file).
bool HostWriteFileAtomic(const std::string& path, const void* data, size_t n,
                         THostError* error = nullptr);
// The same with the bytes given by fill; fill answering false abandons the
// write (the old file stays).
bool HostWriteFileAtomic(const std::string& path, const THostFileFill& fill,
                         THostError* error = nullptr);
// Deletes the temporary files that whole-file writes of other processes
// left in the directory ("<name>.tmp<pid>.<n>", a write cut by a kill);
// call it while holding the directory's lock. Answers how many went.
size_t HostRemoveStaleTemporaries(const std::string& dir);
// A whole-file write whose bytes come in pieces over many calls (an upload
// stored as it arrives): Begin makes a fresh temporary file beside the
// target as HostWriteFileAtomic does, Append adds bytes to it, Commit syncs
// it and renames it over the target. Abort, a failed call or the end of the
// object before Commit removes the temporary file, so the target is never
// seen half written and an abandoned write leaves nothing behind.
//
// Commit answers once the file is on the disk under its name, and no
// later: the disk's write of what came is started every WriteBehind bytes
// as they come (when set), so the sync finds little left; a file it
// replaces is freed (its blocks and cached pages) only when the object
// goes or begins anew, so the caller can answer first.
class THostStreamWrite {
 public:
  THostStreamWrite() = default;
  ~THostStreamWrite() {
    Abort();
    ReleaseReplaced();
  }
  THostStreamWrite(const THostStreamWrite&) = delete;
  THostStreamWrite& operator=(const THostStreamWrite&) = delete;

  bool Begin(const std::string& path, THostError* error = nullptr);
  // Starts the disk's write of every step bytes appended (0: none, for a
  // scratch file that is read back soon and never committed).
  void SetWriteBehind(uint32_t step) { write_behind_ = step; }
  bool Append(const void* data, size_t n, THostError* error = nullptr);
  bool Commit(THostError* error = nullptr);
  void Abort();
  // Frees the file the commit replaced, if it is still held.
  void ReleaseReplaced();
  // Begun and neither committed nor abandoned.
  bool Open() const { return fd_ >= 0; }
  int64_t Written() const { return written_; }
  const std::string& TempPath() const { return temp_; }

 private:
  bool Fail(const char* call, THostError* error);
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  int64_t written_ = 0;
  uint32_t write_behind_ = 0;
  // Where the write behind has reached.
  int64_t started_ = 0;
  // The file the commit replaced, held open until released.
  int replaced_fd_ = -1;
};

// Appends, creating the file when absent.
bool HostAppendFile(const std::string& path, const void* data, size_t n,
                    THostError* error = nullptr);
// Creates an empty file when none exists; an existing file is kept as it is.
bool HostCreateFile(const std::string& path, THostError* error = nullptr);
// Cuts an existing file to 0 bytes.
bool HostTruncateFile(const std::string& path, THostError* error = nullptr);
bool HostRenameFile(const std::string& from, const std::string& to, THostError* error = nullptr);
bool HostDeleteFile(const std::string& path, THostError* error = nullptr);

// --- directories ---
struct THostDirEntry {
  std::string Name;
  bool IsDir = false;
};
// Creates the directory with every missing level; true when it exists.
bool HostForceDirs(const std::string& path, THostError* error = nullptr);
// Removes the directory with everything below it (symbolic links are
// removed, never followed); true when the directory itself went.
bool HostDeleteDirTree(const std::string& path, THostError* error = nullptr);
// The entries other than "." and "..", sorted by name without ASCII case.
bool HostListDir(const std::string& path, std::vector<THostDirEntry>& out,
                 THostError* error = nullptr);

// --- the process and its file system ---
// The running program's file (empty when unknown).
std::string HostExePath();
// Bytes free for this user on the file system of path; -1 on failure.
int64_t HostDiskFree(const std::string& path);
std::string HostGetCwd();
bool HostChdir(const std::string& path, THostError* error = nullptr);

// A file time as the host's local wall-clock time in kernel seconds (since
// 2000-01-01); 0 for times the station's calendar does not hold.
int32_t HostUnixToLocalKernelSecs(int64_t unix_secs);
