/*
 * Draws the field table as an HTML editor grid, one row per user field, with controls that depend
 * on the limits and rights given to the constructor. The constructor declares the columns and
 * WriteRow later writes the matching cells by hand, so the two must agree on order and conditions.
 * Both test the grid's own copy of the table, whose count decides which buttons appear. Nothing
 * here changes a field: a click on a picture runs the script from PostScript, which posts a
 * command to the editor section, while selecting a field is an ordinary link.
 */
#include "services/records/vca_fields_edit_grid.h"

#include <cstdint>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_base.h"
#include "services/codes/vum_editor.h"
#include "services/records/cell_align.h"
#include "services/records/records_texts.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint32_t kPicUp = 11574;
constexpr uint32_t kPicDown = 11650;
constexpr uint32_t kPicDuplicate = 15827;
constexpr uint32_t kPicDelete = 13896;
constexpr int32_t kSelectedColour = 0xC4D6F1;

}  // namespace

THMLGridVCAFieldsEdite::THMLGridVCAFieldsEdite(THTMLBuffer* page, TNodRess* owner,
                                               const TVCAFieldTable& table, int least, int most,
                                               int selected, bool series_wording, bool editable)
    : THMLGridVCAFields(page, owner, table),
      owner_(owner),
      least_(least),
      most_(most),
      selected_(selected),
      series_(series_wording),
      editable_(editable) {
  // WriteRow writes its cells in this same order. A column added, moved or made conditional here
  // needs the same change there, or cells slide under the wrong headings.
  AddColumn(-3, kAlignCenter, Lang(kTextVCAFieldId), false, false, kFieldId);
  if (editable_) AddColumn(-3, kAlignCenter, {}, false, false, 0);
  AddColumn(-3, kAlignCenter, {}, false, false, 0);
  AddColumn(-6, kAlignLeft, Lang(kTextVCAFieldName), false, false, kFieldName);
  AddColumn(-15, kAlignLeft, Lang(kTextVCAFieldCaption), false, false, kFieldCaption);
  AddColumn(-15, kAlignLeft, Lang(kTextVCAFieldUnit), false, false, 0);
  AddColumn(-6, kAlignLeft, Lang(kTextVCAFieldFormat), false, false, kFieldFormat);
  // With least 4, most 10 and Count 4, only the duplicate column appears; with Count 10, only the
  // delete column does.
  if (editable_ && table_.Count < most_) AddColumn(-3, kAlignCenter, {}, false, false, 0);
  if (editable_ && table_.Count > least_) AddColumn(-3, kAlignCenter, {}, false, false, 0);
}

// Changes go by POST with the session's token: a plain link could be
// followed by anyone who sees the page's address.
std::string THMLGridVCAFieldsEdite::PostScript(std::string_view key, int n) const {
  THTMLBuffer* page = Buffer();
  if (page == nullptr) return {};
  const std::string url = page->NodURL(owner_, kVCAEditorSection, {});
  // In the browser the script builds a hidden form with two inputs, the session token and the
  // command, and submits it. For key "UP" and n = 5 the second input is UP=5. The inserted texts
  // stand between single quotes, so they are escaped for JavaScript; a bare quote would end the
  // string early.
  return "var f=document.createElement('form');f.method='post';f.action='" + JSEscapeUrl(url) +
         "';var a=[['" + JSEscape(kSessionTokenKey, false) + "','" +
         JSEscape(page->SessionToken(), false) + "'],['" + JSEscape(key, false) + "','" +
         IntToText(n) +
         "']];for(var k=0;k<a.length;k++){var i=document.createElement('input');i.type='hidden';"
         "i.name=a[k][0];i.value=a[k][1];f.appendChild(i);}document.body.appendChild(f);"
         "f.submit();";
}

void THMLGridVCAFieldsEdite::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  const int n = FieldOf(row);
  if (page == nullptr || n == 0) return;
  const TVCAField& f = table_.Field(n);
  const bool selected = n == selected_;
  if (selected)
    WriteRowStartColor(kSelectedColour);
  else
    WriteRowStart();
  page->WriteAlignedTextCell(NumberText(n), kAlignCenter, false);
  if (editable_) {
    page->WriteMarkup("<td align=\"center\"><nobr>");
    // The first user field gets no up arrow, because the place above it belongs to a fixed field,
    // and the last field gets no down arrow.
    if (n > kVCAFixedFields + 1) page->WriteClickImage(kPicUp, PostScript("UP", n), {}, {});
    if (n < table_.Count) page->WriteClickImage(kPicDown, PostScript("DW", n), {}, {});
    page->WriteMarkup("</nobr></td>");
  }
  page->WriteMarkup("<td align=\"center\"><nobr>");
  // The selected row shows plain text, as a link would only select it again.
  if (selected) {
    page->WriteText(Lang(series_ ? kTextVCASeriesEditing : kTextVCADataEditing));
  } else {
    const std::string url =
        page->NodURL(owner_, kVCAEditorSection, QueryPairInt(kVCASelectedField, n));
    page->WriteMarkup("<a href=\"" + HtmlAttrEscapeRaw(url) + "\">");
    page->WriteText(Lang(series_ ? kTextVCAEditSeries : kTextVCAEditData));
    page->WriteMarkup("</a>");
  }
  page->WriteMarkup("</nobr></td>");
  page->WriteAlignedTextCell(f.Name, kAlignLeft, false);
  page->WriteAlignedTextCell(f.Caption, kAlignLeft, false);
  page->WriteMarkup("<td>");
  VumTagCell(*page, static_cast<int32_t>(f.Unit));
  page->WriteMarkup("</td>");
  page->WriteAlignedTextCell(std::string(KindName(f.Kind)), kAlignLeft, false);
  if (editable_ && table_.Count < most_) {
    page->WriteMarkup("<td align=\"center\">");
    page->WriteClickImage(kPicDuplicate, PostScript("DUPLIQUER", n), Lang(kTextVCADuplicate),
                          Lang(kTextVCADuplicate) + " " + f.Name + " ?");
    page->WriteMarkup("</td>");
  }
  if (editable_ && table_.Count > least_) {
    page->WriteMarkup("<td align=\"center\">");
    page->WriteClickImage(kPicDelete, PostScript("ANNULER", n), Lang(kTextVCADelete),
                          Lang(kTextVCADelete) + " " + f.Name + " ?");
    page->WriteMarkup("</td>");
  }
  page->WriteMarkup("</tr>");
}
