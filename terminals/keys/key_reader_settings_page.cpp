// The reader's parameters tab (section 13, installers) and the first row of
// its witness section.
//
// Parameters: the reader's format with the keypad decoding, the PIN and
// when it is asked, then the three roles, each with its set of groups in
// the attribute model's set editor: output management, passage management
// (its passing mode, options and, per mode, the door output or the passage
// confirmation, shown once the passing groups are set) and area
// management. Every editor is the property's own, posted with the page's
// token and taken by the resource pages' one access check; the set
// editor's window checks the right to change the set itself. The choices
// that change what the tab shows post the page as soon as they change.
//
// Witness: when the witness is raised (KeyWMode), with the captions of the
// passage confirmation when the reader asks for one.
#include <string>
#include <utility>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_page.h"
#include "terminals/keys/key_reader.h"
#include "terminals/keys/key_reader_site.h"
#include "terminals/keys/key_reader_texts.h"
#include "terminals/keys/key_texts.h"
#include "tree/groups/attribute_set.h"
#include "tree/users/rights_set.h"
#include "web/pages/attrib_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kNumberWidth = 6;
// Dictionary texts shared with other pages.
constexpr uint32_t kTextStandard = 87380;    // "Standard"
constexpr uint32_t kTextSecond = 337082;     // "Seconde" / "Second"
constexpr uint32_t kTextSeconds = 219203;    // "Secondes" / "Seconds"
constexpr uint32_t kTextRestState = 270289;  // "Etat au repos de la DO"
constexpr uint32_t kTextOpen = 120080;       // "Ouvert" / "Open"
constexpr uint32_t kTextClosed = 120093;     // "Fermé" / "Closed"

std::string SettingsText(uint32_t id) {
  return std::string(GetLangText(id));
}

using TChoices = std::vector<std::pair<int, std::string>>;

// A choice of the node's value: a select named by the node's path where
// the user may set it (posting the page on a change when asked), else the
// chosen caption.
void ChoiceRow(THTMLBuffer& html, const std::string& label, TNod* node, const TChoices& choices,
               int current, bool editable, bool post_on_change) {
  if (node == nullptr) return;
  html.BeginLabelRow(label, 0);
  if (editable && html.CanEdit && page_access::MaySet(html, *node)) {
    html.BeginSelect(1, 0, false, {}, post_on_change, node->FullPath());
    for (const auto& [value, caption] : choices)
      html.WriteOption(IntToText(value), caption, {}, value == current);
    html.EndSelect();
  } else {
    std::string shown = "---";
    for (const auto& [value, caption] : choices)
      if (value == current) shown = caption;
    html.WriteLabel(shown, false, true);
  }
  html.EndLabelRow();
}

void CheckRow(THTMLBuffer& html, uint32_t label, TNod* node, bool editable) {
  if (node == nullptr) return;
  html.BeginLabelRow(SettingsText(label), 0);
  html.WriteNodCheckBox(editable, node);
  html.EndLabelRow();
}

void ValueRow(THTMLBuffer& html, uint32_t label, TNod* node, bool editable) {
  if (node == nullptr) return;
  html.BeginLabelRow(SettingsText(label), 0);
  html.WriteNodValue(node, editable, kNumberWidth);
  html.EndLabelRow();
}

}  // namespace

std::string ReaderFormatName(uint8_t format) {
  switch (format) {
    case kReaderFormatGeneric:
      return SettingsText(kReaderTextGeneric);
    case kReaderFormatDallas:
      return "Dallas";
    case kReaderFormatISO2:
      return "ISO2";
    case kReaderFormatISO2TwoBlocks:
      return "ISO2 2Blocs";
    case kReaderFormatWiegand:
      return "Wiegand 26/30/37 bits";
    default:
      return "?";
  }
}

uint8_t TNodRessEBKeyReader::ModuleVersion() const {
  const auto* site = NodCast<TNodRessKeyReaderSite>(Parent());
  return site != nullptr ? site->Identity().Bytes[TKelBusIdentity::kVersion] : 0;
}

void TNodRessEBKeyReader::HtmlDoorOutputRows(TRessPage& page, bool editable) {
  THTMLBuffer& html = page.Html;
  TChoices tempo{{0, "Flip/Flop"}};
  static constexpr const char* kNumbers[] = {"1/2", "1", "2", "3", "4", "5", "6"};
  for (int i = 1; i <= 7; ++i)
    tempo.emplace_back(
        i, std::string(kNumbers[i - 1]) + " " + SettingsText(i <= 2 ? kTextSecond : kTextSeconds));
  ChoiceRow(html, SettingsText(kReaderTextDoControl), PropertyNode(kReaderPropDoorTempo), tempo,
            door_tempo_, editable, true);
  if (door_tempo_ != 0) RestStateRow(page, editable);
}

void TNodRessEBKeyReader::HtmlConfirmationRows(TRessPage& page, bool editable) {
  ValueRow(page.Html, kReaderTextConfTL, PropertyNode(kReaderPropConfTL), editable);
  RestStateRow(page, editable);
}

void TNodRessEBKeyReader::RestStateRow(TRessPage& page, bool editable) {
  ChoiceRow(page.Html, SettingsText(kTextRestState), PropertyNode(kReaderPropDoorNotDO),
            {{0, SettingsText(kTextOpen)}, {1, SettingsText(kTextClosed)}}, door_not_do_ ? 1 : 0, editable, false);
}

void TNodRessEBKeyReader::HtmlParameters(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const bool edit = page.Editable();
  // The reader and how its keypad codes read.
  const std::string reader = SettingsText(kReaderTextReader) + " " + ReaderFormatName(format_);
  if (format_ == kReaderFormatISO2TwoBlocks) {
    html.WriteTextRow(reader, {});
  } else {
    const std::string keypad = SettingsText(kReaderTextDigiCodes);
    ChoiceRow(html, reader, PropertyNode(kReaderPropEncode),
              {{0, "---"}, {1, keypad + " (0-65535)"}, {2, keypad + " (0-16777215)"}}, encode_,
              edit, false);
  }
  CheckRow(html, kReaderTextPinActif, PropertyNode(kReaderPropPinActif), edit);
  if (pin_actif_) {
    ChoiceRow(html, SettingsText(kReaderTextZoneMode), PropertyNode(kReaderPropZoneMode),
              {{0, "---"},
               {1, SettingsText(kReaderTextZoneOut)},
               {2, SettingsText(kReaderTextZoneIn)},
               {3, SettingsText(kReaderTextZoneBoth)}},
              zone_mode_, edit, false);
    ValueRow(html, kReaderTextWaitPin, PropertyNode(kReaderPropTempoWaitPIN), edit);
  }
  auto set_row = [&](int32_t index, uint32_t label) {
    HtmlAttribSetRow(html, AttribFamilyFolder(kAttribFamilyGroup),
                     NodCast<TNodPropAttribSet>(PropertyNode(index)), edit, label,
                     kReaderTextAuthorized, this);
  };
  // Output management.
  html.WriteSectionRowId(kTextRoleOut);
  set_row(kReaderPropCmdGroup, kReaderTextCmdGroups);
  // Passage management: its settings once it has groups.
  html.WriteSectionRowId(kTextRolePass);
  set_row(kReaderPropDoorGroup, kReaderTextDoorGroups);
  if (!AttribSetIsEmpty(GroupSetOf(kReaderPropDoorGroup))) {
    ChoiceRow(
        html, SettingsText(kReaderTextDoorKind), PropertyNode(kReaderPropDoorKind),
        {{0, SettingsText(kTextStandard)}, {1, SettingsText(kReaderTextEntryAPB)}, {2, SettingsText(kReaderTextExitAPB)}},
        door_kind_, edit, true);
    const bool apb = door_kind_ == 1 || door_kind_ == 2;
    if (apb) CheckRow(html, kReaderTextDoorConf, PropertyNode(kReaderPropDoorConf), edit);
    if (door_kind_ == 2)
      CheckRow(html, kReaderTextExitFree, PropertyNode(kReaderPropExitFree), edit);
    // Free access needs a recent module, and excludes the confirmation.
    if (ModuleVersion() > 99 && (!apb || !door_conf_))
      CheckRow(html, kReaderTextDOFree, PropertyNode(kReaderPropDOFree), edit);
    if (door_kind_ == 0) {
      CheckRow(html, kReaderTextDoorDI, PropertyNode(kReaderPropDoorDI), edit);
      HtmlDoorOutputRows(page, edit);
    } else {
      if (door_kind_ == 1) ValueRow(html, kReaderTextDoorTL, PropertyNode(kReaderPropDoorTL), edit);
      if (door_conf_) {
        HtmlConfirmationRows(page, edit);
      } else {
        HtmlDoorOutputRows(page, edit);
      }
    }
  }
  // Area management.
  html.WriteSectionRowId(kTextRoleZone);
  set_row(kReaderPropZoneGroup, kReaderTextZoneGroups);
}

void TNodRessEBKeyReader::HtmlWitnessSection(TRessPage& page, bool editable) {
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  const bool confirm = door_conf_ && door_kind_ != 0;
  const TChoices modes = confirm ? TChoices{{0, SettingsText(kReaderTextOnConfirm)},
                                            {1, SettingsText(kReaderTextOnRefusal)},
                                            {2, SettingsText(kReaderTextOnConfirmOrRefusal)}}
                                 : TChoices{{0, SettingsText(kReaderTextOnValidation)},
                                            {1, SettingsText(kReaderTextOnRefusal)},
                                            {2, SettingsText(kReaderTextOnValidationOrRefusal)}};
  ChoiceRow(html, SettingsText(kReaderTextWModeCaption), PropertyNode(kReaderPropWMode), modes, wmode_,
            editable, false);
  TNodRess::HtmlWitnessSection(page, editable);
}
