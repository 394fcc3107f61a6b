#include "fieldbus/tavel/tavel_com.h"

#include "fieldbus/kelbus/kelbus_port.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "links/core/connexion.h"
#include "links/serial/net_com.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessTAVELCom, TNodRessTAVEL)
BRIXY_NOD_CLASS_DEFINE(TNodRessTAVELMBus, TNodRessTAVELCom)

void TNodRessTAVELCom::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, 0, kIconRess, kTextTavelModuleLabel);
}

void TNodRessTAVELCom::Action(int action) {
  TNodRessTAVEL::Action(action);
  if (action != kActCreate) return;
  TNod* port = ChildByNameOfClass("COM1", TNodKelBUS_COM::StaticClass());
  if (port == nullptr) port = AddFixedChild(TNodKelBUS_COM::StaticClass(), "COM1", false, -1);
  port_ = NodCast<TNodKelBUS_COM>(port);
}

void TNodRessTAVELCom::ChildRemoved(TNod* child) {
  TNodRessTAVEL::ChildRemoved(child);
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
  sub.push_back(static_cast<char>(body.size() + 1));
  sub += body;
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

void TNodRessTAVELMBus::Action(int action) {
  TNodRessTAVELCom::Action(action);
  if (action != kActCreate || Port() == nullptr) return;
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
  if (node != nullptr && node != this && node->PropertyIndex() == kTavelPropConnected &&
      Port() != nullptr) {
    Port()->RequestReconfigure();
  }
}
