// The network of a modem on a serial line (TNodNetU, class 514; GSM 523,
// embedded 522) and the data channel of its calls (TCvComDirect).
//
// The network owns the port (rings of 60000 bytes) and runs its
// sub-protocols on it one at a time: the Hayes dialogue until a call is
// connected, then the automatic configuration of the call (or PPP). Phases:
// 0 init, 1 start, 2 Hayes, 3 AutoConf, 4 PPP; returning to phase 0 stops
// every sub-protocol, and the next start of the Hayes dialogue resets the
// modem (which hangs up).
//
// It also serves SMS (GSM kinds): one send slot followed by a ticket, and a
// queue of at most 100 records sent in order; received messages go to the
// SMS receivers bound to the network (TSmsReceiver).
//
// Secrets: the PIN (GSMPin) reads as empty on pages and exports; the Hayes
// dialogue masks it in its trace lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/serial.h"
#include "kernel/lib/serial_settings.h"
#include "kernel/lib/sms_queue.h"
#include "links/core/link_objects.h"
#include "links/core/net_ip.h"
#include "links/tcpip/cv_tcp_vumo.h"
#include "tree/core/prop_table.h"

class TBuffer;
class TNodSubProtocol;
class TNodProtocolHayes;
class TNodConnexion;
class TNodNetU;

// Property numbers of a modem network.
enum : int32_t {
  kModemPropHoteIP = 8,
  kModemPropCnxAT = 9,
  kModemPropKind = 11,
  kModemPropFormat = 12,
  kModemPropPhoneNumber = 13,
  kModemPropModemNumber = 14,
  kModemPropCall = 15,
  kModemPropReset = 16,
  kModemPropEnabledDial = 17,
  kModemPropHayes = 18,
  kModemPropAutoConf = 19,
  kModemPropPPP = 20,
  kModemPropGSMPin = 21,
  kModemPropGSMServer = 22,
  kModemPropSMSTxEnabled = 23,
  kModemPropSMSRxCount = 24,
  kModemPropSMSTxCount = 25,
  kModemPropRadioLevel = 26,
};

// Modem kinds.
enum : uint8_t {
  kModemPstn = 0,
  kModemGsm = 1,
  kModemKelBusPstn = 2,
  kModemKelBusGsm = 3,
  kModemInternalPstn = 4,
  kModemInternalGsm = 5,
  kModemTetraTeltronic = 6,
  kModemTetraMotorola = 7,
};
inline bool IsGsmKind(uint8_t kind) { return kind == 1 || kind == 3 || kind == 5; }
inline bool IsTetraKind(uint8_t kind) { return kind == 6 || kind == 7; }
inline bool IsEmbeddedKind(uint8_t kind) { return kind == 4 || kind == 5; }

// Network phases.
enum : uint8_t {
  kModemPhaseInit = 0,
  kModemPhaseStart = 1,
  kModemPhaseHayes = 2,
  kModemPhaseAutoConf = 3,
  kModemPhasePPP = 4,
};

// SMS send states (the record's State).
enum : uint8_t {
  kSmsFree = 0,
  kSmsToSend = 1,
  kSmsSending = 2,
  kSmsSent = 3,
  kSmsFailed = 4,
  kSmsRefused = 6,
};

inline constexpr uint32_t kModemRingSize = 60000;
inline constexpr int32_t kSmsQueueMax = 100;

// What receives the SMS a modem network reads (the SMS script resources).
class TSmsReceiver {
 public:
  virtual ~TSmsReceiver() = default;
  // True while it still holds an unread message (the store is not read then).
  virtual bool SmsWaiting() const = 0;
  // Whether it took the message.
  virtual bool TakeSMS(const TSmsRecord& sms) = 0;
  // The network goes away: the receiver forgets it.
  virtual void NetGone(TNodNetU* net) { (void)net; }
};

class TNodNetU : public TNodNetIPVumo {
  BRIXY_NOD_CLASS(TNodNetU)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;

  void UpdateMonitor() override;
  void ConfigureLink(bool on, uint8_t& status, TComResult& error) override;
  void TickHook() override;
  TCv* CreateCv(const TCnxRequest& record) override;
  TComResult Connect(TNod* connection, const TCnxRequest& record) override;
  uint8_t MediaKind() const override;
  std::string StatusText() override;
  // How the line stands, for the network list: the active sub-protocol's
  // state ("---" while the port is closed), without the TCP/IP counters
  // that StatusText gives the monitor.
  std::string LineStatusText();
  uint32_t PictureId() const override;

  // ---- line and phases -----------------------------------------------------
  void SetKind(uint8_t kind);
  bool ReopenPort(bool open);
  void StopAll();
  bool StartSubProtocol(uint8_t phase);
  void LineArrived(TSerial& port);
  void WriteLine(std::string_view bytes);
  uint32_t TxRoom() const;
  void Reset(TComResult reason);
  void RequestLineReset(TComResult reason);
  void RequestReopen() { reopen_request_ = 1; }
  bool TestCall(std::string_view number);
  bool IsReadyToDial() const;
  bool IsConnected() const;
  // PPP's credentials for a call placed for an IP link: the Hayes LogOn
  // and PSW on GSM lines in GPRS mode, else the record's Login (its
  // Identity when empty) and password.
  void SetPPPCredentials(const TCnxRequest& record);

  // ---- SMS ---------------------------------------------------------------------
  bool SMSReady() const;
  uint32_t SubmitSMS(const TSmsRecord& sms);
  uint8_t SMSStatus(uint32_t& ticket) const;
  void ReleaseSMSRequest(uint32_t& ticket);
  bool QueueSMS(const TSmsRecord& sms);
  bool SMSQueueHasRoom() const;
  // The first queued record, taken out; false when none.
  bool PopQueuedSMS(TSmsRecord& sms);
  bool SMSQueued() const { return sms_queue_ && sms_queue_->Count() > 0; }
  // Records waiting in the queue; -1 while no queue was made.
  int32_t SMSQueueCount() const { return sms_queue_ ? sms_queue_->Count() : -1; }
  void CountSMSReceived();
  void CountSMSSent();
  void ResetSMSCounters();
  // Receivers of read messages (the SMS resources bind themselves).
  void AddSmsReceiver(TSmsReceiver* receiver);
  void RemoveSmsReceiver(TSmsReceiver* receiver);
  const std::vector<TSmsReceiver*>& SmsReceivers() const { return receivers_; }

  // ---- state -------------------------------------------------------------------
  uint8_t Kind() const { return kind_; }
  uint8_t Phase() const { return phase_; }
  TSerial* Port() const { return port_.get(); }
  const TSerialSpec& Settings() const { return settings_; }
  bool EnabledDial() const { return enabled_dial_; }
  // For the name cache: a dial-up link, asked last and only while it may dial.
  bool IsModemNetwork() const override { return true; }
  bool DialEnabled() const override { return enabled_dial_; }
  bool SMSTxEnabled() const { return sms_tx_enabled_; }
  uint32_t SMSTxCount() const { return static_cast<uint32_t>(sms_tx_count_); }
  uint32_t SMSRxCount() const { return static_cast<uint32_t>(sms_rx_count_); }
  const std::string& GSMPin() const { return gsm_pin_; }
  const std::string& GSMServer() const { return gsm_server_; }
  const std::string& PhoneNumber() const { return phone_number_; }
  bool CallIncoming() const { return incoming_; }
  void SetCallIncoming(bool on) { incoming_ = on; }
  uint8_t CallMode() const { return call_mode_; }
  void SetCallMode(uint8_t mode) { call_mode_ = mode; }
  void SetRadioLevel(uint8_t level);
  uint8_t RadioLevel() const { return radio_level_; }
  TNodProtocolHayes* Hayes() const { return hayes_; }
  TNodSubProtocol* AutoConf() const { return autoconf_; }
  TNodSubProtocol* PPP() const { return ppp_; }
  TNodConnexion* CnxAT() const { return cnx_at_; }
  // Sub-protocols put themselves into their slot when made.
  void SetHayesSlot(TNodProtocolHayes* hayes) { hayes_ = hayes; }
  void SetAutoConfSlot(TNodSubProtocol* p) { autoconf_ = p; }
  void SetPPPSlot(TNodSubProtocol* p) { ppp_ = p; }
  // The first data channel (a TCvComDirect), nil when none.
  class TCvComDirect* DataChannel() const;

 protected:
  TNodNetU() = default;
  ~TNodNetU() override;
  virtual uint8_t DefaultKind() const { return kModemPstn; }
  virtual bool KindAllowed(uint8_t kind) const { return kind <= 1 || kind == 6 || kind == 7; }

 private:
  void TickPhase();
  TNodSubProtocol* ActiveSubProtocol() const;
  void ClosePort();

  uint8_t reset_request_ = 0;
  uint8_t reset_reason_ = 0;
  uint8_t reopen_request_ = 0;
  bool pin_refused_ = false;
  uint8_t kind_ = kModemPstn;
  std::unique_ptr<TSerial> port_;
  TSerialSpec settings_;
  std::string phone_number_;
  std::string modem_number_;
  bool enabled_dial_ = true;
  TNodProtocolHayes* hayes_ = nullptr;
  TNodSubProtocol* autoconf_ = nullptr;
  TNodSubProtocol* ppp_ = nullptr;
  TNodConnexion* cnx_at_ = nullptr;
  bool incoming_ = false;
  uint8_t call_mode_ = 0;
  uint8_t phase_ = kModemPhaseInit;
  std::string gsm_pin_;
  std::string gsm_server_;
  bool sms_tx_enabled_ = false;
  int32_t sms_rx_count_ = 0;
  int32_t sms_tx_count_ = 0;
  uint8_t radio_level_ = 0;
  std::unique_ptr<TStackSMS> sms_queue_;
  std::vector<TSmsReceiver*> receivers_;
  static const TPropTable<TNodNetU>& Props();
};

class TNodNetModemEmbedded : public TNodNetU {
  BRIXY_NOD_CLASS(TNodNetModemEmbedded)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodNetModemEmbedded() = default;
  uint8_t DefaultKind() const override { return kModemInternalPstn; }
  bool KindAllowed(uint8_t kind) const override {
    return kind <= 1 || (kind >= 4 && kind <= 7);
  }
};

class TNodNetModemGSM : public TNodNetU {
  BRIXY_NOD_CLASS(TNodNetModemGSM)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodNetModemGSM() = default;
  uint8_t DefaultKind() const override { return kModemGsm; }
};

// A connection reached through a modem network (class 108): the
// network's own connection CnxAT, and the connections below it.
class TNodConnexionTCPNetU : public TNodConnexionTCP {
  BRIXY_NOD_CLASS(TNodConnexionTCPNetU)

 public:
  static void Describe(TNodDescriptor& d);
  const TNodClass& NetClass() const override { return TNodNetU::StaticClass(); }
  // The network's CnxAT keeps the link kind of the call it serves (a data
  // call on the line); the others are IP links over PPP.
  void FillRecord(TCnxRequest& record) override;
  // Resolves the remote name (at most 60 s), opens the link, and for an
  // IP link waits until PPP has IP open both ways before opening it again.
  void Connect() override;
  // Switching it off or on ends the phase a call left (a failed one too).
  bool SetValue(const TVODRecord& rec) override;

  // 0 start, 1 resolving the name, 2 waiting for PPP.
  uint8_t ConnectPhase() const { return phase_; }

 protected:
  TNodConnexionTCPNetU() = default;

 private:
  TNodNetU* FindNet() const;
  TComResult OpenLink();
  // The phase after the network answered the opening of the link.
  TComResult OpenedLink(TComResult result);

  bool guard_ = false;
  // The network refused to open the link on this pass.
  bool refused_ = false;
  bool active_ = false;
  uint8_t phase_ = 0;
  int32_t timer_ = 0;
};

// The data channel of a call: what arrives on the line is appended by the
// call's sub-protocol and delivered to the protocol instance on its pass.
class TCvComDirect : public TCv {
 public:
  TCvComDirect() = default;
  std::string_view ClassName() const override { return "TCvComDirect"; }
  void Event(TTeleEvent kind) override;
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override;
  // 2 ("Wait") until the first delivery; then into the modem's transmit
  // ring; 1 ("No") without a port.
  TComResult Send(TBuffer& buffer, TMessagerie* instance) override;
  void Kick() override;
  int32_t SendBufferSize() const override { return 7000; }

  void AppendReceived(uint8_t byte);
  // Marks the channel ready, hands what arrived to the protocol instance
  // and ticks it; false when the port, buffer or instance is missing.
  bool DeliverReceived();
  bool Ready() const { return ready_; }
  int32_t LastDelivery() const { return last_delivery_; }

 private:
  TNodNetU* ModemNet() const;
  std::unique_ptr<TBuffer> rx_;
  int32_t last_delivery_ = 0;
  bool ready_ = false;
};
