// The meter sites' pages: the meter's type and tariff option for installers,
// the grid of the meter's variables to tick ("Select all" and "Unselect
// all" ask first), the PME-PMI meter's tariff periods with the help pop-up
// that creates the periods of a contract, and the "Variable du compteur"
// rows of a point.
//
// Every change is an installer's tokened post, checked in its handler
// (IePostAllowed); a ticked box posts "1", an unticked one "0".
#include <functional>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "links/core/connexion.h"
#include "meters/teleinfo/euridis_site.h"
#include "meters/teleinfo/meter_page_parts.h"
#include "meters/teleinfo/variable_site_pages.h"
#include "meters/teleinfo/pmepmi_driver.h"
#include "meters/teleinfo/pmepmi_site.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "remote/core/ie_site_pages.h"
#include "remote/core/remote_ids.h"
#include "resources/ress_ids.h"
#include "resources/ress_page.h"
#include "web/gui/gui_node.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int32_t kTeleinfoLabelWidth = 300;
using meter_pages::kSecVariables;
// A section number works in both directions: page.Section() uses it to choose what is drawn, and a
// form sends it back as the argument of HandleFormAction. Drawing and handling must therefore use
// the same constant.
constexpr int32_t kSecPeriods = 40;
constexpr int32_t kSecContract = 1043;
using meter_pages::AddConfirmSubmitButton;
using meter_pages::ForEachPostedBox;
using meter_pages::kButtonBoxes;
using meter_pages::kButtonSelectAll;
using meter_pages::kButtonUnselectAll;
using meter_pages::WriteBoxesCode;
constexpr int kButtonContract = 34;
constexpr int32_t kSecPeriodStatusFormat = 38;
constexpr uint32_t kTeleinfoTextReadingFrequency = 359833;  // "Fréquence de lecture" / "Reading frequency"
// The PME-PMI tariff option with which the tags ^4 to ^6 are listed on the period page.
constexpr int kOptionBothWays = 11;
constexpr uint32_t kTextAvailableTags = 108815;  // "Balises disponibles" / "Available Tags"
// The cells of the grid are 20% wide because there are five of them; both numbers have to change
// together. With eight rows, a page holds up to 40 boxes.
constexpr int kColumns = 5;
constexpr int kRowsPerPage = 8;
constexpr int kPeriodColumns = 4;
using meter_pages::kPictureSelectAll;
using meter_pages::kPictureUnselectAll;
constexpr uint32_t kPictureHelp = 278501;
constexpr int16_t kHelpWidth = 600;
constexpr int16_t kHelpHeight = 98;
// Indexed by contract number. The 0 in front marks the choice without a text, and the pop-up tests
// for it before it asks the dictionary.
constexpr uint32_t kContractTexts[kPmePmiContractCount] = {0,           kTextContract1, kTextContract2, kTextContract3,
                                                           kTextContract4, kTextContract5, kTextContract6};

// A title or, when empty, the text it is filled with first.
std::string PointTitle(TNod* point, std::string_view fallback) {
  TVODRecord rec;
  if (point == nullptr || !point->GetProperty(kRessPropTitle, rec)) return std::string(fallback);
  std::string title = ValueAsText(rec);
  if (title.empty()) {
    // Drawing the page stores the fallback as the point's title, so later displays read it back as
    // it stands, in the language that was current at that moment. Without a point the fallback is
    // only returned.
    MakeValueString(rec, fallback);
    point->SetProperty(kRessPropTitle, rec);
    title = std::string(fallback);
  }
  return title;
}

// Draws the type and option rows, then calls more() while the table is still open, so that a kind
// of site can add its own rows to it. The selects are keyed by the full path of the property they
// edit, not by a FieldKey.
void MeterSection(TRessPage& page, TNodRessIEEuridisXXX& site, const std::function<void()>& more) {
  THTMLBuffer& html = page.Html;
  // Points are found by their index in the type's variable list, and the same index can name
  // another variable in another type. Type and option are therefore only displayed once a point
  // exists.
  const bool fixed = site.HasPoints() || !page.Editable();
  html.BeginFormTable(kTeleinfoLabelWidth, 0);
  html.WriteSectionRowId(kTextMeter);
  const int type = site.MeterTypeIndex();
  // The PME-PMI group gets no type row, but its type still decides the options further down.
  if (site.Group() != kMeterGroupPmePmi) {
    html.BeginLabelRow(GetLangText(kTextMeterType), 0);
    if (fixed) {
      html.WriteText(GetLangText(MeterType(type).name_id));
    } else {
      TNod* prop = site.PropertyNode(kEuridisPropEKind);
      html.BeginSelect(1, 0, false, {}, true, prop != nullptr ? prop->FullPath() : std::string());
      for (uint8_t t : MeterTypeDisplayOrder()) {
        // Types of another group are not offered, so the choice stays within the kind of meter
        // this site reads.
        if (MeterType(t).group != site.Group()) continue;
        html.WriteOption(IntToText(t), GetLangText(MeterType(t).name_id), {}, t == type);
      }
      html.EndSelect();
    }
    html.EndLabelRow();
  }
  // One bit for each option: a mask of 0x300 has bits 8 and 9 set and offers options 8 and 9. A
  // mask of 0 means the type has no options and the row is dropped.
  const uint32_t options = MeterType(type).options;
  if (options != 0) {
    html.BeginLabelRow(GetLangText(type == kMeterTypePmePmi || type == 15 ? kTextConfiguration : kTextTariffOption),
                       0);
    if (fixed) {
      html.WriteText(GetLangText(MeterOptionNameId(site.TariffOption())));
    } else {
      TNod* prop = site.PropertyNode(kEuridisPropOptTarif);
      html.BeginSelect(1, 0, false, {}, true, prop != nullptr ? prop->FullPath() : std::string());
      for (int o = 0; o < kMeterOptionCount; ++o) {
        if ((options & (1u << o)) == 0) continue;
        html.WriteOption(IntToText(o), GetLangText(MeterOptionNameId(o)), {}, o == site.TariffOption());
      }
      html.EndSelect();
    }
    html.EndLabelRow();
  }
  more();
  html.EndTable();
}

}  // namespace

// ---------------------------------------------------------------------------
// Meter sites

void TNodRessIEEuridisXXX::HtmlMeterSection(TRessPage& page) {
  // The callback delays HtmlSiteRows until the common rows are written, which puts the site's own
  // rows at the end of the same table.
  MeterSection(page, *this, [this, &page] { HtmlSiteRows(page); });
}

void TNodRessIECptEuridisBUS::HtmlSiteRows(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  // Same lock as for type and option: with points on the site the address is shown, not asked.
  if (HasPoints() || !page.Editable()) {
    html.WriteTextRowId(kTextAddressProp, address_);
  } else {
    html.WritePropInputRowId(kTextAddressProp, kEuridisPropAddress, 12);
  }
  html.WritePropSecondsRowId(kTeleinfoTextReadingFrequency, kEuridisPropFrequence);
}

// First gathers the indices on offer, then lays them out in rows of kColumns. A box is ticked when
// its variable has a point, so the tree itself is the state and nothing else is stored.
void TNodRessIEEuridisXXX::HtmlVariablesSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const int type = meter_type_;
  // A type without options has nothing to filter by, so all its variables are offered.
  // HandleFormAction makes the same exception and the two must agree.
  const bool all = MeterType(type).options == 0;
  std::vector<int> offered;
  for (int i = 0; i < MeterVariableCount(type); ++i) {
    if (all || VariableAllowed(i)) offered.push_back(i);
  }
  // Rounds up to whole rows: 12 variables give (12 + 4) / 5 = 3 rows, and 43 give 9, one more than
  // fits on a page. The pager counts these rows, not the boxes.
  const int rows = int((offered.size() + kColumns - 1) / kColumns);
  html.SetupPaging(rows, kRowsPerPage);
  html.BeginFormTable(0, 0);
  html.WriteSectionRow(Lang(kTextVariableList) + " : " + Lang(MeterType(type).name_id));
  html.EndTable();
  html.WriteMarkup("<table style=\"width:100%;table-layout:fixed;\">");
  const bool editable = page.Editable() && page.Installer();
  for (int row = 0; row < rows; ++row) {
    if (!html.ItemOnPage()) continue;
    html.WriteMarkup("<tr>");
    for (int column = 0; column < kColumns; ++column) {
      html.WriteMarkup("<td style=\"width:20%;\">");
      // Row 2, column 1 is place 11, the last of 12 variables. The cells after it are still
      // written, but empty, so that the row keeps its five columns.
      const size_t at = size_t(row * kColumns + column);
      if (at < offered.size()) {
        const int index = offered[at];
        TNodRessImportExport_* point = VariablePoint(index);
        // The key carries the variable's index in the type's list, not its place in the grid, so a
        // post means the same variable whatever the option filter or the page shown.
        html.WriteCheckBox(FieldKey(uint16_t(index), 0),
                           PointTitle(point, MeterVariable(type, index)->description), editable, point != nullptr);
      }
      html.WriteMarkup("</td>");
    }
    html.WriteMarkup("</tr>");
  }
  html.WriteMarkup("</table>");
  if (editable) WriteBoxesCode(html);
  html.WritePager();
}

void TNodRessIEEuridisXXX::HtmlAddressRows(TRessPage& page, const TNodPropIEAddressEuridisXXX& address, bool tic) {
  THTMLBuffer& html = page.Html;
  const TMeterVariable* row = address.Row();
  html.WriteSectionRowId(kTextMeterVariable);
  // An address that matches no variable leaves just the section heading.
  if (row == nullptr) return;
  html.WriteTextRow(GetLangText(kTextAddressProp),
                    ": Offset = " + IntToText(row->offset) + "  Octet = " + IntToText(row->octet));
  // Label and time stamp are shown for TIC addresses only; the other address class passes false
  // and ends with the offset row.
  if (!tic) return;
  if (row->label[0] != '\0') html.WriteTextRowId(kTextLabelRow, std::string(": ") + row->label);
  if ((row->mask & kMeterVarTimestamp) != 0 && !address.Timestamp().empty()) {
    html.WriteTextRowId(kTextStampRow, ": " + address.Timestamp());
  }
}

void TNodPropIEAddressEuridisXXX::HtmlAddressSection(TRessPage& page) {
  // An address without a site draws nothing; the rows themselves are the site's work, shared by
  // both address classes.
  if (TNodRessIEEuridisXXX* site = Site()) site->HtmlAddressRows(page, *this, false);
}

void TNodPropIEAddressCptEuridisTIC::HtmlAddressSection(TRessPage& page) {
  if (TNodRessIEEuridisXXX* site = Site()) site->HtmlAddressRows(page, *this, true);
}

void TNodRessIEEuridisXXX::HtmlPageTabs(TRessPage& page) {
  TNodRessIESite::HtmlPageTabs(page);
  meter_pages::WriteVariableSiteTabs(page, this, kTextLiveVariables);
}

void TNodRessIEEuridisXXX::HtmlToolButtons(TRessPage& page) {
  meter_pages::WriteSelectButtons(page);
  TNodRessIESite::HtmlToolButtons(page);
}

// The base class goes first and may finish the answer. The variable boxes are then applied and
// false is returned, while true is kept for the case where the answer is already complete.
bool TNodRessIEEuridisXXX::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessIESite::HandleFormAction(page, argument, code)) return true;
  meter_pages::HandleVariablesPost(page, *this, argument, code, [this](int index, bool ticked) {
    // Guards the ticking of a variable the option does not offer, which a post could still name.
    // Unticking passes in every case, so a point can be removed whatever the option is.
    if (ticked && !VariableAllowed(index) && MeterType(meter_type_).options != 0) return;
    // The second parameter means removal, hence the negation: a ticked box makes the point, an
    // unticked one deletes it.
    SetVariableSelected(index, !ticked);
  });
  return false;
}

void TNodRessIEEuridisXXX::HtmlPageSection(TRessPage& page) {
  TNodRessIESite::HtmlPageSection(page);
  const bool parameters = IeSectionPreamble(page, *this);
  if (parameters) HtmlMeterSection(page);
  if (page.Section() == kSecVariables && page.Installer()) HtmlVariablesSection(page);
}

// ---------------------------------------------------------------------------
// PME-PMI meter

void TNodRessIECptPmePmi::HtmlPageTabs(TRessPage& page) {
  TNodRessIECptEuridisTIC::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTabId(kTextStoredVariables, this, kSecPeriods, 0, {});
}

void TNodRessIECptPmePmi::HtmlToolButtons(TRessPage& page) {
  if (page.Installer() && page.Section() == kSecPeriods) {
    // A sub-window of the page: its answer reloads the page (its parent).
    THTMLBuffer& html = page.Html;
    // The button opens section kSecContract of this same node, and HtmlPageSection answers that
    // with a page of its own.
    html.AddTitleButton(kPictureHelp, GetLangText(kTextPeriodHelp),
                        OpenSubWindowScript(JSEscapeUrl(html.NodURL(this, kSecContract, {})), {}, kHelpWidth,
                                            kHelpHeight, false, false));
  }
  TNodRessIECptEuridisTIC::HtmlToolButtons(page);
}

bool TNodRessIECptPmePmi::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessIECptEuridisTIC::HandleFormAction(page, argument, code)) return true;
  // One guard for both forms: a known section, an installer and an allowed post. It must stay
  // ahead of SetTariffPeriod and ChooseContract, which change the tree.
  if ((argument != kSecPeriods && argument != kSecContract) || !page.Installer() || !IePostAllowed(page, *this)) {
    return false;
  }
  if (argument == kSecPeriods) {
    if (code != kButtonBoxes) return false;
    // The key's first number is the period, counted from 1, and the flag is negated because
    // SetTariffPeriod takes removal as its second argument.
    ForEachPostedBox(page.Html, [this](int period, bool ticked) { SetTariffPeriod(period, !ticked); });
    return false;
  }
  if (code != kButtonContract) return false;
  // Contract 0 is a real choice that removes the periods, so a missing field needs a value of its
  // own, -1, to leave them alone.
  int contract = -1;
  std::string value;
  if (page.Html.IsFieldKeyPosted(0, 1, value)) contract = TextToIntLoose(value);
  if (contract < 0) return false;
  ChooseContract(contract);
  // The pop-up's work is done: the page that opened it shows the periods.
  page.Html.Clear();
  page.Html.BeginPage({}, 0, false, 3);
  // Runs in the sub-window, where parent is the page that opened it.
  page.Html.AddOnLoad("VUMO.H.reload(parent);");
  // True because the small page built above is the whole answer; the section must not be drawn
  // again after it.
  return true;
}

void TNodRessIECptPmePmi::HtmlPageSection(TRessPage& page) {
  // The pop-up is a complete page: it clears what was written so far, closes itself with EndPage
  // and returns before the base class could add its sections.
  if (page.Section() == kSecContract) {
    if (!page.Installer()) return;
    THTMLBuffer& html = page.Html;
    html.Clear();
    html.SetCompact();
    html.BeginForm(GetLangText(kTextPeriodHelp), kPictureHelp, false, false, 0, kSecContract, this);
    html.BeginFormTable(200, 0);
    html.WriteSectionRowId(kTextChooseContract);
    html.BeginLabelRow(GetLangText(kTextTariffOption), 0);
    // The field key (0, 1) is the one HandleFormAction looks for; changing it here alone would
    // make each choice look like a missing field.
    html.BeginSelect(1, 0, !page.Editable(), {}, false, FieldKey(0, 1));
    for (int c = 0; c < kPmePmiContractCount; ++c) {
      html.WriteOption(IntToText(c), kContractTexts[c] == 0 ? std::string_view() : GetLangText(kContractTexts[c]), {},
                       c == Contract());
    }
    html.EndSelect();
    html.EndLabelRow();
    html.BeginLabelRow({}, 0);
    html.WriteSubmitButtonStr(kButtonContract, GetLangText(kTextConfiguration), {}, 0, 1);
    html.EndLabelRow();
    html.EndTable();
    html.EndPage();
    return;
  }
  TNodRessIECptEuridisTIC::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  if (page.Section() == kIeSecParameters && page.Installer()) {
    html.BeginFormTable(kTeleinfoLabelWidth, 0);
    html.WriteSectionRowId(kTextCommunication);
    // Without an alias to a connection the table keeps its heading and offers no choice.
    if (TNodAlias* alias = ConnexionAlias()) {
      HtmlConnexionSelect(html, kTextConnexion, alias, TProtocolSet(1) << kProtocolPmePmi,
                          TNodConnexion::StaticClass(), 0, false);
    }
    html.EndTable();
  }
  if (page.Section() != kSecPeriods || !page.Installer()) return;
  html.BeginFormTable(0, 0);
  html.WriteSectionRowId(kTextPeriods);
  html.EndTable();
  html.WriteMarkup("<table style=\"table-layout:fixed;\">");
  for (int period = 1; period <= kTicPeriodCount; ++period) {
    // Periods count from 1, so rows open at 1, 5, 9 and close at 4, 8, 12. The last row is closed
    // only if kTicPeriodCount is a multiple of kPeriodColumns.
    if ((period - 1) % kPeriodColumns == 0) html.WriteMarkup("<tr>");
    html.WriteMarkup("<td style=\"width:200px;\">");
    TNodRessPTarifaire* resource = PeriodResource(period);
    html.WriteCheckBox(FieldKey(uint16_t(period), 0), PointTitle(resource, GetLangText(PmePmiPeriodTextId(period))),
                       page.Editable(), resource != nullptr);
    html.WriteMarkup("</td>");
    if (period % kPeriodColumns == 0) html.WriteMarkup("</tr>");
  }
  html.WriteMarkup("</table>");
  if (page.Editable()) WriteBoxesCode(html);
}

// ---------------------------------------------------------------------------
// Tariff periods

void TNodRessPTarifaire::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTabId(kTextIEStatusFormat, this, kSecPeriodStatusFormat, 0, {});
}

void TNodRessPTarifaire::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (page.Section() == kIeSecStatus) {
    html.BeginFormTable(kTeleinfoLabelWidth, 0);
    html.WriteTextRowId(kTextRessStatusColon, ValueText());
    html.WriteRuleRow();
    html.EndTable();
    return;
  }
  if (page.Section() != kSecPeriodStatusFormat || !page.Installer()) return;
  TNodRessIECptPmePmi* meter = Meter();
  // A period without a meter is treated as one without produced energy, so the list of tags is
  // then the shorter one.
  const bool produced = meter != nullptr && meter->TariffOption() == kOptionBothWays;
  html.BeginFormTable(kTeleinfoLabelWidth, 0);
  html.WriteSectionRowId(kTextIEStatusFormat);
  html.WritePropInputRowId(kTextIEStatusHyperText, kPeriodPropKeyStrEtat, 70);
  html.WriteSectionRowId(kTextAvailableTags);
  // The flag produced marks the tags that are listed only when the meter's option is
  // kOptionBothWays; the loop below skips them otherwise.
  struct TTag {
    const char* tag;
    uint32_t text;
    bool produced;
  };
  static constexpr TTag kTags[] = {
      {"^1", kTextTagWhIn, false},      {"^2", kTextTagVarhPosIn, false}, {"^3", kTextTagVarhNegIn, false},
      {"^4", kTextTagWhOut, true},      {"^5", kTextTagVarhPosOut, true}, {"^6", kTextTagVarhNegOut, true},
      {"^7", kTextTagPower, false},     {"^8", kTextTagActivity, false},
  };
  for (const TTag& t : kTags) {
    if (t.produced && !produced) continue;
    html.WriteTextRow(t.tag, GetLangText(t.text));
  }
  html.EndTable();
}
