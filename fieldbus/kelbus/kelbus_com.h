// TComKelBUS: the serial endpoint of the field bus. It turns received bytes
// into frames and frame bodies into bytes; it knows nothing of modules.
//
// Every correct frame goes to the answer handler, whose reply (possibly
// nothing) is sent at once; a master driving the bus then asks the request
// builder for its next frame. Both are methods of the owning network.
//
// Receiver states: 0 idle, 1 after STX (header next), 2 length next,
// 3 reading the address, 4 reading data and CRC. The mode decides what is
// taken:
//   - 0 slave: answers of other modules are ignored, and a request whose
//     address differs from the own VID is dropped at its first wrong byte;
//   - 1 master listening ("Master OFF");
//   - 2 master driving the bus ("Master ON"): a request heard from another
//     master raises the other-master flag, and from then on no frame is
//     taken until ReleaseBus.
//
// Rejected frames count in the port's error counter (the network's
// "ErrorRx") and in the Len or CRC counters of both statistics records. A
// frame too long to send (kelbus_frame.h) is not sent: TX does not move, but
// TooLongDropped counts it so the loss shows.
//
// Main thread only, from the owning network's poll of the port.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fieldbus/kelbus/kelbus_stats.h"
#include "kernel/host/serial.h"

class TComKelBUS : public TCom {
 public:
  enum TMode : uint8_t { kModeSlave = 0, kModeMasterOff = 1, kModeMasterOn = 2 };
  enum TRxState : uint8_t {
    kRxIdle = 0,
    kRxHeader = 1,
    kRxLength = 2,
    kRxAddress = 3,
    kRxData = 4
  };

  // frame: header, length, address and data of a correct frame (CRC taken
  // off); reply: the body to send back, left empty for none.
  using TAnswerHandler = std::function<void(std::string_view frame, std::string& reply)>;
  // request: the next body to send, left empty for none.
  using TRequestBuilder = std::function<void(std::string& request)>;

  static constexpr uint32_t kRingSize = 1024;
  static constexpr size_t kBufferMax = 255;

  // Opens the port at once, no parity, 8 data bits, 1 stop bit. The caller
  // checks OpenResult and drops the endpoint when the port did not open.
  static std::unique_ptr<TComKelBUS> Create(std::string_view port, uint32_t own_vid,
                                            uint8_t baud_code, TAnswerHandler on_answer,
                                            TRequestBuilder on_request);

  // Receiver idle, buffers emptied, then the port is opened.
  TComResult Open() override;
  // Sends the pending body (asking the request builder first when nothing is
  // pending), then writes the transmit ring to the port.
  TComResult Transmit() override;
  // The data-arrived method: reads the receive ring until it is empty or a
  // header stops reading until the next poll.
  void ReceiveBytes();
  // A master goes back to listening and forgets the other master.
  void ReleaseBus();

  void SetMode(TMode mode) { mode_ = mode; }
  TMode Mode() const { return mode_; }
  uint32_t OwnVID() const { return own_vid_; }
  uint8_t RxState() const { return rx_state_; }
  bool OtherMaster() const { return other_master_ != 0; }
  int32_t LastHeaderTime() const { return last_header_time_; }
  const std::string& PendingOutput() const { return pending_; }

  TKelBusStats& StatsA() { return stats_a_; }
  TKelBusStats& StatsB() { return stats_b_; }
  uint32_t TooLongDropped() const { return too_long_dropped_; }

 protected:
  friend class TSerial;
  TComKelBUS() = default;
  // Code 12 runs at 96000 on this port, not at 9600 as on a plain COM port.
  uint32_t LineRate() const override;

 private:
  // One byte after escaping was undone; false when reading must stop until
  // the next poll.
  bool TakeByte(uint8_t b);
  bool TakeHeader(uint8_t b);
  void TakeLength(uint8_t b);
  void TakeAddress(uint8_t b);
  void TakeData(uint8_t b);
  void FrameComplete();
  void SendPending();

  uint8_t rx_state_ = kRxIdle;
  // buffer_[0] is the expected total (L + 4, kept in a byte); the bytes
  // from 1 on are header, length, address, data and CRC as they arrived.
  uint8_t buffer_[kBufferMax + 1] = {};
  uint8_t count_ = 0;
  std::string pending_;
  TMode mode_ = kModeSlave;
  uint32_t own_vid_ = 0;
  TRequestBuilder on_request_;
  TAnswerHandler on_answer_;
  uint8_t other_master_ = 0;
  int32_t last_header_time_ = 0;
  uint8_t escape_pending_ = 0;
  TKelBusStats stats_a_;
  TKelBusStats stats_b_;
  uint32_t too_long_dropped_ = 0;
};
