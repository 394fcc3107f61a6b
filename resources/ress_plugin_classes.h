// The classes that layers above the resources plug into them: the children
// a resource or the resource folder makes of a class it does not know.
//
// Contract. A child class with a persistent class id is found through the
// class-id factory: the point-exchange object by the resource's PTClass
// (ress_point_exchange.h), the folder's customer resource "RVEPCust" by id
// 78 (kClassIdVEPCustomerRess). RessClassById gives the class registered
// under the id only when it derives from the base the child needs, else nil.
//
// The other children have no class id (a sprite, a view, a record table or
// a preferences property exists only as its owner's child), so their layer
// registers the class in a slot at start, from its registration function.
// RegisterRessClass refuses (false, slot unchanged) a class that does not
// derive from the slot's base (RessClassSlotBase). An empty slot means the
// layer is not there: the resource or the folder then makes no such child,
// and its structure never holds a child of a class that does not exist yet.
// UnregisterRessClass empties a slot (tests, a layer's stop).
#pragma once

#include <cstdint>

class TNodClass;

enum class TRessClassSlot : uint8_t {
  View,             // a resource's "View" (property 1): TRessView
  SpriteDigital,    // the basic points' sprites: TRessSprite
  SpriteAnalog,
  SpriteText,
  RecordTable,      // a resource's default VCAClass: TRessRecordTable
  StatusGridPrefs,  // the folder's "PrefGRS" (property 1): TNodPropGridPref
  ShareResource,    // the folder's "bShare": TNodRess
  // The sprites of the other resource kinds: TRessSprite.
  SpriteDigitalSetPoint,
  SpriteAnalogSetPoint,
  SpriteTextSetPoint,
  SpriteFlow,
  SpriteCounter,
  SpritePlanningAction,
  DashboardTable,   // a dashboard resource's VCAClass: TRessRecordTable
};

inline constexpr int32_t kClassIdVEPCustomerRess = 78;

const TNodClass& RessClassSlotBase(TRessClassSlot slot);
bool RegisterRessClass(TRessClassSlot slot, const TNodClass& cls);
void UnregisterRessClass(TRessClassSlot slot);
// The slot's class; nil when none is registered.
const TNodClass* RessClass(TRessClassSlot slot);

// The class registered under the id when it derives from base; else nil.
const TNodClass* RessClassById(int32_t id, const TNodClass& base);
