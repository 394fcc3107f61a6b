// THTMLTree: the page control that shows a tree of items (usually nodes) in
// the browser.
//
// The server builds the items, packs them into one item text and writes a
// single call of the tree script (tree.js, WTreeExecute) into the page's
// onLoad script; the script draws the rows into the table "Menu<name>",
// opens and closes branches, and posts clicks and drops back through one
// hidden input named after the tree ("<url or key>", or "<dragged
// key>^<target key>" for a drop).
//
// Item text: the records of all items in depth-first order. One record:
//   0  6  position of the next sibling's record, hex, "000000" for none
//   6  4  length of this record, hex
//  10  1  open "1"/"0"     11 1 has children     12 1 selected
//  13  8  icon id, hex     21 1 style, hex        22 1 TAB
//  23     caption (blanks collapsed, HTML-escaped, script-escaped), TAB,
//         link (script-escaped), TAB, [key prefix "^"] key (script-escaped)
// Positions and lengths count characters as the script sees them (an
// escape counts one).
//
// Lifetime: a tree lives for one page: made, filled, rendered once, freed
// by its maker or by the page end. Items are only added; they live in
// blocks of 100 freed with the tree.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "web/toolkit/html_frame.h"

class TBuffer;
class TNod;
class TNodClass;

// Built-in pictures handed to the tree script.
inline constexpr uint32_t kPicTreeExpand = 1855493;
inline constexpr uint32_t kPicTreeCollapse = 1855573;
inline constexpr uint32_t kPicTreeLeaf = 1855650;
inline constexpr uint32_t kPicTreeBlank = 5844;

// Item styles (bits).
enum : uint8_t {
  kTreeItalic = 1,
  kTreeBold = 2,
  kTreeGrey = 4,
};

struct TTreeItem {
  TTreeItem* Parent = nullptr;
  TTreeItem* FirstChild = nullptr;
  TTreeItem* PrevSibling = nullptr;
  // Also the link of the free list.
  TTreeItem* NextSibling = nullptr;
  TTreeItem* LastChild = nullptr;
  std::string Caption;  // 63
  std::string Link;     // 255
  uint32_t Icon = 0;
  uint8_t Selected = 0;
  uint8_t Open = 0;
  std::string Key;  // 127
  uint8_t Style = 0;
};

class THTMLTree : public THTMLControl {
 public:
  // Called for each node AddNodBranch adds, with its item.
  using TAfterAdd = void (*)(void* context, TNod* node, TTreeItem* item);
  // AddNodBranch leaves out a node for which it answers false.
  using TFilter = bool (*)(void* context, TNod* node);

  THTMLTree(THTMLBuffer* page, TNod* node, void* context, std::string_view name,
            std::string_view target_frame, bool auto_send, bool drag_drop);
  ~THTMLTree() override;

  // A new item, last child of parent (nil: last root); caption cut to 63,
  // key to 127. Nil when no memory is left.
  TTreeItem* AddItem(TTreeItem* parent, std::string_view caption, std::string_view link,
                     uint32_t icon, bool selected, bool open, std::string_view key,
                     uint8_t style);
  // An unlinked item (not selected, closed); AppendChild links and counts it.
  TTreeItem* NewNodItem(std::string_view caption, std::string_view link, uint8_t style,
                        std::string_view key, uint32_t icon);
  void AppendChild(TTreeItem* parent, TTreeItem* item);
  static uint32_t IconOf(const TNod* node);

  // The node and its matching descendants (a node matches when it is of
  // the class, has flag 0x40 when flag6 is set, and its value type is in
  // value_types when that set is not 0). Below the top, an item stays only
  // when it or a descendant matches.
  TTreeItem* AddNodTree(TTreeItem* parent, TNod* node, bool flag6, uint32_t value_types,
                        const TNodClass& cls);
  // The node and its following siblings (or, with children set, the node's
  // children) that are of class A or B (B may be nil) or contain such nodes.
  void AddNodBranch(TTreeItem* parent, TNod* node, bool children, TAfterAdd after_add,
                    void* after_context, TFilter filter, void* filter_context,
                    const TNod* selected, const TNodClass& class_a, const TNodClass* class_b);
  // One item for every node of node_class in the folder's subtree, each
  // with one child item for every direct child of child_class.
  void AddFolderItems(TTreeItem* parent, TNod* folder, const TNodClass& node_class,
                      const TNodClass& child_class, const TNod* selected);
  // One item per registered class id 1..1024 inheriting from base and not
  // fixed; key = class id.
  void AddClassItems(TTreeItem* parent, const TNodClass& base);
  // Children of item (nil: the roots) by caption, case ignored.
  void SortItems(TTreeItem* item, bool recursive);

  // The item text of all items; depth gets the number of levels. Also
  // builds SelectedChain.
  std::unique_ptr<TBuffer> BuildItemText(int32_t& depth);
  // Writes the hidden input, the script call and the drawing table.
  void Render() override;

  TTreeItem* FirstRoot() const { return first_root_; }
  int32_t ItemCount() const { return item_count_; }

  std::string TreeName;            // 255
  std::string TargetFrame;         // 255
  bool AutoSend = false;
  bool DragDrop = false;
  uint16_t ImageWidth = 0;
  int32_t SelectColor = 0xE1E1E1;
  std::string LinkedTree;          // 255
  std::string ContextMenuScript;   // 255
  std::string RootContextMenuScript;  // 255
  std::string DoubleClickScript;   // 255
  std::string KeyPrefix;           // 15
  std::string SelectedChain;       // 255

 private:
  TTreeItem* TakeItem();
  void LinkItem(TTreeItem* parent, TTreeItem* item);
  TTreeItem* AddNodTreeStep(TTreeItem* parent, TNod* node, bool top, bool flag6,
                            uint32_t value_types, const TNodClass& cls);
  void AddBranchChain(TTreeItem* parent, TNod* first, const TNod* selected,
                      const TNodClass& class_a, const TNodClass* class_b);

  struct TItemBlock;
  std::vector<std::unique_ptr<TItemBlock>> blocks_;
  TTreeItem* free_ = nullptr;
  TTreeItem* first_root_ = nullptr;
  TTreeItem* last_root_ = nullptr;
  int32_t item_count_ = 0;
  TAfterAdd after_add_ = nullptr;
  void* after_context_ = nullptr;
  TFilter filter_ = nullptr;
  void* filter_context_ = nullptr;
};

// A drop posted by a tree: "<dragged path>^<target path>" moves the dragged
// node under the target (last). The move is made only for the request being
// served: a POST carrying the session token, both nodes inside the served
// root, the dragged node not fixed, not the served root, and the user's
// level reaching the edit level of the node, its parent and the target.
// True whenever the text has that form, moved or not.
bool TreeDropMoveNod(THTMLBuffer& page, std::string_view text);
// The dragged node's path after such a move: target + "." + last part of
// the dragged path.
std::string TreeDropNewPath(std::string_view text);
