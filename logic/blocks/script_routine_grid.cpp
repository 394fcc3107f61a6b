/*
 * Lists the routines of the LIB folder as table rows, with a click to open each one and, if asked
 * for, a click to delete it. The constructor fixes the columns, Fill hands the routine nodes to
 * the base grid as rows, and WriteRow turns one such row into cells. Deleting is not done here:
 * the click posts the page's form to a URL that names the routine.
 */
#include "logic/blocks/script_routine_grid.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "logic/blocks/script_node.h"
#include "logic/blocks/script_node_texts.h"
#include "tree/system/process_node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int32_t kArgRoutineList = 8;

}  // namespace

THTMLGridScriptRoutine::THTMLGridScriptRoutine(THTMLBuffer* page, TNodScript* shown,
                                               bool with_delete)
    : THTMLGrid(page, shown, nullptr, 0, true, 0, 0), shown_(shown), with_delete_(with_delete) {
  // WriteRow writes its cells by hand in this order: picture, caption, library, last result,
  // count, an empty cell and, with with_delete_, the delete cell. A column added or moved here
  // needs the same change there.
  AddColumn(-1, 2, {}, false, false, 100);
  AddColumn(-20, 0, Lang(kTextLabel), false, false, 1);
  AddColumn(-20, 0, Lang(kTextFamily), false, false, 2);
  AddColumn(-20, 0, Lang(kTextLastResult), false, false, 3);
  AddColumn(-10, 3, Lang(kTextExecutionsCount), false, false, 4);
  AddColumn(-1, 2, {}, false, false, 101);
  if (with_delete_) AddColumn(-1, 2, {}, false, false, 102);
}

void THTMLGridScriptRoutine::Fill() {
  TNodProcess* process = ProcessNode();
  TNod* lib = process != nullptr ? process->Library() : nullptr;
  for (TNod* c = lib != nullptr ? lib->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
    if (auto* r = NodCast<TNodScriptRoutine>(c)) AddRow(r);
  }
}

void THTMLGridScriptRoutine::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  // Fill adds nothing but TNodScriptRoutine pointers, which is what makes this cast valid.
  auto* r = static_cast<TNodScriptRoutine*>(row);
  THTMLBuffer* page = Buffer();
  if (r == nullptr || page == nullptr) return;
  WriteRowStart();
  // The icon opens the routine's editor in a window of its own.
  const std::string open =
      "window.open('" + JSEscapeUrl(AddSessionPrefix(*page, NodPathURL(*page, r, 0))) + "','WF" +
      JSEscape(r->GetName().View(), false) + "','width=1000,height=700,resizable=yes').focus();";
  page->WriteMarkup("<td align=\"center\" style=\"cursor:pointer;\" onclick=\"" +
                    HtmlAttrEscapeRaw(open) + "\">");
  page->WriteLibImage(kIconScriptRoutine);
  page->WriteMarkup("</td><td>");
  page->WriteText(r->GetCaption());
  page->WriteMarkup("</td><td>");
  page->WriteText(r->Library());
  page->WriteMarkup("</td><td>");
  page->WriteText(r->Script() != nullptr ? r->Script()->ResultText() : std::string());
  page->WriteMarkup("</td><td align=\"right\">");
  page->WriteText(std::to_string(r->Script() != nullptr ? r->Script()->RunCount() : 0u));
  page->WriteMarkup("</td><td></td>");
  if (with_delete_) {
    page->WriteMarkup("<td align=\"center\">");
    // The cell around this test is written in either case, so a row without the delete picture
    // keeps its number of columns.
    if (r != shown_ && page->CanEdit) {
      // A destructive action: confirmed, then posted with KILL.
      const std::string ask = Lang(kTextWouldYouDelete) + " " + r->GetCaption();
      // The target is the shown script's own routine list, so the answer to the post is that list
      // again.
      const std::string url = AddSessionPrefix(*page, NodPathURL(*page, shown_, kArgRoutineList)) +
                              "&KILL=" + QueryEncodeValue(r->FullPath());
      // Question and URL are escaped for the script string first, and the finished script is
      // escaped for the onclick attribute afterwards; the browser undoes the two layers in the
      // reverse order.
      const std::string kill = "if(confirm('" + JSEscape(ask, false) +
                               "')){var f=document.forms[0];f.action='" + JSEscapeUrl(url) +
                               "';f.submit();}";
      page->WriteMarkup("<span style=\"cursor:pointer;\" onclick=\"" + HtmlAttrEscapeRaw(kill) +
                        "\">");
      page->WriteLibImageHint(kPicDeleteRoutine, Lang(kTextDelete));
      page->WriteMarkup("</span>");
    }
    page->WriteMarkup("</td>");
  }
  page->WriteMarkup("</tr>");
}
