// The SMS resource TNodRessScriptSMS (class id 309, "SMS script"): a script
// resource that sends and receives short messages through a GSM modem
// network (links/serial).
//
// Its Net alias names the network. A received message is offered to it by
// the network; it takes it when no message waits (RxReady off) and the
// sender passes RxFilter (the sender must end with it), and shows it on its
// output pins until RxAck. A change of TxSend to true orders one sending of
// TxInfo to TxAdd: the resource hands the message to the network's send
// slot, follows it by its ticket (60 s at most) and reports TxAck or TxNak;
// TxCount counts the messages sent, up to TxMax when that is not 0.
#pragma once

#include <cstdint>
#include <string>

#include "links/serial/net_modem.h"
#include "logic/scripted/diy_resource.h"
#include "tree/core/prop_table.h"

class TNodAlias;
class TNodPropIOInBoolean;
class TNodPropIOInString;

enum : int32_t {
  kSmsPropNet = 41,
  kSmsPropRxFilter = 42,
  kSmsPropRxAck = 43,
  kSmsPropRxReady = 44,
  kSmsPropRxAdd = 45,
  kSmsPropRxInfo = 46,
  kSmsPropRxDate = 47,
  kSmsPropRxCount = 48,
  kSmsPropTxAdd = 49,
  kSmsPropTxInfo = 50,
  kSmsPropTxSend = 51,
  kSmsPropTxCount = 52,
  kSmsPropTxBusy = 53,
  kSmsPropTxAck = 54,
  kSmsPropTxNak = 55,
  kSmsPropTxMax = 56,
};

// Seconds a sending may wait for the network before it counts as failed.
inline constexpr int32_t kSmsSendTimeOutSecs = 60;

class TNodRessScriptSMS : public TNodRessScript, public TSmsReceiver {
  BRIXY_NOD_CLASS(TNodRessScriptSMS)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  void AdjustIconRecord(TRessIconRecord& rec) override;

  // TSmsReceiver.
  bool SmsWaiting() const override { return rx_ready_; }
  bool TakeSMS(const TSmsRecord& sms) override;
  void NetGone(TNodNetU* net) override;

  // The GSM network the Net alias names; nil when none.
  TNodNetU* Network() const;
  bool RxReady() const { return rx_ready_; }
  const std::string& RxAdd() const { return rx_add_; }
  const std::string& RxInfo() const { return rx_info_; }
  int32_t RxCount() const { return rx_count_; }
  int32_t TxCount() const { return tx_count_; }
  bool TxBusy() const { return ticket_ != 0; }
  bool TxAck() const { return tx_ack_; }
  bool TxNak() const { return tx_nak_; }

 protected:
  TNodRessScriptSMS() = default;
  ~TNodRessScriptSMS() override;

 private:
  void Bind();
  void Unbind();
  void SendStep();
  std::string PinText(TNodPropIOInString* pin) const;

  TNodAlias* net_alias_ = nullptr;
  TNodNetU* bound_ = nullptr;
  std::string rx_filter_;
  bool rx_ready_ = false;
  std::string rx_add_;
  std::string rx_info_;
  int32_t rx_date_ = 0;
  int32_t rx_count_ = 0;
  int32_t tx_count_ = 0;
  bool tx_ack_ = false;
  bool tx_nak_ = false;
  bool tx_busy_ = false;
  int32_t tx_max_ = 0;
  bool send_request_ = false;
  uint32_t ticket_ = 0;
  int32_t ticket_timer_ = 0;
  TNodPropIOInBoolean* rx_ack_ = nullptr;
  TNodPropIOInString* tx_add_ = nullptr;
  TNodPropIOInString* tx_info_ = nullptr;
  TNodPropIOInBoolean* tx_send_ = nullptr;
  static const TPropTable<TNodRessScriptSMS>& Props();
};
