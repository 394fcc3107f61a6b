// The page sections of the counter, the chronometer, the action schedule
// and the photo recorder: the status (10), the parameters (13) for
// installers, and each class's own sections.
#include <span>
#include <string>
#include <string_view>

#include "kernel/lib/clock.h"
#include "kernel/lib/lang_text.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "logic/computed/chrono.h"
#include "logic/computed/computed_ids.h"
#include "logic/computed/computed_page_rows.h"
#include "logic/computed/counter.h"
#include "logic/computed/planning_action.h"
#include "logic/computed/snapshot.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace computed_rows {

// Writes nothing at all when the property is absent, so a caller need not test for it. The same
// call serves reading and editing, since Editable() is handed on to the writer.
void ValueRow(TRessPage& page, TNod& owner, int32_t n, std::string_view label, int32_t width) {
  TNod* prop = owner.PropertyNode(n);
  if (prop == nullptr) return;
  page.Html.BeginLabelRow(label, 0);
  page.Html.WriteNodValue(prop, page.Editable(), width);
  page.Html.EndLabelRow();
}

// The form field is named by the property's full path and each option carries the choice's number
// as text, so the number is what gets posted, not the position in the list. With choices 0, 1, 2
// and a stored 1, the second option is marked as selected.
void SelectRow(TRessPage& page, TNod& owner, int32_t n, std::string_view label,
               std::span<const TSelectChoice> choices, bool submit) {
  TNod* prop = owner.PropertyNode(n);
  if (prop == nullptr) return;
  const int32_t current = prop->AsLong();
  page.Html.BeginLabelRow(label, 0);
  if (!page.Editable()) {
    // A stored value that matches no choice leaves the label with an empty cell.
    for (const TSelectChoice& c : choices)
      if (c.Value == current) page.Html.WriteText(c.Caption);
  } else {
    page.Html.BeginSelect(1, 0, false, {}, submit, prop->FullPath());
    for (const TSelectChoice& c : choices)
      page.Html.WriteOption(IntToText(c.Value), c.Caption, {}, c.Value == current);
    page.Html.EndSelect();
  }
  page.Html.EndLabelRow();
}

// Only hides the tab. Section 13 can still be requested by number, so each class tests the user
// level again before it writes the section.
void ParametersTab(TRessPage& page, TNodRess& r) {
  if (page.UserLevel() >= kComputedLevelInstaller)
    page.Html.WriteTabId(kCmpTextParameters, &r, kComputedSecParameters, 0, {});
}

}  // namespace computed_rows

using namespace computed_rows;

namespace {

// Captions of the sections and rows.
constexpr TLangText kTextCoefficient{93910};
constexpr TLangText kTextSetValue{93935};
constexpr TLangText kTextRisingEdge{93965};
constexpr TLangText kTextFallingEdge{93992};
constexpr TLangText kTextCountingKind{94023};
constexpr TLangText kTextCounterInit{94055};
constexpr TLangText kTextValueRow{94132};
constexpr TLangText kTextTimeFormat{94146};
constexpr TLangText kTextChronoInit{94177};
constexpr TLangText kTextCycleInit{94240};
constexpr TLangText kTextValueInStatus{94290};
constexpr TLangText kTextEditActions{94346};
constexpr TLangText kTextActionCount{94386};
constexpr TLangText kTextImportActions{94422};
constexpr TLangText kTextEraseActions{94472};
constexpr TLangText kTextExportActions{94520};
constexpr TLangText kTextMaxPhotos{94570};
constexpr TLangText kTextRefusedLine{94685};
constexpr TLangText kTextLastPhoto{94715};
constexpr TLangText kTextReceptionVariable{94643};
constexpr TLangText kTextAnalogueValue{101078};

// Section number of the counter's own tab, kept apart from the shared numbers 10 to 13.
constexpr int32_t kSecInitialization = 38;

}  // namespace

// ---- counter ------------------------------------------------------------------------

void TNodRessCptDcpt::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  ParametersTab(page, *this);
  if (page.UserLevel() >= kComputedLevelInstaller)
    page.Html.WriteTab(TLangText{102613} /* "Initialisation" */, this, kSecInitialization, 0, {});
}

void TNodRessCptDcpt::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  // Set after the base class has run and before any field is written: the unit, integer and
  // decimal fields below are passed property numbers without an owner node.
  page.Html.PageNode = this;
  switch (page.Section()) {
    case kComputedSecStatus:
      page.StatusRow(*this);
      return;
    case kComputedSecParameters: {
      if (page.UserLevel() < kComputedLevelInstaller) return;
      ValueRow(page, *this, kPropCoef, kTextCoefficient, kValueWidth);
      ValueRow(page, *this, kPropSetPoint, kTextSetValue, kValueWidth);
      const TSelectChoice kKinds[] = {
          {0, kTextRisingEdge}, {1, kTextFallingEdge}, {2, kTextAnalogueValue}};
      // Submits on change because the choice decides the class of the In pin: storing Fall leads
      // through Changed to RebuildIn, which may replace a Boolean pin with an analogue one or the
      // reverse.
      SelectRow(page, *this, kPropFall, kTextCountingKind, kKinds, true);
      page.Html.BeginFieldsRow(kTextUnit, 0);
      // Three fields share one row. Only the last call passes true as its final argument, and no
      // separate call ends the row, so a field added after it has to take over that argument.
      page.Html.WritePropField({}, kPropUnit, page.Editable(), false);
      page.Html.WritePropField(kTextIntegers, kPropInteger, page.Editable(), false);
      page.Html.WritePropField(GetLangText(29419)  /* "Nombre de décimales" */, kPropDecimal, page.Editable(), true);
      return;
    }
    case kSecInitialization:
      if (page.UserLevel() < kComputedLevelInstaller) return;
      page.Html.WriteSectionRow(kTextCounterInit);
      ValueRow(page, *this, kPropValue, kTextValueRow, kValueWidth);
      return;
    default:
      return;
  }
}

// ---- chronometer --------------------------------------------------------------------

void TNodRessChrono::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  ParametersTab(page, *this);
}

void TNodRessChrono::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  if (page.Section() == kComputedSecStatus) {
    page.StatusRow(*this);
    return;
  }
  if (page.Section() != kComputedSecParameters || page.UserLevel() < kComputedLevelInstaller)
    return;
  // The stored time mode is the format number itself, not its place in this array: choosing the
  // third entry stores 12. Entries can therefore be reordered without changing the meaning of
  // saved values.
  static constexpr int kFormats[] = {5, 6, 12, 13, 15, 16, 17};
  TSelectChoice choices[std::size(kFormats)];
  for (size_t i = 0; i < std::size(kFormats); ++i)
    choices[i] = {kFormats[i], DateFormatName(kFormats[i])};
  SelectRow(page, *this, kPropTimeMode, kTextTimeFormat, choices, false);
  ValueRow(page, *this, kPropSetPoint, kTextChronoInit, kValueWidth);
  ValueRow(page, *this, kPropModulo, kTextCycleInit, kValueWidth);
}

// ---- action schedule -------------------------------------------------------------

namespace {

constexpr int32_t kSecExport = 28;
constexpr int32_t kSecImportForm = 29;
// Button codes and section numbers of the schedule run on from 25 to 29 without overlap.
// HandleFormAction tests the codes for clear and export; the import code goes to the upload form,
// whose post is recognised in HandleToggleAction by its section, method and body instead.
constexpr uint8_t kButtonClear = 25;
constexpr uint8_t kButtonExport = 26;
constexpr uint8_t kButtonImport = 27;

}  // namespace

void TNodRessPlanningAction::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  ParametersTab(page, *this);
}

// Draws the status and the parameters, and also serves two requests that are not ordinary page
// sections: the export as a plain text download and the upload form that fills the frame.
void TNodRessPlanningAction::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  switch (page.Section()) {
    case kComputedSecStatus:
      page.StatusRow(*this);
      return;
    case kComputedSecParameters: {
      if (page.UserLevel() < kComputedLevelInstaller) return;
      ValueRow(page, *this, kPropCaptAndValue, kTextValueInStatus, kValueWidth);
      page.Html.WriteSectionRow(kTextEditActions);
      page.Html.WriteTextRow(kTextActionCount,
                             list_ != nullptr ? IntToText(int32_t(list_->List().Count())) : "---");
      // The result of the last import is kept in the node, so the refused line stays on the page
      // until another import succeeds or the list is cleared.
      if (!last_import_.Ok()) {
        page.Html.BeginLabelRow(kTextImportActions, 0);
        page.Html.WriteColorLabel(kTextRefusedLine.Str() + " " + IntToText(int32_t(last_import_.BadLine)),
                                  "#C00000", false, true);
        page.Html.EndLabelRow();
      }
      if (page.Editable()) {
        page.Html.WriteButtonRow(kTextEraseActions, GetLangText(kCmpTextClear), 0, kButtonClear);
        page.Html.WriteButtonRow(kTextExportActions, GetLangText(kCmpTextExport), 0, kButtonExport);
        // The upload form in its own frame, so that the file's post does
        // not carry this form's fields.
        page.Html.WriteMarkup("<tr><td colspan=\"2\">");
        page.Html.WriteNodFrame(this, kSecImportForm, 600, {}, 0);
        page.Html.WriteMarkup("</td></tr>");
      }
      return;
    }
    case kSecExport:
      // Drops what the base class has already written, so that the download holds the action
      // list's text and nothing else. Without a list the download is empty.
      page.Html.Clear();
      page.Html.SetDownloadName(kContentTextPlain, "Export", false, "Txt");
      page.Html.AppendStr(list_ != nullptr ? list_->List().ExportText() : std::string());
      return;
    case kSecImportForm:
      // The frame loads this section as a request of its own, so the level test made for the
      // surrounding page does not cover it. The form posts to section 13, the section
      // HandleToggleAction expects.
      if (page.UserLevel() < kComputedLevelInstaller) return;
      page.Html.WriteUploadForm(kCmpTextImportActions, this, kComputedSecParameters, {}, 220, true,
                                kButtonImport, kCmpTextImport, 0, 0);
      return;
    default:
      return;
  }
}

// The base class gets the first chance, and its true ends the handling. The argument is the number
// of the section the form belongs to; codes from other sections are left alone.
bool TNodRessPlanningAction::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRess::HandleFormAction(page, argument, code)) return true;
  if (argument != kComputedSecParameters || page.UserLevel() < kComputedLevelInstaller)
    return false;
  if (code == kButtonClear && list_ != nullptr && page.Html.CheckSessionToken()) {
    list_->Clear();
    // Resets the import result together with the list, otherwise the page would go on naming a
    // refused line of actions that are gone.
    last_import_ = {};
  } else if (code == kButtonExport) {
    // Export reuses the section code: with the argument switched to the export section,
    // HtmlPageSection replaces the page with the file. True is returned because the reply is then
    // complete.
    page.Html.Arg = kSecExport;
    HtmlPageSection(page);
    return true;
  }
  return false;
}

// Takes in an uploaded action file and merges it into the list. It returns false even after a
// merge; the outcome reaches the user through last_import_, which the parameters section reads.
// The size is tested before the first two bytes are read, and these must be the dashes that open a
// multipart boundary.
bool TNodRessPlanningAction::HandleToggleAction(TRessPage& page) {
  if (TNodRess::HandleToggleAction(page)) return true;
  THTMLBuffer& html = page.Html;
  // An upload: a multipart body, with the session's token, by an installer.
  if (page.Section() != kComputedSecParameters || html.Method != kHttpPost ||
      page.UserLevel() < kComputedLevelInstaller || html.Count() < 2 || html.Data()[0] != '-' ||
      html.Data()[1] != '-' || !html.CheckSessionToken())
    return false;
  std::string file_name;
  std::unique_ptr<TBuffer> file = html.ExtractUpload(file_name);
  // An upload without a file part, or a schedule without a list, leaves both the actions and the
  // previous import result as they were.
  if (file == nullptr || list_ == nullptr) return false;
  last_import_ = list_->Merge({reinterpret_cast<const char*>(file->Data()), file->Count()});
  return false;
}

// ---- photo recorder --------------------------------------------------------------

void TNodRessSnapShot::HtmlToolButtons(TRessPage& page) {
  TNodRess::HtmlToolButtons(page);
  if (snapshot_ == nullptr) return;
  // The address stands inside a quoted JavaScript string, so it is escaped for that context; the
  // image addresses further down go into HTML attributes and need the other escape.
  page.Html.AddTitleButton(kPictureRecordedPhotos, GetLangText(kCmpTextRecordedPhotos),
                           "window.open('" + JSEscapeUrl(page.Html.NodURL(snapshot_, 0, {})) +
                               "','WPhotos','width=830,height=510,resizable=yes')");
}

void TNodRessSnapShot::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  ParametersTab(page, *this);
}

void TNodRessSnapShot::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  page.Html.PageNode = this;
  THTMLBuffer& html = page.Html;
  if (page.Section() == kComputedSecStatus && snapshot_ != nullptr) {
    html.WriteMarkup("<tr><td colspan=\"2\"><table border=\"0\"><tr><td width=\"300\">");
    std::string head = "Last photo received on";
    // The reception time appears only when a picture has arrived. Times are held in UTC and turned
    // to local time just for display.
    if (snapshot_->HasPicture()) head += " " + FormatSecs(UTCToLocal(snapshot_->ReceptionTime()), 2);
    html.WriteText(head + ",");
    html.WriteMarkup("</td><td width=\"300\">");
    // The right-hand column describes the newest stored photo, whose time is worked out from its
    // name, while the left-hand one uses the snapshot node's reception time. With nothing stored
    // the text is left out.
    if (TNod* newest = snapshot_->Newest()) {
      const std::string name(newest->GetName().View());
      html.WriteText(kTextLastPhoto.Str() + " " +
                     FormatSecs(UTCToLocal(ShotNameTime(name)), 2) + " (" + name + ")");
    }
    html.WriteMarkup("</td></tr><tr><td><img src=\"" +
                     HtmlAttrEscapeRaw(html.NodURL(snapshot_, 3, {})) +
                     "\" width=\"320\" height=\"230\" alt=\"\"></td><td><img src=\"" +
                     HtmlAttrEscapeRaw(html.NodURL(snapshot_, 4, "ID=0")) +
                     "\" width=\"320\" height=\"230\" alt=\"\"></td></tr></table></td></tr>");
    return;
  }
  // Reached for the status section too when there is no snapshot node; the test then ends the
  // method without output.
  if (page.Section() != kComputedSecParameters || page.UserLevel() < kComputedLevelInstaller)
    return;
  ValueRow(page, *this, kPropMaxCount, kTextMaxPhotos, kValueWidth);
  if (snapshot_ != nullptr) html.WriteTextRow(kTextReceptionVariable, NodPathURL(html, snapshot_, 0));
}
