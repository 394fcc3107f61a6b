// The energy node's page: the phases on the status section, the
// representation and the counter presets on "Parameters", the channel
// check boxes on "Variables". Every change is a tokened POST by an
// installer, asked of the page toolkit's one access check.
#include <string>

#include "fieldbus/energy/energy_node.h"
#include "fieldbus/energy/energy_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// HtmlPageTabs passes these numbers to the tabs, and HandleFormAction gets them back as its
// argument. Drawing a section and accepting its posts therefore depend on the same constants.
constexpr int32_t kSectionStatus = 10;
constexpr int32_t kSectionParameters = 38;
constexpr int32_t kSectionVariables = 39;
constexpr uint8_t kActionSelectAll = 40;
constexpr uint8_t kActionUnselectAll = 41;
constexpr int32_t kLabelWidth = 300;
constexpr uint16_t kKeyPreset = 1;
constexpr uint16_t kKeyChannel = 2;
// Slots 1 to 9 occupy codes 25 to 33, so another action of this page must stay outside that range;
// 20, 40 and 41 do.
constexpr uint8_t kActionPreset = 24;  // 24 + slot
constexpr uint8_t kActionApplyChannels = 20;

bool MayChange(TRessPage& page, const TNod& node) {
  // The representation and the presets are an installer's work.
  return page.Installer() && page_access::MayPostChange(page.Html, node);
}

}  // namespace

void TNodRessNEM::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  // Hiding the tabs is not enough, because HtmlPageSection takes the section from the page. It
  // repeats this test before drawing either installer section.
  if (!page.Installer()) return;
  page.Html.WriteTabId(kTextEnergyParameters, this, kSectionParameters, 0, {});
  page.Html.WriteTabId(kTextNemVariables, this, kSectionVariables, 0, {});
}

void TNodRessNEM::HtmlPageSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const int32_t section = page.Section();
  TNodRess::HtmlPageSection(page);
  html.PageNode = this;
  if (section == kSectionStatus) {
    html.BeginFormTable(kLabelWidth, 0);
    // A single-phase node gets one row under its own caption. A three-phase node gets L1 to L3, or
    // just L1 and L3 when delta-wired.
    for (int p = 1; p <= (ThreePhase() ? 3 : 1); ++p) {
      if (p == 2 && DeltaWiring()) continue;
      const std::string label = ThreePhase() ? "L" + IntToText(p) : GetCaption();
      html.WriteTextRow(label, Lang(PhaseStatusTextId(PhaseStatus(p))));
    }
    html.EndTable();
    return;
  }
  if (!page.Installer()) return;
  if (section == kSectionParameters) {
    html.BeginFormTable(kLabelWidth, 0);
    html.WriteSectionRowId(kTextNemRepresentation);
    // The number sign marks the current choice. In view mode 0 the list reads "#0=...|1=...", in
    // mode 1 "0=...|#1=...".
    html.WritePropChoiceRow(Lang(kTextNemViewChoice), kNemPropViewMode,
                            std::string(ViewMode() == 0 ? "#" : "") + "0=" +
                                Lang(kTextNemVariables) + "|" + (ViewMode() == 1 ? "#" : "") +
                                "1=" + Lang(kTextEnergyResources),
                            200);
    html.WriteSectionRowId(kTextNemInitialization);
    html.EndTable();
    HtmlPresetTable(page);
    return;
  }
  if (section == kSectionVariables) HtmlVariablesSection(page);
}

// Draws one row per phase and one column per energy. HandleFormAction later recovers the slot from
// the button's code alone, so the numbering here and there has to agree.
void TNodRessNEM::HtmlPresetTable(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const bool editable = page.Editable();
  html.BeginTable(0, 0, 0, {});
  html.BeginRow(0, 0);
  html.WriteEmptyCell();
  for (uint32_t id : {kTextNemEa, kTextNemEr, kTextNemEs}) html.WriteHeaderCellId(id);
  // Delta wiring has a single row for the total, which posts slots 1 to 3 like the first phase of
  // a star-wired node.
  const int rows = ThreePhase() && !DeltaWiring() ? 3 : 1;
  for (int p = 1; p <= rows; ++p) {
    html.BeginRow(0, 0);
    std::string label;
    if (ThreePhase()) label = DeltaWiring() ? Lang(kTextNemTotal) : "L" + IntToText(p);
    html.WriteLabelCell(label, false, false);
    for (int e = 1; e <= 3; ++e) {
      // Slots run through the three energies of a phase before the next phase: phase 2 with energy
      // 3 gives 3 * 1 + 3 = 6.
      const int k = 3 * (p - 1) + e;
      html.WriteMarkup("<td>");
      // The shift applies to the value shown, not to the posted number. EnterPreset and
      // ConfirmPreset take the unshifted slot and find the group themselves.
      const std::string value = FloatToTextTrim(Preset(k + PresetShift()).Value);
      if (editable) {
        // The field is keyed by the button's action code, so the handler can find the one input
        // that belongs to the pressed button.
        html.WriteLabelledInput(12, false, value, FieldKey(kKeyPreset, uint16_t(kActionPreset + k)),
                                {}, false);
        // Energy channels come in groups of five, so the three columns name channels 0, 5 and 10
        // in the confirmation.
        html.WriteSubmitButtonStr(kActionPreset + k, Lang(kTextNemInitValue),
                                  Lang(kTextNemInitConfirm) + " ? (" + EnergyChannelCaption(5 * (e - 1)) + ")",
                                  0, 0);
      } else {
        html.WriteText(value);
      }
      html.WriteMarkup("</td>");
    }
  }
  html.EndTable();
}

void TNodRessNEM::HtmlVariablesSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  html.WriteSectionRowId(kTextNemVariableList);
  html.BeginTable(0, 0, 0, {});
  // No channel has the kind -1, so the first one drawn opens a row.
  int last_kind = -1;
  int in_row = 0;
  for (int c = 0; c < kEnergyChannelCount; ++c) {
    if (!Applies(c)) continue;
    const TEnergyChannel& ch = EnergyChannel(c);
    // A row ends when the kind changes or after four cells. Channels that do not apply were
    // skipped before the count and leave no gap.
    if (ch.Kind != last_kind || in_row == 4) {
      html.BeginRow(0, 0);
      last_kind = ch.Kind;
      in_row = 0;
    }
    ++in_row;
    TNod* child = ChildByName(ch.Name);
    std::string caption = EnergyChannelCaption(c);
    // In the Resources view a box carries the caption of the measurement itself. A channel without
    // a child keeps the caption of the table.
    if (ViewMode() == kNemViewResources && child != nullptr) {
      if (auto* r = NodCast<TNodRess>(child)) caption = r->GetCaption();
    }
    html.WriteMarkup("<td style=\"width:210px\">");
    html.WriteCheckBox(FieldKey(kKeyChannel, uint16_t(c)), caption, page.Editable(),
                       size_t(c) < Profile().size() && Profile()[size_t(c)] == '1');
    html.WriteMarkup("</td>");
  }
  html.EndTable();
  if (!page.Editable()) return;
  html.WriteSubmitButtonStr(kActionApplyChannels, Lang(kTextEnergyApply), {}, 100, 0);
  // Posted with the page's token, once the browser confirmed.
  html.WriteSubmitButtonStr(kActionSelectAll, Lang(kTextNemSelectAll),
                            Lang(kTextNemSelectConfirm) + " ?", 150, 0);
  html.WriteSubmitButtonStr(kActionUnselectAll, Lang(kTextNemUnselectAll),
                            Lang(kTextNemUnselectConfirm) + " ?", 150, 0);
}

// Returns true solely for what the base handled. The actions of this class return false, whether
// they changed something or not.
bool TNodRessNEM::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  if (!MayChange(page, *this)) return false;
  if (argument == kSectionParameters && code > kActionPreset && code <= kActionPreset + 9) {
    const int k = code - kActionPreset;
    std::string value;
    // Entering comes first, since confirming marks what the slot then holds as pending. With no
    // posted field, the value already in the slot is confirmed.
    if (page.Html.IsFieldKeyPosted(kKeyPreset, uint16_t(code), value)) EnterPreset(k, value);
    ConfirmPreset(k);
    return false;
  }
  if (argument == kSectionVariables && code == kActionSelectAll) {
    SelectAll();
    return false;
  }
  if (argument == kSectionVariables && code == kActionUnselectAll) {
    UnselectAll();
    return false;
  }
  if (argument == kSectionVariables && code == kActionApplyChannels) {
    for (int c = 0; c < kEnergyChannelCount; ++c) {
      std::string value;
      // A channel whose field was not posted stays as it is; to count as unticked, a box must
      // arrive with a value other than "1".
      if (!Applies(c) || !page.Html.IsFieldKeyPosted(kKeyChannel, uint16_t(c), value)) continue;
      const bool ticked = value == "1";
      const bool marked = size_t(c) < Profile().size() && Profile()[size_t(c)] == '1';
      // Toggling just the differences leaves the children of unchanged channels in place. The
      // second argument is true to remove a channel.
      if (ticked != marked) ToggleChannel(c, !ticked);
    }
  }
  return false;
}
