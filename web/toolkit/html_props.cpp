// Property rows, fields rows and the generic value writer (THTMLBuffer,
// section "property rows").
//
// Every row is a label row of a form table: bold label, then the value as
// text or, on a page whose user may edit (CanEdit), as an editor named by
// the edited node's full path. Labels and values are HTML-escaped.

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/picture_path.h"
#include "web/toolkit/writer_common.h"

namespace {

using writer_common::kPicToggle;
// Default picture for the hint beside a node frame, used when the caller passes picture 0.
constexpr uint32_t kPicFrame = 22008;

using writer_common::TextOfId;

const std::string kFieldSpacer = "&nbsp;&nbsp;&nbsp;&nbsp;";

// Hooks for editors that are supplied from outside. While one is null its caller copes in its own
// way: the path row keeps an empty value cell, the picker row falls back to WriteNodValue, and the
// picture path becomes a plain text input.
THtmlNodPathEditorWriter g_path_editor = nullptr;
THtmlNodPickerWriter g_picker = nullptr;
THtmlPicturePathWriter g_picture_path = nullptr;

}  // namespace

// Each setter replaces the earlier writer, and null brings back the behaviour without a hook.
void SetHtmlNodPathEditorWriter(THtmlNodPathEditorWriter writer) { g_path_editor = writer; }
void SetHtmlNodPickerWriter(THtmlNodPickerWriter writer) { g_picker = writer; }
void SetHtmlPicturePathWriter(THtmlPicturePathWriter writer) { g_picture_path = writer; }

void WriteHtmlPicturePath(THTMLBuffer& page, TNod* node, int32_t width) {
  // The node is tested before the hook is called, so a registered writer does not receive a null
  // node from here.
  if (node == nullptr) return;
  if (g_picture_path != nullptr) {
    g_picture_path(page, node, width);
    return;
  }
  // The CSS limit keeps a wide input from growing past its container.
  page.WriteNodInput(width, false, {}, false, {}, "max-width: 99%;", node);
}

// ---- value writer ---------------------------------------------------------------

void THTMLBuffer::WriteNodValue(TNod* node, bool edit, int32_t width) {
  if (node == nullptr) return;
  // Three conditions must hold together: the caller asks for editing, the page permits it and the
  // node can be set. A caller may therefore pass edit as true and still get plain text.
  const bool allowed = edit && CanEdit && (node->Flags() & kNodSettable) != 0;
  // The node gets the first chance and returns true when it has dealt with its value itself. It
  // receives the combined permission, not the caller's wish. The choices by type below apply to
  // nodes that return false.
  if (node->HtmlEditValue(*this, allowed)) return;
  const uint8_t type = node->Class().Descriptor().ValueType;
  // Tested before the permission, so binary values show a fixed word and get neither an editor nor
  // their content as text.
  if (type == kVtBLOB) {
    WriteMarkup("<i>BLOB</i>");
    return;
  }
  // Booleans also come before the read-only branch: both controls take the permission as an
  // argument, so a value that may not be changed still shows as a control and not as text.
  if (type == kVtBoolean) {
    if (node->Flags() & kNodReadable)
      WriteNodCheckBox(allowed, node);
    else
      WriteNodImageToggle(allowed, node, kPicToggle);
    return;
  }
  if (!allowed) {
    WriteLabel(node->AsText(), false, true);
    return;
  }
  switch (type) {
    // The input widths follow the value range: 3 for the smallest integer type, 5 for the next and
    // 10 for long and floating-point values, where the caller's width is not used.
    case kVtSmall: WriteNodInput(3, false, {}, false, {}, {}, node); break;
    case kVtShort: WriteNodInput(5, false, {}, false, {}, {}, node); break;
    case kVtLong:
    case kVtSingle:
    case kVtDouble: WriteNodInput(10, false, {}, false, {}, {}, node); break;
    case kVtString:
      // Strings are the one type that uses the caller's width, held to 0..255; a width of 400
      // becomes 255.
      WriteNodInput(std::clamp<int32_t>(width, 0, 255), false, {}, false, {}, {}, node);
      break;
    // Other types leave the cell empty when editing is allowed; when it is not, they were written
    // as text above.
    default: break;
  }
}

void THTMLBuffer::WriteNodValueCell(TNod* node, bool edit, int32_t width) {
  WriteMarkup("<td>");
  WriteNodValue(node, edit, width);
  WriteMarkup("</td>");
}

// ---- label rows -----------------------------------------------------------------

void THTMLBuffer::WriteTextRow(std::string_view label, std::string_view text) {
  // The pattern of the label rows: BeginLabelRow leaves the value cell open and EndLabelRow closes
  // cell and row, so each return between the two would leave the table broken. The methods below
  // test for a missing node before they begin.
  BeginLabelRow(label, 0);
  WriteLabel(text, false, true);
  EndLabelRow();
}

void THTMLBuffer::WriteTextRowId(uint32_t label_id, std::string_view text) {
  WriteTextRow(TextOfId(label_id), text);
}

void THTMLBuffer::WritePropTextRow(std::string_view label, int32_t n) {
  if (PageNode == nullptr) return;
  // A missing property gives a row with an empty value, whereas a page without a node gets no row
  // at all.
  const std::string text = PageNode->PropertyNode(n) ? PageNode->ChildText(n) : std::string();
  WriteTextRow(label, text);
}

void THTMLBuffer::WritePropTextRowId(uint32_t label_id, int32_t n) {
  WritePropTextRow(TextOfId(label_id), n);
}

void THTMLBuffer::WritePropInputRow(std::string_view label, int32_t n, int32_t width) {
  TNod* prop = PageNode ? PageNode->PropertyNode(n) : nullptr;
  // Here a missing property drops the whole row, unlike in WritePropTextRow, as a label without
  // its input would be of no use.
  if (prop == nullptr) return;
  BeginLabelRow(label, 0);
  WriteNodInput(width, false, {}, false, {}, {}, prop);
  EndLabelRow();
}

void THTMLBuffer::WritePropInputRowId(uint32_t label_id, int32_t n, int32_t width) {
  WritePropInputRow(TextOfId(label_id), n, width);
}

void THTMLBuffer::WritePropChoiceRow(std::string_view label, int32_t n, std::string_view choices,
                                     int32_t width) {
  // No choices means no row. A missing property, in contrast, keeps the row with its label and
  // leaves the value cell empty.
  if (choices.empty()) return;
  BeginLabelRow(label, 0);
  if (TNod* prop = PageNode ? PageNode->PropertyNode(n) : nullptr)
    WriteNodChoiceSelect(choices, width, prop);
  EndLabelRow();
}

void THTMLBuffer::WritePropToggleRowId(uint32_t label_id, int32_t n, uint32_t picture,
                                       bool enabled) {
  // The row is written even without the property, so the label stays in place. Picture 0 selects
  // the shared toggle picture.
  BeginLabelRow(TextOfId(label_id), 0);
  if (TNod* prop = PageNode ? PageNode->PropertyNode(n) : nullptr)
    WriteNodImageToggle(enabled, prop, picture == 0 ? kPicToggle : picture);
  EndLabelRow();
}

void THTMLBuffer::WritePropLinkedRowId(uint32_t label_id, int32_t n, int32_t width) {
  TNod* prop = PageNode ? PageNode->PropertyNode(n) : nullptr;
  if (prop == nullptr) return;
  // EndLabelRow closes one cell and the row in both cases, so the variant without a label has to
  // open the same two elements itself. The value then sits in the first column.
  if (label_id == 0)
    WriteMarkup("<tr><td>");
  else
    BeginLabelRow(GetLangText(label_id), 0);
  WriteNodValueAndLink(prop, width);
  EndLabelRow();
}

void THTMLBuffer::WritePickerPropRowId(uint32_t label_id, int32_t n, uint32_t picture,
                                       uint32_t flags, int32_t width) {
  TNod* prop = PageNode ? PageNode->PropertyNode(n) : nullptr;
  if (prop == nullptr) return;
  // The label is needed twice, for the row and as an argument to the picker.
  const std::string label(GetLangText(label_id));
  BeginLabelRow(label, 0);
  if (g_picker != nullptr) {
    g_picker(*this, prop, picture, flags, width, label);
  } else {
    // Passing true just asks for an editor; WriteNodValue still checks CanEdit and whether the
    // node can be set.
    WriteNodValue(prop, true, width);
  }
  EndLabelRow();
}

void THTMLBuffer::WritePathPropRowId(uint32_t label_id, int32_t n, int32_t width) {
  TNod* prop = PageNode ? PageNode->PropertyNode(n) : nullptr;
  if (prop == nullptr) return;
  BeginLabelRow(TextOfId(label_id), 0);
  // Without a registered editor the row shows its label beside an empty cell.
  if (g_path_editor != nullptr) g_path_editor(*this, prop, width);
  EndLabelRow();
}

void THTMLBuffer::WriteImageRow(std::string_view label, uint32_t picture) {
  BeginLabelRow(label, 0);
  WriteLibImage(picture, {});
  EndLabelRow();
}

void THTMLBuffer::WriteNodLinkRow(std::string_view label, const TNod* node, int32_t arg,
                                  uint32_t picture, std::string_view extra) {
  BeginLabelRow(label, 0);
  // No text is passed, so the picture alone is what the user can click.
  WriteNodLink(node, arg, extra, {}, {}, picture, 0);
  EndLabelRow();
}

void THTMLBuffer::WriteImageButtonRow(std::string_view label, int n, uint32_t picture,
                                      uint32_t title_id) {
  BeginLabelRow(label, 0);
  WriteImageButton(n, picture, true, title_id);
  EndLabelRow();
}

void THTMLBuffer::WriteButtonRow(std::string_view label, std::string_view caption, int32_t width,
                                 int n) {
  BeginLabelRow(label, 0);
  WriteSubmitButtonStr(n, caption, {}, width, 1);
  EndLabelRow();
}

void THTMLBuffer::WriteTwoButtonRow(std::string_view label, int32_t width, int n1,
                                    std::string_view caption1, int n2,
                                    std::string_view caption2) {
  BeginLabelRow(label, 0);
  // The inner table places the buttons side by side in the single value cell, and the shared width
  // makes them equally wide. It has to be closed before EndLabelRow ends the outer cell.
  WriteMarkup("<table><tr><td>");
  WriteSubmitButtonStr(n1, caption1, {}, width, 1);
  WriteMarkup("</td><td>");
  WriteSubmitButtonStr(n2, caption2, {}, width, 1);
  WriteMarkup("</td></tr></table>");
  EndLabelRow();
}

void THTMLBuffer::WriteThreeButtonRow(std::string_view label, int32_t width, int n1,
                                      std::string_view caption1, int n2,
                                      std::string_view caption2, int n3,
                                      std::string_view caption3) {
  BeginLabelRow(label, 0);
  WriteMarkup("<table><tr><td>");
  WriteSubmitButtonStr(n1, caption1, {}, width, 1);
  WriteMarkup("</td><td>");
  WriteSubmitButtonStr(n2, caption2, {}, width, 1);
  WriteMarkup("</td><td>");
  WriteSubmitButtonStr(n3, caption3, {}, width, 1);
  WriteMarkup("</td></tr></table>");
  EndLabelRow();
}

void THTMLBuffer::WriteFieldInputRowId(uint32_t label_id, uint16_t a, uint16_t b,
                                       std::string_view text, bool edit, int32_t width) {
  BeginLabelRow(TextOfId(label_id), 0);
  if (edit) {
    // The input is named by FieldKey(a, b); IsFieldKeyPosted called with the same two numbers
    // reads it back after the post.
    WriteLabelledInput(width, false, text, FieldKey(a, b), {}, false);
  } else {
    WriteMarkup("<i>");
    // Cut before escaping, so the limit counts the bytes of the text and not those of its
    // entities.
    WriteText(text.substr(0, 255));
    WriteMarkup("</i>");
  }
  EndLabelRow();
}

void THTMLBuffer::WriteFieldCheckBoxRowId(uint32_t label_id, uint16_t a, uint16_t b, bool ticked,
                                          bool enabled) {
  BeginLabelRow(TextOfId(label_id), 0);
  WriteCheckBox(FieldKey(a, b), {}, enabled, ticked);
  EndLabelRow();
}

// ---- other rows ---------------------------------------------------------------

void THTMLBuffer::WriteRuleRow() { WriteMarkup("<tr><td colspan=100><hr></td></tr>"); }

void THTMLBuffer::WriteSectionRow(std::string_view title) {
  // The rule takes the label column and the title the value column. WriteCaptionRow, in contrast,
  // lets its title span the table.
  WriteMarkup(
      "<tr><td><hr></td><td><nobr><Font style=\"font-size:12px; font-weight:bold; "
      "font-style:italic; color:#606060\">");
  WriteText(title.substr(0, 255));
  WriteMarkup("</Font></nobr></td></tr>");
}

void THTMLBuffer::WriteSectionRowId(uint32_t title_id) { WriteSectionRow(TextOfId(title_id)); }

// The title is escaped like every other row text.
void THTMLBuffer::WriteCaptionRow(std::string_view title) {
  WriteMarkup(
      "<tr><td colspan=\"100\"><nobr><font "
      "style=\"font-size:12px;font-weight:Bold;font-style:italic;color:#606060\">");
  WriteText(title.substr(0, 255));
  WriteMarkup("</font></nobr></td></tr>");
}

void THTMLBuffer::WriteNodFrame(const TNod* node, int32_t arg, int32_t width,
                                std::string_view title, uint32_t picture) {
  if (node == nullptr) return;
  BeginTable(0, 0, 0, {});
  WriteMarkup("<tr><td>");
  const std::string name = node->GetName().Str();
  HtmlIFrame(*this, name, name, NodPathURL(*this, node, arg), false, true, 0, 25, width);
  WriteMarkup("</td>");
  // The title decides whether the second cell exists. A picture passed without a title is not
  // shown, and a title without a picture gets the default one.
  if (!title.empty()) {
    WriteMarkup("<td>");
    WriteLibImageHint(picture == 0 ? kPicFrame : picture, title);
    WriteMarkup("</td>");
  }
  WriteMarkup("</tr>");
  EndTable();
}

void THTMLBuffer::WriteUploadForm(uint32_t label_id, const TNod* node, int32_t arg,
                                  std::string_view style, int32_t max_width, bool standalone,
                                  int button1, uint32_t caption1_id, int button2,
                                  uint32_t caption2_id) {
  // Standalone means that the form is a page of its own: the page is begun here, the answer is
  // aimed at the parent frame, and the form is closed at the end.
  if (standalone) BeginPage({}, 0, false, 3);
  std::string out = "<form method=\"post\" name=\"upform\"";
  if (!style.empty()) out += " style=\"" + HtmlAttrEscapeRaw(style) + "\"";
  out += " action=\"" + HtmlAttrEscapeRaw(NodURL(node, arg, {})) + "\"";
  // Browsers send the content of a file just with this encoding; with the default one the post
  // would carry the file's name alone.
  out += " enctype=\"multipart/form-data\"";
  // The form tag is still open at this point and gets more attributes until the ">" below. Nothing
  // that writes markup of its own may be placed in between.
  WriteMarkup(out);
  AddScriptBlockLine(
      "function HideAllBp(){var x=document.getElementsByTagName('table');"
      "for(var i=0;i<x.length;i++){if(x[i].getAttribute('WClass')=='WBP')"
      "x[i].style.display='none';}return true;}");
  // The handler hides the tables marked WBP while the upload runs and returns true, without which
  // the browser would not send the form.
  WriteMarkup(" onSubmit=\"return HideAllBp();\"");
  if (standalone) WriteMarkup(" target=\"_parent\"");
  WriteMarkup(">");
  // Has to come after the form tag is closed and before the form ends, since a browser posts the
  // inputs that belong to the form.
  WriteSessionTokenInput();
  WriteMarkup("<table border=\"0\" cellpadding=\"2\" cellspacing=\"0\">");
  if (label_id != 0)
    BeginLabelRow(GetLangText(label_id), 0);
  else
    WriteMarkup("<tr><td style=\"left:0;\">");
  std::string input = "<input type=\"file\" size=\"20\" name=\"UpLoad\" style=\"";
  if (max_width > 0) input += "max-width: " + IntToText(max_width) + "px;";
  WriteMarkup(input + "\"></td><td>");
  // The first button is part of each upload form and falls back to a default caption; the second
  // exists just when it has a caption.
  WriteSubmitButton(button1, caption1_id == 0 ? kTextRecord : caption1_id);
  if (caption2_id != 0) {
    WriteMarkup("</td><td>");
    WriteSubmitButton(button2, caption2_id);
  }
  WriteMarkup("</td></tr></table></td></tr>");
  if (standalone) WriteMarkup("</form>");
}

// ---- fields rows ---------------------------------------------------------------

namespace {

// Writes one field: its label part and its value part, wrapped in cells on
// an editable page, inline otherwise; then the spacer or the row's end.
template <class Label, class Value>
void WriteField(THTMLBuffer& page, bool last, Label label, Value value) {
  // CanEdit decides here, in BeginFieldsRow and in EndFieldsRow whether the row has an inner
  // table. It must not change between the three, or cells would be opened in one layout and closed
  // in the other.
  if (page.CanEdit) page.WriteMarkup("<td>");
  label();
  if (page.CanEdit) page.WriteMarkup("</td><td>");
  value();
  if (page.CanEdit) page.WriteMarkup("</td>");
  // The last field ends the row for the caller, so EndFieldsRow must not be called again after a
  // field written with last set.
  if (last)
    page.EndFieldsRow();
  else
    page.WriteMarkup(page.CanEdit ? "<td>" + kFieldSpacer + "</td>" : kFieldSpacer);
}

}  // namespace

void THTMLBuffer::BeginFieldsRow(std::string_view label, int valign) {
  BeginLabelRow(label, valign);
  // A page that cannot be edited runs its fields on as text in the value cell; an editable one
  // lines up its inputs in the inner table begun here.
  if (!CanEdit) return;
  BeginTable(0, 0, 0, {});
  WriteMarkup("<tr>");
}

void THTMLBuffer::BeginFieldsRowId(uint32_t label_id, int valign) {
  BeginFieldsRow(TextOfId(label_id), valign);
}

void THTMLBuffer::WritePropField(std::string_view label, int32_t n, bool edit, bool last) {
  TNod* prop = PageNode ? PageNode->PropertyNode(n) : nullptr;
  if (prop == nullptr) {
    // A missing property writes nothing, but the row still has to end if this was to be its last
    // field. Otherwise the inner table and the outer row would stay open.
    if (last) EndFieldsRow();
    return;
  }
  WriteField(
      *this, last,
      [&] {
        // Returning from here leaves an empty label cell on an editable page, so the number of
        // cells stays the same with or without a label.
        if (label.empty()) return;
        WriteLabel(label, true, false);
        WriteMarkup("&nbsp;");
      },
      [&] { WriteNodValue(prop, edit, 10); });
}

void THTMLBuffer::WritePropFieldId(uint32_t label_id, int32_t n, bool edit, bool last) {
  WritePropField(TextOfId(label_id), n, edit, last);
}

void THTMLBuffer::WriteInfoField(uint32_t label_id, std::string_view text, bool last) {
  WriteField(
      *this, last,
      [&] {
        if (label_id == 0) return;
        // The colon is added here and not in the other field writers, so the dictionary text
        // itself should come without one.
        WriteLabel(std::string(GetLangText(label_id)) + ":", true, false);
        WriteMarkup("&nbsp;");
      },
      [&] { WriteLabel(text, false, false); });
}

void THTMLBuffer::WriteImageField(uint32_t label_id, uint32_t picture, uint32_t title_id,
                                  uint32_t text_id, bool last) {
  WriteField(
      *this, last,
      [&] {
        if (label_id == 0) return;
        WriteLabel(GetLangText(label_id), true, false);
        WriteMarkup("&nbsp;");
      },
      [&] {
        WriteMarkup("<span style=\"vertical-align:middle;\">");
        WriteLibImageHintId(picture, title_id);
        WriteMarkup("</span>");
        if (text_id == 0) return;
        // A text after the picture gets its own cell: this closes the value cell that WriteField
        // opened and opens another, which WriteField then closes. On a page without editing a hard
        // space does that job.
        WriteMarkup(CanEdit ? "</td><td>" : "&nbsp;");
        WriteLabel(GetLangText(text_id), false, true);
      });
}

void THTMLBuffer::WriteScriptButtonField(std::string_view script, std::string_view caption,
                                         std::string_view question, uint32_t picture,
                                         int32_t width, bool last) {
  if (!CanEdit) {
    // Buttons are left out on a page without editing, yet the row must still be ended when this
    // field is the last.
    if (last) EndFieldsRow();
    return;
  }
  // The label part is empty, which still yields an empty cell before the button, so the cells line
  // up with those of labelled fields.
  WriteField(*this, last, [] {}, [&] {
    if (picture != 0)
      WriteScriptImageButton(script, caption, question, picture, width);
    else
      WriteScriptButton(script, caption, question, width);
  });
}

void THTMLBuffer::WriteSubmitButtonField(int n, std::string_view caption,
                                         std::string_view question, uint32_t picture,
                                         int32_t width, int mode, bool last) {
  if (!CanEdit) {
    // As with the script button: nothing to press without CanEdit, but the row is still ended.
    if (last) EndFieldsRow();
    return;
  }
  WriteField(*this, last, [] {}, [&] {
    if (picture != 0)
      WriteSubmitImageButtonStr(n, caption, question, picture, width, mode);
    else
      WriteSubmitButtonStr(n, caption, question, width, mode);
  });
}

void THTMLBuffer::EndFieldsRow() {
  if (CanEdit) {
    // Undoes BeginFieldsRow from the inside out: the inner row and table first, then the cell and
    // row that BeginLabelRow opened.
    WriteMarkup("</tr>");
    EndTable();
  }
  WriteMarkup("</td></tr>");
}

// ---- posted keys ---------------------------------------------------------------

// Reads the body without side effects: no field is applied here, and the
// read position is restored.
bool THTMLBuffer::IsPosted(std::string_view key, std::string& value, size_t max) {
  // Cleared first, so a key that is not found leaves an empty value and not one from an earlier
  // call.
  value.clear();
  // Returns before the read position is touched, so there is nothing to restore on this path.
  if (!PostValid || Count() == 0) return false;
  const uint32_t saved = Position();
  Seek(0);
  std::string name, v;
  bool found = false;
  // Names are read with a limit of 255 and values with the caller's max, so max has to fit the
  // longest value expected.
  while (NextPair(name, v, 255, max)) {
    const uint8_t code = CommandOfKey(name);
    // A browser posts an image button with .x and .y added to its name, so a recognised button is
    // compared under its plain ButtonKey form. Field keys are exempt: they share one command code,
    // and rewriting them would make different fields look alike.
    if (code >= 1 && code <= kMaxButton && code != kCmdFieldKey) name = ButtonKey(code);
    if (StrSameText(name, key)) {
      value = v;
      found = true;
      // The first match wins when a key was posted more than once.
      break;
    }
  }
  // Reached with and without a match, so a caller in the middle of reading the body can carry on
  // from where it was.
  Seek(saved);
  return found;
}

bool THTMLBuffer::IsFieldKeyPosted(uint16_t a, uint16_t b, std::string& value) {
  // The numbers must be those used when the field was written, for example by
  // WriteFieldInputRowId. The value is limited to 255.
  return IsPosted(FieldKey(a, b), value, 255);
}
