/*
 * Overrides the icon record's family text id and leaves its other fields as passed.
 */
#include "resources/ress_system.h"

namespace {

constexpr uint32_t kTextFamilySystem = 3054;  // "System"

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodRessSystem, TNodRess)

void TNodRessSystem::AdjustIconRecord(TRessIconRecord& rec) {
  rec.KindTextId = kTextFamilySystem;
}
