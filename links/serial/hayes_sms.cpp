// The SMS part of the Hayes dialogue: the send slot and its tickets, the
// queue service, sending with AT+CMGS and reading with AT+CMGR / AT+CMGD, in
// PDU mode.
#include <string>

#include "kernel/host/result_codes.h"
#include "kernel/lib/buffer.h"
#include "links/core/net_trace.h"
#include "links/serial/at_reply.h"
#include "links/serial/hayes.h"
#include "links/serial/net_modem.h"
#include "links/serial/sms_pdu.h"

// A finished message still occupies the slot: its ticket stays set until ReleaseSMS clears it, so
// the submitter can read the outcome first.
bool TNodProtocolHayes::SMSSlotFree() const {
  return IsGsmKind(Kind()) && (state_ == kHS_WDog || state_ == kHW_WDog) &&
         tx_slot_.State == kSmsFree && tx_ticket_ == 0;
}

uint32_t TNodProtocolHayes::SubmitSMS(const TSmsRecord& sms) {
  TNodNetU* net = Net();
  if (net == nullptr || !SMSSlotFree()) return 0;
  tx_slot_ = sms;
  tx_slot_.Phone = tx_slot_.Phone.substr(0, kSmsPhoneMax);
  tx_slot_.Text = tx_slot_.Text.substr(0, kSmsTextMax);
  tx_slot_.State = kSmsToSend;
  // Ticket 0 means "no ticket", so a sum that wraps to 0 becomes 1.
  tx_ticket_ = net->SMSTxCount() + 1;
  if (tx_ticket_ == 0) tx_ticket_ = 1;
  return tx_ticket_;
}

// A ticket that no longer matches the slot is zeroed in the caller's variable and reported as
// failed.
uint8_t TNodProtocolHayes::SMSSlotStatus(uint32_t& ticket) const {
  if (ticket != 0 && ticket == tx_ticket_) return tx_slot_.State;
  ticket = 0;
  return kSmsFailed;
}

void TNodProtocolHayes::ReleaseSMS(uint32_t& ticket) {
  if (ticket != 0 && ticket == tx_ticket_) {
    ClearSMSRecord(tx_slot_);
    tx_ticket_ = 0;
  }
  ticket = 0;
}

// The release does not look at the slot's state, so the previous queued message must be finished
// by now. The slot is tested before the pop because SubmitSMS refuses a busy slot, and a message
// already popped would be lost.
void TNodProtocolHayes::ServeSmsQueue() {
  ReleaseSMS(queue_ticket_);
  TNodNetU* net = Net();
  if (net == nullptr || !net->SMSTxEnabled() || !SMSSlotFree()) return;
  TSmsRecord sms;
  if (net->PopQueuedSMS(sms)) queue_ticket_ = SubmitSMS(sms);
}

// True means the state machine has left idle for the send. A refused message keeps its ticket, so
// the submitter can still see kSmsRefused.
bool TNodProtocolHayes::StartSmsSend() {
  if (tx_slot_.State != kSmsToSend) return false;
  if (tx_slot_.Phone.empty()) {
    tx_slot_.State = kSmsRefused;
    return false;
  }
  tx_slot_.State = kSmsSending;
  result_ = kComWait;
  tx_attempts_ = 0;
  Goto(kHS_TxHSMS);
  SetStep(60);
  return true;
}

void TNodProtocolHayes::NextRead() {
  ++read_index_;
  Goto(kHS_RxSMS);
}

void TNodProtocolHayes::SmsLine(uint8_t code) {
  TNodNetU* net = Net();
  switch (code) {
    case kAtCpms: {
      // Fields 2 and 3 holding 3 and 20 give read index 1 and capacity 20. The scan runs to the
      // capacity, not to the number stored, as messages may lie at any index.
      store_capacity_ = AtNumber(AtReplyField(last_line_, 3));
      read_index_ = AtNumber(AtReplyField(last_line_, 2)) >= 1 ? 1 : 0;
      return;
    }
    case kAtCmti: SetStep(2); return;
    case kAtCmgr:
      // This is only the header; the PDU follows on its own line and is picked up at the closing
      // OK.
      message_read_ = true;
      Goto(kHW_RxSMS);
      SetStep(10);
      return;
    case kAtPrompt:
      if (state_ == kHW_TxHSMS) {
        Goto(kHS_TxSMS);
      } else if (state_ != kHRazS2) {
        // A prompt nobody asked for: the modem is out of step.
        step_at_ = 0;
        Goto(kHRaz);
      }
      return;
    case kAtOk:
      switch (state_) {
        case kHW_TxSMS:
          if (net != nullptr) net->CountSMSSent();
          tx_slot_.State = kSmsSent;
          Goto(kHS_WDog);
          return;
        case kHW_RxHSMS:
          Goto(kHW_RxSMS);
          step_at_ = 0;
          return;
        case kHW_RxSMS: {
          // The line before OK is the PDU. Without one there is nothing to delete, so the scan
          // moves on.
          const std::string pdu = prev_line_ ? AtCleanLine(prev_line_->View()) : std::string();
          if (pdu.empty()) {
            NextRead();
            return;
          }
          if (message_read_ && DecodeSmsPdu(pdu, rx_slot_) && net != nullptr) {
            for (TSmsReceiver* receiver : net->SmsReceivers()) receiver->TakeSMS(rx_slot_);
            net->CountSMSReceived();
          }
          // Read or not, the message leaves the modem's store.
          Goto(kHS_KSMS);
          return;
        }
        case kHW_KSMS: NextRead(); return;
        default: return;
      }
    case kAtError:
      if (state_ == kHW_TxSMS) {
        // Errors 1 to 3 restart from the AT+CMGS command; the fourth refuses the message.
        if (++tx_attempts_ < 4) {
          tx_slot_.State = kSmsSending;
          Goto(kHS_TxHSMS);
        } else {
          tx_slot_.State = kSmsRefused;
          Goto(kHS_WDog);
        }
      } else if (state_ == kHW_RxHSMS) {
        NextRead();
      }
      return;
    default: return;
  }
}

// The kHS_ states issue a command and move to a kHW_ state, which SmsLine leaves on an answer or
// the step timer ends.
void TNodProtocolHayes::SmsState() {
  TNodNetU* net = Net();
  switch (state_) {
    case kHS_TxHSMS: {
      std::string pdu;
      const uint16_t length = BuildSmsPdu(tx_slot_.Phone, tx_slot_.Text, pdu);
      if (length == 0) {
        tx_slot_.State = kSmsRefused;
        Goto(kHS_WDog);
        return;
      }
      Send("AT+CMGF=0;+CMGS=" + std::to_string(length));
      Goto(kHW_TxHSMS);
      SetStep(30);
      return;
    }
    case kHS_TxSMS: {
      std::string pdu;
      // The PDU is rebuilt from the slot, so the slot must not change after AT+CMGS has announced
      // its length.
      if (BuildSmsPdu(tx_slot_.Phone, tx_slot_.Text, pdu) == 0) {
        Goto(kHS_WDog);
        return;
      }
      // Ctrl-Z (0x1A) ends the PDU and tells the modem to send it.
      SendRaw(pdu + "\x1A");
      Trace(kTraceTx, "HAYES:" + pdu);
      Goto(kHW_TxSMS);
      SetStep(30);
      return;
    }
    case kHW_TxHSMS:
    case kHW_TxSMS:
      // Silence fails the message at once, with no retry as after an error.
      if (StepDue()) {
        tx_slot_.State = kSmsFailed;
        Goto(kHS_WDog);
      }
      return;
    case kHS_RxSMS: {
      // One receiver still holding a message stops the scan. Reading on would delete the message
      // from the modem after offering it to a busy receiver.
      bool receivers_free = net != nullptr && !net->SmsReceivers().empty();
      if (net != nullptr) {
        for (TSmsReceiver* r : net->SmsReceivers()) receivers_free = receivers_free && !r->SmsWaiting();
      }
      // With capacity 20, index 21 ends the scan and returns to idle.
      if (read_index_ >= 1 && read_index_ <= store_capacity_ && receivers_free) {
        message_read_ = false;
        Send("AT+CMGF=0;+CMGR=" + std::to_string(read_index_));
        Goto(kHW_RxHSMS);
        SetStep(10);
      } else {
        read_index_ = 0;
        Goto(kHS_WDog);
      }
      return;
    }
    case kHW_RxSMS:
      if (StepDue()) NextRead();
      return;
    case kHS_KSMS:
      Send("AT+CMGD=" + std::to_string(read_index_));
      Goto(kHW_KSMS);
      SetStep(10);
      return;
    case kHW_RxHSMS:
    case kHW_KSMS:
      if (StepDue()) result_ = kComTimeOut;
      return;
    default: return;
  }
}
