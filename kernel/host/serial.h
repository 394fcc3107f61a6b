// Serial ports: TSerial, the abstract port with its receive and transmit
// rings, and TCom, a COM port on a host serial device.
//
// The network that owns a port calls Poll on every pass: the port moves what
// the host driver received into the receive ring, the data-arrived method
// lets the protocol read it, and the transmit ring is written out. Protocols
// never wait for the line; they read from and write to the rings.
//
// Rings. A ring of size n holds at most n - 1 bytes; it is empty when both
// positions are equal. Bytes are never lost silently:
//   - PutRxByte into a full ring drops the new byte and counts an overrun
//     (RxOverruns);
//   - WriteByte into a full transmit ring writes nothing, answers kComWait and
//     counts an overrun (TxOverruns);
//   - TCom::Receive takes from the driver only what the ring has room for;
//     the rest stays queued in the driver for the next pass.
//
// Statuses are the shared result codes: kComOk, kComNo (nothing there),
// kComWait (no room, or the host took nothing), kComBusy (port not
// available), kComErrorParam, kComErrorMemory (no ring, nothing to work on,
// or not open).
//
// Host devices. "COMn" is the device named by key "COMn" of section "COM" of
// the host's INI file (THard::SerialDeviceName), by default /dev/ttyS(n-1);
// "PIPEn" only by its key. The device is opened exclusively, raw, with DTR
// and RTS on and no flow control. Baud code 12 (96000) runs a COM port at
// 9600; a field-bus port derived from TCom may run it at 96000 (LineRate).
//
// Port classes keep their constructors protected and befriend TSerial, so
// every port is made (and opened) by TSerial::Create.
//
// Main thread only; nothing here waits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/host/result_codes.h"
#include "kernel/host/serial_port.h"
#include "kernel/lib/serial_settings.h"

class TBuffer;

class TSerial {
 public:
  using TDataArrived = std::function<void(TSerial& port)>;

  enum : uint8_t { kStateClosed = 0, kStateOpen = 2 };
  static constexpr uint32_t kErrorCountMax = 4000000000u;
  static constexpr size_t kPortNameMax = 15;

  // A port of class T with its rings, opened at once (Open of T) when the
  // name is not empty and both rings exist; OpenResult tells how that went
  // (kComErrorMemory when it did not run). A port whose open result is not
  // kComOk counts as missing.
  template <class T>
  static std::unique_ptr<T> Create(std::string_view name, TDataArrived on_data, uint32_t rx_size,
                                   uint32_t tx_size, uint8_t baud_code, uint8_t parity,
                                   uint8_t eight_bits, uint8_t two_stop_bits, uint8_t options) {
    std::unique_ptr<T> port(new T());
    port->Setup(name, std::move(on_data), rx_size, tx_size, baud_code, parity, eight_bits,
                two_stop_bits, options);
    port->open_result_ = port->CanOpen() ? port->Open() : kOpenNotRun;
    return port;
  }
  // The same from a serial link text read into a TSerialSpec.
  template <class T>
  static std::unique_ptr<T> Create(const TSerialSpec& spec, TDataArrived on_data,
                                   uint32_t rx_size, uint32_t tx_size);

  virtual ~TSerial();
  TSerial(const TSerial&) = delete;
  TSerial& operator=(const TSerial&) = delete;

  // ---- virtual operations ------------------------------------------------------
  virtual TComResult Open() { return kComNo; }
  virtual TComResult Receive() { return kComNo; }
  virtual TComResult Transmit() { return kComNo; }
  virtual void Close() {}
  virtual bool IsOpen() const { return false; }
  // Receive, then the data-arrived method when received bytes wait, then
  // Transmit.
  virtual void Poll();
  virtual void ClearRx();
  virtual void ClearTx();
  // Nothing calls it.
  virtual bool Option8(int32_t /*value*/) { return true; }

  // ---- receive ring ----------------------------------------------------------------
  // Stores a received byte; false (byte dropped, overrun counted) when the
  // ring is full or missing.
  bool PutRxByte(uint8_t b);
  uint32_t RxCount() const;
  uint32_t RxFree() const;
  TComResult ReadByte(uint8_t& out);
  // The byte n places after the read position, not taken.
  TComResult PeekByte(uint32_t n, uint8_t& out) const;
  // Appends every waiting byte to out and takes them.
  TComResult ReadAll(TBuffer* out);
  // A line up to the end byte into out (emptied first): bytes above 31 are
  // kept, control bytes unless drop_ctrl (tabs unless drop_tab). True when
  // no complete line waits (nothing is taken then); false when a line was
  // taken, the end byte with it.
  bool ReadLine(TBuffer* out, uint8_t end, bool drop_ctrl, bool drop_tab);

  // ---- transmit ring ---------------------------------------------------------------
  // Takes the next byte to send; false when the ring is empty.
  bool GetTxByte(uint8_t& out);
  uint32_t TxPending() const;
  uint32_t TxFree() const;
  TComResult WriteByte(uint8_t b);
  // All or nothing: kComWait when TxFree is smaller than the text.
  TComResult WriteText(std::string_view text);
  TComResult WriteData(const void* data, uint32_t length);
  // Moves as many bytes as fit (at most TxFree - 1) from the front of the
  // buffer, deleting them there; kComWait when none fits.
  TComResult WriteBuffer(TBuffer* buffer);

  // ---- errors and figures ------------------------------------------------------------
  void CountError();
  void ResetErrors() { error_count_ = 0; }

  uint8_t State() const { return state_; }
  TComResult OpenResult() const { return open_result_; }
  const std::string& PortName() const { return port_name_; }
  uint16_t PortNumber() const { return port_number_; }
  uint8_t BaudCode() const { return baud_code_; }
  uint8_t Parity() const { return parity_; }
  uint8_t EightBits() const { return eight_bits_; }
  uint8_t TwoStopBits() const { return two_stop_bits_; }
  uint8_t Options() const { return options_; }
  uint32_t RxSize() const { return rx_.size; }
  uint32_t TxSize() const { return tx_.size; }
  uint32_t ReceivedCount() const { return received_count_; }
  uint32_t SentCount() const { return sent_count_; }
  uint32_t ErrorCount() const { return error_count_; }
  uint32_t RxOverruns() const { return rx_overruns_; }
  uint32_t TxOverruns() const { return tx_overruns_; }

 protected:
  static constexpr TComResult kOpenNotRun = kComErrorMemory;

  struct TRing {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t read = 0;
    uint32_t write = 0;
    uint32_t Count() const { return write >= read ? write - read : size + write - read; }
    uint32_t Free() const { return size == 0 ? 0 : size - Count() - 1; }
  };

  TSerial() = default;
  bool CanOpen() const { return !port_name_.empty() && rx_.data != nullptr && tx_.data != nullptr; }

  uint8_t state_ = kStateClosed;
  TRing rx_;
  TRing tx_;
  uint32_t error_count_ = 0;

 private:
  void Setup(std::string_view name, TDataArrived on_data, uint32_t rx_size, uint32_t tx_size,
             uint8_t baud_code, uint8_t parity, uint8_t eight_bits, uint8_t two_stop_bits,
             uint8_t options);
  static void MakeRing(TRing& ring, uint32_t size);
  static void FreeRing(TRing& ring);

  TComResult open_result_ = kOpenNotRun;
  std::string port_name_;
  uint16_t port_number_ = 0;
  uint8_t baud_code_ = 0;
  uint8_t parity_ = 0;
  uint8_t eight_bits_ = 1;
  uint8_t two_stop_bits_ = 0;
  uint8_t options_ = 0;
  uint32_t received_count_ = 0;
  uint32_t sent_count_ = 0;
  uint32_t rx_overruns_ = 0;
  uint32_t tx_overruns_ = 0;
  TDataArrived on_data_;
};

class TCom : public TSerial {
 public:
  // Most bytes taken from the driver by one read.
  static constexpr uint32_t kReadChunk = 255;

  ~TCom() override;

  TComResult Open() override;
  TComResult Receive() override;
  TComResult Transmit() override;
  void Close() override;
  bool IsOpen() const override { return port_.IsOpen(); }
  void ClearRx() override;
  void ClearTx() override;

  // The host device this port opened (or tried to).
  const std::string& Device() const { return device_; }
  // For a loop watch on the device; -1 when closed.
  int HostFd() const { return port_.Fd(); }
  const THostSerialPort& HostPort() const { return port_; }
  // Host reads made by the last Receive.
  uint32_t LastReceiveReads() const { return last_reads_; }

 protected:
  friend class TSerial;
  TCom() = default;
  // The line rate of the baud code: its rate, except 96000 (code 12), which
  // a COM port runs at 9600. 0 for an unknown code.
  virtual uint32_t LineRate() const;

 private:
  THostSerialPort port_;
  std::string device_;
  uint32_t last_reads_ = 0;
};

// The default device of a port name: /dev/ttyS(n-1) for "COMn" (n 1..99),
// the name itself for a device path ("/dev/ttyUSB0"); empty for any other
// name.
std::string DefaultSerialDevice(std::string_view port);

template <class T>
std::unique_ptr<T> TSerial::Create(const TSerialSpec& spec, TDataArrived on_data, uint32_t rx_size,
                                   uint32_t tx_size) {
  return Create<T>(spec.PortName, std::move(on_data), rx_size, tx_size, spec.BaudCode, spec.Parity,
                   spec.EightBits, spec.TwoStopBits, spec.Options);
}
