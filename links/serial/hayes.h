// TNodProtocolHayes (class 515): the AT-command dialogue of a modem network.
//
// While no call is connected it owns the line: it resets the modem ("+++",
// ATH, ATZ), initialises it (echo off, verbose answers, PIN, model and
// release, the Init property's commands), prepares GSM modems (PDU mode,
// SMS centre, GPRS context and attachment, registration), watches the idle
// modem (signal quality, stored SMS), dials, answers incoming calls, and
// sends and reads SMS in PDU mode. A connected call gives result 0 and the
// network hands the line to the next sub-protocol.
//
// One state machine, advanced on every pass and after every received line,
// with a step timer and a delay timer in seconds on the station's uptime.
//
// Differences from a plain reading of the modem's answers, kept on purpose:
// - a pending GPRS call is dropped, not dialled with an empty number, when
//   the registration status is neither 0, 1, 2 nor 5;
// - the PIN and the PSW never reach trace lines (the AT+CPIN command is
//   traced as "AT+CPIN=****");
// - the counters of time-outs and repeated errors stop at 255;
// - after the PIN status line the next command waits one second, so that
//   the "OK" that ends the status is not taken for its answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/sms_queue.h"
#include "links/serial/sub_protocol.h"
#include "tree/core/prop_table.h"

class TBuffer;

// Property numbers of the Hayes dialogue (1 "Phase" is the base's).
enum : int32_t {
  kHayesPropInit = 2,
  kHayesPropPrefixes = 3,
  kHayesPropGPRSEnabled = 4,
  kHayesPropGPRSAPN = 5,
  kHayesPropLogOn = 6,
  kHayesPropPSW = 7,
  kHayesPropIMEI = 8,
};

enum THayesState : uint8_t {
  kHNil, kHResetH, kHRaz, kHRazH0, kHRazH1, kHRazS0, kHRazS1, kHRazS2, kHRazS3, kHRazS4,
  kHRazEnd, kHInit, kHS_Init, kHW_Init, kHS_InitGSM, kHW_InitGSM, kHS_WDog, kHW_WDog,
  kHW_Dial, kHW_CallIn, kHConnected, kHCnx_DTMF, kHS_CMGF, kHW_CMGF, kHS_TxHSMS,
  kHW_TxHSMS, kHS_TxSMS, kHW_TxSMS, kHS_RxSMS, kHW_RxHSMS, kHW_RxSMS, kHW_RxAckSMS,
  kHS_KSMS, kHW_KSMS,
};

// The name of a state ("Nil", "ResetH", ...) and its status text.
std::string_view HayesStateName(uint8_t state);
std::string_view HayesStatusText(uint8_t state);
// CSQ value to radio level in %: 1..31 give min(100, value x 3.23), others 0.
uint8_t CsqToRadioLevel(int32_t csq);

class TNodProtocolHayes : public TNodSubProtocol {
  BRIXY_NOD_CLASS(TNodProtocolHayes)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  void OnStart() override;
  void Step() override;
  void OnStop() override;
  void Receive(TSerial& port) override;
  std::string StatusText() const override;

  bool Dial(std::string_view number);
  bool IsReadyToDial() const;
  bool IsConnected() const { return state_ == kHConnected || state_ == kHCnx_DTMF; }
  bool IsInCall() const {
    return state_ == kHW_Dial || state_ == kHW_CallIn || state_ == kHConnected;
  }
  void CallLetters(char& call, char& end) const;

  // SMS send slot (tickets) and the queue service.
  bool SMSSlotFree() const;
  uint32_t SubmitSMS(const TSmsRecord& sms);
  uint8_t SMSSlotStatus(uint32_t& ticket) const;
  void ReleaseSMS(uint32_t& ticket);

  uint8_t State() const { return state_; }
  uint8_t GPRSMode() const { return gprs_mode_; }
  const std::string& GPRSDialString() const { return gprs_dial_; }
  // The GPRS log-on and password, for PPP on the call.
  const std::string& LogOn() const { return logon_; }
  const std::string& Password() const { return psw_; }
  const std::string& PendingNumber() const { return number_; }
  const std::string& Model() const { return model_; }
  const std::string& Release() const { return release_; }
  const std::string& Imei() const { return imei_; }
  const std::string& GprsClass() const { return gprs_class_; }
  int32_t Registration() const { return registration_; }
  const std::string& ReplyText() const { return reply_; }
  const TSmsRecord& ReceiveSlot() const { return rx_slot_; }

 protected:
  TNodProtocolHayes() = default;

 private:
  void HandleLine(uint8_t code);
  uint8_t CountExtendedError(uint8_t code);
  void HandlePinStatus(uint8_t code);
  void HandleOk();
  void HandleError();
  void RunState();
  void ResetStep();
  void InitStep();
  void InitGsmStep();
  void IdleStep();
  void InitReply(bool ok);
  void GsmReply(bool ok);
  void TimeOutInit();
  // SMS (hayes_sms.cpp).
  void ServeSmsQueue();
  bool StartSmsSend();
  void SmsLine(uint8_t code);
  void SmsState();
  void NextRead();

  void Send(std::string_view command, std::string_view traced = {});
  void SendRaw(std::string_view bytes);
  void SetStep(int32_t secs);
  void SetDelay(int32_t secs);
  bool StepDue() const;
  bool DelayDue() const;
  uint8_t Kind() const;
  void Goto(uint8_t state) { state_ = state; }
  void SetRadio(int32_t csq);

  uint8_t state_ = kHNil;
  int32_t step_at_ = 0;
  int32_t delay_at_ = 0;
  uint8_t sub_step_ = 0;
  std::string reply_;
  std::unique_ptr<TBuffer> line_;
  std::unique_ptr<TBuffer> prev_line_;
  std::string last_line_;
  bool line_pending_ = false;
  std::string number_;
  std::string gprs_dial_;
  uint8_t timeouts_ = 0;
  uint8_t error_repeats_ = 0;
  std::string model_ = "---";
  std::string release_ = "---";
  std::string init_;
  std::string prefixes_;
  uint8_t gprs_mode_ = 0;
  std::string apn_;
  std::string logon_;
  std::string psw_;
  std::string imei_;
  static const TPropTable<TNodProtocolHayes>& Props();
  std::string gprs_class_ = "---";
  int32_t reg_polls_ = 0;
  int32_t registration_ = 0;
  int32_t last_error_ = 0;
  TComResult call_end_ = kComOk;
  // SMS.
  TSmsRecord tx_slot_;
  uint32_t tx_ticket_ = 0;
  uint32_t queue_ticket_ = 0;
  uint8_t tx_attempts_ = 0;
  TSmsRecord rx_slot_;
  bool message_read_ = false;
  int32_t read_index_ = 0;
  int32_t store_capacity_ = 0;
};
