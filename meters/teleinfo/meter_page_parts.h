// Page pieces the meter sites share: the confirmed "Select all" and
// "Unselect all" buttons, and the check-box grids whose every box is read
// with any post of the form.
#pragma once

#include <string>
#include <string_view>

#include "kernel/lib/dictionary.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace meter_pages {

// Button codes (at most kMaxButton) free of the resource and site pages'.
inline constexpr int kButtonSelectAll = 31;
inline constexpr int kButtonUnselectAll = 32;
inline constexpr int kButtonBoxes = 33;  // rides with every post of a check-box section
inline constexpr uint32_t kPictureSelectAll = 3001201;
inline constexpr uint32_t kPictureUnselectAll = 3033969;

// A button that posts its code once the user has confirmed.
inline void AddConfirmSubmitButton(THTMLBuffer& html, uint32_t picture, uint32_t hint, uint32_t question, int n) {
  html.AddTitleButton(picture, GetLangText(hint),
                      "if(confirm('" + JSQuoteEscape(Lang(question) + " ?") +
                          "')){var I=document.createElement('input');I.type='hidden';I.name='" +
                          THTMLBuffer::ButtonKey(n) + "';I.value='1';document.forms[0].appendChild(I);"
                          "document.forms[0].submit();}");
}

// The form's posts carry the check boxes' code: the boxes are read with any
// submission of the form.
inline void WriteBoxesCode(THTMLBuffer& html) {
  html.WriteMarkup("<input type=\"hidden\" name=\"" + THTMLBuffer::ButtonKey(kButtonBoxes) + "\" value=\"1\">");
}

// Each posted check box of the section: value "0" unticked, else ticked.
template <class F>
inline void ForEachPostedBox(THTMLBuffer& html, F f) {
  const uint32_t at = html.Position();
  html.Seek(0);
  std::string value;
  uint8_t command = 0;
  while (html.NextCommand(value, 255, command)) {
    if (command == kCmdFieldKey) f(int(html.FieldCodeA), value != "0");
  }
  html.Seek(at);
}

// The check-box grid of a site's variables: a title row, then rows of four
// 200-px columns, eight rows to a page; label(i) and ticked(i) give each
// variable's caption and whether its point exists.
template <class Label, class Ticked>
inline void WriteVariableGrid(THTMLBuffer& html, std::string_view title, int count, bool editable, Label label,
                              Ticked ticked) {
  constexpr int kColumns = 4;
  constexpr int kRowsPerPage = 8;
  html.SetCompact();
  const int rows = (count + kColumns - 1) / kColumns;
  html.SetupPaging(rows, kRowsPerPage);
  html.BeginFormTable(0, 0);
  html.WriteSectionRow(title);
  html.EndTable();
  html.WriteMarkup("<table style=\"table-layout:fixed;\">");
  for (int row = 0; row < rows; ++row) {
    if (!html.ItemOnPage()) continue;
    html.WriteMarkup("<tr>");
    for (int column = 0; column < kColumns; ++column) {
      html.WriteMarkup("<td style=\"width:200px;\">");
      const int index = row * kColumns + column;
      if (index < count) html.WriteCheckBox(FieldKey(uint16_t(index), 0), label(index), editable, ticked(index));
      html.WriteMarkup("</td>");
    }
    html.WriteMarkup("</tr>");
  }
  html.WriteMarkup("</table>");
  if (editable) WriteBoxesCode(html);
  html.WritePager();
}

}  // namespace meter_pages
