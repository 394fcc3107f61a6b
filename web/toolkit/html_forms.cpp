// Form controls of the page buffer: form pages, fieldsets and caption boxes,
// value rows, selects, text areas, inputs bound to nodes, check boxes with
// their hidden twin, pictures and buttons.
//
// These writers append to the buffer they are called on, which is the current
// page buffer (the free attribute writers of html_text.h write there too).
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "tree/values/links.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"
#include "web/toolkit/writer_common.h"

namespace {

// Built-in pictures.
constexpr uint32_t kPicCaptionLeft = 6974;
constexpr uint32_t kPicCaptionBack = 6865;
constexpr uint32_t kPicCaptionRight = 7180;
constexpr uint32_t kPicComboArrow = 42630;
constexpr uint32_t kPicSending = 24126;
constexpr uint32_t kPicButtonLeft = 42704;
constexpr uint32_t kPicButtonBack = 42836;
constexpr uint32_t kPicButtonRight = 43021;
constexpr uint32_t kPicImageButtonLeft = 43154;
constexpr uint32_t kPicImageButtonBack = 43291;
constexpr uint32_t kPicImageButtonRight = 43394;
using writer_common::kPicToggle;

using writer_common::kGifKind;
using writer_common::Num;
using writer_common::TextOf;

// A script inside a double-quoted event attribute: the scripts are trusted
// markup, but a double quote in one must not end the attribute.
std::string InQuotes(std::string_view script) {
  std::string out;
  out.reserve(script.size());
  // By runs between quotes: most scripts have none.
  for (size_t at = 0;;) {
    const size_t quote = script.find('"', at);
    // The last run has quote == npos, so the count is a huge number that substr cuts back to the
    // end of the text. For a("b") the runs are a( then b then ), joined by two &quot; entities,
    // which the browser turns back into quotes before it runs the script.
    out.append(script.substr(at, quote - at));
    if (quote == std::string_view::npos) break;
    out += "&quot;";
    at = quote + 1;
  }
  return out;
}

// An editor is offered only on an editable page and where its post is
// taken (the user's level, the served root).
bool NodeEditable(const THTMLBuffer& page, const TNod* node) {
  // A null node gives false before MaySet dereferences it, so callers may pass an unchecked
  // pointer. Writers in this page toolkit ask here before they name a control for a node, which
  // keeps a value the user may not set out of the editable form.
  return node && page.CanEdit && page_access::MaySet(page, *node);
}

// The confirm prefix and suffix around a click script.
std::string ConfirmOpen(std::string_view question) {
  // The opening brace is left for the caller to close after its script: WriteClickImage adds "}"
  // and WriteButtonTable adds "};". The text goes straight into a double-quoted event attribute
  // without passing through InQuotes, so it has to contain single quotes only around the question.
  return "if (confirm('" + JSQuoteEscape(question) + "')==true){";
}

}  // namespace

// ---- form pages -------------------------------------------------------------

void THTMLBuffer::BeginForm(std::string_view title, uint32_t picture, bool scroll_x, bool scroll,
                            uint64_t actions, int32_t arg, TNod* node) {
  // FormTitleBar is set before BeginFormPage so the flag is already right while the page is being
  // opened. It stays set afterwards, which is why each of the three openers assigns it instead of
  // relying on its earlier value.
  FormTitleBar = true;
  BeginFormPage(title, picture, scroll_x, scroll, 0, 18, actions, arg, node);
}

void THTMLBuffer::BeginFormVScroll(std::string_view title, uint32_t picture,
                                   uint32_t picture_title_id, uint64_t actions, int32_t arg,
                                   TNod* node) {
  FormTitleBar = true;
  // Scrolling is fixed to vertical: false goes where BeginForm passes scroll_x and true where it
  // passes scroll. The title id of the picture takes the place where the other openers pass 0, and
  // 18 stands where BeginPlainForm passes its body colour.
  BeginFormPage(title, picture, false, true, picture_title_id, 18, actions, arg, node);
}

void THTMLBuffer::BeginPlainForm(std::string_view title, TNod* node, bool scroll_x, bool scroll,
                                 uint8_t body_colour, int32_t arg) {
  FormTitleBar = false;
  // A plain form has no title bar, so the picture, its title id and the action set are all passed
  // as 0.
  BeginFormPage(title, 0, scroll_x, scroll, 0, body_colour, 0, arg, node);
}

// ---- fieldsets, boxes, divisions ------------------------------------------------

void THTMLBuffer::BeginFieldset(std::string_view caption, uint32_t picture) {
  WriteMarkup(Compact ? "<fieldset style=\"border:1px solid #8D8DB1;padding:2;\"><legend><b><i>"
                      : "<fieldset style=\"border:2px solid #8D8DB1;padding:4;\"><legend><b><i>");
  // The picture and caption sit inside the legend, within <b><i>, so both must be written before
  // that closing markup.
  if (picture != 0) WriteLibImage(picture);  // no picture, no empty <img>
  WriteText(caption);
  WriteMarkup("</i></b></legend>");
  // The depth is raised once the opening markup is complete and lets EndFieldset tell a matching
  // call from a surplus one. Fieldsets may nest.
  ++FieldsetDepth;
}

void THTMLBuffer::EndFieldset() {
  // A surplus call writes nothing, so callers can close unconditionally without producing a stray
  // end tag or wrapping the unsigned depth below zero.
  if (FieldsetDepth == 0) return;
  WriteMarkup("</fieldset>");
  --FieldsetDepth;
}

// Closes inner tables down to the outermost one, then the fieldset, and leaves that outermost
// table open for the caller. With TableDepth 3, EndTable runs twice and the depth stops at 1. The
// loop relies on EndTable lowering TableDepth; with no table open nothing is closed, not even a
// fieldset.
void THTMLBuffer::CloseTablesAndFieldset() {
  if (TableDepth == 0) return;
  while (TableDepth > 1) EndTable();
  EndFieldset();
}

// Opens a five-column table: a left edge, a picture cell, a caption spanning two columns and a
// right edge. The header row is written even without picture and caption, using blank cells, so
// that the column widths are set the same way for the rows below.
void THTMLBuffer::BeginCaptionBox(std::string_view caption, uint32_t picture) {
  WriteMarkup(
      "<table border=\"0\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" "
      "style=\"font-size:12px;font-weight:Bold;\">");
  if (picture != 0 || !caption.empty()) {
    // Fetched once because the same background address goes into both the picture cell and the
    // caption cell; the two must match for the bar to look continuous.
    const std::string back = LibFileURL(kPicCaptionBack);
    WriteMarkup("<tr><td align=\"right\" width=\"5\">");
    WriteLibImage(kPicCaptionLeft);
    WriteMarkup("</td><td width=\"10\" style=\"background-image:url(" + back + ");\">");
    if (picture != 0) WriteLibImage(picture);  // no picture, no empty <img>
    WriteMarkup(
        "</td><td height=\"18\" align=\"left\" colspan=\"2\" style=\"background-image:url(" +
        back + ");\">&nbsp;");
    WriteText(caption);
    WriteMarkup("</td><td width=\"5\">");
    WriteLibImage(kPicCaptionRight);
    WriteMarkup("</td></tr>");
  } else {
    WriteMarkup(
        "<tr><td align=\"right\" width=\"5\">&nbsp;</td><td width=\"20\">&nbsp;</td>"
        "<td height=\"18\" align=\"left\" colspan=\"2\">&nbsp;</td>"
        "<td width=\"5\">&nbsp;</td></tr>");
  }
  // The first content row is left open after its two lead cells, which sit under the left edge and
  // the picture. The cell for the content itself is not opened here, so the caller writes that
  // <td>.
  WriteMarkup("<tr><td></td><td></td>");
}

// Ends the current content cell and row and starts the next with the same two lead cells. Unlike
// BeginCaptionBox it also opens the content cell, so the caller goes on with the content directly.
void THTMLBuffer::NextCaptionBoxRow() { WriteMarkup("</td></tr><tr><td></td><td></td><td>"); }

// No </td> is written: HTML lets the end of a row close a cell that is still open, so this works
// whether or not the caller has closed the last one.
void THTMLBuffer::EndCaptionBox() { WriteMarkup("</tr></table>"); }

// Writes only the opening tag; the caller ends the division. Empty parts leave out their
// attribute. Id and class stand in double quotes but the scripts and the style in single quotes,
// so the escaping has to cover both kinds of quote.
void THTMLBuffer::WriteDivOpen(std::string_view id, std::string_view onclick,
                               std::string_view style, std::string_view cls,
                               std::string_view onmouseout, std::string_view onmouseover) {
  // Every part is escaped for its attribute: the browser decodes the
  // entities again, so scripts and styles keep their meaning.
  WriteMarkup("<div");
  if (!id.empty()) WriteMarkup(" id=\"" + HtmlAttrEscapeRaw(id) + "\"");
  if (!cls.empty()) WriteMarkup(" class=\"" + HtmlAttrEscapeRaw(cls) + "\"");
  if (!onmouseover.empty()) WriteMarkup(" onmouseover='" + HtmlAttrEscapeRaw(onmouseover) + "'");
  if (!onmouseout.empty()) WriteMarkup(" onmouseout='" + HtmlAttrEscapeRaw(onmouseout) + "'");
  if (!onclick.empty()) WriteMarkup(" onClick='" + HtmlAttrEscapeRaw(onclick) + "'");
  if (!style.empty()) WriteMarkup(" style='" + HtmlAttrEscapeRaw(style) + "'");
  WriteMarkup(">");
}

// ---- value rows ------------------------------------------------------------------

void THTMLBuffer::WriteItalicTextRow(std::string_view label, std::string_view text) {
  BeginLabelRow(label, 0);
  WriteMarkup("<i>");
  WriteText(text);
  WriteMarkup("</i>");
  EndLabelRow();
}

void THTMLBuffer::WriteNodValueRow(std::string_view label, int32_t size,
                                   std::string_view placeholder, bool disabled,
                                   std::string_view autocomplete, std::string_view extra_css,
                                   std::string_view unit, TNod* node, bool as_input,
                                   bool secret) {
  BeginLabelRow(label, 0);
  // CanEdit decides only whether an input is tried. WriteNodInput checks the right to set this
  // very node and falls back to text by itself, so a page that is editable in general can still
  // show a single row read-only.
  if (as_input && CanEdit) {
    WriteNodInput(size, secret, placeholder, disabled, autocomplete, extra_css, node);
  } else if (node) {
    // The read-only form. A secret is shown as one mark per byte of its value, so "abcd" gives
    // four marks and the text itself is not written. A null node leaves the cell empty, but the
    // row and the unit still appear.
    const std::string value = node->AsText();
    WriteMarkup("<i>");
    if (secret)
      WriteMarkup(std::string(value.size(), '\x95'));
    else
      WriteText(value);
    WriteMarkup("</i>");
  }
  if (!unit.empty()) {
    WriteMarkup("<i>");
    WriteText(" " + std::string(unit));
    WriteMarkup("</i>");
  }
  EndLabelRow();
}

void THTMLBuffer::WriteNodValueRowId(uint32_t label_id, int32_t size,
                                     std::string_view autocomplete, uint32_t placeholder_id,
                                     bool disabled, TNod* node, bool as_input, bool secret) {
  // The two empty arguments are the extra css and the unit, which this form does not offer.
  WriteNodValueRow(TextOf(label_id), size, TextOf(placeholder_id), disabled, autocomplete, {}, {},
                   node, as_input, secret);
}

void THTMLBuffer::WriteInputRow(std::string_view label, std::string_view name, bool password,
                                int32_t size, std::string_view value) {
  // The kind picks both the opening of the input and the matching style, so the same number has to
  // go to HtmlInputOpen and InputStyleFor.
  const int kind = password ? 1 : 0;
  BeginLabelRow(label, 0);
  HtmlInputOpen(*this, kind);
  HtmlNameAttr(*this, name);
  HtmlValueAttr(*this, value);
  HtmlSizeAttr(*this, size);
  HtmlStyleAttr(*this, InputStyleFor(*this, kind));
  WriteMarkup(">");
  EndLabelRow();
}

void THTMLBuffer::WriteNodCheckBoxRow(std::string_view label, bool enabled, TNod* node) {
  // Tested before the row is opened, so a missing node leaves no row with an empty cell.
  // WriteChoiceRow differs: it opens its row first, and a null node there gives a label with
  // nothing beside it.
  if (!node) return;
  BeginLabelRow(label, 0);
  WriteNodCheckBox(enabled, node);
  EndLabelRow();
}

void THTMLBuffer::WriteChoiceRow(std::string_view label, std::string_view choice, TNod* node,
                                 int32_t width) {
  BeginLabelRow(label, 0);
  WriteNodChoiceSelect(choice, width, node);
  EndLabelRow();
}

namespace {

// Stays null until SetHtmlLinkEditorWriter is called. Until then HtmlLinkEditor writes nothing, so
// pages still build without a link editor.
THtmlLinkEditorWriter g_link_editor = nullptr;

}  // namespace

// Keeps one writer: a later call replaces the earlier one, and passing null switches the link
// editor off.
void SetHtmlLinkEditorWriter(THtmlLinkEditorWriter writer) { g_link_editor = writer; }

void HtmlLinkEditor(THTMLBuffer& page, TNod* node, bool link_mode) {
  if (node && g_link_editor) g_link_editor(page, node, link_mode);
}

// Writes a label cell and the node's value. With explore_link and a node that has children, the
// label is replaced by a link to the node's own Explore page, showing its display name and icon;
// the label argument is then unused.
void THTMLBuffer::WriteNodRow(std::string_view label, TNod* node, bool explore_link) {
  if (!node) return;
  if (explore_link && node->FirstChild()) {
    WriteMarkup("<tr><td>");
    WriteLink(node->WebPath() + "?Explore", node->DisplayName(), {}, node->IconID(), 0, true, 0);
    // This hand-made row must leave the page where BeginLabelRow leaves it, inside an open value
    // cell, because both branches share WriteNodValue and EndLabelRow below.
    WriteMarkup("</td><td>");
  } else {
    BeginLabelRow(label, 0);
  }
  WriteNodValue(node, true, 0);
  EndLabelRow();
}

void THTMLBuffer::WriteNodRowId(uint32_t label_id, TNod* node, bool explore_link) {
  WriteNodRow(TextOf(label_id), node, explore_link);
}

// Looks up property n of the page's node. Without a page node, or when it has no such property,
// the whole row is left out, so a page can list properties that some nodes lack.
void THTMLBuffer::WritePropRow(std::string_view label, int32_t n) {
  if (!PageNode) return;
  if (TNod* prop = PageNode->PropertyNode(n)) WriteNodRow(label, prop, false);
}

void THTMLBuffer::WritePropRowId(uint32_t label_id, int32_t n) {
  WritePropRow(TextOf(label_id), n);
}

void THTMLBuffer::WriteNodValueAndLink(TNod* node, int32_t width) {
  if (!node) return;
  // The alias test comes first, as an alias is edited as a link itself and its children are not
  // looked at. After that, a link child puts the link editor beside the value, and a node with
  // neither gets its plain value.
  if (node->IsA(TNodAlias::StaticClass())) {
    HtmlLinkEditor(*this, node, false);
    return;
  }
  if (TNod* link = node->FirstChildOfClass(TNodLinkR::StaticClass())) {
    BeginPlainTable(0, {});
    WriteMarkup("<tr><td>");
    HtmlLinkEditor(*this, link, true);
    WriteMarkup("</td><td>");
    // While the link is on, its boolean is true and the value is passed as not editable. Only with
    // the link off and the right to set the node does the second argument become true.
    WriteNodValue(node, !link->AsBoolean() && NodeEditable(*this, node), width);
    WriteMarkup("</td></tr>");
    EndTable();
    return;
  }
  WriteNodValue(node, true, width);
}

void THTMLBuffer::WriteImageNote(uint32_t picture, std::string_view text) {
  WriteLibImage(picture);
  WriteMarkup("&nbsp;<font style=\"font-style:italic;font-size:12px;\">");
  WriteText(text);
  WriteMarkup("</font>");
}

// ---- selects -------------------------------------------------------------------------

void THTMLBuffer::BeginSelect(int32_t size, int32_t width, bool disabled,
                              std::string_view extra_css, bool submit_on_change,
                              std::string_view name) {
  // Leaves the select open: the caller adds the options and then calls EndSelect. A disabled
  // select is not posted by the browser, so its value does not come back with the form.
  WriteMarkup("<select");
  HtmlNameAttr(*this, name);
  HtmlSizeAttr(*this, size);
  if (submit_on_change) WriteMarkup(" onChange=\"this.form.submit()\"");
  if (disabled) WriteMarkup(" disabled=\"true\" ");
  // The three css parts are joined without separators, so extra_css must end with a semicolon. The
  // order matters too: for the same property the later declaration wins, so the page's style and
  // the width override extra_css.
  WriteMarkup(" style=\"" +
              HtmlAttrEscapeRaw(std::string(extra_css) + StyleCss + CssWidthText(width)) +
              "\">");
}

void THTMLBuffer::WriteOptionColor(std::string_view value, std::string_view caption,
                                   std::string_view css, bool colour_as_background, int colour,
                                   bool selected) {
  WriteMarkup("<option");
  // Colour 0 means no colour, and without css either the style attribute is left out. The colour
  // is appended directly after css, so css needs its closing semicolon whenever a colour is given
  // as well.
  if (!css.empty() || colour != 0) {
    std::string style(css);
    if (colour != 0)
      style += (colour_as_background ? "background:" : "color:") + PaletteColorText(colour);
    WriteMarkup(" style=\"");
    WriteAttrValue(style);
    WriteMarkup("\"");
  }
  // The value comes back as posted: blanks stay blanks (a text's &nbsp;
  // would post as byte 0xA0 and change what is stored).
  WriteMarkup(" value=\"");
  WriteAttrValue(value);
  WriteMarkup(selected ? "\" selected>" : "\">");
  WriteText(caption);
  WriteMarkup("</option>\r");
}

void THTMLBuffer::WriteOption(std::string_view value, std::string_view caption,
                              std::string_view css, bool selected) {
  WriteOptionColor(value, caption, css, false, 0, selected);
}

void THTMLBuffer::EndSelect() { WriteMarkup("</select>"); }

namespace {

// Views into the choice text: a long list (time zones) makes no string per
// entry.
struct TChoiceEntry {
  // Both views point into the choice text handed to ForEachChoice, so an entry must not be kept
  // beyond the life of that text. A callback that needs the caption later has to copy it, as
  // WriteNodChoiceSelect does.
  std::string_view value;
  std::string_view caption;
  bool selected = false;
};

// Calls f for every entry of a choice text with a value, in order.
template <class F>
void ForEachChoice(std::string_view choice, F f) {
  // One pass over the text: long lists (time zones) are written per request.
  std::string_view rest = choice;
  // Fields are separated by bars. "a=One|#b=Two|c" gives a with caption One, then b with caption
  // Two and selected, then c with an empty caption. The flag is cleared on the field without a bar
  // after it, so the last field is still handled.
  for (bool more = true; more;) {
    const size_t bar = rest.find('|');
    more = bar != std::string_view::npos;
    const std::string_view field = rest.substr(0, bar);
    if (more) rest.remove_prefix(bar + 1);
    // An empty field ends the whole list instead of being skipped: "a=One||b=Two" yields only a. A
    // trailing bar is therefore harmless, and an empty choice text gives no entries.
    if (field.empty()) break;
    TChoiceEntry e;
    // Only the first equals sign splits, so "a=b=c" has the value a and the caption "b=c".
    const size_t eq = field.find('=');
    e.value = field.substr(0, eq);
    if (eq != std::string_view::npos) e.caption = field.substr(eq + 1);
    // A leading # marks the selected entry and is not part of the value. It is removed before the
    // test for an empty value, so "#=None" is skipped, just like "=None". Several entries may
    // carry the mark; the callback sees each as selected.
    if (!e.value.empty() && e.value[0] == '#') {
      e.selected = true;
      e.value.remove_prefix(1);
    }
    if (!e.value.empty()) f(e);
  }
}

}  // namespace

namespace {

// The last choice lists written, each with everything its markup is made
// from (the choice text, width, field name and the page's input style): the
// same inputs give the same bytes, so a hit copies them. Pages write the
// same long lists (time zones, languages) on every request.
struct TChoiceMarkup {
  // The first three strings and the width are the key, and markup is the stored result. Anything
  // else that comes to influence BeginSelect or WriteOption must join the key, or a page would get
  // markup made for different settings.
  std::string choice, name, style, markup;
  int32_t width = 0;
};
constexpr size_t kChoiceMarkupKept = 4;

// Returns the matching entry with found set, or the slot to overwrite with found cleared. On a
// miss the caller must fill every field, because the returned slot still holds its previous list.
TChoiceMarkup* FindChoiceMarkup(std::string_view choice, int32_t width, std::string_view name,
                                std::string_view style, bool& found) {
  static TChoiceMarkup kept[kChoiceMarkupKept];
  // Slots are reused in turn, 0, 1, 2, 3 and then 0 again, regardless of how often one was hit. A
  // fifth different list therefore pushes out the first.
  static size_t next = 0;
  for (TChoiceMarkup& k : kept) {
    // The cheap width comparison goes first. The test for empty markup keeps a slot that was never
    // filled from matching: its empty strings and width 0 would otherwise equal a call with no
    // choices, name, style or width, and nothing would be written. A real result contains at least
    // the select tags.
    if (k.width == width && k.choice == choice && k.name == name && k.style == style &&
        !k.markup.empty()) {
      found = true;
      return &k;
    }
  }
  found = false;
  TChoiceMarkup* slot = &kept[next];
  next = (next + 1) % kChoiceMarkupKept;
  return slot;
}

}  // namespace

void THTMLBuffer::WriteChoiceSelect(std::string_view choice, int32_t width,
                                    std::string_view name) {
  bool found = false;
  TChoiceMarkup* kept = FindChoiceMarkup(choice, width, name, StyleCss, found);
  if (found) {
    WriteMarkup(kept->markup);
    return;
  }
  // Marks where this select begins in the page buffer. After EndSelect everything from here on is
  // exactly its markup, so nothing else may be written in between.
  const uint32_t start = Count();
  BeginSelect(1, width, false, {}, false, name);
  ForEachChoice(choice, [this](const TChoiceEntry& e) {
    WriteOption(e.value, e.caption, {}, e.selected);
  });
  EndSelect();
  // The key is stored together with the markup, and only once the select is complete. All five
  // fields have to be replaced, since the slot may have belonged to another list.
  kept->choice.assign(choice);
  kept->name.assign(name);
  kept->style.assign(StyleCss);
  kept->width = width;
  kept->markup.assign(View().substr(start));
}

void THTMLBuffer::WriteNodChoiceSelect(std::string_view choice, int32_t width, TNod* node) {
  if (!node) return;
  // The selected entry comes from the # mark in the choice text, not from the node's value. The
  // node supplies the field name for the post and the right to edit.
  if (NodeEditable(*this, node)) {
    WriteChoiceSelect(choice, width, node->FullPath());
    return;
  }
  // Without the right to edit, the caption of the chosen entry as text.
  std::string shown;
  ForEachChoice(choice, [&shown](const TChoiceEntry& e) {
    // Takes the first marked entry with a caption. If there is none, the node's own text is shown,
    // so a value outside the list still appears.
    if (e.selected && shown.empty()) shown = e.caption;
  });
  WriteLabel(shown.empty() ? node->AsText() : shown, false, true);
}

// Writes a text input with a select beside it that copies the picked entry into the input. The
// select is left open: the caller adds the options and calls EndSelect. It has no name, so the
// input alone carries the value in the post.
void THTMLBuffer::WriteNodComboInput(TNod* node, int32_t size) {
  if (!node) return;
  const bool editable = NodeEditable(*this, node);
  // The select's id is this id plus an underscore. The change script uses both ids as bare names,
  // so the two HtmlIdAttr calls and the script must keep to the same pattern.
  const std::string x = NewElementId();
  HtmlInputOpen(*this, 0);
  HtmlIdAttr(*this, x);
  // Without the right to edit, the input is read-only and not posted.
  if (editable)
    HtmlNameAttr(*this, node->FullPath());
  else
    WriteMarkup(" readonly");
  HtmlValueAttr(*this, node->AsText());
  HtmlSizeAttr(*this, size);
  HtmlStyleAttr(*this, InputStyleFor(*this, 0));
  WriteMarkup(">&nbsp;");
  HtmlLibImage(*this, kPicComboArrow);
  WriteMarkup("&nbsp;<select" + StyleAttr);
  HtmlIdAttr(*this, x + "_");
  HtmlSizeAttr(*this, 1);
  if (!editable) WriteMarkup(" disabled=\"true\"");
  // An option with an empty value leaves the input alone, so a blank first entry can serve as a
  // neutral choice that does not wipe typed text.
  WriteMarkup(" style=\"background-color:#C0C0C0;\" onchange=\"if(" + x + "_.value!=''){" + x +
              ".value=" + x + "_.value;}\">");
}

// ---- text areas ----------------------------------------------------------------------

// Text area contents are escaped for the element (a "</textarea>" in a value
// stays text); line breaks and blanks are kept as they are.

void THTMLBuffer::WriteReadOnlyTextArea(int32_t cols, int32_t rows, std::string_view text) {
  // The area has no name, so the browser never posts it; it only displays text.
  WriteMarkup("<textarea cols=\"" + Num(cols) + "\" rows=\"" + Num(rows) +
              "\"  maxlength=\"255\" style=\"background-color:transparent;overflow:hidden;\" "
              "readonly>");
  WriteMarkup(HtmlTextAreaEscape(text));
  WriteMarkup("</textarea>");
}

namespace {

// Returns the style attribute with its leading blank. For a read-only area the readonly attribute
// follows after the closing quote, so callers can add the result directly before the tag's ">".
std::string TextAreaStyle(bool editable, std::string_view overflow, bool blob) {
  const std::string o = HtmlAttrEscapeRaw(overflow);
  if (editable) return blob ? " style=\"overflow:" + o + "\"" : " style=\"overflow:" + o + ";\"";
  return " style=\"background-color:transparent;overflow:" + o + ";\" readonly";
}

}  // namespace

// The parameters take b before a, while HtmlFieldIdNameText gets a first. Both have the same type,
// so the compiler does not notice a swap, which would tie the area to another field.
void THTMLBuffer::WriteFieldTextArea(int32_t cols, int32_t rows, std::string_view overflow,
                                     bool editable, std::string_view text, uint16_t b, uint16_t a,
                                     int32_t maximum) {
  WriteMarkup("<textarea" + HtmlFieldIdNameText(a, b) + " cols=\"" + Num(cols) + "\" rows=\"" +
              Num(rows) + "\" maxlength=\"" + Num(maximum ? maximum : 255) + "\"" +
              TextAreaStyle(editable, overflow, false) + ">");
  WriteMarkup(HtmlTextAreaEscape(text));
  WriteMarkup("</textarea>");
}

void THTMLBuffer::WriteNodTextArea(int32_t cols, int32_t rows, std::string_view overflow,
                                   bool editable, TNod* node, int32_t maximum) {
  if (!node) return;
  WriteMarkup("<textarea");
  HtmlNameAttr(*this, node->FullPath());
  WriteMarkup(" cols=\"" + Num(cols) + "\" rows=\"" + Num(rows) + "\" maxlength=\"" +
              Num(maximum ? maximum : 255) + "\"" +
              TextAreaStyle(editable && NodeEditable(*this, node), overflow, false) + ">");
  WriteMarkup(HtmlTextAreaEscape(node->AsText()));
  WriteMarkup("</textarea>");
}

void THTMLBuffer::WriteNodBlobTextArea(int32_t cols, int32_t rows, std::string_view overflow,
                                       bool editable, TNod* node, int32_t maximum) {
  if (!node) return;
  WriteMarkup("<textarea");
  HtmlNameAttr(*this, node->FullPath());
  WriteMarkup(" cols=\"" + Num(cols) + "\" rows=\"" + Num(rows) + "\"");
  // Unlike the other text areas, a maximum of 0 here leaves out the limit altogether, as blob
  // contents may be long.
  if (maximum) WriteMarkup(" maxlength=\"" + Num(maximum) + "\"");
  WriteMarkup(TextAreaStyle(editable && NodeEditable(*this, node), overflow, true) + ">");
  // A node without a blob gives an empty area; the element is still completed.
  if (const TBuffer* blob = node->AsBLOB()) WriteMarkup(HtmlTextAreaEscape(blob->View()));
  WriteMarkup("</textarea>");
}

// ---- inputs ------------------------------------------------------------------------------

void THTMLBuffer::WriteNodInput(int32_t size, bool password, std::string_view placeholder,
                                bool disabled, std::string_view autocomplete,
                                std::string_view extra_css, TNod* node) {
  if (!node) return;
  const std::string value = node->AsText();
  // Without the right to edit there is no control at all, only a label. A secret becomes one mark
  // per byte there, so its text stays out of the page in this branch too.
  if (!NodeEditable(*this, node)) {
    WriteLabel(password ? std::string(value.size(), '\x95') : value, false, true);
    return;
  }
  const int kind = password ? 1 : 0;
  HtmlInputOpen(*this, kind);
  if (password) {
    // A secret never goes into the page: the editor starts empty and is named
    // (so posted) only once something is typed into it.
    HtmlAttrRaw(*this, "data-wname", node->FullPath());
    WriteMarkup(" oninput=\"this.name=this.getAttribute('data-wname');\"");
  } else {
    HtmlNameAttr(*this, node->FullPath());
    // The value comes back as posted: blanks stay blanks (a text's &nbsp;
    // would post as byte 0xA0 and change what is stored at every save).
    if (!value.empty()) {
      WriteMarkup(" value=\"");
      WriteAttrValue(value);
      WriteMarkup("\"");
    }
  }
  if (!autocomplete.empty())
    WriteMarkup(" autocomplete=\"" + HtmlAttrEscapeRaw(autocomplete) + "\" ");
  if (disabled) WriteMarkup("disabled=\"disabled\"");
  if (!placeholder.empty()) HtmlAttrRaw(*this, "placeholder", placeholder);
  // NextInputWidth overrides the size for a single input and is reset once used, so the next input
  // goes back to its own size argument.
  if (NextInputWidth != 0) {
    HtmlSizeAttr(*this, NextInputWidth);
    NextInputWidth = 0;
  } else {
    HtmlSizeAttr(*this, size);
  }
  // extra_css follows the standard input style, so for the same property it wins. This is the
  // reverse of BeginSelect, where the page's style comes last.
  const std::string css = InputStyleFor(*this, kind) + std::string(extra_css);
  if (!css.empty()) WriteMarkup(" style=\"" + HtmlAttrEscapeRaw(css) + "\"");
  WriteMarkup(">");
}

void THTMLBuffer::WriteLabelledInput(int32_t size, bool password, std::string_view value,
                                     std::string_view name, std::string_view text, bool read_only) {
  const int kind = password ? 1 : 0;
  WriteText(text);
  HtmlInputOpen(*this, kind);
  HtmlNameAttr(*this, name);
  if (read_only) WriteMarkup(" readonly ");
  HtmlValueAttr(*this, value);
  HtmlSizeAttr(*this, size);
  HtmlStyleAttr(*this, InputStyleFor(*this, kind));
  WriteMarkup(">");
}

void THTMLBuffer::WriteBoolRadios(std::string_view name, std::string_view true_caption, bool value,
                                  std::string_view false_caption) {
  // The False button is written first although the true caption comes first in the parameters.
  // Both share one name, which makes them a group, and the two ticks are opposites, so exactly one
  // starts selected and the post always carries True or False.
  const struct {
    std::string_view value;
    bool ticked;
    std::string_view caption;
  } radios[] = {{"False", !value, false_caption}, {"True", value, true_caption}};
  for (const auto& r : radios) {
    HtmlInputOpen(*this, 2);
    HtmlNameAttr(*this, name);
    HtmlValueAttr(*this, r.value);
    HtmlChecked(*this, r.ticked);
    WriteMarkup(">");
    WriteText(r.caption);
  }
}

// Browsers post only ticked boxes, so an unticked one would send nothing. The enabled form
// therefore adds a hidden box of the same name, ticked in the opposite sense: the visible one
// posts "1", the hidden one "0", and one of them is always sent.
void THTMLBuffer::WriteCheckBox(std::string_view name, std::string_view caption, bool enabled,
                                bool ticked) {
  HtmlInputOpen(*this, 3);
  HtmlChecked(*this, ticked);
  std::string x;
  if (enabled) {
    x = NewElementId();
    HtmlIdAttr(*this, x);
    HtmlNameAttr(*this, name);
    HtmlValueAttr(*this, "1");
    // Each click flips the hidden twin, found under the visible box's id plus an underscore. As
    // the two start opposite, they stay opposite however often the box is clicked.
    WriteMarkup(" onclick=\"var el=document.getElementById('");
    WriteMarkup(x);
    WriteMarkup("_'); if(el){el.checked=!el.checked;}\"");
  } else {
    // A disabled box gets neither a name nor a twin, so the node is not touched by the post.
    WriteMarkup(" disabled");
  }
  WriteMarkup(">");
  if (enabled) {
    HtmlInputOpen(*this, 3);
    x += '_';
    HtmlIdAttr(*this, x);
    HtmlNameAttr(*this, name);
    HtmlChecked(*this, !ticked);
    HtmlValueAttr(*this, "0");
    WriteMarkup(" style=\"display:none;\">");
  }
  if (!caption.empty()) WriteLabel(caption, false, false);
}

void THTMLBuffer::WriteNodCheckBox(bool enabled, TNod* node) {
  if (!node) return;
  WriteCheckBox(node->FullPath(), {}, enabled && NodeEditable(*this, node), node->AsBoolean());
}

void THTMLBuffer::WriteNodImageToggle(bool enabled, TNod* node, uint32_t picture) {
  if (!node) return;
  const std::string x = NewElementId();
  WriteMarkup("\r<input type=\"image\"");
  // Picture 0 selects the standard toggle picture.
  HtmlAttr(*this, "src", LibFileURLOfKind(picture ? picture : kPicToggle, kGifKind));
  if (!(enabled && NodeEditable(*this, node))) {
    WriteMarkup(" style=\"opacity: 0.2;\">");
    return;
  }
  // The click ticks the hidden box written below, whose id is x, and submits the form, so the post
  // carries "1" under the node's path. That box starts unticked and stays out of the post when the
  // form is sent by another control.
  WriteMarkup(" onclick=\"" + x + ".checked=!" + x +
              ".checked;event.getTarget().getForm().submit();\">");
  HtmlInputOpen(*this, 3);
  HtmlIdAttr(*this, x);
  HtmlNameAttr(*this, node->FullPath());
  HtmlValueAttr(*this, "1");
  WriteMarkup(" style=\"display:none;\">");
}

void THTMLBuffer::WriteShadedSubmitInput(std::string_view name, std::string_view value,
                                         int32_t width, int kind_index) {
  static constexpr int kKinds[] = {4, 5, 6, 5};
  // The index is mapped to an input kind: 0 gives 4, 1 gives 5, 2 gives 6 and 3 gives 5 again. An
  // index outside 0 to 3 also gives 5, so the table is never read out of bounds.
  const int kind = kind_index >= 0 && kind_index <= 3 ? kKinds[kind_index] : 5;
  HtmlInputOpen(*this, kind);
  HtmlNameAttr(*this, name);
  HtmlValueAttr(*this, value);
  WriteMarkup(" style=\"" +
              HtmlAttrEscapeRaw(InputStyleFor(*this, kind) + "background-color:" +
                                PaletteColorText(22) + ";" + CssWidthText(width)) +
              "\">");
}

// ---- pictures ----------------------------------------------------------------------------

void THTMLBuffer::WriteImgTag(std::string_view url, int32_t width, int32_t border, int32_t height) {
  if (url.empty()) return;
  WriteMarkup("\r<img align=\"middle\"");
  HtmlAttr(*this, "Border", Num(border));
  HtmlAttr(*this, "src", url);
  WriteMarkup(HtmlWidthAttrText(width) + HtmlHeightAttrText(height) + ">");
}

void THTMLBuffer::WriteLibImage(uint32_t picture, std::string_view style) {
  BeginImageTag(picture);
  if (!style.empty()) WriteMarkup("style=\"" + HtmlAttrEscapeRaw(style) + "\" ");
  CloseTag();
}

void THTMLBuffer::WriteLibImageHint(uint32_t picture, std::string_view title) {
  BeginImageTag(picture);
  // On a small screen the hint is left out, even when a title was given.
  if (!title.empty() && !SmallScreen) HtmlAttr(*this, "title", title);
  CloseTag();
}

void THTMLBuffer::WriteLibImageHintId(uint32_t picture, uint32_t title_id) {
  WriteLibImageHint(picture, TextOf(title_id));
}

void THTMLBuffer::WriteImageUrl(std::string_view url) {
  BeginImageTagURL(url);
  CloseTag();
}

void THTMLBuffer::WriteActionImage(std::string_view script, int n, std::string_view extra_css,
                                   bool size20, bool enabled, std::string_view title,
                                   std::string_view url) {
  // The css is collected first and written once at the end, because the pointer, the dimming and
  // extra_css have to share one style attribute. extra_css comes last and so wins for the same
  // property.
  std::string style;
  // Three forms: disabled is a plain dimmed picture, a script makes a picture that runs it on
  // click, and no script makes an input named with the button key. A disabled picture ignores its
  // script, size and title.
  if (!enabled) {
    WriteMarkup("\r<img");
  } else if (!script.empty()) {
    style += "cursor:pointer;";
    WriteMarkup("\r<img onclick=\"" + InQuotes(script) + "\"");
  } else {
    HtmlInputOpen(*this, 7);
  }
  HtmlAttr(*this, "src", url);
  HtmlNameAttr(*this, ButtonKey(n));
  WriteMarkup(" align=\"middle\"");
  if (enabled) {
    if (size20) WriteMarkup(" width=\"20\" height=\"20\"");
    if (!title.empty()) HtmlAttr(*this, "title", title);
  } else {
    style += "opacity: 0.2;";
  }
  style += extra_css;
  HtmlStyleAttr(*this, style);
  WriteMarkup(">");
}

void THTMLBuffer::WriteActionLibImage(std::string_view script, int n, bool enabled,
                                      uint32_t title_id, uint32_t picture) {
  WriteActionImage(script, n, {}, true, enabled, TextOf(title_id), LibFileURL(picture));
}

void THTMLBuffer::WriteScriptImageInput(std::string_view script, int n, bool size20, bool enabled,
                                        std::string_view title, std::string_view url) {
  // The enabled form is an input even though it has a script, while WriteActionImage uses a plain
  // picture for scripts. The disabled form falls back to a dimmed picture that cannot be clicked.
  if (enabled) {
    HtmlInputOpen(*this, 7);
    WriteMarkup("onclick=\"" + InQuotes(script) + "\"");
  } else {
    WriteMarkup("\r<img");
  }
  HtmlAttr(*this, "src", url);
  HtmlNameAttr(*this, ButtonKey(n));
  WriteMarkup(" align=\"middle\"");
  if (enabled) {
    if (size20) WriteMarkup(" width=\"20\" height=\"20\"");
    if (!title.empty()) HtmlAttr(*this, "title", title);
  } else {
    HtmlStyleAttr(*this, "opacity: 0.2;");
  }
  WriteMarkup(">");
}

void THTMLBuffer::WritePositionedActionImage(std::string_view script, int n, int32_t height,
                                             int32_t width, int32_t top, int32_t left,
                                             std::string_view title, std::string_view url) {
  if (!script.empty())
    WriteMarkup("\r<img onclick=\"" + InQuotes(script) + "\"");
  else
    HtmlInputOpen(*this, 7);
  HtmlAttr(*this, "src", url);
  HtmlNameAttr(*this, ButtonKey(n));
  if (!title.empty()) HtmlAttr(*this, "title", title);
  WriteMarkup(" style=\"");
  if (!script.empty()) WriteMarkup("cursor:pointer;");
  // The position helper takes left, top, width, height, whereas this method receives height,
  // width, top, left. All are plain integers, so a mixed-up order would compile and misplace the
  // picture.
  HtmlPositionCss(*this, left, top, width, height, false);
  WriteMarkup("\">");
}

void THTMLBuffer::WritePositionedActionLibImage(std::string_view script, int n, int32_t height,
                                                int32_t width, int32_t top, int32_t left,
                                                uint32_t title_id, uint32_t picture) {
  WritePositionedActionImage(script, n, height, width, top, left, TextOf(title_id),
                             LibFileURL(picture));
}

void THTMLBuffer::WriteDragNodLink(std::string_view id, uint32_t picture, std::string_view value,
                                   std::string_view target, std::string_view extra, int32_t arg,
                                   const TNod* node, uint32_t title_id) {
  // Links cannot nest in HTML, so nothing is written while another link is open. The flag is
  // raised before the tag is written, and EndLink at the end finishes the link.
  if (LinkOpen || !node) return;
  LinkOpen = true;
  WriteMarkup("<a draggable=\"false\"");
  HtmlIdNameAttr(*this, id);
  if (!target.empty()) HtmlAttr(*this, "target", target);
  HtmlAttr(*this, "value", value);
  HtmlAttr(*this, "href", NodURL(node, arg, extra));
  WriteMarkup(HtmlDragDropAttrText() + ">");
  BeginImageTag(picture);
  // The id and value are repeated on the picture, so a script reads the same data whether the
  // event's element is the link or the picture inside it.
  HtmlIdNameAttr(*this, id);
  HtmlAttr(*this, "value", value);
  if (title_id != 0 && !SmallScreen) HtmlAttr(*this, "title", TextOf(title_id));
  WriteMarkup(HtmlDragDropAttrText());
  CloseTag();
  EndLink();
}

void THTMLBuffer::WriteDragImage(uint32_t picture, std::string_view value) {
  BeginImageTag(picture);
  HtmlAttr(*this, "value", value);
  WriteMarkup(HtmlDragDropAttrText());
  CloseTag();
}

void THTMLBuffer::WriteClickImage(uint32_t picture, std::string_view script, std::string_view title,
                                  std::string_view question) {
  if (picture == 0) return;
  BeginImageTag(picture);
  WriteMarkup("style=\"cursor:pointer;\"");
  if (!title.empty()) HtmlAttr(*this, "title", title);
  WriteMarkup(" OnClick=\"");
  // With a question the attribute reads "if (confirm('...')==true){script}"; without one it holds
  // just the script. The brace pair depends on both tests of question giving the same answer.
  if (!question.empty()) WriteMarkup(ConfirmOpen(question));
  WriteMarkup(InQuotes(script));
  if (!question.empty()) WriteMarkup("}");
  WriteMarkup("\">");
}

void THTMLBuffer::WriteConfirmSubmitImage(int n, uint32_t picture, std::string_view title,
                                          std::string_view question) {
  // The question is required here: without one, nothing is written at all. WriteClickImage, by
  // contrast, drops just the confirmation.
  if (picture == 0 || question.empty()) return;
  BeginImageTag(picture);
  WriteMarkup("style=\"cursor:pointer;\"");
  if (!title.empty()) HtmlAttr(*this, "title", title);
  // After the confirmation the script adds a hidden input named with the button key to the form
  // and submits it. The input has no value, so it is its name in the post that tells which button
  // was meant.
  WriteMarkup("\r OnClick=\"if (confirm('" + JSQuoteEscape(question) +
              "')==true)\r{var Ip=document.createElement('input')\r Ip.type='hidden';\r Ip.name='" +
              ButtonKey(n) +
              "';\r var Fm=this.getForm();\r Fm.appendChild(Ip);\r Fm.submit();\r}\r\">");
}

void THTMLBuffer::WriteConfirmSubmitImageId(int n, uint32_t picture, uint32_t title_id,
                                            uint32_t question_id) {
  WriteConfirmSubmitImage(n, picture, TextOf(title_id), TextOf(question_id));
}

// ---- buttons -------------------------------------------------------------------------------

namespace {

// The page-script function that hides the script buttons and marks the file
// inputs while a form is sent.
void AddHideAllBp(THTMLBuffer& page) {
  // One definition per page is enough: every copy is the same.
  if (const TBuffer* block = ScriptSlot(0);
      block && block->View().find("function HideAllBp()") != std::string_view::npos)
    return;
  // The function text is spread over three calls and the braces close only in the last one, so
  // they must stay together and in order. The opening words must also match the search text above,
  // or the test for an existing definition stops working. The 'WBP' mark is the one
  // WriteButtonTable puts on its tables.
  page.AddScriptBlockLine(
      "\rfunction HideAllBp()\r{\rvar x = document.getElementsByTagName('table');"
      "var y=document.getElementsByTagName('input')\rfor (var i=0;i<x.length;i++)\r{\r"
      "if (x[i].WClass == 'WBP')\rx[i].style.display = 'none';\r}");
  page.AddScriptBlockLine("for (var i=0;i<y.length;i++)\r{\rif (y[i].type == 'file'){\r");
  page.AddScriptBlockLine(
      "MyImg=document.createElement(\"img\");MyImg.src=\"" + LibFileURL(kPicSending) +
      "\";MyCell=document.createElement(\"TD\");MyCell.appendChild(MyImg);"
      "y[i].parentNode.parentNode.appendChild(MyCell);\r}}\rreturn true;}");
}

// Builds the start of a submit script: it creates a hidden input named with the button key, climbs
// from the button to the enclosing FORM and adds the input there. form_walk must declare Fm, which
// the loop and the mode script use. The button has to stand inside a form, as the climb has no
// other end.
std::string ButtonKeyInputScript(int n, std::string_view form_walk) {
  return "var Ip=document.createElement('input');Ip.type='hidden';Ip.name='" +
         THTMLBuffer::ButtonKey(n) + "';" + std::string(form_walk) +
         "while(Fm.tagName!='FORM')Fm=Fm.parentNode;Fm.appendChild(Ip);";
}

// Continues the script of ButtonKeyInputScript and uses its Fm and Ip. Modes 0 and 1 submit, 2
// resets, and 3 submits and closes the window; another mode adds nothing. The text button removes
// the hidden input after submitting, so a second click does not leave two of them.
std::string ButtonModeScript(int mode, bool image) {
  switch (mode) {
    case 0:
    case 1: return image ? "HideAllBp();Fm.submit();" : "HideAllBp();Fm.submit();Ip.remove();";
    case 2: return "reset();";
    case 3: return "HideAllBp();Fm.submit();WThisWinDoClose();";
    default: return {};
  }
}

// Adds the named hidden input to the first form of the document, not to the form around the
// button. The variable MyIn stays available to the rest of the script, which WriteFormButton uses
// to remove it.
std::string FormInputScript(std::string_view key) {
  return "var MyIn=document.createElement('input');MyIn.type='hidden';MyIn.name='" +
         std::string(key) + "';document.forms[0].appendChild(MyIn);";
}

}  // namespace

namespace {

// The pictures of a button's three cells.
struct TButtonPictures {
  uint32_t left, back, right;
};
constexpr TButtonPictures kTextButton = {kPicButtonLeft, kPicButtonBack, kPicButtonRight};
constexpr TButtonPictures kImageButton = {kPicImageButtonLeft, kPicImageButtonBack,
                                          kPicImageButtonRight};

// A script button: a one-row table whose click runs the script (after the
// question, when one is given), the middle cell filled by write_middle; in
// a button bar, inside a cell of its own (cell_open).
template <class F>
void WriteButtonTable(THTMLBuffer& page, std::string_view cell_open, std::string_view script,
                      std::string_view question, int32_t width, const TButtonPictures& pictures,
                      F&& write_middle) {
  // In a button bar each button brings its own cell. The flag is read again at the end to close
  // that cell, so write_middle must not open or close the bar.
  if (page.ButtonBarOpen) page.WriteMarkup(cell_open);
  // Width 0 means the default of 110, and anything else below 20 is raised to 20: 0 gives 110, 12
  // gives 20 and 200 stays 200.
  const int32_t w = width == 0 ? 110 : width < 20 ? 20 : width;
  page.WriteMarkup(
      "<TABLE WClass=\"WBP\" cellSpacing=\"0\" cellPadding=\"0\" border=\"0\" width=\"");
  page.WriteMarkup(Num(w));
  page.WriteMarkup("\"><TR OnClick=\"");
  if (!question.empty()) page.WriteMarkup(ConfirmOpen(question));
  page.WriteMarkup(InQuotes(script));
  if (!question.empty()) page.WriteMarkup("};");
  page.WriteMarkup("\" style=\"font-size:10px;cursor:pointer;\"><TD width=\"4\">");
  page.WriteLibImage(pictures.left);
  page.WriteMarkup("</td><TH style=\"white-space:nowrap;background-image:url(");
  page.WriteMarkup(LibFileURLOfKind(pictures.back, kGifKind));
  page.WriteMarkup(");\">");
  write_middle();
  page.WriteMarkup("</TH><TD width=\"4\">");
  page.WriteLibImage(pictures.right);
  page.WriteMarkup("</TD></TR></TABLE>");
  if (page.ButtonBarOpen) page.WriteMarkup("</TD>");
}

}  // namespace

void THTMLBuffer::WriteScriptButton(std::string_view script, std::string_view caption,
                                    std::string_view question, int32_t width) {
  WriteButtonTable(*this, "<TD align=\"center\">", script, question, width, kTextButton, [&] {
    // An empty caption is replaced by a blank, so the middle cell is still given some text.
    WriteText(caption.empty() ? std::string_view(" ") : caption);
  });
}

void THTMLBuffer::WriteScriptImageButton(std::string_view script, std::string_view caption,
                                         std::string_view question, uint32_t picture,
                                         int32_t width) {
  WriteButtonTable(*this, "<TD align=center>", script, question, width, kImageButton, [&] {
    WriteLibImage(picture);
    WriteMarkup("<span style=\"margin-left:3px; vertical-align:middle;\">");
    WriteText(caption.empty() ? std::string_view(" ") : caption);
    WriteMarkup("</span>");
  });
}

void THTMLBuffer::WriteSubmitButtonStr(int n, std::string_view caption, std::string_view question,
                                       int32_t width, int mode) {
  // The scripts for modes 0, 1 and 3 call HideAllBp, so its definition has to be on the page.
  // Repeated calls for further buttons add no second copy.
  AddHideAllBp(*this);
  WriteScriptButton(ButtonKeyInputScript(n, "var Fm=this.parentNode;") +
                        ButtonModeScript(mode, false),
                    caption, question, width);
}

void THTMLBuffer::WriteSubmitImageButtonStr(int n, std::string_view caption,
                                            std::string_view question, uint32_t picture,
                                            int32_t width, int mode) {
  AddHideAllBp(*this);
  WriteScriptImageButton(
      ButtonKeyInputScript(n, "var Fm=parentNode;") + ButtonModeScript(mode, true), caption,
      question, picture, width);
}

void THTMLBuffer::WriteSubmitButtonId(int n, uint32_t caption_id, int32_t width, int mode) {
  WriteSubmitButtonStr(n, TextOf(caption_id), {}, width, mode);
}

void THTMLBuffer::WriteSubmitButton(int n, uint32_t caption_id) {
  // The common case: a button 100 wide that submits, mode 1.
  WriteSubmitButtonId(n, caption_id, 100, 1);
}

void THTMLBuffer::WriteFormButton(int n, std::string_view caption) {
  // The hidden input is removed after the submit call, so it is not left in the form for a later
  // post. Width 0 gives the default button width of 110.
  WriteScriptButton(FormInputScript(ButtonKey(n)) +
                        " event.getTarget().getForm().submit();"
                        "document.forms[0].removeChild(MyIn);",
                    caption, {}, 0);
}

void THTMLBuffer::WriteFieldButton(uint16_t a, uint16_t b, int32_t width, int mode,
                                   std::string_view caption) {
  std::string script = FormInputScript(FieldKey(a, b));
  // Modes 0 and 1 submit and mode 2 resets; another mode just adds the hidden input. Unlike
  // WriteFormButton, the input is not removed afterwards.
  if (mode == 0 || mode == 1)
    script += "event.getTarget().getForm().submit();";
  else if (mode == 2)
    script += "reset();";
  WriteScriptButton(script, caption, {}, width);
}

std::string THTMLBuffer::WindowOpenScript(const TNod* node, int32_t arg, bool resizable,
                                          int32_t height, int32_t width, std::string_view name,
                                          std::string_view extra) const {
  // A null node gives an empty script, which callers can test for.
  if (!node) return {};
  std::string s = "window.open('" + JSEscapeUrl(NodURL(node, arg, extra)) + "','" +
                  JSEscape(name, false) + "'";
  // The feature text is written when at least one size is given. Width 400 and height 300, not
  // resizable, give 'width=400,height=300,resizable=no,top=300,left=400'. With both sizes 0 the
  // browser chooses the window and resizable has no effect.
  if (width != 0 || height != 0) {
    s += ",'";
    if (width != 0) s += "width=" + Num(width);
    if (width != 0 && height != 0) s += ",";
    if (height != 0) s += "height=" + Num(height);
    s += resizable ? ",resizable=yes,scrollbars=yes" : ",resizable=no";
    s += ",top=300,left=400'";
  }
  s += ").focus();";
  // The cut takes the end of the script, where the closing quotes and the focus call are, so
  // address, name and extra must together stay well within kShortTextMax.
  if (s.size() > kShortTextMax) s.resize(kShortTextMax);
  return s;
}

void THTMLBuffer::WriteWindowButton(const TNod* node, int32_t arg, int32_t button_width,
                                    int32_t height, int32_t width, std::string_view caption,
                                    std::string_view name, std::string_view extra) {
  // Checked here as well, since WindowOpenScript would return an empty script and leave a button
  // that does nothing.
  if (!node) return;
  WriteScriptButton(WindowOpenScript(node, arg, false, height, width, name, extra), caption, {},
                    button_width);
}

void THTMLBuffer::WriteImageButton(int n, uint32_t picture, bool enabled, uint32_t title_id) {
  // The enabled form is an image input named with the button key, so a click posts the form and
  // tells which button it was. The disabled form is a dimmed picture without a name and posts
  // nothing.
  if (enabled) {
    WriteMarkup("\r<input type=\"image\"");
    HtmlAttr(*this, "src", LibFileURLOfKind(picture, kGifKind));
    HtmlNameAttr(*this, ButtonKey(n));
    if (title_id != 0) HtmlAttr(*this, "title", TextOf(title_id));
    WriteMarkup(">");
  } else {
    WriteMarkup("<img");
    HtmlAttr(*this, "src", LibFileURLOfKind(picture, kGifKind));
    WriteMarkup(" style=\"opacity: 0.2;\">");
  }
}

void THTMLBuffer::BeginButtonBar() {
  // Bars do not nest: a second call inside an open bar is ignored, and the first EndButtonBar then
  // closes the one bar. While the flag is set, WriteButtonTable wraps its buttons in cells of the
  // bar's current row.
  if (ButtonBarOpen) return;
  ButtonBarOpen = true;
  WriteMarkup("<Table cellSpacing=\"2\" cellPadding=\"2\" border=\"0\" ><TR>");
}

void THTMLBuffer::NewButtonBarRow() {
  if (ButtonBarOpen) WriteMarkup("</TR><TR>");
}

void THTMLBuffer::EndButtonBar() {
  if (!ButtonBarOpen) return;
  // Clearing the flag makes later buttons stand on their own again, without a table cell around
  // them.
  ButtonBarOpen = false;
  WriteMarkup("</TR></Table>");
}
