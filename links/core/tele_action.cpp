#include "links/core/tele_action.h"

#include <utility>

namespace {

TFindActionHook& FindActionHook() {
  static TFindActionHook hook;
  return hook;
}

}  // namespace

void SetFindActionHook(TFindActionHook hook) {
  FindActionHook() = std::move(hook);
}

TATAction* FindTeleAction(uint32_t id) {
  if (id == 0 || !FindActionHook()) return nullptr;
  return FindActionHook()(id);
}
