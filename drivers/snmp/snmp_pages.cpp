// The pages of the SNMP sites and trap sets, and the MIB text of a trap set.
//
// Communities are passwords of SNMPv1 and v2c: their editors are
// write-only (the page never holds them). Member changes of a trap set are
// posted with the session's token and taken from installers only.
#include <string>

#include "drivers/snmp/snmp_ber.h"
#include "drivers/snmp/snmp_ids.h"
#include "drivers/snmp/snmp_site.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "remote/core/remote_ids.h"
#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/ress_folder.h"
#include "resources/ress_info.h"
#include "resources/ress_page.h"
#include "tree/groups/node_set.h"
#include "tree/system/process_node.h"
#include "tree/values/links.h"
#include "web/pages/connexion_pages.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// The site's "Add a point" button.
constexpr uint8_t kCmdAddPoint = 38;
// The MIB's date line (DD/MM/YYYY hh:mm:ss).
constexpr int kMibDateFormat = 2;
constexpr int kHeadKindFrameset = 2;
// The query key of the member grid shown in its frame.
constexpr std::string_view kSnmpFrameKey = "FRM";
// The explorer's page of every resource.
constexpr int32_t kSnmpExplorerResources = 8;

// Wraps text as a MIB string. An inner double quote would end that string early, so it becomes an
// apostrophe: 5" pipe is written as "5' pipe".
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) out += c == '"' ? '\'' : c;
  return out + "\"";
}

// "yyyymmddhhmm" of local kernel seconds.
std::string MibStamp(int32_t now) {
  const TDateRec d = SecsToDateRec(now);
  auto two = [](int n) { return TwoDigits(n); };
  // The record counts years from 2000, so 23 stands for 2023. The other fields are padded to two
  // digits to keep the stamp at a fixed twelve characters: 5 March 2023, 07:04 gives 202303050704.
  return std::to_string(2000 + d.year) + two(d.month) + two(d.day) + two(d.hour) + two(d.minute);
}

// Yields an empty text when the resource has no info node or no descriptor property; the MIB then
// shows an empty quoted description.
std::string DescriptorOf(TNodRess& ress) {
  TVODRecord rec;
  if (ress.Info() == nullptr || !ress.Info()->GetProperty(kRessInfoPropDescriptor, rec)) return {};
  return ValueAsText(rec);
}

// A member's delete button: the page's form (with its token) posted to the
// grid with "ITEM" and the member's path in the query.
void RemoveButton(THTMLBuffer& html, TNod& set, std::string_view path) {
  // The button's formaction replaces the form's own address, while the form's fields, token
  // included, are still sent. The frame key makes the answer the bare grid again; without it an
  // installer would get a frameset nested in the grid's frame.
  const std::string url =
      html.NodURL(&set, kSnmpSecMembers, QueryPair(kSnmpFrameKey, "1") + QueryPair("ITEM", path));
  html.WriteMarkup("<button type=\"submit\" name=\"ITEM\" formaction=\"" + HtmlAttrEscapeRaw(url) +
                   "\">");
  html.WriteText(GetLangText(kTextSnmpDelete));
  html.WriteMarkup("</button>");
}

// The members tab of an installer: the member grid ("FrTrapMenu") beside
// the resource tree its members are dragged from ("FrTrapSlide"). Opened
// again inside its own frame, the page replaces itself by the grid.
void WriteMembersFrameset(THTMLBuffer& html, TNodRessIESiteTrapSnmp& set, TNod& explorer) {
  const std::string grid = html.NodURL(&set, kSnmpSecMembers, QueryPair(kSnmpFrameKey, "1"));
  const std::string tree = html.NodURL(&explorer, kSnmpExplorerResources, {});
  // Discards what the page has already written, because a frameset has to be a complete document
  // of its own.
  html.Clear();
  html.BeginRaw();
  html.WriteHeadInline(set.GetCaption(), kHeadKindFrameset);
  // The same address is escaped in two ways: for a script string here, and for an HTML attribute
  // in the frame below. The two forms are not interchangeable.
  html.WriteMarkup("<script type=\"text/javascript\">if(self.name==\"FrTrapMenu\")location.replace('" +
                   JSEscapeUrl(grid) + "');</script>\r</head>\r");
  html.WriteMarkup(
      "<frameset id=FrSWC cols=\"*,350\" frameborder=\"1\" framespacing=\"2\" border=\"2\">");
  html.WriteMarkup("<frame name=\"FrTrapMenu\" id=\"FrTrapMenu\" src=\"" + HtmlAttrEscapeRaw(grid) +
                   "\" scrolling=auto>");
  html.WriteMarkup("<frame name=\"FrTrapSlide\" id=\"FrTrapSlide\" src=\"" +
                   HtmlAttrEscapeRaw(tree) + "\" scrolling=auto>");
  html.WriteMarkup("</frameset></html>");
  html.EndRaw();
}

}  // namespace

// Builds the text in a fixed order: date line, imports, module identity, the enterprise node, one
// OBJECT-TYPE for each live member, then END. The trap id places the module under the enterprise
// node, and the member's number places the object under the module. A set without a member list
// still yields a complete frame with no objects.
std::string SnmpTrapSetMib(TNodRessIESiteTrapSnmp& set, int32_t now) {
  const std::string s = set.GetName().Str();
  const std::string k = std::to_string(set.TrapId());
  const std::string e = std::to_string(kSnmpEnterprise);
  std::string out;
  auto line = [&out](std::string_view text) {
    out.append(text);
    out += '\n';
  };
  line("--" + std::string(GetLangText(kTextSnmpDate)) + ":" + FormatSecs(now, kMibDateFormat));
  for (const char* text :
       {"VUMO-MIB DEFINITIONS ::= BEGIN", "IMPORTS", "MODULE-IDENTITY,", "OBJECT-IDENTITY,",
        "OBJECT-TYPE,", "Integer32,", "mib-2", "FROM SNMPv2-SMI;"}) {
    line(text);
  }
  line(s + " MODULE-IDENTITY");
  line("LAST-UPDATED \"" + MibStamp(now) + "Z\"");
  line("ORGANIZATION ");
  line("\"VUMO\"");
  line("CONTACT-INFO " + Quoted(kSnmpMibContact));
  line("DESCRIPTION");
  line(Quoted(DescriptorOf(set)));
  line("::= { vumo " + k + " }");
  line("vumo OBJECT-IDENTITY");
  line("STATUS      current");
  line("DESCRIPTION \"...\"");
  line("::= { private 1 " + e + " }");
  line("");
  TNodSet* members = set.SetList();
  // n walks the places of the set, while i numbers only the members that are still there. With
  // places 1 and 3 filled and 2 null, the objects are numbered 1 and 2. The members grid in
  // HtmlPageSection counts the same way, so the OIDs shown there agree with this text; change both
  // together. Removing a member therefore shifts the numbers of those after it.
  for (int32_t n = 1, i = 0; members != nullptr && n <= members->MemberCount(); ++n) {
    TNod* member = members->Member(n);
    if (member == nullptr) continue;
    ++i;
    line(member->GetName().Str() + " OBJECT-TYPE");
    // The point's class decides the syntax; a member that is neither digital nor analog, such as a
    // text resource, is declared as an octet string.
    if (NodCast<TNodRessBasicDigital_>(member) != nullptr) {
      line("SYNTAX  Integer (0..1)");
    } else if (NodCast<TNodRessBasicAnalog_>(member) != nullptr) {
      line("SYNTAX  Integer (0..65535)");
    } else {
      line("SYNTAX  OctetString (SIZE (0..255))");
    }
    line("MAX-ACCESS read-only");
    line("STATUS  current");
    line("--" + SnmpTrapOid(set.TrapId(), i));
    out += "::= {" + s + " " + std::to_string(i) + "}\r\n";
  }
  line("END");
  return out;
}

// ---------------------------------------------------------------------------
// TNodPropIEAddressSnmp

// Rows of the point's own form table: a table opened here, between its
// rows, would end that table in the browser (the rows above it then spread
// over the page's height).
void TNodPropIEAddressSnmp::HtmlAddressSection(TRessPage& page) {
  // The index of a name is the value stored in kind_, so the order must not change, and a new name
  // also needs the loop bound below raised.
  static constexpr const char* kKindNames[] = {"Integer", "BitString", "OctetString", "Null",
                                               "IP Address", "Meter", "Gauge", "TimeTicks",
                                               "UInteger32", "Table"};
  THTMLBuffer& html = page.Html;
  std::string kinds;
  for (int k = 0; k < 10; ++k) {
    // Choice lists are written as number=label pairs closed by a bar, with # before the current
    // one. With kind_ at 1 the list begins 0=Integer|#1=BitString|2=OctetString|.
    if (k == kind_) kinds += '#';
    kinds += std::to_string(k) + "=" + kKindNames[k] + "|";
  }
  html.WritePropChoiceRow(GetLangText(kTextSnmpKindCaption), kSnmpAddrPropKind, kinds, 200);
  // The text convention tells how the bytes of an octet string are to be read, so the row is left
  // out for the other kinds.
  if (kind_ == kSnmpKindOctetString) {
    std::string conventions = text_convention_ == 0 ? "#0=---|" : "0=---|";
    conventions += std::string(text_convention_ == 1 ? "#" : "") + "1=" +
                   std::string(GetLangText(kTextSnmpDateAndTime)) + "|";
    html.WritePropChoiceRow(GetLangText(kTextSnmpTextConventionLabel),
                            kSnmpAddrPropTextConvention, conventions, 200);
  }
  html.WritePropInputRowId(kTextSnmpAddressLabel, kSnmpAddrPropOid, 50);
}

// ---------------------------------------------------------------------------
// TNodRessIESiteSnmp

void TNodRessIESiteSnmp::HtmlPageTabs(TRessPage& page) {
  TNodRessIESite::HtmlPageTabs(page);
  if (!page.Installer()) return;
  page.Html.WriteTabId(kTextSnmpParameters, this, kSnmpSecParameters, 0, {});
}

// Only a polled site reads points; a trap set lists members instead.
void TNodRessIESiteSnmp::HtmlToolButtons(TRessPage& page) {
  if (page.Installer() && !IsA(TNodRessIESiteTrapSnmp::StaticClass()))
    page.Html.AddTitleSubmitButton(kIconIEPoint, GetLangText(kTextSnmpAddPoint), kCmdAddPoint);
  TNodRessIESite::HtmlToolButtons(page);
}

bool TNodRessIESiteSnmp::HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) {
  if (TNodRessIESite::HandleFormAction(page, argument, code)) return true;
  // Repeats the conditions under which the button is drawn, since a request can carry this code
  // without the button having been on the page.
  if (code != kCmdAddPoint || !page.Installer() ||
      IsA(TNodRessIESiteTrapSnmp::StaticClass()))
    return false;
  // A number point: most SNMP values are counters, gauges and integers.
  if (TNodFolderRessource* folder = TNodFolderRessource::Instance())
    folder->CreateByClassID(kClassIdRessIEReal, this);
  return false;
}

// Shared by polled sites and trap sets. A trap set passes false for communities, which drops both
// community editors and the reading frequency and leaves the version and the connexion.
void TNodRessIESiteSnmp::HtmlParameters(TRessPage& page, bool communities) {
  THTMLBuffer& html = page.Html;
  html.BeginWideFormTable();
  std::string choices;
  // The stored version is 0 for v1 and 1 for v2, the same numbers SNMP uses in the version field
  // of a message.
  for (int v = 0; v < 2; ++v) {
    if (v == version_) choices += '#';
    choices += std::to_string(v) + "=" +
               std::string(GetLangText(v == 0 ? kTextSnmpV1 : kTextSnmpV2)) + "|";
  }
  html.WritePropChoiceRow(GetLangText(kTextSnmpVersion), kSnmpSitePropVersion, choices, 200);
  if (communities) {
    html.WriteNodValueRowId(kTextSnmpReadCommunity, 30, "off", 0, false,
                            PropertyNode(kSnmpSitePropCommunityR), true, true);
    html.WriteNodValueRowId(kTextSnmpWriteCommunity, 30, "off", 0, false,
                            PropertyNode(kSnmpSitePropCommunityW), true, true);
    html.WritePropInputRow(GetLangText(kTextSnmpReadingFrequency), kSnmpSitePropPooling, 80);
  }
  if (ConnexionAlias() != nullptr) {
    // The shift builds a set holding the SNMP protocol alone, which limits the list to connexions
    // of that protocol.
    HtmlConnexionSelect(html, kTextSnmpConnexion, ConnexionAlias(),
                        TProtocolSet(1) << kProtocolSnmp, TNodConnexion::StaticClass(), 0, false);
  }
  html.EndTable();
}

void TNodRessIESiteSnmp::HtmlPageSection(TRessPage& page) {
  TNodRessIESite::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (page.Section() == kSnmpSecStatus) {
    html.BeginFormTable(300, 0);
    html.BeginLabelRow(GetLangText(kTextSnmpStatusColon), 0);
    page.StatusCell(*this);
    html.EndLabelRow();
    html.EndTable();
    return;
  }
  // Checked here as well as for the tab, because the section can be requested by its address.
  // Other users get only what the base class wrote.
  if (page.Section() == kSnmpSecParameters && page.Installer()) {
    HtmlParameters(page, true);
  }
}

// ---------------------------------------------------------------------------
// TNodRessIESiteTrapSnmp

void TNodRessIESiteTrapSnmp::HtmlPageTabs(TRessPage& page) {
  // Calls the grandparent on purpose: TNodRessIESiteSnmp would add its own parameters tab for an
  // installer, and the one below would then appear twice.
  TNodRessIESite::HtmlPageTabs(page);
  page.Html.WriteTabId(kTextSnmpMemberList, this, kSnmpSecMembers, 0, {});
  page.Html.WriteTabId(kTextSnmpExportMib, this, kSnmpSecMib, 0, {});
  if (page.Installer()) {
    page.Html.WriteTabId(kTextSnmpParameters, this, kSnmpSecParameters, 0, {});
  }
}

// Sends each section its own way. The MIB replaces the whole page, the parameters and members are
// handled here, and the rest goes to the parent class. For the members, a posted change is applied
// first, so that the grid written afterwards already shows it.
void TNodRessIESiteTrapSnmp::HtmlPageSection(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  const int32_t section = page.Section();
  if (section == kSnmpSecMib) {
    const std::string mib = SnmpTrapSetMib(*this, LocalNow());
    html.Clear();
    html.BeginRaw();
    html.SetDownloadName(kContentTextPlain, "MIB", true, "Txt");
    // Written as markup so that the quotes of the MIB text reach the file as they are, without
    // HTML escaping.
    html.WriteMarkup(mib);
    html.EndRaw();
    return;
  }
  if (section == kSnmpSecParameters) {
    // Skips TNodRessIESiteSnmp, whose version of this section would write the form with the
    // community editors.
    TNodRess::HtmlPageSection(page);
    html.PageNode = this;
    if (page.Installer()) HtmlParameters(page, false);
    return;
  }
  if (section != kSnmpSecMembers) {
    TNodRessIESiteSnmp::HtmlPageSection(page);
    return;
  }
  // Added by a drop (query "NOD", with the token) or removed ("ITEM").
  const bool installer = page.Installer();
  std::string posted;
  // All three conditions guard both changes. A request that fails one of them still gets the page,
  // with the set unchanged.
  if (installer && set_list_ != nullptr && page.Tokened()) {
    if (html.GetQueryParam("NOD", posted)) {
      // The path comes from the request, so the node it leads to must exist, be a resource and be
      // visible at the user's level before it joins the set.
      if (TNod* node = FindByPath(posted); node != nullptr && NodCast<TNodRess>(node) != nullptr &&
                                           html.UserLevel >= node->ViewLevel()) {
        set_list_->AddMember(node);
      }
    } else if (html.GetQueryParam("ITEM", posted)) {
      if (TNod* node = FindByPath(posted)) set_list_->RemoveMember(node);
    }
  }
  // Dropped after use, whether or not a change was made, so that code working from the query later
  // in this request does not meet the change again.
  html.DeleteQueryParam("NOD");
  html.DeleteQueryParam("ITEM");
  TNod* explorer = ProcessNode() != nullptr ? ProcessNode()->PropertyNode(kProcFolderExplore)
                                            : nullptr;
  // The frame key stops the recursion: the frameset loads this same section with the key set, and
  // that request falls through to the grid. Users who are not installers, and trees without an
  // explorer, get the grid directly.
  if (installer && explorer != nullptr && !html.HasQueryParam(kSnmpFrameKey)) {
    WriteMembersFrameset(html, *this, *explorer);
    return;
  }
  TNodRess::HtmlPageSection(page);
  html.PageNode = this;
  // Five columns, matched by the count passed to BeginGridTable, the five cells of each row below
  // and the span of the drop row. Change them together.
  static const THTMLBuffer::TGridColumn kColumns[] = {{5, 0, 0},
                                                      {30, 0, kTextSnmpOid},
                                                      {20, 0, kTextSnmpLegend},
                                                      {5, 0, kTextSnmpStatus},
                                                      {5, 0, 0}};
  html.BeginGridTable(kColumns, 5, false, 0, 0, 0);
  int32_t i = 0;
  for (int32_t n = 1; set_list_ != nullptr && n <= set_list_->MemberCount(); ++n) {
    TNod* member = set_list_->Member(n);
    auto* ress = NodCast<TNodRess>(member);
    if (member == nullptr) continue;
    ++i;
    html.BeginRow(0, 0);
    html.WriteImageCell(member->IconID(), 0, 0);
    html.WriteTextCell(SnmpTrapOid(trap_id_, i), true);
    html.WriteTextCell(member->GetCaption(), true);
    // A member that is not a resource has no status, but its cell is still written so that the
    // button stays in the last column.
    html.WriteTextCell(ress != nullptr ? ress->StatusValueText() : std::string(), true);
    html.WriteMarkup("<td>");
    if (installer) RemoveButton(html, *this, member->FullPath());
    html.WriteMarkup("</td></tr>");
  }
  // The address ends in an open "NOD=" for the path of the dropped resource to complete. It also
  // carries the frame key, so the answer to a drop is again the grid.
  if (installer) HtmlDropPostRow(html, html.NodURL(this, kSnmpSecMembers, QueryPair(kSnmpFrameKey, "1") + "NOD="), 5);
  html.EndTable();
}
