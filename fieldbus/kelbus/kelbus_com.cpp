#include "fieldbus/kelbus/kelbus_com.h"

#include "fieldbus/kelbus/kelbus_frame.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/serial_settings.h"

std::unique_ptr<TComKelBUS> TComKelBUS::Create(std::string_view port, uint32_t own_vid,
                                               uint8_t baud_code, TAnswerHandler on_answer,
                                               TRequestBuilder on_request) {
  auto on_data = [](TSerial& serial) { static_cast<TComKelBUS&>(serial).ReceiveBytes(); };
  std::unique_ptr<TComKelBUS> com =
      TSerial::Create<TComKelBUS>(port, on_data, kRingSize, kRingSize, baud_code, 0, 1, 0, 0);
  com->own_vid_ = own_vid;
  com->on_answer_ = std::move(on_answer);
  com->on_request_ = std::move(on_request);
  KelBusStatsClear(1, com->stats_a_);
  KelBusStatsClear(0, com->stats_b_);
  return com;
}

uint32_t TComKelBUS::LineRate() const {
  if (BaudCode() == kBaud96000) return 96000;
  return TCom::LineRate();
}

TComResult TComKelBUS::Open() {
  rx_state_ = kRxIdle;
  count_ = 0;
  escape_pending_ = 0;
  pending_.clear();
  return TCom::Open();
}

void TComKelBUS::ReleaseBus() {
  if (mode_ != kModeSlave) mode_ = kModeMasterOff;
  last_header_time_ = UptimeSecs();
  other_master_ = 0;
}

void TComKelBUS::ReceiveBytes() {
  uint8_t b = 0;
  while (ReadByte(b) == kComOk) {
    if (b == kKelBusStx || b == kKelBusEtx) {
      rx_state_ = b == kKelBusStx ? kRxHeader : kRxIdle;
      // A frame boundary ends any escape a broken frame left open, so it
      // cannot reach into the next frame's header.
      escape_pending_ = 0;
      continue;
    }
    if (b == kKelBusDle) {
      escape_pending_ = 1;
      continue;
    }
    if (escape_pending_ != 0) {
      escape_pending_ = 0;
      b &= static_cast<uint8_t>(~kKelBusEscapeBit);
    }
    if (!TakeByte(b)) return;
  }
}

bool TComKelBUS::TakeByte(uint8_t b) {
  switch (rx_state_) {
    case kRxHeader:
      return TakeHeader(b);
    case kRxLength:
      TakeLength(b);
      break;
    case kRxAddress:
      TakeAddress(b);
      break;
    case kRxData:
      TakeData(b);
      break;
    default:
      break;  // idle: outside a frame
  }
  return true;
}

bool TComKelBUS::TakeHeader(uint8_t b) {
  if (other_master_ != 0 || (b & 0x80) != 0) return true;
  const bool answer = (b & kKelBusAnswerBit) != 0;
  // A slave skips a module's answer whole: staying after STX would read the
  // answer's length byte as the header of a request. The rest waits for the
  // next poll.
  if (answer && mode_ == kModeSlave) {
    rx_state_ = kRxIdle;
    return false;
  }
  if (!answer && mode_ == kModeMasterOn) {
    other_master_ = 1;
    return false;
  }
  buffer_[1] = b;
  count_ = 1;
  last_header_time_ = UptimeSecs();
  rx_state_ = kRxLength;
  return true;
}

void TComKelBUS::TakeLength(uint8_t b) {
  buffer_[0] = static_cast<uint8_t>(b + 4);
  buffer_[2] = b;
  count_ = 2;
  if ((buffer_[1] & kKelBusShortBit) != 0) {
    rx_state_ = kRxData;
  } else {
    rx_state_ = b < kKelBusVIDSize ? kRxIdle : kRxAddress;
  }
}

void TComKelBUS::TakeAddress(uint8_t b) {
  const size_t place = count_ - 2;  // 0 for the most significant byte
  if (mode_ == kModeSlave &&
      b != static_cast<uint8_t>(own_vid_ >> (8 * (kKelBusVIDSize - 1 - place)))) {
    rx_state_ = kRxIdle;
    return;
  }
  buffer_[++count_] = b;
  if (count_ == 2 + kKelBusVIDSize) rx_state_ = kRxData;
}

void TComKelBUS::TakeData(uint8_t b) {
  if (count_ == kBufferMax) {
    rx_state_ = kRxIdle;
    return;
  }
  buffer_[++count_] = b;
  if (count_ == buffer_[0]) FrameComplete();
}

void TComKelBUS::FrameComplete() {
  pending_.clear();
  const uint8_t length = buffer_[2];
  // Worked out in full: a length of 255 wraps the expected total to 3, and
  // must end as a length error.
  if (static_cast<int>(buffer_[0]) - 4 != length) {
    KelBusCount(stats_a_.Len);
    KelBusCount(stats_b_.Len);
    CountError();
  } else if (Crc16Update(kCrc16Start, buffer_ + 1, count_) == 0) {
    KelBusCount(stats_a_.RX);
    std::string_view frame(reinterpret_cast<const char*>(buffer_ + 1), count_ - 2u);
    if (on_answer_) on_answer_(frame, pending_);
  } else {
    KelBusCount(stats_a_.CRC);
    KelBusCount(stats_b_.CRC);
    CountError();
  }
  if (pending_.empty() && mode_ == kModeMasterOn && on_request_) on_request_(pending_);
  if (!pending_.empty()) Transmit();
  rx_state_ = kRxIdle;
}

TComResult TComKelBUS::Transmit() {
  if (pending_.empty() && on_request_) on_request_(pending_);
  if (!pending_.empty()) SendPending();
  return TCom::Transmit();
}

void TComKelBUS::SendPending() {
  std::string wire;
  if (KelBusWireFrame(pending_, wire)) {
    // The ring holds four frames of the largest size: a frame that finds no
    // room is one the line could not have taken anyway, and is not counted.
    if (WriteText(wire) == kComOk) KelBusCount(stats_a_.TX);
  } else {
    ++too_long_dropped_;
  }
  pending_.clear();
}
