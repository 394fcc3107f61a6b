// The page sections of the IEC 60870-5-104 site and range: the site's
// common address, its connection and its "add a range" button; the range's
// definition (kind, time mode, resulting type, IOA, count, FIFO size) and
// its broadcast settings (on change, threshold, periodic snapshot), with
// the overlap warning.
#include <string>

#include "drivers/iec/iec104_range.h"
#include "drivers/iec/iec104_site.h"
#include "drivers/iec/iec_ids.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "remote/core/ie_site_pages.h"
#include "resources/ress_folder.h"
#include "resources/ress_page.h"
#include "tree/values/links.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kIec104SecParameters = kIeSecParameters;
constexpr int32_t kIec104LabelWidth = 300;
constexpr uint32_t kPicIecWarning = 22008;

// A select of a Small property with its choices.
template <class F>
void ChoiceSelect(TRessPage& page, TNod* property, int first, int last, int current, F caption) {
  THTMLBuffer& html = page.Html;
  // A property that is not declared on the node leaves the cell empty.
  if (property == nullptr) return;
  // Readers without edit rights get the current caption as plain text instead of a select.
  if (!page.Editable()) {
    html.WriteText(caption(current));
    return;
  }
  html.BeginSelect(1, 0, false, {}, false, property->FullPath());
  // The option values are the property's own numbers; the captions only label them.
  for (int v = first; v <= last; ++v) html.WriteOption(IntToText(v), caption(v), {}, v == current);
  html.EndSelect();
}

std::string KindCaption(int kind) {
  static constexpr uint32_t kIds[10] = {kTextIec104Kind1, kTextIec104Kind2, kTextIec104Kind3,
                                        kTextIec104Kind4, kTextIec104Kind5, kTextIec104Kind6,
                                        kTextIec104Kind7, kTextIec104Kind8, kTextIec104Kind9,
                                        kTextIec104Kind10};
  // Kinds count from 1 and the table from 0, so kind 3 reads kIds[2]; a number outside 1..10 gives
  // an empty caption.
  return kind >= 1 && kind <= 10 ? Lang(kIds[kind - 1]) : std::string();
}

std::string DateCaption(int mode) {
  static constexpr uint32_t kIds[3] = {kTextIec104Date0, kTextIec104Date1, kTextIec104Date2};
  // Time modes count from 0, so the mode indexes the table directly.
  return mode >= 0 && mode <= 2 ? Lang(kIds[mode]) : std::string();
}

// The period table's words.
std::string PeriodCaption(int index) { return PeriodWordsText(Iec104PeriodSecs(index)); }

}  // namespace

// ---- site -------------------------------------------------------------------------

void TNodRessIESiteIEC104::HtmlPageTabs(TRessPage& page) {
  TNodRessIESite::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTabId(kTextIecParameters, this, kIec104SecParameters, 0, {});
}

void TNodRessIESiteIEC104::HtmlToolButtons(TRessPage& page) {
  IeAddRangeButton(page, kIconIecRange, kTextIec104AddRange);
  TNodRessIESite::HtmlToolButtons(page);
}

bool TNodRessIESiteIEC104::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // The base class has the first say; the add-range action runs only for a code it did not handle.
  if (TNodRessIESite::HandleFormAction(page, argument, code)) return true;
  IeAddRangeAction(page, *this, code, kClassIdIec104Range);
  return false;
}

void TNodRessIESiteIEC104::HtmlPageSection(TRessPage& page) {
  TNodRessIESite::HtmlPageSection(page);
  // A false preamble ends the section here, before a table is opened that would need closing.
  if (!IeSectionPreamble(page, *this)) return;
  THTMLBuffer& html = page.Html;
  html.BeginWideFormTable();
  html.WritePropInputRowId(kTextIec104SlaveAddress, kIec104SitePropAddress, 5);
  if (TNodAlias* alias = ConnexionAlias()) {
    // The mask has the one bit of this protocol set, which limits the choice to its connections.
    HtmlConnexionSelect(html, kTextIec104Connexion, alias, TProtocolSet(1) << kProtocolIec104,
                        TNodConnexion::StaticClass(), 0, false);
  }
  html.EndTable();
}

// ---- range ------------------------------------------------------------------------

void TNodRessIEC104AddRange::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTabId(kTextIecParameters, this, kIec104SecParameters, 0, {});
}

void TNodRessIEC104AddRange::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  if (!IeSectionPreamble(page, *this)) return;
  THTMLBuffer& html = page.Html;
  // A sibling's change or removal since: the mark is taken again here.
  CheckOverlap();
  // Kinds 1 to 5 are the ones MakeFifo() gives a FIFO; the time mode, FIFO size and broadcast rows
  // make sense for them alone.
  const bool monitor_fifo = kind_ <= 5;
  html.BeginFormTable(kIec104LabelWidth, 0);
  html.WriteSectionRowId(kTextIec104RangeDefinition);
  html.BeginLabelRow(Lang(kTextIec104VarType), 0);
  ChoiceSelect(page, PropertyNode(kIec104RangePropType), 1, 10, kind_,
               KindCaption);
  // TypeChanged() forces the time mode of kinds above 5 back to 0, so no choice is offered there.
  if (monitor_fifo) {
    html.WriteMarkup(" ");
    ChoiceSelect(page, PropertyNode(kIec104RangePropDate), 0, 2, date_,
                 DateCaption);
  }
  html.WriteMarkup(" ");
  // The type identification that results from kind and time mode: kind 3 with mode 2 shows T35.
  html.WriteText("T" + IntToText(TypeId()));
  html.EndLabelRow();
  html.WritePropInputRowId(kTextIec104Ioa, kIec104RangePropAddress, 8);
  // Both bitstring kinds hold one object of 32 pins, so their count is shown but cannot be edited.
  if (kind_ == 2 || kind_ == 10) {
    html.WriteTextRowId(kTextIecQuantity, IntToText(count_));
  } else {
    html.WritePropInputRowId(kTextIecQuantity, kIec104RangePropCount, 3);
  }
  if (monitor_fifo) {
    // The memory the whole FIFO takes, not the part in use. A float record has 10 octets, so 1000
    // records make 10000, shown as 9 Ko because the division drops the remainder.
    const int32_t bytes = chg_count_max_ * int32_t(RecordSize());
    const std::string size = bytes > 1023 ? IntToText(bytes / 1024) + " Ko"
                                          : IntToText(bytes) + " " + Lang(kTextIec104Octets);
    html.WritePropInputRow(Lang(kTextIec104FifoMax) + " (" + size + ")",
                           kIec104RangePropChgCountMax, 6);
    html.WriteSectionRowId(kTextIec104Broadcast);
    html.WritePropRowId(kTextIec104OnChange, kIec104RangePropChanged);
    // RecordChange() applies the threshold to kinds 3 to 5 only; single points and bitstrings
    // record without it.
    if (kind_ >= 3 && changed_) html.WritePropInputRowId(kTextIec104ThresholdLabel, kIec104RangePropThreshold, 6);
    html.BeginLabelRow(Lang(kTextIec104Periodic), 0);
    if (TNod* p = PropertyNode(kIec104RangePropTopPeriod); p != nullptr && page.Editable()) {
      html.BeginSelect(1, 0, false, {}, false, p->FullPath());
      html.WriteOption("0", "---", {}, top_period_ == 0);
      // The offered periods run from index 6, 30 seconds, to index 21, one week; index 0 above
      // switches the snapshot off.
      for (int i = 6; i <= 21; ++i) html.WriteOption(IntToText(i), PeriodCaption(i), {}, i == top_period_);
      html.EndSelect();
    } else {
      html.WriteText(PeriodCaption(top_period_));
    }
    html.EndLabelRow();
  }
  // The overlap is a warning only: the values stay as entered and the range keeps working.
  if (overlap_) html.WriteImageRow(Lang(kTextIec104Overlap), kPicIecWarning);
  html.EndTable();
}
