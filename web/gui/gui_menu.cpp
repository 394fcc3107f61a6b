/*
 * Keeps the GUI's menus as nodes of the tree and writes the pages that show them. One registered
 * folder holds the top menus in numbered slots, and each menu holds its entries the same way. When
 * that folder starts, the hooks given to AddGUIMenuEntries run over the tree, so they must be
 * added before then; entries are made through RegisterGUIMenuItem. The folder's page draws the
 * bar. A click on an entry loads that entry's page into the WChoice frame, and that page in turn
 * sends the WMain frame to its target.
 */
#include "web/gui/gui_menu.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/root.h"
#include "tree/system/system_children.h"
#include "tree/users/user.h"
#include "web/gui/gui_node.h"
#include "web/gui/gui_texts.h"
#include "web/gui/skins.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// Menu nodes: readable, declared, never saved.
constexpr uint8_t kFlagsMenuNode = kNodDefaultFlags & uint8_t(~kNodSaved);
// The show and hide pictures are handed together to the script that toggles the WChoice frame; the
// others belong to the entry panel.
constexpr uint32_t kFileChoiceShow = 2091565;
constexpr uint32_t kFileChoiceHide = 2091402;
constexpr uint32_t kFileChoiceBack = 2064697;
constexpr uint32_t kFileSession = 25172;
constexpr uint32_t kFileLogOff = 25338;

// The one folder all functions here work on. It is set when the first folder is created and
// cleared when that folder is released, so each function that uses it has to expect null.
TNodGUIMenuFolder* g_menu_folder = nullptr;
// A hook is run for nodes of its class and of classes derived from it, as IsA decides.
struct TMenuEntriesHook {
  const TNodClass* Class;
  TGUIMenuEntries Entries;
};
// The list lives inside the function so that it is built at its first use. AddGUIMenuEntries can
// then be called while other files' static objects are still being set up.
std::vector<TMenuEntriesHook>& MenuEntriesHooks() {
  static std::vector<TMenuEntriesHook> hooks;
  return hooks;
}
// Guards against making the entries twice. It is reset together with g_menu_folder, so a later
// folder runs the hooks again.
bool g_entries_ran = false;

// Every node of the tree, in start order, registers its entries.
void RunMenuEntriesHooks(TNod* root) {
  // The list is walked by reference, so a hook must not call AddGUIMenuEntries: a push_back could
  // move the list under the loop.
  const auto& hooks = MenuEntriesHooks();
  if (hooks.empty()) return;
  // The next node is looked up only after the hooks of the current one have returned, so a hook
  // must not free the node it is given. A node that matches several hooks gets them in the order
  // they were added.
  for (TNod* n = root; n != nullptr; n = n->NextInTree(root, false)) {
    for (const TMenuEntriesHook& hook : hooks)
      if (n->IsA(*hook.Class)) hook.Entries(*n);
  }
}

std::string Skin(int n) { return SkinValueText(n); }
// A skin picture for url(...) inside a double-quoted attribute.
std::string SkinUrl(const THTMLBuffer& page, int n) {
  return HtmlAttrEscapeRaw(ResolveLinkURL(page, SkinValueText(n)));
}
// The same inside a quoted script text of an attribute.
std::string SkinUrlInScript(const THTMLBuffer& page, int n) {
  // The browser undoes the attribute's escape first and the script's second, so they are applied
  // in the opposite order: script inside, attribute outside.
  return HtmlAttrEscapeRaw(JSQuoteEscape(ResolveLinkURL(page, SkinValueText(n))));
}

// An id of 0 or below stands for no caption and gives an empty text, without a dictionary lookup.
std::string Caption(int32_t id) { return id > 0 ? std::string(GetLangText(uint32_t(id))) : ""; }

// All conditions must hold: the node's own value is on, the user may view it, an expert entry has
// an expert user, and the enabling node, if there is one, reads as true. No enabling node means no
// such condition.
bool EntryShown(const THTMLBuffer& page, const TNodGUIMenuAbstract* e) {
  if (e == nullptr || !e->Value()) return false;
  if (!page_access::MayView(page, *e)) return false;
  if (e->ExpertOnly && !page.UserExpert) return false;
  return e->EnableFolder == nullptr || e->EnableFolder->AsBoolean();
}

}  // namespace

// Menus and entries are booleans, and their value switches them on or off. The folder is an
// integer: it holds the MenuId of the entry to open first, or 0 for none.
BRIXY_NOD_CLASS_DEFINE(TNodGUIMenuAbstract, TNodPropBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodGUIMenu, TNodGUIMenuAbstract)
BRIXY_NOD_CLASS_DEFINE(TNodGUISubMenu, TNodGUIMenuAbstract)
BRIXY_NOD_CLASS_DEFINE(TNodGUIMenuFolder, TNodVarLong)

// ---- menu nodes -----------------------------------------------------------------

void TNodGUIMenuAbstract::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBoolean, 0); }

// On release a node takes itself out of its parent's slots. The page code reads those slots
// directly, so a pointer left there would outlive its node; the emptied slot can be taken again by
// RegisterGUIMenuItem.
void TNodGUIMenuAbstract::Action(int action) {
  // The base class acts first, and the parent is read after it.
  TNodPropBoolean::Action(action);
  if (action != kActRelease) return;
  TNod* parent = Parent();
  // An entry has a menu as its parent and a top menu has the folder, so the kind of parent tells
  // which slots to search.
  if (auto* menu = NodCast<TNodGUIMenu>(parent)) {
    for (TNod*& slot : menu->SubMenus)
      if (slot == this) slot = nullptr;
  } else if (auto* folder = NodCast<TNodGUIMenuFolder>(parent)) {
    for (TNod*& slot : folder->Menus)
      if (slot == this) slot = nullptr;
  }
  // A top menu going away takes its entries with it.
  if (auto* menu = NodCast<TNodGUIMenu>(this)) menu->SubMenus.fill(nullptr);
}

// Entry 3 of a menu is named MS3; the number is the slot in SubMenus.
TNodName TNodGUIMenuAbstract::PropertyName(int32_t index) const {
  return TNodName("MS" + IntToText(index));
}

// ---- menu folder ----------------------------------------------------------------

TNodGUIMenuFolder* GUIMenuFolder() { return g_menu_folder; }

// Creation, start and release of the folder control the two globals above. Only the folder that
// registered itself may run the hooks or clear the globals; a second one changes nothing.
void TNodGUIMenuFolder::Action(int action) {
  TNodVarLong::Action(action);
  switch (action) {
    case kActCreate:
      if (g_menu_folder == nullptr) g_menu_folder = this;
      break;
    case kActStart:
      // The tree is whole when its nodes start; the entries are made once
      // per tree.
      if (g_menu_folder == this && !g_entries_ran && Root()) {
        // Set before the hooks run, so a start that reaches this folder again meanwhile does not
        // run them a second time.
        g_entries_ran = true;
        RunMenuEntriesHooks(static_cast<TNod*>(Root()));
      }
      break;
    case kActRelease:
      if (g_menu_folder == this) {
        // With the pointer cleared, the next folder created can register itself.
        g_menu_folder = nullptr;
        g_entries_ran = false;
      }
      break;
    default:
      break;
  }
}

// Slots 1 to kGUIMenuCount are named MM1, MM2 and so on; other indexes keep the base class's
// names.
TNodName TNodGUIMenuFolder::PropertyName(int32_t index) const {
  if (index >= 1 && index <= kGUIMenuCount) return TNodName("MM" + IntToText(index));
  return TNodVarLong::PropertyName(index);
}

// Writes one top menu. The selected one is drawn as a tab of three cells, 7 + 186 + 7 = 200
// pixels, the width of the single cell of the others, so the bar does not shift when the selection
// changes. The selected tab has neither hover nor click.
void TNodGUIMenuFolder::WriteMenuCell(THTMLBuffer& page, int m, std::string_view caption,
                                      bool selected) {
  const std::string nowrap =
      "; white-space: nowrap; text-overflow: ellipsis; overflow: hidden; padding: 0 10px;";
  if (selected) {
    page.WriteMarkup("<TD width=7 style=\"background-image:url(" + SkinUrl(page, kSkinMenuSL) +
                     ");\" ></TD>");
    page.WriteMarkup("<TD style=\"width: 186px; color:" + Skin(kSkinMenuSColor) + nowrap +
                     "background-image:url(" + SkinUrl(page, kSkinMenuSM) + ");\"");
  } else {
    // The script climbs from the B element to its cell if it was reached that way, then colours
    // the cell's first child. The brace opened here is closed at the end of the two handler texts
    // below.
    const std::string over = "{var MyM=this;if(MyM.tagName=='B') MyM=MyM.parentNode;"
                             "MyM.firstChild.style.color='";
    page.WriteMarkup("<TD style=\"width: 200px; color:" + Skin(kSkinMenuTColor) + nowrap +
                     "background-image:url(" + SkinUrl(page, kSkinMenuBack) + ");\"");
    // The bar's picture is light and the hover colour (white in the default
    // skin) is meant for a dark ground: under the pointer the cell takes the
    // selected tab's middle picture, on which the skin puts white captions.
    const std::string ground = "MyM.style.backgroundImage='url(";
    page.WriteMarkup(HtmlOnMouseOverText(over + Skin(kSkinMenuTColorOver) + "';" + ground +
                                         SkinUrlInScript(page, kSkinMenuSM) + ")';}"));
    page.WriteMarkup(HtmlOnMouseOutText(over + Skin(kSkinMenuTColor) + "';" + ground +
                                        SkinUrlInScript(page, kSkinMenuBack) + ")';}"));
    // The menu number travels in the high byte of the page argument: menu 2 is asked for as 512,
    // and HtmlPage gets 2 back with a shift by 8.
    page.WriteMarkup(HtmlOnClickText("VUMO.H.setUrl(document,'" +
                                     JSQuoteEscape(NodPathURL(page, this, m << 8)) + "');"));
  }
  // Both branches leave the TD tag open, and it is closed here. The B must stay the cell's first
  // child, because the hover script colours that one.
  page.WriteMarkup("><b>");
  page.WriteText(caption);
  page.WriteMarkup("</b></td>");
  if (selected)
    page.WriteMarkup("<TD width=7 style=\"background-image:url(" + SkinUrl(page, kSkinMenuSR) +
                     ");\"></TD>");
}

// Writes the entries of one group, in slot order. HtmlPage calls it for groups 0, 1 and 2 in turn,
// so an entry with another group number is not drawn.
void TNodGUIMenuFolder::WriteSubMenuCells(THTMLBuffer& page, TNodGUIMenu* menu, int group) {
  if (menu == nullptr) return;
  const std::string c16 = Skin(kSkinSubMenuBackColor), c17 = Skin(kSkinSubMenuBorderColor),
                    c18 = Skin(kSkinSubMenuSeparatorColor), c19 = Skin(kSkinSubMenuColor);
  // Slots are counted from 1, here and in RegisterGUIMenuItem, so that the slot equals the low
  // byte of the MenuId.
  for (int i = 1; i <= kGUISubMenuCount; ++i) {
    auto* e = static_cast<TNodGUIMenuAbstract*>(menu->SubMenus[size_t(i)]);
    if (e == nullptr || e->MenuGroup != group || !EntryShown(page, e)) continue;
    // The cell's id is the MenuId in decimal, for example 515 for entry 3 of menu 2. The scripts
    // use it to remember the chosen entry, and the home entry is found by it.
    page.WriteMarkup("<TD id=\"" + IntToText(e->MenuId) + "\" ");
    page.WriteMarkup(HtmlOnMouseOverText("OnSubMenuOver(event);"));
    page.WriteMarkup(HtmlOnMouseOutText("OnSubMenuOut(event);"));
    page.WriteMarkup(
        " style=\"white-space: nowrap; text-overflow: ellipsis; line-height: 18px; overflow: "
        "hidden; font-weight: bold; background-color: " +
        c16 + ";border-top: 1px solid " + c17 + ";border-bottom: 1px solid " + c18 +
        ";color:" + c19 + ";box-shadow:0px 2px 2px -2px " + c17 + " inset, 0px -4px 1px -3px " +
        c17 + " inset;\" ");
    // OnSubMenuClick reads the address from this attribute; the name's case does not matter in
    // HTML.
    page.WriteMarkup(" URL=\"" + HtmlAttrEscapeRaw(NodPathURL(page, e, 0)) + "\" ");
    page.WriteMarkup(HtmlOnClickText("OnSubMenuClick(event);"));
    page.WriteMarkup(" >");
    // The scripts recolour the cell's first child, so nothing may be written between the cell's
    // opening tag and this span.
    page.WriteMarkup("<span style=\"color:" + c19 + "; margin:0 5px;\">");
    page.WriteText(Caption(e->CaptionId));
    page.WriteMarkup("</span></td>");
  }
}

// The argument selects what is written: 1 is the keep-alive page, any other value the bar. Menu
// arguments are the menu number times 256 plus an entry, so they do not meet the 1.
void TNodGUIMenuFolder::HtmlPage(THTMLBuffer& page) {
  page.Clear();
  int32_t arg = page.Arg;
  if (arg == 1) {
    // The keep-alive page, reloaded by a hidden frame of the bar.
    page.WriteMarkup("<HTML><HEAD><META HTTP-EQUIV=\"Refresh\" CONTENT=\"50; URL=" +
                     HtmlAttrEscapeRaw(NodPathURL(page, this, 1)) +
                     "\"><BODY OnLoad=\"parent.gPong=true;\"></BODY></HTML>");
    return;
  }
  // With no menu asked for, the stored home entry stands in. A value of 515 selects menu 2 and,
  // once the page is loaded, clicks entry 3. The script looks for the cell first, because the
  // entry may not be drawn for this user.
  if (arg == 0 && Value() != 0) {
    arg = Value();
    const std::string id = IntToText(arg);
    page.AddOnLoadLine("if(document.getElementById(\"" + id +
                       "\")) OnSubMenuClick(null, document.getElementById(\"" + id + "\"));");
  }
  // Each tick clears the flag that the keep-alive page sets. If the flag is still clear at the
  // next tick, no keep-alive page has arrived in between and the user is told.
  page.AddScriptBlockLine("var gPong=false;\rfunction PingTimer() { if(gPong) {gPong=false;}else{alert(\"" +
                          JSEscape(GetLangText(kTextConnexionLost), false) + "\");} }");
  TNodSystemPreferences* prefs = PreferencesNode();
  // Without a session, or with the preference off, neither the hidden frame nor the timer is made,
  // so no alert can appear.
  if (page.SessionId != 0 && prefs != nullptr && prefs->ChildBoolean(kPrefPropPing)) {
    page.AddOnLoadLine("var MyIF=document.getElementById(\"EdPingServ\"); if(!MyIF) {");
    page.AddOnLoadLine("MyIF=document.createElement(\"IFRAME\");\r");
    page.AddOnLoadLine(
        "if(MyIF) { MyIF.style.display=\"none\";MyIF.name=\"EdPingServ\";MyIF.src=\"" +
        JSEscape(NodPathURL(page, this, 1), false) + "\";");
    page.AddOnLoadLine("document.getElementsByTagName(\"BODY\")[0].appendChild(MyIF); }");
    // The timer runs every 50 * 1000 + 10000 = 60000 ms while the hidden page reloads every 50
    // seconds. That leaves about 10 seconds for a slow answer.
    page.AddOnLoadLine("setInterval(\"PingTimer()\",50*1000+10000); }");
  }
  page.AddOnLoadLine("OnInitSubMenu();");
  // A script expression that is both read and assigned below. It holds the id of the entry clicked
  // last, and the hover scripts leave that entry's colour alone.
  const std::string ref = FrameDataRef(3, 0);
  const std::string c19 = Skin(kSkinSubMenuColor), c20 = Skin(kSkinSubMenusColor);
  // Shared start of the hover functions. It opens the function's brace, and each function closes
  // it in its own last line. A target that is the span is replaced by its cell.
  const std::string ev =
      "{ var ev = window.getEvent(event); var MySM=ev.getTarget(); if(MySM == null) { return; } "
      "if(MySM.tagName==\"SPAN\") MySM=MySM.parentNode;";
  page.AddScriptBlockLine("function OnInitSubMenu()");
  page.AddScriptBlockLine("{var MySM=document.getElementById(" + ref +
                          ");if(MySM) MySM.style.color='" + c20 + "'; }");
  page.AddScriptBlockLine("function OnSubMenuOver(event)");
  page.AddScriptBlockLine(ev);
  page.AddScriptBlockLine("if(MySM.id==" + ref +
                          ")return false;else if(MySM.firstChild != null) { "
                          "MySM.firstChild.style.color='" +
                          c20 + "'; }\r}");
  page.AddScriptBlockLine("function OnSubMenuOut(event)");
  page.AddScriptBlockLine(ev);
  page.AddScriptBlockLine("if(MySM.id==" + ref +
                          ")return false;else if(MySM.firstChild != null) {  "
                          "MySM.firstChild.style.color='" +
                          c19 + "'; }\r}");
  // Handles a click, or the home entry, which comes with a null event and its cell as the second
  // argument. The colour of the entry chosen before is put back first, while the stored id still
  // names it; only at the end is the new id stored.
  page.AddScriptBlockLine("function OnSubMenuClick(event, TheSubMenu)");
  page.AddScriptBlockLine(
      "{ var ev = window.getEvent(event); var MySM=TheSubMenu;if(!MySM) MySM=ev.getTarget();"
      "if(MySM == null) { return; } if(MySM.tagName==\"SPAN\") MySM=MySM.parentNode;if(MySM.id!=" +
      ref + ")");
  page.AddScriptBlockLine("{var MyTD=MySM.parentNode.firstChild;while((MyTD)&&(MyTD.id!=" + ref +
                          "))MyTD=MyTD.nextSibling;if(MyTD) MyTD.firstChild.style.color='" + c19 +
                          "'; }");
  // If the WChoice frame cannot be reached, the script reloads the whole window instead.
  page.AddScriptBlockLine(
      "try{ VUMO.H.setUrl(parent.WChoice,MySM.getAttribute(\"url\")); }catch(e){ "
      "logger.error(e); VUMO.H.reload(top);}" +
      ref + "=MySM.id; }");
  // WAbsMainFrame comes with the GUI script.
  page.NeedScripts(kFeatureGui);
  page.BeginPage(GetLangText(kTextMenu), 0, false, 3);
  page.WriteMarkup(
      "<TABLE width=100% cellSpacing=\"0\" cellPadding=\"0\" border=\"0\" "
      "style=\"cursor:pointer;\"><TR style=\"font-weight:bold\" height=25 align=center>");
  // Limits the argument to two bytes, so the shift gives a menu number from 0 to 255; a negative
  // argument becomes 0.
  const int32_t clamped = std::clamp<int32_t>(arg, 0, 65535);
  // Tells whether a top menu appears in the bar. It checks the slot's range itself, so it can be
  // given a number taken straight from the request.
  const auto drawn = [&](int m) {
    if (m < 1 || m > kGUIMenuCount) return false;
    auto* menu = static_cast<TNodGUIMenuAbstract*>(Menus[size_t(m)]);
    return menu != nullptr && page_access::MayView(page, *menu) && menu->Value();
  };
  // The menu whose entries the bar shows is the one drawn selected: the one
  // asked for when the user sees it, else the first (so also when the bar
  // first loads, with no menu asked for).
  int selected_menu = 1;
  // With argument 515 this asks for menu 2. If that is not drawn, menu 1 is kept when it is drawn,
  // else the first drawn one after it. When none is drawn the number stays 1, which is still a
  // valid slot for the lookup below.
  if (drawn(clamped >> 8)) {
    selected_menu = clamped >> 8;
  } else if (!drawn(1)) {
    for (int m = 2; m <= kGUIMenuCount; ++m)
      if (drawn(m)) {
        selected_menu = m;
        break;
      }
  }
  for (int m = 1; m <= kGUIMenuCount; ++m) {
    if (!drawn(m)) continue;
    auto* menu = static_cast<TNodGUIMenuAbstract*>(Menus[size_t(m)]);
    WriteMenuCell(page, m, Caption(menu->CaptionId), m == selected_menu);
  }
  // The last cell toggles the WChoice frame. The script receives the cell's first child, so the
  // picture has to follow the tag directly.
  page.WriteMarkup("<TD align=right style=\"background-image:url(" + SkinUrl(page, kSkinMenuBack) +
                   ");\" onclick=\"WAbsMainFrame().WChoiceShowHide(0,this.firstChild,'" +
                   LibFileURLOfKind(kFileChoiceShow, 2) + "','" +
                   LibFileURLOfKind(kFileChoiceHide, 2) + "');\">");
  HtmlLibImage(page, kFileChoiceHide);
  page.WriteMarkup("</TD></tr></TABLE>");
  page.WriteMarkup(
      "<TABLE width=100% cellSpacing=\"0\" cellPadding=\"0\" border=\"0\" "
      "style=\"cursor:pointer; table-layout: fixed;\"><TR style=\"font-size:12px;\" height=20 "
      "align=center>");
  auto* menu = NodCast<TNodGUIMenu>(Menus[size_t(selected_menu)]);
  // The menu is tested again with EntryShown, since the number may be the fallback 1 of a menu
  // that is not drawn.
  if (menu != nullptr && EntryShown(page, menu))
    for (int group = 0; group <= 2; ++group) WriteSubMenuCells(page, menu, group);
  const std::string c16 = Skin(kSkinSubMenuBackColor), c17 = Skin(kSkinSubMenuBorderColor),
                    c18 = Skin(kSkinSubMenuSeparatorColor);
  // A narrow closing cell in the entries' colours and borders, written even when no entry is
  // shown.
  page.WriteMarkup("<TD align=right style=\"width: 5px; background-color:" + c16 +
                   ";border-top: 1px solid " + c17 + ";border-bottom: 1px solid " + c18 +
                   ";box-shadow: 0px 2px 2px -2px " + c17 + " inset, 0px -4px 1px -3px " + c17 +
                   " inset;;\">&nbsp</TD>");
  page.WriteMarkup("</tr>");
  page.WriteMarkup("</TABLE>");
}

// ---- entry panel ----------------------------------------------------------------

std::string TNodGUISubMenu::WriteTreeSide(THTMLBuffer& page) {
  std::string address;
  if (MenuTarget != nullptr) {
    // The parameter is taken out before the target writes its page, so the target no longer finds
    // it in the query.
    const bool refr = page.DeleteQueryParam("Refr");
    // A post from the tree page itself (a drop, its own form) is the tree
    // page's to read: the body stays in the buffer for it, and what of it
    // the page leaves in front of its answer is taken out after.
    std::string body;
    if (page.Method == kHttpPost && page.PostValid && page.Count() > 0)
      body.assign(page.View());
    else
      page.TBuffer::Clear();
    address = MenuTarget->HtmlTreePage(page);
    // Only a body still standing unchanged at the front is cut off. If the target has cleared the
    // buffer itself, its answer is kept whole.
    if (!body.empty() && page.View().substr(0, body.size()) == body) {
      const std::string answer(page.View().substr(body.size()));
      page.TBuffer::Clear();
      page.AppendStr(answer);
    }
    if (refr) address = "#";
    // The script's argument depends on whether the target wrote anything: 1 with a tree, 2 with an
    // empty buffer.
    page.AddOnLoadLine(std::string("WAbsMainFrame().WChoiceShowHide(") +
                       (page.Count() > 0 ? "1);" : "2);"));
  } else {
    page.TBuffer::Clear();
    // An entry without a target sends its own frame on to the GUI node's choice page.
    page.AddOnLoadLine("VUMO.H.setUrl(window,\"" +
                       JSEscape(NodPathURL(page, GUINode(), kGUIArgChoice), false) + "\");");
  }
  return address;
}

// Writes the entry's panel. The tree side has to run first, because it yields the main frame's
// address, yet its markup belongs in the middle of the page. So it is copied out, the buffer is
// cleared, and the copy is written near the end.
void TNodGUISubMenu::HtmlPage(THTMLBuffer& page) {
  // The target's tree page finds the entry's key as the page argument.
  page.Arg = MenuKey;
  std::string address = WriteTreeSide(page);
  const std::string tree(page.View());
  page.TBuffer::Clear();
  page.NeedScripts(kFeatureGui);
  page.BeginPlainForm("", this, false, true, 18, page.Arg);
  if (address != "#") {
    if (address.empty()) {
      // A negative key opens the target's explorer view; any other key is passed on as the
      // argument of the target's page.
      if (MenuTarget != nullptr) {
        address = MenuKey < 0 ? NodPathURL(page, MenuTarget, 0) + "?Explore&"
                              : NodPathURL(page, MenuTarget, MenuKey);
      } else {
        address = NodPathURL(page, GUINode(), kGUIArgWelcome);
      }
    }
    // SCD is appended directly to this text, so an address without a query gets its question mark
    // here. One that already has a query must end in an ampersand, as the explorer address above
    // does.
    if (address.find('?') == std::string::npos) address += "?";
    page.AddOnLoadLine("var frmMain =  parent.WMain; if(frmMain != null){ ");
    // The frame's width and height are added by the browser, as they are known only there.
    page.AddOnLoadLine("var destUrl = \"" + JSEscape(address, false) +
                       "SCD=\"+_GetFrameWidth(\"WMain\")+\",\"+_GetFrameHeight(\"WMain\");");
    page.AddOnLoadLine("VUMO.H.setUrl(frmMain, destUrl); }");
    page.NeedScripts(kFeatureTools);
  }
  page.WriteMarkup(
      "<TABLE width=100% height=100% cellSpacing=\"0\" cellPadding=\"0\" border=\"0\">"
      "<TR height=3><TD colspan=2 style=\"background-image:url(" +
      SkinUrl(page, kSkinChoiceBV) +
      ");\"></TD></TR><TR><TD width=3 style=\"background-image:url(" +
      SkinUrl(page, kSkinChoiceBH) +
      ");\">&nbsp </TD><TD style=\"height: 100%;\">"
      "<TABLE cellSpacing=\"0\" cellPadding=\"0\" style=\"width:100%;height:100%;font-weight:bold;"
      "font-size:11px;color:#FFFFFF;;background-image:url(" +
      LibFileURLOfKind(kFileChoiceBack, 2) +
      ");background-size:contain;border:none;\"><TR><TD height=25><TABLE width=100% "
      "style=\"font-weight:bold;font-size:11px;color:#FFFFFF;\"><TR><TD width=1>");
  HtmlLibImage(page, kFileSession);
  page.WriteMarkup("</TD><TD align=left>");
  // Without a user the cell stays empty.
  if (page.User != nullptr) page.WriteText(page.User->DisplayName());
  page.WriteMarkup("</TD><TD width=1 align=right>");
  page.WriteImageLink("?DoLogOff", GetLangText(kTextLogOff), "", kFileLogOff);
  page.WriteMarkup("</TD></TR></Table></TD></TR><TR><TD height=1>");
  page.WriteMarkup(tree);
  page.WriteMarkup("</TD></TR><TR><TD></TD></TR></TABLE></TD></TR></TABLE>");
  page.EndPage();
}

// ---- registration ---------------------------------------------------------------

uint32_t GUIMenuCaptionId(int m) {
  // Menus 3 and 4 share one caption. An unknown number gives 0, which Caption turns into an empty
  // text.
  switch (m) {
    case 1: return kTextMenuViewControl;
    case 2: return kTextParametering;
    case 3:
    case 4: return kTextMenuConfiguration;
    case 5: return kTextSystem;
    default: return 0;
  }
}

// Adds an entry to a top menu, making the menu on first use, and returns the new MenuId. Only the
// high byte of menu_id counts: 0x0200 with slots 1 and 2 taken gives 0x0203, which is 515. A
// result of 0 means that no entry was made.
uint16_t RegisterGUIMenuItem(uint16_t menu_id, uint8_t level, uint8_t group, int32_t caption_id,
                             TNod* target, int32_t key, bool expert_only, TNod* enable_folder) {
  const int m = menu_id >> 8;
  TNodGUIMenuFolder* folder = g_menu_folder;
  // Without a registered folder there is nowhere to put the menu, so calls before its creation
  // have no effect.
  if (m < 1 || m > kGUIMenuCount || folder == nullptr) return 0;
  auto* menu = NodCast<TNodGUIMenu>(folder->Menus[size_t(m)]);
  if (menu == nullptr) {
    menu = NodCast<TNodGUIMenu>(
        folder->DeclareProperty(m, TNodGUIMenu::StaticClass(), kFlagsMenuNode, 0));
    if (menu == nullptr) return 0;
    folder->Menus[size_t(m)] = menu;
    menu->MarkNotSaved();
    menu->CaptionId = int32_t(GUIMenuCaptionId(m));
    menu->MenuLevel = level;
    menu->MenuId = uint16_t(m << 8);
    menu->SetBoolean(true);
  } else if (level < menu->MenuLevel) {
    // The menu keeps the lowest level registered under it: level 3 followed by level 1 leaves 1.
    menu->MenuLevel = level;
  }
  // A call without a target makes or updates the top menu only. It returns 0 as well, so 0 is not
  // always a failure.
  if (target == nullptr) return 0;
  for (int i = 1; i <= kGUISubMenuCount; ++i) {
    // The first free slot is taken, so a slot emptied by FreeGUIMenuItem is used again and its id
    // then names a different entry.
    if (menu->SubMenus[size_t(i)] != nullptr) continue;
    auto* entry = NodCast<TNodGUISubMenu>(
        menu->DeclareProperty(i, TNodGUISubMenu::StaticClass(), kFlagsMenuNode, 0));
    // If the property cannot be declared at this slot, the next one is tried.
    if (entry == nullptr) continue;
    menu->SubMenus[size_t(i)] = entry;
    entry->MarkNotSaved();
    entry->MenuId = uint16_t((menu_id & 0xFF00) | i);
    entry->CaptionId = caption_id;
    entry->MenuLevel = level;
    entry->MenuTarget = target;
    entry->MenuKey = key;
    entry->ExpertOnly = expert_only;
    entry->EnableFolder = enable_folder;
    entry->MenuGroup = group;
    entry->SetBoolean(true);
    return entry->MenuId;
  }
  return 0;
}

// Splits the id into menu and slot: 0x0203 is slot 3 of menu 2. A low byte of 0, or one beyond the
// last slot, gives the top menu itself; an empty slot gives null.
TNodGUIMenuAbstract* GUIMenuItemById(uint16_t menu_id) {
  TNodGUIMenuFolder* folder = g_menu_folder;
  const int m = menu_id >> 8, i = menu_id & 0xFF;
  if (folder == nullptr || m < 1 || m > kGUIMenuCount) return nullptr;
  auto* menu = NodCast<TNodGUIMenu>(folder->Menus[size_t(m)]);
  if (menu == nullptr) return nullptr;
  if (i < 1 || i > kGUISubMenuCount) return menu;
  return NodCast<TNodGUIMenuAbstract>(menu->SubMenus[size_t(i)]);
}

// With the id of a top menu the whole menu goes. The parent's slot is cleared by
// TNodGUIMenuAbstract::Action when the node is released, not here.
bool FreeGUIMenuItem(uint16_t menu_id) {
  TNodGUIMenuAbstract* item = GUIMenuItemById(menu_id);
  if (item == nullptr) return false;
  TNod::Free(item);
  return true;
}

// Key and target must both match; the first such entry in tree order is returned. The walk stays
// below the menu folder.
TNodGUISubMenu* FindMenuEntry(int32_t key, const TNod* target) {
  TNodGUIMenuFolder* folder = g_menu_folder;
  if (folder == nullptr) return nullptr;
  for (TNod* n = folder->NextInTreeOfClass(folder, TNodGUISubMenu::StaticClass()); n != nullptr;
       n = n->NextInTreeOfClass(folder, TNodGUISubMenu::StaticClass())) {
    auto* e = static_cast<TNodGUISubMenu*>(n);
    if (e->MenuKey == key && e->MenuTarget == target) return e;
  }
  return nullptr;
}

std::string MenuChoiceURL(const THTMLBuffer& page, const TNod* folder, const TNod* node) {
  if (GUINode() == nullptr || node == nullptr) return {};
  // Only an entry with key 0 counts, so a folder registered under other keys alone gives an empty
  // address.
  TNodGUISubMenu* entry = FindMenuEntry(0, folder);
  if (entry == nullptr) return {};
  return page.NodURL(entry, 0, QueryPair("ITEM", node->WebPath()));
}

void WriteChoiceLink(THTMLBuffer& page, const TNod* folder, const TNod* node, std::string_view text,
                     uint32_t picture, uint32_t picture_title_id) {
  page.WriteLink(MenuChoiceURL(page, folder, node), text, "WChoice", picture, picture_title_id,
                 false, 0);
}

// Opens the node in the WChoice frame once the page has loaded, without a click.
void LoadChoiceScript(THTMLBuffer& page, const TNod* folder, const TNod* node) {
  page.NeedScripts(kFeatureGui);
  page.AddOnLoadLine("VUMO.H.setUrl(WAbsMainFrame().WChoice,\"" +
                     JSEscape(MenuChoiceURL(page, folder, node), false) + "\");");
}

// Reloads whatever the frame shows at that time; the address is not changed.
void ReloadChoiceScript(THTMLBuffer& page) {
  page.NeedScripts(kFeatureGui);
  page.AddOnLoadLine("VUMO.H.reload(WAbsMainFrame().WChoice);");
}

void AddChoiceTitleButton(THTMLBuffer& page, const TNod* folder, const TNod* node, uint32_t picture,
                          uint32_t hint_id) {
  page.NeedScripts(kFeatureGui);
  page.AddTitleButton(picture, GetLangText(hint_id),
                      "VUMO.H.setUrl(WAbsMainFrame().WChoice,'" +
                          JSQuoteEscape(MenuChoiceURL(page, folder, node)) + "');");
}

// The field is named by the menu folder's path and its options are MenuIds, so the chosen value is
// one that the folder's HtmlPage can open at first. The value 0 stands for the welcome page.
void WriteHomeEntrySelect(THTMLBuffer& page, const TNod* start) {
  TNodGUIMenuFolder* folder = g_menu_folder;
  if (folder == nullptr) return;
  const int32_t current = folder->Value();
  page.WriteMarkup("<select size=6 name=\"" + HtmlAttrEscapeRaw(folder->FullPath()) + "\">");
  page.WriteMarkup(std::string("<option value=\"0\"") + (current == 0 ? " selected" : "") + ">");
  page.WriteText(GetLangText(kTextWelcomePage));
  page.WriteMarkup("</option>");
  // A start that is null or lies outside the menu folder is replaced by the folder, which lists
  // its entries from the beginning.
  const TNod* from = start != nullptr && start->IsWithin(folder) ? start : folder;
  for (TNod* n = from->NextInTreeOfClass(folder, TNodGUISubMenu::StaticClass()); n != nullptr;
       n = n->NextInTreeOfClass(folder, TNodGUISubMenu::StaticClass())) {
    auto* e = static_cast<TNodGUISubMenu*>(n);
    // Entries whose target is of this class are not offered.
    if (e->MenuTarget != nullptr && e->MenuTarget->Class().Name() == "TNodRIAAgenda") continue;
    auto* menu = NodCast<TNodGUIMenuAbstract>(e->Parent());
    page.WriteMarkup("<option value=\"" + IntToText(e->MenuId) + "\"" +
                     (e->MenuId == current ? " selected" : "") + ">");
    // The option reads as menu caption, slash, entry caption and the user level in brackets.
    page.WriteText((menu != nullptr ? Caption(menu->CaptionId) : std::string()) + "/" +
                   Caption(e->CaptionId) + " (" +
                   std::string(GetLangText(UserLevelTextId(e->MenuLevel))) + ")");
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select>");
}

// The same pair of class and function is stored once, so repeated registration does not double the
// entries. The list is kept when a folder is released and serves the next one too.
void AddGUIMenuEntries(const TNodClass& cls, TGUIMenuEntries entries) {
  if (entries == nullptr) return;
  auto& hooks = MenuEntriesHooks();
  for (const TMenuEntriesHook& hook : hooks)
    if (hook.Class == &cls && hook.Entries == entries) return;
  hooks.push_back({&cls, entries});
}
