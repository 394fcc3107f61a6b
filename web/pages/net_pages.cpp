/*
 * Draws the page of a network and of a connection, and carries out the commands posted on it.
 * WriteNetPage first works out which tab and connection the request means, then lets ServeCommands
 * change the network, and draws from the result, so the answer shows the state after the post.
 * What differs between network classes comes from section objects found through a table keyed by
 * class. A connection's page mostly hands over to the page of the network above it.
 * RegisterNetPages has to run before these pages can be served; the section table and the trace
 * writer it fills are shared by all requests.
 */
#include "web/pages/net_pages.h"

#include <string>
#include <unordered_map>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "links/core/link_objects.h"
#include "links/core/link_runtime.h"
#include "links/core/net_lan.h"
#include "links/core/net_node.h"
#include "web/pages/connexion_pages.h"
#include "web/pages/net_monitor_page.h"
#include "web/pages/page_pictures.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr uint32_t kPicNetReset = 15990;
constexpr uint32_t kPicDeleteConnexion = 13896;
constexpr int32_t kLabelWidth = 180;

// The table is created on first use, so a registration can come at any point of start-up. It holds
// bare pointers and owns nothing.
std::unordered_map<const TNodClass*, const TNetPageSections*>& NetSectionsTable() {
  static std::unordered_map<const TNodClass*, const TNetPageSections*> table;
  return table;
}

TNetMonitorPageWriter g_monitor_writer = nullptr;

// The LAN: its addresses on the main tab.
class TLanPageSections : public TNetPageSections {
 public:
  void HtmlConfigSection(TNodNet& net, THTMLBuffer& page) const override {
    TNetPageSections::HtmlConfigSection(net, page);
    // The page asks for this section on tabs 0 to 6, so without this test the address rows would
    // be repeated on the medium tabs and the connection list.
    if (page.Arg != kNetTabMain) return;
    // The rows below name just a property, so the node that has it must be set first.
    page.PageNode = &net;
    page.WritePropInputRowId(kTextLanIPAddress, kLanPropHoteIP, 16);
    page.WritePropInputRowId(kTextLanSubnetMask, kLanPropMaskIP, 16);
    page.WritePropInputRowId(kTextLanDefaultGateway, kLanPropBridgeIP, 16);
  }
};

// ---- the page ---------------------------------------------------------------

// The index of the connection among the network's connection children.
int32_t ConnexionIndex(const TNodNet& net, const TNod* cnx) {
  // Children of other kinds are passed over without being counted. With a connection, another node
  // and a second connection, the indexes are 0 and 1 and the tabs 8 and 9. NthConnexion and
  // WriteTabBar count the same way and must keep doing so, or a tab would open the wrong
  // connection.
  int32_t i = 0;
  for (TNod* c = net.FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (NodCast<TNodConnexion>(c) == nullptr) continue;
    if (c == cnx) return i;
    ++i;
  }
  return -1;
}

// The reverse of ConnexionIndex; an index past the last connection, or a negative one, gives null.
TNodConnexion* NthConnexion(const TNodNet& net, int32_t index) {
  int32_t i = 0;
  for (TNod* c = net.FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* cnx = NodCast<TNodConnexion>(c);
    if (cnx == nullptr) continue;
    if (i++ == index) return cnx;
  }
  return nullptr;
}

// The connection the page shows: ITEM (a connection child), else the tab
// code's; tab is set to the code of what is shown.
TNodConnexion* ShownConnexion(TNodNet& net, THTMLBuffer& page, int32_t& tab) {
  TNod* item = page.ItemNod(TNodConnexion::StaticClass());
  // ITEM comes from the request and may name a connection of another network; such a node is
  // passed over and the tab code decides.
  if (item != nullptr && item->Parent() == &net) {
    tab = kNetTabFirstConnexion + ConnexionIndex(net, item);
    return NodCast<TNodConnexion>(item);
  }
  if (tab < kNetTabFirstConnexion) return nullptr;
  TNodConnexion* cnx = NthConnexion(net, tab - kNetTabFirstConnexion);
  // The connection may have gone since the link was drawn. With two connections, tab 10 asks for
  // index 2, finds nothing and becomes the main tab.
  if (cnx == nullptr) tab = kNetTabMain;
  return cnx;
}

// A network that answers with the plain node class has no connection class, so adding and deleting
// are not offered.
bool HasConnexionClass(const TNodNet& net) {
  return &net.ConnexionClass() != &TNod::StaticClass();
}

// A disabled connection of the network's connection class, not fixed.
bool MayDeleteConnexion(const TNodNet& net, const TNodConnexion& cnx, const THTMLBuffer& page) {
  // Tested both when the button is drawn and when the command arrives, so a posted 15 is refused
  // under the same conditions that hide the button.
  return HasConnexionClass(net) && cnx.Class().InheritsFrom(net.ConnexionClass()) && !cnx.Value() &&
         !NodClassIsFixed(cnx.Class()) && page_access::MayChange(page, cnx);
}

void WriteEmptyPage(THTMLBuffer& page) {
  page.Clear();
  page.BeginPage({}, 0, false, 3);
}

void WriteMonitorPage(TNod& owner, TNetMonitor* ring, THTMLBuffer& page) {
  if (ring != nullptr && g_monitor_writer != nullptr)
    g_monitor_writer(owner, page);
  else
    WriteEmptyPage(page);
}

// The commands of a permitted POST; false when the page is ended.
bool ServeCommands(TNodNet& net, THTMLBuffer& page, TNodConnexion*& cnx, int32_t& tab) {
  const bool own_net = IsPageNet(net, page);
  // Read before the command loop, so that ApplyConnexionRules at the end receives the mode from
  // before the commands; 0 when no connection is shown.
  const uint8_t kind_before = cnx != nullptr ? cnx->Record().ConnectionMode : 0;
  bool go_on = true;
  if (page.HasPostedValues()) {
    std::string value;
    uint8_t code = 0;
    // One post may carry several commands. They run in order, and a change to cnx or tab counts
    // for the commands after it and for the caller, which passed both by reference.
    while (page.NextCommand(value, 255, code)) {
      if (code == kNetCmdReset) {
        // Never the network the request came through: its page would go.
        if (!own_net) net.RequestReset();
      } else if (code == kNetCmdAddConnexion) {
        if (!HasConnexionClass(net)) continue;
        if (TNodConnexion* added = net.FindConnexion({})) {
          cnx = added;
          tab = kNetTabFirstConnexion + ConnexionIndex(net, added);
          page.ReloadChoiceFrame(added->GetCaption(), added->WebPath(), false, {});
        }
      } else if (code == kNetCmdDeleteConnexion) {
        if (cnx != nullptr && MayDeleteConnexion(net, *cnx, page)) {
          // Both variables must change with the free: cnx would point to freed memory in the steps
          // below and in the caller, and the tab number would now mean the next connection. After
          // deleting tab 8 of tabs 8 and 9, the former 9 is 8.
          TNod::Free(cnx);
          cnx = nullptr;
          tab = kNetTabMain;
        }
      } else if (code == kNetCmdBack) {
        if (net.Parent() != nullptr) {
          page.WriteRedirect(net.Parent(), 0, {});
          // The redirect is the whole answer; false keeps WriteNetPage from clearing it and
          // drawing over it.
          return false;
        }
      } else if (cnx != nullptr && tab >= kNetTabFirstConnexion) {
        // True from the connection stops the remaining commands, but the page is still drawn.
        if (CnxHtmlActionPage(*cnx, page, value, code)) break;
      } else if (NetParseParameter(net, page, value, code)) {
        // Unlike a connection's command, true here also ends the page, though the closing steps
        // below the loop still run.
        go_on = false;
        break;
      }
    }
  }
  // The switch of the network the request came through stays on.
  if (own_net && !net.Value()) net.SetBoolean(true);
  if (cnx != nullptr) {
    TakePostedConnexionPassword(*cnx, page);
    ApplyConnexionRules(*cnx, kind_before);
  }
  return go_on;
}

void WriteTitleButtons(TNodNet& net, THTMLBuffer& page, TNodConnexion* cnx) {
  if (page.CanEdit && !IsPageNet(net, page))
    page.AddTitleSubmitButton(kPicNetReset, Lang(kTextNetReset), kNetCmdReset);
  if (NetTraceOn() && net.Monitor()) {
    // A connection with a ring of its own opens that one; otherwise the button opens the network's
    // ring, even on a connection's tab.
    if (cnx != nullptr && cnx->TraceRing() != nullptr)
      page.AddTitleWindowButton(kPicMonitor, kTextNetMonitorOfConnexion, kNetMonitorHeight,
                                kNetMonitorWidth, "WMonitor", cnx, kNetTabMonitor);
    else
      page.AddTitleWindowButton(kPicMonitor, kTextNetMonitorOfNetwork, kNetMonitorHeight,
                                kNetMonitorWidth, "WMonitor", &net, kNetTabMonitor);
  }
  if (cnx != nullptr && page.CanEdit && MayDeleteConnexion(net, *cnx, page)) {
    // The caption ends up inside a quoted script string, hence the escaping where the question is
    // inserted.
    const std::string question = std::string(GetLangText(kTextDelete)) + ": " + cnx->GetCaption();
    // The hidden field stands for the pressed button. It is taken out again after the submit, so a
    // later submit of the same form does not carry the delete command.
    page.AddTitleButton(
        kPicDeleteConnexion, GetLangText(kTextDelete),
        "if (confirm('" + JSQuoteEscape(question) +
            "')==true){var I=document.createElement('input');I.type='hidden';I.name='" +
            THTMLBuffer::ButtonKey(kNetCmdDeleteConnexion) +
            "';document.forms[0].appendChild(I);event.getTarget().getForm().submit();"
            "document.forms[0].removeChild(I);}");
  }
}

void WriteTabBar(TNodNet& net, THTMLBuffer& page) {
  page.BeginTabBar();
  // The main tab, so that the other tabs lead back to it.
  page.WriteTabId(kTextParameters, &net, kNetTabMain, 0, {});
  NetHtmlTabs(net, page);
  // Codes are handed out by counting connections in child order from 8, which is how
  // ShownConnexion reads them back.
  int32_t code = kNetTabFirstConnexion;
  for (TNod* c = net.FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* cnx = NodCast<TNodConnexion>(c);
    if (cnx == nullptr) continue;
    page.WriteTab(cnx->Title().empty() ? cnx->GetName().Str() : cnx->Title(), &net, code++, 0,
                  {});
  }
  // Ending the bar also opens the form table that the tab's rows go into; WriteNetPage closes it.
  page.EndTabBarToForm(kLabelWidth);
}

void WriteMainTab(TNodNet& net, THTMLBuffer& page) {
  page.PageNode = &net;
  if (const uint32_t picture = net.PictureId(); picture != 0) {
    page.WriteMarkup("<tr><td colspan=\"2\" align=\"center\">");
    page.WriteLibImage(picture);
    page.WriteMarkup("</td></tr>");
  }
  page.WriteSectionRowId(kTextParameters);
  // The switch of the network the request came through is not offered:
  // switching it off would cut the page off.
  if (IsPageNet(net, page))
    page.WriteTextRowId(kTextEnabled, BoolToText(net.Value()));
  else
    page.WriteNodCheckBoxRow(Lang(kTextEnabled), true, &net);
  // The status property keeps the English names; the page says them in the
  // user's language.
  page.WriteTextRowId(kTextStatus, RunStateLangText(net.NetStatus()) + ", " +
                                       ComResultLangText(ComCode(net.NetError())));
  page.WritePropInputRowId(kTextLegend, kNetPropTitle, 60);
  page.WriteNodCheckBoxRow(Lang(kTextNetMonitor), true, net.PropertyNode(kNetPropMonitor));
  NetHtmlConfigSection(net, page);
}

}  // namespace

// ---- the base sections ------------------------------------------------------

void TNetPageSections::HtmlHook(TNodNet&, THTMLBuffer&) const {}

// An override that does not call this one loses the link to tab 6.
void TNetPageSections::HtmlTabs(TNodNet& net, THTMLBuffer& page) const {
  page.WriteTabId(kTextConnection, &net, kNetTabConnections, 0, {});
}

bool TNetPageSections::ParseParameter(TNodNet&, THTMLBuffer&, std::string_view, uint8_t) const {
  return false;
}

void TNetPageSections::HtmlConfigSection(TNodNet&, THTMLBuffer&) const {}

void TNetPageSections::HtmlCvTable(TNodNet& net, THTMLBuffer& page) const {
  page.WriteSectionRowId(kTextNetConnectionsList);
  page.WriteMarkup("<tr><td colspan=\"2\">");
  page.BeginTextGridTable(4, "40,60,160,", "ID,CV,PROTOCOL,SOCKET");
  int32_t n = 0;
  for (TCv* cv = net.FirstCv(); cv != nullptr; cv = cv->NextCv()) {
    const std::string line = cv->StatusLine();
    page.BeginRow(0, 0);
    page.WriteTextCell(IntToText(++n), true);
    // The first column is a running number counted here, not something the channel keeps; fields 1
    // to 3 of the tab-separated status line fill CV, PROTOCOL and SOCKET.
    for (int f = 1; f <= 3; ++f) page.WriteTextCell(StrField(line, f, '\t'), true);
    page.WriteMarkup("</tr>");
  }
  page.EndTable();
  page.WriteMarkup("</td></tr>");
}

void TNetPageSections::MonitorPageHook(TNodNet&, THTMLBuffer&) const {}

void RegisterNetPageSections(const TNodClass& cls, const TNetPageSections* sections) {
  if (sections == nullptr)
    NetSectionsTable().erase(&cls);
  else
    NetSectionsTable()[&cls] = sections;
}

const TNetPageSections& NetPageSections(const TNodClass& cls) {
  static const TNetPageSections base;
  const auto& table = NetSectionsTable();
  // Goes from the class up to its ancestors and takes the first entry. A class derived from the
  // LAN class without an entry therefore gets the LAN sections. The search is repeated at every
  // call, so a new registration counts at once.
  for (const TNodClass* c = &cls; c != nullptr; c = c->Parent()) {
    auto it = table.find(c);
    if (it != table.end()) return *it->second;
  }
  return base;
}

void NetHtmlHook(TNodNet& net, THTMLBuffer& page) {
  NetPageSections(net.Class()).HtmlHook(net, page);
}
void NetHtmlTabs(TNodNet& net, THTMLBuffer& page) {
  NetPageSections(net.Class()).HtmlTabs(net, page);
}
bool NetParseParameter(TNodNet& net, THTMLBuffer& page, std::string_view value, uint8_t code) {
  return NetPageSections(net.Class()).ParseParameter(net, page, value, code);
}
void NetHtmlConfigSection(TNodNet& net, THTMLBuffer& page) {
  NetPageSections(net.Class()).HtmlConfigSection(net, page);
}
void NetHtmlCvTable(TNodNet& net, THTMLBuffer& page) {
  NetPageSections(net.Class()).HtmlCvTable(net, page);
}
void NetMonitorPageHook(TNodNet& net, THTMLBuffer& page) {
  NetPageSections(net.Class()).MonitorPageHook(net, page);
}

// Compares addresses; a page with no network set matches none.
bool IsPageNet(const TNodNet& net, const THTMLBuffer& page) { return page.Net == &net; }

void SetNetMonitorPageWriter(TNetMonitorPageWriter writer) { g_monitor_writer = writer; }

void WriteNetPage(TNod& node, THTMLBuffer& page) {
  auto* net = NodCast<TNodNet>(&node);
  if (net == nullptr) return;
  // Tab 7 leaves before ServeCommands, so its posts are left to the trace writer and the network's
  // own commands are not taken there.
  if (page.Arg == kNetTabMonitor) {
    WriteMonitorPage(*net, net->TraceRing(), page);
    return;
  }
  int32_t tab = page.Arg;
  // Resolved before the commands, because delete and the connection's own commands act on the
  // connection shown.
  TNodConnexion* cnx = ShownConnexion(*net, page, tab);
  if (page_access::MayPostChange(page, *net)) {
    if (!ServeCommands(*net, page, cnx, tab)) return;
  }
  page.Arg = tab;

  page.Clear();
  // Sections read page.Arg to decide what to draw, so it must hold the final tab, which a command
  // may have changed.
  page.Arg = tab;
  NetHtmlHook(*net, page);
  WriteTitleButtons(*net, page, cnx);
  uint64_t actions = ActionBit(kActionRefresh) | ActionBit(kActionCancel) |
                     ActionBit(kActionEnable) | ActionBit(kActionBack);
  if (page.CanEdit && HasConnexionClass(*net)) actions |= ActionBit(kActionAdd);
  page.BeginForm(net->GetCaption(), net->IconID(), false, true, actions, tab, net);
  WriteTabBar(*net, page);
  if (tab == kNetTabMain) {
    WriteMainTab(*net, page);
  } else if (tab >= 1 && tab <= 5) {
    page.PageNode = net;
    NetHtmlConfigSection(*net, page);
  } else if (tab == kNetTabConnections) {
    page.PageNode = net;
    NetHtmlConfigSection(*net, page);
    NetHtmlCvTable(*net, page);
  } else if (cnx != nullptr) {
    CnxHtmlStatusPage(*cnx, page, CnxConnectionKinds(*cnx));
  }
  page.EndTable();
  page.PageNode = net;
}

void WriteConnexionNodePage(TNod& node, THTMLBuffer& page) {
  auto* cnx = NodCast<TNodConnexion>(&node);
  if (cnx == nullptr) return;
  if (page.Arg == kNetTabMonitor) {
    WriteMonitorPage(*cnx, cnx->TraceRing(), page);
    return;
  }
  TNodNet* net = nullptr;
  // Stops at the nearest network above.
  for (TNod* p = cnx->Parent(); p != nullptr && net == nullptr; p = p->Parent())
    net = NodCast<TNodNet>(p);
  if (net != nullptr && net->IsWithin(page.ServedRoot) && page_access::MayView(page, *net)) {
    // The network's page with this connection's tab, at the network's levels.
    page.SetQueryParamNod("ITEM", cnx);
    // The flag was set for the connection's page; the network's page needs it measured against the
    // network's edit level.
    page.CanEdit = page.UserLevel >= net->EditLevel();
    page.PageNode = net;
    WriteNetPage(*net, page);
    return;
  }
  // A connection without a network above: its tab alone, to be seen.
  page.Clear();
  const bool can_edit = page.CanEdit;
  // Switched off while drawing, so the lone tab is for reading; no commands are served on this
  // path. The caller's value is put back at the end.
  page.CanEdit = false;
  page.BeginForm(cnx->GetCaption(), cnx->IconID(), false, true, ActionBit(kActionRefresh),
                 page.Arg, cnx);
  page.BeginFormTable(kLabelWidth, 24);
  CnxHtmlStatusPage(*cnx, page, CnxConnectionKinds(*cnx));
  page.EndTable();
  page.CanEdit = can_edit;
}

void RegisterNetPages() {
  // Static because the table keeps its address.
  static const TLanPageSections lan;
  RegisterNetPageSections(TNodNetTCPEthernet::StaticClass(), &lan);
  RegisterConnexionPageOps();
  RegisterNetMonitorPage();
  RegisterNodePage(TNodNet::StaticClass(), &WriteNetPage);
  RegisterNodePage(TNodConnexion::StaticClass(), &WriteConnexionNodePage);
}
