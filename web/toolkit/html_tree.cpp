// THTMLTree: items, their item text and the tree script call; tree drops.

#include "web/toolkit/html_tree.h"

#include <algorithm>
#include <array>
#include <new>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/class_registry.h"
#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// Builds a tree of items in memory, packs it into one string of records and writes the script call
// that draws it. Items come from blocks owned by the tree; the fillers for nodes, folders and
// classes get them through TakeItem and hang them up through LinkItem, which keeps the sibling
// chains and the item count. Render calls BuildItemText first, because that also sets
// SelectedChain, and then puts the text into the page's onLoad script. The two drop functions
// stand apart from the control: they read a posted "from^to" text, and one of them moves the node.
constexpr size_t kCaptionMax = 63;
constexpr size_t kKeyMax = 127;

// A node's link in the tree: prefixed with the session of the page the tree
// is written for; a tree made without a page links the bare path.
std::string NodLink(const THTMLBuffer* page, const TNod* node) {
  if (page) return NodPathURL(*page, node, 0);
  return node ? Cut(node->WebPath(), kShortTextMax) : std::string();
}

// Same choice as NodLink, for a path already in text form. AddNodTreeStep needs the full path for
// the item's key anyway and passes it on here.
std::string PathLink(const THTMLBuffer* page, std::string_view path) {
  if (page) return NodPathTextURL(*page, path);
  return path.empty() ? std::string() : Cut(NodPathToUrl(path), kShortTextMax);
}
constexpr size_t kLinkMax = 255;
constexpr size_t kPrefixMax = 15;
// Record bytes before the caption: next (6), length (4), flags (3), icon
// (8), style (1), TAB.
constexpr size_t kRecordHead = 23;
constexpr int32_t kClassIdMax = 1024;

// Cuts a script-escaped text to at most max characters of the string as
// the script sees it, never inside an escape; gives that count.
uint32_t CutEscaped(std::string& text, size_t max) {
  size_t i = 0, seen = 0;
  while (i < text.size() && seen < max) {
    size_t step = 1;
    if (text[i] == '\\' && i + 1 < text.size()) step = text[i + 1] == 'x' ? 4 : text[i + 1] == 'u' ? 6 : 2;
    // An incomplete escape at the end would step past the text; the min stops i at its size, so
    // the resize below can only shorten.
    i = std::min(text.size(), i + step);
    ++seen;
  }
  text.resize(i);
  return uint32_t(seen);
}

// Script identifiers made from the tree's name keep only letters, digits
// and '_'.
std::string IdentifierOf(std::string_view name) {
  // C_00010002 comes through unchanged, a.b becomes ab. Render appends the result to function
  // names, where a dot or a blank would break the script.
  std::string out;
  for (char c : name)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')
      out += c;
  return out;
}

// Starts at the successor of node, so node itself is not tested here; AddBranchChain has done that
// before it asks.
bool ContainsClass(const TNod* node, const TNodClass& a, const TNodClass* b) {
  for (const TNod* n = node->NextInTree(node, false); n != nullptr; n = n->NextInTree(node, false))
    if (n->IsA(a) || (b && n->IsA(*b))) return true;
  return false;
}

}  // namespace

// The items sit in a fixed array inside a heap block, so their addresses stay good while blocks_
// grows. The raw pointers between items rely on that.
struct THTMLTree::TItemBlock {
  std::array<TTreeItem, 100> Items;
};

THTMLTree::THTMLTree(THTMLBuffer* page, TNod* node, void* context, std::string_view name,
                     std::string_view target_frame, bool auto_send, bool drag_drop)
    : THTMLControl(page, node, context),
      TreeName(Cut(std::string(name), kShortTextMax)),
      TargetFrame(Cut(std::string(target_frame), kShortTextMax)),
      AutoSend(auto_send),
      DragDrop(drag_drop) {}

// Defaulted here and not in the header, because blocks_ holds unique_ptrs to TItemBlock and
// deleting one needs the complete type.
THTMLTree::~THTMLTree() = default;

// ---- items ----------------------------------------------------------------------

TTreeItem* THTMLTree::TakeItem() {
  // An empty free list is refilled with a whole block, threaded through NextSibling. The nothrow
  // form turns a failed block allocation into a null result, which AddItem and NewNodItem pass on.
  if (free_ == nullptr) {
    std::unique_ptr<TItemBlock> block(new (std::nothrow) TItemBlock);
    if (!block) return nullptr;
    for (TTreeItem& item : block->Items) {
      item.NextSibling = free_;
      free_ = &item;
    }
    blocks_.push_back(std::move(block));
  }
  TTreeItem* item = free_;
  // The next free item must be read before the reset below, which clears NextSibling too.
  free_ = item->NextSibling;
  *item = TTreeItem{};
  return item;
}

// Hangs item at the end of parent's children, or of the roots when parent is null. The item's own
// children are not touched, so a finished subtree can be attached in one call. Link an item only
// once: a second call would leave its old neighbours pointing at it and count it twice.
void THTMLTree::LinkItem(TTreeItem* parent, TTreeItem* item) {
  item->Parent = parent;
  item->NextSibling = nullptr;
  // References to the owner's two end pointers let the same steps serve a parent and the root
  // chain. PrevSibling has to be taken from last before last moves on to the new item.
  TTreeItem*& first = parent ? parent->FirstChild : first_root_;
  TTreeItem*& last = parent ? parent->LastChild : last_root_;
  item->PrevSibling = last;
  if (last)
    last->NextSibling = item;
  else
    first = item;
  last = item;
  ++item_count_;
}

TTreeItem* THTMLTree::AddItem(TTreeItem* parent, std::string_view caption, std::string_view link,
                              uint32_t icon, bool selected, bool open, std::string_view key,
                              uint8_t style) {
  // A failed call returns before anything is linked, so the chains and the count stay as they
  // were.
  TTreeItem* item = TakeItem();
  if (!item) return nullptr;
  item->Caption = Cut(std::string(caption), kCaptionMax);
  item->Link = Cut(std::string(link), kLinkMax);
  item->Icon = icon;
  item->Selected = selected ? 1 : 0;
  item->Open = open ? 1 : 0;
  item->Key = Cut(std::string(key), kKeyMax);
  item->Style = style;
  LinkItem(parent, item);
  return item;
}

TTreeItem* THTMLTree::NewNodItem(std::string_view caption, std::string_view link, uint8_t style,
                                 std::string_view key, uint32_t icon) {
  // Selected and Open keep the zeros from TakeItem. The item is in no chain yet, and BuildItemText
  // does not reach it until it is linked.
  TTreeItem* item = TakeItem();
  if (!item) return nullptr;
  item->Caption = Cut(std::string(caption), kCaptionMax);
  item->Link = Cut(std::string(link), kLinkMax);
  item->Style = style;
  item->Key = Cut(std::string(key), kKeyMax);
  item->Icon = icon;
  return item;
}

void THTMLTree::AppendChild(TTreeItem* parent, TTreeItem* item) {
  // A null parent does nothing here, unlike in AddItem, where it means the roots.
  if (parent && item) LinkItem(parent, item);
}

uint32_t THTMLTree::IconOf(const TNod* node) { return node ? node->IconID() : 0; }

// ---- node subtrees ------------------------------------------------------------

TTreeItem* THTMLTree::AddNodTree(TTreeItem* parent, TNod* node, bool flag6, uint32_t value_types,
                                 const TNodClass& cls) {
  if (!node) return nullptr;
  // The subtree is built unlinked and then joined to parent, where null makes it a root. Its inner
  // items were counted while it was built; LinkItem adds just the top one.
  TTreeItem* item = AddNodTreeStep(nullptr, node, true, flag6, value_types, cls);
  if (item) LinkItem(parent, item);
  return item;
}

// Decides about an item only after its children have been tried. A match gets its full path as key
// and as the source of its link; a node kept as the way to a match has both empty.
TTreeItem* THTMLTree::AddNodTreeStep(TTreeItem* parent, TNod* node, bool top, bool flag6,
                                     uint32_t value_types, const TNodClass& cls) {
  (void)parent;
  const uint8_t type = node->Class().Descriptor().ValueType;
  // value_types is a set of bits numbered by value type: 0x0A lets types 1 and 3 through. The type
  // < 32 test stands before the shift, since shifting a 32-bit value by 32 or more is undefined.
  const bool matches = node->IsA(cls) && (!flag6 || (node->Flags() & 0x40) != 0) &&
                       (value_types == 0 || (type < 32 && (value_types >> type) & 1u));
  const std::string path = matches ? node->FullPath() : std::string();
  TTreeItem* item =
      NewNodItem(node->GetCaption(), matches ? PathLink(Buffer(), path) : std::string(),
                 matches ? 0
                 : top   ? kTreeItalic
                         : kTreeItalic | kTreeGrey,
                 path, IconOf(node));
  if (!item) return nullptr;
  // Kept children are linked here, so item->FirstChild tells below whether a match was found. An
  // item dropped there has no children, hence no counted item is lost with it and item_count_
  // stays right.
  for (TNod* child = node->FirstChild(); child; child = child->NextSibling())
    if (TTreeItem* sub = AddNodTreeStep(item, child, false, flag6, value_types, cls))
      LinkItem(item, sub);
  // Below the top only a match or the way to one is kept; a dropped item is
  // not reused (items are never freed one by one).
  if (!top && !matches && item->FirstChild == nullptr) return nullptr;
  return item;
}

void THTMLTree::AddNodBranch(TTreeItem* parent, TNod* node, bool children, TAfterAdd after_add,
                             void* after_context, TFilter filter, void* filter_context,
                             const TNod* selected, const TNodClass& class_a,
                             const TNodClass* class_b) {
  if (!node) return;
  // The callbacks stay in members while AddBranchChain recurses and are cleared afterwards, so no
  // pointer to the caller's context is left behind.
  after_add_ = after_add;
  after_context_ = after_context;
  filter_ = filter;
  filter_context_ = filter_context;
  // Without children the walk starts at node itself and takes in its later siblings, not the
  // earlier ones.
  AddBranchChain(parent, children ? node->FirstChild() : node, selected, class_a, class_b);
  after_add_ = nullptr;
  after_context_ = nullptr;
  filter_ = nullptr;
  filter_context_ = nullptr;
}

void THTMLTree::AddBranchChain(TTreeItem* parent, TNod* first, const TNod* selected,
                               const TNodClass& class_a, const TNodClass* class_b) {
  for (TNod* n = first; n; n = n->NextSibling()) {
    const bool matches = n->IsA(class_a) || (class_b && n->IsA(*class_b));
    if (!matches && !ContainsClass(n, class_a, class_b)) continue;
    // The filter sees only nodes that passed the class test, and a refusal leaves out the whole
    // subtree. ContainsClass does not ask the filter, so a folder whose matches are refused still
    // gets an item, just without children.
    if (filter_ && !filter_(filter_context_, n)) continue;
    TTreeItem* item =
        AddItem(parent, n->GetCaption(), NodLink(Buffer(), n), IconOf(n), n == selected, false,
                matches ? n->FullPath() : std::string(), matches ? 0 : kTreeItalic);
    // This ends the current sibling chain only; the levels above go on with their next node.
    if (!item) return;
    // Children need the item as their parent, so it is added first; after_add_ runs once they are
    // in.
    AddBranchChain(item, n->FirstChild(), selected, class_a, class_b);
    if (after_add_) after_add_(after_context_, n, item);
  }
}

void THTMLTree::AddFolderItems(TTreeItem* parent, TNod* folder, const TNodClass& node_class,
                               const TNodClass& child_class, const TNod* selected) {
  if (!folder) return;
  auto add = [&](TTreeItem* under, TNod* n) {
    return AddItem(under, n->GetCaption(), NodLink(Buffer(), n), IconOf(n), n == selected, false,
                   n->FullPath(), 0);
  };
  // The walk covers the whole subtree but adds flat: a folder inside another becomes its sibling
  // under parent. A node of both classes can show up twice, once for itself and once below its
  // parent's item.
  for (TNod* n = folder->NextInTreeOfClass(folder, node_class); n;
       n = n->NextInTreeOfClass(folder, node_class)) {
    TTreeItem* item = add(parent, n);
    if (!item) return;
    for (TNod* c = n->FirstChild(); c; c = c->NextSibling())
      if (c->IsA(child_class) && !add(item, c)) return;
  }
}

void THTMLTree::AddClassItems(TTreeItem* parent, const TNodClass& base) {
  for (int32_t id = 1; id <= kClassIdMax; ++id) {
    // The address comparison is what tells an unregistered id, and it leaves out the plain node
    // class as well.
    const TNodClass& cls = NodClassByID(id);
    // Unregistered ids answer the plain node class.
    if (&cls == &TNod::StaticClass() || !cls.InheritsFrom(base) || NodClassIsFixed(cls)) continue;
    if (!AddItem(parent, NodClassLabel(cls), {}, cls.Descriptor().Icon, false, false,
                 IntToText(id), 0))
      return;
  }
}

// Takes the chain into a vector, sorts that and rebuilds the sibling links and both ends from it.
// Parents and the count do not change.
void THTMLTree::SortItems(TTreeItem* item, bool recursive) {
  TTreeItem*& first = item ? item->FirstChild : first_root_;
  TTreeItem*& last = item ? item->LastChild : last_root_;
  std::vector<TTreeItem*> chain;
  for (TTreeItem* i = first; i; i = i->NextSibling) chain.push_back(i);
  // A result of 2 puts a before b. The stable sort leaves items with equal captions in their
  // previous order.
  std::stable_sort(chain.begin(), chain.end(), [](const TTreeItem* a, const TTreeItem* b) {
    return CompareTextLocale(a->Caption, b->Caption) == 2;
  });
  TTreeItem* prev = nullptr;
  for (TTreeItem* i : chain) {
    i->PrevSibling = prev;
    i->NextSibling = nullptr;
    if (prev)
      prev->NextSibling = i;
    else
      first = i;
    prev = i;
  }
  // prev is the last item now, or null for an empty chain, whose first was null already.
  last = prev;
  if (recursive)
    for (TTreeItem* i : chain)
      if (i->FirstChild) SortItems(i, true);
}

// ---- item text ------------------------------------------------------------------

namespace {

// Turns the linked items into text in one pass. position runs in script characters, out.Count() in
// bytes, and they drift apart at each escape: numbers written into the text use the first,
// patching uses the second.
struct TItemTextWriter {
  TItemTextWriter(TBuffer& o, const std::string& p) : out(o), prefix(p) {}
  TBuffer& out;
  const std::string& prefix;
  // Characters of the string as the script sees it.
  uint32_t position = 0;
  // The roots are level 1, so a tree without items reports depth 1.
  int32_t depth = 1;
  int32_t max_depth = 1;
  std::string chain;

  // Writes the chain of siblings from first; true when it held the
  // selected item (or an ancestor of it).
  bool WriteChain(const TTreeItem* first) {
    bool found = false;
    uint32_t prev_byte = 0;
    bool has_prev = false;
    for (const TTreeItem* item = first; item; item = item->NextSibling) {
      const uint32_t record_pos = position;
      const uint32_t record_byte = out.Count();
      if (has_prev) {
        // The previous sibling's next field: where this record starts.
        const std::string hex = IntToHexText(record_pos & 0xFFFFFF, 6);
        // Only now is it known where the previous sibling's subtree ended, so its six zeros are
        // overwritten in place. An offset is kept instead of a pointer, which holds even if the
        // buffer moves while it grows.
        std::copy(hex.begin(), hex.end(), out.Data() + prev_byte);
      }
      WriteRecord(*item);
      if (item->Selected) {
        // Starts the chain afresh, so with several selected items the one written last wins.
        chain = IntToText(int32_t(record_pos));
        found = true;
      }
      if (item->FirstChild) {
        ++depth;
        max_depth = std::max(max_depth, depth);
        const bool below = WriteChain(item->FirstChild);
        --depth;
        if (below) {
          // Each level on the way back appends its own position, so the innermost comes first.
          chain = Cut(chain + "|" + IntToText(int32_t(record_pos)), kShortTextMax);
          found = true;
        }
      }
      prev_byte = record_byte;
      has_prev = true;
    }
    return found;
  }

  void WriteRecord(const TTreeItem& item) {
    // HTML escaping goes before script escaping, so the & of an entity is itself escaped: a
    // less-than sign ends up as \x26lt;.
    std::string caption = JSEscape(HtmlEscapeText(StrCollapseBlanks(item.Caption)), false);
    // Leaves room for the 13 head characters from offset 10 on and the TAB after the caption, so
    // that together they fit in kShortTextMax.
    const uint32_t caption_len = CutEscaped(caption, kShortTextMax - (kRecordHead - 10) - 1);
    std::string link = JSEscapeUrl(item.Link);
    // npos cuts nothing; the call is made for its count.
    const uint32_t link_len = CutEscaped(link, std::string::npos);
    std::string key = JSEscape(item.Key, false);
    if (!prefix.empty()) key = JSEscape(prefix, false) + "^" + key;
    // The cut covers prefix, '^' and key together.
    const uint32_t key_len = CutEscaped(key, kShortTextMax);
    const uint32_t length = uint32_t(kRecordHead) + caption_len + 1 + link_len + 1 + key_len;
    static constexpr char kHex[] = "0123456789ABCDEF";
    char head[kRecordHead];
    // The zeros stay for the last item of a chain; for the others WriteChain writes over them.
    std::fill(head, head + 6, '0');
    // Highest digit first: a length of 26 is 0x001A, and the shifts 12, 8, 4 and 0 give 0, 0, 1
    // and A.
    for (int d = 0; d < 4; ++d) head[6 + d] = kHex[(length >> (12 - 4 * d)) & 15];
    head[10] = item.Open ? '1' : '0';
    head[11] = item.FirstChild ? '1' : '0';
    head[12] = item.Selected ? '1' : '0';
    for (int d = 0; d < 8; ++d) head[13 + d] = kHex[(item.Icon >> (28 - 4 * d)) & 15];
    head[21] = kHex[item.Style & 15];
    head[22] = '\t';
    out.AppendStr(std::string_view(head, kRecordHead));
    out.AppendStr(caption);
    out.AppendStr("\t");
    out.AppendStr(link);
    out.AppendStr("\t");
    out.AppendStr(key);
    position += length;
  }
};

}  // namespace

std::unique_ptr<TBuffer> THTMLTree::BuildItemText(int32_t& depth) {
  // The clamp keeps the product within 32 bits, as 2^20 times 128 is 2^27. An empty tree still
  // asks for 128 bytes.
  const uint32_t hint = uint32_t(std::clamp<int32_t>(item_count_, 1, 1 << 20)) * 128u;
  auto out = std::make_unique<TBuffer>(hint, 1024);
  const std::string prefix = Cut(KeyPrefix, kPrefixMax);
  // The writer holds references only, so the buffer and prefix must outlive it.
  TItemTextWriter writer(*out, prefix);
  writer.WriteChain(first_root_);
  SelectedChain = writer.chain;
  depth = writer.max_depth;
  return out;
}

// ---- rendering ------------------------------------------------------------------

void THTMLTree::Render() {
  THTMLBuffer* page = Buffer();
  if (!page) return;
  page->NeedScripts(kFeatureTools | kFeatureTree);
  if (!TreeName.empty())
    page->WriteMarkup("<input type=\"hidden\" name=\"" + HtmlAttrEscapeRaw(TreeName) +
                      "\" value=\"\">");
  int32_t depth = 1;
  std::unique_ptr<TBuffer> items = BuildItemText(depth);
  // ident goes into function names, name into quoted script strings.
  const std::string ident = IdentifierOf(TreeName);
  const std::string name = JSEscape(TreeName, false);
  const bool context_menu = !ContextMenuScript.empty() || !RootContextMenuScript.empty();
  std::string line = "WTreeExecute(\"";
  // Goes between the quotes as it is, because WriteRecord has already script-escaped caption, link
  // and key.
  line.append(reinterpret_cast<const char*>(items->Data()), items->Count());
  line += "\"," + IntToText(depth) + ",\"" + name + "\"," +
          IntToText(kPicTreeExpand) + "," + IntToText(kPicTreeCollapse) + "," +
          IntToText(kPicTreeLeaf) + ",\"" + name + "\",\"" + JSEscape(TargetFrame, false) +
          "\"," + IntToText(ImageWidth) + "," + (AutoSend ? "true" : "false") + "," +
          (DragDrop ? "true" : "false") + "," + IntToText(kPicTreeBlank) + ",\"" +
          JSEscape(LinkedTree, false) + "\"" +
          (context_menu ? ",WContextMenu" + ident : std::string(",null")) + "," +
          (RootContextMenuScript.empty() ? "false" : "true") +
          (DoubleClickScript.empty() ? std::string(",null") : ",WDoubleClickEvent" + ident) +
          ",\"" + SelectedChain + "\",\"" + ColorToText(SelectColor) + "\");\r";
  page->AddOnLoad(line);
  // The call above names WDoubleClickEvent followed by ident, so this script has to define a
  // function of that name.
  if (!DoubleClickScript.empty()) page->AddScriptBlockLine(DoubleClickScript);
  if (context_menu) {
    page->AddScriptBlockLine("function WContextMenu" + ident + "(url, someBool, target){");
    page->AddScriptBlockLine("var args=WContextMenu" + ident + ".arguments;");
    // Climbs from the element handed in to the table cell around it, whose position places the
    // menu.
    page->AddScriptBlockLine("var MyO=target; while(MyO.tagName!=\"TD\") MyO=MyO.parentNode;");
    // The menu text is pasted in as the last part of the WDivInfo arguments, so it must be script
    // source with its own quotes. someBool tells the root menu from the item menu.
    if (!ContextMenuScript.empty())
      page->AddScriptBlockLine(
          "if(!someBool){WDivInfo(_GetPosRef(MyO),_GetPosX(MyO)+32,_GetPosY(MyO)+16," +
          ContextMenuScript + ");return false;}");
    if (!RootContextMenuScript.empty())
      page->AddScriptBlockLine(
          "if(someBool){WDivInfo(_GetPosRef(MyO),_GetPosX(MyO)+32,_GetPosY(MyO)+16," +
          RootContextMenuScript + ");return false;}");
    page->AddScriptBlockLine("}");
  }
  page->WriteMarkup("<Table id=\"Menu" + HtmlAttrEscapeRaw(TreeName) +
                    "\" cellSpacing=\"0\" cellPadding=\"0\" border=\"0\"></Table>");
}

// ---- drops ------------------------------------------------------------------------

bool TreeDropMoveNod(THTMLBuffer& page, std::string_view text) {
  // False is kept for a text that is not two fields; each refusal further down answers true, since
  // the text was a drop.
  if (text.empty() || StrFieldCount(text, '^') != 2) return false;
  // A move changes the tree: only a POST of the session's own form, by a
  // user who may edit every place the move touches.
  if (!page_access::IsGenuinePost(page)) return true;
  const std::string from = StrField(text, 1, '^');
  const std::string to = StrField(text, 2, '^');
  TNod* top = page.ServedRoot ? page.ServedRoot : page.PageNode;
  // A text such as a^b passes the field count and stops here, as both paths must start with ':'.
  if (!top || from.empty() || to.empty() || from[0] != ':' || to[0] != ':') return true;
  TNod* node = top->FindByPath(from);
  TNod* target = top->FindByPath(to);
  // The null tests come before the members are used, and a node without a parent is turned away
  // because the parent is dereferenced below.
  if (!node || !target || node->IsFixed() || !node->Parent()) return true;
  if (page.ServedRoot && (node == page.ServedRoot || !node->IsWithin(page.ServedRoot) ||
                          !target->IsWithin(page.ServedRoot)))
    return true;
  if (!page_access::MayChange(page, *node) || !page_access::MayChange(page, *node->Parent()) ||
      !page_access::MayChange(page, *target))
    return true;
  node->MoveToParent(target, true, {});
  return true;
}

std::string TreeDropNewPath(std::string_view text) {
  // Works on the text alone and looks up no node: ":brix.A.X^:brix.B" gives ":brix.B.X". Without a
  // dot the whole dragged path is appended.
  const std::string from = StrField(text, 1, '^');
  const size_t dot = from.rfind('.');
  const std::string last = dot == std::string::npos ? from : from.substr(dot + 1);
  return Cut(StrField(text, 2, '^') + "." + last, kShortTextMax);
}
