/*
 * Draws the strips for a field bus, for one module with its points, and for a valve actuator, and
 * keeps the settings that decide what each strip contains. Every class lists its settings in a
 * static property table: creation declares them, and reads and writes go to the table first and to
 * TNodSprite for the rest. The show routines get the live values as arguments, read the settings
 * through the getters, and write their cells between BeginRow and EndRow. SpriteShowModule also
 * leaves a flag in its sprite that the settings rows depend on, so a module has to be drawn before
 * it offers any.
 */
#include "synoptics/sprites/sprite_fieldbus.h"

#include "kernel/lib/dictionary.h"
#include "kernel/lib/file_ids.h"
#include "kernel/lib/number_text.h"
#include "synoptics/sprites/sprite_base.h"
#include "synoptics/sprites/sprite_texts.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodSpriteKelBus, TNodSprite)
BRIXY_NOD_CLASS_DEFINE(TNodSpriteExt, TNodSprite)
BRIXY_NOD_CLASS_DEFINE(TNodSpriteSVA, TNodSprite)

namespace {

// Pictures of a point kind: disabled, fault, then by state.
struct TPointPictures {
  // The rows below are filled by position, so this order must not change without them.
  uint32_t Disabled, Fault, On, Off;
};
// Indexed by PointKind, so the rows must stay in the order of TSpriteModulePoint::Kind and a new
// kind needs a row here. Analog points have no on or off, so they carry the same picture twice.
constexpr TPointPictures kPointPictures[] = {
    {kSpriteDiDisabled, kSpriteDiFault, kSpriteDiOn, kSpriteDiOff},
    {kSpriteDoDisabled, kSpriteDoFault, kSpriteDoOn, kSpriteDoOff},
    {kSpriteAiDisabled, kSpriteAiFault, kSpriteAiNormal, kSpriteAiNormal},
    {kSpriteAoDisabled, kSpriteAoFault, kSpriteAoNormal, kSpriteAoNormal},
    {kSpriteSvaDisabled, kSpriteSvaFault, kSpriteSvaOpening, kSpriteSvaClosing},
};

// Writes one small picture with a title such as "DI1 : Up". A disabled point is shown as disabled
// even if it is also in fault, and a fault hides the value.
void PointPicture(THTMLBuffer& page, const TSpriteModulePoint& p, int8_t status) {
  const TPointPictures& pics = kPointPictures[p.PointKind];
  uint32_t picture = 0;
  std::string state;
  if (!p.Enabled) {
    picture = pics.Disabled;
    state = GetLangText(kTxtSpriteDisabledRess);
  } else if (p.Fault) {
    picture = pics.Fault;
    state = GetLangText(kTxtSpriteRessFault);
  } else {
    switch (p.PointKind) {
      case TSpriteModulePoint::kDigitalInput:
      case TSpriteModulePoint::kDigitalOutput:
        picture = p.Value ? pics.On : pics.Off;
        // Status 0 names the value and anything else gives the status text: a true point with "Up"
        // and "st" is titled "Up" or "st". The picture follows the value either way.
        state = status == 0 ? (p.Value ? p.TrueText : p.FalseText) : p.StatusText;
        break;
      case TSpriteModulePoint::kValve:
        // A valve has three states, more than the on and off pictures of the table, so they are
        // chosen here. Opening is tested before closing, and neither means at rest.
        picture = p.Opening ? kSpriteSvaOpening : p.Closing ? kSpriteSvaClosing : kSpriteSvaSleep;
        state = status == 0 ? std::string(p.Opening ? kSprOpening : p.Closing ? kSprClosing : kSprSleep)
                            : p.StatusText;
        break;
      default:
        // Analog kinds end up here. On and Off are the same picture in their rows, so either would
        // do.
        picture = pics.On;
        state = status == 0 ? FloatToTextTrim(p.Raw) : p.StatusText;
        break;
    }
  }
  page.WriteLibImageHint(picture, p.Caption + " : " + state);
}

}  // namespace

// ---- TNodSpriteKelBus -------------------------------------------------------------------------

void TNodSpriteKelBus::Action(int action) {
  // The base class handles the action first, so its part of the creation is done before this class
  // adds its properties.
  TNodSprite::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodSpriteKelBus::PropertyName(int32_t index) const {
  // An empty name means the index has no row in this table, so it is left to the base class.
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

// A static member, because the rows point to private fields. The table is built at compile time
// and shared by all sprites of the class.
const TPropTable<TNodSpriteKelBus>& TNodSpriteKelBus::Props() {
  using P = TProps<TNodSpriteKelBus>;
  using T = TNodSpriteKelBus;
  using namespace virtual_prop_classes;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kSprBusState, kVBool, kSpritePropFlags, 0}, &T::state_).Named("State"),
      P::Bool({kSprBusCount, kVBool, kSpritePropFlags, 0}, &T::count_).Named("Count"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteKelBus::GetProperty(int32_t index, TVODRecord& rec) {
  // The result is empty only when the table has no such index. If a row exists, its answer is
  // final, even when it is false.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpriteKelBus::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

void TNodSpriteKelBus::HtmlSettings(THTMLBuffer& page) {
  PropRow(page, kSprBusStatus, kSprBusState);
  PropRow(page, kSprConnectedExtensions, kSprBusCount);
}

// ---- TNodSpriteExt -------------------------------------------------------------------------------

void TNodSpriteExt::Action(int action) {
  TNodSprite::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodSpriteExt::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

const TPropTable<TNodSpriteExt>& TNodSpriteExt::Props() {
  using P = TProps<TNodSpriteExt>;
  using T = TNodSpriteExt;
  using namespace virtual_prop_classes;
  // The last two numbers are the limits 0 and 1, matching the two choices in HtmlSettings.
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kSprExtStatus, kVSmall, kSpritePropFlags, 0}, &T::status_, 0, 1).Named("Status"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteExt::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpriteExt::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

void TNodSpriteExt::HtmlSettings(THTMLBuffer& page) {
  // The texts are in the order of the stored values: 0 for the value and 1 for the status, as
  // PointPicture reads them. A module drawn without points has no titles to choose, so it gets no
  // row.
  if (points_) SelectRow(page, kSprHint, kSprExtStatus, 0, {kSprResourceValue, kSprResourceStatus});
}

// ---- TNodSpriteSVA ----------------------------------------------------------------------------------

void TNodSpriteSVA::Action(int action) {
  TNodSprite::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodSpriteSVA::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

const TPropTable<TNodSpriteSVA>& TNodSpriteSVA::Props() {
  using P = TProps<TNodSpriteSVA>;
  using T = TNodSpriteSVA;
  using namespace virtual_prop_classes;
  // Each row ties one cell or pair of cells in SpriteShowValveActuator to its switch. Manual is
  // off in a new sprite, the other three are on.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kSprSvaManual, kVBool, kSpritePropFlags, 0}, &T::manual_).Named("Manual"),
      P::Bool({kSprSvaMeasure, kVBool, kSpritePropFlags, 0}, &T::measure_).Named("Measure"),
      P::Bool({kSprSvaSetPoint, kVBool, kSpritePropFlags, 0}, &T::set_point_).Named("SetPoint"),
      P::Bool({kSprSvaMode, kVBool, kSpritePropFlags, 0}, &T::mode_).Named("Mode"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteSVA::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpriteSVA::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

void TNodSpriteSVA::HtmlSettings(THTMLBuffer& page) {
  // The rows follow the order of the cells in the strip, not that of the property indexes.
  PropRow(page, kSprResourceStatus, kSprSvaManual);
  PropRow(page, kSprMode, kSprSvaMode);
  PropRow(page, kSprMeasuredTemp, kSprSvaMeasure);
  PropRow(page, kSprSetPointTemp, kSprSvaSetPoint);
}

// ---- show routines ---------------------------------------------------------------------------------

void SpriteShowKelBus(THTMLBuffer& page, TNodSpriteKelBus& sprite, bool link_up, int count1,
                      int count2) {
  // Counts 2 and 3 give "2/3 Extensions". The word depends on the first count alone, so 0 and 3
  // give "0/3 Expension".
  const std::string text = IntToText(count1) + "/" + IntToText(count2) + " " +
                           std::string(count1 != 0 ? kSprExtensions : kSprExpension);
  const std::string connected(GetLangText(kTxtSpriteConnected));
  sprite.BeginRow(page);
  if (sprite.State()) {
    // The order of the tests matters: without a link the counts say nothing, and 0 must be caught
    // before the comparison, or 0 and 0 would pass for a complete bus.
    if (!link_up)
      sprite.ImageCell(page, kSpriteBusDown, kTxtSpriteUnconnected);
    else if (count2 == 0)
      sprite.ImageHintCell(page, kSpriteBusNone, connected + ": 0 " + std::string(kSprExpension));
    else if (count2 == count1)
      sprite.ImageHintCell(page, kSpriteBusAll, connected + ": " + text);
    else
      sprite.ImageHintCell(page, kSpriteBusSome, connected + ": " + text);
  }
  // The label has its own switch, so it repeats the lost link in words in case the picture is
  // turned off.
  if (sprite.Count())
    sprite.LabelCell(page, link_up ? text : std::string(GetLangText(kTxtSpriteUnconnected)));
  sprite.EndRow(page);
}

void SpriteShowModule(THTMLBuffer& page, TNodSpriteExt& sprite, bool connected,
                      const TSpriteModule& module, std::span<const TSpriteModulePoint> points) {
  // Cleared at the start of every drawing, so a sprite that once drew points loses its settings
  // row when its module no longer has any.
  sprite.SetDrewPoints(false);
  sprite.BeginRow(page);
  const int counts =
      module.DigitalInputs + module.DigitalOutputs + module.AnalogInputs + module.AnalogOutputs;
  // One entry in the catalogue gets the box for points even if it counts none; all others need at
  // least one.
  if (counts > 0 || module.CatalogueEntry == kSpriteModuleWithPoints) {
    sprite.SetDrewPoints(true);
    page.WriteMarkup("<td>");
    if (connected)
      sprite.Image(page, kSpriteLinkUp, kTxtSpriteConnected, "3", "0");
    else
      sprite.Image(page, kSpriteLinkDown, kTxtSpriteUnconnected, "3", "0");
    page.WriteMarkup(
        "</td><td><table cellspacing=\"0\" cellpadding=\"0\" style=\"height:25px;margin:0px;"
        "border:1 Solid #777777;background-color:#CACACA;\"><tr>");
    // Opens a single cell for all the points; the markup after the loop closes it together with
    // the inner table and the outer cell.
    sprite.OpenCell(page, 0, 0);
    for (const TSpriteModulePoint& p : points)
      if (p.Present) PointPicture(page, p, sprite.Status());
    page.WriteMarkup("</td></tr></table></td>");
  } else {
    sprite.LinkStateBox(page, module.Caption, connected);
  }
  sprite.EndRow(page);
}

void SpriteShowValveActuator(THTMLBuffer& page, TNodSpriteSVA& sprite, bool closing, bool opening,
                             double measured, double set_point, bool stopped, uint8_t mode) {
  sprite.BeginRow(page);
  if (sprite.Manual()) {
    // Only the two forced modes are tested, so every other number is shown as automatic.
    if (mode == kSprValveForcedClosed)
      sprite.ImageHintCell(page, kSpriteModeForcedRed, kSprForcedClosed);
    else if (mode == kSprValveForcedOpen)
      sprite.ImageHintCell(page, kSpriteModeForcedGreen, kSprForcedOpen);
    else
      sprite.ImageCell(page, kSpriteModeAuto, kTxtSpriteAutomatic);
  }
  if (sprite.Mode()) {
    // Stopped comes first, so a valve halted while closing shows as stopped and not as closing.
    // Without the closing flag a stopped valve shows as at rest; the title is the same for both.
    if (stopped)
      sprite.ImageHintCell(page, closing ? kSpriteValveStopped : kSpriteValveAtRest, kSprStop);
    else if (opening)
      sprite.ImageHintCell(page, kSpriteValveOpening, kSprOpening);
    else if (closing)
      sprite.ImageHintCell(page, kSpriteValveClosing, kSprClosing);
    else
      sprite.ImageHintCell(page, kSpriteValveSleep, kSprSleep);
  }
  // Goes into the titles only. The labels get the degree sign straight after the number, always
  // with one decimal: 21 becomes "21,0" followed by the unit.
  const std::string unit = " (" + std::string(kSprDegrees) + ")";
  if (sprite.Measure())
    sprite.ImageHintLabelCells(page, kSpriteThermoMeasured, std::string(kSprMeasuredTemp) + unit,
                               FloatToTextDec(1, measured) + std::string(kSprDegrees));
  if (sprite.SetPoint())
    sprite.ImageHintLabelCells(page, kSpriteThermoSetPoint, std::string(kSprSetPointTemp) + unit,
                               FloatToTextDec(1, set_point) + std::string(kSprDegrees));
  sprite.EndRow(page);
}
