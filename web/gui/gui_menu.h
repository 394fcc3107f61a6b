// The web menu: the bar of the WTopMenu frame with at most five top menus
// of at most twenty entries each. Nodes of every subsystem put themselves
// into it when they start (RegisterGUIMenuItem); the menu nodes are never
// saved (not-saved flag, class id 0) and are made again at every start.
// Choosing an entry loads the entry's panel into WChoice (the target's
// navigation tree), which loads the target's page into WMain. The bar also
// runs the keep-alive ping that keeps the session alive and warns when the
// station stops answering.
//
// Main thread only; the menu folder is process-wide (first one made).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tree/values/typed_props.h"
#include "tree/values/variables.h"

class THTMLBuffer;

inline constexpr int kGUIMenuCount = 5;
inline constexpr int kGUISubMenuCount = 20;

// Base of top menus and entries; the boolean value means "shown".
class TNodGUIMenuAbstract : public TNodPropBoolean {
  BRIXY_NOD_CLASS(TNodGUIMenuAbstract)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  int8_t ViewLevel() const override { return int8_t(MenuLevel); }

  uint16_t MenuId = 0;
  uint8_t MenuLevel = 0;
  int32_t CaptionId = 0;
  TNod* MenuTarget = nullptr;
  int32_t MenuKey = 0;
  bool ExpertOnly = false;
  TNod* EnableFolder = nullptr;
  uint8_t MenuGroup = 0;

 protected:
  TNodGUIMenuAbstract() = default;
};

class TNodGUIMenu : public TNodGUIMenuAbstract {
  BRIXY_NOD_CLASS(TNodGUIMenu)

 public:
  std::array<TNod*, kGUISubMenuCount + 1> SubMenus{};  // 1..20

 protected:
  TNodGUIMenu() = default;
};

class TNodGUISubMenu : public TNodGUIMenuAbstract {
  BRIXY_NOD_CLASS(TNodGUISubMenu)

 public:
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodGUISubMenu() = default;

 private:
  std::string WriteTreeSide(THTMLBuffer& page);
};

// The menu folder; its value is the id of the home entry (0 = welcome page).
class TNodGUIMenuFolder : public TNodVarLong {
  BRIXY_NOD_CLASS(TNodGUIMenuFolder)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  void HtmlPage(THTMLBuffer& page) override;

  std::array<TNod*, kGUIMenuCount + 1> Menus{};  // 1..5

 protected:
  TNodGUIMenuFolder() = default;

 private:
  void WriteMenuCell(THTMLBuffer& page, int m, std::string_view caption, bool selected);
  void WriteSubMenuCells(THTMLBuffer& page, TNodGUIMenu* menu, int group);
};

// The process-wide menu folder; nil when there is none.
TNodGUIMenuFolder* GUIMenuFolder();

// Dictionary text id of the caption of top menu m (1..5); 0 outside.
uint32_t GUIMenuCaptionId(int m);

// Registers an entry; its MenuId, or 0 when nothing was registered. Only the
// high byte of menu_id (the top menu 1..5) is used.
uint16_t RegisterGUIMenuItem(uint16_t menu_id, uint8_t level, uint8_t group, int32_t caption_id,
                             TNod* target, int32_t key, bool expert_only, TNod* enable_folder);
// The top menu for a low byte outside 1..20, else the entry of that slot.
TNodGUIMenuAbstract* GUIMenuItemById(uint16_t menu_id);
bool FreeGUIMenuItem(uint16_t menu_id);
// The first entry (tree order) with that key and target.
TNodGUISubMenu* FindMenuEntry(int32_t key, const TNod* target);
// URL of the folder's entry (key 0) with "ITEM=" + the node's web path.
// The URL follows the page's own links (NodURL); the writers write into the
// page they are handed.
std::string MenuChoiceURL(const THTMLBuffer& page, const TNod* folder, const TNod* node);
void WriteChoiceLink(THTMLBuffer& page, const TNod* folder, const TNod* node, std::string_view text,
                     uint32_t picture, uint32_t picture_title_id);
void LoadChoiceScript(THTMLBuffer& page, const TNod* folder, const TNod* node);
void ReloadChoiceScript(THTMLBuffer& page);
void AddChoiceTitleButton(THTMLBuffer& page, const TNod* folder, const TNod* node, uint32_t picture,
                          uint32_t hint_id);
// The home-entry select of the preferences page.
void WriteHomeEntrySelect(THTMLBuffer& page, const TNod* start);

// The entries a node registers in the menu, as it would on its start. Each
// subsystem adds the hooks of the node classes it owns (or, for classes of
// the layers below the web, the lowest subsystem that reaches the menu);
// when the menu folder starts, the hooks run for every node of the tree in
// start order (tree order), so slots follow the nodes' order as when each
// node registers itself. The same hook added twice for a class runs once.
using TGUIMenuEntries = void (*)(TNod& node);
void AddGUIMenuEntries(const TNodClass& cls, TGUIMenuEntries entries);
