/*
 * Passes short messages between the pins of a script resource and a GSM network node. A cycle
 * first brings the registration with the network in line with the Net alias, then moves the
 * current sending one step on, so a sending spreads over several cycles. The network delivers
 * incoming messages through TakeSMS, and rx_ready_ blocks the next one until RxAck turns true. On
 * the sending side send_request_ holds an order the network has not yet accepted, and ticket_ the
 * message it is working on, 0 meaning none. The network is handed a pointer to this object, so
 * stopping, release and destruction unbind it.
 */
#include "logic/scripted/sms_resource.h"

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "logic/scripted/scripted_ids.h"
#include "logic/scripted/scripted_pin.h"
#include "tree/core/node_props.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessScriptSMS, TNodRessScript)

namespace {

// The cut comes after the spaces are gone, so they do not use up the length: "1 2 3 4 5" with
// length 4 gives "1234".
std::string WithoutSpaces(std::string_view text, size_t length) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out.substr(0, length);
}

}  // namespace

void TNodRessScriptSMS::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessScriptSMS, kIconRessScriptSMS, kTextLabelScriptSMS);
}

// The network must not be left with a pointer to a destroyed receiver.
TNodRessScriptSMS::~TNodRessScriptSMS() { Unbind(); }

void TNodRessScriptSMS::Action(int action) {
  TNodRessScript::Action(action);
  switch (action) {
    case kActCreate:
      net_alias_ = NodCast<TNodAlias>(Props().Declare(*this, kSmsPropNet));
      if (net_alias_ != nullptr) net_alias_->SetTargetClass(TNodNetU::StaticClass());
      Props().Declare(*this, kSmsPropRxFilter);
      rx_ack_ = ScriptedPin<TNodPropIOInBoolean>(this, kSmsPropRxAck, kTextPropRxAck, 13);
      NodDeclarePin(this, kSmsPropRxReady, TNodPropIOOutVirtualDigital::StaticClass(),
                    kTextPropRxReady, false, true, 13);
      NodDeclarePin(this, kSmsPropRxAdd, TNodPropIOOutVirtualString::StaticClass(),
                    kTextPropRxAdd, false, true, 15);
      NodDeclarePin(this, kSmsPropRxInfo, TNodPropIOOutVirtualString::StaticClass(),
                    kTextPropRxInfo, false, true, 17);
      NodDeclarePin(this, kSmsPropRxDate, TNodPropIOOutVirtualString::StaticClass(),
                    kTextPropRxDate, false, true, 19);
      NodDeclarePin(this, kSmsPropRxCount, TNodPropIOOutVirtualInteger::StaticClass(),
                    kTextPropRxCount, false, true, 21);
      tx_add_ = ScriptedPin<TNodPropIOInString>(this, kSmsPropTxAdd, kTextPropTxAdd, 23);
      tx_info_ = ScriptedPin<TNodPropIOInString>(this, kSmsPropTxInfo, kTextPropTxInfo, 25);
      tx_send_ = ScriptedPin<TNodPropIOInBoolean>(this, kSmsPropTxSend, kTextPropTxSend, 27);
      NodDeclarePin(this, kSmsPropTxCount, TNodPropIOOutVirtualInteger::StaticClass(),
                    kTextPropTxCount, false, true, 23);
      NodDeclarePin(this, kSmsPropTxBusy, TNodPropIOOutVirtualDigital::StaticClass(),
                    kTextPropTxBusy, false, true, 25);
      NodDeclarePin(this, kSmsPropTxAck, TNodPropIOOutVirtualDigital::StaticClass(),
                    kTextPropTxAck, false, true, 27);
      NodDeclarePin(this, kSmsPropTxNak, TNodPropIOOutVirtualDigital::StaticClass(),
                    kTextPropTxNak, false, true, 29);
      Props().Declare(*this, kSmsPropTxMax);
      return;
    case kActStop:
    case kActRelease:
      // Stop and release may both come here, followed by the destructor; Unbind clears bound_, so
      // the later calls do nothing.
      Unbind();
      return;
    default:
      return;
  }
}

// The pin pointers are plain pointers to child nodes. They are cleared here because Changed,
// Network and PinText rely on null to mean that the child is gone.
void TNodRessScriptSMS::ChildRemoved(TNod* child) {
  TNodRessScript::ChildRemoved(child);
  if (child == net_alias_) net_alias_ = nullptr;
  if (child == rx_ack_) rx_ack_ = nullptr;
  if (child == tx_add_) tx_add_ = nullptr;
  if (child == tx_info_) tx_info_ = nullptr;
  if (child == tx_send_) tx_send_ = nullptr;
}

const TPropTable<TNodRessScriptSMS>& TNodRessScriptSMS::Props() {
  using T = TNodRessScriptSMS;
  using P = TProps<T>;
  constexpr uint8_t kF = kPropFlagsStored;
  // Phone numbers keep no spaces.
  static constexpr auto phone = [](T& sms, int32_t index, const TVODRecord& rec) {
    // The filter is stored without spaces because TakeSMS compares it with a sender stripped in
    // the same way; a filter with a space in it could not match.
    sms.StoreString(index, WithoutSpaces(ValueAsText(rec), kSmsPhoneMax),
                    index == kSmsPropRxFilter ? sms.rx_filter_ : sms.rx_add_, kSmsPhoneMax);
    return true;
  };
  static constexpr P::Row kRows[] = {
      P::Declared({kSmsPropNet, &TNodAlias::StaticClass, kF, kTextPropNet}),
      P::String({kSmsPropRxFilter, &TNodPropVirtualString::StaticClass, kF, kTextPropRxFilter},
                &T::rx_filter_, kSmsPhoneMax)
          .WrittenBy(phone),
      // The resource's own outputs (pins declared by the class).
      P::Bool(PropByHand(kSmsPropRxReady), &T::rx_ready_).ReadOnly(),
      P::String(PropByHand(kSmsPropRxAdd), &T::rx_add_, kSmsPhoneMax).WrittenBy(phone),
      P::String(PropByHand(kSmsPropRxInfo), &T::rx_info_, kSmsTextMax),
      P::Computed(PropByHand(kSmsPropRxDate),
                  [](T& sms, TVODRecord& rec) {
                    MakeValueString(rec, FormatSecsOrEmpty(sms.rx_date_, 8));
                    return true;
                  },
                  [](T& sms, int32_t index, const TVODRecord& rec) {
                    sms.PutDateText(index, rec, sms.rx_date_);
                    return true;
                  }),
      P::Long(PropByHand(kSmsPropRxCount), &T::rx_count_, 0, kScriptedCountMax),
      P::Long(PropByHand(kSmsPropTxCount), &T::tx_count_, 0, kScriptedCountMax),
      P::Computed(PropByHand(kSmsPropTxBusy),
                  [](T& sms, TVODRecord& rec) {
                    // The pin is read from ticket_ itself; tx_busy_ is only the copy that SendStep
                    // updates at its end.
                    MakeValueBoolean(rec, sms.ticket_ != 0);
                    return true;
                  }),
      P::Bool(PropByHand(kSmsPropTxAck), &T::tx_ack_).ReadOnly(),
      P::Bool(PropByHand(kSmsPropTxNak), &T::tx_nak_).ReadOnly(),
      P::Long({kSmsPropTxMax, &TNodPropVirtualLong::StaticClass, kF, kTextPropTxMax}, &T::tx_max_, 0,
              kScriptedCountMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodRessScriptSMS::GetProperty(int32_t index, TVODRecord& rec) {
  // A row that answers false has still answered; the base class is asked only for an index the
  // table does not serve.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessScript::GetProperty(index, rec);
}

bool TNodRessScriptSMS::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessScript::SetProperty(index, rec);
}

void TNodRessScriptSMS::Changed(TNod* node) {
  // The null test matters: a null node would otherwise equal a pin pointer that ChildRemoved has
  // cleared, and the next line would dereference it.
  if (node != nullptr && node == rx_ack_) {
    if (rx_ack_->Value()) StoreBoolean(kSmsPropRxReady, false, rx_ready_);
    return;
  }
  if (node != nullptr && node == tx_send_) {
    // Only the change to true counts. Turning TxSend off again does not withdraw the order, and
    // several orders given before SendStep takes one up merge into a single sending.
    if (tx_send_->Value()) send_request_ = true;
    return;
  }
  TNodRessScript::Changed(node);
}

void TNodRessScriptSMS::AdjustIconRecord(TRessIconRecord& rec) {
  rec.KindTextId = kTextFamilyCommunication;
  rec.Picture = kPictureRessScriptSMS;
  rec.Width = 20;
  rec.Height = 31;
}

// Gives null when the alias is missing, when its target is not a network node, or when that
// network is not of a GSM kind; Bind then leaves the resource unregistered.
TNodNetU* TNodRessScriptSMS::Network() const {
  if (net_alias_ == nullptr) return nullptr;
  TNodNetU* net = NodCast<TNodNetU>(NodResolveAlias(net_alias_));
  return net != nullptr && IsGsmKind(net->Kind()) ? net : nullptr;
}

void TNodRessScriptSMS::Bind() {
  TNodNetU* net = Network();
  // This runs on every cycle, so the early return keeps the resource from registering again with
  // the same network. A changed alias therefore takes effect at the next cycle.
  if (net == bound_) return;
  Unbind();
  bound_ = net;
  if (bound_ != nullptr) bound_->AddSmsReceiver(this);
}

void TNodRessScriptSMS::Unbind() {
  if (bound_ != nullptr) bound_->RemoveSmsReceiver(this);
  bound_ = nullptr;
}

// The network itself is going, so the pointer is dropped without RemoveSmsReceiver, and a ticket
// it issued can no longer be followed.
void TNodRessScriptSMS::NetGone(TNodNetU* net) {
  if (net == bound_) bound_ = nullptr;
  ticket_ = 0;
}

// Returns true only when the message has been taken over into the Rx pins; a waiting message, a
// zero Value or a sender that fails the filter leaves them untouched.
bool TNodRessScriptSMS::TakeSMS(const TSmsRecord& sms) {
  if (rx_ready_ || sms.Value == 0) return false;
  const std::string sender = WithoutSpaces(sms.Phone, kSmsPhoneMax);
  // The filter is compared with the end of the number: sender "01234567" with filter "4567" is
  // compared from position 4 and passes. An empty filter lets any sender pass. The size test must
  // come first, since the unsigned subtraction would wrap for a sender shorter than the filter and
  // compare would throw.
  if (sender.size() < rx_filter_.size() ||
      sender.compare(sender.size() - rx_filter_.size(), rx_filter_.size(), rx_filter_) != 0) {
    return false;
  }
  rx_date_ = static_cast<int32_t>(sms.Value);
  // The date pin shows text computed from rx_date_, so the number is set directly and the change
  // announced by hand.
  NotifyChildChange(kSmsPropRxDate);
  StoreString(kSmsPropRxAdd, sender, rx_add_, kSmsPhoneMax);
  StoreString(kSmsPropRxInfo, sms.Text, rx_info_, kSmsTextMax);
  // The counter stays at kScriptedCountMax once it gets there.
  StoreLong(kSmsPropRxCount, rx_count_ < kScriptedCountMax ? rx_count_ + 1 : rx_count_, rx_count_);
  // Set last, so that sender, text, date and count are in place when RxReady turns on.
  StoreBoolean(kSmsPropRxReady, true, rx_ready_);
  return true;
}

std::string TNodRessScriptSMS::PinText(TNodPropIOInString* pin) const {
  return pin != nullptr ? pin->Value() : std::string();
}

void TNodRessScriptSMS::Cycle() {
  TNodRessScript::Cycle();
  // Bind comes before SendStep, which works with bound_ and so sees the network the alias names
  // now.
  Bind();
  SendStep();
}

// One step of the sending. While a ticket is open only its status is followed, and a new order
// waits in send_request_ until a cycle that finds no ticket.
void TNodRessScriptSMS::SendStep() {
  TNodNetU* net = bound_;
  if (ticket_ != 0) {
    if (net == nullptr) {
      ticket_ = 0;
    } else {
      uint32_t ticket = ticket_;
      uint8_t status = net->SMSStatus(ticket);
      // A message still waiting or under way when the timer ends is treated as failed, so the
      // branch below releases its slot and sets TxNak. A final status is not overridden, even if
      // it is seen late.
      if ((status == kSmsToSend || status == kSmsSending) && SecTimerDone(ticket_timer_)) {
        status = kSmsFailed;
      }
      // This relies on the final states being numbered above kSmsSending. kSmsFree also ends the
      // sending and, not being kSmsSent, reports TxNak.
      if (status == kSmsFree || status > kSmsSending) {
        net->ReleaseSMSRequest(ticket_);
        ticket_ = 0;
        if (status == kSmsSent) {
          StoreLong(kSmsPropTxCount, tx_count_ < kScriptedCountMax ? tx_count_ + 1 : tx_count_,
                    tx_count_);
        }
        StoreBoolean(kSmsPropTxAck, status == kSmsSent, tx_ack_);
        StoreBoolean(kSmsPropTxNak, status != kSmsSent, tx_nak_);
      }
    }
  } else if (send_request_) {
    // A TxMax of 0 means no limit. With TxMax 3 an order is accepted at TxCount 2 and dropped at
    // 3.
    if (net != nullptr && (tx_max_ == 0 || tx_count_ < tx_max_)) {
      StoreBoolean(kSmsPropTxAck, false, tx_ack_);
      StoreBoolean(kSmsPropTxNak, false, tx_nak_);
      // If the slot is not ready, or SubmitSMS returns 0, the order stays set and the next cycle
      // tries again. The pins are read at each attempt, so the message carries their values of
      // that moment, and the timer starts only once a ticket exists.
      if (net->SMSReady()) {
        TSmsRecord sms;
        sms.Phone = PinText(tx_add_).substr(0, kSmsPhoneMax);
        sms.Text = PinText(tx_info_).substr(0, kSmsTextMax);
        sms.State = kSmsToSend;
        ticket_ = net->SubmitSMS(sms);
        if (ticket_ != 0) {
          send_request_ = false;
          SecTimerStart(ticket_timer_, kSmsSendTimeOutSecs);
        }
      }
    } else {
      send_request_ = false;  // no network, or the limit reached: the order is dropped
    }
  }
  StoreBoolean(kSmsPropTxBusy, ticket_ != 0, tx_busy_);
}
