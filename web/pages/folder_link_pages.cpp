/*
 * Builds the page on which a user of level 3 or more picks the node a link or a form field should
 * name, and a second face that lists attributes with what commands them. WriteLinkChooserPage
 * turns the query into a TChooser, settles the tab, gathers candidates from the tree, folds them
 * into rows and writes one page of them. The choice is not applied here: each choice link hands
 * the chosen path to the page named by BACK, as a POST or as query values. Selection, tab and open
 * group travel in the URL, so nothing is kept between requests.
 */
#include "web/pages/folder_link_pages.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/class_registry.h"
#include "tree/core/node.h"
#include "tree/core/root.h"
#include "tree/groups/attribute_model.h"
#include "tree/system/process_node.h"
#include "tree/system/system_node.h"
#include "tree/values/links.h"
#include "web/pages/page_commands.h"
#include "web/pages/page_pictures.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

// These numbers serve as the page argument, as the results of LinkChoiceKind and, less one, as the
// index into kTabTexts. The order matters too: range tests such as kTabAttribute to kTabString
// decide on grouping and on the value column.
constexpr int32_t kTabFunction = 1;
constexpr int32_t kTabExpension = 2;
constexpr int32_t kTabAttribute = 3;
constexpr int32_t kTabDigital = 4;
constexpr int32_t kTabAnalog = 5;
constexpr int32_t kTabString = 6;
constexpr int32_t kTabOutputs = 7;
constexpr int32_t kRowsPerPage = 20;
constexpr int32_t kMinLevel = 3;
constexpr int32_t kOutputProperty = 2;
// 4 + 8 + 16, the bits LinkChooserTab maps to the digital, analog and string tabs.
constexpr int32_t kOutputLinkKinds = 28;

constexpr uint32_t kPicExpanded = 4119;
constexpr uint32_t kPicCollapsed = 4048;
constexpr uint32_t kPicChooser = 11425;

// Tab captions 1..6.
constexpr uint32_t kTabTexts[] = {9668, 6558, 14855, 9897, 9932, 9988};
constexpr uint32_t kTextConfigureOutputs = 270592;
constexpr uint32_t kTextOutputLink = 270733;
constexpr uint32_t kTextCurrentLink = 270916;

constexpr std::string_view kKelBusSlaves = ":Net.KelBUS.Slave";
constexpr std::string_view kKelBusSiteClass = "TNodRessKelBusSite";

// Climbs the parent chain, so a class derived from the named one matches as well; a null class
// gives false.
bool ClassNamed(const TNodClass* cls, std::string_view name) {
  for (; cls != nullptr; cls = cls->Parent())
    if (cls->Name() == name) return true;
  return false;
}

// A secret's value never shows.
std::string ValueText(TNod* node) {
  if (node == nullptr || NodCast<TNodPropSecretString>(node) != nullptr) return {};
  return node->AsText();
}

// The request as the chooser reads it.
struct TChooser {
  TNod* self = nullptr;
  // Where the choice and Cancel return to; ReadRequest falls back to self when BACK leads to no
  // node.
  TNod* back = nullptr;
  int32_t back_arg = 0;
  std::string prompt;
  int32_t kinds = 0;
  // Class id for the function tab; 0 leaves that tab empty.
  int32_t nod_class = 0;
  // Number of the property to offer in place of the listed node; 0 offers the node itself.
  int32_t set = 0;
  TNod* link = nullptr;     // link mode: the link or alias to set
  std::string label;        // form-field mode
  std::string value;
  // Caption prefix of the one open group; empty when all groups are closed.
  std::string expanded;
  TNod* current = nullptr;  // the current choice (the candidate node)
  int32_t tab = 0;
};

// One candidate: the node listed and the node its choice names.
struct TCandidate {
  TNod* node = nullptr;
  TNod* offered = nullptr;
};

// A row as shown: a group header (members listed when expanded) or a
// candidate, indented when it belongs to a group.
struct TRow {
  // Points into the vector given to Rows, which must outlive the rows and not change; null marks a
  // group header.
  const TCandidate* candidate = nullptr;
  std::string group;
  bool member = false;
};

TNod* FindNode(const TNod& from, std::string_view path) {
  if (path.empty()) return nullptr;
  return from.FindByPath(path);
}

// Visits all descendants depth first, each parent before its children, but not the starting node.
// A null start visits nothing. The callback must leave the tree as it is, because the child and
// sibling pointers are read after it returns.
void Walk(TNod* node, const std::function<void(TNod*)>& f) {
  for (TNod* c = node != nullptr ? node->FirstChild() : nullptr; c != nullptr;
       c = c->NextSibling()) {
    f(c);
    Walk(c, f);
  }
}

TNod* TreeRoot(const TChooser& c, const THTMLBuffer& page) {
  if (page.ServedRoot != nullptr) return page.ServedRoot;
  return c.self->Root();
}

TNod* Offered(TNod* node, int32_t set) {
  return set == 0 ? node : node->PropertyNode(set);
}

// Lists what the tab in c.tab offers, so the tab must be settled first. The result keeps tree
// order, which Rows relies on to find neighbours of one group. Nodes lacking the property asked
// for by SET are left out.
std::vector<TCandidate> Candidates(const TChooser& c, THTMLBuffer& page) {
  std::vector<TCandidate> list;
  auto offer = [&list, &c](TNod* n) {
    TNod* offered = Offered(n, c.set);
    if (offered != nullptr) list.push_back({n, offered});
  };
  switch (c.tab) {
    case kTabFunction: {
      if (c.nod_class == 0) break;
      const TNodClass& cls = NodClassByID(c.nod_class);
      // Every node is a TNod, so this class would list the whole process tree; the tab stays empty
      // instead.
      if (&cls == &TNod::StaticClass()) break;
      Walk(ProcessNode(), [&](TNod* n) {
        if (n->IsA(cls)) offer(n);
      });
      break;
    }
    case kTabExpension:
      Walk(FindNode(*c.self, kKelBusSlaves), [&](TNod* n) {
        if (ClassNamed(&n->Class(), kKelBusSiteClass)) offer(n);
      });
      break;
    case kTabAttribute:
    case kTabDigital:
    case kTabAnalog:
    case kTabString:
      // The listed node must be published, while readability and kind are tested on the offered
      // node. With SET=2 a node appears under the analog tab when its property 2 is numeric,
      // whatever its own type. Returning early skips just this node; Walk still enters its
      // children.
      Walk(TreeRoot(c, page), [&](TNod* n) {
        if (!n->IsPublished()) return;
        TNod* offered = Offered(n, c.set);
        if (offered == nullptr || !offered->IsReadable()) return;
        if (LinkChoiceKind(offered) != c.tab) return;
        list.push_back({n, offered});
      });
      break;
    case kTabOutputs:
      // SET plays no part here: each attribute that has property 2 is listed with that property as
      // the link to configure.
      Walk(TreeRoot(c, page), [&](TNod* n) {
        if (NodCast<TNodAttrib>(n) == nullptr) return;
        if (TNod* out = n->PropertyNode(kOutputProperty)) list.push_back({n, out});
      });
      break;
    default:
      break;
  }
  return list;
}

// The caption's first part when it has at least two parts.
std::string GroupOf(const std::string& caption) {
  // "Pump.Speed.Max" gives "Pump"; "Pump" and ".Speed" give an empty string, meaning no group.
  const size_t dot = caption.find('.');
  return dot == std::string::npos || dot == 0 ? std::string() : caption.substr(0, dot);
}

// Folds runs of neighbouring candidates with the same prefix. Captions A.x, A.y, B.z give a header
// A, then B.z as a plain row, since a run of one gets no header; with A expanded the two members
// follow their header. Equal prefixes that are not adjacent form separate groups.
std::vector<TRow> Rows(const std::vector<TCandidate>& list, const TChooser& c) {
  std::vector<TRow> rows;
  const bool grouping = c.tab >= kTabAttribute && c.tab <= kTabString;
  size_t i = 0;
  while (i < list.size()) {
    const std::string group = grouping ? GroupOf(list[i].node->GetCaption()) : std::string();
    size_t end = i + 1;
    // Without this test, neighbours that have no prefix would be gathered into a group with an
    // empty name.
    if (!group.empty())
      while (end < list.size() && GroupOf(list[end].node->GetCaption()) == group) ++end;
    if (end - i < 2) {
      rows.push_back({&list[i], {}, false});
      ++i;
      continue;
    }
    rows.push_back({nullptr, group, false});
    if (group == c.expanded)
      for (size_t k = i; k < end; ++k) rows.push_back({&list[k], group, true});
    i = end;
  }
  return rows;
}

// The query of the chooser's own links: everything but the keys given.
std::string QueryWithout(const THTMLBuffer& page, std::initializer_list<std::string_view> keys) {
  // Pairs are numbered from 1 and read until none is left; each kept pair is encoded again by
  // QueryPair.
  std::string out, name, value;
  for (int n = 1; page.GetQueryPair(n, name, value); ++n) {
    bool skip = false;
    for (std::string_view k : keys) skip = skip || StrSameText(name, k);
    if (!skip) out += QueryPair(name, value);
  }
  return out;
}

// The script that posts name=value with the session's token to url.
std::string PostingScript(THTMLBuffer& page, std::string_view url, std::string_view name,
                          std::string_view value) {
  // Names and values are escaped for JavaScript strings here; the caller must still escape the
  // whole script for the HTML attribute it goes into. The closing "return false" keeps the browser
  // from following the link's own "#".
  auto input = [](std::string_view n, std::string_view v) {
    return "i=document.createElement('input');i.type='hidden';i.name='" + JSEscape(n, false) +
           "';i.value='" + JSEscape(v, false) + "';f.appendChild(i);";
  };
  return "var f=document.createElement('form'),i;f.method='post';f.action='" +
         JSEscape(url, false) + "';" + input(name, value) +
         input(kSessionTokenKey, page.SessionToken()) +
         "document.body.appendChild(f);f.submit();return false;";
}

// A link that returns the choice (an empty path clears it) and shows the
// picture and text.
void WriteChoiceLink(THTMLBuffer& page, const TChooser& c, std::string_view path,
                     uint32_t picture, std::string_view text) {
  // In link mode the choice changes a node, so it goes out as a POST with the session token, the
  // link's full path as field name and the chosen path as value. In form-field mode nothing is
  // changed yet: a plain link carries LABEL and VALUE back to the form's page.
  if (c.back == nullptr) return;
  if (c.link != nullptr) {
    const std::string url = page.NodURL(c.back, c.back_arg, {});
    page.WriteMarkup("<a href=\"#\" onclick=\"" +
                     HtmlAttrEscapeRaw(PostingScript(page, url, c.link->FullPath(), path)) +
                     "\">");
  } else {
    page.WriteMarkup("<a href=\"" +
                     HtmlAttrEscapeRaw(page.NodURL(
                         c.back, c.back_arg, QueryPair("LABEL", c.label) + QueryPair("VALUE", path))) +
                     "\">");
  }
  if (picture != 0) page.WriteLibImage(picture);
  if (!text.empty()) {
    if (picture != 0) page.WriteMarkup("&nbsp;");
    page.WriteText(text);
  }
  page.WriteMarkup("</a>");
}

void WriteTabs(THTMLBuffer& page, const TChooser& c) {
  // The page number and the open group belong to one tab's list, so they are dropped when changing
  // tabs.
  const std::string query = QueryWithout(page, {"PAGE", "EXP"});
  page.BeginTabBar();
  for (int32_t tab = kTabFunction; tab <= kTabString; ++tab) {
    const int bit = tab <= kTabExpension ? tab - 1 : tab == kTabDigital ? 2 : tab - 3;
    if ((c.kinds & (1 << bit)) == 0) continue;
    page.WriteTabLink(Lang(kTabTexts[tab - 1]), NodPathURL(page, c.self, tab) + "?" + query,
                      tab == c.tab, 0, {});
  }
  page.EndTabBar();
}

void WriteCandidateRow(THTMLBuffer& page, const TChooser& c, const TCandidate& cand,
                       bool member) {
  page.WriteMarkup("<tr><td style=\"background-color:#D0D0D0;\">");
  WriteChoiceLink(page, c, cand.offered->FullPath(), cand.node->IconID(), {});
  page.WriteMarkup("</td><td>");
  // The row of the current choice also gets a clear link, which returns an empty path.
  if (cand.node == c.current) WriteChoiceLink(page, c, {}, kPicClear, {});
  page.WriteMarkup("</td><td>");
  if (member) page.WriteMarkup("&nbsp;&nbsp;&nbsp;");
  page.WriteText(cand.node->GetCaption());
  page.WriteMarkup("</td>");
  // The same condition guards the value column's heading in WriteLinkChooserPage; the two must
  // change together or the columns no longer line up.
  if (c.tab >= kTabAttribute) {
    page.WriteMarkup("<td>");
    page.WriteText(ValueText(cand.offered));
    page.WriteMarkup("</td>");
  }
  page.WriteMarkup("</tr>");
}

void WriteGroupRow(THTMLBuffer& page, const TChooser& c, const std::string& group) {
  const bool open = group == c.expanded;
  // The link toggles: an open group sends an empty EXP, which closes it, and a closed one sends
  // its own name, which closes any other.
  const std::string url = page.NodURL(c.self, c.tab,
                                      QueryWithout(page, {"EXP"}) +
                                          QueryPair("EXP", open ? std::string() : group));
  page.WriteMarkup("<tr><td></td><td>");
  page.WriteLink(url, {}, {}, open ? kPicExpanded : kPicCollapsed, 0, false, 0);
  page.WriteMarkup("</td><td colspan=\"2\"><b>");
  page.WriteText(group);
  page.WriteMarkup("</b></td></tr>");
}

// Where property 2 of an attribute leads: its alias's target or the node
// at its value path.
TNod* OutputTarget(TNod* out) {
  if (auto* alias = NodCast<TNodAlias>(out)) return alias->Target();
  return FindNode(*out, out->AsText());
}

void WriteOutputRow(THTMLBuffer& page, const TChooser& c, const TCandidate& cand) {
  page.WriteMarkup("<tr><td>");
  page.WriteLibImage(cand.node->IconID());
  page.WriteMarkup("&nbsp;");
  page.WriteText(cand.node->GetCaption());
  page.WriteMarkup("</td><td>");
  page.WriteText(ValueText(cand.node));
  page.WriteMarkup("</td><td><i>");
  // Opens this same page in link mode for property 2, with BACK leading to the outputs tab.
  // Argument 0 leaves the tab to LinkChooserTab: a link that now names a numeric node opens on
  // analog, an unset one on digital, the first kind in 28.
  const std::string url = NodPathURL(page, c.self, 0) + "?" +
                          BackQueryPair(page, c.self, kTabOutputs) +
                          QueryPair("PROMPT", Lang(kTextOutputLink)) +
                          QueryPairInt("LinkKind", kOutputLinkKinds) + QueryPairInt("NodClass", 0) +
                          QueryPairInt("SET", 0) + QueryPair("LINK", cand.offered->FullPath());
  std::string text;
  if (TNod* target = OutputTarget(cand.offered))
    text = target->GetCaption() + " (" + ValueText(target) + ")";
  page.WriteLink(url, text, {}, kPicChooser, 0, false, 0);
  page.WriteMarkup("</i></td></tr>");
}

bool ReadRequest(TNod& self, THTMLBuffer& page, TChooser& c) {
  c.self = &self;
  // "BACK": a node page path, "-" and its argument (the dispatcher keeps it
  // in BackRef).
  std::string back;
  if (page.BackRef.empty() && page.GetQueryParam("BACK", back)) page.BackRef = back;
  if (!page.BackRef.empty()) {
    // PageNode is switched to this node just while BACK is resolved, then put back.
    const TNod* saved = page.PageNode;
    page.PageNode = &self;
    c.back = page.BackNod();
    c.back_arg = page.BackArg();
    page.PageNode = const_cast<TNod*>(saved);
  }
  if (c.back == nullptr) {
    c.back = &self;
    c.back_arg = page.Arg;
  }
  page.GetQueryParam("PROMPT", c.prompt);
  c.kinds = page.GetQueryParamInt("LinkKind");
  c.nod_class = page.GetQueryParamInt("NodClass");
  c.set = page.GetQueryParamInt("SET");
  page.GetQueryParam("EXP", c.expanded);
  std::string link_path;
  // The presence of LINK selects link mode, where the current choice is read from the link's own
  // value; otherwise LABEL and VALUE describe a form field.
  if (page.GetQueryParam("LINK", link_path)) {
    c.link = FindNode(self, link_path);
    if (c.link != nullptr) {
      c.current = FindNode(self, c.link->AsText());
      // With SET the link names a property, while the rows list the nodes that own them. Stepping
      // up to the parent makes the current choice comparable with the rows.
      if (c.current != nullptr && c.set != 0) c.current = c.current->Parent();
    }
  } else {
    page.GetQueryParam("LABEL", c.label);
    page.GetQueryParam("VALUE", c.value);
    c.current = FindNode(self, c.value);
  }
  return true;
}

}  // namespace

// Returns the tab number under which a node is listed, or 0 for null and for value types without a
// tab. The attribute test comes first, so a boolean directly below an attribute counts as
// attribute (3), not digital (4).
int32_t LinkChoiceKind(const TNod* node) {
  if (node == nullptr) return 0;
  if (node->IsA(TNodAttrib::StaticClass()) ||
      (node->Parent() != nullptr && node->Parent()->IsA(TNodAttrib::StaticClass())))
    return kTabAttribute;
  switch (node->Class().Descriptor().ValueType) {
    case kVtBoolean: return kTabDigital;
    case kVtSmall:
    case kVtShort:
    case kVtLong:
    case kVtSingle:
    case kVtDouble: return kTabAnalog;
    case kVtString: return kTabString;
    default: return 0;
  }
}

// An explicit tab wins when link kinds are given, and the outputs tab wins regardless. Otherwise
// the current choice's kind decides, unless bit 1 is set, which leads to the function tab. With
// kinds 28 and argument 0, a choice of kind 5 gives 5 and no choice gives 4. The result is 0 when
// neither kinds nor choice point to a tab.
int32_t LinkChooserTab(int32_t arg, int32_t link_kind, int32_t choice_kind) {
  if (arg == kTabOutputs || (arg != 0 && link_kind != 0)) return arg;
  int32_t tab = choice_kind;
  if ((link_kind & 1) != 0) tab = 0;
  if (tab == 0) {
    constexpr int32_t order[][2] = {{1, kTabFunction}, {2, kTabExpension}, {4, kTabDigital},
                                    {8, kTabAnalog},   {16, kTabString}};
    for (const auto& o : order)
      if ((link_kind & o[0]) != 0) return o[1];
  }
  return tab;
}

void WriteLinkChooserPage(TNod& node, THTMLBuffer& page) {
  if (page.UserLevel < kMinLevel) {
    page.Clear();
    return;
  }
  TChooser c;
  ReadRequest(node, page, c);
  // Cancel counts only in a valid POST, and is handled before the tab so that it works even when
  // no tab can be found.
  if (page.Method == kHttpPost && page.PostValid && page.LastCommand() == kCancelButton) {
    page.WriteRedirectBack(c.back, c.back_arg, {});
    return;
  }
  c.tab = LinkChooserTab(page.Arg, c.kinds, LinkChoiceKind(c.current));
  if (c.tab == 0) {
    page.WriteRedirect(node.Parent(), 0, {});
    return;
  }
  // The argument and command are carried across Clear() so that the rest of the page sees the
  // values the request came with.
  const int32_t arg = page.Arg;
  const uint8_t command = page.PageCommand;
  page.Clear();
  page.Arg = arg;
  page.PageCommand = command;
  page.PageNode = &node;
  const std::vector<TCandidate> candidates = Candidates(c, page);
  const std::vector<TRow> rows = c.tab == kTabOutputs ? std::vector<TRow>() : Rows(candidates, c);
  const int32_t count = int32_t(c.tab == kTabOutputs ? candidates.size() : rows.size());
  // Counts rows, not candidates: a closed group takes one place however many members it has. 45
  // rows make three pages, the last with 5.
  page.SetupPaging(count, kRowsPerPage);

  const std::string title = c.tab == kTabOutputs ? Lang(kTextConfigureOutputs) : c.prompt;
  page.BeginPage(title, 0, false, 3);
  // The pager's buttons post this form; it changes nothing.
  page.WriteMarkup("<form method=\"post\" name=\"LinkChooser\" action=\"" +
                   HtmlAttrEscapeRaw(page.NodURL(&node, c.tab, page.QueryText)) + "\">");
  page.WriteSessionTokenInput();
  page.WriteMarkup("<h3>");
  page.WriteText(title);
  page.WriteMarkup("</h3>");
  if (c.tab != kTabOutputs) WriteTabs(page, c);
  page.WriteMarkup("<table class=\"LinkChooser\" border=\"1\" cellspacing=\"0\"><tr>");
  if (c.tab == kTabOutputs) {
    page.WriteMarkup("<th width=\"200\">");
    page.WriteText(Lang(kTextLegend));
    page.WriteMarkup("</th><th width=\"100\">");
    page.WriteText(Lang(kTextStatus));
    page.WriteMarkup("</th><th width=\"200\">");
    page.WriteText("Commanded by...");
    page.WriteMarkup("</th>");
    page.WriteMarkup("</tr>");
    for (const TCandidate& cand : candidates)
      if (page.ItemOnPage()) WriteOutputRow(page, c, cand);
  } else {
    page.WriteMarkup("<th width=\"20\"></th><th width=\"20\"></th><th width=\"300\">");
    page.WriteText(Lang(kTextLegend));
    page.WriteMarkup("</th>");
    if (c.tab >= kTabAttribute) {
      page.WriteMarkup("<th width=\"100\">");
      page.WriteText(Lang(kTextStatus));
      page.WriteMarkup("</th>");
    }
    page.WriteMarkup("</tr>");
    for (const TRow& row : rows) {
      // ItemOnPage() takes no index, so it has to be asked once for each counted row, in order,
      // including those not shown.
      if (!page.ItemOnPage()) continue;
      if (row.candidate == nullptr)
        WriteGroupRow(page, c, row.group);
      else
        WriteCandidateRow(page, c, *row.candidate, row.member);
    }
  }
  page.WriteMarkup("</table>");
  // Shown on every page of the list, so the choice can be seen and cleared even when its row is
  // elsewhere.
  if (c.tab != kTabOutputs && c.current != nullptr) {
    page.WriteMarkup("<p class=\"CurrentLink\">");
    WriteChoiceLink(page, c, {}, kPicClear, {});
    page.WriteMarkup(" <b>");
    page.WriteText(Lang(kTextCurrentLink));
    page.WriteMarkup("</b>: <i>");
    page.WriteText(c.current->GetCaption());
    page.WriteMarkup("</i></p>");
  }
  page.WriteMarkup("&nbsp;&nbsp;");
  page.WritePager();
  page.WriteMarkup("</form>");
  page.EndPage();
}

void RegisterFolderLinkPages() {
  RegisterNodePage(TNodFolderLink::StaticClass(), &WriteLinkChooserPage);
}
