/*
 * Draws the degree-day counter and the thermal energy integrator as rows of picture, caption and
 * value cells, and offers the settings that choose which cells appear. Both sprites keep their
 * settings as properties in a static table: creation declares them, and name, read and write
 * requests try the table before the base class. HtmlSettings edits those settings, and Refresh
 * reads them to decide what to draw from the measurements passed in by its caller. The
 * measurements are not kept, so each Refresh needs the full set again.
 */
#include "energy/heat/heat_sprites.h"

#include <algorithm>

#include "energy/heat/heat_integrator.h"
#include "energy/heat/heat_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodSpriteHVACDJU, TNodSprite)
BRIXY_NOD_CLASS_DEFINE(TNodSpriteHVACIET, TNodSprite)

namespace {

constexpr uint32_t kTextEnergyConsumed = 144201;
constexpr uint32_t kTextTemperatures = 144301;
constexpr uint32_t kTextOutAndIn = 144401;
constexpr uint32_t kTextNoOption = 98876;
constexpr uint32_t kTextRepresentation = 5312;
constexpr uint32_t kTextIcon = 101516;
constexpr uint32_t kTextBackColour = 101199;
constexpr uint32_t kTextTextColour = 101235;
constexpr uint32_t kTextIntegers = 29322;
constexpr uint32_t kTextDecimals = 96652;

// Pictures of the lines.
constexpr uint32_t kPicThermometer = 3527799;
constexpr uint32_t kPicDegreeDays = 4141412;
constexpr uint32_t kPicEnergy = 3528717;
constexpr uint32_t kPicCounter = 3519278;
constexpr uint32_t kPicFlow = 3523479;

// The two sprites' indexes overlap from 2 on, which does no harm because each class looks them up
// in its own table.
enum : int32_t {
  kDJUSprOutdoor = 2,
  kDJUSprValue = 3,
  kDJUSprOldValue = 4,
  kDJUSprTotal = 5,
  kIETSprCount = 2,
  kIETSprKind = 3,
  kIETSprBackColor = 4,
  kIETSprTextColor = 5,
  kIETSprInteger = 6,
  kIETSprDecimal = 7,
  kIETSprEnergy = 8,
  kIETSprTemp = 9,
  kIETSprFlow = 10,
  kIETSprUnit = 11,
};

constexpr uint8_t kFlags = kPropFlagsStored;

// Takes a caption already translated, not a text ID. The literal is split so that the C is not
// read as a digit of the hexadecimal escape.
std::string Celsius(std::string_view label) { return std::string(label) + " (\xB0" "C)"; }

}  // namespace

// ---- the degree-day counter's sprite -----------------------------------------

const TPropTable<TNodSpriteHVACDJU>& TNodSpriteHVACDJU::Props() {
  using T = TNodSpriteHVACDJU;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // The rows are static because the table built from them is static too and outlives the call.
  static constexpr P::Row kRows[] = {
      P::Bool({kDJUSprOutdoor, kVBool, kFlags, 0}, &T::outdoor_).Named("OutDoorTemp"),
      P::Bool({kDJUSprValue, kVBool, kFlags, 0}, &T::value_).Named("Value"),
      P::Bool({kDJUSprOldValue, kVBool, kFlags, 0}, &T::old_value_).Named("OldValue"),
      P::Bool({kDJUSprTotal, kVBool, kFlags, 0}, &T::total_).Named("Total"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodSpriteHVACDJU::Action(int action) {
  TNodSprite::Action(action);
  // The properties are declared once, at creation, after the base class has handled the action.
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodSpriteHVACDJU::PropertyName(int32_t index) const {
  // An empty name means that the index is not in this table, so the base class is asked.
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

bool TNodSpriteHVACDJU::GetProperty(int32_t index, TVODRecord& rec) {
  // The result has two layers: whether the table has the index at all, and whether the read
  // succeeded. A failed read of a known index is returned as false and does not fall through to
  // the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpriteHVACDJU::SetProperty(int32_t index, const TVODRecord& rec) {
  // As with reading, a write the table handles but refuses returns false without trying the base
  // class.
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

void TNodSpriteHVACDJU::HtmlSettings(THTMLBuffer& page) {
  page.WritePropRowId(kHeatTextOutdoor, kDJUSprOutdoor);
  page.WritePropRowId(kHeatTextCurrent, kDJUSprValue);
  page.WritePropRowId(kHeatTextYesterday, kDJUSprOldValue);
  page.WritePropRowId(kHeatTextTotaliser, kDJUSprTotal);
}

// Cells appear in a fixed order, each under its own setting; with all four off the row is begun
// and ended with nothing between. The temperature and the two daily values take one decimal, the
// totaliser none.
void TNodSpriteHVACDJU::Refresh(THTMLBuffer& page, double outdoor, double value,
                                double old_value, double total) {
  const std::string dju = Lang(kHeatTextDJU);
  // Puts the unit in parentheses after the caption; the unit's text is fetched once above and
  // shared by the captions and the values.
  const auto in_dju = [&](uint32_t id) { return Lang(id) + " (" + dju + ")"; };
  BeginRow(page);
  if (outdoor_)
    ImageHintLabelCells(page, kPicThermometer, Celsius(Lang(kHeatTextOutdoor)),
                        FloatToTextDec(1, outdoor) + "\xB0" "C");
  if (value_)
    ImageHintLabelCells(page, kPicDegreeDays, in_dju(kHeatTextCurrent),
                        FloatToTextDec(1, value) + " " + dju);
  if (old_value_)
    ImageHintLabelCells(page, kPicDegreeDays, in_dju(kHeatTextYesterday),
                        FloatToTextDec(1, old_value) + " " + dju);
  if (total_)
    ImageHintLabelCells(page, kPicCounter, in_dju(kHeatTextTotaliser),
                        FloatToTextDec(0, total) + " " + dju);
  EndRow(page);
}

// ---- the thermal energy integrator's sprite ------------------------------------

const TPropTable<TNodSpriteHVACIET>& TNodSpriteHVACIET::Props() {
  using T = TNodSpriteHVACIET;
  using P = TProps<T>;
  using namespace virtual_prop_classes;
  // Count, Temp and Unit are limited to 0..2, matching the three options that each select offers
  // in HtmlSettings. Decimal has no member behind it: its value lives in a child node of its own
  // class, which is why Refresh reads it through the node.
  static constexpr P::Row kRows[] = {
      P::Small({kIETSprCount, kVSmall, kFlags, 0}, &T::count_, 0, 2).Named("Count"),
      P::Bool({kIETSprKind, kVBool, kFlags, 0}, &T::kind_).Named("Kind"),
      P::Text({kIETSprBackColor, kVString, kFlags, 0}, &T::back_colour_, 255).Named("BackColor"),
      P::Text({kIETSprTextColor, kVString, kFlags, 0}, &T::text_colour_, 255).Named("TextColor"),
      P::Small({kIETSprInteger, kVSmall, kFlags, 0}, &T::integer_).Named("Integer"),
      P::Declared({kIETSprDecimal, &TNodPropDecimalCount::StaticClass, kFlags, 0})
          .Named("Decimal"),
      P::Bool({kIETSprEnergy, kVBool, kFlags, 0}, &T::energy_).Named("Energy"),
      P::Small({kIETSprTemp, kVSmall, kFlags, 0}, &T::temp_, 0, 2).Named("Temp"),
      P::Bool({kIETSprFlow, kVBool, kFlags, 0}, &T::flow_).Named("Flow"),
      P::Small({kIETSprUnit, kVSmall, kFlags, 0}, &T::unit_, 0, 2).Named("Unit"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodSpriteHVACIET::Action(int action) {
  TNodSprite::Action(action);
  if (action != kActCreate) return;
  // Declare must come before the lookup below, because the Decimal node does not exist until it
  // has run.
  Props().Declare(*this);
  // One decimal by default.
  if (TNod* decimals = PropertyNode(kIETSprDecimal)) decimals->SetLong(1);
}

TNodName TNodSpriteHVACIET::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

bool TNodSpriteHVACIET::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpriteHVACIET::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

void TNodSpriteHVACIET::HtmlSettings(THTMLBuffer& page) {
  // Writes one select for a property, numbering the options from 0 in caption order, so the order
  // of the captions is the meaning of the stored number. A property without a node gets no select.
  const auto select = [&](int32_t index, int current,
                          std::initializer_list<std::string> captions) {
    TNod* node = PropertyNode(index);
    if (node == nullptr) return;
    page.BeginSelect(1, 0, !page.CanEdit, {}, true, node->FullPath());
    int v = 0;
    for (const std::string& caption : captions) {
      page.WriteOption(IntToText(v), caption, {}, v == current);
      ++v;
    }
    page.EndSelect();
  };
  page.BeginFieldsRow(Lang(kTextEnergyConsumed), 0);
  page.WriteMarkup("<td>");
  select(kIETSprCount, count_,
         {Lang(kTextNoOption), Lang(kHeatTextTotalEnergy), Lang(kHeatTextCountEnergy)});
  page.WriteMarkup("</td>");
  // How the energy is represented matters only once a totaliser or counter has been chosen, so
  // with Count at 0 the choice is left out.
  if (count_ != 0) {
    page.WriteMarkup("<td>");
    page.WriteLabel("   " + Lang(kTextRepresentation) + " ", true, false);
    page.WriteMarkup("</td><td>");
    // Kind is a boolean shown as a two-way choice: false is the icon with its caption, true the
    // digit display.
    select(kIETSprKind, kind_ ? 1 : 0, {Lang(kTextIcon), Lang(kHeatTextCounter)});
    page.WriteMarkup("</td>");
  }
  page.EndFieldsRow();
  // Both settings are tested because Kind keeps its value when Count goes back to 0. The colours
  // and digit counts apply to the digit display alone.
  if (count_ != 0 && kind_) {
    page.WriteColorPickerId(kIETSprBackColor, kTextBackColour, true, false, 0, true);
    page.WriteColorPickerId(kIETSprTextColor, kTextTextColour, false, true, 0, true);
    page.BeginFieldsRowId(kTextIntegers, 0);
    page.WritePropFieldId(0, kIETSprInteger, page.CanEdit, false);
    page.WritePropFieldId(kTextDecimals, kIETSprDecimal, page.CanEdit, true);
  }
  page.WritePropRowId(kHeatTextEnergy, kIETSprEnergy);
  page.BeginLabelRow(Lang(kHeatTextUnit), 0);
  select(kIETSprUnit, unit_, {"Wh", "kWh", "MWh"});
  page.EndLabelRow();
  page.BeginLabelRow(Lang(kTextTemperatures), 0);
  select(kIETSprTemp, temp_, {Lang(kTextNoOption), Lang(kTextOutAndIn), Lang(kHeatTextDelta)});
  page.EndLabelRow();
  page.WritePropRowId(kHeatTextFlow, kIETSprFlow);
}

// Energies arrive in raw Wh and are divided by the divisor of the sprite's own Unit setting, which
// is separate from the integrator's. With kWh chosen, a total of 12345678 becomes 12345.678 and
// the icon form shows 12345.7 kWh. Temperatures and flow are shown as passed in.
void TNodSpriteHVACIET::Refresh(THTMLBuffer& page, double delta, double flow, double temp_out,
                                double temp_in, double power, double total, double count) {
  // The unit indexes two arrays of three entries, so it is clamped before either is read.
  const int u = std::clamp<int>(unit_, 0, 2);
  const std::string unit(kIETUnitTexts[u]);
  const double q = kIETUnitDivisors[u];
  BeginRow(page);
  // 1 shows the totaliser, 2 the counter that can be cleared; any other value shows neither.
  if (count_ == 1 || count_ == 2) {
    const double v = (count_ == 1 ? total : count) / q;
    if (kind_) {
      // One decimal is used if the node is missing, the same as the default set at creation. The
      // clamp then keeps a stored number within 0..8 before it reaches the formatter.
      int decimals = PropertyNode(kIETSprDecimal) != nullptr ? ChildSmall(kIETSprDecimal) : 1;
      decimals = std::clamp(decimals, 0, 8);
      CharDisplay(page, FloatToTextWidth(integer_, decimals, v), back_colour_, text_colour_, true,
                  true);
      LabelCell(page, unit);
    } else {
      // The icon form always has one decimal; the digit settings are not used here.
      const uint32_t label = count_ == 1 ? kHeatTextTotalEnergy : kHeatTextCountEnergy;
      ImageHintLabelCells(page, kPicCounter, Lang(label) + " (" + unit + ")",
                          FloatToTextDec(1, v) + " " + unit);
    }
  }
  if (energy_)
    ImageHintLabelCells(page, kPicEnergy, Lang(kHeatTextEnergy) + " (" + unit + ")",
                        FloatToTextDec(1, power / q) + " " + unit);
  // 1 gives two cells, supply then return, and 2 a single cell with the difference; 0 gives no
  // temperature at all.
  if (temp_ == 1) {
    ImageHintLabelCells(page, kPicThermometer, Celsius(Lang(kHeatTextSupply)),
                        FloatToTextDec(1, temp_out) + "\xB0" "C");
    ImageHintLabelCells(page, kPicThermometer, Celsius(Lang(kHeatTextReturn)),
                        FloatToTextDec(1, temp_in) + "\xB0" "C");
  } else if (temp_ == 2) {
    ImageHintLabelCells(page, kPicThermometer, Celsius(Lang(kHeatTextDelta)),
                        FloatToTextTrim(delta) + "\xB0" "C");
  }
  if (flow_)
    ImageHintLabelCells(page, kPicFlow, Lang(kHeatTextFlow) + " (L/h)",
                        FloatToTextTrim(flow) + " L/h");
  EndRow(page);
}
