/*
 * Moves bytes between a host serial device and two ring buffers, so that protocol code reads and
 * writes memory and does not touch the line itself. Setup allocates the rings; Open then finds the
 * device, sets the line and empties both rings. From there each Poll fills the receive ring, lets
 * the data method read it and drains the transmit ring. In both rings one slot stays unused,
 * because equal positions mean empty, and a missing ring has size 0 and thus no room. The received
 * and sent figures count what the protocol took and queued, not what crossed the wire.
 */
#include "kernel/host/serial.h"

#include <algorithm>

#include "kernel/host/hard.h"
#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

// A device path is returned as it is. Otherwise the length check leaves room for one or two digits
// after the prefix: "COM12" gives n = 12 and /dev/ttyS11, while "COM100" is already refused for
// its six characters.
std::string DefaultSerialDevice(std::string_view port) {
  if (!port.empty() && port[0] == '/') return std::string(port);
  if (port.size() < 4 || port.size() > 5 || !StrSameText(port.substr(0, 3), "COM")) return {};
  const std::string_view digits = port.substr(3);
  if (!IsDigitText(digits)) return {};
  const int32_t n = TextToIntLoose(digits);
  if (n < 1 || n > 99) return {};
  return "/dev/ttyS" + IntToText(n - 1);
}

// ---- TSerial: life ------------------------------------------------------------------

void TSerial::Setup(std::string_view name, TDataArrived on_data, uint32_t rx_size,
                    uint32_t tx_size, uint8_t baud_code, uint8_t parity, uint8_t eight_bits,
                    uint8_t two_stop_bits, uint8_t options) {
  // The name is cut before the number is read from it. Only the two characters after the third are
  // looked at, so "COM150" gives 15, and the clamp turns "COM0" into 1. A name that does not start
  // with CO keeps port number 0.
  port_name_ = std::string(name.substr(0, kPortNameMax));
  if (port_name_.size() >= 2 && StrSameText(port_name_.substr(0, 2), "CO")) {
    const std::string digits = port_name_.size() > 3 ? port_name_.substr(3, 2) : std::string();
    port_number_ = static_cast<uint16_t>(ClampInt(TextToIntLoose(digits), 1, 99));
  }
  on_data_ = std::move(on_data);
  baud_code_ = baud_code;
  parity_ = parity;
  eight_bits_ = eight_bits;
  two_stop_bits_ = two_stop_bits;
  options_ = options;
  MakeRing(rx_, rx_size);
  MakeRing(tx_, tx_size);
}

TSerial::~TSerial() {
  FreeRing(rx_);
  FreeRing(tx_);
}

// The size is set only once the memory is there. After a failed allocation Free() therefore
// answers 0, and CanOpen refuses the port.
void TSerial::MakeRing(TRing& ring, uint32_t size) {
  ring = {};
  if (size == 0) return;
  ring.data = static_cast<uint8_t*>(HostMemAlloc(size));
  if (ring.data != nullptr) ring.size = size;
}

void TSerial::FreeRing(TRing& ring) {
  if (ring.data != nullptr) HostMemFree(ring.data);
  ring = {};
}

// The order lets a reply written by the data method leave in the same pass. Bytes the method
// leaves unread trigger it again on the next pass, even when nothing new arrived.
void TSerial::Poll() {
  Receive();
  if (RxCount() > 0 && on_data_) on_data_(*this);
  Transmit();
}

void TSerial::ClearRx() { rx_.read = rx_.write = 0; }
void TSerial::ClearTx() { tx_.read = tx_.write = 0; }

// ---- receive ring ------------------------------------------------------------------------

bool TSerial::PutRxByte(uint8_t b) {
  if (rx_.data == nullptr || rx_.Free() == 0) {
    // A full ring would wrap over unread bytes: the new one is dropped and
    // counted instead.
    if (rx_overruns_ < kErrorCountMax) ++rx_overruns_;
    return false;
  }
  rx_.data[rx_.write] = b;
  // The position wraps by comparison, so it stays below the size; the free slot checked above
  // keeps it from catching up with the read position.
  rx_.write = rx_.write + 1 == rx_.size ? 0 : rx_.write + 1;
  return true;
}

uint32_t TSerial::RxCount() const { return rx_.data == nullptr ? 0 : rx_.Count(); }
uint32_t TSerial::RxFree() const { return rx_.data == nullptr ? 0 : rx_.Free(); }

TComResult TSerial::ReadByte(uint8_t& out) {
  out = 0;
  if (rx_.data == nullptr) return kComErrorMemory;
  if (rx_.Count() == 0) return kComNo;
  out = rx_.data[rx_.read];
  rx_.read = rx_.read + 1 == rx_.size ? 0 : rx_.read + 1;
  ++received_count_;
  return kComOk;
}

// The index wraps past the end: with size 8, read position 5 and n = 4 it is 9 % 8 = 1.
TComResult TSerial::PeekByte(uint32_t n, uint8_t& out) const {
  out = 0;
  if (rx_.data == nullptr) return kComErrorMemory;
  if (rx_.Count() < n + 1) return kComNo;
  out = rx_.data[(rx_.read + n) % rx_.size];
  return kComOk;
}

TComResult TSerial::ReadAll(TBuffer* out) {
  if (rx_.data == nullptr || out == nullptr) return kComErrorMemory;
  const uint32_t n = rx_.Count();
  if (n == 0) return kComNo;
  // Two contiguous runs at most; the buffer grows once or the ring stays.
  const uint32_t first = std::min(n, rx_.size - rx_.read);
  const uint32_t before = out->Count();
  // With size 8, read position 5 and 7 bytes waiting, 3 come from the end and 4 from the start. If
  // either append fails, the buffer is cut back to its old length and the read position has not
  // moved, so the call can be repeated without loss or duplicates.
  if (!out->AppendBytes(rx_.data + rx_.read, first) ||
      !out->AppendBytes(rx_.data, n - first)) {
    out->SetLength(before, false);
    return kComErrorMemory;
  }
  rx_.read = (rx_.read + n) % rx_.size;
  received_count_ += n;
  return kComOk;
}

// The scan uses its own position, and the ring's read position follows only when the end byte is
// found. An empty ring returns before the buffer is cleared, so out then keeps its old content.
bool TSerial::ReadLine(TBuffer* out, uint8_t end, bool drop_ctrl, bool drop_tab) {
  if (rx_.data == nullptr || out == nullptr || rx_.Count() == 0) return true;
  out->Clear();
  uint32_t pos = rx_.read;
  while (pos != rx_.write) {
    const uint8_t b = rx_.data[pos];
    pos = pos + 1 == rx_.size ? 0 : pos + 1;
    if (b > 31) {
      out->AppendByte(b);
    } else if (!drop_ctrl && !(b == 9 && drop_tab)) {
      out->AppendByte(b);
    }
    if (b == end) {
      received_count_ += out->Count();
      rx_.read = pos;
      return false;
    }
  }
  out->Clear();
  return true;
}

// ---- transmit ring ---------------------------------------------------------------------------

bool TSerial::GetTxByte(uint8_t& out) {
  out = 0;
  if (tx_.data == nullptr || tx_.Count() == 0) return false;
  out = tx_.data[tx_.read];
  tx_.read = tx_.read + 1 == tx_.size ? 0 : tx_.read + 1;
  return true;
}

uint32_t TSerial::TxPending() const { return tx_.data == nullptr ? 0 : tx_.Count(); }
uint32_t TSerial::TxFree() const { return tx_.data == nullptr ? 0 : tx_.Free(); }

TComResult TSerial::WriteByte(uint8_t b) {
  if (tx_.data == nullptr) return kComErrorMemory;
  if (tx_.Free() == 0) {
    // Written anyway, the byte would make a full ring look empty and lose
    // everything waiting in it.
    if (tx_overruns_ < kErrorCountMax) ++tx_overruns_;
    return kComWait;
  }
  tx_.data[tx_.write] = b;
  tx_.write = tx_.write + 1 == tx_.size ? 0 : tx_.write + 1;
  ++sent_count_;
  return kComOk;
}

// A refusal for lack of room changes nothing and counts no overrun, unlike WriteByte. With size 8,
// write position 6 and 5 bytes, 2 go to the end and 3 to the start, and the position becomes 11 %
// 8 = 3.
TComResult TSerial::WriteData(const void* data, uint32_t length) {
  if (tx_.data == nullptr || (data == nullptr && length > 0)) return kComErrorMemory;
  if (length == 0) return kComOk;
  if (tx_.Free() < length) return kComWait;
  const auto* p = static_cast<const uint8_t*>(data);
  const uint32_t first = std::min(length, tx_.size - tx_.write);
  std::copy(p, p + first, tx_.data + tx_.write);
  std::copy(p + first, p + length, tx_.data);
  tx_.write = (tx_.write + length) % tx_.size;
  sent_count_ += length;
  return kComOk;
}

TComResult TSerial::WriteText(std::string_view text) {
  if (tx_.data == nullptr) return kComErrorMemory;
  return WriteData(text.data(), static_cast<uint32_t>(text.size()));
}

TComResult TSerial::WriteBuffer(TBuffer* buffer) {
  if (buffer == nullptr || tx_.data == nullptr) return kComErrorMemory;
  if (buffer->Count() == 0) return kComOk;
  const uint32_t free = tx_.Free();
  const uint32_t n = std::min(buffer->Count(), free > 0 ? free - 1 : 0);
  if (n == 0) return kComWait;
  // n is below the free count, so WriteData has room for it and the bytes may be deleted from the
  // buffer right after.
  WriteData(buffer->Data(), n);
  buffer->DeleteRange(0, n, false);
  return kComOk;
}

void TSerial::CountError() {
  // Stops at the limit, so the counter cannot wrap back to 0.
  if (error_count_ < kErrorCountMax) ++error_count_;
}

// ---- TCom ----------------------------------------------------------------------------------------

TCom::~TCom() { Close(); }

uint32_t TCom::LineRate() const {
  if (BaudCode() == kBaud96000) return 9600;
  return SerialBaudRate(BaudCode());
}

// Closes first, so it can also reopen a port. The state becomes open only at the very end; each
// early return leaves it closed.
TComResult TCom::Open() {
  state_ = kStateClosed;
  Close();
  device_.clear();
  if (THard* hard = Hard()) device_ = hard->SerialDeviceName(PortName());
  if (device_.empty()) device_ = DefaultSerialDevice(PortName());
  if (device_.empty()) return kComBusy;
  THostSerialLine line;
  line.Rate = LineRate();
  line.Parity = Parity();
  line.DataBits = EightBits() ? 8 : 7;
  line.StopBits = TwoStopBits() ? 2 : 1;
  if (line.Rate == 0 || line.Parity > kParitySpace) return kComErrorParam;
  // Missing, in use, or settings refused; the network tries again later.
  if (!port_.Open(device_, line)) return kComBusy;
  // The base versions are named on purpose: the overrides would purge the driver as well, which
  // opening the device has just done.
  TSerial::ClearRx();
  TSerial::ClearTx();
  state_ = kStateOpen;
  return kComOk;
}

TComResult TCom::Receive() {
  last_reads_ = 0;
  if (!port_.IsOpen()) return kComErrorMemory;
  const int32_t queued = port_.InputQueued();
  if (queued <= 0) return kComNo;
  // Only what the ring can hold: the rest waits in the driver.
  uint32_t left = std::min(static_cast<uint32_t>(queued), RxFree());
  uint8_t chunk[kReadChunk];
  while (left > 0) {
    const int32_t got = port_.Read(chunk, std::min(left, kReadChunk));
    ++last_reads_;
    if (got <= 0) break;
    // No byte is dropped here, since left never exceeds the room the ring had at the start.
    for (int32_t i = 0; i < got; ++i) PutRxByte(chunk[i]);
    left -= static_cast<uint32_t>(got);
  }
  return kComOk;
}

TComResult TCom::Transmit() {
  if (!port_.IsOpen()) return kComErrorMemory;
  while (tx_.Count() > 0) {
    // One write can only take a contiguous run. With size 8, read position 6 and write position 3,
    // the first run is 2 bytes and the next turn of the loop sends the other 3.
    const uint32_t run = tx_.write > tx_.read ? tx_.write - tx_.read : tx_.size - tx_.read;
    const int32_t put = port_.Write(tx_.data + tx_.read, run);
    // Refused or nothing taken: the bytes stay for the next pass.
    if (put <= 0) return kComWait;
    tx_.read = (tx_.read + static_cast<uint32_t>(put)) % tx_.size;
  }
  return kComOk;
}

void TCom::Close() {
  port_.Close();
  state_ = kStateClosed;
}

// The driver's queue must go too, or the next Receive would refill the ring with old bytes.
void TCom::ClearRx() {
  if (port_.IsOpen()) port_.Purge(true, false);
  TSerial::ClearRx();
}

void TCom::ClearTx() {
  if (port_.IsOpen()) port_.Purge(false, true);
  TSerial::ClearTx();
}
