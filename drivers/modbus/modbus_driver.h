// The Modbus protocol instances and their session.
//
// Protocols: 15 "MODBUS Master" and 16 "MODBUS Slave" (RTU or ASCII by the
// connection's framing text), 17 "MODBUS-TCP Master" and 18 "MODBUS-TCP
// Slave", 38 "MODBUS Master Sarnix" (a master that drops the noise chunk
// 1B 39 72) and 42 "MODBUS Master De Dietrich" (a master sharing its bus
// with another: it listens until the bus has been quiet 1.5 s, polls for
// 2.5 s, then listens again for at least 3 s). The serial ones run on the
// connections of the serial networks (links/serial); over TCP they carry
// RTU or ASCII frames as they are.
//
// The session (TSocketModBUS), as a master, polls the Modbus sites whose
// "Connexion" alias names its connection, round robin, one request per site
// per turn: states 1 opened, 2 the 100 ms gap after a reply, 3 choose the
// next request, 4 send it, 5 wait for the reply, 6 nothing to do (slave,
// or a De Dietrich master while it listens), 7 wait for a bridged reply,
// 8 send the wake-up preamble, 9 wait after it. A request is sent at most
// three times; its third time-out suspends the site for 30 s. Bytes that
// keep arriving postpone the time-out. A TCP reply must carry the
// transaction identifier of its request.
//
// As a slave it answers every request for a unit that an active site of
// its connection plays (modbus_site.h), from the masters its connection's
// "AllowedMasters" admits (modbus_bridge.h; empty admits every one).
//
// A bridge (modbus_bridge.h) hands a master session a request of its own:
// sent unchanged once the session is idle (state 3), its reply goes back to
// that bridge session (state 7); no reply within the time-out ends it
// without touching the polled sites.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "drivers/modbus/modbus_frame.h"
#include "links/core/link_objects.h"

class TBuffer;
class TNodRessIESiteModBus;

enum : uint8_t {
  kProtocolModbusMaster = 15,
  kProtocolModbusSlave = 16,
  kProtocolModbusTcpMaster = 17,
  kProtocolModbusTcpSlave = 18,
  kProtocolModbusSarnix = 38,
  kProtocolModbusDeDietrich = 42,
};

// The port a "MODBUS-TCP Slave" connection takes when the protocol is chosen.
inline constexpr uint16_t kModbusTcpPort = 502;

// Session states.
enum : uint8_t {
  kModbusOpened = 1,
  kModbusGap = 2,
  kModbusIdle = 3,
  kModbusSend = 4,
  kModbusWaitReply = 5,
  kModbusNothing = 6,
  kModbusWaitBridged = 7,
  kModbusWakeUp = 8,
  kModbusWaitWakeUp = 9,
};

inline constexpr uint16_t kModbusGapMs = 100;
inline constexpr int32_t kModbusDefaultReplySecs = 20;
inline constexpr int kModbusRepeats = 2;
inline constexpr int kModbusPreambleHalf = 240;

class TMessagerieModBus;

class TSocketModBUS : public TNetSocket {
  BRIXY_SOCKET_CLASS(TSocketModBUS)

 public:
  void Event(TTeleEvent kind) override;

  bool BuildRequest(const TModbusExchange& record);
  TComResult SendPending(bool from_bridge);
  int32_t ReplyTimeout() const;
  bool NextSite();
  TNodRessIESiteModBus* CurrentSite() const;
  TNodRessIESiteModBus* SiteByUnit(uint8_t unit) const;
  void Tick();

  uint8_t SessionState() const { return state_; }
  void SetSessionState(uint8_t state) { state_ = state; }
  bool Master() const { return master_; }
  TModbusFraming Framing() const { return framing_; }
  uint8_t Misses() const { return misses_; }
  // A request handed over by a bridge.
  TBuffer* BridgeBuffer() const { return bridge_.get(); }
  // Replaces the waiting bridged request with these bytes, from the bridge
  // session with that id.
  void QueueBridgeRequest(std::span<const uint8_t> bytes, int32_t bridge_id);

  // Called by the protocol instance with each frame found.
  void HandleFrame(const TModbusFrame& frame);
  void NoteArrival() { arriving_ = true; }
  void TraceLine(uint8_t kind, std::string_view text);

 protected:
  TSocketModBUS() = default;

 private:
  void HandleMasterReply(const TModbusFrame& frame, TNodRessIESiteModBus* site);
  void HandleSlaveRequest(const TModbusFrame& frame, TNodRessIESiteModBus* site);
  void HandleBridgedReply(const TModbusFrame& frame);

  uint8_t state_ = kModbusOpened;
  bool master_ = false;
  TModbusFraming framing_ = TModbusFraming::kTcp;
  std::unique_ptr<TBuffer> frame_;
  std::unique_ptr<TBuffer> bridge_;
  int32_t bridge_from_ = 0;  // the bridge session waiting for a reply
  uint16_t gap_timer_ = 0;
  uint16_t wake_timer_ = 0;
  int32_t reply_timer_ = 0;
  uint8_t misses_ = 0;
  bool arriving_ = false;
  uint8_t request_function_ = 0;
  uint16_t request_quantity_ = 0;
  uint16_t transaction_ = 0;
  std::string site_path_;
  int32_t round_robin_ = 0;
};

class TMessagerieModBus : public TMessagerie {
 public:
  static void Descriptor(TProtocolDescriptor& d);
  static uint16_t Kinds() { return 0; }
  // A slave's "AllowedMasters" (property 49); a TCP slave's host port
  // becomes kModbusTcpPort when the protocol is chosen.
  static void InitProps(TNodConnexion* connection);
  // The connection page's rows: an enabled connection starts by itself; a
  // serial line chooses ASCII or RTU framing; a caller its answer delay.
  static void Options(TNodConnexion* connection, THTMLBuffer& page);
  // The posted framing (field 2): true RTU, false ASCII.
  static bool ParseOptionValue(TNodConnexion* connection, const TVODRecord& value);

  void Event(TTeleEvent kind) override;
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  TComResult Receive(TBuffer& buffer) override;
  // A short chunk to be dropped whole (the Sarnix dialect's noise).
  virtual bool IsNoise(const TBuffer& buffer) const;
  virtual void BroadcastHook() {}

  bool IsMaster() const { return master_; }
  TModbusFraming Framing() const { return framing_; }
  const std::string& TracePrefix() const { return prefix_; }

 protected:
  TMessagerieModBus() = default;

 private:
  void WorkOutFraming(const TCnxRequest& record);

  bool framed_ = false;
  bool master_ = false;
  TModbusFraming framing_ = TModbusFraming::kTcp;
  std::string prefix_;
  uint32_t last_length_ = 0;
};

#define BRIXY_MODBUS_VARIANT(Name)                      \
  class Name : public TMessagerieModBus {               \
    BRIXY_MESSAGERIE_CLASS(Name)                        \
                                                        \
   public:                                              \
    static void Descriptor(TProtocolDescriptor& d);     \
                                                        \
   protected:                                           \
    Name() = default;                                   \
  };

BRIXY_MODBUS_VARIANT(TMessagerieModBusMaster)
BRIXY_MODBUS_VARIANT(TMessagerieModBusSlave)
BRIXY_MODBUS_VARIANT(TMessagerieModBusTCPMaster)
BRIXY_MODBUS_VARIANT(TMessagerieModBusTCPSlave)

class TMessagerieModBusMasterSarnix : public TMessagerieModBus {
  BRIXY_MESSAGERIE_CLASS(TMessagerieModBusMasterSarnix)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  bool IsNoise(const TBuffer& buffer) const override;

 protected:
  TMessagerieModBusMasterSarnix() = default;
};

class TMessagerieModBusMasterDeDietrich : public TMessagerieModBus {
  BRIXY_MESSAGERIE_CLASS(TMessagerieModBusMasterDeDietrich)

 public:
  static void Descriptor(TProtocolDescriptor& d);
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  void Event(TTeleEvent kind) override;
  TComResult Receive(TBuffer& buffer) override;

  bool MasterPhase() const { return phase_ == 1; }

 protected:
  TMessagerieModBusMasterDeDietrich() = default;

 private:
  uint8_t phase_ = 0;
  uint16_t phase_timer_ = 0;
};

// Enters the six protocols in the protocol registry.
void RegisterModbusProtocols();
