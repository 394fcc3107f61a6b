// The formula blocks' page: the title-bar button that opens the formula's
// editor, and the diagram that shows the formula, its present result and
// the block's outputs.
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "logic/blocks/fnct_formula.h"
#include "logic/blocks/fnct_markup.h"
#include "logic/formula/formula_prop.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

// The editor window of the formula: 800 x 300, not resizable.
constexpr int32_t kEditorWidth = 800;
constexpr int32_t kEditorHeight = 300;

// Serves both the formula's source and a text result, which may be longer than a table cell shows
// well; the area scrolls and cannot be edited.
void ReadOnlyArea(THTMLBuffer& page, std::string_view text) {
  Markup(page, "<textarea cols=\"60\" rows=\"5\" readonly>");
  page.WriteText(text);
  Markup(page, "</textarea>");
}

// The picture cell of the block: frame, stretched background, the block's
// box picture, background and frame again.
void BlockPicture(THTMLBuffer& page, const TFnctIconRecord& rec) {
  // Both background pictures take the full width of the 120-pixel cell and a fixed height of 20
  // pixels, which leaves the box picture centred between them.
  const std::string stretched = "width:100%;height:20px";
  Markup(page, "<td align=\"center\" style=\"width:120px\">");
  page.WriteLibImage(rec.FramePicture);
  Markup(page, "<br>");
  page.WriteLibImage(rec.BackgroundPicture, stretched);
  Markup(page, "<br>");
  page.WriteLibImage(rec.BoxPicture);
  Markup(page, "<br>");
  page.WriteLibImage(rec.BackgroundPicture, stretched);
  Markup(page, "<br>");
  page.WriteLibImage(rec.FramePicture);
  Markup(page, "</td>");
}

}  // namespace

void TNodFnctFormula::ExtraText(THTMLBuffer& page, std::array<bool, 32>& buttons) {
  // Switched off before the test for the formula, so the two buttons are gone even when there is
  // no formula to edit.
  buttons[kActionCancel] = false;
  buttons[kActionEnable] = false;
  TNodPropFormula* formula = Formula();
  if (formula == nullptr) return;
  std::string hint(GetLangText(kTextFnctEditFormula));
  hint += "...";
  std::string window = "WF";
  window += formula->GetName().View();
  // The script takes the height before the width: 300, then 800.
  page.AddTitleButton(formula->IconID(), hint,
                      page.WindowOpenScript(formula, kFormulaPageFrameset, false, kEditorHeight,
                                            kEditorWidth, window, {}));
}

// Draws from the stored formula text and the output pins and never evaluates: opening the page
// must not run a formula that may act. A user below level 3, or a page with a nonzero Arg, gets
// nothing at all.
void TNodFnctFormula::HtmlBlockDiagram(THTMLBuffer& page) {
  if (!UserLevelAtLeast(page, 3) || page.Arg != 0) return;
  TNodPropFormula* formula = Formula();
  const bool error = ChildBoolean(kPropError);
  Markup(page, "<table class=\"fnct-diagram fnct-formula\" style=\"height:100%\" "
               "cellspacing=\"0\" cellpadding=\"0\" border=\"0\">"
               "<tr><td colspan=\"3\" style=\"height:30px\"></td></tr>"
               "<tr><td style=\"width:30px\"></td><td align=\"center\" valign=\"top\">"
               "<div class=\"fnct-box\" style=\"width:650px;border:1px solid #FAD278;"
               "background:white\"><table><tr><td><b>");
  // On an error only this heading changes; the formula and the result on "Out" are still shown
  // below it.
  page.WriteText(GetLangText(error ? kTextFnctFormulaError : kTextFnctFormula));
  Markup(page, "</b></td></tr><tr><td>");
  // Without a formula this area is empty, and the switch below takes the "none" kind, which leaves
  // the result cell empty too.
  ReadOnlyArea(page, formula != nullptr ? formula->Formula() : std::string());
  Markup(page, "</td></tr><tr><td><b>");
  page.WriteText(GetLangText(kTextFnctResult));
  Markup(page, "</b></td></tr><tr><td class=\"fnct-result\">");
  // The result the last evaluation left on "Out".
  switch (formula != nullptr ? formula->ResultKind() : uint8_t(kFormulaResultNone)) {
    case kFormulaResultBoolean:
      page.WriteText(BoolToText(ChildBoolean(kPropOut)));
      break;
    case kFormulaResultNumber:
      page.WriteText(FloatToTextTrim(ChildDouble(kPropOut)));
      break;
    case kFormulaResultText:
      // Text gets the same scrolling area as the formula, while a Boolean or a number is written
      // straight into the cell.
      ReadOnlyArea(page, ChildText(kPropOut));
      break;
    default:
      break;
  }
  Markup(page, "</td></tr></table></div></td>");
  TFnctIconRecord rec;
  IconRecord(rec);
  // BlockPicture() writes a complete table cell of its own, so it must come after the box's cell
  // is closed and before the outputs' cell is opened.
  BlockPicture(page, rec);
  Markup(page, "<td class=\"fnct-outputs\" valign=\"top\"><table>");
  // Outputs are spread over two tables side by side, one pass for each. Both loops use the same
  // filter and the same sibling order, so that row n of either table belongs to the same output; a
  // change to one loop must be made in the other.
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (c->IsA(TNodPropIOOut::StaticClass())) HtmlOutputRow(page, c, false);
  }
  Markup(page, "</table></td><td class=\"fnct-values\" valign=\"top\"><table>");
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (c->IsA(TNodPropIOOut::StaticClass())) HtmlOutputRow(page, c, true);
  }
  Markup(page, "</table></td></tr><tr><td colspan=\"3\" style=\"height:100%\"></td></tr></table>");
}
