/*
 * Carries a serial line, and on the derived class an M-Bus line, through the data sub-frames of a
 * TAVEL module. BuildData asks the child port for the next request, lets FinishSub complete it and
 * keeps a copy for sending again. DecodeData hands the reply to the same port, and the M-Bus class
 * then takes its line status from one byte of it. The base create action must run first, because
 * it sets the port pointer that the other methods test or use. The M-Bus class also counts its
 * meter sites once a second and notifies a pin when its value changes.
 */
#include "fieldbus/tavel/tavel_com.h"

#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "kernel/lib/vod_record.h"
#include "links/core/connexion.h"
#include "links/serial/net_com.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessTAVELCom, TNodRessTAVEL)
BRIXY_NOD_CLASS_DEFINE(TNodRessTAVELMBus, TNodRessTAVELCom)

bool TavelMBusModelPair(uint8_t a, uint8_t b) {
  // The arguments are type codes, not model numbers or class ids, and their order does not matter.
  // Equal codes give false, and so does a cross pair such as 20 with 24.
  return (a == 20 && b == 23) || (a == 23 && b == 20) || (a == 21 && b == 24) ||
         (a == 24 && b == 21);
}

void TNodRessTAVELCom::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 0, kIconRess, kTextTavelModuleLabel);
}

void TNodRessTAVELCom::Action(int action) {
  TNodRessTAVEL::Action(action);
  if (action != kActCreate) return;
  // A port already present under this name and class is taken over, so a create action on a node
  // that has its child does not add a second one.
  TNod* port = ChildByNameOfClass("COM1", TNodKelBUS_COM::StaticClass());
  if (port == nullptr) port = AddFixedChild(TNodKelBUS_COM::StaticClass(), "COM1", false, -1);
  port_ = NodCast<TNodKelBUS_COM>(port);
}

void TNodRessTAVELCom::ChildRemoved(TNod* child) {
  TNodRessTAVEL::ChildRemoved(child);
  // port_ is a bare pointer to a child the tree can delete. Clearing it here sends BuildData,
  // DecodeData and AbsentHook to their null tests instead of a freed node.
  if (child == port_) port_ = nullptr;
}

void TNodRessTAVELCom::BuildData(std::string& sub, size_t budget) {
  sub.clear();
  if (port_ == nullptr) return;
  // The last sub-frame did not fit the frame: it goes again unchanged (its
  // bytes left the port's ring, and its sequence bit was not sent).
  if (!last_sub_.empty() && RequestPlaced() == 0 && last_sub_.size() <= budget) {
    sub = last_sub_;
    return;
  }
  last_sub_.clear();
  std::string body;
  // The length byte and the check sum are budgeted with the port's bytes.
  if (budget < 6 || !port_->EncodeTavelRequest(body, budget - 3)) return;
  // The length counts its own byte: a body of 4 bytes gives a length of 5 and a sub-frame of 5
  // bytes. The body therefore starts at sub[1], which the offsets in FinishSub rely on.
  sub.push_back(static_cast<char>(body.size() + 1));
  sub += body;
  FinishSub(sub, budget);
  // The copy is taken after FinishSub, so a repeat carries its additions too. If FinishSub emptied
  // the sub-frame, the copy is empty and the next call encodes a new request.
  last_sub_ = sub;
}

bool TNodRessTAVELCom::DecodeData(std::string_view sub) {
  return port_ != nullptr && port_->DecodeTavelAnswer(sub);
}

void TNodRessTAVELCom::AbsentHook() {
  if (port_ != nullptr) port_->ClearTx();
}

void TNodRessTAVELMBus::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 0, kIconRess, kTextTavelModuleLabel);
}

const TPropTable<TNodRessTAVELMBus>& TNodRessTAVELMBus::Props() {
  using T = TNodRessTAVELMBus;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // The computed rows have only a getter that reads the field at the time of the call. Both counts
  // are handed out as doubles to suit their analog pins. RescuedBat is the one row bound to a
  // stored field, and it exists only on the classes with power items.
  static constexpr P::Row kRows[] = {
      P::Computed(PropByHand(kTavelMBusPropCount),
                  [](T& n, TVODRecord& rec) {
                    MakeValueDouble(rec, n.count_);
                    return true;
                  }),
      P::Computed(PropByHand(kTavelMBusPropCountOk),
                  [](T& n, TVODRecord& rec) {
                    MakeValueDouble(rec, n.count_ok_);
                    return true;
                  }),
      P::Computed(PropByHand(kTavelMBusPropBusError),
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, n.bus_error_);
                    return true;
                  }),
      P::Computed(PropByHand(kTavelMBusPropPower),
                  [](T& n, TVODRecord& rec) {
                    MakeValueBoolean(rec, n.power_);
                    return true;
                  }),
      P::Bool({kTavelMBusPropRescuedBat, kVBool, kPropFlagsStored, 0}, &T::rescued_bat_)
          .OnlyIf([](const T& n) { return n.HasPowerItems(); })
          .Named("RescuedBat"),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodRessTAVELMBus::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodRessTAVELCom::PropertyName(index);
}

bool TNodRessTAVELMBus::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no such row, and the base class is asked. A row that
  // answers false is final and does not fall through to the base.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessTAVELCom::GetProperty(index, rec);
}

bool TNodRessTAVELMBus::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessTAVELCom::SetProperty(index, rec);
}

void TNodRessTAVELMBus::Action(int action) {
  // The base create must come first: it finds or adds the port that the second half of this method
  // sets up.
  TNodRessTAVELCom::Action(action);
  if (action != kActCreate) return;
  NodSetPinState(this, kTavelPropConnected, false, true, 8);
  const TNodClass& analog = TNodPropIOOutVirtualAnalog::StaticClass();
  NodDeclarePinNamed(this, kTavelMBusPropCount, analog, "Count", false, true, 10);
  NodDeclarePinNamed(this, kTavelMBusPropCountOk, analog, "CountOk", false, true, 12);
  NodDeclarePinNamed(this, kTavelMBusPropBusError, TNodPropIOOutVirtualInteger::StaticClass(),
                     "BusError", false, true, 14);
  if (HasPowerItems()) {
    NodDeclarePinNamed(this, kTavelMBusPropPower, TNodPropIOOutVirtualDigital::StaticClass(),
                       "Power", false, true, 16);
  }
  Props().Declare(*this, kTavelMBusPropRescuedBat, kTavelMBusPropRescuedBat);
  // The pins are declared by now, so a missing port or network leaves a module with its pins but
  // without an automatic line. Below, the line format is set before the network is switched on,
  // the connection is set up before it is switched on, and the port comes last.
  if (Port() == nullptr) return;
  auto* net = NodCast<TNodNetCom>(Port()->PortNet());
  if (net == nullptr) return;
  net->SetChildText(kComPropFormat, "-|2400|E|8|1");
  net->SetBoolean(true);
  if (auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx))) {
    cnx->Setup(true, 1, ":", "", "", kProtocolMBus, kCnxModeCustomer);
    cnx->SetBoolean(true);
  }
  Port()->SetBoolean(true);
}

void TNodRessTAVELMBus::Changed(TNod* node) {
  TNodRessTAVELCom::Changed(node);
  if (node == nullptr || node == this || Port() == nullptr) return;
  // Either change asks the port for a new configuration. That request passes through BuildData and
  // FinishSub, which is where the current RescuedBat value is put in.
  const int32_t index = node->PropertyIndex();
  if (index == kTavelPropConnected || index == kTavelMBusPropRescuedBat) {
    Port()->RequestReconfigure();
  }
}

void TNodRessTAVELMBus::FinishSub(std::string& sub, size_t budget) {
  // Bit 0 of the third byte marks a configuration. Other sub-frames, and those too short to have
  // that byte, go out as the port encoded them.
  if (sub.size() < 3 || (static_cast<uint8_t>(sub[2]) & 0x01) == 0) return;
  if (budget < 6 + 3) {
    // No room for the battery byte: not sent, its sequence bit goes back
    // and the settings wait for the next cycle.
    sub.clear();
    Port()->TurnTavelToggleBack();
    Port()->RequestReconfigure();
    return;
  }
  // The sub-frame becomes exactly 6 bytes, with zeros filling what the port left out, and the
  // length byte is rewritten to match. The last byte is 1 only when the class has power items and
  // RescuedBat is set.
  sub.resize(6, '\0');
  sub[0] = 6;
  sub[5] = static_cast<char>(HasPowerItems() && rescued_bat_ ? 1 : 0);
}

void TNodRessTAVELMBus::Store(uint8_t& field, uint8_t value, int32_t index) {
  // An unchanged value sends no notification, so replies that repeat the same status do not stir
  // the pin's listeners.
  if (field == value) return;
  field = value;
  NotifyChildChange(index);
}

bool TNodRessTAVELMBus::DecodeData(std::string_view sub) {
  if (!TNodRessTAVELCom::DecodeData(sub)) return false;
  // The same byte reads differently by class. With power items, 0x88 means power on and bus error
  // 1. Without them, bits 7, 3 and 4 weigh 1, 2 and 4, so 0x88 gives 3 and 0x90 gives 5.
  const uint8_t b = static_cast<uint8_t>(sub[3]);
  if (HasPowerItems()) {
    const bool power = (b & 0x08) != 0;
    if (power != power_) {
      power_ = power;
      NotifyChildChange(kTavelMBusPropPower);
    }
    Store(bus_error_, (b & 0x80) != 0 ? 1 : 0, kTavelMBusPropBusError);
  } else {
    Store(bus_error_,
          static_cast<uint8_t>(((b >> 7) & 1) + 2 * ((b >> 3) & 1) + 4 * ((b >> 4) & 1)),
          kTavelMBusPropBusError);
  }
  return true;
}

uint8_t TNodRessTAVELMBus::MeterCount() const {
  uint8_t n = 0;
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    // The count stops at 255 instead of wrapping to 0, which the comparison with MeterLimit would
    // take for an empty module.
    if (c->ClassID() == kClassIdMBusSiteTavel && n < 255) ++n;
  }
  return n;
}

void TNodRessTAVELMBus::Cycle() {
  TNodRessTAVELCom::Cycle();
  const TNodRoot* root = Root();
  // Without a root there is no second to compare, so nothing is counted. The start value of -1
  // lets the first cycle with a root count at once.
  if (root == nullptr || root->CurrentSecond() == last_second_) return;
  last_second_ = root->CurrentSecond();
  uint8_t count = 0;
  uint8_t ok = 0;
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (c->ClassID() != kClassIdMBusSiteTavel) continue;
    // With a limit of 5 and 7 meters, this second frees the sixth and the next second frees the
    // former seventh, while the count stays at 5. The loop must end after the deletion because c
    // can no longer give its next sibling.
    if (count == MeterLimit()) {
      // One too many: freed, one per second.
      DeleteChild(c);
      break;
    }
    ++count;
    TVODRecord connected;
    TNod* pin = c->PropertyNode(35);
    // A meter is counted as ok only when it is switched on and its property 35 exists, can be read
    // and is true.
    if (c->AsBoolean() && pin != nullptr && pin->GetValue(connected) && ValueAsBoolean(connected)) {
      ++ok;
    }
  }
  Store(count_, count, kTavelMBusPropCount);
  Store(count_ok_, ok, kTavelMBusPropCountOk);
}
