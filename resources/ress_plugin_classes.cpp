/*
 * Keeps one table of class pointers, indexed by slot, through which higher layers supply the
 * classes of a resource's children. Registration checks a class against the slot's base before
 * storing it, so readers of a slot can rely on that base. Classes with an id go through the class
 * factory instead and get the same check at each lookup. A separate pair of functions walks a tree
 * for trace blocks.
 */
#include "resources/ress_plugin_classes.h"

#include <array>

#include "resources/ress_base.h"
#include "resources/ress_function_block.h"
#include "resources/ress_point_exchange.h"
#include "resources/ress_record_table.h"
#include "resources/ress_sprite.h"
#include "resources/ress_tele_site.h"
#include "resources/ress_view.h"
#include "tree/core/class_registry.h"
#include "web/controls/grid_pref.h"

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TRessSprite, TNodMajor)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TRessPointExchange, TNodVarBoolean)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TRessRecordTable, TNodVarBLOB)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TRessFunctionBlock, TNodMajor)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TRessView, TNodMajor)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TRessTeleSite, TNodRess)

TNod* NextRessTraceBlock(const TNod* from, const TNod* top) {
  // The search starts after from, so passing the last block found continues the walk without
  // returning it again.
  for (TNod* n = from->NextInTree(top, false); n != nullptr; n = n->NextInTree(top, false))
    if (RessTraceBlockOf(n) != nullptr) return n;
  return nullptr;
}

int32_t CountRessTraceBlocks(const TNod* top) {
  int32_t count = 0;
  for (const TNod* n = NextRessTraceBlock(top, top); n != nullptr; n = NextRessTraceBlock(n, top))
    ++count;
  return count;
}

namespace {

// Taken from the last enumerator (13, so 14 slots): one added after DashboardTable must be named
// here, or its index runs past the array.
constexpr size_t kSlotCount = size_t(TRessClassSlot::DashboardTable) + 1;

std::array<const TNodClass*, kSlotCount>& Slots() {
  // Built on first use, so a registration made during static initialisation already finds the
  // table, with every slot nil.
  static std::array<const TNodClass*, kSlotCount> slots{};
  return slots;
}

}  // namespace

const TNodClass& RessClassSlotBase(TRessClassSlot slot) {
  switch (slot) {
    case TRessClassSlot::View:
      return TRessView::StaticClass();
    case TRessClassSlot::SpriteDigital:
    case TRessClassSlot::SpriteAnalog:
    case TRessClassSlot::SpriteText:
    case TRessClassSlot::SpriteDigitalSetPoint:
    case TRessClassSlot::SpriteAnalogSetPoint:
    case TRessClassSlot::SpriteTextSetPoint:
    case TRessClassSlot::SpriteFlow:
    case TRessClassSlot::SpriteCounter:
    case TRessClassSlot::SpritePlanningAction:
      return TRessSprite::StaticClass();
    case TRessClassSlot::RecordTable:
    case TRessClassSlot::DashboardTable:
      return TRessRecordTable::StaticClass();
    case TRessClassSlot::StatusGridPrefs:
      return TNodPropGridPref::StaticClass();
    case TRessClassSlot::ShareResource:
      return TNodRess::StaticClass();
  }
  // Reached only by a value outside the enumerators; the switch has no default.
  return TNodRess::StaticClass();
}

bool RegisterRessClass(TRessClassSlot slot, const TNodClass& cls) {
  if (!cls.InheritsFrom(RessClassSlotBase(slot))) return false;
  // An accepted class replaces the one already in the slot.
  Slots()[size_t(slot)] = &cls;
  return true;
}

void UnregisterRessClass(TRessClassSlot slot) { Slots()[size_t(slot)] = nullptr; }

const TNodClass* RessClass(TRessClassSlot slot) { return Slots()[size_t(slot)]; }

const TNodClass* RessClassById(int32_t id, const TNodClass& base) {
  // The factory returns a reference and so cannot answer nil; the base check below is what turns
  // an unsuitable class into nil.
  const TNodClass& cls = NodClassByID(id);
  return cls.InheritsFrom(base) ? &cls : nullptr;
}
