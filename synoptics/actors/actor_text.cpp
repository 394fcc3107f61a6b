/*
 * Shows text on a synoptic page and lets an operator change it, in two branches. One keeps its
 * string, first taken from the caption, as a property of its own; the other shows a variable
 * through an alias, as plain text, a one-line input or a text area. Rendering gives the content
 * element the id kActElemContent, RefreshScript updates that element later, and a posted value for
 * it is cut to length and written back. Reads and writes go to the linked variable, or to the
 * alias when there is none. Property indexes missing from a class's own table go on to its base.
 */
#include "synoptics/actors/actor_text.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "synoptics/actors/actor_base.h"
#include "synoptics/actors/actor_ids.h"
#include "tree/values/links.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// Index 15 is used twice: for the icon in the TNodWebActTxtStat_ branch and for the maximum length
// in the TNodWebActTxtEd_ branch. No class here derives from both, so the two never meet in one
// actor; a new index must be free along its own chain of classes.
enum : int32_t {
  kTxtPropValue = 14,
  kTxtPropIcon = 15,
  kTxtPropLenMax = 15,
  kTxtPropInputSize = 16,
  kTxtPropInputType = 17,
  kTxtPropRows = 18,
};

// A dark colour takes white text.
constexpr int kDarkColourSum = 357;

}  // namespace

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodWebActTxtStat_, TNodWebActeur)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodWebActTexteIcon_, TNodWebActTxtStat_)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodWebActTxtEd_, TNodWebActeur)
BRIXY_NOD_CLASS_DEFINE(TNodWebActStatic, TNodWebActTxtEd_)
BRIXY_NOD_CLASS_DEFINE(TNodWebActInput, TNodWebActTxtEd_)
BRIXY_NOD_CLASS_DEFINE(TNodWebActInputNote, TNodWebActInput)

// ---- TNodWebActTxtStat_ ------------------------------------------------------------

void TNodWebActTxtStat_::Action(int action) {
  TNodWebActeur::Action(action);
  if (action != kActCreate) return;
  // Declared after the caption is copied, so that a saved value replaces it.
  value_ = GetCaption();
  Props().Declare(*this);
}

const TPropTable<TNodWebActTxtStat_>& TNodWebActTxtStat_::Props() {
  using P = TProps<TNodWebActTxtStat_>;
  using T = TNodWebActTxtStat_;
  using namespace virtual_prop_classes;
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kTxtPropValue, kVString, kActPropFlags, 0}, &T::value_, 255).Named("Value"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

TNodName TNodWebActTxtStat_::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActeur::PropertyName(index) : TNodName(name);
}

bool TNodWebActTxtStat_::GetProperty(int32_t index, TVODRecord& rec) {
  // The table gives an empty optional for an index it does not hold, and just then the base is
  // asked. A false from an index it does hold is final and is returned as it is.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActeur::GetProperty(index, rec);
}

bool TNodWebActTxtStat_::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActeur::SetProperty(index, rec);
}

void TNodWebActTxtStat_::EditRows(THTMLBuffer& page) {
  TNodWebActeur::EditRows(page);
  page.WritePropInputRowId(kTextText, kTxtPropValue, 50);
}

// ---- TNodWebActTexteIcon_ -------------------------------------------------------------

void TNodWebActTexteIcon_::Action(int action) {
  TNodWebActTxtStat_::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

const TPropTable<TNodWebActTexteIcon_>& TNodWebActTexteIcon_::Props() {
  using P = TProps<TNodWebActTexteIcon_>;
  using T = TNodWebActTexteIcon_;
  using namespace virtual_prop_classes;
  static constexpr TPropRow<T> kRows[] = {
      P::Text({kTxtPropIcon, kVString, kActPropFlags, 0}, &T::icon_, 255).Named("Icon"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

TNodName TNodWebActTexteIcon_::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActTxtStat_::PropertyName(index) : TNodName(name);
}

bool TNodWebActTexteIcon_::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActTxtStat_::GetProperty(index, rec);
}

bool TNodWebActTexteIcon_::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActTxtStat_::SetProperty(index, rec);
}

void TNodWebActTexteIcon_::EditRows(THTMLBuffer& page) {
  TNodWebActTxtStat_::EditRows(page);
  page.WritePathPropRowId(kTextActIconURL, kTxtPropIcon, 35);
}

// ---- TNodWebActTxtEd_ -------------------------------------------------------------------

void TNodWebActTxtEd_::Action(int action) {
  TNodWebActeur::Action(action);
  if (action != kActCreate) return;
  // The alias starts with the caption as its text, so an actor not yet linked to a variable still
  // has something to show.
  if (TNod* alias = Props().Declare(*this, kTxtPropValue)) alias->SetText(GetCaption());
}

// The value is an alias of the variable shown: it serves itself.
const TPropTable<TNodWebActTxtEd_>& TNodWebActTxtEd_::Props() {
  using P = TProps<TNodWebActTxtEd_>;
  using T = TNodWebActTxtEd_;
  static constexpr TPropRow<T> kRows[] = {
      P::Declared({kTxtPropValue, &TNodAliasString::StaticClass, kActPropFlags, 0}).Named("Value"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

TNodName TNodWebActTxtEd_::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActeur::PropertyName(index) : TNodName(name);
}

// Null tells the callers that the alias names no variable; DisplayedText, WriteVariable and
// MayWrite then fall back to the alias itself.
TNod* TNodWebActTxtEd_::Variable() { return AliasVariable(PropertyNode(kTxtPropValue)); }

std::string TNodWebActTxtEd_::DisplayedText() {
  // The variable itself when the alias names one: its value is current even
  // before the link has delivered it.
  TNod* variable = Variable();
  std::string text = variable != nullptr                  ? variable->AsText()
                     : PropertyNode(kTxtPropValue) != nullptr ? ChildText(kTxtPropValue)
                                                          : std::string();
  // A limit of 0 leaves the text whole; with 10, a text of 16 keeps its first 10. Only the copy to
  // be shown is shortened, not the variable.
  if (len_max_ > 0 && text.size() > size_t(len_max_)) text.resize(size_t(len_max_));
  return text;
}

void TNodWebActTxtEd_::WriteVariable(const THTMLBuffer& page, std::string_view text) {
  // While linked, the alias only mirrors its variable: the write goes to the
  // variable, whose change the link then brings back.
  TNod* target = Variable();
  if (target == nullptr) target = PropertyNode(kTxtPropValue);
  // The right is checked on the node that receives the text, so for a linked alias the variable
  // decides. A missing or refused target drops the value without any message.
  if (target != nullptr && page_access::MaySet(page, *target)) target->SetText(text);
}

// Picks its target exactly as WriteVariable does, and the two must stay in step: otherwise a field
// could be offered for typing whose post is then dropped, or be locked although the write would
// pass.
bool TNodWebActTxtEd_::MayWrite(const THTMLBuffer& page) {
  TNod* target = Variable();
  if (target == nullptr) target = PropertyNode(kTxtPropValue);
  return target != nullptr && page_access::MaySet(page, *target);
}

// The leading space lets callers append this straight after another attribute.
std::string TNodWebActTxtEd_::RefusedInputAttrs() {
  return " readonly title=\"" + HtmlAttrEscapeRaw(GetLangText(kTextActNoRightToChange)) + "\"";
}

// The script calls removeChild and appendChild without naming an object, so it needs the content
// element as its scope: callers put this between BeginParentScript and EndParentScript.
void TNodWebActTxtEd_::WriteTextLines(THTMLBuffer& page, std::string_view text) {
  page.AddOnLoad("if(firstChild) {");
  page.AddOnLoad("while(hasChildNodes()){removeChild(lastChild)}\r\n");
  // Each line becomes a text node, so markup in the value appears as characters and is not
  // interpreted. For the lines a and b the browser appends the text a, one br element and the text
  // b; the index test keeps a br from following the last line.
  page.AddOnLoad("\"" + JSEscape(text, false) +
                 "\".split(\"\\n\").forEach(function(v, i, a) { "
                 "appendChild(document.createTextNode(v)); if (i < (a.length-1)) { "
                 "appendChild(document.createElement(\"br\")); } });");
  page.AddOnLoad("\r\n}");
}

void TNodWebActTxtEd_::EditRows(THTMLBuffer& page) {
  TNodWebActeur::EditRows(page);
  // The field is 1 to 30 wide: a limit of 10 gives 10, a limit of 50 gives 30, and no limit counts
  // as 255 and so gives 30 too.
  const int32_t width = std::clamp<int32_t>(len_max_ > 0 ? len_max_ : 255, 1, 30);
  page.WritePropLinkedRowId(kTextText, kTxtPropValue, width);
}

// ---- TNodWebActStatic ------------------------------------------------------------------------

void TNodWebActStatic::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActStatic, kIconActor, kTextActText);
}

void TNodWebActStatic::Action(int action) {
  TNodWebActTxtEd_::Action(action);
  if (action == kActCreate) len_max_ = 255;
}

void TNodWebActStatic::RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) {
  (void)mode;
  const std::string attr = ActorStyleAttr(page, style, true);
  page.WriteMarkup("\r<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\" " +
                   attr + "><tr><td>");
  const std::string caption = GetCaption();
  WriteLegendOpen(page, caption, *this, style);
  // The id sits on the innermost element, so that a refresh replaces the text and leaves the table
  // and the legend alone.
  page.WriteMarkup("<nobr><font " + IdNameAttr(kActElemContent) + attr + ">");
  page.WriteText(DisplayedText());
  page.WriteMarkup("</font></nobr></td></tr></table>");
  WriteLegendClose(page, caption, *this, style);
}

void TNodWebActStatic::RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) {
  (void)style;
  BeginParentScript(page, kActElemContent);
  WriteTextLines(page, DisplayedText());
  EndParentScript(page);
}

// ---- TNodWebActInput ----------------------------------------------------------------------------

void TNodWebActInput::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActInput, kIconActor, kTextActTextTyping);
}

const TPropTable<TNodWebActInput>& TNodWebActInput::Props() {
  using P = TProps<TNodWebActInput>;
  using T = TNodWebActInput;
  using namespace virtual_prop_classes;
  // LenMax may be 0, which DisplayedText takes as no limit, whereas InputSize starts at 1. A
  // change of InputType also runs InputTypeChanged, which overwrites LenMax.
  static constexpr TPropRow<T> kRows[] = {
      P::Short({kTxtPropLenMax, kVShort, kActPropFlags, 0}, &T::len_max_, 0, 255).Named("LenMax"),
      P::Short({kTxtPropInputSize, kVShort, kActPropFlags, 0}, &T::input_size_, 1, 255)
          .Named("InputSize"),
      P::Small({kTxtPropInputType, kVSmall, kActPropFlags, 0}, &T::input_type_, 0, 4)
          .OnChange(&T::InputTypeChanged)
          .Named("InputType"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodWebActInput::Action(int action) {
  // Leaves the width and height rows out of the property page: the field's width comes from
  // InputSize, in characters.
  if (action == kActCreate) SetHidden(kActHideSize);
  TNodWebActTxtEd_::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  len_max_ = 50;
  input_size_ = 30;
  input_type_ = 0;
}

TNodName TNodWebActInput::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActTxtEd_::PropertyName(index) : TNodName(name);
}

bool TNodWebActInput::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActTxtEd_::GetProperty(index, rec);
}

bool TNodWebActInput::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActTxtEd_::SetProperty(index, rec);
}

// A new kind brings its own length: a date has 10 characters, a colour 7.
void TNodWebActInput::InputTypeChanged() {
  // Any kind other than date or colour gets 50, so a length set by hand is lost when the kind
  // changes: a password field limited to 20 has 50 again once it is made normal.
  const int16_t len = input_type_ == kInputDate ? 10 : input_type_ == kInputColor ? 7 : 50;
  TVODRecord rec;
  MakeValueShort(rec, len);
  PutShortClamped(kTxtPropLenMax, rec, len_max_, 255, 0);
}

void TNodWebActInput::RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) {
  (void)mode;
  const std::string text = DisplayedText();
  const uint8_t type = InputType();
  if (type == kInputDate) page.NeedScripts(kFeatureCalendar);
  if (type == kInputDuration) page.NeedScripts(kFeatureTimeToSec);
  if (type == kInputColor) page.NeedScripts(kFeatureColorPicker);
  const std::string style_css = page.StyleToCSS(style, false);
  const std::string caption = GetCaption();
  WriteLegendOpen(page, caption, *this, style);
  std::string out = "<input" + IdNameAttr(kActElemContent) +
                    (type == kInputPassword ? " type=\"password\" size=\"" : " type=\"text\" size=\"") +
                    IntToText(input_size_) + "\" ";
  if (!text.empty()) out += "value=\"" + HtmlAttrEscapeRaw(text) + "\"";
  out += " maxlength=\"" + IntToText(MaxLength()) + "\"";
  // Enabled, but not for this user: shown as it is, with the reason.
  const bool refused = Enabled() && !MayWrite(page);
  // Two cases lead to a read-only field: a disabled actor gets the bare attribute, while a user
  // without the right also gets the reason as a tooltip and, below, the not-allowed cursor.
  if (!Enabled()) out += " readonly";
  else if (refused) out += RefusedInputAttrs();
  const std::string css = (refused ? "cursor:not-allowed;" : "") + style_css;
  // Each of the three branches opens the style attribute and leaves it open, so that the colour
  // branch can add to it; the quote written after them closes it for all.
  if (type == kInputDate && !refused) {
    out += " onfocus=\"WCalendar(this," + IntToText(kPicCalendar) +
           ");\" onchange=\"WCalendarDoClose();\" style=\"" + css;
  } else if (type == kInputColor) {
    const int32_t c = ColorFromText(text, -1);
    out += " style=\"" + css + ColorToCSS(c, true);
    // The three colour bytes add up to between 0 and 765, and a sum under 357 counts as dark:
    // 0xFF0000 gives 255 and takes white text, 0x808080 gives 384 and keeps the style's text
    // colour. Text that is no colour yields -1 and is excluded first.
    if (c >= 0 && ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < kDarkColourSum)
      out += ColorToCSS(0xFFFFFF, false);
  } else {
    out += " style=\"" + css;
  }
  out += "\">";
  page.WriteMarkup(out);
  // The id goes into the click handlers below without quotes: the browser resolves it as the
  // global name of the element with that id, so it must also be a valid script identifier.
  const std::string id = ElementId(kActElemContent);
  if (refused) {
    // No converter or colour chooser for a value the user may not change.
  } else if (type == kInputDuration) {
    page.BeginImageTag(kPicSecondsHelp);
    page.WriteMarkup(
        " alt=\"" + HtmlAttrEscapeRaw(GetLangText(kTextSecondsHelp)) +
        "\" style=\"cursor:pointer;position:relative;\" onclick=\"WFctTimeToSec(event, this," + id +
        ",'" + JSEscapeUrl(LibFileURL(kPicCalendar)) + "','" +
        JSEscape(GetLangText(kTextSecondsConversion), false) + "','" +
        JSEscape(GetLangText(kTextUnitDay), false) + "','" +
        JSEscape(GetLangText(kTextUnitHour), false) + "','" +
        JSEscape(GetLangText(kTextUnitMinute), false) + "','" +
        JSEscape(GetLangText(kTextUnitSecond), false) + "');\">");
  } else if (type == kInputColor) {
    const std::string choose = std::string(GetLangText(kTextActChooseColor));
    page.BeginImageTag(kPicSecondsHelp);
    page.WriteMarkup(" alt=\"" + HtmlAttrEscapeRaw(choose) +
                     "\" style=\"cursor:pointer;position:relative;\" onclick=\"WColorPicker(this," +
                     id + ",'" + JSEscape(choose, false) + "','" +
                     JSEscapeUrl(LibFileURL(kPicColourClose)) + "','middle');\">");
  }
  WriteLegendClose(page, caption, *this, style);
}

void TNodWebActInput::RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) {
  (void)style;
  // An input the operator may type into keeps what is being typed.
  if (Enabled() && MayWrite(page)) return;
  BeginParentScript(page, kActElemContent);
  // An input shows its value property and has no child nodes, so the text is assigned here and not
  // rebuilt with WriteTextLines.
  page.AddOnLoad("value=\"" + JSEscape(DisplayedText(), false) + "\";\r");
  EndParentScript(page);
}

void TNodWebActInput::ApplyPostedValue(THTMLBuffer& page, uint16_t kind, std::string_view text) {
  if (!Enabled() || kind != kActElemContent) return;
  // The maxlength attribute binds only the browser, so a posted text is cut here as well; a
  // shorter one passes whole. WriteVariable then checks the user's right again, whatever the page
  // had offered.
  WriteVariable(page, text.substr(0, size_t(MaxLength())));
}

void TNodWebActInput::EditRows(THTMLBuffer& page) {
  TNodWebActTxtEd_::EditRows(page);
  page.WritePropRowId(kTextMaxChars, kTxtPropLenMax);
  page.WritePropRowId(kTextVisibleChars, kTxtPropInputSize);
  WriteInputKindSelect(page, PropertyNode(kTxtPropInputType));
}

// ---- TNodWebActInputNote ----------------------------------------------------------------------------

void TNodWebActInputNote::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActInputNote, kIconActor, kTextActTextNote);
}

void TNodWebActInputNote::Action(int action) {
  TNodWebActInput::Action(action);
  if (action != kActCreate) return;
  Props().Declare(*this);
  rows_ = 4;
}

const TPropTable<TNodWebActInputNote>& TNodWebActInputNote::Props() {
  using P = TProps<TNodWebActInputNote>;
  using T = TNodWebActInputNote;
  using namespace virtual_prop_classes;
  static constexpr TPropRow<T> kRows[] = {
      P::Short({kTxtPropRows, kVShort, kActPropFlags, 0}, &T::rows_, 1, 100).Named("Rows"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

TNodName TNodWebActInputNote::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActInput::PropertyName(index) : TNodName(name);
}

bool TNodWebActInputNote::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActInput::GetProperty(index, rec);
}

bool TNodWebActInputNote::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActInput::SetProperty(index, rec);
}

void TNodWebActInputNote::RenderContent(THTMLBuffer& page, uint8_t mode,
                                        const TWebStyleRec& style) {
  (void)mode;
  // The input kind is not looked at here: a note is a text area whatever InputType says. Choosing
  // a kind still changes its length, as InputTypeChanged is inherited, so the date kind leaves a
  // note of 10 characters.
  const std::string text = DisplayedText();
  const std::string caption = GetCaption();
  WriteLegendOpen(page, caption, *this, style);
  // The text is escaped: a "</textarea>" in it stays text.
  page.WriteMarkup("<textarea" + IdNameAttr(kActElemContent) + " cols=\"" + IntToText(input_size_) +
                   "\" rows=\"" + IntToText(rows_) + "\" maxlength=\"" + IntToText(MaxLength()) +
                   "\"" + (!Enabled() ? " readonly" : MayWrite(page) ? "" : RefusedInputAttrs()) +
                   " style=\"" +
                   page.StyleToCSS(style, false) + "resize: none;\">" + HtmlTextAreaEscape(text) +
                   "</textarea>");
  WriteLegendClose(page, caption, *this, style);
}

void TNodWebActInputNote::RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) {
  (void)style;
  // As with the one-line input, a text being typed must not be overwritten, so only a note that
  // this user cannot edit is refreshed.
  if (Enabled() && MayWrite(page)) return;
  BeginParentScript(page, kActElemContent);
  WriteTextLines(page, DisplayedText());
  EndParentScript(page);
}

void TNodWebActInputNote::EditRows(THTMLBuffer& page) {
  TNodWebActInput::EditRows(page);
  page.WritePropRowId(kTextRowsCount, kTxtPropRows);
}

// ---- shared ---------------------------------------------------------------------------------------

std::string InputKindCaption(int i) {
  // Kind 0 has no caption here and falls to the empty default; WriteInputKindSelect supplies the
  // word for it.
  switch (i) {
    case kInputDate: return std::string(GetLangText(kTextActDate));
    case kInputDuration: return std::string(GetLangText(kTextActDuration));
    case kInputColor: return std::string(GetLangText(kTextActColor));
    case kInputPassword: return std::string(GetLangText(kTextActPassword));
    default: return {};
  }
}

void WriteInputKindSelect(THTMLBuffer& page, TNod* property) {
  if (property == nullptr) return;
  // A stored value outside 0 to 4 is pulled to the nearer end, so one option is selected in every
  // case: 7 selects 4.
  const int32_t current = std::clamp<int32_t>(property->AsLong(), 0, 4);
  page.BeginLabelRow(GetLangText(kTextActKind), 0);
  page.WriteMarkup("<select size=1 name=\"" + HtmlAttrEscapeRaw(property->FullPath()) + "\">");
  // The bounds 0 and 4 stand here, in the clamp above and in the range of the InputType row; a
  // further kind has to extend all three, and InputKindCaption too.
  for (int i = 0; i <= 4; ++i) {
    page.WriteMarkup("<option value=\"" + IntToText(i) + "\"" + (i == current ? " selected" : "") +
                     ">");
    page.WriteText(i == 0 ? std::string(GetLangText(kTextNormal)) : InputKindCaption(i));
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select>");
  page.EndLabelRow();
}
