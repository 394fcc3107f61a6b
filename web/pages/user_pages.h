// The users' pages: the users folder's list (a grid of the accounts with
// text and CSV exports and the "new user" command) and the page of one
// user (account, level, password, mail, group rights).
//
// Every change here is made only for a POST that carries the session's
// request token, by a viewer whose level reaches what is changed:
// - new user, duplicate, export: viewers of level 4;
// - deleting a user: a viewer of at least the deleted user's level, never
//   a built-in account;
// - editing a user: a viewer of at least the user's level; levels offered
//   go up to the viewer's own; a viewer below level 4 never changes his
//   own level or group rights;
// - duplicating copies only a user of the users folder (ordinary account).
// Passwords are write-only: the password input is always empty and an
// empty posted text keeps the password.
#pragma once

#include <cstdint>
#include <string>

#include "web/controls/grid.h"

class TNod;
class TNodFolderUser;
class TNodUser;
class THTMLBuffer;

// Rows per page of the user grid.
inline constexpr int32_t kUserGridRows = 21;

// The grid of the users folder's accounts.
class THTMLGridUser : public THTMLGrid {
 public:
  // csv: semicolons in the text export, else tabs.
  THTMLGridUser(THTMLBuffer* page, TNodFolderUser* folder, bool csv);

  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;
  std::string GetCellText(void* row, int32_t field_id) override;
  // Names and plannings by their text, levels by their number.
  int CompareRows(void* a, void* b, int32_t field_id) override;
  void ExportText(TBuffer& buffer) override;

 private:
  TNodFolderUser* folder_;
  bool csv_;
};

// The list page of the users folder.
void WriteUserFolderPage(TNod& node, THTMLBuffer& page);
// The page of one user. Tabs (the page argument): 0 preferences,
// 1 broadcast, 2 weekly planning (DiffType 1), 3 queued alarm actions,
// 5 and 6 the group-rights matrices, 4 the journal of the user's GroupDiff
// still to be sent (EvKill / EvKillAll by a tokened POST, with the
// journal's rights; EvAcq in the viewer's name), 8 the
// operator terminal (users that have one); 9 duplicates the user "ID".
void WriteUserPage(TNod& node, THTMLBuffer& page);
// The users' navigation tree (the users folder's tree page); "#" when the
// query's "ITEM" names a user of the folder, else empty.
std::string WriteUserTreePage(TNod& node, THTMLBuffer& page);

// The name shown for a user: its Identity, or for the anonymous account
// the text of level 0 (between "<" and ">" when bracketed).
std::string UserDisplayName(TNod* user, bool bracketed);

// Enters the users' pages in the page registry.
void RegisterUserPages();
