/*
 * Draws a room sensor as one table row and edits which of its parts appear. The three models share
 * one class's fields and property table; level_ decides how many of the properties a sprite
 * declares and how far its settings go. A show routine opens the row through the Cells helpers,
 * which build on one another from 105 to 106, adds its own cells and closes the row. Properties
 * from 10 upwards are served here, and lower ones fall through to the analog sprite, whose zones
 * and working mode the thermometer uses.
 */
#include "synoptics/sprites/sprite_pelmo.h"

#include "kernel/lib/file_ids.h"
#include "kernel/lib/number_text.h"
#include "synoptics/sprites/sprite_base.h"
#include "synoptics/sprites/sprite_texts.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodSpritePelmo105, TNodSpriteVAna)
BRIXY_NOD_CLASS_DEFINE(TNodSpritePelmo106, TNodSpritePelmo105)
BRIXY_NOD_CLASS_DEFINE(TNodSpritePelmo107, TNodSpritePelmo106)

namespace {

// The digits come from v but the number is passed apart, so the shifted set point is written in
// the temperature's format.
std::string Degrees(const TSpriteAnalogValue& v, double value) {
  return FloatToTextWidth(v.IntegerDigits, v.Decimals, value) + std::string(kSprDegrees);
}

// The cells of each model, the row left open.
void Cells105(THTMLBuffer& page, TNodSpritePelmo105& sprite, const TSpritePelmo& d) {
  sprite.BeginRow(page);
  // A lost link adds its picture but does not stop the row: the temperature cells still follow.
  if (sprite.ShowUnconnected() && !d.Connected)
    sprite.ImageCell(page, kSpriteDeviceDown, kTxtSpriteUnconnected);
  // Leaving here also drops the mode cell. The row stays open, so the caller must still end it.
  if (!sprite.ShowTemperature()) return;
  if (sprite.Manual()) sprite.ModeCell(page, d.Forced);
  const TSpriteAnalogValue& t = d.Temperature;
  sprite.Thermometer(page, kSprAmbientTemp, sprite.Zone1(), sprite.Zone2(), sprite.Zone3(), t.Value,
                     t.Max, t.Min, t.State, t.Thresholds);
  sprite.LabelCell(page, Degrees(t, t.Value));
}

void Cells106(THTMLBuffer& page, TNodSpritePelmo105& sprite, const TSpritePelmo& d) {
  Cells105(page, sprite, d);
  // The sprite's level is tested as well as its setting, because any 105 may be passed here and
  // shifted_ is true by default. Hiding the temperature does not hide the set point, since that
  // return leaves just Cells105.
  if (sprite.Level() < 2 || !sprite.ShowShifted()) return;
  if (d.ShiftFrozen && sprite.ShowShiftFrozen())
    sprite.ImageHintCell(page, kSpriteFrozen, kSprFrozen);
  sprite.ImageHintLabelCells(page, kSpriteShiftedSetPoint, kSprShiftedSetPoint,
                             Degrees(d.Temperature, d.ShiftedSetPoint));
}

}  // namespace

void TNodSpritePelmo105::Action(int action) {
  // The analog sprite declares its properties first, so they come before 10 and up in the stored
  // child order.
  TNodSpriteVAna::Action(action);
  if (action != kActCreate) return;
  // Declare takes the first and last index of a range. Level 1 gets 10 and 11, level 2 adds 12 and
  // 13, level 3 adds 14 and 15.
  Props().Declare(*this, kSprPelmoStDCnx, kSprPelmoTemp);
  if (level_ >= 2) Props().Declare(*this, kSprPelmoShifted, kSprPelmoShiftForced);
  if (level_ >= 3) Props().Declare(*this, kSprPelmoFan, kSprPelmoFanForced);
}

void TNodSpritePelmo106::Action(int action) {
  // The level must be set before the base call, which reads it to choose the ranges to declare.
  if (action == kActCreate && level_ < 2) level_ = 2;  // a 107 has set 3
  TNodSpritePelmo105::Action(action);
}

void TNodSpritePelmo107::Action(int action) {
  // Set ahead of the chain: the 106 step then finds 3, leaves it alone, and the 105 step declares
  // up to 15.
  if (action == kActCreate) level_ = 3;
  TNodSpritePelmo106::Action(action);
}

TNodName TNodSpritePelmo105::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSpriteVAna::PropertyName(index) : TNodName(name);
}

const TPropTable<TNodSpritePelmo105>& TNodSpritePelmo105::Props() {
  using P = TProps<TNodSpritePelmo105>;
  using T = TNodSpritePelmo105;
  using namespace virtual_prop_classes;
  // One table serves the three models, so a 105 can also name and read rows 12 to 15, though it
  // never declares them as children.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kSprPelmoStDCnx, kVBool, kSpritePropFlags, 0}, &T::unconnected_).Named("StDCnx"),
      P::Bool({kSprPelmoTemp, kVBool, kSpritePropFlags, 0}, &T::temp_).Named("Temp"),
      P::Bool({kSprPelmoShifted, kVBool, kSpritePropFlags, 0}, &T::shifted_)
          .Named("ShiftedSetPoint"),
      P::Bool({kSprPelmoShiftForced, kVBool, kSpritePropFlags, 0}, &T::shift_forced_)
          .Named("ShiftForced"),
      P::Bool({kSprPelmoFan, kVBool, kSpritePropFlags, 0}, &T::fan_).Named("Fan"),
      P::Bool({kSprPelmoFanForced, kVBool, kSpritePropFlags, 0}, &T::fan_forced_)
          .Named("FanForced"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpritePelmo105::GetProperty(int32_t index, TVODRecord& rec) {
  // served tells whether the table knows the index, and its value is the result. A false from the
  // table is returned as it is; the analog sprite is asked only about indexes the table lacks.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSpriteVAna::GetProperty(index, rec);
}

bool TNodSpritePelmo105::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSpriteVAna::SetProperty(index, rec);
}

void TNodSpritePelmo105::HtmlSettings(THTMLBuffer& page) {
  const bool edit = page.CanEdit;
  PropRow(page, kSprDisconnectedState, kSprPelmoStDCnx);
  page.BeginFieldsRow(kSprAmbientTemp, 0);
  // The final argument closes the row. With the temperature off this field is the last one;
  // otherwise the third colour picker closes it.
  page.WritePropField({}, kSprPelmoTemp, edit, !temp_);
  if (temp_) {
    // These fields belong to the analog sprite and mean nothing without the thermometer, so they
    // show only with it.
    page.WritePropField(kSprAutoManual, kSprAnaManual, edit, false);
    ColourPicker(page, kSprAnaZone1, kSprLowColour, false, false);
    ColourPicker(page, kSprAnaZone2, kSprNeutral, false, false);
    ColourPicker(page, kSprAnaZone3, kSprTop, false, true);
  }
  if (level_ >= 2) {
    page.BeginFieldsRow(kSprShiftedSetPoint, 0);
    page.WritePropField({}, kSprPelmoShifted, edit, !shifted_);
    if (shifted_) page.WritePropField(kSprFrozen, kSprPelmoShiftForced, edit, true);
  }
  if (level_ >= 3) {
    page.BeginFieldsRow(kSprFanMode, 0);
    page.WritePropField({}, kSprPelmoFan, edit, !fan_);
    if (fan_) page.WritePropField(kSprFrozen, kSprPelmoFanForced, edit, true);
  }
}

void SpriteShowPelmo105(THTMLBuffer& page, TNodSpritePelmo105& sprite, const TSpritePelmo& device) {
  Cells105(page, sprite, device);
  sprite.EndRow(page);
}

void SpriteShowPelmo106(THTMLBuffer& page, TNodSpritePelmo105& sprite, const TSpritePelmo& device) {
  Cells106(page, sprite, device);
  sprite.EndRow(page);
}

void SpriteShowPelmo107(THTMLBuffer& page, TNodSpritePelmo105& sprite, const TSpritePelmo& device) {
  Cells106(page, sprite, device);
  if (sprite.Level() >= 3 && sprite.ShowFan()) {
    if (device.FanFrozen && sprite.ShowFanFrozen())
      sprite.ImageHintCell(page, kSpriteFrozen, kSprFrozen);
    // The automatic case changes just the text and keeps the stopped picture. Speed 2 gives the
    // second speed picture and a text ending in \" 2\"; kSprFanStop and unknown speeds end up as
    // stopped.
    uint32_t picture = kSpriteFanStopped;
    std::string text(kSprStop);
    switch (device.FanSpeed) {
      case kSprFanAuto: text = "Auto."; break;
      case 1: picture = kSpriteFanSpeed1; text = std::string(kSprSpeed) + " 1"; break;
      case 2: picture = kSpriteFanSpeed2; text = std::string(kSprSpeed) + " 2"; break;
      case 3: picture = kSpriteFanSpeed3; text = std::string(kSprSpeed) + " 3"; break;
      default: text = std::string(kSprStop); break;
    }
    sprite.ImageHintLabelCells(page, picture, kSprVentilation, text);
  }
  sprite.EndRow(page);
}
