// The serial ports of field-bus modules:
// - TNodKelBUS_COM (118): one port of a module, a child of its site named
//   "COM1" or "COM2" (or the "COM1" of a TAVEL serial module). Its Boolean
//   value switches the port on. Below it lives an ordinary network of the
//   link model, "Net", which opens a TComKelB endpoint instead of a host
//   device (links/serial/serial_endpoint.h), so any protocol driver runs on
//   the port as it would on a local COM port;
// - TComKelB: that endpoint. Its rings are all there is: the port takes the
//   bytes the network wrote out of the transmit ring into the site's read
//   requests, and puts the bytes the module received on its line into the
//   receive ring, then runs the network's cycle at once.
//
// The port part of a read request is a control byte (bit 7 port 2, bit 6
// the acknowledge bit, bit 5 set unless more bytes wait than this request
// carries, bit 0 a data request) and up to 120 bytes (56 for a "Zorizu"
// module). The bytes stay until the module toggles the acknowledge bit of
// its answer, and go again with every request until then. A port that must
// send its line settings replaces the whole read request by a command-9
// configuration (kelbus_port_codec.h).
//
// The data taken into a request are budgeted on the frame's escaped length:
// a request never grows past what the bus sends (kelbus_frame.h), whatever
// the bytes are.
//
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/host/serial.h"
#include "kernel/lib/serial_settings.h"
#include "links/serial/serial_endpoint.h"
#include "tree/core/prop_table.h"
#include "tree/values/variables.h"

class TComKelB;
class TNodConnexion;
class TNodNet;
class TNodRessKelBusSite;

inline constexpr int32_t kClassIdKelBusCom = 118;

// The COM network class the ports of one kind of module take instead of
// the plain one, registered by the subsystem that owns the device behind
// them (the text panel module's port carries the panel's own line); nil
// gives the plain network back. Ports made later take it.
void KelBusRegisterPortNetClass(size_t catalogue_index, const TNodClass* cls);

enum : int32_t {
  kKelBusComPropRS485 = 1,
};

class TNodKelBUS_COM : public TNodVarBoolean, public TSerialEndpointOwner {
  BRIXY_NOD_CLASS(TNodKelBUS_COM)

 public:
  static constexpr size_t kDataMax = 120;
  static constexpr size_t kDataMaxZorizu = 56;
  static constexpr size_t kTavelDataMax = 124;

  // Boolean, class id 118, no label.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  // A port has no page of its own: its module's opens.
  void HtmlPage(THTMLBuffer& page) override;

  // The endpoint the port network asks for (it owns it).
  std::unique_ptr<TSerial> CreateEndpoint(TNodNet& net, TSerial::TDataArrived on_data) override;

  // ---- What the owning site calls ----------------------------------------
  // Appends the port's part of a read request whose header and channel
  // bytes are there; or turns the request into the configuration request.
  void EncodeRequest(std::string& request, const TNodRessKelBusSite& site);
  // The port's part of an answer from position (advanced to end); false
  // when the answer does not reach position.
  bool DecodeAnswer(std::string_view frame, size_t end, size_t& position);

  // ---- The TAVEL serial module's sub-frame ----------------------------------
  // Appends the port's sub-frame body (first byte 8, then the flags) within
  // room bytes; false when nothing is to be sent this time.
  bool EncodeTavelRequest(std::string& out, size_t room);
  // A reply sub-frame (its length byte first); false when refused.
  bool DecodeTavelAnswer(std::string_view sub);
  void ClearTx();
  // A configuration request the module did not get goes again.
  void TurnTavelToggleBack() { tavel_toggle_ ^= 1; }

  // The serial link settings of the port: "COMn|9600|0|8|1", or the port
  // network's own line; rates the modules do not run become 9600.
  TSerialSpec LinkRecord() const;
  // The first connection of the port network, nil when none.
  TNodConnexion* Connection() const;
  // Line mode and meter code (option bytes 3 and 4) of a driver running on
  // the port; a change is sent to the module.
  void SetDriverOptions(uint8_t line_mode, uint8_t code);
  void RequestReconfigure() { reconfigure_ = 1; }

  TComKelB* Endpoint() const { return endpoint_; }
  TNodNet* PortNet() const { return net_; }
  uint8_t ModuleKind() const { return module_kind_; }
  uint8_t PortNumber() const { return port_number_; }
  uint8_t AcknowledgeBit() const { return ack_bit_; }
  bool ReconfigurePending() const { return reconfigure_ != 0; }
  bool CanSend() const { return can_send_ != 0; }
  const std::string& Outgoing() const { return outgoing_; }
  bool RS485() const { return rs485_; }

 protected:
  TNodKelBUS_COM() = default;
  ~TNodKelBUS_COM() override;

 private:
  friend class TComKelB;
  void EndpointGone(TComKelB* endpoint) {
    if (endpoint_ == endpoint) endpoint_ = nullptr;
  }
  void CreateNet();
  bool IsModbusRtu() const;
  // Bytes into the receive ring, then the running network's cycle.
  void Deliver(std::string_view data);

  TComKelB* endpoint_ = nullptr;
  uint8_t module_kind_ = 30;
  uint8_t port_number_ = 1;
  uint8_t ack_bit_ = 0;
  uint8_t tavel_toggle_ = 0;
  uint8_t tavel_answer_toggle_ = 0xFF;
  std::string outgoing_;
  uint8_t empty_polls_ = 0;
  uint8_t reconfigure_ = 0;
  uint8_t can_send_ = 1;
  TNodNet* net_ = nullptr;
  std::array<uint8_t, 4> options_ = {0, 0, 0, 0};
  bool rs485_ = false;
  bool has_rs485_ = false;

  static const TPropTable<TNodKelBUS_COM>& Props();
};

class TComKelB : public TSerial {
 public:
  static constexpr uint32_t kRingSize = 8192;

  // "COM1", speed code 8, 8 data bits, no parity, 1 stop bit, rings of
  // 8192 bytes; the port's endpoint becomes this one.
  static std::unique_ptr<TComKelB> Create(TNodKelBUS_COM& port, TDataArrived on_data,
                                          TNodNet& net);
  ~TComKelB() override;

  // Closes, empties both rings, and reports success: there is no device.
  TComResult Open() override;
  void Close() override { state_ = kStateClosed; }
  bool IsOpen() const override { return state_ == kStateOpen; }
  TNodNet* Net() const { return net_; }
  // The next byte to send, left in the ring; false when none waits.
  bool PeekTxByte(uint8_t& out) const {
    if (tx_.data == nullptr || tx_.Count() == 0) return false;
    out = tx_.data[tx_.read];
    return true;
  }

 protected:
  friend class TSerial;
  TComKelB() = default;

 private:
  friend class TNodKelBUS_COM;
  TNodKelBUS_COM* port_ = nullptr;
  TNodNet* net_ = nullptr;
};
