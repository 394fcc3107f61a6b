/*
 * Draws a counter as one row: a digit display with optional cells for state, unit, direction, shot
 * and delta, and builds the settings form that turns them on. Property writes fill the fields of
 * TNodSpriteCpt through its table, and the show routines read them back through the accessors.
 * TNodSpriteIMC reuses all of this; TNodSpriteCpt tests for that class when it declares properties
 * and builds the form, leaving out direction and shot. Ordinary counters arrive with their value
 * already as text, while imported ones are formatted here from numbers.
 */
#include "synoptics/sprites/sprite_counter.h"

#include "kernel/lib/file_ids.h"
#include "kernel/lib/number_text.h"
#include "synoptics/sprites/sprite_base.h"
#include "synoptics/sprites/sprite_texts.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodSpriteCpt, TNodSprite)
BRIXY_NOD_CLASS_DEFINE(TNodSpriteIMC, TNodSpriteCpt)

void TNodSpriteCpt::Action(int action) {
  TNodSprite::Action(action);
  if (action != kActCreate) return;
  // The test sees the real class of the object, since TNodSpriteIMC::Action forwards here. The two
  // ranges cover indexes 2 to 4 and 7 to 9, skipping 5 and 6.
  if (IsA(TNodSpriteIMC::StaticClass())) {
    // An imported counter has no counting direction and no shot.
    Props().Declare(*this, kSprCptState, kSprCptUnit);
    Props().Declare(*this, kSprCptDelta, kSprCptTextColor);
  } else {
    Props().Declare(*this);
  }
}

TNodName TNodSpriteCpt::PropertyName(int32_t index) const {
  // An index the table has no name for comes back empty and is passed on to TNodSprite.
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

const TPropTable<TNodSpriteCpt>& TNodSpriteCpt::Props() {
  using P = TProps<TNodSpriteCpt>;
  using T = TNodSpriteCpt;
  using namespace virtual_prop_classes;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kSprCptState, kVBool, kSpritePropFlags, 0}, &T::state_).Named("State"),
      P::Small({kSprCptValue, kVSmall, kSpritePropFlags, 0}, &T::value_, 0, 1).Named("Value"),
      P::Bool({kSprCptUnit, kVBool, kSpritePropFlags, 0}, &T::unit_).Named("Unit"),
      P::Bool({kSprCptDirection, kVBool, kSpritePropFlags, 0}, &T::direction_).Named("Direction"),
      P::Bool({kSprCptShot, kVBool, kSpritePropFlags, 0}, &T::shot_).Named("Shot"),
      P::Bool({kSprCptDelta, kVBool, kSpritePropFlags, 0}, &T::delta_).Named("Delta"),
      P::Text({kSprCptBackColor, kVString, kSpritePropFlags, 0}, &T::back_, 255).Named("BackColor"),
      P::Text({kSprCptTextColor, kVString, kSpritePropFlags, 0}, &T::text_, 255).Named("TextColor"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteCpt::GetProperty(int32_t index, TVODRecord& rec) {
  // An answer from the table is final, even when it is false; TNodSprite sees only the indexes the
  // table does not serve.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpriteCpt::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

void TNodSpriteCpt::ShowCounter(THTMLBuffer& page, const TRessCounterShow& show) {
  SpriteShowCounter(page, *this, show);
}

void TNodSpriteCpt::HtmlSettings(THTMLBuffer& page) {
  PropRow(page, kSprResourceStatus, kSprCptState);
  // The captions count from 0, so the second one stores 1, the value TwoColour tests for.
  SelectRow(page, kSprCounterValue, kSprCptValue, 0, {kSprMonochrome, kSprTwoColoured});
  ColourPickers(page,
                {{kSprCptBackColor, kSprBackgroundColour}, {kSprCptTextColor, kSprTextColour}});
  PropRow(page, kSprUnit, kSprCptUnit);
  // Must agree with the indexes skipped in Action, or the form would offer properties that an
  // imported counter never declared.
  if (!IsA(TNodSpriteIMC::StaticClass())) {
    PropRow(page, kSprCountingWay, kSprCptDirection);
    PropRow(page, kSprShotValue, kSprCptShot);
  }
  PropRow(page, kSprDeltaValue, kSprCptDelta);
}

void TNodSpriteIMC::Action(int action) { TNodSpriteCpt::Action(action); }

void TNodSpriteIMC::HtmlSettings(THTMLBuffer& page) {
  TNodSpriteCpt::HtmlSettings(page);
}

void SpriteShowCounter(THTMLBuffer& page, TNodSpriteCpt& sprite, const TRessCounterShow& show) {
  sprite.BeginRow(page);
  if (sprite.State()) {
    // One picture stands for the command state, so the order sets the priority: with both Clear
    // and Set on, only the clear picture appears. Run is shown when none of the three is on.
    if (show.Clear)
      sprite.ImageHintCell(page, kSpriteCounterClear, kSprClear);
    else if (show.Set)
      sprite.ImageHintCell(page, kSpriteCounterSet, kSprSet);
    else if (show.Inhibition)
      sprite.ImageHintCell(page, kSpriteCounterInhibit, kSprInhibition);
    else
      sprite.ImageHintCell(page, kSpriteModeAuto, kSprRun);
  }
  // The digit display is drawn whatever the settings are; the cells around it depend on the
  // sprite's flags.
  sprite.CharDisplay(page, show.ValueText, sprite.BackColor(), sprite.TextColor(),
                     sprite.TwoColour(), true);
  if (sprite.Unit()) sprite.LabelCell(page, show.Unit);
  if (sprite.Direction()) {
    if (show.CountingDown)
      sprite.ImageHintCell(page, kSpriteCountDown, kSprCountdown);
    else
      sprite.ImageHintCell(page, kSpriteCountUp, kSprCount);
  }
  if (sprite.Shot())
    sprite.ImageHintLabelCells(page, kSpriteShot, kSprShot, FloatToTextDec(0, show.Shot));
  if (sprite.Delta())
    sprite.ImageHintLabelCells(page, kSpriteDelta, kSprDelta, FloatToTextDec(0, show.Delta));
  sprite.EndRow(page);
}

void SpriteShowImportedCounter(THTMLBuffer& page, TNodSpriteCpt& sprite, int int_digits,
                               int decimals, double value, double delta, bool forced,
                               std::string_view unit) {
  sprite.BeginRow(page);
  // An imported counter has no clear, set or inhibit command to show, so the state cell tells only
  // whether it is forced.
  if (sprite.State()) sprite.ModeCell(page, forced);
  sprite.CharDisplay(page, FloatToTextWidth(int_digits, decimals, value), sprite.BackColor(),
                     sprite.TextColor(), sprite.TwoColour(), true);
  if (sprite.Unit()) sprite.LabelCell(page, unit);
  // The delta uses the same digits and decimals as the value, so both read at the same precision.
  // Direction and shot are not looked at here, whatever their flags hold.
  if (sprite.Delta())
    sprite.ImageHintLabelCells(page, kSpriteDelta, kSprDelta,
                               FloatToTextWidth(int_digits, decimals, delta));
  sprite.EndRow(page);
}
