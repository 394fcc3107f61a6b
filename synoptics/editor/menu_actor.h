// The menu actor (539): a drop-down menu on a synoptic page. Its entries
// (540) are nodes of their own in the entry folder "Item" (property 19),
// nested to form submenus. The actor writes the settings and the entry list
// ("menuItems") of the drop-down menu script (built-in 439473) and calls its
// apy_init; a hyperlink entry comes back to the page as a click of the
// entry's element (argument 7), a variable entry posts the opposite of a
// Boolean node's value.
//
// Entries are numbered 0, 1, 2 ... in the depth-first order of the tree
// below the actor, hidden ones counted; entry i is the actor's element kind
// i + 4.
//
// Texts set by users reach the page escaped for their script strings, and
// links whose scheme runs script are never written or followed.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "synoptics/actors/actor_base.h"
#include "tree/core/node.h"
#include "tree/core/prop_table.h"

inline constexpr int32_t kClassIdActMenu = 539;
inline constexpr int32_t kClassIdActMenuItem = 540;

enum : int32_t {
  kMenuPropStyleActif = 14,
  kMenuPropHorizontal = 15,
  kMenuPropFloatable = 16,
  kMenuPropPopUp = 17,
  kMenuPropFrame = 18,
  kMenuPropItem = 19,
};

enum : int32_t {
  kItemPropKind = 1,
  kItemPropEnabled = 2,
  kItemPropTitle = 3,
  kItemPropLink = 4,
  kItemPropParam = 5,
  kItemPropFrame = 6,
  kItemPropIcon = 7,
  kItemPropIconFalse = 8,
  kItemPropSelected = 9,
  kItemPropPath = 10,
  kItemPropHeight = 11,
  kItemPropWidth = 12,
};

enum : uint8_t { kMenuItemSeparator = 0, kMenuItemLink = 1, kMenuItemVariable = 2 };

class TNodWebActMenu : public TNodWebActeur {
  BRIXY_NOD_CLASS(TNodWebActMenu)

 public:
  // Boolean, class id 539, "Menu", icon 157311.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) override;
  void EditRows(THTMLBuffer& page) override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  std::string Clicked(THTMLBuffer& page, uint16_t kind) override;

  bool Horizontal() const { return horizontal_; }
  const std::string& Frame() const { return frame_; }
  TNod* ItemFolder() const { return PropertyNode(kMenuPropItem); }

 protected:
  TNodWebActMenu() = default;

 private:
  bool horizontal_ = false;
  bool floatable_ = false;
  bool popup_ = false;
  std::string frame_;

  static const TPropTable<TNodWebActMenu>& Props();
  void WriteMenuSettings(THTMLBuffer& page, const TWebStyleRec& style);
};

class TNodWebActMenuFolderItem : public TNodFolder {
  BRIXY_NOD_CLASS(TNodWebActMenuFolderItem)

 public:
  // The menu's caption.
  std::string GetCaption() const override;
  // The entry structure: add, move, duplicate, delete (menu_pages.cpp).
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodWebActMenuFolderItem() = default;
};

class TNodWebActMenuItem : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodWebActMenuItem)

 public:
  // Boolean, class id 540, "Menu Element", icon 157534.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  // Below an entry: the parent's caption, " -> " and Title; else Title (63).
  std::string GetCaption() const override;
  TNod* CaptionNode() const override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // The entry's property page (menu_pages.cpp).
  void HtmlPage(THTMLBuffer& page) override;

  uint8_t Kind() const { return uint8_t(kind_); }
  bool EntryEnabled() const { return enabled_; }
  const std::string& Title() const { return title_; }
  const std::string& Link() const { return link_; }
  const std::string& Param() const { return param_; }
  const std::string& Frame() const { return frame_; }
  const std::string& Icon() const { return icon_; }
  const std::string& IconFalse() const { return icon_false_; }
  const std::string& WinHeight() const { return height_; }
  const std::string& WinWidth() const { return width_; }
  // The dominant mode: the linked Boolean of property 9.
  bool Selected() const;

 protected:
  TNodWebActMenuItem() = default;

 private:
  int8_t kind_ = kMenuItemLink;
  bool enabled_ = true;
  std::string title_;
  std::string link_;
  std::string param_;
  std::string frame_ = "_parent";
  std::string icon_;
  std::string icon_false_;
  std::string height_ = "800";
  std::string width_ = "800";

  static const TPropTable<TNodWebActMenuItem>& Props();
};

// Written when its own value is true and every Boolean ancestor up to the
// root (parent entries, the actor) is true.
bool MenuItemShown(const TNod* item);
// The node property 10 names, through chains of aliases; nil when none.
TNod* MenuItemPathTarget(const TNodWebActMenuItem* item);
// The font text of the menu script.
std::string MenuFontStyleText(std::string_view name, int16_t size, uint8_t style);
// The entry i of the actor (0 first); nil when none.
TNodWebActMenuItem* MenuItemByNumber(const TNodWebActMenu& menu, int32_t i);
// Writes one entry of "menuItems"; its link carries the token of the
// request's session.
void WriteMenuItemEntry(THTMLBuffer& page, TNodWebActMenuItem& item, TNodWebActMenu& menu,
                        bool with_link, int32_t i);
// A URL whose scheme runs script in the browser.
bool IsScriptUrl(std::string_view url);
