/*
 * Draws two-state values as strips on an HTML page and builds the settings form that goes with
 * them. Each of the three classes looks a property up in its own static table and hands an index
 * it does not serve to its parent, ending at TNodSprite. The fields behind those properties are
 * read twice: by StatePicture when a strip is drawn, and by StyleRows when the form is built. The
 * show routines open a row, add an optional mode cell, the picture and an optional label, then
 * close it. Import/export sprites first pick one of four values by a kind held within what their
 * point allows.
 */
#include "synoptics/sprites/sprite_bool.h"

#include <array>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/embedded_files.h"
#include "kernel/lib/file_ids.h"
#include "synoptics/sprites/sprite_base.h"
#include "synoptics/sprites/sprite_texts.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodSpriteBool, TNodSprite)
BRIXY_NOD_CLASS_DEFINE(TNodSpriteVBool, TNodSpriteBool)
BRIXY_NOD_CLASS_DEFINE(TNodSpriteIEBool, TNodSpriteBool)

namespace {

// True- and false-state pictures of the styles 0..14; the breaker (3), LED
// (4) and valve (7) styles take theirs from their own settings.
struct TStatePictures {
  uint32_t True;
  uint32_t False;
};
// The index is the style number, so the order must match the captions in StyleRows, which start
// one earlier at the custom style. The breaker and valve rows still serve while their variant
// setting is 0. The LED row only holds its place, as StatePicture returns before reading it.
constexpr std::array<TStatePictures, 15> kStyles = {{
    {kSpriteCheckOn, kSpriteCheckOff},
    {kSpriteContactOn, kSpriteContactOff},
    {kSpriteSwitchOn, kSpriteSwitchOff},
    {kSpriteBreakerOn, kSpriteBreakerOff},
    {0, 0},
    {kSpriteEngineOn, kSpriteEngineOff},
    {kSpritePumpOn, kSpritePumpOff},
    {kSpriteBallValveOn, kSpriteBallValveOff},
    {kSpriteBlowerOn, kSpriteBlowerOff},
    {kSpriteBurnerOn, kSpriteBurnerOff},
    {kSpriteFlowCtrlOn, kSpriteFlowCtrlOff},
    {kSpriteFilterOn, kSpriteFilterOff},
    {kSpriteFloatOn, kSpriteFloatOff},
    {kSpriteShutterOn, kSpriteShutterOff},
    {kSpriteFanOn, kSpriteFanOff},
}};
// Indexed by led_true_ and led_false_. The order must follow the colour captions in StyleRows, or
// the form would name another colour than the one drawn.
constexpr std::array<uint32_t, 12> kLeds = {kSpriteLed0, kSpriteLed1, kSpriteLed2,  kSpriteLed3,
                                            kSpriteLed4, kSpriteLed5, kSpriteLed6,  kSpriteLed7,
                                            kSpriteLed8, kSpriteLed9, kSpriteLed10, kSpriteLed11};

constexpr int8_t kStyleCustom = -1;
constexpr int8_t kStyleBreaker = 3;
constexpr int8_t kStyleLed = 4;
constexpr int8_t kStyleValve = 7;

// A library picture number (1..574) as its built-in file; 0 for none.
uint32_t LibraryPicture(TNod* prop) {
  // A node that is null or of another class, and a number of zero or less, give 0, which
  // SpriteDigitalPicture takes as no picture to draw.
  auto* vil = NodCast<TNodPropShort>(prop);
  return vil != nullptr && vil->Value() > 0 ? EmbeddedFilePos(vil->Value()) : 0;
}

}  // namespace

// Moves a forbidden choice to the nearest allowed one, relying on the order input 0, export 1,
// import 2, output 3. An import-only point turns 0 or 1 into 2; an export-only point turns 2 or 3
// into 1. So output (3) on an export-only point becomes export (1), while a two-way point leaves
// the choice as it is.
int8_t SpriteIEKindAllowed(int8_t shown, uint8_t point_kind) {
  if (point_kind == kSprIEImportOnly && shown < kSprIEImport) return kSprIEImport;
  if (point_kind == kSprIEExportOnly && shown > kSprIEExport) return kSprIEExport;
  return shown;
}

// ---- TNodSpriteBool -------------------------------------------------------------------

void TNodSpriteBool::Action(int action) {
  TNodSprite::Action(action);
  if (action != kActCreate) return;
  // Declares the run of indexes 2 to 7 from the table. The two pictures, 8 and 9, are nodes of
  // their own rather than fields, so they are declared separately and StatePicture fetches them
  // with PropertyNode.
  Props().Declare(*this, kSprBoolStyle, kSprBoolLedFalse);
  DeclareProperty(kSprBoolIconFalse, TNodPropVIL::StaticClass(), kSpritePropFlags, 0);
  DeclareProperty(kSprBoolIconTrue, TNodPropVIL::StaticClass(), kSpritePropFlags, 0);
}

// The subclasses do not override this and their own rows carry no names, so Manual, Mode and Kind
// get their names from the table here. An index without a name goes on to TNodSprite.
TNodName TNodSpriteBool::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

const TPropTable<TNodSpriteBool>& TNodSpriteBool::Props() {
  using P = TProps<TNodSpriteBool>;
  using T = TNodSpriteBool;
  using namespace virtual_prop_classes;
  // The rows bind an index to a field and its bounds. The bounds must agree with kStyles (up to
  // 14) and kLeds (up to 11) when a style or colour is added.
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kSprBoolStyle, kVSmall, kSpritePropFlags, 0}, &T::style_, -1, 14).Named("Value"),
      P::Bool({kSprBoolLabel, kVBool, kSpritePropFlags, 0}, &T::label_).Named("Libelle"),
      P::Small({kSprBoolBreaker, kVSmall, kSpritePropFlags, 0}, &T::breaker_, 0, 1)
          .Named("Breaker"),
      P::Small({kSprBoolValve, kVSmall, kSpritePropFlags, 0}, &T::valve_, 0, 1).Named("Valve"),
      P::Small({kSprBoolLedTrue, kVSmall, kSpritePropFlags, 0}, &T::led_true_, 0, 11)
          .Named("LEDTrue"),
      P::Small({kSprBoolLedFalse, kVSmall, kSpritePropFlags, 0}, &T::led_false_, 0, 11)
          .Named("LEDFalse"),
      // The pictures are declared by hand; the status, the mode and the kind are the rows of
      // the subclasses, named here for every Boolean sprite.
      P::Declared(PropByHand(kSprBoolIconFalse)).Named("IconFalse"),
      P::Declared(PropByHand(kSprBoolIconTrue)).Named("IconTrue"),
      P::Declared(PropByHand(kSprBoolManual)).Named("Manual"),
      P::Declared(PropByHand(kSprBoolMode)).Named("Mode"),
      P::Declared(PropByHand(kSprBoolKind)).Named("Kind"),
  };
  // Static storage lets the function hand out a reference, and all sprites of the class share the
  // one table.
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteBool::GetProperty(int32_t index, TVODRecord& rec) {
  // The result has two levels: whether the table knows the index, and what it answered. A false
  // answer from the table is final, and TNodSprite is asked only when the table did not serve the
  // index.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpriteBool::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

// Custom and LED settle the picture in their own case. Breaker and valve do so only when their
// variant is 1, and otherwise fall to the kStyles pair: style 7 shows kSpriteFlapValveOn for true
// with valve_ 1, but kSpriteBallValveOn with valve_ 0.
uint32_t TNodSpriteBool::StatePicture(bool value) const {
  switch (style_) {
    case kStyleCustom:
      return LibraryPicture(PropertyNode(value ? kSprBoolIconTrue : kSprBoolIconFalse));
    case kStyleBreaker:
      if (breaker_ == 1) return value ? kSpriteBreakerOnOffOn : kSpriteBreakerOnOffOff;
      break;
    case kStyleLed:
      // The modulo keeps the index within the twelve pictures. With the default fields, true reads
      // 5 and gives kSpriteLed5, while false reads 1 and gives kSpriteLed1.
      return kLeds[size_t(value ? led_true_ : led_false_) % kLeds.size()];
    case kStyleValve:
      if (valve_ == 1) return value ? kSpriteFlapValveOn : kSpriteFlapValveOff;
      break;
    default:
      break;
  }
  // A style outside 0 to 14 falls back to the checkbox pair, so the array is never indexed out of
  // range.
  const TStatePictures& pair = style_ >= 0 && size_t(style_) < kStyles.size() ? kStyles[size_t(style_)]
                                                                              : kStyles[0];
  return value ? pair.True : pair.False;
}

void TNodSpriteBool::ShowDigital(THTMLBuffer& page, bool value, std::string_view false_text,
                                 std::string_view true_text, bool forced) {
  (void)forced;
  SpriteShowDigital(page, *this, value, false_text, true_text);
}

// With own_label false the caller must already have opened the label row, since the row is closed
// here in both cases. The rows after the style select follow the stored style_, so only the
// settings that style uses are offered.
void TNodSpriteBool::StyleRows(THTMLBuffer& page, bool own_label) {
  if (own_label) page.BeginLabelRow(kSprBooleanValue, 0);
  // The -1 is the value of the first caption, which makes kSprPersonalize the custom style, the
  // checkbox 0 and the fan 14.
  Select(
      page, kSprBoolStyle, -1,
      {kSprPersonalize, kSprCapBoolCheckbox, kSprCapBoolSwitch, kSprCapBoolSwitch,
       kSprCapBoolBreaker, kSprCapBoolLed, kSprCapBoolEngine, kSprCapBoolPump, kSprCapBoolValve, kSprCapBoolBlower,
       kSprCapBoolBurner, kSprCapBoolFlowController, kSprCapBoolFilter, kSprCapBoolFloat,
       kSprCapBoolShutter, kSprCapBoolFan});
  page.EndLabelRow();
  switch (style_) {
    case kStyleCustom:
      HtmlFilteredPickerRow(page, kSprFalseIcon, kSprBoolIconFalse);
      HtmlFilteredPickerRow(page, kSprTrueIcon, kSprBoolIconTrue);
      break;
    case kStyleBreaker:
      SelectRow(page, kSprBreakerStyle, kSprBoolBreaker, 0,
                {kSprCapBreakerFalseTrue, kSprCapBreakerOffOn});
      break;
    case kStyleLed: {
      const std::initializer_list<std::string_view> colours = {
          kSprCapLedOffBlue,   kSprCapLedOffGreen,   kSprCapLedOffOrange,   kSprCapLedOffRed,
          kSprCapLedLitBlue,   kSprCapLedLitGreen,   kSprCapLedLitOrange,   kSprCapLedLitRed,
          kSprCapLedFlashBlue, kSprCapLedFlashGreen, kSprCapLedFlashOrange, kSprCapLedFlashRed};
      SelectRow(page, kSprTrueColour, kSprBoolLedTrue, 0, colours);
      SelectRow(page, kSprFalseColour, kSprBoolLedFalse, 0, colours);
      break;
    }
    case kStyleValve:
      SelectRow(page, kSprValveStyle, kSprBoolValve, 0, {kSprCapValveBall, kSprCapValveFlap});
      break;
    default:
      break;
  }
  PropRow(page, kSprStatusName, kSprBoolLabel);
}

void TNodSpriteBool::HtmlSettings(THTMLBuffer& page) {
  StyleRows(page, true);
}

// ---- TNodSpriteVBool ----------------------------------------------------------------------

void TNodSpriteVBool::Action(int action) {
  TNodSpriteBool::Action(action);
  // The parent has already declared its own properties by now. Props() is static and hidden per
  // class, so this call adds just the Manual and Mode rows.
  if (action == kActCreate) Props().Declare(*this);
}

const TPropTable<TNodSpriteVBool>& TNodSpriteVBool::Props() {
  using P = TProps<TNodSpriteVBool>;
  using T = TNodSpriteVBool;
  using namespace virtual_prop_classes;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kSprBoolManual, kVBool, kSpritePropFlags, 0}, &T::manual_),
      P::Bool({kSprBoolMode, kVBool, kSpritePropFlags, 0}, &T::mode_),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteVBool::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSpriteBool::GetProperty(index, rec);
}

bool TNodSpriteVBool::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSpriteBool::SetProperty(index, rec);
}

void TNodSpriteVBool::ShowDigital(THTMLBuffer& page, bool value, std::string_view false_text,
                                  std::string_view true_text, bool forced) {
  // A forced resource holds the state it was forced to.
  const uint8_t forcing =
      !forced ? kSpriteForcingAuto : value ? kSpriteForcingTrue : kSpriteForcingFalse;
  SpriteShowDigitalRess(page, *this, value, false_text, true_text, forcing);
}

void TNodSpriteVBool::HtmlSettings(THTMLBuffer& page) {
  PropRow(page, kSprResourceStatus, kSprBoolManual);
  // The wording choice matters only when the mode cell is drawn, so it is offered only while
  // Manual is on.
  if (manual_)
    SelectRow(page, kSprWorkingMode, kSprBoolMode, 0, {kSprStoppedRunning, kSprNormalFault});
  StyleRows(page, true);
}

// ---- TNodSpriteIEBool -----------------------------------------------------------------------

void TNodSpriteIEBool::Action(int action) {
  TNodSpriteBool::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

const TPropTable<TNodSpriteIEBool>& TNodSpriteIEBool::Props() {
  using P = TProps<TNodSpriteIEBool>;
  using T = TNodSpriteIEBool;
  using namespace virtual_prop_classes;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kSprBoolManual, kVBool, kSpritePropFlags, 0}, &T::manual_),
      P::Bool({kSprBoolMode, kVBool, kSpritePropFlags, 0}, &T::mode_),
      P::Small({kSprBoolKind, kVSmall, kSpritePropFlags, 0}, &T::kind_, 0, 3).Then(&T::KeepKind),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteIEBool::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSpriteBool::GetProperty(index, rec);
}

bool TNodSpriteIEBool::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSpriteBool::SetProperty(index, rec);
}

void TNodSpriteIEBool::KeepKind() { kind_ = SpriteIEKindAllowed(kind_, ie_kind_); }

// The point's kind must be stored before KeepKind, which reads it. The correction overwrites
// kind_: a sprite at output (3) set to export only drops to export (1), and stays there if the
// point later becomes two-way.
void TNodSpriteIEBool::SetIEKind(uint8_t kind) {
  ie_kind_ = kind;
  KeepKind();
}

void TNodSpriteIEBool::HtmlSettings(THTMLBuffer& page) {
  // This call leaves a label row open, captioned with the chosen value. StyleRows gets false so
  // that it puts the style select in that row and closes it; the two calls must stay together and
  // in this order.
  SpriteIEKindRows(page, *this, kSprBoolKind, ie_kind_, kind_, kSprBoolManual, manual_,
                   kSprBoolMode);
  StyleRows(page, false);
}

// ---- show routines ----------------------------------------------------------------------------

void SpriteDigitalPicture(THTMLBuffer& page, TNodSpriteBool& sprite, bool value,
                          std::string_view false_text, std::string_view true_text) {
  // Without a picture no cell is added at all, so a custom style with no icon chosen can still
  // show its label alone.
  if (const uint32_t picture = sprite.StatePicture(value))
    sprite.ImageHintCell(page, picture, value ? true_text : false_text);
}

namespace {

void StateCells(THTMLBuffer& page, TNodSpriteBool& sprite, bool value, std::string_view false_text,
                std::string_view true_text) {
  SpriteDigitalPicture(page, sprite, value, false_text, true_text);
  if (sprite.WithLabel()) sprite.LabelCell(page, value ? true_text : false_text);
}

}  // namespace

void SpriteShowDigital(THTMLBuffer& page, TNodSpriteBool& sprite, bool value,
                       std::string_view false_text, std::string_view true_text) {
  sprite.BeginRow(page);
  StateCells(page, sprite, value, false_text, true_text);
  sprite.EndRow(page);
}

void SpriteShowDigitalRess(THTMLBuffer& page, TNodSpriteVBool& sprite, bool value,
                           std::string_view false_text, std::string_view true_text,
                           uint8_t forcing) {
  sprite.BeginRow(page);
  // The mode cell comes before the state cells, and FaultWording picks between the stopped/running
  // and normal/fault wordings.
  if (sprite.Manual()) sprite.DigitalModeCell(page, forcing, sprite.FaultWording(), {});
  StateCells(page, sprite, value, false_text, true_text);
  sprite.EndRow(page);
}

void SpriteShowDigitalIE(THTMLBuffer& page, TNodSpriteIEBool& sprite, bool input, bool exported,
                         bool imported, bool output, std::string_view false_text,
                         std::string_view true_text, uint8_t forcing) {
  const int8_t kind = sprite.Kind();
  // The order must match the kSprIE constants, because the kind is used as the index: kind 1 shows
  // exported, kind 2 imported. The mask with 3 keeps the index within the four entries.
  const bool values[] = {input, exported, imported, output};
  sprite.BeginRow(page);
  // Only the export and output values can carry a mode cell. For input and import the Manual
  // setting is ignored, even if it was left on from an earlier choice.
  if ((kind == kSprIEExport || kind == kSprIEOutput) && sprite.Manual()) {
    const std::string_view prefix =
        GetLangText(kind == kSprIEExport ? kTxtSpriteExport : kTxtSpriteOutput);
    sprite.DigitalModeCell(page, forcing, sprite.FaultWording(), prefix);
  }
  StateCells(page, sprite, values[kind & 3], false_text, true_text);
  sprite.EndRow(page);
}

void SpriteIEKindRows(THTMLBuffer& page, TNodSprite& sprite, int32_t index, uint8_t point_kind,
                      int8_t shown, int32_t status_index, bool manual, int32_t mode_index) {
  // Both ways: all four; import only: import and output; export only:
  // input and export.
  const bool import_only = point_kind == kSprIEImportOnly;
  const bool export_only = point_kind == kSprIEExportOnly;
  // The position in the list is the value stored, so captions that do not apply are blanked, not
  // removed; import must stay at 2 and output at 3.
  sprite.SelectRow(page, kSprValueToDisplay, index, 0,
                   {import_only ? std::string_view() : std::string_view(kSprInputCaption),
                    import_only ? std::string_view() : std::string_view(kSprExportCaption),
                    export_only ? std::string_view() : std::string_view(kSprImport),
                    export_only ? std::string_view() : std::string_view(kSprOutputCaption)});
  std::string_view label = kSprInputValue;
  if (shown == kSprIEExport || shown == kSprIEOutput) {
    sprite.PropRow(page, kSprValueStatus, status_index);
    // A mode_index of 0 means the sprite has no wording property, and the select is left out.
    if (manual && mode_index != 0)
      sprite.SelectRow(page, kSprWorkingMode, mode_index, 0, {kSprStoppedRunning, kSprNormalFault});
    label = shown == kSprIEExport ? kSprExportValue : kSprOutputValue;
  } else if (shown == kSprIEImport) {
    label = kSprImportValue;
  }
  // The row is left open on purpose: the caller adds its own controls to it and must close it.
  page.BeginLabelRow(label, 0);
}
