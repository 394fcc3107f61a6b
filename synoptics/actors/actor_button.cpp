/*
 * Draws two clickable actors, a two-state picture and a push button, and works out the page script
 * that a click runs. Each class binds its fields to property indexes in a static table; reads,
 * writes and names go to that table first and to the base class for an index it does not serve.
 * RenderContent writes the markup with its click handler, and Clicked answers a click on the
 * content element. Both classes share the helpers that turn a URL and a frame name into script,
 * which expect the URL to be escaped already.
 */
#include "synoptics/actors/actor_button.h"

#include <algorithm>
#include <array>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "synoptics/actors/actor_ids.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// Property indexes of both actors. The two ranges overlap, which works because each class has its
// own table: 18 is the sound of the false state in the signal and the URL in the button. Take the
// prefix that matches the class.
enum : int32_t {
  kSigValue = 14,
  kSigIconTrue = 15,
  kSigIconFalse = 16,
  kSigSoundTrue = 17,
  kSigSoundFalse = 18,
  kSigURL = 19,
  kSigFrame = 20,
  kSigWinHeight = 21,
  kSigWinWidth = 22,
  kSigWinToolBar = 23,
  kBtnAction = 15,
  kBtnNoCadre = 16,
  kBtnIcon = 17,
  kBtnURL = 18,
  kBtnFrame = 19,
  kBtnWinHeight = 20,
  kBtnWinWidth = 21,
  kBtnWinToolBar = 22,
  kBtnRollOver = 23,
};

// A frame name that may stand in a script as it is.
bool PlainFrameName(std::string_view name) {
  // all_of is true for an empty range, so an empty name has to be refused first. Dots are allowed,
  // so a path such as "parent.main" counts as plain.
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '.';
  });
}

// "U" of a click: the URL trimmed and resolved, as a script string.
std::string ScriptURL(const THTMLBuffer& page, std::string_view url) {
  // Escaping comes last, after trimming and resolving, because the result is placed between single
  // quotes in a script. Callers insert it as it is and must not escape it a second time.
  return JSEscapeUrl(ResolveLinkURL(page, StrTrim(url)));
}

// u must come from ScriptURL; the name and the sizes are escaped here. With height "320", width
// "700" and no toolbar, the features read 'height=320,width=700,toolbar=No'.
std::string NewWindowScript(const std::string& u, std::string_view name, std::string_view height,
                            std::string_view width, bool toolbar) {
  return "window.open('" + u + "','" + JSEscape(name, false) + "','height=" +
         JSEscape(height, false) + ",width=" + JSEscape(width, false) +
         ",toolbar=" + BoolToYesNo(toolbar) + "');";
}

// The script that opens u in frame f: empty/_self, _top, _parent, a named
// frame (self_script: the form for "_self").
std::string FrameScript(const std::string& u, std::string_view f, const std::string& self_script) {
  // An empty result means that the frame is none of the reserved names handled here, and the
  // caller then looks for a named frame. "_blank" would also end up there, so both callers deal
  // with it before calling.
  if (f.empty() || f == "_self") return self_script;
  if (f == "_top") return "VUMO.H.setUrl(top,'" + u + "');";
  if (f == "_parent") return "VUMO.H.setUrl(parent,'" + u + "');";
  return {};
}

// Indexed by the action number, so the order must follow kButtonHyperLink (0) to kButtonPrint (7).
// A new action needs its caption here, a wider range in the property table and a longer loop in
// WriteButtonActionSelect.
constexpr std::array<uint32_t, 8> kActionCaptions = {
    kTextActHyperLink, kTextEnable, kTextCancel, kTextRefresh,
    kTextBackTo,       kTextProceed, kTextGoBackUp, kTextPrint};

// The synoptic page above the actor's own page; nil when none.
TNod* EnclosingSynoptic(const TNodWebActeur& actor) {
  TNod* own = actor.Page();
  // The search starts at the parent of the actor's page, so that page itself is never the result,
  // even when it is a synoptic. The class is matched by its exact name.
  for (TNod* n = own != nullptr ? own->Parent() : nullptr; n != nullptr; n = n->Parent())
    if (n->Class().Name() == "TNodSynoptique") return n;
  return nullptr;
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodWebActSignal, TNodWebActeur)
BRIXY_NOD_CLASS_DEFINE(TNodWebActBouton, TNodWebActTxtStat_)

// ---- TNodWebActSignal ------------------------------------------------------------------

void TNodWebActSignal::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActSignal, kIconActor, kTextActSignal);
}

// The table is built once and shared by all signals. Texts are bounded at 255 characters, the
// frame name at 31. Value has no field behind it: its row gives the name, while Action declares
// the node.
const TPropTable<TNodWebActSignal>& TNodWebActSignal::Props() {
  using P = TProps<TNodWebActSignal>;
  using T = TNodWebActSignal;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kSigIconTrue, kVString, kF, 0}, &T::icon_true_, 255).Named("IconTrue"),
      P::Text({kSigIconFalse, kVString, kF, 0}, &T::icon_false_, 255).Named("IconFalse"),
      P::Text({kSigSoundFalse, kVString, kF, 0}, &T::sound_false_, 255).Named("SoundFalse"),
      P::Text({kSigSoundTrue, kVString, kF, 0}, &T::sound_true_, 255).Named("SoundTrue"),
      P::Text({kSigURL, kVString, kF, 0}, &T::url_, 255).Named("URL"),
      P::Text({kSigFrame, kVString, kF, 0}, &T::frame_, 31).Named("Frame"),
      P::Text({kSigWinHeight, kVString, kF, 0}, &T::win_height_, 255).Named("WinHeight"),
      P::Text({kSigWinWidth, kVString, kF, 0}, &T::win_width_, 255).Named("WinWidth"),
      P::Bool({kSigWinToolBar, kVBool, kF, 0}, &T::win_toolbar_).Named("WinToolBar"),
      P::Declared(PropByHand(kSigValue)).Named("Value"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodWebActSignal::Action(int action) {
  if (action == kActCreate) SetHidden(kActHideSize);
  TNodWebActeur::Action(action);
  if (action != kActCreate) return;
  // Value is an alias, so it can be linked to a Boolean variable elsewhere in the tree. Value()
  // and Clicked both follow that link.
  DeclareProperty(kSigValue, TNodAliasBoolean::StaticClass(), kActPropFlags, 0);
  Props().Declare(*this);
}

TNodName TNodWebActSignal::PropertyName(int32_t index) const {
  // An empty name means that the index is not in this table and belongs to the base class.
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActeur::PropertyName(index) : TNodName(name);
}

bool TNodWebActSignal::GetProperty(int32_t index, TVODRecord& rec) {
  // The optional tells two cases apart. Empty means that the index is not ours and the base class
  // is asked; a false inside it is the table's own answer and is returned without trying the base.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActeur::GetProperty(index, rec);
}

bool TNodWebActSignal::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActeur::SetProperty(index, rec);
}

// A linked variable takes precedence. Without one the alias's own Boolean is used, and false is
// returned only when the property node is missing too.
bool TNodWebActSignal::Value() {
  TNod* alias = PropertyNode(kSigValue);
  TNod* variable = AliasVariable(alias);
  return variable != nullptr ? variable->AsBoolean() : alias != nullptr && alias->AsBoolean();
}

// Each form returned here ends as a complete statement, because RenderContent appends "return
// false;" directly after it. Keep the closing semicolon or brace when adding a form.
std::string TNodWebActSignal::NavigationScript(const THTMLBuffer& page) const {
  const std::string u = ScriptURL(page, url_);
  if (frame_ == "_blank") return NewWindowScript(u, "URL", win_height_, win_width_, win_toolbar_);
  std::string script = FrameScript(u, frame_, "document.location.href='" + u + "';");
  if (!script.empty()) return script;
  // Here the name is written as a script expression, not as a string, hence the PlainFrameName
  // test. The frame "parent" gives VUMO.H.setUrl(parent,'...').
  if (StrContainsText("parent", frame_) && PlainFrameName(frame_))
    return "VUMO.H.setUrl(" + frame_ + ",'" + u + "');";
  const std::string f = JSEscape(frame_, false);
  // For a plain name such as "main", the script checks for document.main when it runs and uses the
  // frame directly if found, otherwise it searches by name. A name with other characters appears
  // only as an escaped string, in the search below.
  if (PlainFrameName(frame_))
    return "var MyLink='" + u + "';if (document." + frame_ + ") { VUMO.H.setUrl(" + frame_ +
           ",MyLink);}else {VUMO.H.setUrl(WFrameSearch('" + f + "'), MyLink);}";
  return "VUMO.H.setUrl(WFrameSearch('" + f + "'),'" + u + "');";
}

// An enabled signal in view mode gets one link at most. With a URL, an anchor encloses picture and
// legend; without one, an item link sends the click to the server. When the legend stands at a
// side (LibAlign 1 to 4), that item link encloses the picture alone, so the legend does not react.
// LibAlign 5 lays the caption over the picture.
void TNodWebActSignal::RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) {
  const bool active = mode == kActModeView && Enabled();
  const bool value = Value();
  const std::string& picture = value ? icon_true_ : icon_false_;
  const std::string& sound = value ? sound_true_ : sound_false_;
  const bool side_legend = LibAlign() >= 1 && LibAlign() <= 4;
  const bool anchor = active && !url_.empty();
  const std::string caption = GetCaption();
  // "return false;" stops the browser from following the "#" target after the script has run.
  if (anchor)
    page.WriteMarkup("<a href=# onClick=\"" + NavigationScript(page) +
                     "return false;\" style=\"cursor:pointer;\">");
  else if (active && !side_legend)
    OpenItemLink(page, kActElemContent);
  WriteLegendOpen(page, caption, *this, style);
  if (LibAlign() == 5)
    page.WriteMarkup("<div style=\"position: absolute; left: 0px; top: 0px; z-index:0;\">");
  if (!sound.empty()) {
    page.WriteMarkup("<audio " + IdNameAttr(kActElemSound) + " src=\"" +
                     HtmlAttrEscapeRaw(AddSessionPrefix(page, sound)) + "\" ></audio>");
    // Playing starts when the page has loaded, so drawing the page sounds the current state at
    // once if that state has a sound.
    page.AddOnLoadLine("document.getElementById('" + ElementId(kActElemSound) + "').play();");
  }
  // A click on a disabled signal changes nothing: the link is only there
  // while it may.
  const bool item_link = side_legend && active && !anchor;
  if (item_link) OpenItemLink(page, kActElemContent);
  std::string img = "<img" + IdNameAttr(kActElemContent);
  // The image is written even when the state has no picture, because RefreshScript later sets src
  // on this same element when the value changes.
  img += picture.empty() ? " alt=\"\" "
                         : " src=\"" + HtmlAttrEscapeRaw(ResolveLinkURL(page, picture)) + "\"";
  img += " style=\"" + page.StyleToCSS(style, true) + "border:none;\">";
  page.WriteMarkup(img);
  if (item_link) page.EndLink();
  // The second layer has the higher z-index, so the caption stays in front of the picture. The
  // first layer, opened above for the same alignment, is closed here.
  if (LibAlign() == 5) {
    page.WriteMarkup("</div><div  style=\"position: absolute; left: 50%; top: 50%; z-index:1;" +
                     page.StyleToCSS(style, true) + "\">");
    page.WriteText(caption);
    page.WriteMarkup("</div>");
  }
  WriteLegendClose(page, caption, *this, style);
  // These conditions repeat those of the opening links above. Change both together, or the page
  // gets an unclosed or a stray tag.
  if (anchor)
    page.WriteMarkup("</a>");
  else if (active && !side_legend)
    page.EndLink();
}

// Brings an already drawn signal up to date without drawing it again: the picture's source is
// replaced, and when the new state has a sound it is loaded and played.
void TNodWebActSignal::RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) {
  (void)style;
  const bool value = Value();
  const std::string& picture = value ? icon_true_ : icon_false_;
  const std::string& sound = value ? sound_true_ : sound_false_;
  BeginParentScript(page, kActElemContent);
  page.AddOnLoadLine("src=\"" + JSEscapeUrl(ResolveLinkURL(page, picture)) + "\";");
  EndParentScript(page);
  if (sound.empty()) return;
  BeginParentScript(page, kActElemSound);
  page.AddOnLoadLine("src=\"" + JSEscapeUrl(AddSessionPrefix(page, sound)) + "\";");
  page.AddOnLoadLine("play();");
  EndParentScript(page);
}

std::string TNodWebActSignal::Clicked(THTMLBuffer& page, uint16_t kind) {
  // Enabled is tested again at the click, since the page may have been drawn while the signal was
  // still enabled.
  if (!Enabled() || kind != kActElemContent) return {};
  // Only a linked variable is toggled. Without a link the alias keeps its own value, and without
  // the right to set the variable the click has no effect; in all cases no script is returned.
  TNod* target = AliasVariable(PropertyNode(kSigValue));
  if (target != nullptr && page_access::MaySet(page, *target))
    target->SetBoolean(!target->AsBoolean());
  return {};
}

void TNodWebActSignal::EditRows(THTMLBuffer& page) {
  page.WritePropLinkedRowId(kTextActivityValue, kSigValue, 30);
  page.WritePathPropRowId(kTextUrlActiveIcon, kSigIconTrue, 35);
  page.WritePathPropRowId(kTextUrlInactiveIcon, kSigIconFalse, 35);
  page.WritePathPropRowId(kTextSoundOn, kSigSoundTrue, 35);
  page.WritePathPropRowId(kTextSoundOff, kSigSoundFalse, 35);
  page.WritePathPropRowId(kTextUrlDestination, kSigURL, 35);
  WriteTargetSelectRow(page, kTextActFrameLabel, kSigFrame, this);
  // The window's size and toolbar matter only to NewWindowScript, which is used for "_blank"
  // alone, so their rows are left out for other frames.
  if (frame_ != "_blank") return;
  page.WritePropInputRowId(kTextWinHeight, kSigWinHeight, 10);
  page.WritePropInputRowId(kTextWinWidth, kSigWinWidth, 10);
  page.WriteNodRowId(kTextShowToolbar, PropertyNode(kSigWinToolBar), false);
}

// ---- TNodWebActBouton --------------------------------------------------------------------

void TNodWebActBouton::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActBouton, kIconActor, kTextActButton);
}

// Action is limited to 0 to 7, the same range as the captions and the drop-down. Derived kinds
// reach the fields behind these rows directly, since they are protected.
const TPropTable<TNodWebActBouton>& TNodWebActBouton::Props() {
  using P = TProps<TNodWebActBouton>;
  using T = TNodWebActBouton;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kBtnAction, kVSmall, kF, 0}, &T::action_, 0, 7).Named("Action"),
      P::Bool({kBtnNoCadre, kVBool, kF, 0}, &T::no_cadre_).Named("NoCadre"),
      P::Text({kBtnIcon, kVString, kF, 0}, &T::icon_, 255).Named("Icon"),
      P::Text({kBtnRollOver, kVString, kF, 0}, &T::roll_over_, 255).Named("RollOver"),
      P::Text({kBtnURL, kVString, kF, 0}, &T::url_, 255).Named("URL"),
      P::Text({kBtnFrame, kVString, kF, 0}, &T::frame_, 31).Named("Frame"),
      P::Text({kBtnWinHeight, kVString, kF, 0}, &T::win_height_, 255).Named("WinHeight"),
      P::Text({kBtnWinWidth, kVString, kF, 0}, &T::win_width_, 255).Named("WinWidth"),
      P::Bool({kBtnWinToolBar, kVBool, kF, 0}, &T::win_toolbar_).Named("WinToolBar"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodWebActBouton::Action(int action) {
  TNodWebActTxtStat_::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  // Set once the base class has handled the creation. A derived kind that wants other dimensions
  // sets them after calling this method.
  SetSize(200, 25);
}

TNodName TNodWebActBouton::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActTxtStat_::PropertyName(index) : TNodName(name);
}

bool TNodWebActBouton::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActTxtStat_::GetProperty(index, rec);
}

bool TNodWebActBouton::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActTxtStat_::SetProperty(index, rec);
}

// Gives the script placed in the onClick attribute, so "this" in it is the drawn button or block.
// Actions 1 to 7 are carried out in the browser from this script; the hyperlink action needs the
// server.
std::string TNodWebActBouton::ClickScript(const THTMLBuffer& page) const {
  const std::string view = JSEscapeUrl(NodPathURL(page, Page(), 5));
  switch (action_) {
    case kButtonValidate:
      // The form is sent to the page's own URL with the id of the clicked element as ITEM, which
      // tells the receiver which button submitted it.
      return "document.WFORM.action='" + view + "?ITEM='+this.id; document.WFORM.submit();";
    case kButtonReset: return "reset()";
    case kButtonRefresh: return "VUMO.H.setUrl(self, '" + view + "');";
    case kButtonBack: return "history.back()";
    case kButtonForward: return "history.forward()";
    case kButtonUp: {
      TNod* up = EnclosingSynoptic(*this);
      // The enclosing page is loaded into the parent frame, while refreshing stays in the button's
      // own frame. Without an enclosing synoptic the script is empty and the button is still
      // drawn.
      return up != nullptr ? "VUMO.H.setUrl(parent,'" + JSEscapeUrl(NodPathURL(page, up, 0)) + "');"
                           : std::string();
    }
    case kButtonPrint: return "window.print();";
    // Action 0 does not put url_ in the page. It requests the item URL of the content element, the
    // same kind that Clicked accepts, and Clicked makes the script that opens url_.
    default:
      return "VUMO.H.setUrl(self,'" + JSEscapeUrl(ItemURL(page, kActElemContent)) + "')";
  }
}

void TNodWebActBouton::RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) {
  const std::string caption = GetCaption();
  WriteLegendOpen(page, caption, *this, style);
  // type="button" is needed inside a form: a button element without a type submits the form when
  // clicked.
  std::string out = no_cadre_ ? "<div" : "<button type=\"button\"";
  out += IdNameAttr(kActElemContent);
  std::string extra;
  if (mode == kActModeView && Enabled()) {
    out += " onClick=\"" + ClickScript(page) + "\"";
    extra = "cursor:pointer;";
  } else {
    // Every case other than an enabled button in view mode comes here, so the design view and a
    // disabled button have no click script. Only the design view shows the move cursor.
    if (mode == kActModeDesign) extra = "cursor:move;";
    out += " disabled ";
  }
  out += " style=\"" + extra + CssWidthText(Width()) + CssHeightText(Height()) +
         page.StyleToCSS(style, false) +
         (no_cadre_ ? "display: table-cell;" : "overflow: hidden; padding: 1px 0.5px;") + "\">";
  page.WriteMarkup(out);
  if (!icon_.empty()) {
    const std::string icon = ResolveLinkURL(page, icon_);
    // With LibAlign 5 the caption and the icon share the top left corner, the caption in front.
    // The second layer stays open around the table and is closed after it under the same
    // condition.
    if (LibAlign() == 5) {
      page.WriteMarkup("<div style=\"position:absolute;left:0;top:0;z-index:1;\">");
      page.WriteText(caption);
      page.WriteMarkup("</div><div style=\"position:absolute;left:0;top:0;z-index:0;\">");
    }
    std::string img = "<table style=\"display: inline-table;\"><tbody><tr><td><img border=\"0\" "
                      "src=\"" + HtmlAttrEscapeRaw(icon) + "\"";
    // Leaving the picture restores the address resolved above, so the first picture comes back
    // exactly as it was drawn.
    if (!roll_over_.empty())
      img += " onmouseover=\"this.src='" + JSEscapeUrl(ResolveLinkURL(page, roll_over_)) +
             "'\" onmouseout=\"this.src='" + JSEscapeUrl(icon) + "'\"";
    page.WriteMarkup(img + "></td>");
    // The text gets a cell of its own beside the icon; an empty text gets no cell.
    if (!Value().empty()) {
      page.WriteMarkup("<td ");
      page.WriteStyleAttr(style, true);
      page.WriteMarkup(">");
      page.WriteText(Value());
      page.WriteMarkup("</td>");
    }
    page.WriteMarkup("</tr></tbody></table>");
    if (LibAlign() == 5) page.WriteMarkup("</div>");
  } else if (!Value().empty()) {
    page.WriteText(Value());
  }
  // Must test the same flag as the opening tag, which is either a div or a button.
  page.WriteMarkup(no_cadre_ ? "</div>" : "</button>");
  WriteLegendClose(page, caption, *this, style);
}

// Unlike the signal, a named frame is never used as an expression here, only searched for. With
// frame "main" and URL "/x" the script is VUMO.H.setUrl(WFrameSearch('main'),'/x');
std::string TNodWebActBouton::Clicked(THTMLBuffer& page, uint16_t kind) {
  if (!Enabled() || kind != kActElemContent) return {};
  const std::string u = ScriptURL(page, url_);
  if (frame_ == "_blank") return NewWindowScript(u, "Frame", win_height_, win_width_, win_toolbar_);
  std::string script = FrameScript(u, frame_, "VUMO.H.setUrl(document,'" + u + "');");
  if (!script.empty()) return script;
  return "VUMO.H.setUrl(WFrameSearch('" + JSEscape(frame_, false) + "'),'" + u + "');";
}

void TNodWebActBouton::EditRows(THTMLBuffer& page) {
  TNodWebActTxtStat_::EditRows(page);
  // A derived kind sets bits of row_bits_ to leave rows out. The value 5 (1 + 4) hides the action
  // and the toolbar but keeps the URL; 7 hides all three. The properties themselves remain
  // declared.
  if (!(row_bits_ & kRowNoAction))
    WriteButtonActionRow(page, kTextActionType, PropertyNode(kBtnAction));
  page.WritePropRowId(kTextWithoutBoard, kBtnNoCadre);
  page.WritePathPropRowId(kTextActIconURL, kBtnIcon, 35);
  page.WritePathPropRowId(kTextAlternedIcon, kBtnRollOver, 35);
  if (!(row_bits_ & kRowNoURL)) page.WritePathPropRowId(kTextUrlDestination, kBtnURL, 35);
  WriteTargetSelectRow(page, kTextActFrameLabel, kBtnFrame, this);
  if (frame_ != "_blank") return;
  page.WritePropInputRowId(kTextWinHeight, kBtnWinHeight, 10);
  page.WritePropInputRowId(kTextWinWidth, kBtnWinWidth, 10);
  if (!(row_bits_ & kRowNoToolBar))
    page.WriteNodRowId(kTextShowToolbar, PropertyNode(kBtnWinToolBar), false);
}

void WriteButtonActionSelect(THTMLBuffer& page, TNod* property) {
  if (property == nullptr) return;
  // Clamping guarantees that exactly one option is marked as selected: a stored 9 shows as 7.
  const int32_t current = std::clamp<int32_t>(property->AsLong(), 0, 7);
  page.WriteMarkup("<select size=1 name=\"" + HtmlAttrEscapeRaw(property->FullPath()) + "\">");
  for (int i = 0; i <= 7; ++i) {
    page.WriteMarkup("<option value=\"" + IntToText(i) + "\"" + (i == current ? " selected" : "") +
                     ">");
    page.WriteText(GetLangText(kActionCaptions[size_t(i)]));
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select>");
}

void WriteButtonActionRow(THTMLBuffer& page, uint32_t label_id, TNod* property) {
  // Tested before the row is opened. WriteButtonActionSelect would return silently on null and
  // leave a label with nothing beside it.
  if (property == nullptr) return;
  page.BeginLabelRow(GetLangText(label_id), 0);
  WriteButtonActionSelect(page, property);
  page.EndLabelRow();
}
