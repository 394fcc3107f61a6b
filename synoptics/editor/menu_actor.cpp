/*
 * Builds the script block of a drop-down menu and turns a click on an entry into a navigation
 * script. RenderContent calls WriteMenuSettings, which leaves the script element and the entry
 * array open, then adds a piece for each shown entry through WriteMenuItemEntry, closes both and
 * starts the menu. Rendering and Clicked must walk the entries in the same tree order, since a
 * click comes back as a number alone. RefreshScript later sends the selected states into a hidden
 * field that the settings wrote. Property access asks a static table first and the base class
 * second.
 */
#include "synoptics/editor/menu_actor.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/editor/editor_ids.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint8_t kHiddenMenu = 244;
constexpr size_t kPieceMax = 255;

// Counts bytes, not characters, and passes a shorter text unchanged. Callers give their own limits
// for captions, titles and window names.
std::string Cut(std::string text, size_t n = kPieceMax) {
  if (text.size() > n) text.resize(n);
  return text;
}

// Pieces of the menu's script element are cut at 255 like every other.
void WritePiece(THTMLBuffer& page, std::string text) {
  page.WriteMarkup(Cut(std::move(text)));
}

// Only the value is escaped; the names passed in are literals of this file. The pair itemAlign and
// center gives var itemAlign="center"; and a carriage return.
void WriteJsVarText(THTMLBuffer& page, std::string_view name, std::string_view value) {
  WritePiece(page, "var " + std::string(name) + "=\"" + JSEscape(value, false) + "\";\r");
}

void WriteJsVarInt(THTMLBuffer& page, std::string_view name, int32_t value) {
  WritePiece(page, "var " + std::string(name) + "=" + IntToText(value) + ";\r");
}

std::string PicURL(uint32_t id) { return LibFileURLOfKind(id, 2); }

// A link of an entry: nothing when its scheme would run script.
std::string EntryURL(const THTMLBuffer& page, std::string_view url) {
  // The test runs on the stored text, before it is resolved. An empty result leaves an empty field
  // in the entry, so the fields after it keep their places.
  return IsScriptUrl(url) ? std::string() : ResolveLinkURL(page, url);
}

// Decides how a written target is read. A text with a character other than a digit, such as
// "_top", is stored as it is, up to 31 characters. An empty text, digits alone such as "12", or a
// record that is not a string goes to PutTargetName.
bool PutTarget(TNod& node, int32_t index, const TVODRecord& rec, std::string& field) {
  const std::string text = rec.ValueType == kVtString ? StrTrim(rec.Text()) : std::string();
  const bool number = text.empty() || text.find_first_not_of("0123456789") == std::string::npos;
  if (number) return PutTargetName(index, rec, field, &node);
  return node.PutStringTrunc(index, rec, field, 31);
}

// An entry directly in the folder is two levels below the menu and gets depth 1; its child gets 2.
// The clamp keeps the result usable as a repeat count, from 0 to 10.
int MenuDepth(const TNod* item, const TNod* menu) {
  return std::clamp(item->LevelsBelow(menu) - 1, 0, 10);
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodWebActMenu, TNodWebActeur)
BRIXY_NOD_CLASS_DEFINE(TNodWebActMenuFolderItem, TNodFolder)
BRIXY_NOD_CLASS_DEFINE(TNodWebActMenuItem, TNodVarBoolean)

bool IsScriptUrl(std::string_view url) {
  // Collects the lower-cased text before the first colon. "JavaScript:x" gives the head
  // "javascript" and answers true.
  std::string head;
  for (char c : url) {
    // Blanks and control characters are dropped, so "java", a tab and "script:" still match. The
    // unsigned cast keeps bytes from 128 up from counting as negative and being skipped too.
    if (static_cast<unsigned char>(c) <= ' ') continue;
    if (c == ':') break;
    head += CharLower(c);
    // "javascript", the longest scheme compared, has 10 letters, so a longer head can't match and
    // the rest of a long URL isn't read.
    if (head.size() > 10) return false;
  }
  return head == "javascript" || head == "vbscript" || head == "data";
}

// ---- TNodWebActMenu ------------------------------------------------------------------

void TNodWebActMenu::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActMenu, kPicMenu, kTextMenu);
}

// One constant table serves all menus: its rows hold member pointers, and each call passes the
// node to work on. StyleActif and Item have a name here but no field, because Action declares
// their nodes itself.
const TPropTable<TNodWebActMenu>& TNodWebActMenu::Props() {
  using P = TProps<TNodWebActMenu>;
  using T = TNodWebActMenu;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kMenuPropHorizontal, kVBool, kF, 0}, &T::horizontal_).Named("Horizontal"),
      P::Bool({kMenuPropFloatable, kVBool, kF, 0}, &T::floatable_).Named("Floatable"),
      P::Bool({kMenuPropPopUp, kVBool, kF, 0}, &T::popup_).Named("PopUp"),
      P::Text({kMenuPropFrame, kVString, kF, 0}, &T::frame_, 31)
          .WrittenBy(
              [](T& n, int32_t i, const TVODRecord& rec) { return PutTarget(n, i, rec, n.frame_); })
          .Named("Frame"),
      P::Declared(PropByHand(kMenuPropStyleActif)).Named("StyleActif"),
      P::Declared(PropByHand(kMenuPropItem)).Named("Item"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodWebActMenu::Action(int action) {
  // Set before the base class handles the creation; the other defaults wait until it has finished.
  if (action == kActCreate) SetHidden(kHiddenMenu);
  TNodWebActeur::Action(action);
  if (action != kActCreate) return;
  SetSize(100, 100);
  // The declarations follow the property numbers: 14 here, the table's fields 15 to 18 next, and
  // the entry folder 19 last. Keep that order when adding one.
  DeclareProperty(kMenuPropStyleActif, TNodAlias::StaticClass(), kActPropFlags, 0);
  Props().Declare(*this);
  DeclareNamedChild(kMenuPropItem, TNodWebActMenuFolderItem::StaticClass(), kActPropFlags, "Item");
}

TNodName TNodWebActMenu::PropertyName(int32_t index) const {
  // An empty name means the table has no row for this index, so the base class names its own
  // properties.
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActeur::PropertyName(index) : TNodName(name);
}

bool TNodWebActMenu::GetProperty(int32_t index, TVODRecord& rec) {
  // A filled result means the table owns the index, and its value is the answer even when it is
  // false. Only an unfilled one passes the call on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActeur::GetProperty(index, rec);
}

bool TNodWebActMenu::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActeur::SetProperty(index, rec);
}

// Builds a small object text in one of two shapes. With both a size and a name, they get keys of
// their own; otherwise whatever is present is appended to the last value. Size 9 without a name
// and style 0 gives {"fontStyle": "normal 12px"}.
std::string MenuFontStyleText(std::string_view name, int16_t size, uint8_t style) {
  const bool f = size > 0 && !name.empty();
  std::string out = f ? "{\"font\": \"" : "{\"fontStyle\": \"";
  // Each case leaves its last value without a closing quote; the code below either closes it
  // before a new key or extends it, and the final quote and brace end the text.
  switch (style) {
    case 1: out += "normal\", \"fontWeight\": \"bold"; break;
    case 2: out += "italic\", \"fontWeight\": \"normal"; break;
    case 3: out += "italic\", \"fontWeight\": \"bold"; break;
    default: out += "normal"; break;
  }
  if (size > 0) {
    if (f) out += "\",\"fontSize\": \"";
    out += " " + IntToText(PointsToPixels(size)) + "px";
  }
  if (!name.empty()) {
    if (f) out += "\",\"fontFamily\": \"";
    // The text stands in a script string between single quotes.
    out += " " + JSEscape(name, false);
  }
  out += "\"}";
  return Cut(out);
}

// Writes the variables the menu script reads and ends inside the open array menuItems. The caller
// must add the entries and close the array and the script element, so nothing else may be written
// to the page in between.
void TNodWebActMenu::WriteMenuSettings(THTMLBuffer& page, const TWebStyleRec& style) {
  page.WriteMarkup("<input type=\"hidden\" name=\"VarDyn" + ElementId(kActElemDiv) +
                   "\" value=\"\">");
  page.WriteMarkup("<script type=\"text/javascript\" >\r");
  WriteJsVarInt(page, "isHorizontal", horizontal_ ? 1 : 0);
  page.WriteMarkup("var pressedItem=-2;\r");
  WritePiece(page, "var blankImage=\"" + PicURL(kPicMenuBlank) + "\";\r");
  // The font text has double quotes inside, which is why this variable is the one put between
  // single quotes.
  WritePiece(page, "var fontStyle='" +
                       MenuFontStyleText(style.FontName, style.FontSize, style.FontStyle) + "';\r");
  // The second colour is the text colour with all 24 bits flipped, for example 0x102030 becomes
  // 0xEFDFCF. A negative frame colour writes "---" in its place.
  WritePiece(page, "var fontColor=[\"" + ColorToText(style.TextColor) + "\",\"" +
                       (style.FrameColor < 0 ? std::string("---")
                                             : ColorToText(style.TextColor ^ 0xFFFFFF)) +
                       "\"];\r");
  page.WriteMarkup("var fontDecoration=[\"none\",\"none\"];\r");
  WritePiece(page, "var itemBackColor=[\"" + ColorToText(style.BackColor) + "\",\"" +
                       ColorToText(style.FrameColor) + "\"];\r");
  page.WriteMarkup("var itemBorderWidth=0;\r");
  WriteJsVarText(page, "itemAlign",
                 style.AlignH == 2   ? "center"
                 : style.AlignH == 3 ? "right"
                                     : "left");
  page.WriteMarkup("var itemBorderColor=[\"#000000\",\"#000000\"];\r");
  page.WriteMarkup("var itemBorderStyle=[\"solid\",\"solid\"];\r");
  page.WriteMarkup("var itemBackImage=[\"\",\"\"];\r");
  page.WriteMarkup("var menuBackImage=\"\";\r");
  WriteJsVarText(page, "menuBackColor", ColorToText(style.BackColor));
  page.WriteMarkup("var menuBorderColor=\"#000000\";\r");
  page.WriteMarkup("var menuBorderStyle=\"solid\";\r");
  page.WriteMarkup("var menuBorderWidth=0;\r");
  // Opacity is turned round into transparency: 80 becomes 20, and a value above 100 gives 0
  // instead of a negative number.
  WriteJsVarInt(page, "transparency", std::clamp(100 - int32_t(style.Opacity), 0, 100));
  page.WriteMarkup("var transition=24;");
  page.WriteMarkup("var transDuration=200;");
  WriteJsVarText(page, "shadowColor", ColorToText(style.ShadowColor));
  // A negative shadow colour stands for no shadow, so its length becomes 0.
  WriteJsVarInt(page, "shadowLen", style.ShadowColor < 0 ? 0 : 4);
  // A width below 1 is written as an empty text, not as a number.
  WriteJsVarText(page, "menuWidth", Width() < 1 ? std::string() : IntToText(Width()));
  page.WriteMarkup("var itemCursor=\"pointer\";\r");
  WriteJsVarText(page, "itemTarget", frame_);
  page.WriteMarkup("var statusString=\"text\";\r");
  page.WriteMarkup("var subMenuAlign = \"left\";\r");
  page.WriteMarkup("var iconTopWidth  = 16;\r");
  page.WriteMarkup("var iconTopHeight = 16;\r");
  page.WriteMarkup("var iconWidth=16;\r");
  page.WriteMarkup("var iconHeight=16;\r");
  const std::string arrow = PicURL(kPicMenuArrow);
  WritePiece(page, "var arrowImageMain=[\"" + arrow + "\",\"" + arrow + "\"];\r");
  WritePiece(page, "var arrowImageSub=[\"" + arrow + "\",\"" + arrow + "\"];\r");
  page.WriteMarkup("var arrowWidth=7;\r");
  page.WriteMarkup("var arrowHeight=7;\r");
  page.WriteMarkup("var itemSpacing=1;\r");
  page.WriteMarkup("var itemPadding=3;\r");
  WritePiece(page, "var separatorImage=\"" +
                       PicURL(horizontal_ ? kPicMenuSeparatorH : kPicMenuSeparatorV) + "\";\r");
  page.WriteMarkup("var separatorWidth=\"100%\";\r");
  page.WriteMarkup("var separatorHeight=\"5\";\r");
  page.WriteMarkup("var separatorAlignment=\"center\";\r");
  WritePiece(page, "var separatorVImage=\"" + PicURL(kPicMenuSeparatorV) + "\";\r");
  page.WriteMarkup("var separatorVWidth=\"5\";\r");
  page.WriteMarkup("var separatorVHeight=\"16\";\r");
  page.WriteMarkup("var moveCursor = \"move\";\r");
  page.WriteMarkup("var movable = 0;\r");
  page.WriteMarkup("var absolutePos = 0;\r");
  page.WriteMarkup("var posX = 20;\r");
  page.WriteMarkup("var posY = 100;\r");
  WriteJsVarInt(page, "floatable", floatable_ ? 1 : 0);
  page.WriteMarkup("var floatIterations=5;\r");
  page.WriteMarkup("var pathPrefix=\"\";\r");
  WriteJsVarInt(page, "popupMode", popup_ ? 1 : 0);
  WritePiece(page, "var VarDynRef=\"VarDyn" + ElementId(kActElemDiv) + "\";\r");
  page.WriteMarkup("var itemStyles = [\r");
  // The property holds an alias, so it is resolved to the node it points to before the cast. If
  // that isn't a style, the else branch derives one from the actor's own style.
  TNod* styled = NodResolveAlias(PropertyNode(kMenuPropStyleActif));
  if (auto* s = NodCast<TNodWebStyle>(styled)) {
    const TWebStyleRec& r = s->Style();
    std::string entry = "['fontStyle=" + MenuFontStyleText(r.FontName, r.FontSize, r.FontStyle) + "'";
    // Colours of 0 or less add nothing, so the script gets no value for them here.
    if (r.TextColor > 0)
      entry += ",\"fontColor=" + ColorToText(r.TextColor) + "," +
               ColorToText(r.TextColor ^ 0xFFFFFF) + "\"";
    if (r.BackColor > 0) {
      entry += ",\"itemBackColor=" + ColorToText(r.BackColor);
      // The frame colour is the second half of the background pair and is therefore written only
      // together with a background.
      if (r.FrameColor > 0) entry += "," + ColorToText(r.FrameColor);
      entry += "\"";
    }
    WritePiece(page, entry + "]");
  } else {
    // Without a style of its own, the single item style repeats the actor's font 4 points larger:
    // size 9 becomes 13.
    WritePiece(page,
               "['fontStyle=" +
                   MenuFontStyleText(style.FontName, int16_t(style.FontSize + 4), style.FontStyle) +
                   "']");
  }
  page.WriteMarkup("];\r");
  page.WriteMarkup("var menuItems=[");
}

void TNodWebActMenu::RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) {
  // Design mode writes nothing at all, neither the script nor the hidden fields.
  if (mode == kActModeDesign) return;
  // The padded index makes the function and field names unique per menu, so several menus can
  // stand on one page. Index 1 gives WChangeVar0001 and CTMN0001.
  const std::string n = IntToTextPadded(Index(), 4);
  // The function gives the hidden field the node's path as its name and the new value as its
  // value, then submits the form. The post thus carries one path and value pair. Both calls
  // together form one function body.
  page.AddScriptBlockLine("\rfunction WChangeVar" + n +
                          "(ThePath,TheVal){\rdocument.getElementById('CTMN" + n +
                          "').value=TheVal;");
  page.AddScriptBlockLine("\rdocument.getElementById('CTMN" + n +
                          "').name=ThePath;\rdocument.WFORM.submit();}");
  WriteMenuSettings(page, style);
  // Counts hidden entries as well, because MenuItemByNumber counts them too. If i grew only for
  // written entries, a click after a hidden one would reach the wrong entry.
  int32_t i = 0;
  for (TNod* e = NextInTreeOfClass(this, TNodWebActMenuItem::StaticClass()); e != nullptr;
       e = e->NextInTreeOfClass(this, TNodWebActMenuItem::StaticClass()), ++i) {
    if (MenuItemShown(e))
      WriteMenuItemEntry(page, *static_cast<TNodWebActMenuItem*>(e), *this, mode == kActModeView,
                         i);
  }
  // The start call comes after the closed array, once all the variables it reads are set.
  page.WriteMarkup("\r];\rapy_init();\r</script>\r");
  // This field has no name until WChangeVar gives it one; a form leaves unnamed fields out of its
  // post.
  page.WriteMarkup("<input type=\"hidden\" id=CTMN" + n + ">");
}

// Appends one array element, with its comma, as a single piece. The caller has already checked the
// ancestors; the test here looks at the entry's own value only.
void WriteMenuItemEntry(THTMLBuffer& page, TNodWebActMenuItem& item, TNodWebActMenu& menu,
                        bool with_link, int32_t i) {
  if (!item.AsBoolean()) return;
  const std::string n = IntToTextPadded(menu.Index(), 4);
  // The number of bars tells the script the nesting level: "|Plan" is a top entry and "||Child"
  // lies below one.
  std::string out = "[\"" + std::string(size_t(MenuDepth(&item, &menu)), '|');
  // Titles are users' texts inside a script string.
  const std::string t = JSEscape(item.Title(), false);
  switch (item.Kind()) {
    case kMenuItemSeparator:
      // A separator is a dash in place of the title, and its title is never written.
      out += "-\"],";
      break;
    case kMenuItemLink: {
      out += t + "\",\"";
      // The address leads back to this page with the entry's number, not to the entry's Link,
      // which Clicked reads later. Without links the field stays empty but keeps its place.
      if (with_link) {
        std::string link = menu.ItemURL(page, i + 4);
        // No separator is added, since the address from ItemURL already ends in "&".
        if (!item.Param().empty()) link += "ArgScript=" + item.Param();
        out += JSEscapeUrl(link);
      }
      const std::string icon = JSEscapeUrl(EntryURL(page, item.Icon()));
      // Without an IconFalse the second picture repeats the first one, so the entry looks the same
      // in both states.
      const std::string icon2 =
          JSEscapeUrl(EntryURL(page, item.IconFalse().empty() ? item.Icon() : item.IconFalse()));
      out += "\",\"" + icon + "\",\"" + icon2 + "\",\"\",\"_self";
      // The extra last field is present only for a selected entry and holds 0, the index of the
      // single element in itemStyles.
      if (item.Selected()) out += "\",\"0";
      out += "\"],";
      break;
    }
    default: {
      TNod* target = MenuItemPathTarget(&item);
      // Without a linked node there is nothing to switch, so the entry is a title without an
      // address.
      if (target == nullptr) {
        out += t + "\"],";
        break;
      }
      const bool v = target->AsBoolean();
      std::string icon;
      // A true value shows Icon, or a built-in picture when that is empty. A false value has no
      // such fallback and uses IconFalse alone.
      if (v)
        icon = item.Icon().empty() ? PicURL(kPicMenuItemOn) : EntryURL(page, item.Icon());
      else
        icon = EntryURL(page, item.IconFalse());
      icon = JSEscapeUrl(icon);
      // The value sent is the opposite of the one read while rendering: a node that is false now
      // posts True.
      out += t + "\",\"javascript:WChangeVar" + n + "('" + JSEscape(target->FullPath(), false) +
             "','" + BoolToText(!v) + "')\",\"";
      // The icon is left out only when the value is false and IconFalse is empty; both forms write
      // the same number of fields.
      if (v || !item.IconFalse().empty())
        out += icon + "\",\"" + icon + "\",\"\",\"_self\"],";
      else
        out += "\",\"\",\"\",\"_self\"],";
      break;
    }
  }
  WritePiece(page, out);
}

TNodWebActMenuItem* MenuItemByNumber(const TNodWebActMenu& menu, int32_t i) {
  // The tree search counts from 1, hence i + 1. A negative number is refused first, as -1 would
  // ask for element 0.
  if (i < 0) return nullptr;
  return static_cast<TNodWebActMenuItem*>(
      menu.NthInTreeOfClass(TNodWebActMenuItem::StaticClass(), i + 1));
}

std::string TNodWebActMenu::Clicked(THTMLBuffer& page, uint16_t kind) {
  (void)page;
  // Kinds below 4 are not entries, and stopping them here keeps the subtraction below from going
  // negative. An empty answer means that the click does nothing.
  if (!Enabled() || kind < 4) return {};
  TNod* e = MenuItemByNumber(*this, int32_t(kind) - 4);
  // Moves on in tree order until an entry's own value is true, or to null at the end, which the
  // next test catches.
  while (e != nullptr && !e->AsBoolean())
    e = e->NextInTreeOfClass(this, TNodWebActMenuItem::StaticClass());
  auto* item = static_cast<TNodWebActMenuItem*>(e);
  if (item == nullptr || !item->EntryEnabled()) return {};
  // The entry's own target wins; the menu's frame is used only when the entry has none.
  const std::string t = item->Frame().empty() ? frame_ : item->Frame();
  std::string u = StrTrim(item->Link());
  // Tested before the parameter is added, so an entry with a parameter but no link still does
  // nothing.
  if (u.empty() || IsScriptUrl(u)) return {};
  if (!item->Param().empty()) u += "?ArgScript=" + item->Param();
  const std::string l = JSEscapeUrl(ResolveLinkURL(page, u));
  std::string script;
  // The new window takes the node's name, not its title, and the sizes are texts that go into the
  // feature list escaped.
  if (t == "_blank") {
    script = "window.open('" + l + "','" + JSEscape(item->GetName().View(), false) + "','height=" +
             JSEscape(item->WinHeight(), false) + ",width=" + JSEscape(item->WinWidth(), false) +
             ",toolbar=true,resizable=yes');";
  } else if (t == "_top") {
    script = "top.location.href='" + l + "';";
  } else if (t == "_parent") {
    script = "parent.location.href='" + l + "';";
  } else if (t.empty() || t == "_self") {
    script = "document.location.href='" + l + "';";
  } else {
    // Only a plain frame name reaches the script.
    if (t.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") !=
        std::string::npos)
      return {};
    // The name stands here both as a bare identifier and inside quotes, which is why its
    // characters are checked above. The script uses the frame if the document has it and otherwise
    // looks it up with WFrameSearch.
    script = "var MyLink='" + l + "';if (document." + t + ") {" + t +
             ".document.location.href=MyLink;}else {VUMO.H.setUrl(WFrameSearch('" + t +
             "'),MyLink);}";
  }
  return Cut(script);
}

// Sends one digit per entry in tree order: 1 for a selected link entry, otherwise 0. Nothing of
// the menu itself is written again.
void TNodWebActMenu::RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) {
  (void)style;
  std::string digits;
  for (TNod* e = NextInTreeOfClass(this, TNodWebActMenuItem::StaticClass());
       e != nullptr && digits.size() < 255;
       e = e->NextInTreeOfClass(this, TNodWebActMenuItem::StaticClass())) {
    auto* item = static_cast<TNodWebActMenuItem*>(e);
    // Entries switched off get no digit, so a position in the text is not the entry number that
    // Clicked uses.
    if (!item->AsBoolean()) continue;
    digits += item->Selected() && item->Kind() == kMenuItemLink ? '1' : '0';
  }
  // The field sits in the parent document, which means this script runs in a frame below the page
  // that shows the menu.
  page.AddOnLoadLine("MyD=parent.document.getElementByIdOrName(\"VarDyn" + ElementId(kActElemDiv) +
                     "\");");
  // The assignment is put together from two calls and runs only if the field was found.
  page.AddOnLoad("if(MyD) MyD.value=");
  page.AddOnLoadLine("\"" + digits + "\";");
}

void TNodWebActMenu::EditRows(THTMLBuffer& page) {
  WriteStyleSelectRow(page, kTextDominantStyle, PropertyNode(kMenuPropStyleActif));
  page.WritePropRowId(kTextHorizontal, kMenuPropHorizontal);
  WriteTargetSelectRow(page, kTextDefaultFrame, kMenuPropFrame, this);
  TNod* folder = ItemFolder();
  // Without the folder the rows above still stand; only the button that opens the entry structure
  // is left out.
  if (folder == nullptr) return;
  // Counts nested and switched-off entries too, so the number can be higher than what the menu
  // shows.
  const int32_t count = folder->CountInTreeOfClass(TNodWebActMenuItem::StaticClass());
  page.WriteMarkup("<tr><td></td><td>");
  page.WriteWindowButton(
      folder, 0, 130, 550, 800,
      std::string(GetLangText(kTextItemsStructure)) + " (" + IntToText(count) + ")",
      Cut("WFrame_" + std::string(GetName().View()), 26), "");
  page.WriteMarkup("</td></tr>");
}

// ---- entries ------------------------------------------------------------------------------

bool MenuItemShown(const TNod* item) {
  for (const TNod* n = item; n != nullptr; n = n->Parent()) {
    // Nodes that aren't Booleans, such as the entry folder, are passed over and can't hide
    // anything. The cast is needed because AsBoolean isn't a const method.
    if (n->IsA(TNodVarBoolean::StaticClass()) && !const_cast<TNod*>(n)->AsBoolean()) return false;
  }
  return true;
}

TNod* MenuItemPathTarget(const TNodWebActMenuItem* item) {
  if (item == nullptr) return nullptr;
  TNod* path = item->PropertyNode(kItemPropPath);
  if (path == nullptr) return nullptr;
  TNod* target = NodResolveAlias(path);
  // Getting the alias itself back means it points nowhere, so it counts as no target and not as a
  // Boolean to switch.
  return target == path ? nullptr : target;
}

// The folder has no caption of its own while it has a parent: it follows the menu's, cut to the
// caption limit.
std::string TNodWebActMenuFolderItem::GetCaption() const {
  TNod* parent = Parent();
  return parent != nullptr ? Cut(parent->GetCaption(), kNodCaptionMax) : TNodFolder::GetCaption();
}

void TNodWebActMenuItem::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActMenuItem, kPicMenuItem, kTextMenuElement);
}

// Kind is held to 0 to 2, so writing 7 stores 2. Selected and Path have names but no fields, as
// Action declares their alias nodes.
const TPropTable<TNodWebActMenuItem>& TNodWebActMenuItem::Props() {
  using P = TProps<TNodWebActMenuItem>;
  using T = TNodWebActMenuItem;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kItemPropKind, kVSmall, kF, 0}, &T::kind_, 0, 2).Named("Kind"),
      P::Bool({kItemPropEnabled, kVBool, kF, 0}, &T::enabled_).Named("Enabled"),
      P::Text({kItemPropTitle, kVString, kF, 0}, &T::title_, 63).Named("Title"),
      P::Text({kItemPropLink, kVString, kF, 0}, &T::link_, 127).Named("Link"),
      P::Text({kItemPropParam, kVString, kF, 0}, &T::param_, 255).Named("Param"),
      P::Text({kItemPropFrame, kVString, kF, 0}, &T::frame_, 31)
          .WrittenBy(
              [](T& n, int32_t i, const TVODRecord& rec) { return PutTarget(n, i, rec, n.frame_); })
          .Named("Frame"),
      P::Text({kItemPropIcon, kVString, kF, 0}, &T::icon_, 127).Named("Icon"),
      P::Text({kItemPropIconFalse, kVString, kF, 0}, &T::icon_false_, 127).Named("IconFalse"),
      P::Declared(PropByHand(kItemPropSelected)).Named("Selected"),
      P::Declared(PropByHand(kItemPropPath)).Named("Path"),
      P::Text({kItemPropHeight, kVString, kF, 0}, &T::height_, 127).AnswersChange().Named("Height"),
      P::Text({kItemPropWidth, kVString, kF, 0}, &T::width_, 127).AnswersChange().Named("Width"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodWebActMenuItem::Action(int action) {
  TNodVarBoolean::Action(action);
  if (action != kActCreate) return;
  // A new entry starts out true, because a false value would hide it from the menu.
  SetBoolean(true);
  // The window sizes come after the two aliases (properties 9 and 10).
  Props().Declare(*this, kItemPropKind, kItemPropIconFalse);
  DeclareProperty(kItemPropSelected, TNodAliasBoolean::StaticClass(), kActPropFlags, 0);
  DeclareProperty(kItemPropPath, TNodAlias::StaticClass(), kActPropFlags, 0);
  Props().Declare(*this, kItemPropHeight, kItemPropWidth);
  // The title starts as the node's name, so a new entry has a readable text before anyone edits
  // it.
  title_ = Cut(std::string(GetName().View()), 63);
}

// Works upward by recursion: C below B below A reads "A -> B -> C". The cut takes the end, so a
// long chain loses the entry's own title first.
std::string TNodWebActMenuItem::GetCaption() const {
  TNod* parent = Parent();
  if (parent != nullptr && parent->IsA(TNodWebActMenuItem::StaticClass()))
    return Cut(parent->GetCaption() + " -> " + title_, kNodCaptionMax);
  return Cut(title_, kNodCaptionMax);
}

// A nested entry's caption is put together from several titles, so no single property holds it and
// null is returned. A top entry's caption is its Title.
TNod* TNodWebActMenuItem::CaptionNode() const {
  TNod* parent = Parent();
  if (parent != nullptr && parent->IsA(TNodWebActMenuItem::StaticClass())) return nullptr;
  return PropertyNode(kItemPropTitle);
}

TNodName TNodWebActMenuItem::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodVarBoolean::PropertyName(index) : TNodName(name);
}

bool TNodWebActMenuItem::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodWebActMenuItem::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

// An alias without a target counts as not selected.
bool TNodWebActMenuItem::Selected() const {
  // The linked Boolean itself: the alias's copy follows it only on the
  // tree's passes.
  TNod* target = AliasVariable(PropertyNode(kItemPropSelected));
  return target != nullptr && target->AsBoolean();
}
