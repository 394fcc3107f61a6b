// The mail resource TNodRessScriptPOP3 (class id 334, "Email script"): a
// script driver that reads a mailbox over POP3 (RFC 1939).
//
// Every Tempo seconds, or when Manual is set, it opens its connection and
// logs in (USER, PASS), asks the count (STAT) and retrieves the messages one
// by one (RETR). A message whose sender passes Filter is presented on the
// output pins (RxReady, RxAdd, Subject, RxDate, RxInfo) and the session is
// kept alive (NOOP) until Ack; then it is deleted (DELE) and the next one
// follows; after the last one the resource says QUIT and the link closes.
// A refused message stays on the server.
//
// The dialogue's states are those of the mail resource's table (0..25): the
// session's tick (TransmitData) does one step and sends at most one command;
// each reply (ReceiveData) moves the waiting states on. Replies are read
// whole even when they come in pieces, and never reach the task's receive
// buffer.
//
// Failures: a reply other than "+OK" where one is awaited ends the reading
// with QUIT; a link that goes away before the reading ended, or a server
// silent for 60 s, ends it at once. Either way TxNak (property 52) reports
// the failed reading until a reading succeeds; a mailbox found empty is no
// failure. The password reaches the server only in the PASS command (and
// trace lines mask the value after "PASS ").
#pragma once

#include <cstdint>
#include <string>

#include "logic/scripted/pop3_reply.h"
#include "logic/scripted/script_driver_resource.h"
#include "logic/scripted/scripted_ids.h"
#include "tree/core/prop_table.h"

class TNodPropIOInBoolean;
class TNodPropIOInString;

// The dialogue's states.
enum : uint8_t {
  kPopWaitGreeting = 0,
  kPopSendUser = 2,
  kPopWaitUser = 3,
  kPopSendPass = 5,
  kPopWaitPass = 6,
  kPopSendStat = 8,
  kPopWaitStat = 9,
  kPopSendRetr = 12,
  kPopWaitRetr = 13,
  kPopPresent = 14,
  kPopSkip = 15,
  kPopSendDele = 17,
  kPopWaitDele = 18,
  kPopNext = 19,
  kPopSendNoop = 20,
  kPopWaitNoop = 21,
  kPopWaitAck = 22,
  kPopSendQuit = 23,
  kPopFailed = 24,
  kPopEnd = 25,
};

// Seconds a reading waits for a server's reply before it gives up.
inline constexpr int32_t kPopReplyTimeOutSecs = 60;
// Seconds between two NOOPs while a message waits for its Ack.
inline constexpr int32_t kPopNoopSecs = 1;

class TNodRessScriptPOP3 : public TNodRessScriptDriver {
  BRIXY_NOD_CLASS(TNodRessScriptPOP3)

 public:
  // Boolean, class id 334, icon 413578, label "Email script".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  void HtmlPageSection(TRessPage& page) override;

  TComResult ReceiveData(TBuffer& buffer) override;
  bool TransmitData(TBuffer*& buffer) override;

  // Opens the connection (Status 1 when it is idle); true when it is then
  // open or opening and its last result is "Ok" or "Wait".
  bool OpenLink();
  bool OwnPinIndex(int32_t index) const override {
    return (index >= kPopPropLogin && index <= kPopPropRxCount) ||
           TNodRessScriptDriver::OwnPinIndex(index);
  }

  uint8_t State() const { return state_; }
  uint32_t MessageCount() const { return count_; }
  uint32_t CurrentMessage() const { return current_; }
  bool Reading() const { return reading_; }
  bool RxReady() const { return rx_ready_; }
  bool TxNak() const { return tx_nak_; }
  const std::string& RxAdd() const { return rx_add_; }
  const std::string& Subject() const { return subject_; }
  int32_t RxDate() const { return rx_date_; }
  int32_t RxCount() const { return rx_count_; }
  int32_t Tempo() const { return tempo_; }

 protected:
  TNodRessScriptPOP3() = default;

 private:
  void StartReading();
  // Where a reply other than "+OK" leads: QUIT, and the reading failed.
  void Fail();
  // The reading ended (link closed); failed says whether it failed.
  void EndReading(bool failed);
  void OnReply(const std::string& line);
  void OnRetrieval(std::string_view& data);
  void Examine();
  void Send(std::string_view command);
  void SetPinFalse(TNodPropIOInBoolean* pin);
  bool PinOn(TNodPropIOInBoolean* pin) const;
  std::string PinText(TNodPropIOInString* pin) const;

  uint8_t state_ = kPopWaitGreeting;
  uint32_t count_ = 0;
  uint32_t current_ = 0;
  bool reading_ = false;
  bool failed_ = false;
  bool rx_ready_ = false;
  bool tx_nak_ = false;
  std::string rx_add_;
  std::string subject_;
  int32_t rx_date_ = 0;
  int32_t rx_count_ = 0;
  int32_t tempo_ = 60;
  static const TPropTable<TNodRessScriptPOP3>& Props();
  int32_t timer_ = 0;
  int32_t last_reply_ = 0;
  int32_t last_noop_ = 0;
  TPop3LineReader line_;
  TPop3Retrieval retrieval_;
  TNodPropIOInString* login_ = nullptr;
  TNodPropIOInString* psw_ = nullptr;
  TNodPropIOInString* filter_ = nullptr;
  TNodPropIOInBoolean* ack_ = nullptr;
  TNodPropIOInBoolean* manual_ = nullptr;
};
