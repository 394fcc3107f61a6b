// The room sensors' pages: thresholds in the witness section, forcing and
// limits on the status section, the wheel and fan blocks of 106 and 107,
// the coefficient on "Parameters" and the status template on "Status
// Format". Every change is a tokened POST asking the one access check; the
// settings need level 3.
#include <string>

#include "fieldbus/sensors/room_sensor.h"
#include "fieldbus/sensors/sensor_texts.h"
#include "kernel/lib/dictionary.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Section numbers do double duty here: HtmlPageSection compares them with page.Section(), and
// HandleFormAction gets the same numbers back as its argument. A block moved to another section
// therefore needs both places changed.
constexpr int32_t kRoomSectionStatus = 10;
constexpr int32_t kRoomSectionParameters = 38;
constexpr int32_t kSectionFormat = 39;
constexpr int32_t kRoomLabelWidth = 300;

// InitBlock writes these codes into its buttons and HandleFormAction receives them as code. They
// must stay distinct across the models, because 107 passes every code on to 106.
enum : uint8_t {
  kActionShiftForce = 25,
  kActionShiftInit = 26,
  kActionFanForce = 27,
  kActionFanInit = 28,
};

// The literal is split after \xB0 because a hex escape takes every hex digit that follows, and the
// C would be read as one of them.
std::string Unit(uint32_t id) { return Lang(id) + " (\xB0" "C)"; }

// Builds one entry of a choice list, with "#" marking the current one: RoomChoice(1, "OK", 1)
// gives "#1=OK", and with current 0 it gives "1=OK". Callers join the entries with "|".
std::string RoomChoice(int value, const std::string& caption, int current) {
  return (value == current ? "#" : "") + std::to_string(value) + "=" + caption;
}

// Toggle(true) gives "0=---|#1=OK", Toggle(false) gives "#0=---|1=OK".
std::string Toggle(bool on) { return RoomChoice(0, "---", on ? 1 : 0) + "|" + RoomChoice(1, "OK", on ? 1 : 0); }

bool InputLinked(TNod* pin) {
  auto* in = NodCast<TNodPropIOIn>(pin);
  return in != nullptr && in->IsLinked();
}

// A null pin or a failed read yields 0, which is also a real position: the wheel's centre, or
// "Auto." for the fan.
int32_t InputLong(TNod* pin) {
  TVODRecord rec;
  return pin != nullptr && pin->GetValue(rec) ? ValueAsLong(rec) : 0;
}

// The wheel or fan block of section 10: the input's value, or a select of
// it, and the freeze and initialise buttons.
void InitBlock(TRessPage& page, TNod* value_pin, TNod* init_pin, bool forced, int first, int last,
               std::string (*caption)(int), int force_action, int init_action) {
  THTMLBuffer& html = page.Html;
  const int32_t current = InputLong(value_pin);
  // The select appears only if the page is editable and the input is present, not linked and not
  // frozen. Otherwise the position is shown as plain text.
  if (page.Editable() && !InputLinked(value_pin) && !forced && value_pin != nullptr) {
    std::string choices;
    // Runs from last down to first, so the highest position heads the list. For the wheel at 0 the
    // result is "2=2|1=1|#0=0|-1=-1|-2=-2". A value outside first..last marks no entry.
    for (int v = last; v >= first; --v) choices += (choices.empty() ? "" : "|") + RoomChoice(v, caption(v), current);
    html.BeginLabelRow(Lang(kTextPelmoInitPosition), 0);
    html.WriteNodChoiceSelect(choices, 170, value_pin);
    html.EndLabelRow();
  } else {
    html.WriteTextRowId(kTextPelmoInitPosition, caption(current));
  }
  // Freezing is written into the init input itself, so the buttons are left out when a link drives
  // that input.
  if (!page.Editable() || InputLinked(init_pin)) return;
  // Release and freeze post the same force_action, since the handler toggles. Initialise is
  // offered only while nothing is frozen.
  if (forced) {
    html.WriteButtonRow({}, Lang(kTextPelmoFree), 150, force_action);
  } else {
    html.WriteTwoButtonRow({}, 150, force_action, Lang(kTextPelmoFreeze), init_action,
                           Lang(kTextPelmoInitButton));
  }
}

// InitBlock takes a plain function pointer to int, and std::to_string is overloaded, hence this
// wrapper. It prints any value as it is, whereas FanCaption clamps to -1..3 through FanText.
std::string ShiftCaption(int v) { return std::to_string(v); }
std::string FanCaption(int v) { return TNodRessPelmo107::FanText(v); }

}  // namespace

void TNodRessPelmo100::HtmlPageTabs(TRessPage& page) {
  TNodRessPelmoBasic::HtmlPageTabs(page);
  // Leaving out the tab does not close the section, so HtmlPageSection asks Installer() again
  // before it writes the template rows.
  if (page.Installer()) page.Html.WriteTabId(kTextPelmoStatusFormat, this, kSectionFormat, 0, {});
}

void TNodRessPelmo100::HtmlWitnessSection(TRessPage& page, bool editable) {
  THTMLBuffer& html = page.Html;
  // The property rows below give only a number; PageNode tells the buffer whose property it is, so
  // it has to be set before the first of them.
  html.PageNode = this;
  html.BeginFormTable(kRoomLabelWidth, 0);
  html.WritePropInputRow(Unit(kTextPelmoMinThreshold), kRoomPropWMin, 80);
  html.WritePropInputRow(Unit(kTextPelmoMaximum), kRoomPropWMax, 80);
  html.WritePropInputRow(Unit(kTextPelmoHysteresis), kRoomPropWHysteresis, 80);
  html.EndTable();
  TNodRessPelmoBasic::HtmlWitnessSection(page, editable);
}

void TNodRessPelmo100::HtmlEventSection(TRessPage& page, bool editable) {
  TNodRessPelmoBasic::HtmlEventSection(page, editable);
}

void TNodRessPelmo100::HtmlPageSection(TRessPage& page) {
  TNodRessPelmoBasic::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  // Set again after the base call, so that the rows below refer to this node whatever the base
  // section left there.
  html.PageNode = this;
  if (page.Section() == kRoomSectionStatus) {
    html.BeginFormTable(kRoomLabelWidth, 0);
    html.WriteSectionRowId(kTextPelmoOperation);
    html.WritePropChoiceRow(Lang(kTextPelmoManual), kRoomPropManual,
                            RoomChoice(0, "---", manual_) + "|" + RoomChoice(1, Lang(kTextPelmoManual), manual_), 120);
    html.WritePropInputRow(Unit(kTextPelmoManual), kRoomPropManualVal, 80);
    // The limits are fixed text, not inputs. They state the same 0 to 40 range to which the
    // shifted set-point is held.
    html.WriteTextRow(Unit(kTextPelmoLimits), "0");
    html.WriteTextRow(Unit(kTextPelmoMaximum), "40");
    html.EndTable();
  } else if (page.Section() == kSectionFormat && page.Installer()) {
    html.BeginFormTable(kRoomLabelWidth, 0);
    html.WriteSectionRowId(kTextPelmoStatusFormat);
    // Number 51 is also held by the SetPoint pin in 106 and 107. The row shows the template only
    // because GetProperty(51) answers with it.
    html.WritePropInputRow(Lang(kTextPelmoStatusInput), kRoomPropKeyStrEtat, 100);
    html.WriteSectionRowId(kTextPelmoTags);
    html.WriteTextRow("^1", Lang(kTextPelmoTagUnconnected));
    html.WriteTextRow("^2", Lang(kTextPelmoTagTemp));
    // The comparisons use >= because each model keeps its predecessor's tags: 106 lists ^1 to ^3,
    // 107 lists ^1 to ^4.
    if (Model() >= 106) html.WriteTextRow("^3", Lang(kTextPelmoTagShift));
    if (Model() >= 107) html.WriteTextRow("^4", Lang(kTextPelmoTagFan));
    html.EndTable();
  }
}

bool TNodRessPelmo100::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  return TNodRessPelmoBasic::HandleFormAction(page, argument, code);
}

void TNodRessPelmo106::HtmlEventSection(TRessPage& page, bool editable) {
  TNodRessPelmo105::HtmlEventSection(page, editable);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.BeginFormTable(kRoomLabelWidth, 0);
  html.WriteSectionRowId(kTextPelmoOtherEvents);
  html.WritePropChoiceRow(Lang(kTextPelmoEvShiftInit), kRoomPropShiftInitEv, Toggle(shift_init_ev_), 80);
  html.EndTable();
}

void TNodRessPelmo106::HtmlPageSection(TRessPage& page) {
  TNodRessPelmo105::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (page.Section() == kRoomSectionStatus) {
    html.BeginFormTable(kRoomLabelWidth, 0);
    html.WriteSectionRowId(kTextPelmoShiftTitle);
    html.WriteTextRow(Unit(kTextPelmoCoef), Degrees(coef_).substr(0, Degrees(coef_).size() - 3));
    // Pins are fetched by name, as numbers are not unique in these models. The range -2 to 2 is
    // that of the wheel, which the request sends as 0 to 4.
    InitBlock(page, Pin("ShiftValue"), Pin("ShiftInit"), shift_forced_, -2, 2, ShiftCaption,
              kActionShiftForce, kActionShiftInit);
    // Section 10 only displays the coefficient; it is edited here, by an installer.
    html.EndTable();
  } else if (page.Section() == kRoomSectionParameters && page.Installer()) {
    html.BeginFormTable(kRoomLabelWidth, 0);
    html.WriteSectionRowId(kTextPelmoShiftTitle);
    html.WritePropInputRow(Unit(kTextPelmoCoef), kRoomPropCoef, 80);
    html.EndTable();
  }
}

// The access check has to come first, because ToggleShiftForced and RequestShiftInit receive no
// page and cannot ask for themselves. Whatever the code, the call then goes on to the predecessor,
// which supplies the result.
bool TNodRessPelmo106::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if ((argument == kRoomSectionStatus || argument == kRoomSectionParameters) &&
      page.MayPostSetting(*this, 3)) {
    if (code == kActionShiftForce) ToggleShiftForced();
    if (code == kActionShiftInit) RequestShiftInit();
  }
  return TNodRessPelmo105::HandleFormAction(page, argument, code);
}

void TNodRessPelmo107::HtmlEventSection(TRessPage& page, bool editable) {
  TNodRessPelmo106::HtmlEventSection(page, editable);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.BeginFormTable(kRoomLabelWidth, 0);
  // No section title is written here: the row follows the "other events" block that 106 has just
  // written.
  html.WritePropChoiceRow(Lang(kTextPelmoEvFanInit), kRoomPropFanInitEv, Toggle(fan_init_ev_), 80);
  html.EndTable();
}

void TNodRessPelmo107::HtmlPageSection(TRessPage& page) {
  TNodRessPelmo106::HtmlPageSection(page);
  // The fan adds nothing to the other sections; 106 and the base have already written those.
  if (page.Section() != kRoomSectionStatus) return;
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.BeginFormTable(kRoomLabelWidth, 0);
  html.WriteSectionRowId(kTextPelmoFanTitle);
  // Fan positions run from -1 (stop) through 0 (automatic) to speed 3, so the select lists speed 3
  // first and stop last.
  InitBlock(page, Pin("FanValue"), Pin("FanInit"), fan_forced_, -1, 3, FanCaption, kActionFanForce,
            kActionFanInit);
  html.EndTable();
}

bool TNodRessPelmo107::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if ((argument == kRoomSectionStatus || argument == kRoomSectionParameters) &&
      page.MayPostSetting(*this, 3)) {
    // Codes 25 and 26 match nothing here and reach 106 through the final call.
    if (code == kActionFanForce) ToggleFanForced();
    if (code == kActionFanInit) RequestFanInit();
  }
  return TNodRessPelmo106::HandleFormAction(page, argument, code);
}
