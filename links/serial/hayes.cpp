/*
 * Runs a modem by AT commands as a state machine: reset, plain initialisation, GSM initialisation,
 * idle polling, calls and SMS. Receive cuts the input into lines and calls Step for each; Step
 * lets HandleLine react to the line and then, once the delay is over, RunState do the work of the
 * current state. An S_ state sends a command and the matching W_ state waits for its reply, with
 * sub_step_ telling which command it was. The step time limits waits and spaces actions, while the
 * delay holds back the next action. Outcomes are left in result_ and call_end_. OnStart must come
 * first, since it makes the line buffers.
 */
#include "links/serial/hayes.h"

#include <algorithm>
#include <array>

#include "kernel/host/result_codes.h"
#include "kernel/host/serial.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/vod_record.h"
#include "links/core/connexion.h"
#include "links/core/net_trace.h"
#include "links/serial/at_reply.h"
#include "links/serial/modem_report.h"
#include "links/serial/net_modem.h"
#include "links/serial/serial_texts.h"
#include "tree/core/node_props.h"
#include "tree/system/system_node.h"
#include "kernel/lib/text_ops.h"

BRIXY_NOD_CLASS_DEFINE(TNodProtocolHayes, TNodSubProtocol)

namespace {

constexpr uint32_t kLineBufferSize = 1024;

// HayesStateName indexes this table by state number, so its order must follow that of the state
// constants.
constexpr std::array<std::string_view, 34> kStateNames = {
    "Nil",      "ResetH",   "Raz",       "RazH0",     "RazH1",    "RazS0",     "RazS1",
    "RazS2",    "RazS3",    "RazS4",     "RazEnd",    "Init",     "S_Init",    "W_Init",
    "S_InitGSM", "W_InitGSM", "S_WDog",  "W_WDog",    "W_Dial",   "W_CallIn",  "Connected",
    "Cnx_DTMF", "S_CMGF",   "W_CMGF",    "S_TxHSMS",  "W_TxHSMS", "S_TxSMS",   "W_TxSMS",
    "S_RxSMS",  "W_RxHSMS", "W_RxSMS",   "W_RxAckSMS", "S_KSMS",  "W_KSMS"};

// Depth first below the node.
void RestartServerConnexions(TNod* node) {
  // Connections that are off, or in customer mode, are left as they are, but their children are
  // still visited. Switching the value off and on again is what restarts one.
  for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* cnx = NodCast<TNodConnexion>(c);
    if (cnx != nullptr && cnx->Value() && cnx->Record().ConnectionMode != kCnxModeCustomer) {
      cnx->SetBoolean(false);
      cnx->SetBoolean(true);
    }
    RestartServerConnexions(c);
  }
}

void Bump(uint8_t& counter) {
  // Stops at 255: a wrap to 0 would make the retry limits start over.
  if (counter < 255) ++counter;
}

}  // namespace

std::string_view HayesStateName(uint8_t state) {
  return state < kStateNames.size() ? kStateNames[state] : "?";
}

std::string_view HayesStatusText(uint8_t state) {
  // The range test needs the reset states to be numbered in a row. States not named in the switch
  // fall to the transmitting text.
  if (state == kHNil || (state >= kHRaz && state <= kHRazEnd)) return "Modem Reset";
  switch (state) {
    case kHResetH: return "Modem Reset Hayes";
    case kHInit:
    case kHS_Init:
    case kHW_Init: return "Modem Initialization";
    case kHS_InitGSM:
    case kHW_InitGSM: return "GSM Modem Initialization";
    case kHS_WDog:
    case kHW_WDog: return "Sleep";
    case kHW_Dial: return "Call";
    case kHW_CallIn: return "Answers";
    case kHConnected: return "Connected";
    case kHCnx_DTMF: return "Connected DTMF";
    case kHS_RxSMS:
    case kHW_RxHSMS:
    case kHW_RxSMS:
    case kHW_RxAckSMS: return "SMS Receiving";
    case kHS_KSMS:
    case kHW_KSMS: return "SMS Purge";
    default: return "SMS Transmitting";
  }
}

uint8_t CsqToRadioLevel(int32_t csq) {
  // Readings outside 1 to 31 give level 0, among them 99, with which modems report an unknown
  // signal. The rest is scaled to percent: 10 gives 3230 / 100 = 32, and 31 gives 100.
  if (csq < 1 || csq > 31) return 0;
  const int32_t level = csq * 323 / 100;
  return static_cast<uint8_t>(level > 100 ? 100 : level);
}

// ---------------------------------------------------------------------------
// Node

void TNodProtocolHayes::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 515, kIconSubProtocol, kTextHayesLabel);
}

TNodName TNodProtocolHayes::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodSubProtocol::PropertyName(index);
}

uint8_t TNodProtocolHayes::Kind() const {
  TNodNetU* net = Net();
  return net != nullptr ? net->Kind() : uint8_t{kModemPstn};
}

void TNodProtocolHayes::Action(int action) {
  TNodSubProtocol::Action(action);
  switch (action) {
    case kActCreate: {
      TNodNetU* net = Net();
      // The slot is taken only when it is free, and kActRelease empties it only if this node holds
      // it, so a second node cannot push out the first.
      if (net != nullptr && net->Hayes() == nullptr) net->SetHayesSlot(this);
      SetBoolean(true);
      const uint8_t kind = Kind();
      // The fields between the bars become separate commands in InitStep: "S0=1|S2=043" is sent as
      // ATS0=1 and then ATS2=043.
      init_ = kind == 2 ? "S0=1|S2=043" : kind == 4 ? "S0=1|&K3" : IsGsmKind(kind) ? "S0=2" : "S0=1|&K0";
      Props().Declare(*this);
      return;
    }
    case kActRelease:
      if (TNodNetU* net = Net(); net != nullptr && net->Hayes() == this) net->SetHayesSlot(nullptr);
      return;
    default:
      return;
  }
}

const TPropTable<TNodProtocolHayes>& TNodProtocolHayes::Props() {
  using T = TNodProtocolHayes;
  using P = TProps<T>;
  static constexpr P::Row kRows[] = {
      P::Text({kHayesPropInit, &TNodPropVirtualString::StaticClass, kPropFlagsStored, 0}, &T::init_,
              127).Named("Init"),
      P::Text({kHayesPropPrefixes, &TNodPropVirtualString::StaticClass, kPropFlagsStored, 0},
              &T::prefixes_, 31).Named("Prefixes"),
      P::Computed({kHayesPropGPRSEnabled, &TNodPropVirtualSmall::StaticClass, kPropFlagsStored, 0},
                  [](T& h, TVODRecord& rec) {
                    MakeValueSmall(rec, static_cast<int8_t>(h.gprs_mode_));
                    return true;
                  },
                  [](T& h, int32_t, const TVODRecord& rec) {
                    const int32_t mode = std::clamp(ValueAsLong(rec), 0, 2);
                    // Only a change between zero and non-zero counts: from 0 to 2 a running modem
                    // is reset, from 1 to 2 it carries on and IdleStep sees the new mode.
                    const bool was_on = h.gprs_mode_ != 0;
                    h.gprs_mode_ = static_cast<uint8_t>(mode);
                    // Switching GPRS on or off needs a fresh initialisation.
                    if (was_on != (h.gprs_mode_ != 0) && h.Running()) h.Goto(kHRaz);
                    return true;
                  }).Named("GPRSEnabled"),
      P::Text({kHayesPropGPRSAPN, &TNodPropVirtualString::StaticClass, kPropFlagsStored, 0}, &T::apn_,
              31).Named("GPRSAPN"),
      P::Text({kHayesPropLogOn, &TNodPropVirtualString::StaticClass, kPropFlagsStored, 0},
              &T::logon_, 31).Named("LogOn"),
      P::Text({kHayesPropPSW, &TNodPropSecretString::StaticClass, kPropFlagsStored, 0}, &T::psw_, 15)
          .Named("PSW"),
      P::String({kHayesPropIMEI, &TNodPropVirtualString::StaticClass, kPropFlagsComputed, 0}, &T::imei_, 0)
          .ReadOnly().Named("IMEI"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodProtocolHayes::GetProperty(int32_t index, TVODRecord& rec) {
  // An index that the table does not serve gives no value and goes on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSubProtocol::GetProperty(index, rec);
}

bool TNodProtocolHayes::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSubProtocol::SetProperty(index, rec);
}

// ---------------------------------------------------------------------------
// Start, stop, receive

void TNodProtocolHayes::OnStart() {
  const uint8_t kind = Kind();
  // IdleStep compares number_ with this text to tell a GPRS call from an ordinary one.
  gprs_dial_ = IsTetraKind(kind) ? "*99#" : "*99***1#";
  SetRadio(0);
  // The buffers also mark the node as running: Receive and Step do nothing without them.
  line_ = std::make_unique<TBuffer>(kLineBufferSize);
  prev_line_ = std::make_unique<TBuffer>(kLineBufferSize);
  last_line_.clear();
  line_pending_ = false;
  Goto(kHRaz);
  result_ = kComEnd;
  call_end_ = kComOk;
  SetStep(1);
  SetDelay(1);
  SetCallIncoming(false);
  Trace(kTraceEvent, "HAYES:Start");
  // Server connections start over with the modem.
  if (TNodNetU* net = Net()) {
    RestartServerConnexions(net);
  }
}

void TNodProtocolHayes::OnStop() {
  SetRadio(0);
  // Dropping the buffers also ends a Receive loop or a Step that is under way further up the call
  // chain, as both test them again after handling a line.
  line_.reset();
  prev_line_.reset();
  reply_.clear();
  result_ = kComNo;
  if (state_ != kHNil) {
    Goto(kHNil);
    Trace(kTraceEvent, "HAYES:Stop");
  }
}

void TNodProtocolHayes::Receive(TSerial& port) {
  // line_ is tested on each turn because the Step below may stop the node and free it.
  while (line_) {
    bool none = port.ReadLine(line_.get(), '\r', true, true);
    // The SMS prompt ">" comes without a carriage return, so it is tried as a line end of its own.
    if (none) none = port.ReadLine(line_.get(), '>', true, true);
    if (none) {
      // A modem that never ends its line must not fill the ring.
      if (port.RxCount() >= kLineBufferSize) port.ClearRx();
      return;
    }
    last_line_ = AtCleanLine(line_->View());
    // Blank lines are dropped here so that they do not replace the previous line, from which
    // replies are read.
    if (last_line_.empty()) {
      line_->Clear();
      continue;
    }
    // Each line is handled at once, before the next is read, since there is room for only one
    // pending line.
    line_pending_ = true;
    // A modem that echoes would show the PIN.
    const bool pin = last_line_.find("+CPIN=") != std::string::npos ||
                     last_line_.find("+cpin=") != std::string::npos;
    Trace(kTraceRx, pin ? std::string("HAYES:AT+CPIN=****") : "HAYES:" + last_line_);
    Step();
  }
}

std::string TNodProtocolHayes::StatusText() const {
  std::string text(HayesStatusText(state_));
  // While dialling, the number and the last reply are added, for example "Call 123 (BUSY)".
  if (state_ == kHW_Dial) text += " " + number_;
  if (!reply_.empty()) text += " (" + reply_ + ")";
  return text;
}

// ---------------------------------------------------------------------------
// Timers and sending

void TNodProtocolHayes::SetStep(int32_t secs) { step_at_ = secs > 0 ? UptimeSecs() + secs : 0; }
void TNodProtocolHayes::SetDelay(int32_t secs) { delay_at_ = secs > 0 ? UptimeSecs() + secs : 0; }
bool TNodProtocolHayes::StepDue() const { return step_at_ == 0 || UptimeSecs() >= step_at_; }
bool TNodProtocolHayes::DelayDue() const { return delay_at_ == 0 || UptimeSecs() >= delay_at_; }

void TNodProtocolHayes::SetRadio(int32_t csq) {
  if (TNodNetU* net = Net()) {
    net->SetRadioLevel(CsqToRadioLevel(csq));
    if (TModemReportSink* sink = ModemReportSinkAbove(net)) {
      sink->ModemRadioLevel(CsqToRadioLevel(csq));
    }
  }
}

void TNodProtocolHayes::SendRaw(std::string_view bytes) {
  // InitReply and GsmReply take their value from the line before the "OK". Clearing it here keeps
  // a line that came before this command from being read as its answer.
  if (prev_line_) prev_line_->Clear();
  Write(bytes);
}

void TNodProtocolHayes::Send(std::string_view command, std::string_view traced) {
  // Nothing is sent or traced when the line cannot be written. The callers still go to their wait
  // state, and its time limit covers that case.
  if (!CanWrite()) return;
  // The command goes out as it is; a traced text, when given, stands in for it in the trace and so
  // keeps the PIN out.
  SendRaw(std::string(command) + "\r");
  Trace(kTraceTx, "HAYES:" + std::string(traced.empty() ? command : traced));
}

// ---------------------------------------------------------------------------
// The step

void TNodProtocolHayes::Step() {
  if (Net() == nullptr || !line_ || !prev_line_) return;
  if (line_pending_) {
    line_pending_ = false;
    HandleLine(AtReplyCode(last_line_));
    if (!line_ || !prev_line_) return;  // stopped by the handling
    // The line just handled becomes the previous one: a value line followed by "OK" is found in
    // prev_line_ when the "OK" is handled.
    line_->SwapData(prev_line_.get());
    line_->Clear();
    last_line_.clear();
  }
  // The delay holds back only the state's own action; received lines have already been handled
  // above.
  if (!DelayDue()) return;
  delay_at_ = 0;
  RunState();
}

void TNodProtocolHayes::HandleLine(uint8_t code) {
  const std::string& line = last_line_;
  // Kept for StatusText. "OK" and unrecognised lines do not replace it.
  if (code != kAtNone && code != kAtOk) reply_ = Cut(line, 63);
  // A recognised reply gives the modem five more seconds, except during a call set-up, which keeps
  // its own 60-second limit.
  if (code != kAtNone && state_ != kHW_Dial && state_ != kHW_CallIn) SetStep(5);
  // Turns a numbered error into retry, plain error or too many. The kAtCme and kAtCms cases below
  // are therefore reached only when no number could be read.
  if (code == kAtCme || code == kAtCms) code = CountExtendedError(code);
  switch (code) {
    case kAtNone:
      if (state_ == kHW_RxSMS) SetStep(8);
      return;
    case kAtBusyRetry:
      SetDelay(5);
      if (state_ == kHW_Init) {
        // The send state counts up before it sends, so one step back repeats the same command: 7
        // becomes 6, then 7 again.
        --sub_step_;
        Goto(kHS_Init);
      } else if (state_ == kHW_InitGSM) {
        --sub_step_;
        Goto(kHS_InitGSM);
      } else if (state_ == kHW_WDog) {
        Goto(kHS_WDog);
      }
      return;
    case kAtTooMany:
      Goto(kHResetH);
      // Both timers are cleared so that the reset begins without a wait.
      step_at_ = 0;
      delay_at_ = 0;
      return;
    case kAtOk: HandleOk(); return;
    case kAtRing:
      // A ring is ignored during the reset and the plain initialisation, whose states have lower
      // numbers.
      if (state_ >= kHS_InitGSM) {
        if (TNodNetU* net = Net()) net->SetErrorValue(kComOk);
        SetCallIncoming(true);
        reply_.clear();
        result_ = kComWait;
        Goto(kHW_CallIn);
        SetStep(60);
      }
      return;
    case kAtConnect:
      if (state_ == kHW_Dial || state_ == kHW_CallIn) Goto(kHConnected);
      return;
    case kAtCme:
    case kAtCms:
      if (sub_step_ == 3) {
        gprs_class_ = "?";
        Goto(kHS_InitGSM);
      } else if (sub_step_ == 4 || sub_step_ == 5) {
        imei_ = "?";
        Goto(kHS_InitGSM);
      }
      return;
    case kAtError: HandleError(); SetStep(5); return;
    case kAtNoCarrier:
      // After ATH this reply means that the line is down, just as "OK" does, so the reset goes on.
      if (state_ == kHRazS2) {
        Goto(kHRazS3);
        return;
      }
      // The reason is only noted here. The state stays, and RunState ends the call with
      // kComNoConnexion when the eight seconds are over.
      call_end_ = kComNoConnexion;
      SetStep(8);
      return;
    case kAtNoDialTone: call_end_ = kComNoDialTone; SetStep(8); return;
    case kAtBusy: call_end_ = kComBusy; SetStep(8); return;
    case kAtNoAnswer: call_end_ = kComNoConnexion; SetStep(8); return;
    case kAtDelayed: call_end_ = kComRefused; SetStep(8); return;
    case kAtBlacklisted:
    case kAtBlacklistFull: call_end_ = kComErrorMedia; SetStep(8); return;
    case kAtPinReady:
    case kAtPinSim: HandlePinStatus(code); return;
    case kAtCpms:
    case kAtCmti:
    case kAtCmgr:
    case kAtPrompt: SmsLine(code); return;
    case kAtIo: Goto(kHS_WDog); return;
    case kAtCsq: SetRadio(AtNumber(AtReplyField(line, 1))); return;
    case kAtCmgf: Goto(state_ == kHW_CMGF ? kHS_TxHSMS : kHS_WDog); return;
    case kAtWimei:
      imei_ = Cut(AtReplyValue(line), 31);
      // Skips AT+CGSN: 4 becomes 5 here, and the next pass goes on with 6.
      ++sub_step_;
      return;
    case kAtCgatt:
      // Already detached: with 7 set here the next pass takes 8 and leaves out AT+CGATT=0.
      if (AtNumber(AtReplyValue(line)) == 0) sub_step_ = 7;
      return;
    case kAtCreg:
    case kAtCgreg:
      if (state_ == kHW_InitGSM) {
        registration_ = AtRegistrationStatus(line);
        return;
      }
      SetStep(8);
      return;
    default:
      if (state_ != kHW_InitGSM) SetStep(8);
      return;
  }
}

// A "+CME ERROR"/"+CMS ERROR" line, counted: a busy modem (515) is retried
// 15 times, another error 10 times in a row, then the modem is reset.
uint8_t TNodProtocolHayes::CountExtendedError(uint8_t code) {
  int32_t number = 0;
  if (!AtErrorNumber(last_line_, number)) {
    last_error_ = 0;
    return code;
  }
  // The count belongs to one error number: 515, 515, 148 counts 1, 2, 1. HandleOk clears it as
  // well.
  if (number != last_error_) error_repeats_ = 0;
  // Kept because InitReply, GsmReply and ResetStep decide by this number.
  last_error_ = number;
  Bump(error_repeats_);
  if (number == 515) return error_repeats_ <= 15 ? kAtBusyRetry : kAtTooMany;
  return error_repeats_ <= 10 ? kAtError : kAtTooMany;
}

// The PIN status comes before the "OK" of its command: the next command
// waits a second, so that this "OK" is not taken for its answer.
void TNodProtocolHayes::HandlePinStatus(uint8_t code) {
  if (state_ != kHW_Init || sub_step_ != 4) return;
  // InitStep counts up first, so 5 leads to 6 and skips the PIN, while an unchanged 4 leads to 5,
  // which sends it.
  if (code == kAtPinReady) sub_step_ = 5;  // the PIN is not sent
  Goto(kHS_Init);
  SetDelay(1);
}

void TNodProtocolHayes::HandleOk() {
  // Cleared on an "OK", so that the limits count failures in a row.
  timeouts_ = 0;
  error_repeats_ = 0;
  // Up to S_WDog the next timed action follows after one second. W_WDog keeps the five seconds set
  // by HandleLine, which spaces the idle polls.
  if (state_ < kHS_WDog + 1) SetStep(1);
  switch (state_) {
    case kHRazS2: Goto(kHRazS3); return;
    case kHRazS4:
      Goto(kHRazEnd);
      SetStep(10);
      return;
    case kHW_Init: InitReply(true); return;
    case kHW_InitGSM:
      GsmReply(true);
      return;
    case kHW_WDog:
      if (TNodNetU* net = Net()) net->SetErrorValue(kComOk);
      Goto(kHS_WDog);
      return;
    case kHW_Dial:
      // In call mode 3 an "OK" to the dial command is enough, and RunState reports kComOk five
      // seconds later. In other modes the call still waits for CONNECT.
      if (TNodNetU* net = Net(); net != nullptr && net->CallMode() == 3) {
        SetStep(5);
        Goto(kHCnx_DTMF);
      }
      return;
    case kHW_CMGF: Goto(kHS_TxHSMS); return;
    default: SmsLine(kAtOk); return;
  }
}

void TNodProtocolHayes::HandleError() {
  switch (state_) {
    case kHW_Init: InitReply(false); return;
    case kHW_InitGSM: GsmReply(false); return;
    default: SmsLine(kAtError); return;
  }
}

// ---------------------------------------------------------------------------
// State actions

void TNodProtocolHayes::RunState() {
  switch (state_) {
    case kHNil:
      model_ = "---";
      release_ = "---";
      gprs_class_ = "---";
      return;
    case kHResetH:
    case kHRaz:
    case kHRazH0:
    case kHRazH1:
    case kHRazS0:
    case kHRazS1:
    case kHRazS2:
    case kHRazS3:
    case kHRazS4:
    case kHRazEnd:
      if (StepDue()) ResetStep();
      return;
    case kHInit:
      // Starts from nothing, also when TimeOutInit comes back here: a number waiting to be dialled
      // is dropped along with the SMS slots and counters.
      number_.clear();
      sub_step_ = 0;
      read_index_ = 0;
      store_capacity_ = 0;
      ClearSMSRecord(tx_slot_);
      ClearSMSRecord(rx_slot_);
      message_read_ = false;
      tx_attempts_ = 0;
      tx_ticket_ = 0;
      reg_polls_ = 0;
      registration_ = 0;
      last_error_ = 0;
      Goto(kHS_Init);
      return;
    case kHS_Init: InitStep(); return;
    case kHW_Init:
      if (StepDue()) TimeOutInit();
      return;
    case kHS_InitGSM:
      InitGsmStep();
      return;
    case kHW_InitGSM:
      if (!StepDue()) return;
      // Five time-outs without an "OK" between them repeat the command; the sixth sets
      // kComTimeOut.
      Bump(timeouts_);
      if (timeouts_ < 6) {
        --sub_step_;
        Goto(kHS_InitGSM);
      } else {
        result_ = kComTimeOut;
      }
      return;
    case kHS_WDog:
      if (StepDue()) IdleStep();
      return;
    case kHW_Dial:
    case kHW_CallIn:
      // Covers both a call that got no answer and one whose end was already noted. The exact
      // reason stays in call_end_.
      if (StepDue()) result_ = kComNoConnexion;
      return;
    case kHConnected: result_ = kComOk; return;
    case kHCnx_DTMF: result_ = StepDue() ? kComOk : kComWait; return;
    case kHS_TxHSMS:
    case kHW_TxHSMS:
    case kHS_TxSMS:
    case kHW_TxSMS:
    case kHS_RxSMS:
    case kHW_RxHSMS:
    case kHW_RxSMS:
    case kHS_KSMS:
    case kHW_KSMS: SmsState(); return;
    default:
      if (StepDue()) result_ = kComTimeOut;
      return;
  }
}

// The reset sequence: "+++", ATH, ATZ, then the port cleared; each state
// runs once its step time is due.
void TNodProtocolHayes::ResetStep() {
  const uint8_t kind = Kind();
  switch (state_) {
    case kHResetH:
      Send("AT+CFUN=1");
      Trace(kTraceEvent, "HAYES:Reset Hayes du Modem (AT+CFUN)");
      Goto(kHRaz);
      SetStep(10);
      return;
    case kHRaz:
      SetCallIncoming(false);
      // The PC has no hardware reset line for the modem: reopen the port.
      Goto(kHRazH0);
      SetStep(2);
      if (TNodNetU* net = Net()) net->RequestReopen();
      return;
    case kHRazH0:
      if (IsTetraKind(kind)) {
        SendRaw(std::string_view("\r\x7E\xFF\x03\xC0\x21\x05\x3C\x78\x7E\r+++", 14));
      } else {
        // The modem accepts the escape only with silence around it. That is why no carriage return
        // is sent, with two seconds of waiting before it and three after.
        SendRaw("+++");
      }
      Goto(kHRazS0);
      SetStep(3);
      return;
    case kHRazH1:
      Goto(kHRazEnd);
      SetStep(10);
      return;
    case kHRazS0:
      SendRaw("\r");
      Goto(kHRazS1);
      SetStep(1);
      return;
    case kHRazS1:
      Send("ATH");
      Goto(kHRazS2);
      SetStep(20);
      return;
    case kHRazS2:
      // Reached when ATH brought neither "OK" nor "NO CARRIER" within the step time. The Ctrl-Z
      // ends a message text that the modem may still be waiting for. The missing modem is
      // reported, and the sequence starts again.
      SendRaw("\r\x1A\r");
      Goto(kHResetH);
      SetStep(3);
      result_ = kComNoModem;
      return;
    case kHRazS3:
      Send(kind == kModemTetraTeltronic ? "ATZ0" : "ATZ");
      Goto(kHRazS4);
      SetStep(10);
      return;
    case kHRazS4:
      // The modem was busy, not absent: ATZ is sent again and kComNoModem is not set.
      if (last_error_ == 515) {
        Goto(kHRazS3);
        return;
      }
      SendRaw("\r\x1A\r");
      Goto(kHResetH);
      SetStep(3);
      result_ = kComNoModem;
      return;
    case kHRazEnd:
      if (TNodNetU* net = Net(); net != nullptr && net->Port() != nullptr) {
        // Empties both directions, so that left-over replies from the reset are not taken for
        // answers to the first commands.
        net->Port()->ClearRx();
        net->Port()->ClearTx();
      }
      Goto(kHInit);
      return;
    default:
      return;
  }
}

void TNodProtocolHayes::InitStep() {
  const uint8_t kind = Kind();
  const bool gsm = IsGsmKind(kind);
  TNodNetU* net = Net();
  // Sends one command per pass. Sub-steps that do not apply to this kind of modem leave the text
  // empty and are skipped at once.
  while (true) {
    ++sub_step_;
    std::string text;
    std::string traced;
    switch (sub_step_) {
      case 1: text = "E0"; break;
      case 2: text = "V1"; break;
      // Asks for numeric error codes, on which CountExtendedError depends.
      case 3: if (gsm || IsTetraKind(kind)) text = "+CMEE=1"; break;
      case 4: if (gsm) text = "+CPIN?"; break;
      case 5:
        // A PIN that is not four characters long is not sent.
        if (gsm && net != nullptr && net->GSMPin().size() == 4) {
          text = "+CPIN=" + net->GSMPin();
          traced = "AT+CPIN=****";
        }
        break;
      case 6: if (kind != 2 && kind != 7) text = "&D0"; break;
      case 7: if (kind != 2 && kind != 7) text = "+GMM"; break;
      case 8: if (kind != 2 && kind != 6 && kind != 7) text = "I3"; break;
      default: {
        // Field (sub-step - 8) of the Init text.
        size_t start = 0;
        std::string_view init = init_;
        // Sub-step 9 takes the first field, as the loop does not run. For "S0=1|&K3" sub-step 10
        // runs it once, finds the bar at 4 and starts at 5, giving "&K3". Past the last bar start
        // becomes npos.
        for (int i = 1; i < sub_step_ - 8 && start != std::string_view::npos; ++i) {
          start = init.find('|', start);
          if (start != std::string_view::npos) ++start;
        }
        std::string_view field;
        if (start != std::string_view::npos && start <= init.size()) {
          field = init.substr(start);
          field = field.substr(0, field.find('|'));
        }
        // An empty field ends the list, also one between two bars. The limit of 40 allows 32
        // fields.
        if (field.empty() || sub_step_ > 40) {
          // The GSM sequence uses the same counter and has to begin at 1.
          sub_step_ = 0;
          Goto(gsm ? kHS_InitGSM : kHS_WDog);
          return;
        }
        text = std::string(field);
        break;
      }
    }
    if (text.empty()) continue;
    Send("AT" + text, traced);
    Goto(kHW_Init);
    SetStep(10);
    return;
  }
}

void TNodProtocolHayes::InitReply(bool ok) {
  const std::string previous(prev_line_ ? AtCleanLine(prev_line_->View()) : std::string());
  if (ok) {
    // HandlePinStatus leaves this state when it recognises the PIN status, so an "OK" here came
    // without one. Back to 3, so that the question is asked again.
    if (sub_step_ == 4) sub_step_ = 3;
    if (sub_step_ == 7) model_ = Cut(previous, 31);
    if (sub_step_ == 8) release_ = Cut(previous, 31);
    Goto(kHS_Init);
    return;
  }
  switch (sub_step_) {
    case 4:
      reply_ = "Request Error:AT+CPIN?";
      Goto(kHS_Init);
      return;
    case 5:
      // After error 3 the initialisation goes on with sub-step 6. Other errors stop the machine in
      // Nil without another try, since repeated wrong PINs lock a SIM.
      if (last_error_ == 3) {
        Goto(kHS_Init);
        return;
      }
      reply_ = "Erreur Code PIN";
      result_ = kComPinError;
      Goto(kHNil);
      return;
    case 6: Goto(kHS_Init); return;
    case 7: model_ = "???"; Goto(kHS_Init); return;
    case 8: release_ = "???"; Goto(kHS_Init); return;
    // The state does not change for the other commands, so the step time runs out and TimeOutInit
    // starts the initialisation over.
    default: return;
  }
}

void TNodProtocolHayes::TimeOutInit() {
  // Model and release are only informative, so a modem that does not answer these two questions is
  // still brought into use.
  if (sub_step_ == 7) {
    model_ = "???";
    Goto(kHS_Init);
    return;
  }
  if (sub_step_ == 8) {
    release_ = "???";
    Goto(kHS_Init);
    return;
  }
  // Other commands restart the whole initialisation. Six time-outs without an "OK" between them
  // ask the network for a reset.
  Bump(timeouts_);
  Goto(kHInit);
  if (timeouts_ >= 6) {
    if (TNodNetU* net = Net()) net->RequestReset();
  }
}

void TNodProtocolHayes::InitGsmStep() {
  ++sub_step_;
  TNodNetU* net = Net();
  const uint8_t kind = Kind();
  std::string command;
  std::string traced;
  switch (sub_step_) {
    case 1: command = "AT+CMGF=0"; break;
    case 2:
      if (IsGsmKind(kind) && net != nullptr && !net->GSMServer().empty()) {
        command = "AT+CSCA=\"" + net->GSMServer() + "\"";
      }
      break;
    case 3: command = "AT+CGCLASS?"; break;
    case 4: command = "AT+WIMEI?"; break;
    case 5: command = "AT+CGSN"; break;
    case 6:
      if (gprs_mode_ != 0) {
        command = "AT+CGATT?";
      } else {
        // The next pass counts up to 14, the registration query, so the whole GPRS set-up is left
        // out.
        sub_step_ = 13;
      }
      break;
    case 7: command = "AT+CGATT=0"; break;
    case 8:
      // The class comes from the reply to sub-step 3. With another class, or none read, no context
      // is defined and the registration query is next.
      if ((gprs_class_ == "A" || gprs_class_ == "B" || gprs_class_ == "CG") && gprs_mode_ != 0) {
        command = "AT+CGDCONT=1,\"IP\",\"" + apn_ + "\"";
      } else {
        sub_step_ = 13;
      }
      break;
    case 9: command = "AT+CGQREQ=1,0,0,0,0,0"; break;
    case 10: command = "AT+CGQMIN=1,0,0,0,0,0"; break;
    case 11: command = "AT+CGATT=1"; break;
    case 12: command = "AT+CGACT=1,1"; break;
    case 13: command = "AT+CGREG=0"; break;
    case 14:
      command = IsTetraKind(kind) ? "AT+CREG?" : "AT+CGREG?";
      // IdleStep uses this count to give up waiting for the registration.
      ++reg_polls_;
      break;
    default:
      Goto(kHS_WDog);
      return;
  }
  if (command.empty()) return;  // the next pass takes the next sub-step
  Send(command, traced);
  Goto(kHW_InitGSM);
  SetStep(10);
}

void TNodProtocolHayes::GsmReply(bool ok) {
  const std::string previous(prev_line_ ? AtCleanLine(prev_line_->View()) : std::string());
  if (ok) {
    if (sub_step_ == 3) {
      // +CGCLASS: "B" -> B
      const size_t q = previous.find('"');
      std::string_view cls;
      if (q != std::string::npos) {
        cls = std::string_view(previous).substr(q + 1);
        cls = cls.substr(0, cls.find('"'));
      }
      // Without a quoted value the class becomes empty, which sub-step 8 treats as no GPRS.
      gprs_class_ = Cut(cls, 15);
    }
    if (sub_step_ == 5 && !previous.empty()) imei_ = Cut(previous, 31);
    Goto(kHS_InitGSM);
    SetDelay(1);
    return;
  }
  switch (sub_step_) {
    case 3:
      gprs_class_ = "???";
      Goto(kHS_InitGSM);
      // Failing here skips the IMEI questions as well: the next command is sub-step 14.
      sub_step_ = 13;
      return;
    case 4:
    case 5:
      imei_ = "???";
      Goto(kHS_InitGSM);
      return;
    case 6:
      Goto(kHS_InitGSM);
      sub_step_ = 13;
      return;
    case 7:
      Goto(kHS_InitGSM);
      // Error 148 on detaching does not matter, and the set-up goes on with 8. Other errors jump
      // to the registration query.
      if (last_error_ != 148) sub_step_ = 13;
      return;
    case 11:
      if (last_error_ == 148) {
        // Sub-step 11 is repeated ten seconds later. CountExtendedError ends this with a reset at
        // the eleventh such error in a row.
        --sub_step_;
        Goto(kHS_InitGSM);
        SetDelay(10);
      } else if (last_error_ == 515) {
        --sub_step_;
      } else {
        Goto(kHResetH);
      }
      return;
    // A context that cannot be activated does not stop the initialisation.
    case 12: Goto(kHS_InitGSM); return;
    default: Goto(kHResetH); return;
  }
}

void TNodProtocolHayes::IdleStep() {
  TNodNetU* net = Net();
  if (net == nullptr) return;
  const uint8_t kind = Kind();
  // A permanent GPRS link is kept up.
  if (number_.empty() && gprs_mode_ == 2 && net->PPP() != nullptr &&
      (net->RadioLevel() > 30 || kind == kModemTetraMotorola)) {
    // In GPRS mode 2 the node places the call itself by filling in number_, as Dial would. This
    // happens again whenever it is idle with enough signal.
    number_ = gprs_dial_;
    if (registration_ == 1 || registration_ == 5) net->SetCallMode(1);
  }
  if (!number_.empty()) {
    if (number_ == gprs_dial_ && !IsTetraKind(kind)) {
      // Not registered yet: the number is kept while the sequence runs again from sub-step 10 to
      // the query at 14. After more than ten queries a full initialisation follows, which also
      // drops the number.
      if (registration_ == 0 || registration_ == 2) {
        if (reg_polls_ <= 10) {
          sub_step_ = 9;
          Goto(kHS_InitGSM);
        } else {
          Goto(kHInit);
        }
        return;
      }
      if (registration_ != 1 && registration_ != 5) {
        // Registration unknown or refused: no call to place.
        number_.clear();
        return;
      }
    }
    net->SetErrorValue(kComOk);
    SetCallIncoming(false);
    reply_.clear();
    // The results of the previous call are cleared before dialling, so that they cannot be read as
    // those of this one.
    result_ = kComWait;
    call_end_ = kComOk;
    Send("ATD" + prefixes_ + number_);
    Goto(kHW_Dial);
    SetStep(60);
    return;
  }
  ServeSmsQueue();
  // Sending a message goes before reading one, and both go before the poll below.
  if (IsGsmKind(kind) && StartSmsSend()) return;
  if (read_index_ != 0) {
    Goto(kHS_RxSMS);
    return;
  }
  switch (kind) {
    case 1:
    case 3:
    case 5:
      // Flips between the two polls: after the GSM sequence has ended at 15, the first pass gives
      // 14 and asks for the signal, the next gives 15 and asks for the message store.
      sub_step_ ^= 1;
      Send(sub_step_ & 1 ? "AT+CPMS?" : "AT+CSQ");
      break;
    case 2: Send("AT+IO?"); break;
    case 6: Send("AT+CSQ"); break;
    case 7: break;
    default: Send("ATE0"); break;
  }
  // Without a reply within ten seconds the default case of RunState sets kComTimeOut.
  Goto(kHW_WDog);
  SetStep(10);
}

// ---------------------------------------------------------------------------
// Calls

bool TNodProtocolHayes::IsReadyToDial() const {
  TNodNetU* net = Net();
  // W_WDog counts as idle too: a number accepted there waits until the poll is answered.
  return net != nullptr && net->EnabledDial() && (state_ == kHS_WDog || state_ == kHW_WDog) &&
         number_.empty();
}

bool TNodProtocolHayes::Dial(std::string_view number) {
  number = number.substr(0, 47);
  if (!IsReadyToDial() || number.empty()) return false;
  // Only stores the number, cut to 47 characters. IdleStep dials it later, so true means accepted,
  // not connected.
  number_ = std::string(number);
  return true;
}

void TNodProtocolHayes::CallLetters(char& call, char& end) const {
  switch (state_) {
    case kHW_Dial: call = 'A'; break;
    case kHW_CallIn: call = 'R'; break;
    case kHConnected:
    case kHCnx_DTMF: call = 'C'; break;
    default: call = 'V'; break;
  }
  // One letter per call-end reason: X no connection, O busy, ! refused, T time-out.
  static constexpr std::string_view kFields = ".X..O...XXX!!TX.....";
  // The numeric value of the result code is the index, so the letters depend on the order of those
  // codes. Values past the end give '.'.
  end = ComCode(call_end_) < kFields.size() ? kFields[ComCode(call_end_)] : '.';
}
