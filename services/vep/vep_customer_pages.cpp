// The customer's pages. Its status: its state, the local times of the last
// exchange and of the next call, the exchange statistics with their reset,
// and the manual connections (optimised data, all data, structure
// synchronisation) and the disconnection. A button acts only on a tokened
// post that the page toolkit's one check accepts, from a user of level 2
// or more. The installers' "Parameters" tab: the station's account, the
// schedule of the automatic exchanges, the connection and the attempts.
// The lists of its channels, record tables and point reflections, in the
// page and in big windows of their own.
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "links/http/http_client.h"
#include "services/records/periods.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"
#include "services/vep/vep_customer_edit_grid.h"
#include "services/vep/vep_customer_grid.h"
#include "services/vep/vep_customer_node.h"
#include "services/vep/vep_page_common.h"
#include "services/vep/vep_texts.h"
#include "tree/values/links.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/page_access.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSecFlows = 38;
constexpr int32_t kSecReflections = 39;
constexpr int32_t kSecFlowsWindow = 1041;
constexpr int32_t kSecReflectionsWindow = 1042;
constexpr int32_t kSecEditWith = 1043;
constexpr int32_t kSecEditWithout = 1044;
constexpr int32_t kEditWindowWidth = 1000;
constexpr int32_t kEditWindowHeight = 800;
constexpr uint32_t kPicEdit = 15622;
constexpr int32_t kRowsInPage = 10;
constexpr int32_t kRowsInWindow = 100;
constexpr int32_t kWindowWidth = 600;
constexpr int32_t kWindowHeight = 1000;
constexpr int kSettingsLevel = 3;
constexpr uint8_t kPeriodGMTFrom = 14;  // periods of 2 h and more may follow UTC

enum : uint8_t {
  kActReset = 25,
  kActOptimised = 26,
  kActAll = 27,
  kActSync = 28,
  kActDisconnect = 29,
};

constexpr uint32_t kTextCustStatus = 137365;
constexpr uint32_t kTextLocalTimes = 341951;
constexpr uint32_t kTextClock = 342051;
constexpr uint32_t kTextLastExchange = 365880;
constexpr uint32_t kTextNextCall = 154500;
constexpr uint32_t kTextStatistics = 154600;
constexpr uint32_t kTextExchanges = 154700;
constexpr uint32_t kTextFailedExchanges = 154800;
constexpr uint32_t kTextResetStatistics = 372609;
constexpr uint32_t kTextReset = 398401;
constexpr uint32_t kTextManual = 154900;
constexpr uint32_t kTextSendOptimised = 155000;
constexpr uint32_t kTextSendAll = 155100;
constexpr uint32_t kTextSync = 155200;
constexpr uint32_t kTextSuspend = 155300;
constexpr uint32_t kTextConnect = 295513;
constexpr uint32_t kTextDisconnect = 421201;
constexpr int kButtonLevel = 2;

void SectionTitle(THTMLBuffer& html, uint32_t id) {
  html.WriteRuleRow();
  html.WriteItalicTextRow(GetLangText(id), {});
}

void ButtonRow(THTMLBuffer& html, uint32_t caption, uint8_t code, uint32_t button, bool enabled) {
  html.BeginLabelRow(GetLangText(caption), 0);
  if (enabled) html.WriteSubmitButtonStr(code, GetLangText(button), {}, kButtonWidth, 1);
  html.EndLabelRow();
}

// The resource page's rights and its genuine-post check (the toolkit's
// IsGenuinePost), and the level the buttons ask besides them: a user who
// may change the resource but is below level 2 starts no connection.
bool MayAct(TRessPage& page) {
  return page.UserLevel() >= kButtonLevel && page.Editable() && page.Tokened();
}

void ValueRow(THTMLBuffer& html, uint32_t caption, TNod* node, bool edit, int32_t width) {
  if (node == nullptr) return;
  html.BeginLabelRow(GetLangText(caption), 0);
  html.WriteNodValue(node, edit, width);
  html.EndLabelRow();
}

// The period of the automatic exchanges: "---" and the periods 1 to 21.
void PeriodSelect(THTMLBuffer& html, uint32_t caption, TNod* node, int current, bool edit) {
  if (node == nullptr) return;
  html.BeginLabelRow(GetLangText(caption), 0);
  html.BeginSelect(1, 0, !edit, {}, false, node->FullPath());
  for (int i = 0; i <= kPeriodIndexMax; ++i) {
    html.WriteOption(IntToText(i), i == 0 ? std::string("---") : PeriodText(i), {}, i == current);
  }
  html.EndSelect();
  html.EndLabelRow();
}

uint8_t ListClass(int32_t section) {
  return section == kSecFlows || section == kSecFlowsWindow ? kVepClassRecordTable
                                                            : kVepClassPoint;
}

uint32_t ListTitle(int32_t section) {
  return ListClass(section) == kVepClassRecordTable ? kTextCustListFlows
                                                    : kTextCustListReflections;
}

// The resource below the resource folder that a post of the edit window
// names: an installer who may change that resource sets its reflection
// class, and its reflection's commandable and "sent" values; nothing else.
TNodRess* EditableResourceOf(THTMLBuffer& page, TNod* node) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (node == nullptr || folder == nullptr) return nullptr;
  for (TNod* p = node->Parent(); p != nullptr && p != folder; p = p->Parent()) {
    auto* r = NodCast<TNodRess>(p);
    if (r == nullptr || !r->IsWithin(folder)) continue;
    if (!THMLGridVEPPTEdit::IsEditableNode(*r, *node)) return nullptr;
    return page.UserLevel >= kUserLevelInstaller && page_access::MayChange(page, *r) ? r : nullptr;
  }
  return nullptr;
}

void ApplyEditPost(THTMLBuffer& page) {
  if (page.Method != kHttpPost || !page.HasPostedValues() || !page_access::IsGenuinePost(page)) {
    return;
  }
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return;
  std::string name, value;
  page.Seek(0);
  while (page.NextPair(name, value)) {
    if (name.empty() || name.front() != ':') continue;
    TNod* target = folder->FindByPath(name);
    if (EditableResourceOf(page, target) == nullptr || !target->IsSettable()) continue;
    TVODRecord rec;
    MakeValueString(rec, value);
    target->SetValueIfSettable(rec);
  }
  page.Seek(0);
}

// The removal a row's link asks for: the link carries the session's token.
void ApplyRemoval(THTMLBuffer& page) {
  const int32_t id = page.TakeQueryParamInt("NodId");
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (id <= 0 || folder == nullptr || !page_access::IsGenuineLink(page)) return;
  auto* r = NodCast<TNodRess>(folder->FindByID(id));
  if (r == nullptr || r->PTChild() == nullptr) return;
  if (EditableResourceOf(page, r->PropertyNode(kRessPropPTClass)) != r) return;
  TVODRecord none;
  MakeValueLong(none, 0);
  r->SetProperty(kRessPropPTClass, none);
}

}  // namespace

void TNodVEPCustomerRess::HtmlEditPage(THTMLBuffer& page) {
  const int32_t section = page.Arg;
  if (page.UserLevel < kUserLevelInstaller) {
    page.Clear();
    return;
  }
  ApplyEditPost(page);
  if (section == kSecEditWith) ApplyRemoval(page);
  // Freed with the page's controls when the page ends.
  auto* grid = new THMLGridVEPPTEdit(&page, this, section == kSecEditWith, kSecEditWith);
  grid->EnableSearch();
  grid->Prepare();
  page.Clear();
  page.SetCompact();
  page.BeginFormPage(Lang(kTextCustEditReflections), IconID(), false, true, 0, 0, 0, section,
                     this);
  page.BeginTabBar();
  page.WriteTab(Lang(kTextCustWithReflections), this, kSecEditWith, 0, {});
  page.WriteTab(Lang(kTextCustAddReflections), this, kSecEditWithout, 0, {});
  page.EndTabBar();
  grid->Render();
  page.EndPage();
}

void TNodVEPCustomerRess::HtmlPageTabs(TRessPage& page) {
  TNodRess::HtmlPageTabs(page);
  THTMLBuffer& html = page.Html;
  if (page.UserLevel() >= kSettingsLevel) html.WriteTabId(kTextVepParametersTab, this, kSecParameters, 0, {});
  html.WriteTabId(kTextCustListFlows, this, kSecFlows, 0, {});
  html.WriteTabId(kTextCustListReflections, this, kSecReflections, 0, {});
}

void TNodVEPCustomerRess::HtmlToolButtons(TRessPage& page) {
  TNodRess::HtmlToolButtons(page);
  if (page.Section() == kSecFlows) {
    page.Html.AddTitleWindowButton(IconID(), kTextCustBigWindow, kWindowHeight, kWindowWidth,
                                   "VepCustVacList", this, kSecFlowsWindow);
  } else if (page.Section() == kSecReflections) {
    page.Html.AddTitleWindowButton(IconID(), kTextCustBigWindow, kWindowHeight, kWindowWidth,
                                   "VepCustPTList", this, kSecReflectionsWindow);
    if (page.Installer()) {
      page.Html.AddTitleWindowButton(kPicEdit, kTextCustEdit, kEditWindowHeight, kEditWindowWidth,
                                     "VepCustPTEdit", this, kSecEditWith);
    }
  }
}

void TNodVEPCustomerRess::HtmlPage(THTMLBuffer& page) {
  const int32_t section = page.Arg;
  if (section == kSecEditWith || section == kSecEditWithout) {
    HtmlEditPage(page);
    return;
  }
  if (section != kSecFlowsWindow && section != kSecReflectionsWindow) {
    TNodRess::HtmlPage(page);
    return;
  }
  page.Clear();
  if (!page_access::MayView(page, *this)) return;
  // Freed with the page's controls when the page ends.
  auto* grid = new THMLGridVEPSender(&page, this, ListClass(section), kRowsInWindow, true);
  grid->Prepare();
  page.SetCompact();
  page.BeginFormPage(Lang(ListTitle(section)) + " (" + IntToText(grid->RowCount()) + ")",
                     IconID(), false, true, 0, 0, 0, section, this);
  grid->Render();
  page.EndPage();
}

void TNodVEPCustomerRess::HtmlPageSection(TRessPage& page) {
  TNodRess::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (page.Section() == kSecFlows || page.Section() == kSecReflections) {
    // Gone before the page ends (the page frees only the grids it owns).
    THMLGridVEPSender grid(&html, this, ListClass(page.Section()), kRowsInPage, false);
    grid.Prepare();
    html.WriteMarkup("<tr><td colspan=\"2\">");
    grid.Render();
    html.WriteMarkup("</td></tr>");
    return;
  }
  if (page.Section() == kSecParameters) {
    if (page.UserLevel() < kSettingsLevel) return;
    const bool edit = page.Editable();
    SectionTitle(html, kTextCustAccount);
    ValueRow(html, kTextCustAccountId, PropertyNode(kVepCustPropVAC), edit, 16);
    SectionTitle(html, kTextCustAutoExchanges);
    PeriodSelect(html, kTextCustExchangePeriod, PropertyNode(kVepCustPropTopPeriod), top_period_,
                 edit);
    if (top_period_ != 0) ValueRow(html, kTextCustOffset, PropertyNode(kVepCustPropTopOffset), edit, 8);
    if (top_period_ >= kPeriodGMTFrom) {
      if (TNod* gmt = PropertyNode(kVepCustPropTopGMT)) {
        html.BeginLabelRow(GetLangText(kTextCustGMT), 0);
        html.WriteNodCheckBox(edit, gmt);
        html.EndLabelRow();
      }
    }
    // The polls asking the centre whether it wants a call; they follow the
    // exchanges' clock and offset.
    PeriodSelect(html, kTextCustRendezvousPeriod, PropertyNode(kVepCustPropRendezvousPeriod),
                 rendezvous_period_, edit);
    ValueRow(html, kTextCustDelayCnxMax, PropertyNode(kVepCustPropDelayCnxMax), edit, 8);
    SectionTitle(html, kTextCustDCConnection);
    if (auto* alias = NodCast<TNodAlias>(PropertyNode(kVepCustPropCnx))) {
      HtmlConnexionSelect(html, kTextCustDCConnection, alias, TProtocolSet(1) << kProtocolHTTPCustomer,
                          TNodConnexion::StaticClass(), 0, false);
    }
    ValueRow(html, kTextCustAttempts, PropertyNode(kVepCustPropTenta), edit, 4);
    return;
  }
  if (page.Section() != kSecStatus) return;
  const bool buttons = page.UserLevel() >= kButtonLevel && page.Editable();
  html.WriteTextRowId(kTextCustStatus, customer_.StatusText());
  if (customer_.DateExchange() != 0 || customer_.NextCall() != 0) {
    SectionTitle(html, kTextLocalTimes);
    html.WriteTextRowId(kTextClock, FormatSecs(LocalNow(), 0));
    html.WriteTextRowId(kTextLastExchange, LocalDate(customer_.DateExchange()));
    html.WriteTextRowId(kTextNextCall, LocalDate(customer_.NextCall()));
  }
  SectionTitle(html, kTextStatistics);
  html.WriteTextRowId(kTextExchanges, IntToText(customer_.ExchangeCount()));
  html.WriteTextRowId(kTextFailedExchanges, IntToText(customer_.ErrorCount()));
  ButtonRow(html, kTextResetStatistics, kActReset, kTextReset, buttons);
  SectionTitle(html, kTextManual);
  ButtonRow(html, kTextSendOptimised, kActOptimised, kTextConnect, buttons);
  ButtonRow(html, kTextSendAll, kActAll, kTextConnect, buttons);
  ButtonRow(html, kTextSync, kActSync, kTextConnect, buttons);
  ButtonRow(html, kTextSuspend, kActDisconnect, kTextDisconnect, buttons);
}

bool TNodVEPCustomerRess::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (argument != kSecStatus || code < kActReset || code > kActDisconnect || !MayAct(page)) {
    return TNodRess::HandleFormAction(page, argument, code);
  }
  switch (code) {
    case kActReset: customer_.ResetStatistics(); break;
    case kActOptimised: customer_.RequestMode(kVepModeOptimised); break;
    case kActAll: customer_.RequestMode(kVepModeAll); break;
    case kActSync: customer_.RequestMode(kVepModeSync); break;
    case kActDisconnect:
      Release();
      customer_.Disconnect();
      break;
    default: break;
  }
  page.Html.WriteRedirect(page.Html.FormNode != nullptr ? page.Html.FormNode : this, argument, {});
  return true;
}
