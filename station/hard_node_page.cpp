#include "station/hard_node_page.h"

#include <array>
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "station/hard_node.h"
#include "links/core/connexion.h"
#include "links/core/net_node.h"
#include "links/serial/net_modem.h"
#include "resources/ress_folder.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "web/pages/com_net_pages.h"
#include "web/pages/modem_net_pages.h"
#include "web/pages/net_pages.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/html_tree.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int kListDuplicate = 1;
constexpr int kListDelete = 2;
constexpr int kEditLevel = 3;
constexpr uint32_t kPicNetwork = 2825;
// The caption of the form that adds a network.
constexpr uint32_t kTextAddNetwork = 92001;
constexpr uint32_t kTextNodeName = 4824;  // "Nom" / "Name"
// The network classes the "Add a Network" form offers, by class id: the
// serial network, the modem network and the GSM modem network.
constexpr std::array<int32_t, 3> kAddableNetClassIds = {96, 514, 523};

// Backslash and quote escaped for a single-quoted script string.
std::string JsQuoted(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    if (c == '\n' || c == '\r') continue;
    out += c;
  }
  return out;
}

// The hardware's networks and store are the installer's whatever the
// node's own edit level says: the shared check and that level.
bool MayEdit(const THTMLBuffer& page, const TNod& node) {
  return page.UserLevel >= kEditLevel && page_access::MayChange(page, node);
}

// A genuine post that may change the networks.
bool ChangeAllowed(THTMLBuffer& page, const TNod& node) {
  return MayEdit(page, node) && page_access::IsGenuinePost(page);
}

bool IsStack(const TNodHard& hard, const TNod* node) {
  return node != nullptr && node->Parent() == &hard && node->PropertyIndex() == kHardChildTcpIp;
}

TNod* ResourcesFolder() { return TNodFolderRessource::Instance(); }

// A network of the list: a network child of the node, or a network in the
// resources folder named by its full path.
TNodNet* ListedNet(TNodHard& hard, std::string_view item) {
  if (!item.empty() && item.front() == ':') {
    TNod* folder = ResourcesFolder();
    TNod* root = hard.Root();
    TNod* found = root != nullptr ? root->FindByPath(item) : nullptr;
    if (folder == nullptr || found == nullptr || !found->IsWithin(folder)) return nullptr;
    return NodCast<TNodNet>(found);
  }
  return NodCast<TNodNet>(hard.ChildByName(item));
}

// The name a row's buttons post: the child's name, or the full path of a
// network in the resources folder.
std::string RowItem(const TNodHard& hard, const TNod& row) {
  return row.Parent() == &hard ? row.GetName().Str() : row.FullPath();
}

void ApplyPost(TNodHard& hard, THTMLBuffer& page) {
  std::string action, item;
  if (!page.IsPosted(kHardNetActionField, action) || !page.IsPosted(kHardNetItemField, item))
    return;
  TNodNet* net = ListedNet(hard, item);
  if (net == nullptr || NodClassIsFixed(net->Class()) || IsStack(hard, net)) return;
  if (action == std::to_string(kListDuplicate)) {
    net->Duplicate(hard.UniqueTreeName("Net_", 0, false, TNodNet::StaticClass()));
  } else if (action == std::to_string(kListDelete) && net->IsIdle()) {
    TNod::Free(net);
  }
}

// The network class of an "Add a Network" choice; nil for any other value.
const TNodClass* AddableNetClass(std::string_view value) {
  const int32_t id = TextToIntLoose(value);
  for (int32_t allowed : kAddableNetClassIds) {
    if (id != allowed) continue;
    const TNodClass& cls = NodClassByID(id);
    if (&cls != &TNod::StaticClass() && cls.InheritsFrom(TNodNet::StaticClass())) return &cls;
  }
  return nullptr;
}

// Adds the network a posted "Add a Network" choice names; nil when none.
TNod* AddPostedNet(TNodHard& hard, THTMLBuffer& page) {
  std::string value;
  if (!page.IsPosted(kHardNetAddField, value)) return nullptr;
  const TNodClass* cls = AddableNetClass(value);
  if (cls == nullptr) return nullptr;
  return hard.AddChild(*cls, hard.UniqueTreeName("Net_", 0, false, TNodNet::StaticClass()), true);
}

void WriteAddForm(TNodHard& hard, THTMLBuffer& page) {
  std::string options = "<option value=\"0\">---</option>";
  bool any = false;
  for (int32_t id : kAddableNetClassIds) {
    const TNodClass& cls = NodClassByID(id);
    if (&cls == &TNod::StaticClass() || !cls.InheritsFrom(TNodNet::StaticClass())) continue;
    any = true;
    options += "<option value=\"" + IntToText(id) + "\">" + HtmlEscapeText(NodClassLabel(cls)) +
               "</option>";
  }
  if (!any) return;
  // Back to the page being answered (the navigation frame), in the session.
  std::string action = SessionPrefixOf(page.SessionId) + page.RequestPath;
  if (!page.QueryText.empty()) action += "?" + page.QueryText;
  (void)hard;
  page.WriteMarkup("<form method=\"post\" style=\"margin:2px\" action=\"" +
                   HtmlAttrEscapeRaw(action) + "\">");
  page.WriteSessionTokenInput();
  page.WriteText(GetLangText(kTextAddNetwork));
  page.WriteMarkup(" <select name=\"" + std::string(kHardNetAddField) +
                   "\" onchange=\"this.form.submit();\">" + options + "</select></form>");
}

}  // namespace

// ---- the grid ---------------------------------------------------------------

THTMLGridNet::THTMLGridNet(THTMLBuffer* page, TNodHard* owner, int delete_code, int duplicate_code,
                           bool edit)
    : THTMLGrid(page, owner, nullptr, 500, true, 0, 0),
      owner_(owner),
      delete_code_(delete_code),
      duplicate_code_(duplicate_code),
      edit_(edit) {
  FullHeight = false;
  ShowFilter = false;
  AddColumn(20, 2, {}, false, false, kFieldNode);
  AddColumn(200, 1, Lang(kTextLegend), false, false, kFieldNode);
  // The node's own name: "Nom" / "Name" (the "Label" text reads the same in
  // every language).
  AddColumn(120, 1, Lang(kTextNodeName), false, false, kFieldLabel);
  AddColumn(200, 1, Lang(kTextKind), false, false, kFieldKind);
  AddColumn(200, 1, Lang(kTextStatus), false, false, kFieldStatus);
  if (edit_ && duplicate_code_ != 0) AddColumn(20, 2, {}, false, false, kFieldDuplicate);
  if (edit_ && delete_code_ != 0) AddColumn(20, 2, {}, false, false, kFieldDelete);
}

void THTMLGridNet::Fill() {
  if (owner_ == nullptr) return;
  for (TNod* c = owner_->FirstChild(); c != nullptr; c = c->NextSibling())
    if (IsStack(*owner_, c)) AddRow(c);
  for (TNod* c = owner_->FirstChild(); c != nullptr; c = c->NextSibling())
    if (NodCast<TNodNet>(c) != nullptr && !IsStack(*owner_, c)) AddRow(c);
  if (TNod* folder = ResourcesFolder()) {
    for (TNod* n = folder->NextInTreeOfClass(folder, TNodNet::StaticClass()); n != nullptr;
         n = n->NextInTreeOfClass(folder, TNodNet::StaticClass()))
      AddRow(n);
  }
}

void THTMLGridNet::WriteActionCell(TNod& row, int code, std::string_view caption,
                                   std::string_view question) {
  THTMLBuffer* page = Buffer();
  std::string form = "<td><form method=\"post\" style=\"margin:0\" action=\"" +
                     HtmlAttrEscapeRaw(page->NodURL(owner_, 0, {})) + "\"";
  if (!question.empty())
    form += " onsubmit=\"return confirm('" + HtmlAttrEscapeRaw(JsQuoted(question)) + "')\"";
  page->WriteMarkup(form + ">");
  page->WriteSessionTokenInput();
  page->WriteMarkup("<input type=\"hidden\" name=\"" + std::string(kHardNetActionField) +
                    "\" value=\"" + IntToText(code) + "\"><input type=\"hidden\" name=\"" +
                    std::string(kHardNetItemField) + "\" value=\"" +
                    HtmlAttrEscapeRaw(RowItem(*owner_, row)) +
                    "\"><input type=\"submit\" value=\"" + HtmlAttrEscapeRaw(caption) +
                    "\"></form></td>");
}

void THTMLGridNet::WriteRow(void* row_ptr, int32_t pos, int flag) {
  (void)flag;
  THTMLBuffer* page = Buffer();
  auto* row = static_cast<TNod*>(row_ptr);
  if (page == nullptr || row == nullptr || owner_ == nullptr) return;
  WriteRowStart();
  HtmlNodRowCells(*page, uint16_t(pos), 0, row, false, {}, 0, -1, 0, 0, nullptr, row->GetCaption());
  page->WriteTextCell(row->GetName().Str(), true);
  page->WriteTextCell(GetLangText(row->LabelID()), true);
  auto* net = NodCast<TNodNet>(row);
  // A modem network's row tells its line's state; its counters are the monitor's.
  auto* modem = NodCast<TNodNetU>(row);
  page->WriteTextCell(modem != nullptr ? modem->LineStatusText()
                      : net != nullptr  ? net->StatusText()
                                        : std::string(),
                      true);
  if (edit_) {
    const bool may = !NodClassIsFixed(row->Class()) && !IsStack(*owner_, row);
    if (duplicate_code_ != 0) {
      if (may) WriteActionCell(*row, duplicate_code_, Lang(kTextDuplicate), {});
      else page->WriteMarkup("<td></td>");
    }
    if (delete_code_ != 0) {
      if (may && row->IsIdle())
        WriteActionCell(*row, delete_code_, Lang(kTextDelete),
                        Lang(kTextDelete) + ": " + row->GetCaption());
      else page->WriteMarkup("<td></td>");
    }
  }
  page->WriteMarkup("</tr>");
}

// ---- the pages --------------------------------------------------------------

void WriteHardNodePage(TNod& node, THTMLBuffer& page) {
  auto* hard = NodCast<TNodHard>(&node);
  if (hard == nullptr) return;
  if (ChangeAllowed(page, *hard)) {
    ApplyPost(*hard, page);
    AddPostedNet(*hard, page);
  }
  const bool edit = MayEdit(page, *hard);
  page.Clear();
  page.BeginPage(Lang(kTextNetwork), 0, false, 3);
  page.WriteMarkup("<table style=\"width:100%\"><tr><td>");
  page.WriteLibImage(kPicNetwork);
  page.WriteMarkup(" <b>");
  page.WriteText(Lang(kTextNetwork));
  page.WriteMarkup("</b></td></tr><tr><td>");
  // Freed with the page's controls when the page ends.
  auto* grid = new THTMLGridNet(&page, hard, kListDelete, kListDuplicate, edit);
  grid->Prepare();
  grid->Render();
  page.WriteMarkup("</td></tr></table>");
}

std::string WriteHardNodeTreePage(TNodHard& hard, THTMLBuffer& page) {
  std::string address;
  TNod* selected = nullptr;
  if (ChangeAllowed(page, hard)) {
    if (TNod* added = AddPostedNet(hard, page)) {
      selected = added;
      address = "#";
    }
  }
  page.TBuffer::Clear();
  if (TNod* item = page.ItemNod(TNodConnexion::StaticClass())) {
    selected = item;
    address = "#";
  }
  if (MayEdit(page, hard)) WriteAddForm(hard, page);
  // Freed with the page's controls when the page ends.
  auto* tree = new THTMLTree(&page, &hard, nullptr, "WMain", "WMain", true, false);
  for (TNod* c = hard.FirstChild(); c != nullptr; c = c->NextSibling())
    if (IsStack(hard, c))
      tree->AddItem(nullptr, c->GetCaption(), NodPathURL(page, c, 0), THTMLTree::IconOf(c),
                    c == selected, false, c->FullPath(), 0);
  tree->AddFolderItems(nullptr, &hard, TNodNet::StaticClass(), TNodConnexion::StaticClass(),
                       selected);
  tree->AddFolderItems(nullptr, ResourcesFolder(), TNodNet::StaticClass(),
                       TNodConnexion::StaticClass(), selected);
  tree->Render();
  return address;
}

std::string TNodHard::HtmlTreePage(THTMLBuffer& page) { return WriteHardNodeTreePage(*this, page); }

void RegisterHardNodePages() {
  RegisterNodePage(TNodHard::StaticClass(), &WriteHardNodePage);
  RegisterNetPages();
  RegisterModemNetPages();
  RegisterComNetPages();
}
