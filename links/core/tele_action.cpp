#include "links/core/tele_action.h"

namespace {

TNodTeleActionFolder*& Slot() {
  static TNodTeleActionFolder* folder = nullptr;
  return folder;
}

}  // namespace

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodTeleActionFolder, TNodFolder)

void TNodTeleActionFolder::Describe(TNodDescriptor& d) { NodDescribe(d, kVtNone, 0); }

void TNodTeleActionFolder::Action(int action) {
  TNodFolder::Action(action);
  if (action == kActCreate && Slot() == nullptr) Slot() = this;
  if (action == kActRelease && Slot() == this) Slot() = nullptr;
}

TATAction* FindTeleAction(uint32_t id) {
  if (id == 0 || Slot() == nullptr) return nullptr;
  return Slot()->FindAction(id);
}
