// The balance's page: the last table of the period chosen on "Status", the
// tables of an archive on "Archives", and for installers the periods
// ("Parameters"), the columns' input kinds ("Table"), one column's input
// settings ("Columns") and the table's look ("Presentation"). Settings are
// edited through their properties' paths (the page's tokened post); the
// period shown and the archive listed are the viewer's own choice, taken by
// HandleFormAction from any user who may view the balance.
#include <string>

#include "energy/balances/balance_folder.h"
#include "energy/balances/balance_grids.h"
#include "energy/balances/balance_html.h"
#include "energy/balances/balance_pin.h"
#include "energy/balances/balance_resource.h"
#include "energy/balances/balance_table_node.h"
#include "energy/balances/balance_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/pages/ress_page_texts.h"
#include "resources/ress_page.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// Dictionary text ids. They are passed to Lang or to the buffer's writers whose names end in Id,
// so no caption is spelled out here.
constexpr uint32_t kTextTable = 179101;
constexpr uint32_t kTextColumns = 23489;
constexpr uint32_t kTextPresentation = 20269;
constexpr uint32_t kTextSummaryCreation = 177001;
constexpr uint32_t kTextMaxSummaries = 177101;
constexpr uint32_t kTextEventOnClosing = 177201;
constexpr uint32_t kTextAttach = 177301;
constexpr uint32_t kTextHtmlFormat = 177401;
constexpr uint32_t kTextTextFormat = 177501;
constexpr uint32_t kTextCsvFormat = 177601;
constexpr uint32_t kTextDayStart = 177701;
constexpr uint32_t kTextWeekStart = 177801;
constexpr uint32_t kTextMonthStart = 177901;
constexpr uint32_t kTextYearStart = 178001;
constexpr uint32_t kTextColTitles = 178101;
constexpr uint32_t kTextRowTitles = 178201;
constexpr uint32_t kTextHtmlView = 178301;
constexpr uint32_t kTextColourMin = 178401;
constexpr uint32_t kTextConfigure = 178501;
constexpr uint32_t kTextWithoutDiffusion = 99200;
constexpr uint32_t kTextWithDiffusion = 99235;
constexpr uint32_t kTextTextColour = 101235;
constexpr uint32_t kTextBackground = 101451;
constexpr uint32_t kTextMaxThreshold = 96500;
constexpr uint32_t kTextFormat = 74101;
constexpr uint32_t kTextColumn = 23449;
constexpr uint32_t kTextInputProcessing = 159518;
constexpr uint32_t kTextOutputProcessing = 159639;
constexpr uint32_t kTextMinimumValue = 14187;
constexpr uint32_t kTextMaximum = 14439;
constexpr uint32_t kTextUnit = 12262;
constexpr uint32_t kTextIntegers = 29322;
constexpr uint32_t kTextDecimals = 12652;
constexpr uint32_t kTextMinThreshold = 14354;
// Indexed from 0 while the start day is stored from 1, so readers subtract one: day 7 reads entry
// 6. The months below work the same way.
constexpr uint32_t kTextWeekdays[7] = {70, 111, 157, 214, 262, 312, 359};
constexpr uint32_t kTextMonths[12] = {409, 452, 500, 533, 570, 596, 629, 667, 706, 766, 814, 861};
// The choices of each column's drop-down on "Table", in the order shown. The first one, none,
// takes the input off a column.
constexpr int32_t kInputKinds[] = {kBilanInputNone, kBilanInputAbsolute, kBilanInputRelative,
                                   kBilanInputRelCum, kBilanInputIntegral};
constexpr int32_t kLabelWidth = 250;
// Rows a page: the archive's tables, the status's table.
constexpr int kArchiveRows = 8;
constexpr int kStatusRows = 11;

constexpr uint32_t kTextBiggerWindow = 301858;


// Guards the parts of the page that mean nothing while all periods are off: the whole of "Status",
// and everything but the creation row on "Parameters".
bool AnyPeriodOn(const TBilan& b) {
  for (int k = 0; k < kBilanPeriodCount; ++k)
    if (b.Period(k).enabled) return true;
  return false;
}

// A drop-down of a property of the page node, its choices given as
// (value, caption) pairs.
template <class F>
void PropSelect(THTMLBuffer& html, TNod* node, bool edit, int current, int count, F caption,
                int first = 0) {
  // A missing property leaves the drop-down out instead of writing one that posts to nowhere.
  if (node == nullptr) return;
  // The select is named with the property's full path, which is how a post finds the property to
  // set. The third argument is the reverse of edit.
  html.BeginSelect(1, 0, !edit, {}, false, node->FullPath());
  // Values run from first to first + count - 1: first 1 and count 7 give 1 to 7. A current value
  // outside that range marks no option as selected.
  for (int v = first; v < first + count; ++v)
    html.WriteOption(IntToText(v), caption(v), {}, v == current);
  html.EndSelect();
}

}  // namespace

// Adds the settings tabs after the base class's own, from user level 3 up. Leaving a tab out does
// not stop a request for its section, so HtmlPageSection tests the level again.
void TNodRessBilan::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.UserLevel() < 3) return;
  page.Html.WriteTabId(kTextTable, this, kBilanSecTable, 0, {});
  page.Html.WriteTabId(kTextColumns, this, kBilanSecColumns, 0, {});
  page.Html.WriteTabId(kTextParameters, this, kBilanSecParameters, 0, {});
  page.Html.WriteTabId(kTextPresentation, this, kBilanSecPresentation, 0, {});
}

// Lets the base class write first, then picks the section. "Status" and "Archives" are handled
// before the level test because any viewer of the balance gets them; a settings section asked for
// below level 3 adds nothing here.
void TNodRessBilan::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  // The property writers used below are given a bare property index, so the page node has to say
  // whose properties are meant. WriteColumnsSection switches it for a while.
  page.Html.PageNode = this;
  switch (page.Section()) {
    case kRessSecStatus:
      WriteStatusSection(page);
      return;
    case kRessSecExtra1:
      WriteArchivesSection(page);
      return;
    default:
      break;
  }
  if (page.UserLevel() < 3) return;
  switch (page.Section()) {
    case kBilanSecParameters:
      WriteParametersSection(page);
      break;
    case kBilanSecTable:
      WriteTableSection(page);
      break;
    case kBilanSecColumns:
      WriteColumnsSection(page);
      break;
    case kBilanSecPresentation:
      WritePresentationSection(page);
      break;
    default:
      break;
  }
}

// Stores a viewer's choice. The argument is the section, and a and b are the two numbers given to
// FieldKey when the select was written. The result is false on each path, also after a choice was
// stored.
bool TNodRessBilan::HandleFieldKey(TRessPage& page, int32_t argument, uint16_t a, uint16_t b,
                                   std::string_view value) {
  // The period shown and the archive listed: any viewer's own choice, from
  // a genuine post.
  if (b != 1 || !page.MayPostView(*this)) return false;
  // Stays 0 unless section and field number belong together: field 1 counts on "Status" alone,
  // field 2 on "Archives" alone. Another pair leaves both choices as they were.
  int32_t index = 0;
  if (argument == kRessSecStatus && a == 1) index = kBilanPropState;
  if (argument == kRessSecExtra1 && a == 2) index = kBilanPropArchives;
  if (index == 0) return false;
  TVODRecord rec;
  // The posted number is the period plus one, with 0 for none, so "1" chooses period 0. The
  // sections subtract the one again.
  MakeValueLong(rec, TextToIntLoose(value));
  SetProperty(index, rec);
  return false;
}

// Writes the period choice and, under it, the chosen period's last table. state_ holds the period
// plus one; 0 stands for "---" and shows no table.
void TNodRessBilan::WriteStatusSection(TRessPage& page) {
  if (!AnyPeriodOn(bilan_)) return;
  THTMLBuffer& html = page.Html;
  html.BeginFormTable(kLabelWidth, 0);
  html.BeginLabelRow(Lang(kBilanTextReport), 0);
  // FieldKey(1, 1) must match the field numbers HandleFieldKey tests for this section. The third
  // argument is a plain false, not !edit as in the settings, because viewers without edit rights
  // choose here too.
  html.BeginSelect(1, 0, false, {}, true, FieldKey(1, 1));
  html.WriteOption("0", "---", {}, state_ == 0);
  for (int k = 0; k < kBilanPeriodCount; ++k) {
    const std::string caption = bilan_.LastCaption(k);
    // A period whose last table has no caption is not offered.
    if (caption.empty()) continue;
    html.WriteOption(IntToText(k + 1), caption, {}, state_ == k + 1);
  }
  html.EndSelect();
  // The range test comes first so that Period is not asked for index -1 when state_ is 0. The
  // enabled test covers a period that was switched off after it had been chosen.
  const bool shown = state_ >= 1 && state_ <= kBilanPeriodCount && bilan_.Period(state_ - 1).enabled;
  TNodBilan* node = shown ? LastTableNode(state_ - 1) : nullptr;
  if (node != nullptr) {
    html.WriteMarkup("&nbsp;");
    html.WriteScriptButton(BilanTableWindowScript(html, *node), Lang(kTextBiggerWindow), {}, 0);
  }
  html.EndLabelRow();
  html.EndTable();
  // Without a node the table is null as well, so the grid is drawn under the same conditions as
  // the button above.
  if (const TBilanTable* table = node != nullptr ? LastTable(state_ - 1) : nullptr) {
    // Freed with the page's controls.
    auto* grid = new THTMLGridBilan(&html, this, bilan_, *table, kStatusRows);
    grid->ShowHeader = bilan_.colName;
    grid->SmallText = true;
    grid->FullHeight = false;
    grid->Prepare();
    grid->Render();
  }
}

// Works like "Status", with archives_ holding the period plus one, but lists the tables in the
// chosen period's folder instead of drawing one table.
void TNodRessBilan::WriteArchivesSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  html.BeginFormTable(kLabelWidth, 0);
  html.BeginLabelRow(Lang(kBilanTextArchives), 0);
  // Field number 2 keeps this choice apart from the one on "Status"; HandleFieldKey expects the
  // same number.
  html.BeginSelect(1, 0, false, {}, true, FieldKey(2, 1));
  html.WriteOption("0", "---", {}, archives_ == 0);
  for (int k = 0; k < kBilanPeriodCount; ++k) {
    TNodFolderWithLibelle* folder = ArchiveFolder(k);
    // A period is offered while it is on and has an archive folder. The grid below repeats both
    // tests, since the stored choice may no longer be among the options.
    if (!bilan_.Period(k).enabled || folder == nullptr) continue;
    html.WriteOption(IntToText(k + 1), folder->GetCaption(), {}, archives_ == k + 1);
  }
  html.EndSelect();
  html.EndLabelRow();
  // Becomes -1 when nothing is chosen; the kind >= 0 test below then skips the grid.
  const int kind = archives_ - 1;
  TNodFolderWithLibelle* folder = ArchiveFolder(kind);
  html.EndTable();
  if (kind >= 0 && folder != nullptr && bilan_.Period(kind).enabled) {
    // Freed with the page's controls.
    auto* grid = new THTMLGridBilanFolder(&html, folder, kind, kArchiveRows);
    grid->FullHeight = false;
    grid->Prepare();
    grid->Render();
  }
}

// Writes a table with a column for each period and a row for each setting, then a form with the
// start times. Rows and fields that have no effect with the current settings are left out.
void TNodRessBilan::WriteParametersSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const bool edit = page.Editable();
  auto cell = [&](int k, auto write) {
    html.WriteMarkup("<td>");
    write(k);
    html.WriteMarkup("</td>");
  };
  html.WriteMarkup("<table class=\"form\"><tr><td></td>");
  for (int k = 0; k < kBilanPeriodCount; ++k) {
    html.WriteMarkup("<th>");
    html.WriteText(Lang(kBilanTextPeriodNames[k]));
    html.WriteMarkup("</th>");
  }
  html.WriteMarkup("</tr>");
  // Writes one setting's row. The cell is written for every period even when the callback puts
  // nothing in it; otherwise the cells after a period that is off would slide under the wrong
  // heading.
  auto row = [&](uint32_t label, auto write) {
    html.WriteMarkup("<tr><td>");
    html.WriteText(Lang(label));
    html.WriteMarkup("</td>");
    for (int k = 0; k < kBilanPeriodCount; ++k) cell(k, write);
    html.WriteMarkup("</tr>");
  };
  // This row is written even when all periods are off, as it is where a period is switched on.
  row(kTextSummaryCreation, [&](int k) {
    html.WriteNodCheckBox(edit, PropertyNode(kBilanPropEnableFirst + k));
  });
  // The attachment row needs at least one enabled period with a closing event; the event of a
  // period that is off does not count.
  bool any_event = false;
  for (int k = 0; k < kBilanPeriodCount; ++k)
    any_event = any_event || (bilan_.Period(k).enabled && bilan_.Period(k).event != 0);
  if (AnyPeriodOn(bilan_)) {
    // The property index moves by two for each period, unlike its neighbours: period 2 uses
    // kBilanPropMaxFirst + 4.
    row(kTextMaxSummaries, [&](int k) {
      if (bilan_.Period(k).enabled)
        html.WriteNodValue(PropertyNode(kBilanPropMaxFirst + 2 * k), edit, 6);
    });
    row(kTextEventOnClosing, [&](int k) {
      if (!bilan_.Period(k).enabled) return;
      // A stored event above 2 has no entry in kChoices and is shown as the first choice.
      const int event = bilan_.Period(k).event > 2 ? 0 : bilan_.Period(k).event;
      // Being static, the array can be read by the lambda below without a capture. Its order is
      // the stored value: 0, 1, 2.
      static constexpr uint32_t kChoices[] = {kTextNo, kTextWithoutDiffusion, kTextWithDiffusion};
      PropSelect(html, PropertyNode(kBilanPropEventFirst + k), edit, event, 3,
                 [](int v) { return Lang(kChoices[v]); });
    });
  }
  if (any_event) {
    row(kTextAttach, [&](int k) {
      const TBilanPeriod& p = bilan_.Period(k);
      if (!p.enabled || p.event == 0) return;
      static constexpr uint32_t kChoices[] = {kTextNo, kTextHtmlFormat, kTextTextFormat,
                                              kTextCsvFormat};
      PropSelect(html, PropertyNode(kBilanPropJoinFirst + k), edit, p.join, 4,
                 [](int v) { return Lang(kChoices[v]); });
    });
  }
  html.WriteMarkup("</table>");
  // The start times matter to enabled periods alone, so the second form is dropped when there are
  // none.
  if (!AnyPeriodOn(bilan_)) return;
  const TBilanStart& start = bilan_.Start();
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteSectionRowId(kTextParameters);
  html.WritePropInputRowId(kTextDayStart, kBilanPropHour, 4);
  if (bilan_.Period(kBilanWeek).enabled) {
    html.BeginLabelRow(Lang(kTextWeekStart), 0);
    // The start day is kept from 1 to 7, hence the first value 1 and the v - 1 in the caption.
    PropSelect(html, PropertyNode(kBilanPropDayOfWeek), edit, start.dayOfWeek, 7,
               [](int v) { return Lang(kTextWeekdays[v - 1]); }, 1);
    html.EndLabelRow();
  }
  const auto on = [&](int k) { return bilan_.Period(k).enabled; };
  // The start day of the month also counts for both yearly tables: BilanPeriodDue holds back the
  // month rows of a year until that day is reached.
  if (on(kBilanMonth) || on(kBilanYearDay) || on(kBilanYearMonth))
    html.WritePropInputRowId(kTextMonthStart, kBilanPropDay, 4);
  if (on(kBilanYearDay) || on(kBilanYearMonth)) {
    html.BeginLabelRow(Lang(kTextYearStart), 0);
    PropSelect(html, PropertyNode(kBilanPropMonth), edit, start.month, 12,
               [](int v) { return Lang(kTextMonths[v - 1]); }, 1);
    html.EndLabelRow();
  }
  html.EndTable();
}

// Lays the columns out two to a table row, each with a drop-down of its input kind.
void TNodRessBilan::WriteTableSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const bool edit = page.Editable();
  html.WriteMarkup("<table class=\"form\">");
  for (int c = 1; c <= kBilanColumns; ++c) {
    // An odd column opens the row and the even one after it closes it, so columns 3 and 4 share
    // the second row. The last row is closed only when kBilanColumns is even.
    if (c % 2 == 1) html.WriteMarkup("<tr>");
    html.WriteMarkup("<td>");
    html.WriteText(Lang(kTextColumn) + " " + BilanColumnNumber(c));
    html.WriteMarkup("</td><td>");
    const int32_t kind = bilan_.ColumnKind(c);
    // Columns count from 1 and their properties follow one another, so column 2 is
    // kBilanPropKindFirst + 1.
    if (TNod* node = PropertyNode(kBilanPropKindFirst + c - 1)) {
      html.BeginSelect(1, 0, !edit, {}, false, node->FullPath());
      // The option values are the kinds themselves, 0 and 86 to 89. They are not consecutive, so
      // PropSelect cannot write this list.
      for (int32_t k : kInputKinds)
        html.WriteOption(IntToText(k), Lang(BilanInputKindTextId(k)), {}, k == kind);
      html.EndSelect();
    }
    html.WriteMarkup("</td>");
    if (c % 2 == 0) html.WriteMarkup("</tr>");
  }
  html.WriteMarkup("</table>");
}

// Shows the settings of one column at a time. config_ is the number of that column, and the
// drop-down offers the columns that have an input.
void TNodRessBilan::WriteColumnsSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const bool edit = page.Editable();
  html.BeginFormTable(kLabelWidth, 0);
  html.BeginLabelRow(Lang(kTextConfigure), 0);
  if (TNod* node = PropertyNode(kBilanPropConfig)) {
    html.BeginSelect(1, 0, !edit, {}, true, node->FullPath());
    // When the configured column has no input, an option with its number is added and selected.
    // Without it a browser would show the first listed column as chosen although that one is not
    // configured.
    if (ColumnPin(config_) == nullptr)
      html.WriteOption(IntToText(config_), "---", {}, true);
    for (int c = 1; c <= kBilanColumns; ++c) {
      TNodPropIOInBilanTrack* pin = ColumnPin(c);
      if (pin == nullptr) continue;
      std::string caption = Lang(kTextColumn) + " " + BilanColumnNumber(c);
      // With a legend "Power", column 2 reads "Column 02 = Power" in English.
      if (!pin->Settings().Libelle().empty()) caption += " = " + pin->Settings().Libelle();
      html.WriteOption(IntToText(c), caption, {}, c == config_);
    }
    html.EndSelect();
  }
  html.EndLabelRow();
  html.WriteTextRow(" " + Lang(kTextKind), Lang(BilanInputKindTextId(bilan_.ColumnKind(config_))));
  if (TNodPropIOInBilanTrack* pin = ColumnPin(config_)) {
    // The kBilanPin indexes belong to the pin, so the page node is the pin while its fields are
    // written. It must be set back afterwards, or later writers would look up balance properties
    // on the pin.
    html.PageNode = pin;
    pin->HtmlSettings(html, edit);
    html.PageNode = this;
  }
  html.EndTable();
}

// Writes the rows of one input's settings. The caller must have opened the form table and made
// this pin the buffer's page node, because the fields are named by index alone.
void TNodPropIOInBilanTrack::HtmlSettings(THTMLBuffer& html, bool edit) {
  html.WritePropInputRowId(kTextLegend, kBilanPinLibelle, 30);
  html.WriteSectionRowId(kTextInputProcessing);
  html.BeginFieldsRowId(kTextMinimumValue, 0);
  // Two fields share this row. The last argument is false for the first and true for the field
  // that ends the row; the pairs below follow the same pattern.
  html.WritePropFieldId(0, kBilanPinMinLimit, edit, false);
  html.WritePropFieldId(kTextMaximum, kBilanPinMaxLimit, edit, true);
  html.WriteSectionRowId(kTextOutputProcessing);
  // 15 is also the length SetUnit cuts the text to.
  html.WritePropInputRowId(kTextUnit, kBilanPinUnit, 15);
  html.BeginFieldsRowId(kTextIntegers, 0);
  html.WritePropFieldId(0, kBilanPinDigit, edit, false);
  html.WritePropFieldId(kTextDecimals, kBilanPinDecimal, edit, true);
  html.BeginFieldsRowId(kTextMinThreshold, 0);
  html.WritePropFieldId(0, kBilanPinMinLevel, edit, false);
  html.WritePropFieldId(kTextMaximum, kBilanPinMaxLevel, edit, true);
}

// Writes the title switches and the colours of the table view. The properties are the balance's
// own, so the page node set in HtmlPageSection is the right one.
void TNodRessBilan::WritePresentationSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const bool edit = page.Editable();
  html.BeginFormTable(kLabelWidth, 0);
  html.WriteSectionRowId(kTextFormat);
  html.BeginFieldsRowId(kTextColTitles, 0);
  html.WritePropFieldId(0, kBilanPropColName, edit, true);
  html.BeginFieldsRowId(kTextRowTitles, 0);
  html.WritePropFieldId(0, kBilanPropRowName, edit, true);
  html.WriteSectionRowId(kTextHtmlView);
  html.WriteColorPickerId(kBilanPropTextColor, kTextTextColour, true, true, 0, true);
  html.WriteColorPickerId(kBilanPropBackColor, kTextBackground, true, true, 0, true);
  html.WriteColorPickerId(kBilanPropColorLevelMin, kTextColourMin, true, true, 0, true);
  html.WriteColorPickerId(kBilanPropColorLevelMax, kTextMaxThreshold, true, true, 0, true);
  html.EndTable();
}
