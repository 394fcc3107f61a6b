// THTMLGridNod: the grid of a node's children on the explorer page, one row
// per child in child order, with the tools that move, duplicate, link and
// delete a child, and, below the rows, the structure export button and the
// upload form.
//
// Tool cells post to the explored node's page (the session's token, the
// child in "ITEM", the tool as the page argument); the explorer page checks
// the user's rights when it handles the post (node_explorer.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/controls/grid.h"

class TNod;
class THTMLBuffer;

// Tool arguments of the explorer page.
enum : int32_t {
  kExploreMoveUp = 1,
  kExploreMoveDown = 2,
  kExploreDuplicate = 3,
  kExploreDelete = 4,
  kExploreLinkAdd = 5,
};
// The name of the link child the link tool adds.
inline constexpr std::string_view kExploreLinkAddName = "LinkAdd";

class THTMLGridNod : public THTMLGrid {
 public:
  THTMLGridNod(THTMLBuffer* page, TNod* node, bool import_error, int32_t page_size,
               TGridActorContext* context);

  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;
  void WriteFooterRow() override;

  // The last upload of this page failed; shown in the upload form.
  bool ImportError = false;
};

// A child that the tools may move, duplicate or delete: not made by its
// parent's declaration nor of a fixed class.
bool ExplorerChildMovable(const TNod* child);

// The upload form of the explorer page (a file field and the buttons "Add"
// and "Replace"). The page form is closed first (forms do not nest). With
// childless, the form stands alone in a table of its own, without the export
// button.
void WriteExplorerUploadForm(THTMLBuffer& page, bool import_error, bool childless);

// A grey tool cell whose picture posts to url with the session's token
// (a state change is never a plain link); with a question, asked first.
void WriteExplorerToolCell(THTMLBuffer& page, std::string_view url, uint32_t picture,
                           std::string_view title, std::string_view question);
