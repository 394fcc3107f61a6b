// <asm/termbits.h> gives termios2 (any line rate) but cannot share a unit
// with <termios.h>, so the few termios calls used here are their ioctls.
#include "kernel/host/serial_port.h"

#include <asm/termbits.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

// Any count other than 5, 6 or 7 becomes 8 data bits; no value is refused.
tcflag_t SizeFlag(uint8_t bits) {
  switch (bits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

// 1 is odd, 2 even, 3 mark and 4 space; any other value means no parity. ReadLine maps the flags
// back to the same numbers, so the two must change together.
tcflag_t ParityFlags(uint8_t parity) {
  switch (parity) {
    case 1:
      return PARENB | PARODD;
    case 2:
      return PARENB;
    case 3:
      return PARENB | CMSPAR | PARODD;  // mark: the parity bit always 1
    case 4:
      return PARENB | CMSPAR;           // space: always 0
    default:
      return 0;
  }
}

// Raw: no line editing, no translation, no flow control; reads give what is
// there (VMIN 0, VTIME 0).
void MakeRaw(termios2& t, const THostSerialLine& line) {
  t.c_iflag = IGNBRK;
  t.c_oflag = 0;
  t.c_lflag = 0;
  // CREAD turns the receiver on and CLOCAL ignores the modem status lines. BOTHER makes the driver
  // take the rate as a plain number from c_ispeed and c_ospeed, so 96000 works without a rate
  // constant of its own.
  t.c_cflag = CREAD | CLOCAL | BOTHER | SizeFlag(line.DataBits) | ParityFlags(line.Parity);
  if (line.StopBits == 2) t.c_cflag |= CSTOPB;
  t.c_ispeed = line.Rate;
  t.c_ospeed = line.Rate;
  for (cc_t& c : t.c_cc) c = 0;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

}  // namespace

bool THostSerialPort::Open(const std::string& device, const THostSerialLine& line,
                           THostError* error) {
  // An open port is closed first, so opening again does not leak the earlier descriptor.
  Close();
  // O_NOCTTY keeps the device from becoming the controlling terminal, O_NONBLOCK keeps open from
  // waiting for a carrier and Read and Write from blocking, and O_CLOEXEC keeps the descriptor out
  // of programs started later.
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return HostFail("open", error);
  fd_ = fd;
  device_ = device;
  // Not shared: a second opener gets EBUSY, as on the original host.
  if (ioctl(fd_, TIOCEXCL) != 0) {
    // The error is recorded before Close, whose own system call could change errno.
    HostFail("ioctl TIOCEXCL", error);
    Close();
    return false;
  }
  if (!Apply(line, error)) {
    Close();
    return false;
  }
  // DTR and RTS on. A pseudo-terminal has no modem lines and refuses this.
  const int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd_, TIOCMBIS, &lines) != 0 && errno != ENOTTY && errno != EINVAL) {
    HostFail("ioctl TIOCMBIS", error);
    Close();
    return false;
  }
  // Bytes queued before the line was set up are dropped, so the caller starts with empty queues.
  if (!Purge(true, true, error)) {
    Close();
    return false;
  }
  return true;
}

// Can also be called on an open port to change its line. A closed port and a rate of 0 are refused
// with a set error code, before any ioctl is made.
bool THostSerialPort::Apply(const THostSerialLine& line, THostError* error) {
  if (fd_ < 0) return HostFailWith("ioctl TCSETS2", EBADF, error);
  if (line.Rate == 0) return HostFailWith("ioctl TCSETS2", EINVAL, error);
  termios2 t{};
  // The current settings are read first because MakeRaw leaves some fields alone, such as the line
  // discipline, and these must go back unchanged.
  if (ioctl(fd_, TCGETS2, &t) != 0) return HostFail("ioctl TCGETS2", error);
  MakeRaw(t, line);
  if (ioctl(fd_, TCSETS2, &t) != 0) return HostFail("ioctl TCSETS2", error);
  return true;
}

// Decodes what the driver holds now, which may differ from what Apply asked for. For example,
// PARENB without CMSPAR and PARODD gives parity 2, even. On failure out is left untouched.
bool THostSerialPort::ReadLine(THostSerialLine& out, THostError* error) const {
  termios2 t{};
  if (fd_ < 0) return HostFailWith("ioctl TCGETS2", EBADF, error);
  if (ioctl(fd_, TCGETS2, &t) != 0) return HostFail("ioctl TCGETS2", error);
  out.Rate = t.c_ospeed;
  switch (t.c_cflag & CSIZE) {
    case CS5:
      out.DataBits = 5;
      break;
    case CS6:
      out.DataBits = 6;
      break;
    case CS7:
      out.DataBits = 7;
      break;
    default:
      out.DataBits = 8;
  }
  out.StopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  if (!(t.c_cflag & PARENB)) {
    out.Parity = 0;
  } else if (t.c_cflag & CMSPAR) {
    out.Parity = (t.c_cflag & PARODD) ? 3 : 4;
  } else {
    out.Parity = (t.c_cflag & PARODD) ? 1 : 2;
  }
  return true;
}

// May be called repeatedly; the descriptor is set to -1 so that it is closed only once.
void THostSerialPort::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
}

int32_t THostSerialPort::InputQueued(THostError* error) const {
  int n = 0;
  // The comma records the error and then gives -1, which no valid count can be.
  if (ioctl(fd_, FIONREAD, &n) != 0) return HostFail("ioctl FIONREAD", error), -1;
  return n;
}

int32_t THostSerialPort::OutputQueued(THostError* error) const {
  int n = 0;
  if (ioctl(fd_, TIOCOUTQ, &n) != 0) return HostFail("ioctl TIOCOUTQ", error), -1;
  return n;
}

// Gives the bytes read, 0 when nothing waits and -1 on an error. A call interrupted by a signal is
// simply repeated.
int32_t THostSerialPort::Read(void* data, size_t n, THostError* error) {
  for (;;) {
    const ssize_t got = read(fd_, data, n);
    if (got >= 0) return static_cast<int32_t>(got);
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return 0;
    return HostFail("read", error), -1;
  }
}

// May take fewer bytes than given, or 0 when the output queue is full, so the caller has to send
// the rest itself.
int32_t THostSerialPort::Write(const void* data, size_t n, THostError* error) {
  for (;;) {
    const ssize_t put = write(fd_, data, n);
    if (put >= 0) return static_cast<int32_t>(put);
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return 0;
    return HostFail("write", error), -1;
  }
}

bool THostSerialPort::Purge(bool input, bool output, THostError* error) {
  if (!input && !output) return true;
  const int which = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
  // tcflush is this ioctl.
  if (ioctl(fd_, TCFLSH, which) != 0) return HostFail("ioctl TCFLSH", error);
  return true;
}

namespace {

// The number after the prefix of a device name ("ttyUSB" in "ttyUSB3"),
// -1 when the name is not the prefix and digits.
long DeviceNumber(std::string_view name, std::string_view prefix) {
  // "ttyS12" with "ttyS" gives 12; "ttyS" alone has no digits and gives -1. "ttyUSB3" also fails
  // for "ttyS", because "USB3" is not a number.
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return -1;
  const std::string_view digits = name.substr(prefix.size());
  // At most four digits are taken, so the conversion below cannot overflow.
  if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return -1;
  return std::strtol(std::string(digits).c_str(), nullptr, 10);
}

// A legacy port with a UART behind it: its port type (sysfs) is not 0.
bool UartPresent(const std::string& name) {
  // When the file is missing or holds no number, the extraction fails and the port counts as
  // absent.
  std::ifstream type("/sys/class/tty/" + name + "/type");
  int value = 0;
  return type >> value && value != 0;
}

}  // namespace

std::vector<std::string> HostSerialDevices() {
  static constexpr std::string_view kPrefixes[] = {"ttyS", "ttyUSB", "ttyACM"};
  // One list for each prefix, so the result keeps the order of kPrefixes whatever order readdir
  // gives. If /dev cannot be opened, the result is empty.
  std::vector<std::pair<long, std::string>> found[std::size(kPrefixes)];
  if (DIR* dir = opendir("/dev")) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      for (size_t kind = 0; kind < std::size(kPrefixes); ++kind) {
        const long number = DeviceNumber(name, kPrefixes[kind]);
        if (number < 0) continue;
        // Only the first prefix, ttyS, needs this check. The name cannot match another prefix, so
        // the search for it ends here.
        if (kind == 0 && !UartPresent(name)) break;
        found[kind].emplace_back(number, "/dev/" + name);
        break;
      }
    }
    closedir(dir);
  }
  std::vector<std::string> devices;
  for (auto& kind : found) {
    // Pairs sort by number first, so ttyUSB2 comes before ttyUSB10, which sorting by path would
    // reverse.
    std::sort(kind.begin(), kind.end());
    for (auto& [number, path] : kind) devices.push_back(std::move(path));
  }
  return devices;
}
