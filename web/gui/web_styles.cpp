/*
 * Keeps the web styles: nodes holding colours, font, alignment, opacity and effects, and the
 * folder that lists them. A property table reads and writes each style record through helpers that
 * clamp numbers, and MergeWebStyle lays a record over a base, where an unset field lets the base
 * show through. One pointer to the folder, set when it is created and dropped when it is released,
 * serves the style select and the styles button. Inputs are named by full tree paths, so a posted
 * form leads back to the properties it changes.
 */
#include "web/gui/web_styles.h"

#include <algorithm>
#include <array>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/class_registry.h"
#include "tree/values/typed_props.h"
#include "web/gui/gui_texts.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kClassIdWebStyle = 527;
constexpr uint32_t kIconWebStyle = 158603;
constexpr uint8_t kFlagsStyleProperty = kNodDefaultFlags;

// Not owned. When several folders are created, the latest one counts.
TNod* g_styles_folder = nullptr;

// Entry i names property i + 1, so the order has to follow the indexes of the property table.
constexpr std::array<std::string_view, 13> kStylePropNames = {
    "TextColor", "BackColor", "FrameColor", "ShadowColor", "FontName",    "FontSize",   "FontStyle",
    "AlignV",    "AlignH",    "Opacity",    "FKindAlarm",  "FKindFault", "FKindSyncro"};

// The position in this list is the number stored in the style, and 0 ("---") means not set. Moving
// an entry would change the meaning of stored numbers, and a longer list also needs a higher limit
// in the property table.
constexpr std::array<std::string_view, 9> kAlignV = {
    "---",  "Top", "Middle", "Bottom", "Baseline", "Sub", "Super", "Text-Top", "Text-Bottom"};
constexpr std::array<std::string_view, 5> kAlignH = {"---", "Left", "Center", "Right", "Justify"};
constexpr std::array<std::string_view, 9> kEffects = {
    "---",     "Flashing",          "Short Flashing", "Swift Flashing",
    "Erasing", "Colour Complement", "Dotted Board",   "3D Board",
    "Red Flashing Board"};
// "In the Center" stands last so that WritePositionSelect can leave it out by passing a smaller
// count.
constexpr std::array<std::string_view, 6> kPositions = {
    "---", "On the Left", "At the Top", "On the Right", "At the Bottom", "In the Center"};

template <size_t N>
void WriteNumberSelect(THTMLBuffer& page, TNod* node,
                       const std::array<std::string_view, N>& captions, size_t count) {
  // Writes nothing for a nil node. The count must be from 1 to N, because it bounds both the clamp
  // and the index into captions.
  if (node == nullptr) return;
  // A stored number outside the list still selects an entry: with 9 captions, 12 shows the last
  // one (8) and -1 shows "---".
  const int32_t current = std::clamp<int32_t>(node->AsLong(), 0, int32_t(count) - 1);
  // The field is named by the node's full path, which ApplyPostedProperties looks up when the form
  // comes back.
  page.WriteMarkup("<select size=1 name=\"" + HtmlAttrEscapeRaw(node->FullPath()) + "\">");
  for (size_t i = 0; i < count; ++i) {
    page.WriteMarkup("<option value=\"" + IntToText(int32_t(i)) + "\"" +
                     (int32_t(i) == current ? " selected" : "") + ">");
    page.WriteText(captions[i]);
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select>");
}

constexpr uint32_t kFileMoveUp = 11574;
constexpr uint32_t kFileMoveDown = 11650;
constexpr uint32_t kFileDuplicate = 15827;
constexpr uint32_t kFileDelete = 13896;
constexpr uint32_t kFileFontChoice = 42630;
constexpr int32_t kStylesPerPage = 15;
// The colour picker opens level with its icon.
constexpr int kPickerMiddle = 1;

// The empty entry ends the list for the loop that writes the options.
constexpr std::array<std::string_view, 9> kFontNames = {
    "Arial",       "Arial Black", "Times New Roman", "Verdana",      "Courier New",
    "Georgia",     "Trebuchet MS", "Comic Sans MS",  ""};

// Posted fields named by the full path of a settable property of the node.
void ApplyPostedProperties(TNod& node, THTMLBuffer& page) {
  // Without the right to change this node by a post, the whole form is ignored and the page is
  // merely shown.
  if (!page_access::MayPostChange(page, node)) return;
  std::string name, value;
  // The pairs are read from the page's own position, so the walk starts from the beginning
  // wherever an earlier reader stopped.
  page.Seek(0);
  while (page.NextPair(name, value)) {
    // Full paths begin with ":", so buttons and other form fields with plain names are passed
    // over.
    if (name.empty() || name.front() != ':') continue;
    TNod* target = node.FindByPath(name);
    // The name comes from the browser and could be the path of any node in the tree. Only this
    // node and its direct children are accepted, which keeps the permission checked above limited
    // to what it was checked for.
    if (target == nullptr || (target != &node && target->Parent() != &node) ||
        !target->IsSettable())
      continue;
    // The value is passed on as text, and the property's own setter converts and clamps it.
    TVODRecord rec;
    MakeValueString(rec, value);
    target->SetValueIfSettable(rec);
  }
  page.Seek(0);
}

// The list's links change the folder: they carry the session's token, so
// that a link from another site cannot delete or copy styles.
bool MayActOnList(const THTMLBuffer& page, const TNod& folder) {
  return page_access::MayChange(page, folder) && page_access::IsGenuineLink(page);
}

// Builds the query of the links that move, copy or delete a style: the style as ITEM, which the
// folder's page reads back, and the session token that MayActOnList asks for.
std::string ListActionQuery(const THTMLBuffer& page, const TNod* style) {
  return QueryPair("ITEM", style->WebPath()) + page_access::LinkToken(page);
}

uint8_t ClampByte(const TVODRecord& rec, int32_t high) {
  // Clamped before it is narrowed to a byte: with a limit of 100, 300 becomes 100, whereas
  // narrowing first would turn it into 44.
  return uint8_t(std::clamp<int32_t>(ValueAsLong(rec), 0, high));
}

// A style byte: read as a Small, written clamped to 0..high through a Long;
// true when it changed.
bool ReadStyleByte(uint8_t field, TVODRecord& rec) {
  // The highest limit used in the property table is 100, so a stored byte fits the signed type
  // without turning negative.
  MakeValueSmall(rec, int8_t(field));
  return true;
}

bool PutStyleByte(TNod& node, int32_t index, const TVODRecord& rec, int32_t high,
                  uint8_t& field) {
  TVODRecord n;
  MakeValueLong(n, ClampByte(rec, high));
  // PutLong works on a 32-bit field, so the byte is copied out for the call and copied back
  // afterwards.
  int32_t v = field;
  const bool ok = node.PutLong(index, n, v);
  field = uint8_t(v);
  return ok;
}

bool ReadStyleColor(int32_t colour, TVODRecord& rec) {
  MakeColorValue(colour, rec);
  return true;
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodWebStyle, TNodVarStr63)
BRIXY_NOD_CLASS_DEFINE(TNodFolderWebStyle, TNodMajor)
BRIXY_NOD_CLASS_DEFINE(TNodPropWSColor, TNodPropVirtualString)

void InitWebStyle(TWebStyleRec& rec) { rec = TWebStyleRec{}; }

// A field of the style wins only when it is set. For colours that means 0 or more, since 0 is a
// real colour and -1 stands for none; for text it means not empty, and for the other numbers not
// 0. With base size 12, a style of size 0 and colour 0 gives size 12 and colour 0.
void MergeWebStyle(const TNod* style, const TWebStyleRec& base, TWebStyleRec& out) {
  out = base;
  // A nil style or a node of another class fails the cast, and out is then a plain copy of the
  // base.
  const auto* s = dynamic_cast<const TNodWebStyle*>(style);
  if (s == nullptr) return;
  const TWebStyleRec& r = s->Style();
  if (r.TextColor >= 0) out.TextColor = r.TextColor;
  if (r.BackColor >= 0) out.BackColor = r.BackColor;
  if (r.FrameColor >= 0) out.FrameColor = r.FrameColor;
  if (r.ShadowColor >= 0) out.ShadowColor = r.ShadowColor;
  if (!r.FontName.empty()) out.FontName = r.FontName;
  if (r.FontSize != 0) out.FontSize = r.FontSize;
  if (r.FontStyle != 0) out.FontStyle = r.FontStyle;
  if (r.AlignV != 0) out.AlignV = r.AlignV;
  if (r.AlignH != 0) out.AlignH = r.AlignH;
  if (r.FKindAlarm != 0) out.FKindAlarm = r.FKindAlarm;
  if (r.FKindFault != 0) out.FKindFault = r.FKindFault;
  if (r.FKindSyncro != 0) out.FKindSyncro = r.FKindSyncro;
  if (r.Opacity > 0) out.Opacity = r.Opacity;
}

bool PutColorValue(TNod* node, int32_t index, const TVODRecord& rec, int32_t& field) {
  if (node == nullptr) return false;
  // Text, as a form posts it, goes through ColorFromText together with the present colour; other
  // value types are taken as numbers.
  int32_t colour = rec.ValueType == kVtString ? ColorFromText(rec.Text(), field) : ValueAsLong(rec);
  // Keeps the field between -1 (no colour) and 0xFFFFFF, so -5 is stored as -1 and 0x1000000 as
  // 0xFFFFFF.
  colour = std::clamp<int32_t>(colour, -1, 0xFFFFFF);
  TVODRecord number;
  MakeValueLong(number, colour);
  return node->PutLong(index, number, field);
}

void MakeColorValue(int32_t colour, TVODRecord& rec) { MakeValueString(rec, ColorToText(colour)); }

// ---- TNodWebStyle ---------------------------------------------------------------

void TNodWebStyle::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, kClassIdWebStyle, kIconWebStyle, kTextStyle);
}

void TNodWebStyle::Action(int action) {
  TNodVarStr63::Action(action);
  // The base class handles each action first. Only creation needs more: the properties are
  // declared and the record is set to its defaults.
  if (action != kActCreate) return;
  Props().Declare(*this);
  InitWebStyle(style_);
}

// Declared with text id 0: PropertyName names them. A write answers whether
// the value changed.
const TPropTable<TNodWebStyle>& TNodWebStyle::Props() {
  using P = TProps<TNodWebStyle>;
  using T = TNodWebStyle;
  using W = const TVODRecord&;
  using namespace virtual_prop_classes;
  constexpr uint8_t kFlags = kFlagsStyleProperty;
  // Each row ties a property index to a field of the style record. The number handed to
  // PutStyleByte is the highest value allowed and matches the last position of the select list
  // that edits it: 3 for the font style, 8 for the vertical alignment and the effects, 4 for the
  // horizontal alignment. Opacity is a percentage up to 100. The lambdas capture nothing and get
  // the node as an argument, so one constant table serves all styles.
  static constexpr TPropRow<T> kRows[] = {
      P::Computed(
          {1, kVString, kFlags, 0},
          [](T& n, TVODRecord& rec) { return ReadStyleColor(n.style_.TextColor, rec); },
          [](T& n, int32_t i, W rec) { return PutColorValue(&n, i, rec, n.style_.TextColor); }),
      P::Computed(
          {2, kVString, kFlags, 0},
          [](T& n, TVODRecord& rec) { return ReadStyleColor(n.style_.BackColor, rec); },
          [](T& n, int32_t i, W rec) { return PutColorValue(&n, i, rec, n.style_.BackColor); }),
      P::Computed(
          {3, kVString, kFlags, 0},
          [](T& n, TVODRecord& rec) { return ReadStyleColor(n.style_.FrameColor, rec); },
          [](T& n, int32_t i, W rec) { return PutColorValue(&n, i, rec, n.style_.FrameColor); }),
      P::Computed(
          {4, kVString, kFlags, 0},
          [](T& n, TVODRecord& rec) { return ReadStyleColor(n.style_.ShadowColor, rec); },
          [](T& n, int32_t i, W rec) { return PutColorValue(&n, i, rec, n.style_.ShadowColor); }),
      P::Text({5, kVString, kFlags, 0}, [](T& n) -> std::string& { return n.style_.FontName; },
              31)
          .AnswersChange(),
      P::Short({6, &TNodPropVirtualShort::StaticClass, kFlags, 0},
               [](T& n) -> int16_t& { return n.style_.FontSize; })
          .AnswersChange(),
      P::Computed(
          {7, kVSmall, kFlags, 0},
          [](T& n, TVODRecord& rec) { return ReadStyleByte(n.style_.FontStyle, rec); },
          [](T& n, int32_t i, W rec) { return PutStyleByte(n, i, rec, 3, n.style_.FontStyle); }),
      P::Computed(
          {8, kVSmall, kFlags, 0},
          [](T& n, TVODRecord& rec) { return ReadStyleByte(n.style_.AlignV, rec); },
          [](T& n, int32_t i, W rec) { return PutStyleByte(n, i, rec, 8, n.style_.AlignV); }),
      P::Computed(
          {9, kVSmall, kFlags, 0},
          [](T& n, TVODRecord& rec) { return ReadStyleByte(n.style_.AlignH, rec); },
          [](T& n, int32_t i, W rec) { return PutStyleByte(n, i, rec, 4, n.style_.AlignH); }),
      P::Computed(
          {10, kVSmall, kFlags, 0},
          [](T& n, TVODRecord& rec) { return ReadStyleByte(n.style_.Opacity, rec); },
          [](T& n, int32_t i, W rec) { return PutStyleByte(n, i, rec, 100, n.style_.Opacity); }),
      P::Computed(
          {11, kVSmall, kFlags, 0},
          [](T& n, TVODRecord& rec) { return ReadStyleByte(n.style_.FKindAlarm, rec); },
          [](T& n, int32_t i, W rec) { return PutStyleByte(n, i, rec, 8, n.style_.FKindAlarm); }),
      P::Computed(
          {12, kVSmall, kFlags, 0},
          [](T& n, TVODRecord& rec) { return ReadStyleByte(n.style_.FKindFault, rec); },
          [](T& n, int32_t i, W rec) { return PutStyleByte(n, i, rec, 8, n.style_.FKindFault); }),
      P::Computed(
          {13, kVSmall, kFlags, 0},
          [](T& n, TVODRecord& rec) { return ReadStyleByte(n.style_.FKindSyncro, rec); },
          [](T& n, int32_t i, W rec) { return PutStyleByte(n, i, rec, 8, n.style_.FKindSyncro); }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

TNodName TNodWebStyle::PropertyName(int32_t index) const {
  // Indexes start at 1 and the array at 0: property 6 is entry 5, "FontSize". Other indexes are
  // named by the base class.
  if (index >= 1 && index <= 13) return TNodName(kStylePropNames[size_t(index - 1)]);
  return TNodVarStr63::PropertyName(index);
}

bool TNodWebStyle::GetProperty(int32_t index, TVODRecord& rec) {
  // The table answers with an optional, which is empty when it has no row for the index; only then
  // is the base class asked.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarStr63::GetProperty(index, rec);
}

bool TNodWebStyle::SetProperty(int32_t index, const TVODRecord& rec) {
  // A false inside the optional is an answer too, for example that the value did not change, and
  // must not be passed on to the base class.
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarStr63::SetProperty(index, rec);
}

std::string TNodWebStyle::GetCaption() const {
  // The node's own text is the legend the user gave the style. Without one the node name stands
  // in, cut to the same 63 characters.
  if (!Value().empty()) return Value();
  return DisplayName().substr(0, 63);
}

// ---- TNodFolderWebStyle -------------------------------------------------------------

void TNodFolderWebStyle::Action(int action) {
  TNodMajor::Action(action);
  if (action == kActCreate) g_styles_folder = this;
  // The reference is given up with its folder, so that it never names a
  // freed node.
  if (action == kActRelease && g_styles_folder == this) g_styles_folder = nullptr;
}

// Nil before the folder is created and after it is released, so callers have to check.
TNod* StylesFolder() { return g_styles_folder; }

// ---- TNodPropWSColor ----------------------------------------------------------------

bool TNodPropWSColor::GetValue(TVODRecord& rec) {
  MakeColorValue(colour_, rec);
  return true;
}

// Index 0 addresses the node's own value, while the rows of TNodWebStyle pass the index of a
// property.
bool TNodPropWSColor::SetValue(const TVODRecord& rec) { return PutColorValue(this, 0, rec, colour_); }

// ---- selects ------------------------------------------------------------------------

std::string_view TargetName(int choice) {
  static constexpr std::string_view kNames[] = {"", "_self", "_blank", "_parent", "_top"};
  // Choices outside 0..4 give the same empty name as choice 0, so the array is never read out of
  // bounds.
  return choice >= 0 && choice <= 4 ? kNames[choice] : std::string_view();
}

void WriteFontStyleSelect(THTMLBuffer& page, TNod* node) {
  // "---", then "Gras", "Italique", "Gras et italique" in the user's language.
  const std::array<std::string_view, 4> styles = {"---", GetLangText(101828), GetLangText(101840),
                                                  GetLangText(101858)};
  WriteNumberSelect(page, node, styles, 4);
}
void WriteAlignVSelect(THTMLBuffer& page, TNod* node) {
  WriteNumberSelect(page, node, kAlignV, 9);
}
void WriteAlignHSelect(THTMLBuffer& page, TNod* node) {
  WriteNumberSelect(page, node, kAlignH, 5);
}
void WriteEffectSelect(THTMLBuffer& page, TNod* node) {
  WriteNumberSelect(page, node, kEffects, 9);
}
void WritePositionSelect(THTMLBuffer& page, TNod* node, bool with_center) {
  // Without the centre only positions 0 to 4 are offered, and a stored 5 is shown as 4, "At the
  // Bottom".
  WriteNumberSelect(page, node, kPositions, with_center ? 6 : 5);
}

// The node's text is the full path of the chosen style, or empty for none. The folder is walked
// twice, because the select box itself is painted in the chosen style and its tag has to be
// written before the options.
void WriteStyleSelect(THTMLBuffer& page, TNod* node) {
  TNod* folder = g_styles_folder;
  if (node == nullptr || folder == nullptr) return;
  const std::string current = node->AsText();
  const TNodWebStyle* chosen = nullptr;
  TNod* c = nullptr;
  while (folder->NextChildOfClass(c, TNodWebStyle::StaticClass()))
    if (c->FullPath() == current) chosen = static_cast<TNodWebStyle*>(c);
  std::string css = chosen != nullptr ? page.StyleToCSS(chosen->Style(), false) : std::string();
  css += "width: 150px;";
  page.WriteMarkup("<select size=1 name=\"" + HtmlAttrEscapeRaw(node->FullPath()) + "\" style=\"" +
                   HtmlAttrEscapeRaw(css) + "\">");
  // The empty value stands for no style. If the stored path no longer matches a style, no option
  // is marked and the browser shows this first one.
  page.WriteMarkup(std::string("<option value=\"\"") + (current.empty() ? " selected" : "") + ">");
  page.WriteText("-" + std::string(GetLangText(kTextNo)) + "-");
  page.WriteMarkup("</option>");
  // Back to nil, which makes NextChildOfClass begin again at the first child.
  c = nullptr;
  while (folder->NextChildOfClass(c, TNodWebStyle::StaticClass())) {
    auto* s = static_cast<TNodWebStyle*>(c);
    page.WriteMarkup("<option ");
    const std::string scss = page.StyleToCSS(s->Style(), false);
    if (!scss.empty()) page.WriteMarkup("style=\"" + HtmlAttrEscapeRaw(scss) + "\" ");
    page.WriteMarkup("value=\"" + HtmlAttrEscapeRaw(s->FullPath()) + "\"" +
                     (s->FullPath() == current ? " selected" : "") + ">");
    page.WriteText(s->GetCaption());
    page.WriteMarkup("</option>");
  }
  page.WriteMarkup("</select>");
}

// ---- pages --------------------------------------------------------------------------

void WriteStylesWindowButton(THTMLBuffer& page, const TNod* style) {
  if (g_styles_folder == nullptr) return;
  // The folder's page reads STYLE back to decide which style its edit frame opens with.
  const std::string extra = style != nullptr ? QueryPair("STYLE", style->FullPath()) : "";
  page.WriteWindowButton(g_styles_folder, 0, 65, 800, 530, GetLangText(kTextStyles), "WFrameStyle",
                         extra);
}

// Serves three kinds of request by the argument. 1 writes the list of styles, 2 to 5 delete, move
// up, move down or copy the style named by ITEM and then write the list, and other values write a
// frameset with the list on the left and the edit page of the selected style on the right.
void TNodFolderWebStyle::HtmlPage(THTMLBuffer& page) {
  int32_t arg = page.Arg;
  TNod* selected = nullptr;
  if (arg >= 2 && arg <= 5) {
    TNod* item = page.QueryParamNod("ITEM", TNodWebStyle::StaticClass());
    // The item has to be a child of this very folder, because the right to change is checked for
    // this folder alone.
    if (item != nullptr && item->Parent() == this && MayActOnList(page, *this)) {
      switch (arg) {
        case 2: TNod::Free(item); break;
        case 3: item->MoveAmongSiblings(1); break;
        case 4: item->MoveAmongSiblings(2); break;
        case 5: item->Duplicate(UniqueTreeName("Style_", 0, false, TNodWebStyle::StaticClass())); break;
        default: break;
      }
    }
    // The list is shown whether or not the action was allowed. These links are followed inside the
    // list frame, where a frameset would nest the whole window in itself.
    arg = 1;
  } else {
    selected = page.QueryParamNod("STYLE", TNodWebStyle::StaticClass());
  }
  // Command 13 adds a style and selects it. It is handled before Clear, while the page still holds
  // the request.
  if (page.LastCommand() == 13 && page_access::MayPostChange(page, *this)) {
    if (TNod* added = AddChild(TNodWebStyle::StaticClass(), UniqueChildName("Style_"), true))
      selected = added;
  }
  // Falls back to the first style when none was named or the named one belongs to another folder.
  if (selected == nullptr || selected->Parent() != this)
    selected = FirstChildOfClass(TNodWebStyle::StaticClass());
  page.Clear();
  if (arg != 1) {
    page.WriteMarkup("<html><title>");
    page.WriteText(GetLangText(kTextStyles));
    page.WriteMarkup(
        "</title><frameset frameSpacing=\"1\" cols=\"*,380px\"><frame name=\"WStyleList\" src=\"" +
        HtmlAttrEscapeRaw(NodPathURL(page, this, 1)) +
        "\" scrolling=\"no\" marginwidth=\"0\" marginheight=\"0\"><frame name=\"WStyleEdite\" "
        "src=\"" +
        HtmlAttrEscapeRaw(NodPathURL(page, selected, 0)) +
        "\" scrolling=\"no\" marginwidth=\"0\" marginheight=\"0\"></frameset></html>");
    return;
  }
  page.SetCompact();
  // Counts the same class that the loop below walks, so that the pager and the rows agree.
  page.SetupPaging(CountChildrenOfClass(TNodWebStyle::StaticClass()), kStylesPerPage);
  page.BeginForm(GetLangText(kTextStyles), kIconWebStyle, false, true, ActionBit(kActionAdd), 1,
                 this);
  page.BeginFullHeightTable(24, 0, false, {});
  page.WriteMarkup("<TR><TD Valign=top>");
  // One entry for each cell of a row, in order: move links, icon, caption, node name, sample,
  // duplicate and delete.
  static const THTMLBuffer::TGridColumn kColumns[] = {{1, 2, 0}, {1, 2, 0}, {10, 1, 0},
                                                      {10, 1, 0}, {10, 1, 0}, {1, 2, 0},
                                                      {1, 2, 0}};
  page.BeginGridTable(kColumns, 7, false, 21, 20, 24);
  TNod* c = nullptr;
  while (NextChildOfClass(c, TNodWebStyle::StaticClass())) {
    // Asked for each style, also those on other pages, since the position in the list decides what
    // is shown.
    if (!page.ItemOnPage()) continue;
    auto* s = static_cast<TNodWebStyle*>(c);
    const std::string item = ListActionQuery(page, s);
    page.BeginRow(0, 0);
    page.WriteMarkup("<td>");
    // The second argument is the action that the switch above carries out on return: 3 and 4 move,
    // 5 copies and 2 deletes.
    page.WriteNodLink(this, 3, item, "", "", kFileMoveUp, 0);
    page.WriteNodLink(this, 4, item, "", "", kFileMoveDown, 0);
    page.WriteMarkup("</td><td>");
    // Opens the style in the right-hand frame; the target must stay the frame name written in the
    // frameset.
    page.WriteNodLink(s, 0, "", "", "WStyleEdite", s->IconID(), 0);
    page.WriteMarkup("</td>");
    page.WriteTextCell(s->GetCaption(), false);
    page.WriteTextCell(s->DisplayName(), false);
    page.WriteMarkup("<td");
    page.WriteStyleAttr(s->Style(), false);
    page.WriteMarkup(">Example</td>");
    page.WriteToolImageLinkCell(this, 5, "Duplicate", kFileDuplicate, item);
    page.WriteToolImageLinkCell(this, 2, "Delete: " + s->GetCaption(), kFileDelete, item);
    page.WriteMarkup("</tr>");
  }
  page.WritePagerRow();
  page.EndTable();
  page.WriteMarkup("</TD></TR>");
  page.EndFullHeightTable();
}

// Serves both the form and its post: posted values are stored first, so the page written
// afterwards already shows the new state. The inputs are built on the property nodes, and their
// indexes must match the property table.
void TNodWebStyle::HtmlPage(THTMLBuffer& page) {
  ApplyPostedProperties(*this, page);
  page.Clear();
  // The flag belongs to the page object, which outlives this call. It is set by this style's own
  // edit level while the form is written and put back at the end.
  const bool saved_can_edit = page.CanEdit;
  page.CanEdit = page.UserLevel >= EditLevel();
  page.SetCompact();
  page.LabelsRight = true;
  page.BeginForm(std::string(GetLangText(kTextStyle)) + " \"" + DisplayName() + "\"", IconID(),
                 false, true, ActionBit(kActionEnable), 0, this);
  page.BeginFullHeightTable(24, 0, false, {});
  page.WriteMarkup("<TR><TD Valign=top><table width=\"100%\"><col align=\"right\">");
  page.WriteNodValueRow("Legend", 40, "", false, "", "", "", this, true, false);
  page.WriteSectionRow("Colour");
  static constexpr std::string_view kColourLabels[] = {"Text", "Background", "Board", "Shadow"};
  // Each colour with the picker; the property reads and takes "#RRGGBB"
  // text, and what is posted is read back as a number (PutColorValue).
  for (int32_t n = 1; n <= 4; ++n)
    page.WriteColorPicker(n, kColourLabels[n - 1], true, true, kPickerMiddle, true);
  page.WriteSectionRow("Font");
  if (TNod* font = PropertyNode(5)) {
    // The script ties two elements together by this id: the text input, and the list of fonts
    // whose id is the same with "_" added. Picking a font copies its name into the input. Only the
    // input has a name and is posted, so a font that is not in the list can be typed as well.
    const std::string id = page.NewElementId();
    page.WriteMarkup("<tr><TD>");
    page.WriteText("Name");
    page.WriteMarkup("</TD><TD><input type=\"text\" id=\"" + id + "\" name=\"" +
                     HtmlAttrEscapeRaw(font->FullPath()) + "\" value=\"" +
                     HtmlAttrEscapeRaw(style_.FontName) + "\" size=20 " + InputStyleFor(page, 1) +
                     "> ");
    HtmlLibImage(page, kFileFontChoice);
    page.WriteMarkup(" <select id=\"" + id + "_\" size=1 style=\"background-color:#C0C0C0;\" "
                     "onchange=\"if(" + id + "_.value!=''){" + id + ".value=" + id +
                     "_.value;}\" ><option value=\"\" selected>---</option>");
    for (std::string_view f : kFontNames) {
      if (f.empty()) break;
      page.WriteMarkup("<option value=\"" + std::string(f) + "\">" + std::string(f) + "</option>");
    }
    page.WriteMarkup("</select></TD></tr>");
  }
  page.WritePropInputRow("Size (px)", 6, 5);
  // Writes one labelled select for property n. The writers do nothing for a nil node, so a missing
  // property leaves an empty row instead of failing.
  auto select_row = [&](std::string_view label, int32_t n, void (*writer)(THTMLBuffer&, TNod*)) {
    page.BeginLabelRow(label, 0);
    writer(page, PropertyNode(n));
    page.EndLabelRow();
  };
  select_row("Style", 7, &WriteFontStyleSelect);
  page.WriteSectionRow("Adjust");
  select_row("Vertical", 8, &WriteAlignVSelect);
  select_row("Horizontal", 9, &WriteAlignHSelect);
  page.WriteSectionRow("Filter");
  page.WritePropInputRow("Transparency (%)", 10, 5);
  page.WriteSectionRow("Effects");
  select_row("Alarm", 11, &WriteEffectSelect);
  select_row("Fault", 12, &WriteEffectSelect);
  select_row("Syncro.", 13, &WriteEffectSelect);
  page.WriteMarkup("</table></TD></TR>");
  page.EndFullHeightTable();
  page.CanEdit = saved_can_edit;
}
namespace {

void SelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node,
               void (*writer)(THTMLBuffer&, TNod*)) {
  page.BeginLabelRow(GetLangText(label_id), 0);
  writer(page, node);
  page.EndLabelRow();
}

// The first node of a class named cls_name (or derived) above node: the
// synoptic folder and its frame actors belong to a higher layer.
bool IsOfClassNamed(const TNod* node, std::string_view cls_name) {
  // Climbs from the node's class through its parents and compares names, so a derived class
  // matches too. A nil node belongs to no class and gives false.
  for (const TNodClass* k = node != nullptr ? &node->Class() : nullptr; k != nullptr;
       k = k->Parent())
    if (k->Name() == cls_name) return true;
  return false;
}

}  // namespace

void WriteStyleSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node) {
  page.BeginLabelRow(GetLangText(label_id), 0);
  page.WriteMarkup("<table cellSpacing=0 cellPadding=0><tr><td>");
  WriteStyleSelect(page, node);
  page.WriteMarkup("</td><td>");
  // The select above needs only the stored path, but the button needs the node. Without a folder
  // or a matching style it stays nil, and the window opens without a preselected style.
  TNod* style = node != nullptr && g_styles_folder != nullptr
                    ? g_styles_folder->FindByPathOfClass(node->AsText(), TNodWebStyle::StaticClass())
                    : nullptr;
  WriteStylesWindowButton(page, style);
  page.WriteMarkup("</td></tr></table>");
  page.EndLabelRow();
}

void WriteFontStyleSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node) {
  SelectRow(page, label_id, node, &WriteFontStyleSelect);
}
void WriteAlignVSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node) {
  SelectRow(page, label_id, node, &WriteAlignVSelect);
}
void WriteAlignHSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node) {
  SelectRow(page, label_id, node, &WriteAlignHSelect);
}
void WriteEffectSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node) {
  SelectRow(page, label_id, node, &WriteEffectSelect);
}
void WritePositionSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node, bool with_center) {
  // Written out instead of using SelectRow, whose writer takes no third argument for with_center.
  page.BeginLabelRow(GetLangText(label_id), 0);
  WritePositionSelect(page, node, with_center);
  page.EndLabelRow();
}

void WriteTargetSelect(THTMLBuffer& page, TNod* node) {
  if (node == nullptr) return;
  // A combo input lets the user type a frame name that is not offered below.
  page.WriteNodComboInput(node, 20);
  static constexpr std::string_view kCaptions[] = {"---", "Current Frame", "New frame",
                                                   "Parent frame", "Main frame"};
  // Captions and target names are paired by position, so both lists need the same order.
  for (int i = 0; i <= 4; ++i) page.WriteOption(TargetName(i), kCaptions[i], "", false);
  TNod* syn = nullptr;
  // Starts at the parent and stops at the nearest synoptic folder; without one only the five fixed
  // targets are offered.
  for (TNod* a = node->Parent(); a != nullptr && syn == nullptr; a = a->Parent())
    if (IsOfClassNamed(a, "TNodFolderSynoptique")) syn = a;
  if (syn != nullptr) {
    // The walk is bounded by syn, so frames of other synoptics are not offered.
    for (TNod* n = syn->NextInTree(syn, false); n != nullptr; n = n->NextInTree(syn, false)) {
      if (!IsOfClassNamed(n, "TNodWebActFrame")) continue;
      TNod* name_prop = n->PropertyNode(15);  // the actor's "Frame"
      const std::string frame = name_prop != nullptr ? name_prop->AsText() : std::string();
      // Unnamed frames cannot be targets, and the reserved names are already among the fixed
      // options.
      if (frame.empty() || frame == "_self" || frame == "_blank" || frame == "_parent" ||
          frame == "_top")
        continue;
      page.WriteOption(frame, frame, "", false);
    }
  }
  page.EndSelect();
}

void WriteTargetSelectRow(THTMLBuffer& page, uint32_t label_id, int32_t n, TNod* node) {
  // Takes the owner and a property index, unlike the other row writers, which get the property
  // itself. If the property is missing, no row is written at all.
  TNod* prop = node != nullptr ? node->PropertyNode(n) : nullptr;
  if (prop == nullptr) return;
  page.BeginLabelRow(GetLangText(label_id), 0);
  WriteTargetSelect(page, prop);
  page.EndLabelRow();
}

bool PutTargetName(int32_t index, const TVODRecord& rec, std::string& field, TNod* node) {
  if (node == nullptr) return false;
  TVODRecord text;
  // Turns a choice number into the target name that is stored: 2 becomes "_blank", while 0 or a
  // number such as 7 clears the field.
  MakeValueString(text, TargetName(ValueAsLong(rec)));
  return node->PutStringTrunc(index, text, field, 31);
}

void RegisterWebStyleClasses() { RegisterNodClass(TNodWebStyle::StaticClass()); }
