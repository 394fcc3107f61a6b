/*
 * Writes the rows of a resource folder's child list: icon, caption, value, class and state, with
 * command images around them for an installer. A command is posted to the folder's page, not to
 * the child's, and HandleNodCommands applies it there when that page is next written.
 */
#include "resources/grid/ress_folder_children.h"

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "resources/grid/ress_grid.h"
#include "resources/grid/ress_grid_texts.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "tree/users/user.h"
#include "web/pages/set_pages_common.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint32_t kPicUp = 11574;
constexpr uint32_t kPicDown = 11650;
constexpr uint32_t kPicDuplicate = 15827;
constexpr uint32_t kPicDelete = 13896;
constexpr uint32_t kPicFault = 21829;

}  // namespace

THTMLGridRessFolderChildren::THTMLGridRessFolderChildren(THTMLBuffer* page, TNod* folder)
    : THMLGridRessChild(page, folder, 8) {
  // Worked out once for the whole list; a null page simply gives no commands, and WriteRow then
  // writes nothing.
  installer_ = page != nullptr && page->CanEdit && page->UserLevel >= kUserLevelInstaller;
}

// A hint_id of 0 gives an image without a hint, and without confirm the question stays empty. The
// child travels as its full path, which the folder's page looks up again.
void THTMLGridRessFolderChildren::WriteCommandCell(TNod* child, int32_t arg, uint32_t picture,
                                                   uint32_t hint_id, bool confirm) {
  THTMLBuffer* page = Buffer();
  const std::string url = page->NodURL(Node(), arg, QueryPair("ITEM", child->FullPath()));
  const std::string question =
      confirm ? Lang(kTextWouldYouDelete) + " " + child->GetCaption() : std::string();
  set_pages::WritePostImage(*page, picture, hint_id != 0 ? Lang(hint_id) : std::string(), url,
                            question);
}

void THTMLGridRessFolderChildren::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  TNod* child = static_cast<TNod*>(row);
  if (page == nullptr || child == nullptr) return;
  // Null for a child that is not a resource, such as a sub-folder: its value cell stays empty and
  // its state cell shows the class icon instead.
  TNodRess* r = NodCast<TNodRess>(child);
  // The level 3 columns are the grid's; their commands are an installer's
  // on a page that may edit.
  const bool level3 = page->UserLevel >= kUserLevelInstaller;
  // The level decides whether the command columns exist, and movable whether they hold anything.
  // An installer on a page that may not edit, or a fixed child, gets empty cells, so every row
  // keeps the same number of columns.
  const bool movable = installer_ && !child->IsFixed();
  WriteRowStart();
  if (level3) {
    page->WriteMarkup("<td style=\"width:1%;padding:0 5px;\"><NoBR>");
    if (movable) {
      WriteCommandCell(child, kRessArgMoveUp, kPicUp, 0, false);
      WriteCommandCell(child, kRessArgMoveDown, kPicDown, 0, false);
    }
    page->WriteMarkup("</NoBR></td>");
  }
  page->WriteMarkup("<td style=\"background-color:#D0D0D0;width:1%;text-align:center;\">");
  page->WriteNodLink(child, 0, {}, {}, {}, child->IconID(), child->LabelID());
  page->WriteMarkup("</td><td class=\"nobr\">");
  page->WriteNodLink(child, 0, {}, child->GetCaption(), {}, 0, 0);
  page->WriteMarkup("</td><td>");
  if (r != nullptr) WriteRessValue(*page, *r);
  page->WriteMarkup("</td><td>");
  page->WriteText(NodClassLabel(child->Class()));
  page->WriteMarkup("</td><td align=\"center\">");
  // A fault comes before the state: a resource in fault shows the fault picture whatever its
  // state.
  if (r != nullptr && r->Fault())
    page->WriteLibImage(kPicFault);
  else if (r != nullptr)
    page->WriteLibImageHint(r->StatePictureId(), Lang(r->StateTextId()));
  else
    page->WriteLibImageHint(child->IconID(), NodClassLabel(child->Class()));
  page->WriteMarkup("</td>");
  if (level3) {
    page->WriteMarkup("<td align=\"center\">");
    if (movable) WriteCommandCell(child, kRessArgCopy, kPicDuplicate, kTextDuplicate, false);
    page->WriteMarkup("</td><td align=\"center\">");
    // Deleting is the one command that asks first, with the child's caption in the question.
    if (movable) WriteCommandCell(child, kRessArgFree, kPicDelete, kTextDelete, true);
    page->WriteMarkup("</td>");
  }
  page->WriteMarkup("</tr>");
}
