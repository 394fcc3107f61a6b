// THostSerialPort: one serial device of the host (termios), opened for the
// station's serial ports.
//
// The device is opened non-blocking and exclusive (TIOCEXCL), in raw mode
// with no flow control, DTR and RTS on. Line rates go through termios2, so a
// rate the classic speed table lacks (96000 for the field bus) is set as it
// is. Reads and writes never wait: they move what the driver holds or takes
// at this moment.
//
// Host contract: this header names no platform type, so every layer may
// include it; the Linux code behind it is kernel/host/linux/serial_port.cpp (termios2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/host/host_error.h"

struct THostSerialLine {
  uint32_t Rate = 9600;
  uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t DataBits = 8;  // 5..8
  uint8_t StopBits = 1;  // 1 or 2
};

class THostSerialPort {
 public:
  THostSerialPort() = default;
  ~THostSerialPort() { Close(); }
  THostSerialPort(const THostSerialPort&) = delete;
  THostSerialPort& operator=(const THostSerialPort&) = delete;

  // Opens the device with the line settings and purges both queues. On
  // failure the port stays closed.
  bool Open(const std::string& device, const THostSerialLine& line, THostError* error = nullptr);
  // New line settings on an open port.
  bool Apply(const THostSerialLine& line, THostError* error = nullptr);
  // The settings the driver holds now (rate as termios2 keeps it).
  bool ReadLine(THostSerialLine& out, THostError* error = nullptr) const;
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::string& Device() const { return device_; }

  // Bytes the driver has received and not yet given (FIONREAD); -1 on error.
  int32_t InputQueued(THostError* error = nullptr) const;
  // Bytes the driver still has to send (TIOCOUTQ); -1 on error.
  int32_t OutputQueued(THostError* error = nullptr) const;
  // At most n bytes; 0 when nothing waits, -1 on error.
  int32_t Read(void* data, size_t n, THostError* error = nullptr);
  // As many of the n bytes as the driver takes now; 0 when it takes none,
  // -1 on error.
  int32_t Write(const void* data, size_t n, THostError* error = nullptr);
  // Drops what the driver holds in either direction (tcflush).
  bool Purge(bool input, bool output, THostError* error = nullptr);

 private:
  int fd_ = -1;
  std::string device_;
};

// The serial devices of this host, each kind in number order: the UARTs the
// kernel found (/dev/ttyS<n> whose port type is not 0: the kernel makes a
// node for every possible legacy port), then USB adapters (/dev/ttyUSB<n>)
// and USB modems (/dev/ttyACM<n>).
std::vector<std::string> HostSerialDevices();
