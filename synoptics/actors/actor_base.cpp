/*
 * Draws a synoptic actor in two ways: RenderDiv writes its complete positioned div for a layer,
 * and RenderRefresh writes a span with the same element id plus onLoad lines that change the div
 * already shown in the parent document. Both write nothing while the node's own Boolean is false,
 * and both start from EffectiveStyle, which merges the page's style with the actor's and picks the
 * flash code from the state flags. The bits of hidden_ decide which properties are declared and
 * which CSS is written, so a kind sets them before the create action.
 */
#include "synoptics/actors/actor_base.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "synoptics/actors/actor_ids.h"
#include "tree/core/class_registry.h"
#include "tree/values/links.h"
#include "tree/values/value_ids.h"
#include "tree/values/typed_props.h"
#include "web/controls/actor_controls.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

// The caption of a legend: escaped, every "^" a line break.
void WriteCaption(THTMLBuffer& page, std::string_view caption) {
  // For "AB^CD" the caret is at 2: "AB" and a break are written, then the search resumes at 3 and
  // writes "CD". A caption ending in "^" leaves from equal to the size, which is still a valid
  // start, so an empty last piece is written and the loop ends.
  size_t from = 0;
  while (from <= caption.size()) {
    const size_t caret = caption.find('^', from);
    page.WriteText(
        caption.substr(from, caret == std::string_view::npos ? caption.npos : caret - from));
    if (caret == std::string_view::npos) break;
    page.WriteMarkup("<br>");
    from = caret + 1;
  }
}

// With several bits in the mask, one of them being set is enough.
bool HasBit(uint8_t set, uint8_t bit) { return (set & bit) != 0; }

std::string Px(int32_t n) { return IntToText(n) + "px"; }

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodWebActeur, TNodVarBoolean)

void TNodWebActeur::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdActor, kIconActor, kTextComponent);
}

const TPropTable<TNodWebActeur>& TNodWebActeur::Props() {
  using P = TProps<TNodWebActeur>;
  using T = TNodWebActeur;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  // The OnlyIf conditions test hidden_ of the node at hand, so this one static table serves kinds
  // that hide different properties.
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kActPropIdentity, kVString, kF, 0}, &T::identity_, 63).Named("Identity"),
      P::Text({kActPropHint, kVString, kF, 0}, &T::hint_, 255)
          .OnlyIf([](const T& n) { return !HasBit(n.hidden_, kActHideHint); })
          .Named("Hint"),
      P::Bool({kActPropEnabled, kVBool, kF, 0}, &T::enabled_).Named("Enabled"),
      P::Bool({kActPropPopUpLink, kVBool, kF, 0}, &T::popup_link_).Named("PopUpLink"),
      P::Short({kActPropLeft, kVShort, kF, 0}, &T::left_).Named("Left"),
      P::Short({kActPropTop, kVShort, kF, 0}, &T::top_).Named("Top"),
      P::Short({kActPropWidth, kVShort, kF, 0}, &T::width_)
          .OnlyIf([](const T& n) { return !HasBit(n.hidden_, kActHideSize); })
          .Named("Width"),
      P::Short({kActPropHeight, kVShort, kF, 0}, &T::height_)
          .OnlyIf([](const T& n) { return !HasBit(n.hidden_, kActHideSize); })
          .Named("Height"),
      P::Declared(PropByHand(kActPropStyle)).Named("Style"),
      P::Small({kActPropLibAlign, kVSmall, kF, 0}, &T::lib_align_, 0, 5)
          .OnlyIf([](const T& n) { return !HasBit(n.hidden_, kActHideLibAlign); })
          .Named("LibAlign"),
      P::Computed(
          {kActPropAlarm, kVBool, kF, 0},
          [](T& n, TVODRecord& rec) { return MakeValueBoolean(rec, n.StateFlag(0)), true; },
          [](T& n, int32_t i, const TVODRecord& rec) {
            // Writing goes to states_[0], but reading goes through StateFlag, where a linked
            // target wins over the written value. The comma makes the row answer true whatever
            // PutBoolean returns.
            return n.PutBoolean(i, rec, n.states_[0]), true;
          })
          .Named("Alarm"),
      P::Computed(
          {kActPropFault, kVBool, kF, 0},
          [](T& n, TVODRecord& rec) { return MakeValueBoolean(rec, n.StateFlag(1)), true; },
          [](T& n, int32_t i, const TVODRecord& rec) {
            return n.PutBoolean(i, rec, n.states_[1]), true;
          })
          .Named("Fault"),
      P::Computed(
          {kActPropSyncro, kVBool, kF, 0},
          [](T& n, TVODRecord& rec) { return MakeValueBoolean(rec, n.StateFlag(2)), true; },
          [](T& n, int32_t i, const TVODRecord& rec) {
            return n.PutBoolean(i, rec, n.states_[2]), true;
          })
          .Named("Syncro"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

// A kind's hidden bits must be set before this runs, because DeclareBaseProperties reads them. A
// kind that wants another size calls SetSize afterwards, since the 30 by 30 set here would
// overwrite an earlier one.
void TNodWebActeur::Action(int action) {
  TNodVarBoolean::Action(action);
  if (action != kActCreate) return;
  // The actor's own value is its visibility; without this a new actor would not be drawn in any
  // layer.
  SetBoolean(true);
  enabled_ = true;
  DeclareBaseProperties();
  left_ = 20;
  top_ = 20;
  width_ = 30;
  height_ = 30;
}

void TNodWebActeur::DeclareBaseProperties() {
  // Both ends of the range are included. Style comes between Height and LibAlign and is declared
  // by hand, as an alias node.
  Props().Declare(*this, kActPropIdentity, kActPropHeight);
  if (!HasBit(hidden_, kActHideStyle))
    DeclareProperty(kActPropStyle, TNodAlias::StaticClass(), kActPropFlags, 0);
  Props().Declare(*this, kActPropLibAlign, kActPropLibAlign);
  if (HasBit(hidden_, kActHideStates)) return;
  for (int32_t i = kActPropAlarm; i <= kActPropSyncro; ++i) {
    TNod* state = Props().Declare(*this, i);
    // Property 1 of a state node is the link StateFlag follows; a kind that hides the links gets
    // its states from DefaultState alone.
    if (state != nullptr && !HasBit(hidden_, kActHideStateLinks))
      state->DeclareProperty(1, TNodLinkR::StaticClass(), kPropFlagsStored, kTextPropLink);
  }
}

TNodName TNodWebActeur::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodVarBoolean::PropertyName(index) : TNodName(name);
}

bool TNodWebActeur::GetProperty(int32_t index, TVODRecord& rec) {
  // A served false is returned as it is; the base class is asked only when the table gives no
  // result at all.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodWebActeur::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

std::string TNodWebActeur::GetCaption() const {
  return Cut(identity_.empty() ? GetName().Str() : identity_, kNodCaptionMax);
}

void TNodWebActeur::SetSize(int16_t width, int16_t height) {
  width_ = width;
  height_ = height;
}

// Out-of-range numbers are clamped, so 7 reads the synchro flag. The property numbers of alarm,
// fault and synchro must stay consecutive, as they are reached by adding i.
bool TNodWebActeur::StateFlag(int i) {
  i = std::clamp(i, 0, 2);
  TNod* state = PropertyNode(kActPropAlarm + i);
  auto* link = state != nullptr ? NodCast<TNodAlias>(state->PropertyNode(1)) : nullptr;
  // A linked flag takes its target's value; others ask the kind.
  TNod* target = link != nullptr ? link->Target() : nullptr;
  // The result is stored back, so with the base DefaultState a flag whose link loses its target
  // keeps the last value read from it.
  states_[i] = target != nullptr ? target->AsBoolean() : DefaultState(i);
  return states_[i];
}

// An alias that leads to a node of another class counts as no style, and the null then goes to
// MergeWebStyle.
TNod* TNodWebActeur::OwnStyle() const {
  TNod* style = NodResolveAlias(PropertyNode(kActPropStyle));
  return style != nullptr && style->IsA(TNodWebStyle::StaticClass()) ? style : nullptr;
}

void TNodWebActeur::EffectiveStyle(const TWebStyleRec& page_style, TWebStyleRec& out,
                                   uint8_t& flash) {
  MergeWebStyle(OwnStyle(), page_style, out);
  flash = 0;
  // Synchro comes before fault and fault before alarm, but a state whose code in the style is 0 is
  // passed over. With synchro and alarm both on, FKindSyncro 0 and FKindAlarm 7, the flash is 7.
  if (out.FKindSyncro != 0 && StateFlag(2))
    flash = out.FKindSyncro;
  else if (out.FKindFault != 0 && StateFlag(1))
    flash = out.FKindFault;
  else if (out.FKindAlarm != 0 && StateFlag(0))
    flash = out.FKindAlarm;
}

// Needs index_ already set by the page. Kind 2 of actor 3 gives "C_00020003"; the refresh finds
// the displayed div by this id, so the index must be the same in both drawings.
std::string TNodWebActeur::ElementId(int kind) const {
  return FieldKey(uint16_t(kind), index_);
}

std::string TNodWebActeur::IdNameAttr(int kind) const {
  const std::string id = ElementId(kind);
  return " id=\"" + id + "\" name=\"" + id + "\"";
}

std::string TNodWebActeur::ItemURL(const THTMLBuffer& page, int kind) const {
  std::string url = NodPathURL(page, Page(), 7) + "?" + QueryPair("ITEM", ElementId(kind));
  if (page.SessionId != 0) url += QueryPair(kSessionTokenKey, page.SessionToken());
  return url;
}

void TNodWebActeur::OpenItemLink(THTMLBuffer& page, int kind) {
  page.BeginLink(ItemURL(page, kind), "", "", false, "");
}

// A disabled button keeps its look but gets neither the click handler nor the pointer cursor. The
// URL is escaped for script because it stands inside a quoted string in the onClick attribute.
void TNodWebActeur::WriteButton(THTMLBuffer& page, int kind, bool enabled,
                                const TWebStyleRec& style, std::string_view icon,
                                std::string_view text) {
  std::string out = "<button type=\"button\"" + IdNameAttr(kind);
  if (enabled)
    out += " onClick=\"VUMO.H.setUrl(self,'" + JSEscapeUrl(ItemURL(page, kind)) + "')\"";
  else
    out += " disabled ";
  out += " style=\"" + std::string(enabled ? "cursor:pointer;" : "") + CssWidthText(width_) +
         CssHeightText(height_) + page.StyleToCSS(style, false) +
         "overflow: hidden;padding:1 0.5;\">";
  page.WriteMarkup(out);
  // An icon replaces the text; the two are not shown together.
  if (!icon.empty()) {
    page.WriteMarkup("<table><tr><td><img border=\"0\" src=\"" +
                     HtmlAttrEscapeRaw(ResolveLinkURL(page, icon)) + "\"></td></tr></table>");
  } else {
    page.WriteText(text);
  }
  page.WriteMarkup("</button>");
}

// Opens a script block that EndParentScript must close. Inside it "with" makes names such as style
// refer to the element in the parent document. An actor that was not drawn when the page was
// loaded has no element there, and the null check skips the block.
void TNodWebActeur::BeginParentScript(THTMLBuffer& page, int kind) {
  page.AddOnLoadLine("MyNod=parent.document.getElementById(\"" + ElementId(kind) + "\");");
  page.AddOnLoad("if (MyNod!=null) with(MyNod){");
}

void TNodWebActeur::EndParentScript(THTMLBuffer& page) {
  page.AddOnLoadLine("};");
}

// Replaces the inside of the displayed div with what this answer holds under the same id, so the
// new content has to be written inside the span that RenderRefresh opens.
void TNodWebActeur::CopyToParent(THTMLBuffer& page) {
  const std::string id = ElementId(kActElemDiv);
  page.AddOnLoadLine("MyD=parent.document.getElementById(\"" + id + "\");");
  page.AddOnLoadLine("MyS=document.getElementById(\"" + id + "\");");
  page.AddOnLoad("if ((MyD!=null)&(MyS!=null)){MyD.innerHTML=MyS.innerHTML;};\r");
}

void TNodWebActeur::EditOverlay(THTMLBuffer& page) {
  // Being absolutely positioned, it lies above the normal-flow content written after it and takes
  // the mouse in place of the content's links and buttons.
  page.WriteMarkup("<div style=\"position: absolute; left: 0; top: 0; right:0; bottom:0;\"></div>");
}

void TNodWebActeur::RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) {
  (void)mode, (void)style;
  // Stands in for the content of a kind that does not override this.
  page.WriteMarkup("?");
}

// Completes the div tag that RenderDiv has opened, up to and including its ">". Both mode branches
// leave the style attribute open, and the common position, size and colour declarations follow
// before it is closed.
void TNodWebActeur::WriteDivAttributes(THTMLBuffer& page, uint8_t mode, uint8_t flash,
                                       const TWebStyleRec& style) {
  std::string out;
  if (mode == kActModeView && popup_link_) {
    std::string text, link;
    if (InfoLink(text, link)) {
      // Without a text of its own the bubble shows the hint, or else the identity. The text is cut
      // before it is escaped, so the cut cannot split an escape sequence.
      if (text.empty()) text = !hint_.empty() ? hint_ : identity_;
      out += " onMouseOver=\"return WHelp('" + JSEscape(Cut(text, 255), false) + "','" +
             JSEscapeUrl(Cut(link, 255)) + "',event);\"";
    }
  }
  if (mode != kActModeView) {
    const std::string url = JSEscapeUrl(page.NodURL(this, 0, ""));
    out += " oncontextmenu=\"WDivInfo(_GetPosRef(this),_GetPosX(this)+32,_GetPosY(this)+16,'|a>" +
           url + ">" + JSEscape(GetLangText(kTextActEdit), false) + ">0|a>" + url + ">" +
           JSEscape(GetLangText(kTextDelete), false) + ">1');return false;\" ";
    // The \xE9 bytes are e-acute in Latin-1; each escape ends where it should because the next
    // letter, t or s, is not a hex digit.
    out += " ondblclick=\"window.open('" + url +
           "','Propri\xE9t\xE9s','width=650,height=860,dependent=yes,scrollbars=yes,"
           "resizable=yes');\"";
  }
  if (mode == kActModeView) {
    out += " data-wflash=\"F" + IntToText(flash) + "\" data-wflashrun=\"Fx\" style=\"";
    // Codes 6 to 8 get their dotted border here in the div's own style; the code itself goes to
    // the page's scripts through data-wflash.
    if (flash >= 6 && flash <= 8) out += "border-style:dotted;border-width:2px;";
  } else {
    out += " style=\"";
    if (mode == kActModeDesign && !HasBit(hidden_, kActHideSize))
      out += "border-style:dotted;border-width:1px; cursor: move;";
  }
  // The actor's index doubles as its z-index, so where two actors overlap the one with the higher
  // number lies on top.
  out += "position:absolute;z-index:" + IntToText(index_) + ";top:" + Px(top_) + ";left:" +
         Px(left_) + ";";
  if (!HasBit(hidden_, kActHideSize)) {
    // The design layer uses the stored width and height whatever the kind's size mode, so the box
    // being edited shows those numbers. Mode 1 puts "min-" straight before the CSS text, which
    // therefore has to begin with the property name.
    const uint8_t size_mode = mode == kActModeDesign ? 2 : SizeMode();
    if (size_mode == 2)
      out += CssWidthText(width_) + CssHeightText(height_);
    else if (size_mode == 1)
      out += "min-" + CssWidthText(width_) + "min-" + CssHeightText(height_);
    else
      out += "display: inline-block; width: auto; height: auto;";
  }
  // Either bit alone suppresses the background.
  if (mode != kActModeDesign && !HasBit(hidden_, kActHideBackground | kActHideSize))
    out += ColorToCSS(BackgroundColor(style), true);
  out += "\"";
  if (!hint_.empty()) out += " title=\"" + HtmlAttrEscapeRaw(hint_) + "\"";
  out += ">\r";
  page.WriteMarkup(out);
}

// An actor that hides its size has no box to show, so its real content is drawn with a marker
// image in the corner; the others show a zone image of their width and height. The caption sits 10
// pixels above the actor.
void TNodWebActeur::WriteDesignContent(THTMLBuffer& page, const TWebStyleRec& style) {
  if (HasBit(hidden_, kActHideSize)) {
    RenderContent(page, kActModeDesign, style);
    page.WriteMarkup("\r <img border=\"0\" style=\"position:absolute;top:0;left:0;\" src=\"" +
                     LibFileURL(kPicActorDesign) + "\">");
  } else {
    WriteZoneImage(page, index_, width_, height_, "", "");
  }
  page.WriteMarkup(
      "\r <font style=\"font-family:'Terminal';font-size:8px;position:absolute;top:-10px;"
      "left:0;\">");
  page.WriteText(GetCaption());
  page.WriteMarkup("</font>\r <input" + IdNameAttr(kActElemPosition) + " type=\"hidden\">");
}

void TNodWebActeur::RenderDiv(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& page_style) {
  if (!AsBoolean()) return;
  page.WriteMarkup("\r");
  TWebStyleRec style;
  uint8_t flash = 0;
  // The flash code belongs in the opening tag, so style and states are worked out before the div
  // is written.
  EffectiveStyle(page_style, style, flash);
  page.NeedScripts(kFeatureGui);
  page.WriteMarkup("<div " + IdNameAttr(kActElemDiv));
  WriteDivAttributes(page, mode, flash, style);
  if (mode != kActModeView) EditOverlay(page);
  if (mode == kActModeDesign)
    WriteDesignContent(page, style);
  else
    RenderContent(page, mode, style);
  page.WriteMarkup("\r</div>\r");
}

void TNodWebActeur::RenderRefresh(THTMLBuffer& page, const TWebStyleRec& page_style) {
  if (!AsBoolean()) return;
  // The id repeats that of the displayed div; the two do not clash because the refresh answer is a
  // separate document.
  page.WriteMarkup("\r<span " + IdNameAttr(kActElemDiv) + ">");
  TWebStyleRec style;
  uint8_t flash = 0;
  EffectiveStyle(page_style, style, flash);
  BeginParentScript(page, kActElemDiv);
  // With top 40 and left 25 this sets style.top to "40px" and style.left to "25px" on the
  // displayed div.
  std::string lines = "style.top=\"" + Px(top_) + "\";style.left=\"" + Px(left_) + "\";";
  if (!HasBit(hidden_, kActHideSize)) {
    const uint8_t size_mode = SizeMode();
    lines += "style.display=\"inline-block\";";
    if (size_mode == 2)
      lines += "style.width=\"" + Px(width_) + "\";style.height=\"" + Px(height_) + "\";";
    else if (size_mode == 1)
      lines += "style.minWidth=\"" + Px(width_) + "\";style.minHeight=\"" + Px(height_) + "\";";
    else
      lines += "style.width=\"auto\";style.height=\"auto\";";
  }
  lines += "setAttribute(\"data-wflash\",\"F" + IntToText(flash) + "\");";
  page.AddOnLoadLine(lines);
  EndParentScript(page);
  // The parent block is closed by now, so a kind that wants to change the displayed element opens
  // a block of its own.
  RefreshScript(page, style);
  page.WriteMarkup("\r</span>\r");
}

// The link is property 1 of the alias node, as for the state flags; a null alias or a missing link
// gives null.
TNod* AliasVariable(TNod* alias) {
  auto* link = alias != nullptr ? NodCast<TNodAlias>(alias->PropertyNode(1)) : nullptr;
  return link != nullptr ? link->Target() : nullptr;
}

namespace {

// Both legend writers ask this, so the table tags balance only if they are called with the same
// caption and an unchanged LibAlign. 0 and 5 draw no legend.
bool LegendShown(std::string_view caption, const TNodWebActeur& actor) {
  return !caption.empty() && actor.LibAlign() >= 1 && actor.LibAlign() <= 4;
}

}  // namespace

void WriteLegendOpen(THTMLBuffer& page, std::string_view caption, const TNodWebActeur& actor,
                     const TWebStyleRec& style) {
  if (!LegendShown(caption, actor)) return;
  page.WriteMarkup("<table style=\"" + page.StyleToCSS(style, true) +
                   ";display: inline-table;\"><tr><td class=\"nobr\">");
  // 1 puts the caption in a cell left of the content and 2 in a row above it. For 3 and 4 the open
  // cell takes the content directly, and WriteLegendClose adds the caption on the right or below.
  if (actor.LibAlign() == 1) {
    WriteCaption(page, caption);
    page.WriteMarkup("</td><td>");
  } else if (actor.LibAlign() == 2) {
    WriteCaption(page, caption);
    page.WriteMarkup("</td></tr><tr><td>");
  }
}

void WriteLegendClose(THTMLBuffer& page, std::string_view caption, const TNodWebActeur& actor,
                      const TWebStyleRec& style) {
  (void)style;
  if (!LegendShown(caption, actor)) return;
  // For 1 and 2 the caption is already written, and only the closing tags remain.
  if (actor.LibAlign() == 3) {
    page.WriteMarkup("</td><td class=\"nobr\">");
    WriteCaption(page, caption);
  } else if (actor.LibAlign() == 4) {
    page.WriteMarkup("</td></tr><tr><td class=\"nobr\">");
    WriteCaption(page, caption);
  }
  page.WriteMarkup("</td></tr></table>");
}

// x counts from 1 to 10 and y from 0: 37 gives x 8 and y 3.
void SplitElementKind(uint16_t n, int16_t& x, int16_t& y) {
  x = int16_t(n % 10 + 1);
  y = int16_t(n / 10);
}
