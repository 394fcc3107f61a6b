/*
 * Draws analogue values as small HTML rows and serves the settings that shape them. A resource's
 * show record is turned into a TSpriteAnalogValue, and a show routine opens the row, adds a mode
 * picture where one applies, has StyleCells draw the chosen style with its value and unit, and
 * closes the row. Settings live in property tables: each class asks its own table first and passes
 * what it does not serve to its base. The allowed_ mask ties the two sides together, as it limits
 * both the styles offered and the styles accepted. TNodSpriteAna stands apart, with its own table
 * and drawing code.
 */
#include "synoptics/sprites/sprite_analog.h"

#include "kernel/lib/dictionary.h"
#include "kernel/lib/file_ids.h"
#include "kernel/lib/number_text.h"
#include "synoptics/sprites/sprite_base.h"
#include "synoptics/sprites/sprite_bool.h"
#include "synoptics/sprites/sprite_texts.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodSpriteVAna, TNodSprite)
BRIXY_NOD_CLASS_DEFINE(TNodSpriteIEAna, TNodSpriteVAna)
BRIXY_NOD_CLASS_DEFINE(TNodSpriteFlow, TNodSpriteVAna)
BRIXY_NOD_CLASS_DEFINE(TNodSpriteIMI, TNodSpriteVAna)
BRIXY_NOD_CLASS_DEFINE(TNodSpriteAna, TNodSprite)

namespace {

constexpr uint8_t kAllStyles = 0x1F;
// One bit per style number: 0x1F without bit 2 leaves 0x1B, that is bar graph, tank, gauge and
// meter.
constexpr uint8_t kFlowStyles = kAllStyles & ~(1u << kSprStyleThermometer);
// Bits 0, 3 and 4, together 0x19.
constexpr uint8_t kImiStyles =
    (1u << kSprStyleBar) | (1u << kSprStyleGauge) | (1u << kSprStyleMeter);
// Indexed by style number, so the order must follow the kSprStyle constants; the simple sprite
// uses the first three entries.
constexpr TLangText kStyleNames[] = {kSprCapStyleBargraph, kSprCapStyleTank,
                                     kSprCapStyleThermometer, kSprCapStyleGauge, kSprCapStyleMeter};

// The unit is a view that owns no text, so what show.Unit refers to must outlive the result.
// Forced is not carried over: ShowAnalog passes it on separately and the flow sprite drops it.
TSpriteAnalogValue FromShow(const TRessAnalogShow& show) {
  TSpriteAnalogValue v;
  v.IntegerDigits = show.IntegerDigits;
  v.Decimals = show.Decimals;
  v.Value = show.Value;
  v.Min = show.RangeMin;
  v.Max = show.RangeMax;
  v.Thresholds = {show.Low, show.High};
  v.State = show.ThresholdState;
  v.Unit = show.Unit;
  return v;
}

}  // namespace

std::string SpriteAnalogText(const TSpriteAnalogValue& v) {
  return FloatToTextWidth(v.IntegerDigits, v.Decimals, v.Value);
}

// ---- TNodSpriteVAna ------------------------------------------------------------------------

void TNodSpriteVAna::Action(int action) {
  TNodSprite::Action(action);
  // The rows are declared after the base class has done its own creation work, and on creation
  // alone.
  if (action == kActCreate) Props().Declare(*this);
}

// An index without a name in the table falls back to the base. The import/export sprite does not
// override this, so its "Kind" gets its name from the row declared below.
TNodName TNodSpriteVAna::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

// Stores a style if the class draws it. For a flow sprite, style 2 tests bit 4 of 0x1B, finds 0
// and is dropped, yet the answer is true and the old style stays. The range is checked before the
// shift, because shifting by a negative or too large count is undefined.
bool TNodSpriteVAna::SetStyle(TNodSpriteVAna& sprite, int32_t index, const TVODRecord& rec) {
  const int32_t style = ValueAsLong(rec);
  // A style the class does not draw is ignored, not clamped into another.
  if (style < 0 || style > kSprStyleMeter || (sprite.allowed_ & (1u << style)) == 0) return true;
  return sprite.PutSmall(index, rec, sprite.style_);
}

const TPropTable<TNodSpriteVAna>& TNodSpriteVAna::Props() {
  using P = TProps<TNodSpriteVAna>;
  using T = TNodSpriteVAna;
  using namespace virtual_prop_classes;
  // The rows hold member pointers, not values, so one constant table serves all sprites of the
  // class. The limits 0 to 4 of the style match kSprStyleBar to kSprStyleMeter.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kSprAnaManual, kVBool, kSpritePropFlags, 0}, &T::manual_).Named("Manual"),
      P::Small({kSprAnaStyle, kVSmall, kSpritePropFlags, 0}, &T::style_, 0, 4)
          .WrittenBy(&T::SetStyle)
          .Named("Value"),
      P::Text({kSprAnaZone1, kVString, kSpritePropFlags, 0}, &T::zone1_, 255).Named("ColorZone1"),
      P::Text({kSprAnaZone2, kVString, kSpritePropFlags, 0}, &T::zone2_, 255).Named("ColorZone2"),
      P::Text({kSprAnaZone3, kVString, kSpritePropFlags, 0}, &T::zone3_, 255).Named("ColorZone3"),
      P::Small({kSprAnaCount, kVSmall, kSpritePropFlags, 0}, &T::count_, 0, 1).Named("Count"),
      P::Small({kSprAnaCursor, kVSmall, kSpritePropFlags, 0}, &T::cursor_, 0, 1).Named("Cursor"),
      P::Bool({kSprAnaUnit, kVBool, kSpritePropFlags, 0}, &T::unit_).Named("Unit"),
      // Served by the import/export sprite's own row; named here for every analogue sprite.
      P::Declared(PropByHand(kSprAnaKind)).Named("Kind"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteVAna::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the table has no answer for this index and the base is asked;
  // otherwise the bool inside is the answer, even when it is false.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpriteVAna::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

void TNodSpriteVAna::ShowAnalog(THTMLBuffer& page, const TRessAnalogShow& show) {
  SpriteShowAnalog(page, *this, FromShow(show), show.Forced);
}

// Writes the picture cell, then the value and the unit. It needs an open row, so the show routines
// call it between BeginRow and EndRow. Note that the drawing helpers take the maximum before the
// minimum.
void TNodSpriteVAna::StyleCells(THTMLBuffer& page, const TSpriteAnalogValue& v) {
  const std::string text = SpriteAnalogText(v);
  switch (style_) {
    case kSprStyleBar:
      HorizontalBar(page, zone1_, zone2_, zone3_, v.Value, cursor_, v.Max, v.Min, v.State,
                    v.Thresholds);
      break;
    case kSprStyleTank:
      Tank(page, zone1_, zone2_, zone3_, v.Value, v.Max, v.Min, v.State, v.Thresholds);
      break;
    case kSprStyleThermometer:
      Thermometer(page, {}, zone1_, zone2_, zone3_, v.Value, v.Max, v.Min, v.State, v.Thresholds);
      break;
    case kSprStyleGauge:
      // The level picture depends on the thresholds alone; the scale plays no part.
      ThresholdImageCell(page, v.Thresholds, v.Value);
      break;
    default:
      // The meter reuses zone1_ as background and zone2_ as text colour; zone3_ has no use here.
      CharDisplay(page, text, zone1_, zone2_, count_ == 1, true);
      break;
  }
  // The meter has already shown the number as digits, so a label would repeat it.
  if (style_ != kSprStyleMeter) LabelCell(page, text);
  if (unit_) LabelCell(page, v.Unit);
}

// Writes the style select and the rows that belong to the current style. With own_label false the
// caller must have opened a label row already, because EndLabelRow runs in both cases.
void TNodSpriteVAna::StyleRows(THTMLBuffer& page, std::string_view label, bool own_label) {
  if (own_label) page.BeginLabelRow(label, 0);
  // A style outside the mask yields an empty caption, which Select skips while still counting it.
  // A flow sprite thus offers 0, 1, 3 and 4, and the gauge keeps its number 3.
  const auto name = [this](int i) {
    return (allowed_ & (1 << i)) != 0 ? std::string_view(kStyleNames[i]) : std::string_view();
  };
  std::initializer_list<std::string_view> names = {name(0), name(1), name(2), name(3), name(4)};
  Select(page, kSprAnaStyle, 0, names);
  page.EndLabelRow();
  switch (style_) {
    case kSprStyleBar:
      // The cursor belongs to the bar graph alone; the case then falls through, since the bar
      // shares its three zone colours with the tank and the thermometer.
      SelectRow(page, kSprTypeOfCursor, kSprAnaCursor, 0,
                {kSprCapCursorPointer, kSprCapCursorBar});
      [[fallthrough]];
    case kSprStyleTank:
    case kSprStyleThermometer:
      ColourPickers(
          page,
          {{kSprAnaZone1, kSprLowColour}, {kSprAnaZone2, kSprNeutral}, {kSprAnaZone3, kSprTop}});
      break;
    case kSprStyleMeter:
      SelectRow(page, kSprKind, kSprAnaCount, 0, {kSprMonochrome, kSprTwoColoured});
      ColourPickers(page, {{kSprAnaZone1, kSprBackgroundColour}, {kSprAnaZone2, kSprTextColour}});
      break;
    default:
      break;
  }
  PropRow(page, kSprUnit, kSprAnaUnit);
}

void TNodSpriteVAna::HtmlSettings(THTMLBuffer& page) {
  PropRow(page, kSprResourceStatus, kSprAnaManual);
  StyleRows(page, kSprAnalogueValue, true);
}

// ---- TNodSpriteIEAna ---------------------------------------------------------------------------

void TNodSpriteIEAna::Action(int action) {
  TNodSpriteVAna::Action(action);
  // The base call has declared the shared rows by now, including the placeholder for Kind that
  // this class serves itself.
  if (action == kActCreate) Props().Declare(*this);
}

const TPropTable<TNodSpriteIEAna>& TNodSpriteIEAna::Props() {
  using P = TProps<TNodSpriteIEAna>;
  using T = TNodSpriteIEAna;
  using namespace virtual_prop_classes;
  // A written Kind is held to 0 to 3 first, then KeepKind fits it to the point's own kind.
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kSprAnaKind, kVSmall, kSpritePropFlags, 0}, &T::kind_, 0, 3).Then(&T::KeepKind),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteIEAna::GetProperty(int32_t index, TVODRecord& rec) {
  // This table must be asked before the base, whose row for Kind is just a declaration.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSpriteVAna::GetProperty(index, rec);
}

bool TNodSpriteIEAna::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSpriteVAna::SetProperty(index, rec);
}

// Runs after a change of either field, so that a displayed value chosen earlier is fitted again
// when the point's kind changes.
void TNodSpriteIEAna::KeepKind() { kind_ = SpriteIEKindAllowed(kind_, ie_kind_); }

void TNodSpriteIEAna::SetIEKind(uint8_t kind) {
  // Must be set first, because KeepKind reads it.
  ie_kind_ = kind;
  KeepKind();
}

void TNodSpriteIEAna::HtmlSettings(THTMLBuffer& page) {
  SpriteIEKindRows(page, *this, kSprAnaKind, ie_kind_, kind_, kSprAnaManual, false, 0);
  // StyleRows opens no label row here but does close one, so the call above has to leave its row
  // open.
  StyleRows(page, {}, false);
}

// ---- TNodSpriteFlow, TNodSpriteIMI ----------------------------------------------------------------

void TNodSpriteFlow::Action(int action) {
  // The mask is narrowed before the base class creates its properties, so a style written from
  // then on is already checked against it. The default, the bar graph, is within the mask.
  if (action == kActCreate) allowed_ = kFlowStyles;
  TNodSpriteVAna::Action(action);
}

void TNodSpriteFlow::HtmlSettings(THTMLBuffer& page) {
  StyleRows(page, kSprFlow, true);
}

void TNodSpriteFlow::ShowAnalog(THTMLBuffer& page, const TRessAnalogShow& show) {
  // Leaves out show.Forced, as a flow sprite draws no mode picture.
  SpriteShowFlow(page, *this, FromShow(show));
}

void TNodSpriteIMI::Action(int action) {
  if (action == kActCreate) allowed_ = kImiStyles;
  TNodSpriteVAna::Action(action);
}

// ---- TNodSpriteAna ----------------------------------------------------------------------------------

void TNodSpriteAna::Action(int action) {
  TNodSprite::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodSpriteAna::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

const TPropTable<TNodSpriteAna>& TNodSpriteAna::Props() {
  using P = TProps<TNodSpriteAna>;
  using T = TNodSpriteAna;
  using namespace virtual_prop_classes;
  // These rows reuse the numbers 2 to 5 with other meanings than in TNodSpriteVAna: 3 is the fill
  // colour here, not the style. The style's limit of 2 shuts out gauge and meter without a mask.
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kSprAnaSimpleStyle, kVSmall, kSpritePropFlags, 0}, &T::style_, 0, 2).Named("Value"),
      P::Text({kSprAnaSimpleColor, kVString, kSpritePropFlags, 0}, &T::color_, 255).Named("Color"),
      P::Small({kSprAnaSimpleCursor, kVSmall, kSpritePropFlags, 0}, &T::cursor_, 0, 1)
          .Named("Cursor"),
      P::Bool({kSprAnaSimpleUnit, kVBool, kSpritePropFlags, 0}, &T::unit_).Named("Unit"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteAna::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpriteAna::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

void TNodSpriteAna::ShowAnalog(THTMLBuffer& page, const TRessAnalogShow& show) {
  // Passes the minimum before the maximum, the reverse of ScalePosition; thresholds and digit
  // counts are not used.
  SpriteShowAnalogSimple(page, *this, show.Unit, show.Value, show.RangeMin, show.RangeMax);
}

void TNodSpriteAna::HtmlSettings(THTMLBuffer& page) {
  SelectRow(page, kSprAnalogueValue, kSprAnaSimpleStyle, 0,
            {kStyleNames[0], kStyleNames[1], kStyleNames[2]});
  // The rows follow the stored style, so the cursor choice appears once the bar graph has been
  // saved.
  if (style_ == kSprStyleBar)
    SelectRow(page, kSprTypeOfCursor, kSprAnaSimpleCursor, 0,
              {kSprCapCursorPointer, kSprCapCursorBar});
  ColourPickers(page, {{kSprAnaSimpleColor, kSprColor}});
  PropRow(page, kSprUnit, kSprAnaSimpleUnit);
}

// ---- show routines ----------------------------------------------------------------------------------

void SpriteShowAnalog(THTMLBuffer& page, TNodSpriteVAna& sprite, const TSpriteAnalogValue& v,
                      bool forced) {
  sprite.BeginRow(page);
  // The mode picture is the first cell, left of the drawing, and appears only when the setting
  // asks for it.
  if (sprite.Manual()) sprite.ModeCell(page, forced);
  sprite.StyleCells(page, v);
  sprite.EndRow(page);
}

void SpriteShowFlow(THTMLBuffer& page, TNodSpriteVAna& sprite, const TSpriteAnalogValue& v) {
  sprite.BeginRow(page);
  sprite.StyleCells(page, v);
  sprite.EndRow(page);
}

// Takes v by value because it replaces Value, Min and Max by those of the chosen kind. Digits,
// thresholds, state and unit are drawn as the caller gave them.
void SpriteShowAnalogIE(THTMLBuffer& page, TNodSpriteIEAna& sprite, const TSpriteAnalogIE& ie,
                        TSpriteAnalogValue v) {
  const int8_t kind = sprite.Kind();
  const bool input_scale = kind == kSprIEInput || kind == kSprIEExport;
  const double values[] = {ie.Input, ie.Export, ie.Import, ie.Output};
  // The array order has to follow the numbers of the kinds, so 3 shows Output. The mask keeps the
  // index within the four entries.
  v.Value = values[kind & 3];
  v.Min = input_scale ? ie.InputMin : ie.OutputMin;
  v.Max = input_scale ? ie.InputMax : ie.OutputMax;
  sprite.BeginRow(page);
  // Just the export and output values have a forced flag; each shows its own, and the hint's
  // prefix tells which one is meant.
  if ((kind == kSprIEExport || kind == kSprIEOutput) && sprite.Manual()) {
    const bool forced = kind == kSprIEExport ? ie.ExportForced : ie.OutputForced;
    const std::string head =
        std::string(GetLangText(kind == kSprIEExport ? kTxtSpriteExport : kTxtSpriteOutput)) + ": ";
    sprite.ImageHintCell(
        page, forced ? kSpriteModeManual : kSpriteModeAuto,
        head + std::string(GetLangText(forced ? kTxtSpriteForcedManual : kTxtSpriteAutomatic)));
  }
  sprite.StyleCells(page, v);
  sprite.EndRow(page);
}

void SpriteShowAnalogSimple(THTMLBuffer& page, TNodSpriteAna& sprite, std::string_view unit,
                            double value, double min, double max) {
  // A colour text that names no colour gives an empty declaration, and the drawing stays unfilled.
  const std::string fill = SpriteBackground(sprite.Color());
  sprite.BeginRow(page);
  switch (sprite.Style()) {
    case kSprStyleTank: {
      // The position runs from 0 to 23. The fill is pos + 1 high under a margin of 23 - pos, so
      // both always add up to 24: the minimum still shows 1 pixel, the maximum fills the box.
      const int32_t pos = ScalePosition(23, value, max, min);
      sprite.OpenCell(page, 34, 0);
      page.WriteMarkup(
          "<div style=\"z-index:2;margin-left:2px;width:30px;height:24px;overflow:hidden;position:"
          "absolute;\"><div style=\"z-index:3;width:30px;height:" +
          IntToText(pos + 1) + "px;overflow:hidden;margin-top:" + IntToText(23 - pos) + "px;" +
          fill + "\"></div></div>");
      // The frame is a second block with a higher z-index, laid over the absolutely placed fill.
      page.WriteMarkup(
          "<div style=\"z-index:5;overflow:hidden;width:34px;height:25px;position:relative;\">"
          "<table cellspacing=\"0\" cellpadding=\"0\" style=\"width:34px;height:25;table-layout:"
          "fixed;border:2px solid #000000;border-top:0px;\"><tr><td style=\"height:23px;\"></td>"
          "</tr></table></div></td>");
      break;
    }
    case kSprStyleThermometer: {
      // The same sum on a shorter column: fill and margin add up to 20 pixels.
      const int32_t pos = ScalePosition(19, value, max, min);
      sprite.OpenCell(page, 12, 0);
      page.WriteMarkup(
          "<div style=\"z-index:2;margin-left:1px;margin-top:3px;width:6px;height:20px;overflow:"
          "hidden;position:absolute;background-color:#FFFFFF;\"><div style=\"z-index:3;width:6px;"
          "height:" +
          IntToText(pos + 1) + "px;overflow:hidden;margin-top:" + IntToText(19 - pos) + "px;" +
          fill + "\"></div></div>");
      page.WriteMarkup(
          "<div style=\"z-index:5;overflow:hidden;width:12px;height:25px;position:relative;\">"
          "<div style=\"z-index:6;overflow:hidden;width:6px;height:19px;position:absolute;"
          "margin-left:1px;margin-top:3px;\"><table cellspacing=\"0\" cellpadding=\"0\" "
          "style=\"width:6px;height:19;table-layout:fixed;border:0px;\"><tr><td style=\"height:"
          "6px;\"></td></tr></table></div><div style=\"width:12px;height:25px;z-index:7;position:"
          "relative;\">");
      page.WriteLibImage(kSpriteThermoBulb);
      page.WriteMarkup("</div></div></td>");
      break;
    }
    default: {
      // The whole bar has one colour and the cursor alone shows the value. On a scale of 0 to 100,
      // 50 gives position 100, and the 5-pixel cursor starts at 97 to be centred on it.
      const int32_t pos = ScalePosition(200, value, max, min);
      sprite.OpenCell(page, 204, 0);
      page.WriteMarkup(
          "<div style=\"z-index:2;position:absolute;margin-top:3px;\"><table cellspacing=\"0\" "
          "cellpadding=\"0\" style=\"width:200px;height:19px;border:2px solid #000000;"
          "table-layout:fixed;\"><tr><td style=\"width:200px;" +
          fill + "\"></td></tr></table></div><div style=\"left:" + IntToText(pos - 3) +
          "px;width:5px;height:25px;z-index:3;position:relative;\">");
      page.WriteLibImage(sprite.Cursor() == 1 ? kSpriteCursorBar : kSpriteCursorPointer);
      page.WriteMarkup("</div></td>");
      break;
    }
  }
  // No digit counts reach this routine, so the number is written trimmed instead of at a fixed
  // width.
  sprite.LabelCell(page, FloatToTextTrim(value));
  if (sprite.Unit()) sprite.LabelCell(page, unit);
  sprite.EndRow(page);
}
