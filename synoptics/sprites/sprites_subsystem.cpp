/*
 * Connects the sprite classes to the resource kinds. The subsystem row names what it needs and
 * points to Register, which puts each sprite class in its resource slot and hands the sprite pages
 * to the resource page. Nothing is registered until that function is called through the row.
 */
#include "synoptics/sprites/sprites_subsystem.h"

#include "resources/pages/ress_page_hooks.h"
#include "resources/ress_plugin_classes.h"
#include "synoptics/sprites/sprite_analog.h"
#include "synoptics/sprites/sprite_bool.h"
#include "synoptics/sprites/sprite_counter.h"
#include "synoptics/sprites/sprite_pages.h"
#include "synoptics/sprites/sprite_setpoint.h"
#include "synoptics/sprites/sprite_text.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_core", "resources_pages", "resources_grid",
                                       "synoptics"};

// A sprite has no class id: each resource kind finds its sprite class in
// its slot.
void Register() {
  // The classes with a V go to the slots of the basic resources and those without it to the set
  // point slots; swapping two lines would give a kind the wrong sprite.
  RegisterRessClass(TRessClassSlot::SpriteDigital, TNodSpriteVBool::StaticClass());
  RegisterRessClass(TRessClassSlot::SpriteAnalog, TNodSpriteVAna::StaticClass());
  RegisterRessClass(TRessClassSlot::SpriteText, TNodSpriteVStr::StaticClass());
  RegisterRessClass(TRessClassSlot::SpriteDigitalSetPoint, TNodSpriteBool::StaticClass());
  RegisterRessClass(TRessClassSlot::SpriteAnalogSetPoint, TNodSpriteAna::StaticClass());
  RegisterRessClass(TRessClassSlot::SpriteTextSetPoint, TNodSpriteStr::StaticClass());
  RegisterRessClass(TRessClassSlot::SpriteFlow, TNodSpriteFlow::StaticClass());
  RegisterRessClass(TRessClassSlot::SpriteCounter, TNodSpriteCpt::StaticClass());
  RegisterRessClass(TRessClassSlot::SpritePlanningAction, TNodSpritePlanningAction::StaticClass());
  SetRessSpritePages(&SpritePages());
}

}  // namespace

// constinit makes the compiler reject a row that needs run-time initialisation, so the row is
// complete before dynamic initialisers run.
constinit const TSubsystem kSynopticsSpritesSubsystem{"synoptics_sprites", kNeeds, &Register};
