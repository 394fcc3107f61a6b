// The counter sprites: a counter's value as a digit display, with its
// command state, unit, counting direction, shot and delta.
//  - TNodSpriteCpt: up/down counters (SpriteShowCounter);
//  - TNodSpriteIMC: imported measurement counters (SpriteShowImportedCounter),
//    without the direction and the shot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "synoptics/sprites/sprite_base.h"
#include "tree/core/prop_table.h"

// The order matters as well as the numbers: Action declares State to Unit and Delta to TextColor
// as ranges for imported counters, so a property placed inside either range reaches them too.
enum : int32_t {
  kSprCptState = 2,      // draw the command state
  kSprCptValue = 3,      // 0 monochrome, 1 two-coloured
  kSprCptUnit = 4,
  kSprCptDirection = 5,
  kSprCptShot = 6,
  kSprCptDelta = 7,
  kSprCptBackColor = 8,
  kSprCptTextColor = 9,
};

class TNodSpriteCpt : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpriteCpt)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void ShowCounter(THTMLBuffer& page, const TRessCounterShow& show) override;

  bool State() const { return state_; }
  // The "Value" property holds the display style and not the count, which arrives with the show
  // call.
  bool TwoColour() const { return value_ == 1; }
  bool Unit() const { return unit_; }
  bool Direction() const { return direction_; }
  bool Shot() const { return shot_; }
  bool Delta() const { return delta_; }
  // The view points into the sprite's own string, so it must not be kept past a change of the
  // colour property or the life of the sprite.
  std::string_view BackColor() const { return back_; }
  std::string_view TextColor() const { return text_; }

 protected:
  TNodSpriteCpt() = default;

 private:
  // The flags start off, so a new sprite shows only its digits, in monochrome with black text on
  // white.
  bool state_ = false;
  int8_t value_ = 0;
  bool unit_ = false;
  bool direction_ = false;
  bool shot_ = false;
  bool delta_ = false;
  std::string back_ = "#FFFFFF";
  std::string text_ = "#000000";

  static const TPropTable<TNodSpriteCpt>& Props();
};

// Adds no fields or properties; the differences come from the class tests inside TNodSpriteCpt.
class TNodSpriteIMC : public TNodSpriteCpt {
  BRIXY_NOD_CLASS(TNodSpriteIMC)

 public:
  void Action(int action) override;
  void HtmlSettings(THTMLBuffer& page) override;

 protected:
  TNodSpriteIMC() = default;
};

void SpriteShowCounter(THTMLBuffer& page, TNodSpriteCpt& sprite, const TRessCounterShow& show);
// Accepts the base class, so the caller must choose this routine for imported counters;
// ShowCounter always leads to SpriteShowCounter.
void SpriteShowImportedCounter(THTMLBuffer& page, TNodSpriteCpt& sprite, int int_digits,
                               int decimals, double value, double delta, bool forced,
                               std::string_view unit);
