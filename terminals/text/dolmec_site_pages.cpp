// The panel site's page: for installers, a tab with the home screen's
// settings and a tab with the sets the lists of states browse.
//
// Every change is a tokened post checked in its handler (page_access): the
// set grid removes a member through a post carrying the member's path under
// "ITEM", never through a plain link.
#include <string>

#include "kernel/lib/dictionary.h"
#include "resources/ress_page.h"
#include "terminals/text/dolmec_site.h"
#include "terminals/text/dolmec_std.h"
#include "terminals/text/text_terminal_ids.h"
#include "trends/explorer/node_pickers.h"
#include "tree/groups/node_set.h"
#include "tree/groups/attribute_set.h"
#include "tree/users/rights_set.h"
#include "web/controls/grid.h"
#include "web/pages/attrib_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kSectionParameters = 39;
constexpr int32_t kSectionGroups = 40;
constexpr int32_t kSectionSets = 42;
constexpr int kSiteButtonShow = 25;
constexpr int32_t kSiteLabelWidth = 300;
constexpr uint32_t kPictureRemove = 13896;
constexpr uint32_t kExplorerSets = 0x4000;
constexpr uint32_t kPictureExplorer = 17769;

// The members of the site's set list, each with a tool that posts its
// removal (the session's token in the post).
class THTMLGridDolmecSet : public THTMLGrid {
 public:
  THTMLGridDolmecSet(THTMLBuffer* page, TNodRessKelBusDolmec* site, bool editable)
      : THTMLGrid(page, site, nullptr, 0, true, 0, 0), site_(site), editable_(editable) {
    AddColumn(-1, 2, {}, false, false, 1);
    AddColumn(-20, 1, Lang(kTextDolmecLabel), false, false, 2);
    AddColumn(-1, 2, {}, false, false, 3);
  }
  void Fill() override {
    TNodSet* list = site_->SetList();
    if (list == nullptr) return;
    for (int32_t i = 1; i <= list->MemberCount(); ++i)
      if (TNod* m = list->Member(i)) AddRow(m);
  }
  void WriteRow(void* row, int32_t, int) override {
    THTMLBuffer* page = Buffer();
    auto* member = static_cast<TNod*>(row);
    if (page == nullptr || member == nullptr) return;
    WriteRowStart();
    page->WriteMarkup("<td style=\"text-align:center;\">");
    page->BeginImageTag(member->IconID());
    page->WriteMarkup(">");
    page->WriteMarkup("</td><td><NoBR>");
    page->WriteText(member->GetCaption());
    page->WriteMarkup("</NoBR></td>");
    page->WriteMarkup("<td style=\"background-color:#D0D0D0;text-align:center;\">");
    if (editable_) {
      page->SetQueryParamNod("ITEM", member);
      std::string url = NodPathURL(*page, site_, kSectionSets);
      if (!page->QueryText.empty()) url += "?" + page->QueryText;
      page->DeleteQueryParam("ITEM");
      const std::string post =
          "var f=document.createElement('form');f.method='post';f.action='" + JSEscape(url, false) +
          "';var i=document.createElement('input');i.type='hidden';i.name='" +
          JSEscape(kSessionTokenKey, false) + "';i.value='" + JSEscape(page->SessionToken(), false) +
          "';f.appendChild(i);document.body.appendChild(f);f.submit();";
      page->BeginImageTag(kPictureRemove);
      page->WriteMarkup("class=\"dolmec-remove\" style=\"cursor:pointer;\" onclick=\"" + post + "\">");
    }
    page->WriteMarkup("</td></tr>");
  }

 private:
  TNodRessKelBusDolmec* site_;
  bool editable_;
};

// May the request change the site: an installer's genuine post.
bool PostAllowed(TRessPage& page, const TNod& site) {
  return page.Installer() && page.Tokened() && page_access::MayChange(page.Html, site);
}

void CheckRow(THTMLBuffer& html, TNod* screen, int32_t index, uint32_t caption) {
  TNod* node = screen->PropertyNode(index);
  if (node == nullptr) return;
  html.WriteMarkup("<label style=\"margin-right:12px;\">");
  html.WriteNodCheckBox(page_access::MaySet(html, *node), node);
  html.WriteText(Lang(caption));
  html.WriteMarkup("</label>");
}

void ParametersSection(TRessPage& page, TNodRessKelBusDolmec& site) {
  TNodDolmecStd* screen = site.Screen();
  if (screen == nullptr) return;
  THTMLBuffer& html = page.Html;
  const bool editable = page.Editable();
  html.BeginFormTable(kSiteLabelWidth, 0);
  html.WriteSectionRowId(kTextDolmecParameters);
  if (!screen->ControlCodeSet()) {
    // Without a control code anybody at the panel may command.
    html.WriteMarkup("<tr><td colspan=2 class=\"dolmec-warning\" style=\"color:#B00000;\">");
    html.WriteText(Lang(kTextDolmecNoControlCode));
    html.WriteMarkup("</td></tr>");
  }
  const uint32_t labels[] = {kTextDolmecJournal, kTextDolmecZones, kTextDolmecState, kTextDolmecTraces};
  html.BeginLabelRow(Lang(kTextDolmecDisplay), 0);
  for (int i = 0; i < 4; ++i) CheckRow(html, screen, kDolmecPropJrnlEnabled + i, labels[i]);
  html.EndLabelRow();
  html.BeginLabelRow(Lang(kTextDolmecCodeProtect), 0);
  for (int i = 0; i < 4; ++i) CheckRow(html, screen, kDolmecPropJrnlCodeProtect + i, labels[i]);
  html.EndLabelRow();
  // The groups whose events the journal pages show, in the set editor of
  // the attribute model (its post checks the right to change the property).
  HtmlAttribSetRow(html, AttribFamilyFolder(kAttribFamilyGroup),
                   NodCast<TNodPropAttribSet>(screen->PropertyNode(kDolmecPropGroup)), editable,
                   kTextDolmecJournalGroups, kTextDolmecJournalGroups, screen);
  // The codes are write-only: an empty field keeps the stored code.
  html.WriteNodValueRowId(kTextDolmecViewCode, 16, "new-password", 0, !editable,
                          screen->PropertyNode(kDolmecPropCodeCons), true, true);
  html.WriteNodValueRowId(kTextDolmecControlCode, 16, "new-password", 0, !editable,
                          screen->PropertyNode(kDolmecPropCodeComm), true, true);
  const std::string second = Lang(kTextDolmecSecond).substr(0, 3);
  html.BeginLabelRow(Lang(kTextDolmecDelay) + " (" + second + ")", 0);
  html.WriteNodValue(screen->PropertyNode(kDolmecPropDelay), editable, 4);
  html.EndLabelRow();
  if (editable) html.WriteButtonRow({}, Lang(kTextDolmecRefresh), 100, kSiteButtonShow);
  html.EndTable();
}

void SetsSection(TRessPage& page, TNodRessKelBusDolmec& site) {
  THTMLBuffer& html = page.Html;
  html.WriteMarkup("<TABLE width=100%><TR><TD>");
  THTMLGridDolmecSet grid(&html, &site, page.Editable() && page.Installer());
  grid.Prepare();
  // The dropped node comes back as a tokened post.
  grid.RenderWithDropPostRow(NodPathURL(html, &site, kSectionSets) + "?NOD=");
  html.WriteMarkup("</TD></TR></TABLE>");
}

// Adds the node named by the post's or the query's "NOD" to the set list.
bool AddNamedSet(TNodRessKelBusDolmec& site, TNod* node, bool any_node) {
  TNodSet* list = site.SetList();
  if (list == nullptr || node == nullptr) return false;
  if (!any_node && NodCast<TNodSet>(node) == nullptr) return false;
  return list->AddMember(node);
}

}  // namespace

void TNodRessKelBusDolmec::HtmlPageTabs(TRessPage& page) {
  TNodRessKelBusSite::HtmlPageTabs(page);
  if (!page.Installer()) return;
  page.Html.WriteTabId(kTextDolmecParameters, this, kSectionParameters, 0, {});
  page.Html.WriteTabId(kTextDolmecSets, this, kSectionSets, 0, {});
}

void TNodRessKelBusDolmec::HtmlToolButtons(TRessPage& page) {
  TNodRessKelBusSite::HtmlToolButtons(page);
  if (page.Section() == kSectionSets && page.Installer())
    HtmlExplorerButton(page.Html, kPictureExplorer, kTextDolmecSets, kExplorerSets);
}

void TNodRessKelBusDolmec::HtmlPageSection(TRessPage& page) {
  TNodRessKelBusSite::HtmlPageSection(page);
  page.Html.PageNode = this;
  if (!page.Installer()) return;
  if (page.Section() >= kSectionParameters && page.Section() <= kSectionGroups + 1) {
    ParametersSection(page, *this);
  } else if (page.Section() == kSectionSets) {
    SetsSection(page, *this);
  }
}

bool TNodRessKelBusDolmec::HandleToggleAction(TRessPage& page) {
  if (TNodRessKelBusSite::HandleToggleAction(page)) return true;
  if (page.Section() != kSectionSets) return false;
  THTMLBuffer& html = page.Html;
  const bool allowed = PostAllowed(page, *this);
  if (html.HasQueryParam("NOD")) {
    if (allowed) AddNamedSet(*this, html.QueryParamNod("NOD", TNod::StaticClass()), false);
    html.DeleteQueryParam("NOD");
  }
  if (html.HasQueryParam("ITEM")) {
    // A removal is a tokened post, never a plain link.
    TNod* member = html.QueryParamNod("ITEM", TNod::StaticClass());
    if (allowed && member != nullptr && SetList() != nullptr) SetList()->RemoveMember(member);
    html.DeleteQueryParam("ITEM");
  }
  return false;
}

bool TNodRessKelBusDolmec::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessKelBusSite::HandleFormAction(page, argument, code)) return true;
  if (!PostAllowed(page, *this)) return false;
  THTMLBuffer& html = page.Html;
  if (argument == kSectionSets && html.HasQueryParam("NOD")) {
    AddNamedSet(*this, html.QueryParamNod("NOD", TNod::StaticClass()), true);
    html.DeleteQueryParam("NOD");
  }
  if (code == kSiteButtonShow) {
    if (TNodDolmecStd* screen = Screen()) screen->ShowOnTerminals();
  }
  return false;
}
