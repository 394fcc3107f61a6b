// The two lists of the session folder's page: the live sessions and the
// stored session recordings, as grids (paged, with header row and pager).
//
// Sessions are named in these rows by their list key (TSessionItem::
// ListKey), never by their id: an id in a page would let any viewer of the
// list take that session over. Ending a session is a button of the page's
// form (posted with the session's token), offered to managers (level 3)
// for every session but the viewer's own; the session folder's page checks
// the level again when it handles the post.
//
// Rows are referenced, never owned; a grid lives for one request.
#pragma once

#include <cstdint>
#include <string_view>

#include "web/controls/grid.h"

class TNodSessionFolder;

// Rows per page of both lists.
inline constexpr int32_t kSessionGridRows = 20;
// Name of the posted field that ends a session (its value: the list key).
inline constexpr std::string_view kSessionKillKey = "SessKill";

// Rows: the live sessions in creation order. Columns: row number, the tool
// opening the session's variables, "User", "Begin", "Refresh",
// "User action", "Duration", "Temporizing", and for managers the end
// button.
class THMLGridSessionList : public THTMLGrid {
 public:
  explicit THMLGridSessionList(THTMLBuffer* page, TNodSessionFolder* folder);

  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  TNodSessionFolder* folder_;
  bool manager_ = false;
};

// Rows: the folder's session recordings from the last to the first.
// Columns: "Date", "File" (opens the recording in a new window), "Size",
// for administrators (level 4) the delete tool, and a filler.
class THMLGridSessionRecord : public THTMLGrid {
 public:
  explicit THMLGridSessionRecord(THTMLBuffer* page, TNodSessionFolder* folder);

  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;

 private:
  TNodSessionFolder* folder_;
  bool administrator_ = false;
};
