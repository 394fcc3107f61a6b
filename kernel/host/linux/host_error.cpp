/*
 * Records a failed host call as a name plus an errno value and turns it into readable text.
 * HostFail passes the current errno to HostFailWith, which fills the caller's THostError if there
 * is one. Text later joins the stored call name with the wording from ErrnoText, as in "open: no
 * such file or directory".
 */
#include "kernel/host/host_error.h"

#include <cerrno>
#include <cstring>

namespace {

// The texts a trace most often shows, in the form the traces use; the rest
// come from the C library, first letter lowered.
#define HOST_ERRNO_MAP(X)                         \
  X(EACCES, "permission denied")                  \
  X(EPERM, "operation not permitted")             \
  X(ENOENT, "no such file or directory")          \
  X(EEXIST, "file exists")                        \
  X(ENOTDIR, "not a directory")                   \
  X(EISDIR, "is a directory")                     \
  X(ENOSPC, "no space left on device")            \
  X(EFBIG, "file too large")                      \
  X(EROFS, "read-only file system")               \
  X(EBUSY, "device or resource busy")             \
  X(EAGAIN, "resource temporarily unavailable")   \
  X(EINTR, "interrupted system call")             \
  X(EINVAL, "invalid argument")                   \
  X(EIO, "input/output error")                    \
  X(ENOTTY, "inappropriate ioctl for device")     \
  X(ENXIO, "no such device or address")           \
  X(ENODEV, "no such device")                     \
  X(EBADF, "bad file descriptor")                 \
  X(ENOMEM, "cannot allocate memory")             \
  X(EMFILE, "too many open files")                \
  X(ECONNREFUSED, "connection refused")           \
  X(ECONNRESET, "connection reset by peer")       \
  X(ETIMEDOUT, "connection timed out")            \
  X(EHOSTUNREACH, "no route to host")             \
  X(ENETUNREACH, "network is unreachable")        \
  X(EADDRINUSE, "address already in use")         \
  X(EPIPE, "broken pipe")                         \
  X(ENOTEMPTY, "directory not empty")

}  // namespace

std::string ErrnoText(int err) {
  switch (err) {
// Each pair in the map becomes a case label, so two names for one value, such as EAGAIN and
// EWOULDBLOCK on Linux, cannot both be listed.
#define HOST_ERRNO_CASE(code, text) \
  case code:                        \
    return text;
    HOST_ERRNO_MAP(HOST_ERRNO_CASE)
#undef HOST_ERRNO_CASE
    default:
      break;
  }
  char buf[128];
  // GNU strerror_r answers a pointer that may or may not be buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  std::string out = text != nullptr ? text : "";
  // A code the C library doesn't know, say 9999, comes out as "error 9999".
  if (out.empty() || out.rfind("Unknown error", 0) == 0) return "error " + std::to_string(err);
  if (out[0] >= 'A' && out[0] <= 'Z') out[0] = static_cast<char>(out[0] - 'A' + 'a');
  return out;
}

std::string THostError::Text() const {
  // Zero means no failure was recorded, hence the empty text.
  if (Errno == 0) return {};
  return std::string(Call) + ": " + ErrnoText(Errno);
}

// Answers false in every case, so a bool function can return the call directly; a null error just
// drops the details.
bool HostFailWith(const char* call, int err, THostError* error) {
  if (error != nullptr) {
    error->Call = call;
    // A zero err is stored as EIO, since Text would show nothing for it.
    error->Errno = err != 0 ? err : EIO;
  }
  return false;
}

// Reads errno on entry, so call it before any cleanup, such as close, that could overwrite it.
bool HostFail(const char* call, THostError* error) { return HostFailWith(call, errno, error); }
