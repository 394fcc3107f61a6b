/*
 * Serves the dashboards page: HtmlPage picks a dashboard for the user, stores the posted commands,
 * then writes the frame, the sidebar and the dashboard's own content. OfferedDashboard decides
 * whether a node may be shown, and both the sidebar and ChooseDashboard rely on it, so the list
 * and the choice agree. The choice and the view settings live in the session and carry over to the
 * next request. Request and answer share one buffer, so everything posted must be read before the
 * page is cleared.
 */
#include "trends/dashboards/dashboard_page.h"

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_folder.h"
#include "tree/core/root.h"
#include "tree/users/rights_set.h"
#include "tree/users/user.h"
#include "trends/dashboards/dashboard_kit.h"
#include "trends/dashboards/dashboard_markup.h"
#include "trends/dashboards/dashboard_resource.h"
#include "trends/dashboards/dashboard_texts.h"
#include "web/gui/gui_menu.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

BRIXY_NOD_CLASS_DEFINE(TNodDashboard, TNodVarBoolean)

namespace {

constexpr std::string_view kSessNodId = "TDB_NodId";

// Takes the first match in tree order, starting after the folder, which is itself not tested.
TNodRessTDB_* FirstOffered(TNod* folder, const THTMLBuffer& page, const TAttribSet& view) {
  for (TNod* n = folder->NextInTree(folder, false); n != nullptr; n = n->NextInTree(folder, false))
    if (TNodRessTDB_* d = OfferedDashboard(n, page, view)) return d;
  return nullptr;
}

std::string PageURL(const TNod& self, const THTMLBuffer& page, int32_t arg) {
  (void)page;
  return NodPathURL(page, &self, arg);
}

// Opens the Container element and leaves it open for HtmlPage to close. Without a chosen dashboard
// the bar has no title.
void WriteNavigation(THTMLBuffer& page, TNodRessTDB_* chosen) {
  Put(page,
      "\r<div id=\"Container\">"
      "\r<nav class=\"navbar navbar-fixed-top navbar-dashboard\" role=\"navigation\">"
      "\r<div class=\"container-fluid\">\r<div class=\"navbar-header\">"
      "\r<a id=\"menu-toggle\" href=\"#\" class=\"glyphicon glyphicon-menu-hamburger "
      "navbar-toggle\" title=\"" +
          TDBHtml(Lang(kTDBTextShowHideMenu)) + "\"></a>");
  if (chosen != nullptr) {
    const std::string caption = TDBHtml(chosen->GetCaption());
    Put(page, "\r<h2 class=\"navbar-title\" data-toggle=\"tooltip\" data-placement=\"bottom\" "
              "title=\"" + caption + "\">" + caption + "</h2>");
  }
  Put(page, "\r</div>\r</div>\r</nav>");
}

// Leaves two div elements open, the outer container and the wrapper row, so that the main area
// lands beside the sidebar; HtmlPage closes them.
void WriteSidebar(THTMLBuffer& page, const TNodDashboard& self, TNod* folder,
                  const TAttribSet& view, TNodRessTDB_* chosen) {
  Put(page,
      "\r<div class=\"container-fluid\">\r<div class=\"row\" id=\"wrapper\">"
      "\r<aside id=\"sidebar-wrapper\">\r<ul class=\"sidebar-nav\">");
  // The new-window link opens this page with argument 1, and there the link to the home page takes
  // its place.
  if (page.Arg != 0) {
    Put(page, "\r<li class=\"sidebar-brand\"><a href=\"" +
                  HtmlAttrEscapeRaw(AddSessionPrefix(page, "/brix")) +
                  "\" target=\"_blank\" title=\"" + TDBHtml(Lang(kTDBTextBackHome)) +
                  "\"><img src=\"" + HtmlAttrEscapeRaw(LibFileURL(kTDBPicBackHome)) +
                  "\" alt=\"\"></a></li>");
  } else {
    Put(page, "\r<li class=\"sidebar-newwindow\"><a href=\"" +
                  HtmlAttrEscapeRaw(PageURL(self, page, 1)) + "\" target=\"_blank\" title=\"" +
                  TDBHtml(Lang(kTDBTextNewWindow)) +
                  "\"><span class=\"glyphicon glyphicon-new-window\"></span></a></li>");
  }
  const std::string title = Lang(kTDBTextDashboard) + ": ";
  for (TNod* n = folder != nullptr ? folder->NextInTree(folder, false) : nullptr; n != nullptr;
       n = n->NextInTree(folder, false)) {
    TNodRessTDB_* d = OfferedDashboard(n, page, view);
    if (d == nullptr) continue;
    const std::string caption = d->GetCaption();
    // Keeps the current argument, so a switch of dashboard stays in the same kind of window.
    // ChooseDashboard reads the NodId.
    const std::string url = PageURL(self, page, page.Arg) + "?NodId=" + IntToText(d->NodId());
    Put(page, std::string("\r<li") + (d == chosen ? " class=\"active\"" : "") + "><a href=\"" +
                  HtmlAttrEscapeRaw(url) + "\" title=\"" + TDBHtml(title + caption) +
                  "\"><img src=\"" + HtmlAttrEscapeRaw(LibFileURL(d->IconID())) +
                  "\" alt=\"\"> " + TDBHtml(caption) + "</a></li>");
  }
  Put(page, "\r</ul>\r</aside>");
}

}  // namespace

void TNodDashboard::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdDashboard, kTDBPicDashboards, kTDBTextDashboards);
}

void TNodDashboard::Action(int action) {
  TNodVarBoolean::Action(action);
  // The menu entry is registered on start only; other actions are left to the base class.
  if (action == kActStart)
    RegisterGUIMenuItem(kDashboardMenuId, 1, 2, int32_t(kTDBTextDashboards), this, 0, false,
                        nullptr);
}

TNodRessTDB_* OfferedDashboard(TNod* node, const THTMLBuffer& page, const TAttribSet& view) {
  auto* d = NodCast<TNodRessTDB_>(node);
  if (d == nullptr || !d->Value() || !page_access::MayView(page, *d)) return nullptr;
  TAttribSet groups;
  d->GetGroupSet(groups);
  return AttribSetOverlaps(groups, view) ? d : nullptr;
}

TNodRessTDB_* ChooseDashboard(THTMLBuffer& page, const TAttribSet& view) {
  TNod* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return nullptr;
  // Ids are looked up from the root, or from the folder itself when it has no root.
  TNod* root = folder->Root() != nullptr ? static_cast<TNod*>(folder->Root()) : folder;
  if (page.HasQueryParam("NodId")) {
    const int32_t id = page.TakeQueryParamInt("NodId");
    page.DeleteQueryParam("NodId");
    // An id that is not offered to this user is passed over without an error, and the choice goes
    // on with the session's.
    if (TNodRessTDB_* d = OfferedDashboard(root->FindByID(id), page, view)) {
      page.SetSessVarInt(kSessNodId, d->NodId());
      return d;
    }
  }
  TNodRessTDB_* candidate = FirstOffered(folder, page, view);
  if (candidate == nullptr) {
    page.DeleteSessVar(kSessNodId);
    return nullptr;
  }
  // The first offered dashboard stands in when the session has no id yet. A remembered id is
  // tested again, because the dashboard or the user's rights may have changed since.
  const int32_t id = page.GetSessVarInt(kSessNodId, candidate->NodId());
  TNodRessTDB_* chosen = OfferedDashboard(root->FindByID(id), page, view);
  if (chosen == nullptr) chosen = candidate;
  page.SetSessVarInt(kSessNodId, chosen->NodId());
  return chosen;
}

void ApplyDashboardCommands(THTMLBuffer& page, const TNodRessTDB_& dashboard) {
  if (!page.HasPostedValues()) return;
  // The id ends each session key, so every dashboard keeps its own view: node 1234 uses
  // TDB_Date1234.
  const std::string id = IntToText(dashboard.NodId());
  const std::string date_key = THTMLBuffer::ButtonKey(kTDBCmdDate);
  const std::string zoom_key = THTMLBuffer::ButtonKey(kTDBCmdZoom);
  const std::string scale_key = THTMLBuffer::ButtonKey(kTDBCmdScale);
  // Only the three commands are read: the page has no other field, and
  // posted node paths must not reach the tree from here.
  std::string name, value;
  page.Seek(0);
  while (page.NextPair(name, value)) {
    if (value.empty()) continue;
    if (name == date_key) {
      const int32_t t = ParseSecs(value, 20);
      // Only a time above zero replaces the stored date; otherwise the earlier one stays.
      if (t > 0) page.SetSessVarInt("TDB_Date" + id, t);
    } else if (name == zoom_key) {
      page.SetSessVarInt("TDB_Zoom" + id, TextToIntLoose(value));
    } else if (name == scale_key) {
      page.SetSessVarInt("TDB_TScale" + id, TextToIntLoose(value));
      // A zoom is an hour, day or month number depending on the scale, so it loses its meaning
      // when the scale changes: hour 14 is no month.
      page.DeleteSessVar("TDB_Zoom" + id);
    }
  }
  page.Seek(0);
}

void TNodDashboard::HtmlPage(THTMLBuffer& page) {
  TNod* folder = TNodFolderRessource::Instance();
  TAttribSet view;
  if (auto* user = NodCast<TNodUser>(page.User)) user->GetViewGroups(view);
  TNodRessTDB_* chosen = folder != nullptr ? ChooseDashboard(page, view) : nullptr;
  // Runs before the dashboard is rendered, so a posted change already shows in this answer.
  if (chosen != nullptr) ApplyDashboardCommands(page, *chosen);
  // The request's body has been read: the page is written over it.
  page.Clear();
  page.BeginRaw();
  page.ContentCode = kContentTextHtml;
  page.CharsetCode = kCharsetUtf8;
  // Without the resources folder the answer stays empty, but EndRaw must still match BeginRaw.
  if (folder == nullptr) {
    page.EndRaw();
    return;
  }

  DashboardPageHead(page, Lang(kTDBTextDashboard));
  WriteNavigation(page, chosen);
  WriteSidebar(page, *this, folder, view, chosen);
  Put(page, "\r<main class=\"container-fluid\">");
  if (chosen != nullptr) {
    // The dashboard is the page's node only while it renders; the old node is put back for the
    // code that follows.
    TNod* previous = page.PageNode;
    page.PageNode = chosen;
    chosen->RenderDashboard(page);
    page.PageNode = previous;
  } else {
    Put(page, "\r<div class=\"row\"><section class=\"col-xs-12\"><div class=\"callout-info\">" +
                  TDBHtml(Lang(kTDBTextNoDashboard)) + "</div></section></div>");
    // DashboardReadyScript below needs jQuery, so this branch loads the scripts itself. With a
    // dashboard, that is left to RenderDashboard.
    DashboardScripts(page);
  }
  // The three closing div tags end the wrapper row, the outer container and Container, opened by
  // WriteSidebar and WriteNavigation.
  Put(page, "\r</main>\r<footer><div>" + TDBHtml(Lang(kTDBTextCredit)) +
                "</div></footer>\r</div>\r</div>\r</div>");
  DashboardReadyScript(page);
  DashboardPageEnd(page);
  page.EndRaw();
}
