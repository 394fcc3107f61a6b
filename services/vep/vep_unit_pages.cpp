// The pages of a remote unit: its status (the last exchange and what the
// unit says of its software) and, for installers, the "Parameters" tab with
// its identifier, its watch delay and the requests told to the unit at its
// next exchange: wink, parameter save, rebuild, parameter upload, file
// offer. Every request is taken only from an installer's tokened post.
#include <algorithm>
#include <string>
#include <vector>

#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/number_text.h"
#include "services/records/vca_text.h"
#include "services/vep/vep_page_common.h"
#include "services/vep/vep_point_nodes.h"
#include "services/vep/vep_texts.h"
#include "services/vep/vep_unit_nodes.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Section number that ties two places together: the window button of a finished upload opens it,
// and HtmlPageSection answers it with the file's table.
constexpr int32_t kSecParamFile = 1042;
constexpr uint16_t kPendingRefreshSecs = 5;
// Field names are shared by the page that draws the boxes and by HandleToggleAction that reads
// them back, so both sides must use these constants.
constexpr std::string_view kWinkField = "VEPWINK";
constexpr std::string_view kParLocalField = "VEPPARLOCAL";
constexpr uint32_t kTextShow = 230904;   // "Afficher"
// File kinds a unit may be offered: its parameters and its firmware images.
constexpr int kOfferKinds[] = {5, 9, 11};

// The codes must stay contiguous: HandleFormAction accepts the range from kActRebuild to
// kActSavePar and hands everything outside it to the base class. A new code needs to lie between
// those two bounds, or move them, and needs its own case in the switch.
enum : uint8_t {
  kActRebuild = 33,
  kActFetch = 34,
  kActFetchClear = 35,
  kActFetchAbort = 36,
  kActOffer = 37,
  kActOfferClear = 38,
  kActOfferAbort = 39,
  kActSavePar = 40,
};
// Kept just below the range because its button sits in the page title and not on the Parameters
// tab; HandleFormAction tests it before it looks at the section.
constexpr uint8_t kActRemoveInvalid = 32;

// A text that converts to time 0 reads as "---", so 0 can never be shown as a date.
std::string CompactDate(const std::string& compact) {
  const int32_t t = CompactTextToTime(compact);
  return t == 0 ? "---" : FormatSecs(t, 0);
}

// "+01:00" from seconds east of Greenwich.
std::string GMTOffsetText(int32_t seconds) {
  // The sign is split off first, since under an hour it would be lost in the division: -1800 /
  // 3600 is 0. With -5400, a is 5400, which gives 1 hour and 90 % 60 = 30 minutes behind a "-".
  const int32_t a = seconds < 0 ? -seconds : seconds;
  return std::string(seconds < 0 ? "-" : "+") + IntToText(a / 3600) + ":" +
         IntToTextPadded((a / 60) % 60, 2);
}

// "12 / 1 000 Ko": the progress of a transfer.
std::string Progress(uint32_t done, uint32_t total) {
  // Whole kilobytes only, the rest is dropped: 1023 bytes count as 0 and 12288 as 12. Dividing
  // before the cast keeps even the largest uint32_t within int32_t.
  return IntToTextGrouped(int32_t(done / 1024)) + " / " + IntToTextGrouped(int32_t(total / 1024)) +
         " " + std::string(GetLangText(kTextKb));
}

void Button(THTMLBuffer& html, uint8_t code, uint32_t caption) {
  html.WriteSubmitButtonStr(code, GetLangText(caption), {}, kButtonWidth, 1);
}

// A row: its caption (none for 0), a text and a button (none for code 0).
void RequestRow(THTMLBuffer& html, uint32_t caption, std::string_view text, uint8_t code,
                uint32_t button) {
  // Caption 0 gives an empty label, which lets the offer's state row read as a continuation of the
  // file name row above it.
  html.BeginLabelRow(caption == 0 ? std::string_view() : GetLangText(caption), 0);
  if (!text.empty()) {
    html.WriteText(text);
    html.WriteText(" ");
  }
  // Callers pass code 0 for a user who may not make requests, so the row keeps its text and loses
  // only its button.
  if (code != 0) Button(html, code, button);
  html.EndLabelRow();
}

// What the first enabled zone point is: the pack of the unit.
std::string PackType(TNodRessVEPUTL& unit) {
  // Children that are not points, disabled points and points of other kinds are passed over, so
  // the answer depends on child order: the first enabled zone of either kind decides, even if a
  // later one differs.
  for (TNod* n = unit.FirstChild(); n != nullptr; n = n->NextSibling()) {
    auto* point = NodCast<TNodRessPTS>(n);
    if (point == nullptr || !point->Enabled()) continue;
    if (point->KindNumber() == kPtsKindZoneFP) return std::string(GetLangText(kTextUtlPilotWire));
    if (point->KindNumber() == kPtsKindZoneTOR) return std::string(GetLangText(kTextUtlOnOff));
  }
  return "---";
}

// Used both to draw the controls and to accept what they post. The handlers add the token test
// themselves, because drawing a page does not need it.
bool MayRequest(TRessPage& page) { return page.Installer() && page.Editable(); }

// The files of the station's store a unit may be offered, by name ("~" in
// a stored name stands for ".").
std::vector<std::string> OfferableFiles() {
  std::vector<std::string> names;
  THard* hard = Hard();
  if (hard == nullptr) return names;
  const std::string dir = hard->GetParamDir();
  TBuffer list;
  hard->ListFiles(dir, &list, false, false, {});
  // The listing was just written into this buffer, so reading has to start again from its
  // beginning.
  list.Seek(0);
  std::string entry;
  while (list.Position() < list.Count() && list.ReadShortStrRaw(entry)) {
    // An entry may carry a path; only the part after the last slash is kept, and an entry without
    // a slash is taken whole.
    const size_t slash = entry.rfind('/');
    const std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
    // The last "." or "~" starts the extension: in "Offer~bin" it is at 5, leaving "bin". Names
    // without one, or with nothing in front of it, are skipped.
    const size_t dot = name.find_last_of(".~");
    if (dot == std::string::npos || dot == 0) continue;
    const int kind = FileKindFromExt(std::string_view(name).substr(dot + 1));
    if (std::find(std::begin(kOfferKinds), std::end(kOfferKinds), kind) != std::end(kOfferKinds)) {
      // The name is kept as stored, "~" included, so that it still matches the file in the store.
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The file to offer: "---" and the offerable files, the current one kept
// even when it is no longer in the store.
void OfferSelect(THTMLBuffer& html, TNod* node, const std::string& current, bool edit) {
  if (node == nullptr) return;
  std::vector<std::string> names = OfferableFiles();
  // Added after the sort, so it comes first. Without it no option would equal the current name and
  // none would be marked as selected.
  if (!current.empty() && std::find(names.begin(), names.end(), current) == names.end()) {
    names.insert(names.begin(), current);
  }
  html.BeginSelect(1, 240, !edit, {}, false, node->FullPath());
  html.WriteOption({}, "---", {}, current.empty());
  for (const std::string& name : names) html.WriteOption(name, name, {}, name == current);
  html.EndSelect();
}

// The received parameter file: TAB-separated cells, CR-ended rows.
void ParamFileTable(THTMLBuffer& html, std::string_view text) {
  // A row of the page's table holding the file's own table.
  html.WriteMarkup("<tr><td colspan=\"2\">");
  html.WriteMarkup("<table style=\"font-size:12px;border-collapse:collapse\" border=\"1\">");
  while (!text.empty()) {
    // A last row without its CR is still shown: find returns npos, substr takes the whole rest and
    // text becomes empty, which ends the loop. A CR at the very end adds no extra row.
    const size_t end = text.find('\r');
    std::string_view row = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // With CR LF line ends the LF is left at the front of the following row and would otherwise
    // land in its first cell.
    if (!row.empty() && row.front() == '\n') row.remove_prefix(1);
    html.WriteMarkup("<tr>");
    // The cell is written before the test for a further TAB, so a row without any gives one cell,
    // and "a", TAB, TAB, "b" gives three with the middle one empty.
    while (true) {
      const size_t tab = row.find('\t');
      html.WriteMarkup("<td>");
      html.WriteText(row.substr(0, tab));
      html.WriteMarkup("</td>");
      if (tab == std::string_view::npos) break;
      row.remove_prefix(tab + 1);
    }
    html.WriteMarkup("</tr>");
  }
  html.WriteMarkup("</table></td></tr>");
}

}  // namespace

void TNodRessVEPUTL::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  // Hiding the tab is not enough to protect it: HtmlPageSection checks for an installer again, as
  // a section can be asked for without its tab.
  if (page.Installer()) page.Html.WriteTabId(kTextVepParametersTab, this, kSecParameters, 0, {});
}

void TNodRessVEPUTL::HtmlToolButtons(TRessPage& page) {
  TNodRess::HtmlToolButtons(page);
  if (page.Installer()) {
    page.Html.AddTitleSubmitButton(kPicDelete, GetLangText(kTextUtlRemoveInvalid),
                                   kActRemoveInvalid);
  }
}

void TNodRessVEPUTL::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  // The box is drawn for every user who sees this section, but can be changed only when MayRequest
  // holds.
  if (page.Section() == kSecGeneral) {
    html.WriteSectionRowId(kTextUtlLocalPoints);
    html.BeginLabelRow({}, 0);
    html.WriteCheckBox(kParLocalField, GetLangText(kTextUtlAllParLocal), MayRequest(page),
                       unit_.AllParLocal());
    html.EndLabelRow();
    return;
  }
  // The state is tested again here because the upload may have been cleared or restarted since the
  // button was drawn; the window then stays empty.
  if (page.Section() == kSecParamFile) {
    if (page.Installer() && unit_.Upload.State() == kVepTransferDone) {
      ParamFileTable(html, unit_.Upload.Received());
    }
    return;
  }
  if (page.Section() == kSecStatus) {
    const TSoftHeader& h = unit_.Header();
    // Header values the unit has not sent are empty and show as "---".
    const auto text = [&](TSoftKey key) {
      return h.Values[key].empty() ? std::string("---") : h.Values[key];
    };
    html.WriteTextRowId(kTextUtlLastExchange, LocalDate(unit_.DateExchange()));
    html.WriteTextRowId(kTextUtlExchangeCount, IntToText(int32_t(unit_.CountExchange())));
    html.WriteRuleRow();
    html.WriteTextRowId(kTextUtlSoftName, text(kSoftName));
    html.WriteTextRowId(kTextUtlSoftVersion, text(kSoftVersion));
    html.WriteTextRowId(kTextUtlSoftDate, CompactDate(h.Values[kSoftDate]));
    html.WriteTextRowId(kTextUtlPackType, PackType(*this));
    html.WriteTextRowId(kTextUtlURL, text(kSoftURL));
    html.WriteTextRowId(kTextUtlGMTOffset, GMTOffsetText(h.Int(kSoftGMTOffset)));
    html.WriteTextRowId(kTextUtlWinSum, GetLangText(h.Int(kSoftWinSum) != 0 ? kTextYes : kTextNo));
    html.WriteTextRowId(kTextUtlNextCall, CompactDate(h.Values[kSoftNextCall]));
    html.WriteTextRowId(kTextUtlStartDate, CompactDate(h.Values[kSoftStartDate]));
    return;
  }
  if (page.Section() != kSecParameters || !page.Installer()) return;
  // Decides every control below: without it an installer still sees the values and states, but no
  // buttons and no editable fields.
  const bool may = MayRequest(page);
  html.BeginLabelRow(GetLangText(kTextUtlVID), 0);
  html.WriteNodValue(PropertyNode(kUtlPropVID), may, 12);
  html.EndLabelRow();
  html.BeginLabelRow(GetLangText(kTextUtlWDDelay), 0);
  html.WriteNodValue(PropertyNode(kUtlPropWDDelay), may, 8);
  html.EndLabelRow();
  html.BeginLabelRow({}, 0);
  html.WriteCheckBox(kWinkField, GetLangText(kTextUtlWink), may, unit_.Wink);
  html.EndLabelRow();
  // While the request waits, a text stands in place of the button, so the page does not offer to
  // ask twice. The rebuild row below works the same way.
  if (unit_.SaveParAsked) {
    RequestRow(html, kTextUtlSavePar, GetLangText(kTextUtlWaitingSend), 0, 0);
  } else {
    RequestRow(html, kTextUtlSavePar, {}, may ? kActSavePar : 0, kTextUtlAsk);
  }
  if (unit_.RebuildAsked) {
    RequestRow(html, kTextUtlRebuild, GetLangText(kTextUtlWaitingRebuild), 0, 0);
  } else {
    RequestRow(html, kTextUtlRebuild, {}, may ? kActRebuild : 0, kTextUtlAsk);
  }
  html.WriteRuleRow();

  const TVepParamUpload& up = unit_.Upload;
  // Each state offers only the step that fits it: ask when idle, clear when asked, done or failed,
  // abort when running. A new transfer is offered only after a finished or failed one has been
  // cleared.
  switch (up.State()) {
    case kVepTransferIdle:
      RequestRow(html, kTextUtlFetchPar, {}, may ? kActFetch : 0, kTextUtlFetch);
      break;
    case kVepTransferAsked:
      RequestRow(html, kTextUtlFetchPar, {}, may ? kActFetchClear : 0, kTextCancel);
      break;
    case kVepTransferRunning:
      // The bytes received so far are the progress: 12288 of 1024000 show as 12 out of 1000
      // kilobytes.
      RequestRow(html, kTextUtlFetchPar,
                 std::string(GetLangText(kTextInProgress)) + " " +
                     Progress(uint32_t(up.Received().size()), up.Total()) + " " + up.Name(),
                 may ? kActFetchAbort : 0, kTextCancel);
      break;
    case kVepTransferDone:
      html.BeginLabelRow(GetLangText(kTextUtlFetchPar), 0);
      html.WriteText(std::string(GetLangText(kTextUtlParFetched)) + " " + up.Name() + " ");
      html.WriteWindowButton(this, kSecParamFile, kButtonWidth, 600, 400, GetLangText(kTextShow),
                             "VEPPAR", {});
      if (may) {
        html.WriteText(" ");
        Button(html, kActFetchClear, kTextClear);
      }
      html.EndLabelRow();
      break;
    // Any state without a case of its own is shown as an error, with clearing as the only way on.
    default:
      RequestRow(html, kTextUtlFetchPar, GetLangText(kTextErrorWord), may ? kActFetchClear : 0,
                 kTextClear);
      break;
  }

  const TVepFileOffer& offer = unit_.Offer;
  // The file can be picked only while no transfer depends on it. When asked, running or failed,
  // the name is plain text, so the page gives no way to swap the file under a transfer.
  const bool choosing = offer.State() == kVepTransferIdle || offer.State() == kVepTransferDone;
  html.BeginLabelRow(GetLangText(kTextUtlFileToSend), 0);
  if (may && choosing) {
    OfferSelect(html, PropertyNode(kUtlPropGFileName), offer.Name(), true);
  } else {
    html.WriteText(offer.Name().empty() ? std::string("---") : offer.Name());
  }
  html.EndLabelRow();
  // Mirrors the upload switch, with one difference: after a finished offer the list is open again,
  // yet the send button returns only once the offer is cleared to idle.
  switch (offer.State()) {
    case kVepTransferIdle:
      RequestRow(html, 0, {}, may ? kActOffer : 0, kTextUtlSend);
      break;
    case kVepTransferAsked:
      RequestRow(html, 0, offer.Name(), may ? kActOfferClear : 0, kTextCancel);
      break;
    case kVepTransferRunning:
      RequestRow(html, 0,
                 std::string(GetLangText(kTextInProgress)) + " " +
                     Progress(offer.Offset(), offer.Size()) + " " + offer.Name(),
                 may ? kActOfferAbort : 0, kTextCancel);
      break;
    case kVepTransferDone:
      RequestRow(html, 0,
                 std::string(GetLangText(kTextUtlFileSent)) + " " + offer.Name(),
                 may ? kActOfferClear : 0, kTextClear);
      break;
    default:
      RequestRow(html, 0, GetLangText(kTextErrorWord), may ? kActOfferClear : 0,
                 kTextClear);
      break;
  }
  // A request waits for the unit's next exchange, or a transfer runs: the
  // page follows it.
  const auto pending = [](uint8_t state) {
    return state == kVepTransferAsked || state == kVepTransferRunning;
  };
  // Idle, finished and failed transfers do not refresh the page, since nothing more will change by
  // itself. A waiting wink does not count either.
  if (unit_.SaveParAsked || unit_.RebuildAsked || pending(up.State()) ||
      pending(offer.State())) {
    html.RefreshSecs = kPendingRefreshSecs;
  }
}

// Check boxes are applied here as a side effect; the request then goes on to the base class in
// every case, whether or not a box was taken.
bool TNodRessVEPUTL::HandleToggleAction(TRessPage& page) {
  // The wink box posts "1" or "0" with every post of the tab.
  THTMLBuffer& html = page.Html;
  std::string value;
  if (page.Section() == kSecParameters && MayRequest(page) && html.Method == kHttpPost &&
      html.IsPosted(kWinkField, value, 8) && page.Tokened()) {
    // A post without the field leaves the flag alone; when the field is there, any value but "1"
    // clears it.
    unit_.Wink = value == "1";
  }
  // The labels box of the general page: set for every point, or cleared
  // for every point; a post that leaves it as shown changes nothing.
  if (page.Section() == kSecGeneral && MayRequest(page) && html.Method == kHttpPost &&
      html.IsPosted(kParLocalField, value, 8) && page.Tokened() &&
      (value == "1") != unit_.AllParLocal()) {
    // Reached only when the box differs from what AllParLocal gives. A "0" posted while that is
    // already false is skipped, so saving the page does not wipe points that were set one by one.
    unit_.SetAllParLocal(value == "1");
    // The setting was changed on the unit's points and not through their nodes, so each point node
    // has to be told that its property changed.
    for (TNod* n = FirstChild(); n != nullptr; n = n->NextSibling()) {
      if (NodCast<TNodRessPTS>(n) != nullptr) n->NotifyChildChange(kPtsPropParLocal);
    }
  }
  return TNodRess::HandleToggleAction(page);
}

bool TNodRessVEPUTL::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  // Tested before the section filter because the title button can be pressed from other sections
  // too. It relies on MayPostSetting at installer level in place of the MayRequest and token pair
  // used below.
  if (code == kActRemoveInvalid && page.MayPostSetting(*this, TRessPage::kInstallerLevel)) {
    RemoveInvalidPoints();
    // Answering a post with a redirect keeps a browser reload from sending the action a second
    // time.
    page.Html.WriteRedirect(page.Html.FormNode != nullptr ? page.Html.FormNode : this, argument,
                            {});
    return true;
  }
  // The argument is the section the form was posted from; codes from other sections may mean
  // something else and belong to the base class.
  if (argument != kSecParameters || code < kActRebuild || code > kActSavePar) {
    return TNodRess::HandleFormAction(page, argument, code);
  }
  // A refused request is not answered here: it changes nothing on the unit and is left to the base
  // class.
  if (!MayRequest(page) || !page.Tokened()) return TNodRess::HandleFormAction(page, argument, code);
  switch (code) {
    case kActRebuild: unit_.RebuildAsked = true; break;
    case kActFetch: unit_.Upload.Ask(); break;
    case kActFetchClear: unit_.Upload.Clear(); break;
    case kActFetchAbort: unit_.Upload.Abort(); break;
    case kActOffer: unit_.Offer.Offer(); break;
    // The offered file's name is also the value of this property, so its node must be told after
    // the offer is cleared.
    case kActOfferClear:
      unit_.Offer.Clear();
      NotifyChildChange(kUtlPropGFileName);
      break;
    case kActOfferAbort: unit_.Offer.Abort(); break;
    case kActSavePar: unit_.SaveParAsked = true; break;
    default: break;
  }
  page.Html.WriteRedirect(page.Html.FormNode != nullptr ? page.Html.FormNode : this, argument, {});
  return true;
}
