/*
 * Implements the actors of a synoptic page that lead to a URL: a text with an icon that acts as a
 * link, an embedded frame, and a clickable rectangle whose colour follows a boolean. Each class
 * describes its settings in a static property table. Creating a node declares the table's
 * properties on it, and later reads and writes try the table first, then the base class. Rendering
 * turns the stored fields into HTML. The zone also recolours itself at a page refresh, addressing
 * by its id the element that its rendering wrote.
 */
#include "synoptics/actors/actor_link.h"

#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "synoptics/actors/actor_base.h"
#include "synoptics/actors/actor_ids.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "web/gui/web_styles.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

// These numbers are stored in structure files, so renumbering would make existing files load into
// the wrong property. The same number means different things per class: 16 is the hyperlink's URL,
// the frame's scrolling and the zone's colour command.
enum : int32_t {
  kLinkPropURL = 16,
  kLinkPropFrame = 17,
  kLinkPropUnderline = 18,
  kLinkPropParam = 19,
  kFramePropURL = 14,
  kFramePropFrame = 15,
  kFramePropScrolling = 16,
  kFramePropBorder = 17,
  kZonePropURL = 14,
  kZonePropFrame = 15,
  kZonePropColorCmd = 16,
};

// A URL whose scheme runs script in the browser is never used: links and
// frames are set by users and reach every viewer of the page.
bool IsScriptURL(std::string_view url) {
  // Blanks and control characters are skipped and case is folded before comparing, because
  // browsers ignore tabs and line breaks inside a scheme. "Java Script:x" is thus collected as
  // "javascript" and refused.
  std::string head;
  for (char c : url) {
    if (static_cast<unsigned char>(c) <= ' ') continue;
    if (c == ':') break;
    head += CharLower(c);
    // The longest refused scheme, "javascript", has 10 letters, so an eleventh character before a
    // colon rules out a match and ends the scan early.
    if (head.size() > 10) return false;
  }
  return head == "javascript" || head == "vbscript" || head == "data";
}

// Returns an empty text for a refused URL, so callers must accept an empty result as meaning no
// destination.
std::string SafeURL(std::string_view url) {
  return IsScriptURL(url) ? std::string() : std::string(url);
}

// A number chooses a standard target (the select of the property page); a
// text names a frame.
bool PutTarget(TNod& node, int32_t index, const TVODRecord& rec, std::string& field) {
  // The text is trimmed for this decision alone; the record goes on to the writer unchanged. A
  // record that is not a string, an empty text and "3" all take the number path, while "main" and
  // "2b" are stored as frame names cut to 31 characters.
  const std::string text = rec.ValueType == kVtString ? StrTrim(rec.Text()) : std::string();
  const bool number = text.empty() || text.find_first_not_of("0123456789") == std::string::npos;
  if (number) return PutTargetName(index, rec, field, &node);
  return node.PutStringTrunc(index, rec, field, 31);
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodWebActHyperLink, TNodWebActTexteIcon_)
BRIXY_NOD_CLASS_DEFINE(TNodWebActFrame, TNodWebActeur)
BRIXY_NOD_CLASS_DEFINE(TNodWebActZoneLink, TNodWebActeur)

// ---- TNodWebActHyperLink -------------------------------------------------------------

void TNodWebActHyperLink::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActHyperLink, kIconActor, kTextActHyperLink);
}

// The table is static because it is returned by reference and shared by all nodes of the class;
// its rows hold member pointers, and the node is supplied at each Get or Set. WrittenBy replaces
// the plain text write of Frame with PutTarget, so a target number is handled there.
const TPropTable<TNodWebActHyperLink>& TNodWebActHyperLink::Props() {
  using P = TProps<TNodWebActHyperLink>;
  using T = TNodWebActHyperLink;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kLinkPropURL, kVString, kF, 0}, &T::url_, 255).Named("URL"),
      P::Text({kLinkPropFrame, kVString, kF, 0}, &T::frame_, 31)
          .WrittenBy(
              [](T& n, int32_t i, const TVODRecord& rec) { return PutTarget(n, i, rec, n.frame_); })
          .Named("Frame"),
      P::Bool({kLinkPropUnderline, kVBool, kF, 0}, &T::underline_).Named("Underline"),
      P::Text({kLinkPropParam, kVString, kF, 0}, &T::param_, 255).Named("Param"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodWebActHyperLink::Action(int action) {
  TNodWebActTexteIcon_::Action(action);
  // The properties are declared once, at creation, after the base class has handled the same
  // action. Other actions go to the base class alone.
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodWebActHyperLink::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActTexteIcon_::PropertyName(index) : TNodName(name);
}

bool TNodWebActHyperLink::GetProperty(int32_t index, TVODRecord& rec) {
  // An index the table serves ends here, even when the answer is false. An index it does not know,
  // such as 14 or 15, falls through to the base class. SetProperty works the same way.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActTexteIcon_::GetProperty(index, rec);
}

bool TNodWebActHyperLink::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActTexteIcon_::SetProperty(index, rec);
}

std::string TNodWebActHyperLink::LinkURL(const THTMLBuffer& page) const {
  const std::string trimmed = StrTrim(url_);
  // A text containing "file:" is used as typed, since it names a file and not a place to be
  // resolved for this page.
  std::string url = StrContainsText("file:", trimmed) ? trimmed : ResolveLinkURL(page, trimmed);
  // The parameter is encoded because it may hold characters such as "&" or "#" that would
  // otherwise end the value. An empty parameter adds nothing to the URL.
  if (!param_.empty()) url += "?ArgScript=" + QueryEncodeValue(param_);
  return url;
}

void TNodWebActHyperLink::RenderContent(THTMLBuffer& page, uint8_t mode,
                                        const TWebStyleRec& style) {
  const std::string caption = GetCaption();
  // The link is live in view mode alone, so a click in the layout or design layer does not leave
  // the page. The same flag guards BeginLink and EndLink, which must stay paired.
  const bool active = mode == kActModeView && Enabled();
  WriteLegendOpen(page, caption, *this, style);
  if (active) page.BeginLink(LinkURL(page), frame_, "", underline_, "");
  const std::string attr = ActorStyleAttr(page, style, true);
  page.WriteMarkup("\r<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\" " +
                   attr + "><tr>");
  HtmlTdStyleClass(page, "vertical-align: middle", "");
  page.WriteMarkup("<nobr>");
  if (!Icon().empty() && !IsScriptURL(Icon())) page.WriteImageUrl(Icon());
  page.WriteMarkup("</td><td><font" + attr + ">");
  // The value is written as text and the surroundings as markup; swapping the call would let a
  // value containing "<" change the table.
  page.WriteText(Value());
  page.WriteMarkup("</font></nobr></td></tr></table>");
  if (active) page.EndLink();
  WriteLegendClose(page, caption, *this, style);
}

void TNodWebActHyperLink::EditRows(THTMLBuffer& page) {
  TNodWebActTexteIcon_::EditRows(page);
  page.WritePathPropRowId(kTextUrlDestination, kLinkPropURL, 35);
  page.WritePropInputRowId(kTextActParameters, kLinkPropParam, 50);
  WriteTargetSelectRow(page, kTextActFrameLabel, kLinkPropFrame, this);
  page.WritePropRowId(kTextUnderline, kLinkPropUnderline);
}

// ---- TNodWebActFrame -----------------------------------------------------------------------

void TNodWebActFrame::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActFrame, kIconActor, kTextActFrame);
}

const TPropTable<TNodWebActFrame>& TNodWebActFrame::Props() {
  using P = TProps<TNodWebActFrame>;
  using T = TNodWebActFrame;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kFramePropURL, kVString, kF, 0}, &T::url_, 255).Named("URL"),
      P::Text({kFramePropFrame, kVString, kF, 0}, &T::frame_, 31)
          .WrittenBy(
              [](T& n, int32_t i, const TVODRecord& rec) { return PutTarget(n, i, rec, n.frame_); })
          .Named("Frame"),
      P::Bool({kFramePropScrolling, kVBool, kF, 0}, &T::scrolling_).Named("Scrolling"),
      P::Bool({kFramePropBorder, kVBool, kF, 0}, &T::border_).Named("Border"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodWebActFrame::Action(int action) {
  // The hidden-feature bits are set before the base class handles creation, so they are already in
  // place while it runs.
  if (action == kActCreate)
    SetHidden(kActHideStyle | kActHideLibAlign | kActHideHint | kActHideStates | kActHideStateLinks);
  TNodWebActeur::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  // A new frame starts at 200 by 200 pixels. This runs on creation only, so other actions leave a
  // size chosen later alone.
  SetSize(200, 200);
}

TNodName TNodWebActFrame::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActeur::PropertyName(index) : TNodName(name);
}

bool TNodWebActFrame::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActeur::GetProperty(index, rec);
}

bool TNodWebActFrame::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActeur::SetProperty(index, rec);
}

void TNodWebActFrame::RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) {
  (void)style;
  // The design layer shows the actor's name in place of the frame, so the target page is not
  // loaded while the synoptic is being arranged. Layout mode still draws the real frame.
  if (mode == kActModeDesign) {
    page.WriteText("IFrame \"" + GetName().Str() + "\"");
    return;
  }
  // A refused URL becomes an empty source, and the frame is still drawn. Height comes before width
  // in this call, the reverse of SetSize.
  HtmlIFrame(page, ElementId(kActElemContent), frame_, SafeURL(url_), scrolling_, true,
             border_ ? 1 : 0, Height(), Width());
}

void TNodWebActFrame::EditRows(THTMLBuffer& page) {
  page.WritePathPropRowId(kTextUrlDestination, kFramePropURL, 35);
  // The name is typed here, not picked from the target list the two link actors use. PutTarget
  // still reads a name made of digits alone as a target number.
  page.WritePropRowId(kTextFrameName, kFramePropFrame);
  page.WritePropRowId(kTextScrollings, kFramePropScrolling);
  page.WritePropRowId(kTextBoard, kFramePropBorder);
}

// ---- TNodWebActZoneLink ------------------------------------------------------------------------

void TNodWebActZoneLink::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActZoneLink, kIconActor, kTextActZone);
}

const TPropTable<TNodWebActZoneLink>& TNodWebActZoneLink::Props() {
  using P = TProps<TNodWebActZoneLink>;
  using T = TNodWebActZoneLink;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kZonePropURL, kVString, kF, 0}, &T::url_, 255).Named("URL"),
      P::Text({kZonePropFrame, kVString, kF, 0}, &T::frame_, 31)
          .WrittenBy(
              [](T& n, int32_t i, const TVODRecord& rec) { return PutTarget(n, i, rec, n.frame_); })
          .Named("Frame"),
      P::Declared(PropByHand(kZonePropColorCmd)).Named("ColorCmd"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodWebActZoneLink::Action(int action) {
  if (action == kActCreate) SetHidden(kActHideLibAlign | kActHideBackground);
  TNodWebActeur::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  // The colour command is an alias node, not a field, so that it can point to a variable elsewhere
  // in the tree, which BackgroundColor then reads.
  DeclareProperty(kZonePropColorCmd, TNodAliasBoolean::StaticClass(), kActPropFlags, 0);
  SetSize(50, 50);
}

TNodName TNodWebActZoneLink::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActeur::PropertyName(index) : TNodName(name);
}

bool TNodWebActZoneLink::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActeur::GetProperty(index, rec);
}

bool TNodWebActZoneLink::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActeur::SetProperty(index, rec);
}

// A variable reached through the alias decides; without one, the alias's own boolean does, and
// with no alias the result counts as off. On gives BackColor, off gives FrameColor. Rendering and
// refresh both call this, so they agree on the colour.
int32_t TNodWebActZoneLink::BackgroundColor(const TWebStyleRec& style) {
  TNod* alias = PropertyNode(kZonePropColorCmd);
  TNod* variable = AliasVariable(alias);
  const bool on = variable != nullptr ? variable->AsBoolean() : alias != nullptr && alias->AsBoolean();
  return on ? style.BackColor : style.FrameColor;
}

void TNodWebActZoneLink::RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) {
  // The image refers to the map by this name, so both places below must use the same text: index 3
  // gives name="map_3" and usemap="#map_3". The rectangle covers the whole image, which for a new
  // zone is 0,0,50,50.
  const std::string m = "map_" + IntToText(Index());
  std::string out = "<map name=\"" + m + "\"><area shape=\"rect\" coords=\"0,0," +
                    IntToText(Width()) + "," + IntToText(Height()) + "\"";
  const std::string url = SafeURL(StrTrim(url_));
  // Without a usable URL, or outside view mode, or when disabled, the area gets no href, but the
  // image, its colour and its hint are still drawn.
  if (mode == kActModeView && Enabled() && !url.empty())
    out += " href=\"" + HtmlAttrEscapeRaw(ResolveLinkURL(page, url)) + "\" target=\"" +
           HtmlAttrEscapeRaw(frame_) + "\"";
  // User texts go into quoted attributes, so they are escaped; a plain quote in a hint would end
  // the attribute early.
  if (!Hint().empty()) out += " title=\"" + HtmlAttrEscapeRaw(Hint()) + "\"";
  // The image carries the content id that RefreshScript looks up. Border and background come after
  // the style's own CSS because the later declaration wins within one style attribute.
  out += "></map>\r <img" + IdNameAttr(kActElemContent) + " src=\"" +
         LibFileURLOfKind(kPicZoneSurface, 2) + "\" border=0" + HtmlWidthAttrText(Width()) +
         HtmlHeightAttrText(Height()) + " usemap=\"#" + m + "\" style=\"" +
         page.StyleToCSS(style, true) + "border:none;" + ColorToCSS(BackgroundColor(style), true) +
         "\">";
  page.WriteMarkup(out);
}

// Only the colour is updated at a refresh; a changed URL, hint or size shows when the actor is
// rendered again. The line must stand between the begin and end calls, which select the image in
// the parent page.
void TNodWebActZoneLink::RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) {
  const int32_t colour = BackgroundColor(style);
  BeginParentScript(page, kActElemContent);
  page.AddOnLoadLine("style.backgroundColor=\"" +
                     (colour < 0 ? std::string() : ColorToText(colour)) + "\";");
  EndParentScript(page);
}

void TNodWebActZoneLink::EditRows(THTMLBuffer& page) {
  page.WritePathPropRowId(kTextUrlDestination, kZonePropURL, 35);
  WriteTargetSelectRow(page, kTextActFrameLabel, kZonePropFrame, this);
  // A linked row, unlike the plain rows above, because the property is an alias that can be bound
  // to a variable.
  page.WritePropLinkedRowId(kTextLinkCmdColour, kZonePropColorCmd, 30);
}
