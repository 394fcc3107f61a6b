/*
 * Holds the settings of the set-point and planning sprites and draws them as table rows.
 * Properties are declared on kActCreate, edited through HtmlSettings and read back by the
 * SpriteShow routines through the accessors. Each class serves its own property table first and
 * passes other indexes to its base. The planning action sprite extends the planning sprite: it
 * reuses its caption and adds a fixed background, where a planning takes the colour of the current
 * period.
 */
#include "synoptics/sprites/sprite_setpoint.h"

#include "kernel/lib/embedded_files.h"
#include "kernel/lib/number_text.h"
#include "synoptics/sprites/sprite_base.h"
#include "synoptics/sprites/sprite_texts.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

BRIXY_NOD_CLASS_DEFINE(TNodSpriteSetPoint, TNodSprite)
BRIXY_NOD_CLASS_DEFINE(TNodSpritePlanning, TNodSprite)
BRIXY_NOD_CLASS_DEFINE(TNodSpritePlanningAction, TNodSpritePlanning)

namespace {

// Palette entries of the periods 0..14.
constexpr int kPeriodPalette[] = {16, 9, 6, 3, 12, 15, 8, 5, 2, 11, 14, 10, 7, 4, 13};

}  // namespace

// ---- TNodSpriteSetPoint ---------------------------------------------------------------

void TNodSpriteSetPoint::Action(int action) {
  // The calls below run in index order, 2, 3, 4 to 12, then 13, because the order of declaration
  // is the order of the children in stored files. Icon and Decimal are declared one by one as they
  // need their own node classes.
  TNodSprite::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this, kSprSpState, kSprSpState);
  DeclareProperty(kSprSpIcon, TNodPropVIL::StaticClass(), kSpritePropFlags, 0);
  Props().Declare(*this, kSprSpType, kSprSpInteger);
  DeclareProperty(kSprSpDecimal, TNodPropDecimalCount::StaticClass(), kSpritePropFlags, 0);
}

TNodName TNodSpriteSetPoint::PropertyName(int32_t index) const {
  // An empty name means the index has no named row here, so the base class is asked.
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

const TPropTable<TNodSpriteSetPoint>& TNodSpriteSetPoint::Props() {
  using P = TProps<TNodSpriteSetPoint>;
  using T = TNodSpriteSetPoint;
  using namespace virtual_prop_classes;
  // Numbers carry their limits and texts a maximum length of 255. Icon and Decimal have no member
  // behind them: these rows give their names, while IconPicture and Decimals read the values from
  // the property nodes.
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kSprSpState, kVSmall, kSpritePropFlags, 0}, &T::state_, 0, 2).Named("State"),
      P::Small({kSprSpType, kVSmall, kSpritePropFlags, 0}, &T::type_, 0, 3).Named("Type"),
      P::Bool({kSprSpBold, kVBool, kSpritePropFlags, 0}, &T::bold_).Named("Bold"),
      P::Bool({kSprSpItalic, kVBool, kSpritePropFlags, 0}, &T::italic_).Named("Italic"),
      P::Text({kSprSpTextColor, kVString, kSpritePropFlags, 0}, &T::text_colour_, 255)
          .Named("TextColor"),
      P::Bool({kSprSpBackground, kVBool, kSpritePropFlags, 0}, &T::background_).Named("Background"),
      P::Text({kSprSpBackColor, kVString, kSpritePropFlags, 0}, &T::back_colour_, 255)
          .Named("BackColor"),
      P::Bool({kSprSpBorder, kVBool, kSpritePropFlags, 0}, &T::border_).Named("Border"),
      P::Text({kSprSpFrameColor, kVString, kSpritePropFlags, 0}, &T::frame_colour_, 255)
          .Named("FrameColor"),
      P::Small({kSprSpInteger, kVSmall, kSpritePropFlags, 0}, &T::integer_, 0, 14).Named("Integer"),
      P::Declared(PropByHand(kSprSpIcon)).Named("Icon"),
      P::Declared(PropByHand(kSprSpDecimal)).Named("Decimal"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteSetPoint::GetProperty(int32_t index, TVODRecord& rec) {
  // A result from the table is final even when false; the base sees just the indexes the table
  // does not serve.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpriteSetPoint::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

uint32_t TNodSpriteSetPoint::IconPicture() const {
  auto* icon = NodCast<TNodPropShort>(PropertyNode(kSprSpIcon));
  // Returns 0 for a missing node and for a value of 0 or less; SpriteShowSetPoint takes 0 as no
  // icon.
  return icon != nullptr && icon->Value() > 0 ? EmbeddedFilePos(icon->Value()) : 0;
}

int TNodSpriteSetPoint::Decimals() const {
  // A missing node is treated like an unset count and gives 0.
  auto* decimals = NodCast<TNodPropSmall>(PropertyNode(kSprSpDecimal));
  // "Not set" shows whole numbers.
  return decimals != nullptr && decimals->Value() != kDecimalCountUnset ? decimals->Value() : 0;
}

void TNodSpriteSetPoint::HtmlSettings(THTMLBuffer& page) {
  SelectRow(page, kSprOutputValue, kSprSpState, 0,
            {kSprVisualizeLabel, kSprVisualizeValue, kSprVisualizeBoth});
  HtmlFilteredPickerRow(page, kSprIcon, kSprSpIcon);
  // A sprite that shows just the label is drawn as text whatever its style, so the choice is
  // hidden. The stored type_ is kept and applies again once the state changes.
  if (state_ != 0)
    SelectRow(page, kSprStyle, kSprSpType, 0,
              {kSprCapSetPointText, kSprMonochrome, kSprTwoColoured, kSprCapSevenSegments});
  // Type() is used rather than type_: with state 0 and a stored type of 3 it gives 0, and the text
  // settings below are the ones offered.
  const int8_t type = Type();
  if (type >= 1) {
    PropRow(page, kSprIntegers, kSprSpInteger);
    PropRow(page, kSprDecimals, kSprSpDecimal);
    // The seven-segment display takes no colours from the sprite, so type 3 gets no pickers.
    if (type <= 2)
      ColourPickers(page, {{kSprSpTextColor, kSprTextColour}, {kSprSpBackColor, kSprBackground}});
    return;
  }
  page.BeginFieldsRow(kSprBold, 0);
  page.WritePropField({}, kSprSpBold, page.CanEdit, false);
  page.WritePropField(kSprItalic, kSprSpItalic, page.CanEdit, false);
  page.WritePropField(kSprBackground, kSprSpBackground, page.CanEdit, false);
  page.WritePropField(kSprBoard, kSprSpBorder, page.CanEdit, true);
  // Exactly one picker must close the row. With background but no border it is the background's;
  // with a border it is the border's; with neither it is the text colour's.
  const bool last_is_back = background_ && !border_;
  ColourPicker(page, kSprSpTextColor, kSprTextColour, true, !background_ && !border_);
  if (background_) ColourPicker(page, kSprSpBackColor, kSprBackground, false, last_is_back);
  if (border_) ColourPicker(page, kSprSpFrameColor, kSprBoard, false, true);
}

void SpriteShowSetPoint(THTMLBuffer& page, TNodSpriteSetPoint& sprite, std::string_view label,
                        double value) {
  // This trimmed form serves the styled text and the icon's hint; the digit displays format the
  // value again with the sprite's own widths.
  const std::string value_text = FloatToTextTrim(value);
  sprite.BeginRow(page);
  // The hint gives label and value whatever State says, so the icon still tells both when the row
  // shows one of them.
  if (const uint32_t icon = sprite.IconPicture())
    sprite.ImageHintCell(page, icon, std::string(label) + " = " + value_text);
  const int8_t type = sprite.Type();
  if (type == 0) {
    // For a label \"Day\" and a value written 19.5, state 0 gives \"Day\", state 1 \"19.5\" and
    // state 2 \"Day = 19.5\".
    std::string text = sprite.State() == 0   ? std::string(label)
                       : sprite.State() == 1 ? value_text
                                             : std::string(label) + " = " + value_text;
    sprite.StyledText(page, text, sprite.TextColor(), sprite.BackColor(), sprite.FrameColor(),
                      sprite.Bold(), sprite.Italic(), sprite.Background(), sprite.Border());
  } else {
    // Integers() is 5 unless changed, and Decimals() is 0 while unset.
    const std::string digits = FloatToTextWidth(sprite.Integers(), sprite.Decimals(), value);
    if (type == 3)
      sprite.SegmentDisplay(page, digits);
    else
      sprite.CharDisplay(page, digits, sprite.BackColor(), sprite.TextColor(), type == 2, true);
    // The displays hold digits alone, so state 2 needs the label in a cell of its own. State 0
    // never gets here, as Type() is then 0.
    if (sprite.State() == 2) sprite.LabelCell(page, label);
  }
  sprite.EndRow(page);
}

// ---- TNodSpritePlanning ----------------------------------------------------------------------

void TNodSpritePlanning::Action(int action) {
  TNodSprite::Action(action);
  // Without a range the table's own rows are declared, here Manual and Value. BackColor is marked
  // as declared by hand and makes no child on a plain planning.
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodSpritePlanning::PropertyName(int32_t index) const {
  // The planning action sprite has no PropertyName of its own and its colour row is unnamed, so
  // its name is found here.
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

const TPropTable<TNodSpritePlanning>& TNodSpritePlanning::Props() {
  using P = TProps<TNodSpritePlanning>;
  using T = TNodSpritePlanning;
  using namespace virtual_prop_classes;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kSprPlanManual, kVBool, kSpritePropFlags, 0}, &T::manual_).Named("Manual"),
      P::Small({kSprPlanValue, kVSmall, kSpritePropFlags, 0}, &T::value_, 0, 2).Named("Value"),
      // The background colour is a row of the planning action sprite, named here.
      P::Declared(PropByHand(kSprPlanBackColor)).Named("BackColor"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpritePlanning::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpritePlanning::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

std::string TNodSpritePlanning::Caption(std::string_view label, std::string_view value) const {
  // 0 and anything other than 1 or 2 fall through to the label. With 2, \"Heating\" and \"On\"
  // become \"Heating = On\".
  if (value_ == 1) return std::string(value);
  if (value_ == 2) return std::string(label) + " = " + std::string(value);
  return std::string(label);
}

void TNodSpritePlanning::HtmlSettings(THTMLBuffer& page) {
  PropRow(page, kSprResourceStatus, kSprPlanManual);
  SelectRow(page, kSprPlanningValue, kSprPlanValue, 0,
            {kSprVisualizeLabel, kSprVisualizeValue, kSprVisualizeBoth});
}

// ---- TNodSpritePlanningAction -------------------------------------------------------------------

void TNodSpritePlanningAction::Action(int action) {
  // The base call declares Manual and Value first, then this class's table adds BackColor. Props()
  // is static and not virtual, so each Action declares the table of its own class.
  TNodSpritePlanning::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

const TPropTable<TNodSpritePlanningAction>& TNodSpritePlanningAction::Props() {
  using P = TProps<TNodSpritePlanningAction>;
  using T = TNodSpritePlanningAction;
  using namespace virtual_prop_classes;
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kSprPlanBackColor, kVString, kSpritePropFlags, 0}, &T::back_colour_, 255),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpritePlanningAction::GetProperty(int32_t index, TVODRecord& rec) {
  // The own table must come first: it holds the member behind kSprPlanBackColor, for which the
  // planning's table has just a name.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSpritePlanning::GetProperty(index, rec);
}

bool TNodSpritePlanningAction::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSpritePlanning::SetProperty(index, rec);
}

void TNodSpritePlanningAction::HtmlSettings(THTMLBuffer& page) {
  // The planning's settings are not called, because its Manual row would have no effect:
  // SpriteShowPlanningAction draws no mode cell.
  SelectRow(page, kSprPlanningValue, kSprPlanValue, 0,
            {kSprVisualizeLabel, kSprVisualizeValue, kSprVisualizeBoth});
  ColourPickers(page, {{kSprPlanBackColor, kSprBackgroundColour}});
}

void TNodSpritePlanningAction::ShowPlanning(THTMLBuffer& page, std::string_view label,
                                            std::string_view value_text) {
  SpriteShowPlanningAction(page, *this, label, value_text);
}

// ---- show routines ------------------------------------------------------------------------------

std::string SpritePeriodColour(int period, TNod* model) {
  // Periods outside 0 to 14 are drawn as period 0, so -1 and 15 both use the first entry. This
  // also keeps the index within the table's 15 entries.
  const int p = period >= 0 && period < 15 ? period : 0;
  if (model != nullptr) {
    // Period 3 looks for the child \"P3\" and takes its property 1 as the colour. If the model,
    // the child or the property is absent, the palette decides.
    if (TNod* node = model->ChildByName("P" + IntToText(p))) {
      if (TNod* colour = node->PropertyNode(1)) return colour->AsText();
    }
  }
  // Six hex digits keep the leading zeros that a \"#\" colour needs.
  return "#" + IntToHexText(PaletteColor(kPeriodPalette[p]), 6);
}

void SpriteShowPlanning(THTMLBuffer& page, TNodSpritePlanning& sprite, std::string_view label,
                        std::string_view value_text, int period, uint8_t forcing, TNod* model) {
  sprite.BeginRow(page);
  // Any forcing other than 255 counts as manual, 0 included.
  if (sprite.Manual()) sprite.ModeCell(page, forcing != kSpritePlanningAuto);
  // The four flags are bold, italic, background and border, as in SpriteShowSetPoint. With no
  // border the frame colour can stay empty.
  sprite.StyledText(page, sprite.Caption(label, value_text), "#000000",
                    SpritePeriodColour(period, model), {}, true, false, true, false);
  sprite.EndRow(page);
}

void SpriteShowPlanningAction(THTMLBuffer& page, TNodSpritePlanningAction& sprite,
                              std::string_view label, std::string_view value_text) {
  sprite.BeginRow(page);
  sprite.StyledText(page, sprite.Caption(label, value_text), "#000000", sprite.BackColor(), {},
                    true, false, true, false);
  sprite.EndRow(page);
}
