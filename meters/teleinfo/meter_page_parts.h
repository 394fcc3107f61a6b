// Page pieces the meter sites share: the confirmed "Select all" and
// "Unselect all" buttons, and the check-box grids whose every box is read
// with any post of the form.
#pragma once

#include <string>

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

}  // namespace meter_pages
