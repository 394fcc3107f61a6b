// The pages of the TAVEL channel points: the rows a point adds to its
// resource's sections. Edits are property posts of the resource page,
// which asks the page toolkit's access check before any change.
#include <string>

#include "fieldbus/tavel/tavel_points.h"
#include "fieldbus/tavel/tavel_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kSectionRegulation = 38;

// A select of property n among its choices when the page edits, else the
// current choice's caption.
void ChoiceRow(TRessPage& page, TNod& owner, int32_t n, uint32_t label,
               std::initializer_list<std::pair<int32_t, uint32_t>> choices, int32_t current) {
  const std::string caption = Lang(label);
  page.Html.PageNode = &owner;
  if (!page.Editable()) {
    for (const auto& [value, text] : choices)
      if (value == current) page.Html.WriteTextRow(caption, Lang(text));
    return;
  }
  std::string list;
  for (const auto& [value, text] : choices) {
    if (!list.empty()) list += '|';
    if (value == current) list += '#';
    list += IntToText(value) + "=" + Lang(text);
  }
  page.Html.WritePropChoiceRow(caption, n, list, 0);
}

}  // namespace

void TNodRessTavelAVA::HtmlPageSection(TRessPage& page) {
  TNodRessXXX_AV::HtmlPageSection(page);
  if (page.Section() != kSectionRegulation || !page.Installer()) return;
  page.Html.BeginFormTable(300, 0);
  ChoiceRow(page, *this, kTavelAVAPropConvert, kTextTavelOutputSignal,
            {{0, kTextTavelSignalVolts}, {1, kTextTavelSignalMilliamps}}, convert_);
  page.Html.EndTable();
}
