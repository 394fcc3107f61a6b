/*
 * Maps virtual paths that start at "/" onto the host files below one root folder, and refuses a
 * path that resolves outside it. Normalize turns a client's path into an absolute virtual one;
 * HostPath resolves links and checks the result, and WritablePath adds the places that may not be
 * changed. The file operations pass through one of these two before touching the disk.
 * TFtpDownload reads a file piece by piece from an offset; TFtpUpload is used as Begin, repeated
 * Take, then Finish or Abort.
 */
#include "drivers/ftp/ftp_file_space.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernel/host/hard.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/buffer.h"

namespace {

// Stops at one character, so "/" stays "/".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Checks a name that does not exist yet and so cannot be resolved by the host. The unsigned cast
// lets bytes from 128 up, as in UTF-8 names, pass instead of counting as negative.
bool SafeElement(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == '/') return false;
  }
  return true;
}

}  // namespace

// A root that is empty, cannot be resolved or is no folder leaves root_ empty, and HostPath then
// refuses every path. Both folders are kept in canonical form because later checks compare them as
// text.
TFtpFileSpace::TFtpFileSpace(std::string_view root) {
  std::string canonical;
  if (!root.empty() && HostCanonicalPath(std::string(root), canonical) &&
      HostDirExists(canonical)) {
    root_ = WithoutTrailingSlash(canonical);
  }
  if (THard* hard = Hard()) {
    std::string param;
    const std::string dir = hard->GetParamDir();
    if (!dir.empty() && HostCanonicalPath(dir, param)) param_ = WithoutTrailingSlash(param);
  }
}

// Works on text alone, without the disk. With cwd "/a/b" and path "../c" the parts go a, b, then
// a, then a, c, giving "/a/c". Climbing above "/" fails rather than stopping there, and virt is
// then left unchanged.
bool TFtpFileSpace::Normalize(std::string_view cwd, std::string_view path, std::string& virt) {
  std::string text(path);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  std::vector<std::string> parts;
  auto walk = [&parts](std::string_view p) {
    while (!p.empty()) {
      const size_t slash = p.find('/');
      const std::string_view part = p.substr(0, slash);
      p = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (parts.empty()) return false;
        parts.pop_back();
        continue;
      }
      parts.emplace_back(part);
    }
    return true;
  };
  if (text.empty() || text.front() != '/') {
    if (!walk(cwd)) return false;
  }
  if (!walk(text)) return false;
  virt.clear();
  for (const std::string& p : parts) virt += "/" + p;
  if (virt.empty()) virt = "/";
  return true;
}

bool TFtpFileSpace::Inside(const std::string& canonical) const {
  if (root_.empty()) return false;
  if (canonical == root_) return true;
  // The added slash keeps "/srv/ftp2" from counting as inside "/srv/ftp". The root "/" already
  // ends in one, and "//" would match nothing.
  const std::string prefix = root_ == "/" ? root_ : root_ + "/";
  return canonical.compare(0, prefix.size(), prefix) == 0;
}

// Gives the canonical host path, or an empty host and false. With must_exist false only the last
// element may be missing; its folder must exist and lie inside the root.
bool TFtpFileSpace::HostPath(std::string_view virt, bool must_exist, std::string& host) const {
  host.clear();
  if (root_.empty() || virt.empty() || virt.front() != '/') return false;
  const std::string joined = root_ + (virt == "/" ? std::string() : std::string(virt));
  std::string canonical;
  // The check is made on the resolved path, so a link inside the root that points elsewhere is
  // caught here.
  if (HostCanonicalPath(joined, canonical)) {
    if (!Inside(canonical)) return false;
    host = canonical;
    return true;
  }
  if (must_exist) return false;
  const size_t slash = joined.rfind('/');
  const std::string name = joined.substr(slash + 1);
  if (!SafeElement(name)) return false;
  std::string folder;
  if (!HostCanonicalPath(joined.substr(0, slash), folder) || !Inside(folder) ||
      !HostDirExists(folder)) {
    return false;
  }
  host = folder + "/" + name;
  return true;
}

bool TFtpFileSpace::WritablePath(std::string_view virt, bool must_exist,
                                 std::string& host) const {
  if (!HostPath(virt, must_exist, host)) return false;
  // Covers the parameter folder and what lies below it; it can still be read through HostPath.
  if (!param_.empty() && (host == param_ || host.compare(0, param_.size() + 1, param_ + "/") == 0)) {
    host.clear();
    return false;
  }
  // The root itself is never replaced, renamed or removed.
  return host != root_;
}

bool TFtpFileSpace::IsDir(std::string_view virt) const {
  std::string host;
  return HostPath(virt, true, host) && HostDirExists(host);
}

bool TFtpFileSpace::IsFile(std::string_view virt) const {
  std::string host;
  return HostPath(virt, true, host) && HostFileExists(host);
}

bool TFtpFileSpace::FileSize(std::string_view virt, uint32_t& size) const {
  size = 0;
  std::string host;
  THostFileStat st;
  if (!HostPath(virt, true, host) || !HostStat(host, st) || st.IsDir) return false;
  // Sizes past 32 bits are reported as the largest value: a 5 GB file gives 4294967295.
  size = st.Size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : uint32_t(st.Size);
  return true;
}

bool TFtpFileSpace::Read(std::string_view virt, TBuffer& out) const {
  std::string host;
  return HostPath(virt, true, host) && HostFileExists(host) && HostReadFile(host, out);
}

bool TFtpFileSpace::Write(std::string_view virt, const TBuffer& data) const {
  std::string host;
  if (!WritablePath(virt, false, host) || HostDirExists(host)) return false;
  return HostWriteFileAtomic(host, data.Data(), data.Count());
}

bool TFtpFileSpace::Delete(std::string_view virt) const {
  std::string host;
  return WritablePath(virt, true, host) && HostFileExists(host) && HostDeleteFile(host);
}

bool TFtpFileSpace::RemoveDir(std::string_view virt) const {
  std::string host;
  return WritablePath(virt, true, host) && HostDirExists(host) && HostDeleteDirTree(host);
}

// For "/a/b" it makes "/a", then "/a/b"; the order matters, as WritablePath needs the folder above
// to exist. Levels made before a failure stay. An empty path or "/" returns false.
bool TFtpFileSpace::MakeDir(std::string_view virt) const {
  // Each level is checked as it is made, so no link can lead it outside.
  std::string partial;
  std::string_view rest = virt;
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    if (rest.empty()) break;
    const size_t slash = rest.find('/');
    partial += "/" + std::string(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    std::string host;
    if (!WritablePath(partial, false, host)) return false;
    if (!HostDirExists(host) && !HostForceDirs(host)) return false;
  }
  return !partial.empty();
}

bool TFtpFileSpace::Rename(std::string_view from, std::string_view to) const {
  std::string source;
  std::string target;
  return WritablePath(from, true, source) && WritablePath(to, false, target) &&
         HostRenameFile(source, target);
}

bool TFtpFileSpace::List(std::string_view virt, std::vector<TEntry>& out) const {
  out.clear();
  std::string host;
  if (!HostPath(virt, true, host) || !HostDirExists(host)) return false;
  std::vector<THostDirEntry> entries;
  if (!HostListDir(host, entries)) return false;
  for (const THostDirEntry& e : entries) {
    TEntry entry{e.Name, e.IsDir, 0};
    // A link leading outside is not shown.
    std::string canonical;
    if (!HostCanonicalPath(host + "/" + e.Name, canonical) || !Inside(canonical)) continue;
    THostFileStat st;
    if (HostStat(canonical, st)) {
      // The type and size shown are those of the link's target, while the name stays that of the
      // link. A link that cannot be resolved was already skipped above.
      entry.IsDir = st.IsDir;
      if (!st.IsDir) entry.Size = st.Size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : uint32_t(st.Size);
    }
    out.push_back(std::move(entry));
  }
  return true;
}

bool TFtpDownload::Begin(const TFtpFileSpace& space, std::string_view virt, uint64_t offset) {
  THostFileStat st;
  if (!space.HostPath(virt, true, host_) || !HostStat(host_, st) || st.IsDir || !HostCanRead(host_)) {
    return false;
  }
  size_ = uint64_t(st.Size);
  // An offset past the end is cut to the size, so position_ never exceeds size_ and the
  // subtraction in ReadNext cannot wrap.
  position_ = std::min(offset, size_);
  return true;
}

// Appends up to n bytes to out. kGot with nothing appended means the end; bytes added to the file
// after Begin are not sent, as size_ is fixed there.
TFtpSendSource::TRead TFtpDownload::ReadNext(TBuffer& out, uint32_t n) {
  n = uint32_t(std::min<uint64_t>(n, size_ - position_));
  if (n == 0) return kGot;
  const uint32_t at = out.Count();
  if (!out.SetLength(at + n, false)) return kFailed;
  size_t got = n;
  if (!HostReadFileAt(host_, position_, out.Data() + at, got, nullptr) || got == 0) {
    // A file cut while it is sent ends the send rather than looping on it.
    out.SetLength(at, false);
    position_ = size_;
    return kFailed;
  }
  // A read may bring fewer bytes than asked, so the buffer is trimmed to what came and the next
  // call goes on from there.
  out.SetLength(at + uint32_t(got), false);
  position_ += got;
  return kGot;
}

bool TFtpUpload::Begin(const TFtpFileSpace& space, std::string_view virt, uint64_t cap) {
  // Drops an upload still open on this object before its fields are set anew.
  Abort();
  state_ = kIdle;
  if (!space.WritablePath(virt, false, host_) || HostDirExists(host_)) return false;
  if (!writer_.Begin(host_)) return false;
  // The disk writes the file while it arrives: the sync before the 226
  // then waits for the last few megabytes only.
  writer_.SetWriteBehind(kWriteBehind);
  cap_ = cap;
  room_ = 0;
  since_room_ = 0;
  state_ = kOpen;
  return true;
}

void TFtpUpload::Take(const void* data, size_t n) {
  if (state_ != kOpen || n == 0) return;
  // The disk's room is asked again every few megabytes.
  constexpr uint64_t kRoomStep = 4194304;
  const uint64_t size = uint64_t(writer_.Written());
  // With pieces of 65536 bytes, 64 fit in one step and the 65th asks again. A piece larger than
  // the remembered room also asks afresh, so space freed meanwhile counts before the upload is
  // refused.
  if (since_room_ == 0 || since_room_ + n > kRoomStep || n > room_) {
    const size_t slash = host_.rfind('/');
    const int64_t room = HostDiskFree(slash == std::string::npos ? "." : host_.substr(0, slash));
    // A negative answer means the room is unknown; it is then taken as unlimited and not counted
    // down below.
    room_ = room >= 0 ? uint64_t(room) : UINT64_MAX;
    since_room_ = 0;
  }
  since_room_ += n;
  // A file of exactly cap_ bytes still passes. After a refusal the state is no longer kOpen, so
  // further pieces are ignored and Finish reports kTooBig.
  if (size + n > cap_ || room_ < n) {
    writer_.Abort();
    state_ = kTooBig;
    return;
  }
  if (!writer_.Append(data, n)) {
    writer_.Abort();
    state_ = kFailed;
    return;
  }
  if (room_ != UINT64_MAX) room_ -= n;
}

TFtpUpload::TState TFtpUpload::Finish() {
  // Commits only an open upload; a repeated call, or one after a failure, just returns the state
  // already reached.
  if (state_ == kOpen) state_ = writer_.Commit() ? kStored : kFailed;
  return state_;
}

void TFtpUpload::Abort() {
  writer_.Abort();
  // Only an open upload turns into a failed one; kStored and kTooBig keep their meaning.
  if (state_ == kOpen) state_ = kFailed;
}
