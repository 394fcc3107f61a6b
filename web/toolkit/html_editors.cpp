// Pop-up field editors (THTMLBuffer, section "pop-up field editors"): the
// seconds converter, the colour picker, the coefficient calculator and the
// calendar. Each writes an ordinary input and the call of its page script;
// the script writes the computed value into the input, which is posted
// with the form like any other.
//
// Texts that go into script strings inside event attributes are
// script-escaped (no quote, '<', '>' or '&' remains); names and values in
// attributes are attribute-escaped.

#include <algorithm>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/writer_common.h"

namespace {

// Library picture ids. kPicHelp is drawn next to the input; the other pictures are handed to the
// page scripts, as URLs or, for the calendar, as the bare number.
constexpr uint32_t kPicHelp = 17599;
constexpr uint32_t kPicEditorClose = 13444;
constexpr uint32_t kPicGraph = 26569;
constexpr uint32_t kPicColourClose = 43532;
// An index for PaletteColor, not a colour value.
constexpr int kContrastColour = 23;

enum : uint32_t {
  kTextSecondsHint = 41962,
  kTextSecondsTitle = 42114,
  kTextDayLetter = 1535,
  kTextHourLetter = 1526,
  kTextMinuteLetter = 1517,
  kTextSecondLetter = 1510,
  kTextChooseColour = 42642,
  kTextCoefficients = 42205,
};

using writer_common::kGifKind;
using writer_common::TextOfId;

// Looks the text up first and escapes it afterwards, for use between single quotes in a script
// call.
std::string JsText(uint32_t id) { return JSEscape(TextOfId(id), false); }
std::string GifURL(uint32_t id) { return LibFileURLOfKind(id, kGifKind); }

std::string_view PositionName(int position) {
  static constexpr std::string_view kNames[] = {"top", "middle", "bottom"};
  // Out-of-range positions are clamped: -1 gives "top" and 7 gives "bottom". The views point at
  // literals, so they stay valid after the return.
  return kNames[std::clamp(position, 0, 2)];
}

// A negative value means no colour and is not dark. Otherwise the three channels are added with
// equal weight: 0x606060 gives 3 * 96 = 288 and is dark, 0x808080 gives 384 and is not. A sum of
// exactly 357, as for 0x777777, is not dark.
bool IsDark(int32_t colour) {
  if (colour < 0) return false;
  return ((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF) < 357;
}

// Background of the colour and, on a dark one, the contrast text colour.
std::string ColourFieldCss(int32_t colour) {
  std::string css = ColorToCSS(colour, true);
  if (IsDark(colour)) css += ColorToCSS(int32_t(PaletteColor(kContrastColour)), false);
  return css;
}

}  // namespace

// ---- seconds ---------------------------------------------------------------------

void THTMLBuffer::WriteSecondsInput(std::string_view name, std::string_view value) {
  NeedScripts(kFeatureTimeToSec);
  WriteMarkup("<table cellspacing=\"0\" cellpadding=\"0\"><tr><td>");
  // The script call below passes this id without quotes, so it is evaluated as a variable:
  // browsers expose an element as a global under its id. The id must therefore remain a valid
  // script identifier.
  const std::string id = NewElementId() + "_";
  // Leaves the tag open. The attribute calls have to follow directly, and the '>' at the start of
  // the next markup closes it.
  HtmlInputOpen(*this, 0);
  HtmlIdAttr(*this, id);
  HtmlNameAttr(*this, name);
  HtmlValueAttr(*this, value);
  HtmlSizeAttr(*this, 8);
  HtmlStyleAttr(*this, InputStyleFor(*this, 0));
  WriteMarkup("></td><td>&nbsp;");
  BeginImageTag(kPicHelp);
  // Two kinds of escaping meet here: the title is attribute text, the onclick arguments are script
  // strings. The script receives its arguments by position, so the four unit letters must stay in
  // the order day, hour, minute, second.
  WriteMarkup(" title=\"" + HtmlAttrEscapeRaw(TextOfId(kTextSecondsHint)) +
              "\" style=\"cursor:pointer;position:relative;\" onclick=\"WFctTimeToSec(event, this," +
              id + ",'" + JSEscapeUrl(GifURL(kPicEditorClose)) + "','" + JsText(kTextSecondsTitle) +
              "','" + JsText(kTextDayLetter) + "','" + JsText(kTextHourLetter) + "','" + JsText(kTextMinuteLetter) +
              "','" + JsText(kTextSecondLetter) + "');\"></td></tr></table>");
}

// Writes the input regardless of CanEdit, unlike WritePropSecondsField. A missing page node or
// property gives no row.
void THTMLBuffer::WritePropSecondsRowId(uint32_t label_id, int32_t n) {
  TNod* prop = PageNode ? PageNode->PropertyNode(n) : nullptr;
  if (!prop) return;
  WriteSecondsRow(label_id, prop->FullPath(), prop->AsText());
}

// Writes a complete table row, so it belongs directly inside a table and not inside a row begun
// with BeginFieldsRow.
void THTMLBuffer::WriteSecondsRow(uint32_t label_id, std::string_view name,
                                  std::string_view value) {
  WriteMarkup(LabelsRight ? "<tr><td align=\"Right\">" : "<tr><td align=\"left\">");
  WriteLabel(TextOfId(label_id), true, false);
  WriteMarkup("</td><td>");
  WriteSecondsInput(name, value);
  WriteMarkup("</td></tr>");
}

void THTMLBuffer::WritePropSecondsField(uint32_t label_id, int32_t n, bool last) {
  TNod* prop = PageNode ? PageNode->PropertyNode(n) : nullptr;
  if (!prop) {
    // The row was opened before this field. If the last field has no property, the row must still
    // be ended here or it would stay open.
    if (last) EndFieldsRow();
    return;
  }
  // A field of a fields row: cells on an editable page, inline otherwise.
  if (CanEdit) WriteMarkup("<td>");
  // Label id 0 means no label. On an editable page its cell is written all the same, which keeps
  // the columns aligned.
  if (label_id != 0) {
    WriteLabel(TextOfId(label_id), true, false);
    WriteMarkup("&nbsp;");
  }
  if (CanEdit) {
    WriteMarkup("</td><td>");
    WriteSecondsInput(prop->FullPath(), prop->AsText());
    WriteMarkup("</td>");
  } else {
    WriteLabel(prop->AsText(), false, true);
  }
  // The four blanks separate this field from the next one, so the last field ends the row instead.
  if (last)
    EndFieldsRow();
  else
    WriteMarkup(CanEdit ? "<td>&nbsp;&nbsp;&nbsp;&nbsp;</td>" : "&nbsp;&nbsp;&nbsp;&nbsp;");
}

// ---- colours -----------------------------------------------------------------------

void THTMLBuffer::WriteColorPicker(int32_t n, std::string_view label, bool begin_row, bool last,
                                   int position, bool as_text) {
  // Requested before the property is looked up, so the feature bit is set even when nothing is
  // written.
  NeedScripts(kFeatureColorPicker);
  TNod* prop = PageNode ? PageNode->PropertyNode(n) : nullptr;
  // A missing property writes nothing, and with last set the row is not ended either.
  if (!prop) return;
  if (begin_row) {
    BeginFieldsRow(label, 0);
  } else {
    WriteMarkup("<td>");
    WriteLabel("   " + std::string(label) + " ", true, false);
    WriteMarkup("</td>");
  }
  // With as_text the stored text is shown as it is and parsed just for the background; text that
  // is no colour, such as "---", gives -1 and no background. Otherwise the number is the source
  // and the text is derived from it.
  const std::string value = as_text ? prop->AsText() : ColorToText(prop->AsLong());
  const int32_t colour = as_text ? ColorFromText(value, -1) : prop->AsLong();
  // The trailing underscore keeps this id apart from the plain PositionedElementId used by the
  // coefficient inputs: property 1 gives VID_1_ here and VID_1 there.
  const std::string id = PositionedElementId(n) + "_";
  WriteMarkup("<td>");
  HtmlInputOpen(*this, 0);
  HtmlIdAttr(*this, id);
  HtmlNameAttr(*this, prop->FullPath());
  HtmlSizeAttr(*this, 7);
  HtmlValueAttr(*this, value);
  // The field's colours come after the general input style. In CSS the later of two equal
  // declarations wins, so they take precedence.
  HtmlStyleAttr(*this, InputStyleFor(*this, 0) + ColourFieldCss(colour));
  WriteMarkup(">");
  WriteMarkup("</td><td>");
  BeginImageTag(kPicHelp);
  WriteMarkup(" title=\"" + HtmlAttrEscapeRaw(TextOfId(kTextChooseColour)) +
              "\" style=\"cursor:pointer;position:relative;\" onclick=\"WColorPicker(this," + id +
              ",'" + JsText(kTextChooseColour) + "','" + JSEscapeUrl(GifURL(kPicColourClose)) +
              "','" + std::string(PositionName(position)) + "');\">");
  WriteMarkup("</td>");
  if (last) {
    EndFieldsRow();
    WriteMarkup("</td>");
  }
}

void THTMLBuffer::WriteColorPickerId(int32_t n, uint32_t label_id, bool begin_row, bool last,
                                     int position, bool as_text) {
  WriteColorPicker(n, TextOfId(label_id), begin_row, last, position, as_text);
}

// Finds the node by its id instead of by property number and takes the colour from its text. It
// writes two bare cells, so label and table row are up to the caller.
void THTMLBuffer::WriteColorPickerCells(int32_t node_id, int position) {
  NeedScripts(kFeatureColorPicker);
  TNod* node = PageNode ? PageNode->FindByID(node_id) : nullptr;
  if (!node) return;
  const std::string value = node->AsText();
  const std::string id = PositionedElementId(node_id) + "_";
  WriteMarkup("<td>");
  HtmlInputOpen(*this, 0);
  HtmlIdAttr(*this, id);
  HtmlNameAttr(*this, node->FullPath());
  HtmlSizeAttr(*this, 7);
  HtmlValueAttr(*this, value);
  HtmlStyleAttr(*this, ColourFieldCss(ColorFromText(value, -1)));
  WriteMarkup("></td><td>");
  BeginImageTag(kPicHelp);
  WriteMarkup(" title=\"" + HtmlAttrEscapeRaw(TextOfId(kTextChooseColour)) +
              "\" style=\"cursor:pointer;position:relative;\" onclick=\"WColorPicker(this," + id +
              ",'" + JsText(kTextChooseColour) + "','" + JSEscapeUrl(GifURL(kPicColourClose)) +
              "','" + std::string(PositionName(position)) + "');\"></td>");
}

// ---- coefficients -------------------------------------------------------------------

void THTMLBuffer::WriteCoefficientsRow(int32_t a, int32_t b, int32_t x, int mode, int position) {
  NeedScripts(kFeatureFnctAff);
  TNod* pa = PageNode ? PageNode->PropertyNode(a) : nullptr;
  TNod* pb = PageNode ? PageNode->PropertyNode(b) : nullptr;
  TNod* px = PageNode ? PageNode->PropertyNode(x) : nullptr;
  // Leaves before the row is begun, so one missing property cannot produce half a row.
  if (!pa || !pb || !px) return;
  const std::string id_a = PositionedElementId(a);
  const std::string id_b = PositionedElementId(b);
  const std::string id_x = PositionedElementId(x);
  auto input = [&](const std::string& id, TNod* prop) {
    HtmlInputOpen(*this, 0);
    HtmlIdAttr(*this, id);
    HtmlNameAttr(*this, prop->FullPath());
    HtmlValueAttr(*this, prop->AsText());
    HtmlSizeAttr(*this, 10);
    HtmlStyleAttr(*this, InputStyleFor(*this, 0));
    WriteMarkup(">");
  };
  // The row's label text already names the first coefficient, so only B gets a label of its own
  // below.
  BeginFieldsRowId(kTextCoefficients, 0);
  WriteMarkup("<td>");
  input(id_a, pa);
  WriteMarkup("</td><td>");
  WriteLabel("   B ", true, false);
  WriteMarkup("</td><td>");
  input(id_b, pb);
  // The third property has no visible field. Its hidden input lets the script reach the value by
  // id and posts it with the form.
  WriteMarkup("<input type=hidden id=" + id_x + " name=\"" + HtmlAttrEscapeRaw(px->FullPath()) +
              "\" value=\"" + HtmlAttrEscapeRaw(px->AsText()) + "\">");
  WriteMarkup("</td><td>");
  BeginImageTag(kPicHelp);
  // The ids are passed in the order x, a, b, quoted this time, so the script gets strings and not
  // elements. The mode is reduced to 0 or 1: a mode of 5 is passed as 1.
  WriteMarkup(" title=\"" + HtmlAttrEscapeRaw(TextOfId(kTextCoefficientsHint)) +
              "\" style=\"cursor:pointer;\" onclick=\"WFnctAff(this,'" + id_x + "','" + id_a +
              "','" + id_b + "','" + JSEscapeUrl(GifURL(kPicGraph)) + "','" +
              JSEscapeUrl(GifURL(kPicEditorClose)) + "'," + (mode != 0 ? "1" : "0") + ",'" +
              JsText(kTextCoefficientsTitle) + "','" + std::string(PositionName(position)) +
              "');\">");
  WriteMarkup("</td>");
  EndFieldsRow();
}

// ---- dates ---------------------------------------------------------------------------

void THTMLBuffer::WriteDateInput(std::string_view name, int32_t time, bool empty_when_0,
                                 bool with_time) {
  NeedScripts(kFeatureCalendar);
  // Zero is itself a valid time and prints as 01/01/2000, so the caller has to ask for it to be
  // shown as empty.
  const std::string value =
      empty_when_0 && time == 0 ? std::string() : FormatSecs(time, with_time ? 2 : 4);
  // The calendar script gets the close picture as a number and not as a URL, unlike the other
  // editors. The input is wider when the time of day is shown: 17 against 9.
  WriteMarkup(std::string("<Div><input type=\"text\" size=\"") + (with_time ? "17" : "9") +
              "\" name=\"" + HtmlAttrEscapeRaw(name) + "\" value=\"" + HtmlAttrEscapeRaw(value) +
              "\" onfocus=\"WCalendar(this," + IntToText(kPicEditorClose) +
              ");\" onchange=\"WCalendarDoClose();\"></Div>");
}
