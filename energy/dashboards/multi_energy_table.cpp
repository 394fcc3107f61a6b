/*
 * Lets an installer choose in the structure editor which energies the table records, and turns
 * each choice into fields of the working copy. ReadWorkingCopy derives the three choices from the
 * names of the fields present, HtmlExtraSettings shows them, and HandleExtraPost compares posted
 * values with them and calls the setter for what differs. The setters edit the working copy and
 * raise changed_, which stays up until the block is shown again. The field names are the source of
 * the choices; the members only mirror them.
 */
#include "energy/dashboards/multi_energy_table.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "services/codes/vum_code.h"
#include "services/records/field_editor.h"
#include "tree/users/user_levels.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

BRIXY_NOD_CLASS_DEFINE(TNodVCA_TDB_ME, TNodVCADashboard_)

namespace {

constexpr uint32_t kTextFlowStructure = 134396;
constexpr uint32_t kPicFlowStructure = 3539164;
constexpr uint32_t kTextEnergiesWanted = 414171;
constexpr uint32_t kTextWater = 1873;
constexpr uint32_t kTextGas = 2006;
constexpr uint32_t kTextElectricity = 1931;
constexpr uint32_t kTextNone = 2285;
constexpr uint32_t kTextStandard = 414359;
constexpr uint32_t kTextPeakHours = 414390;
constexpr uint32_t kTextElecOnPeak = 414517;
constexpr uint32_t kTextElecOffPeak = 414619;
// Function and unit key may be changed on the added fields, not their
// kind or material.
constexpr uint32_t kEnergyFieldOptions = 6;
// Fields 1 to 3 come before the energies, so an insertion after this position makes the new field
// number 4.
constexpr int kLastFixedField = 3;

// These names tie a choice to its field: they are looked up, added and removed by the same text.
// With another spelling, a table that holds the old name would read as not having that energy.
constexpr std::string_view kWater = "Water";
constexpr std::string_view kGas = "Gas";
constexpr std::string_view kElec = "Elec";
constexpr std::string_view kElecOnPeak = "ElecOnPeak";
constexpr std::string_view kElecOffPeak = "ElecOffPeak";

// Water and gas share unit key 43 and differ only in the material, 1 and 8; all electricity fields
// use key 105 with material 10.
uint32_t EnergyUnit(uint32_t unit_key, uint32_t material) {
  return uint32_t(VumEncode(1, 0, unit_key, material, false));
}

// A check box that always posts its key ("1" ticked, "0" through its hidden
// twin) and sends the form when clicked.
void WriteSubmitCheckBox(THTMLBuffer& page, const std::string& key, bool ticked) {
  const std::string id = page.NewElementId();
  const std::string name = HtmlAttrEscapeRaw(key);
  page.WriteMarkup("<input type=\"checkbox\" id=\"" + id + "\" name=\"" + name +
                   "\" value=\"1\"" + (ticked ? " checked" : "") +
                   " onclick=\"var el=document.getElementById('" + id +
                   "_'); if(el){el.checked=!el.checked;} this.form.submit();\">");
  // The twin always holds the opposite state, because a browser posts only ticked boxes. With
  // water on, the visible box posts "1"; a click unticks it, the script ticks the twin, and the
  // same key posts "0".
  page.WriteMarkup("<input type=\"checkbox\" id=\"" + id + "_\" name=\"" + name + "\" value=\"0\"" +
                   (ticked ? "" : " checked") + " style=\"display:none;\">");
}

void WriteLabelCell(THTMLBuffer& page, uint32_t text_id) {
  page.WriteMarkup("<td>");
  page.WriteText(GetLangText(text_id));
  page.WriteMarkup("&nbsp;</td>");
}

}  // namespace

bool TNodVCA_TDB_ME::ReadWorkingCopy() {
  if (!OpenWorkingCopy() || WorkingCopy() == nullptr) return false;
  const TVCAFieldTable& t = WorkingCopy()->Table;
  water_ = VCAFieldTableHas(t, kWater);
  gas_ = VCAFieldTableHas(t, kGas);
  // ElecOffPeak is looked for first and is enough to mean peak hours, even if Elec is also
  // present.
  elec_ = VCAFieldTableHas(t, kElecOffPeak) ? kTDBMEElecPeakHours
          : VCAFieldTableHas(t, kElec)      ? kTDBMEElecStandard
                                            : kTDBMEElecNone;
  return true;
}

void TNodVCA_TDB_ME::HtmlExtraSettings(THTMLBuffer& page) {
  if (page.UserLevel < kUserLevelInstaller || !ReadWorkingCopy()) return;
  // Lifts the hold on the rest of the post: the page being written shows the fields as they now
  // stand, so its field numbers are valid again.
  changed_ = false;
  page.BeginTitledFrame(kTextFlowStructure, kPicFlowStructure);
  page.BeginLabelRow(Lang(kTextEnergiesWanted) + " :", 0);
  page.WriteMarkup("<table border=\"0\" cellpadding=\"1\" cellspacing=\"0\"><tr>");
  WriteLabelCell(page, kTextWater);
  page.WriteMarkup("<td>");
  WriteSubmitCheckBox(page, FieldKey(kTDBMEKeyWater, kTDBMEKeyEnergies), water_);
  page.WriteMarkup("</td><td>&nbsp;&nbsp;&nbsp;&nbsp;</td>");
  WriteLabelCell(page, kTextGas);
  page.WriteMarkup("<td>");
  WriteSubmitCheckBox(page, FieldKey(kTDBMEKeyGas, kTDBMEKeyEnergies), gas_);
  page.WriteMarkup("</td><td>&nbsp;&nbsp;&nbsp;&nbsp;</td>");
  WriteLabelCell(page, kTextElectricity);
  page.WriteMarkup("<td>");
  page.BeginSelect(1, 0, false, {}, true, FieldKey(kTDBMEKeyElec, kTDBMEKeyEnergies));
  // Indexed by the electricity value itself, so the order must follow kTDBMEElecNone,
  // kTDBMEElecStandard, kTDBMEElecPeakHours.
  const uint32_t captions[] = {kTextNone, kTextStandard, kTextPeakHours};
  for (uint8_t n = kTDBMEElecNone; n <= kTDBMEElecPeakHours; ++n)
    page.WriteOption(IntToText(n), GetLangText(captions[n]), {}, n == elec_);
  page.EndSelect();
  page.WriteMarkup("</td></tr></table>");
  page.EndLabelRow();
  page.EndTitledFrame();
}

bool TNodVCA_TDB_ME::HandleExtraPost(THTMLBuffer& page, uint16_t part, uint16_t what,
                                     std::string_view value) {
  // The level is checked here as well as when the block is shown, since a post can carry these
  // keys without the block having been displayed. False means the key was not taken here.
  if (what != kTDBMEKeyEnergies || page.UserLevel < kUserLevelInstaller) return false;
  if (part != kTDBMEKeyWater && part != kTDBMEKeyGas && part != kTDBMEKeyElec) return false;
  // Compared with what the working copy holds now (another page may have
  // changed it since this one was shown), unless this post already did.
  if (changed_) {
    // No second read is needed after a change, as the setters keep the members in step with the
    // copy. The pointer is still checked because they dereference it.
    if (WorkingCopy() == nullptr) return false;
  } else if (!ReadWorkingCopy()) {
    return false;
  }
  if (part == kTDBMEKeyElec) {
    // Kept at 32 bits until the range is checked: if narrowed first, 256 would become 0 and remove
    // the electricity fields.
    const int32_t elec = TextToIntLoose(value);
    // Only the three choices the select offers.
    if (elec < kTDBMEElecNone || elec > kTDBMEElecPeakHours) return true;
    if (uint8_t(elec) != elec_) SetElectricity(uint8_t(elec));
    return true;
  }
  // The form posts all its controls together, so most values merely repeat what is there.
  // Unticking water posts water 0 beside gas 1, and only water differs and is changed.
  const bool on = TextToBoolLoose(value);
  if (part == kTDBMEKeyWater && on != water_) SetWater(on);
  if (part == kTDBMEKeyGas && on != gas_) SetGas(on);
  return true;
}

void TNodVCA_TDB_ME::SetWater(bool on) {
  TVCAFieldsEdite& e = *WorkingCopy();
  changed_ = true;
  water_ = on;
  if (!on) {
    e.RemoveNamed(kWater);
    return;
  }
  int at = kLastFixedField;
  e.AddNamed(at, kWater, Lang(kTextWater), EnergyUnit(43, 1), kEnergyFieldOptions);
}

void TNodVCA_TDB_ME::SetGas(bool on) {
  TVCAFieldsEdite& e = *WorkingCopy();
  changed_ = true;
  gas_ = on;
  if (!on) {
    e.RemoveNamed(kGas);
    return;
  }
  // Gas follows water: with Water present it is inserted after field 4 and becomes field 5,
  // otherwise it becomes field 4.
  int at = VCAFieldTableHas(e.Table, kWater) ? kLastFixedField + 1 : kLastFixedField;
  e.AddNamed(at, kGas, Lang(kTextGas), EnergyUnit(43, 8), kEnergyFieldOptions);
}

// Removes the fields the new choice does not use before adding its own, so one meter and the peak
// pair do not stay side by side.
void TNodVCA_TDB_ME::SetElectricity(uint8_t elec) {
  TVCAFieldsEdite& e = *WorkingCopy();
  changed_ = true;
  elec_ = elec;
  const uint32_t unit = EnergyUnit(105, 10);
  if (elec != kTDBMEElecStandard) e.RemoveNamed(kElec);
  if (elec != kTDBMEElecPeakHours) {
    e.RemoveNamed(kElecOnPeak);
    e.RemoveNamed(kElecOffPeak);
  }
  if (elec == kTDBMEElecStandard) {
    int at = e.Table.Count;
    e.AddNamed(at, kElec, Lang(kTextElectricity), unit, kEnergyFieldOptions);
  }
  if (elec == kTDBMEElecPeakHours) {
    int at = e.Table.Count;
    e.AddNamed(at, kElecOnPeak, Lang(kTextElecOnPeak), unit, kEnergyFieldOptions);
    // Count is read again because the field just added raised it. From Water and Elec, choosing
    // peak hours leaves a count of 4, so on-peak becomes field 5 and off-peak field 6.
    at = e.Table.Count;
    e.AddNamed(at, kElecOffPeak, Lang(kTextElecOffPeak), unit, kEnergyFieldOptions);
  }
}
