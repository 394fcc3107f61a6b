// The network of one serial line and its channel:
// - TNodNetCom (class 96): opens a local serial port from its Format text
//   ("COM2|19200|None|8|1", or a device path such as "/dev/ttyUSB0" in the
//   port field), polls it on every pass, hands received bytes to its channel
//   and writes what the channel sends into the port's transmit ring;
// - TNodNetModemLS (99) and TNodNetDORLELWan (100): the same with fixed line
//   settings, for the serial-port modules of the field bus;
// - TCvCom: the channel (one protocol instance at a time);
// - TNodConnexionCOM (104): the connection node that asks for a COM network,
//   the network's own "Cnx" child.
//
// The port is the kernel's TCom (kernel/host/serial.h): rings of 4096 bytes
// each way, opened non-blocking, polled, never waited on; under a node that
// gives endpoints (serial_endpoint.h: a field-bus module's port) it is that
// node's endpoint instead, whatever the Format says. A changed Format
// reopens the port of a network that is on with the new settings on the
// next pass (the page posts the parts of a line one after the other): an
// open port opens again under its channel, a port that failed is tried again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/host/serial.h"
#include "kernel/lib/serial_settings.h"
#include "links/core/connexion.h"
#include "links/core/link_objects.h"
#include "links/core/net_node.h"
#include "tree/core/prop_table.h"

class TBuffer;

// Property numbers of a COM network.
enum : int32_t {
  kComPropErrorRx = 8,
  kComPropFormat = 9,
  kComPropCnx = 10,
};

inline constexpr uint32_t kComRingSize = 4096;
inline constexpr std::string_view kComDefaultFormat = "-|9600|0|8|1";

// The text a Format write makes of the current settings: a whole link text,
// or an edit code "V_", "P_", "D_" or "S_" followed by the new speed, parity,
// data-bits or stop-bits field (lower-case codes edit the four fields of
// settings without port, which then read behind an empty port field "-").
// The options of the current settings are kept. A value is an edit code
// only when its second character is "_"; any other value is taken whole.
std::string ApplyFormatEdit(const TSerialSpec& current, std::string_view value);
// The whole link text of the settings on another port ("-" or empty: none).
std::string SerialSpecWithPort(const TSerialSpec& current, std::string_view port);
bool SameSerialSpec(const TSerialSpec& a, const TSerialSpec& b);

class TNodNetCom : public TNodNet {
  BRIXY_NOD_CLASS(TNodNetCom)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  void ConfigureLink(bool on, uint8_t& status, TComResult& error) override;
  void TickHook() override;
  TCv* CreateCv(const TCnxRequest& record) override;
  uint8_t MediaKind() const override { return kMediaCom; }

  // Frees any open port, takes the settings and opens a port with them
  // (not under a suspended node); true when it opened.
  virtual bool OpenPort(const TSerialSpec& settings);
  // Received bytes to the first channel (dropped without one).
  virtual void DataArrived(TSerial& port);

  TSerial* Port() const { return port_.get(); }
  // The host port when the line is one (nil under an endpoint owner).
  TCom* LocalPort() const { return dynamic_cast<TCom*>(port_.get()); }
  const TSerialSpec& Settings() const { return settings_; }
  TBuffer* ReceiveBuffer() const { return rx_.get(); }
  std::string FormatText() const;

 protected:
  TNodNetCom() = default;
  ~TNodNetCom() override;
  // Variants with fixed settings declare no Format.
  virtual bool HasFormat() const { return true; }
  void ClosePort();
  // The pending reopen of a changed Format (a failure: error 10, no port).
  void ReopenWithSettings();

  bool reopen_pending_ = false;
  std::unique_ptr<TSerial> port_;
  TSerialSpec settings_;
  std::unique_ptr<TBuffer> rx_;

 private:
  static const TPropTable<TNodNetCom>& Props();
};

class TNodNetModemLS : public TNodNetCom {
  BRIXY_NOD_CLASS(TNodNetModemLS)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

 protected:
  TNodNetModemLS() = default;
  bool HasFormat() const override { return false; }
};

class TNodNetDORLELWan : public TNodNetCom {
  BRIXY_NOD_CLASS(TNodNetDORLELWan)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  std::string GetCaption() const override;

 protected:
  TNodNetDORLELWan() = default;
  bool HasFormat() const override { return false; }
};

// Fixed settings of the field-bus variants: no port, 9600, 8N1.
TSerialSpec FixedLineSettings();

class TCvCom : public TCv {
 public:
  TCvCom() = default;
  std::string_view ClassName() const override { return "TCvCom"; }
  void Event(TTeleEvent kind) override;
  // A protocol instance for the record's protocol (8 without driver, 5 when
  // another protocol holds the channel), then its session.
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  // As much as the transmit ring takes (2 "Wait" for the rest); 1 ("No")
  // without a port.
  TComResult Send(TBuffer& buffer, TMessagerie* instance) override;
  // Both rings and the network's receive buffer are emptied.
  void Kick() override;
  TNodNetCom* ComNet() const;
};

// Shared by the serial channels: a protocol instance for the record on the
// channel, then its session.
TComResult OpenSerialSocket(TCv* cv, TNod* connection, const TCnxRequest& record);

class TNodConnexionCOM : public TNodConnexionAbstract {
  BRIXY_NOD_CLASS(TNodConnexionCOM)

 public:
  static void Describe(TNodDescriptor& d);
  const TNodClass& NetClass() const override { return TNodNetCom::StaticClass(); }

 protected:
  TNodConnexionCOM() = default;
};
