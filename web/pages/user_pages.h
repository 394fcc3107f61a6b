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
class THTMLBuffer;

// Rows per page of the user grid.
inline constexpr int32_t kUserGridRows = 21;

// The grid of the users folder's accounts.
class THTMLGridUser : public THTMLGrid {
 public:
  // csv: semicolons in the text export, else tabs.
  THTMLGridUser(TNodFolderUser* folder, bool csv);

  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;
  std::string GetCellText(void* row, int32_t field_id) override;
  void ExportText(TBuffer& buffer) override;

 private:
  TNodFolderUser* folder_;
  bool csv_;
};

// The list page of the users folder.
void WriteUserFolderPage(TNod& node, THTMLBuffer& page);
// The page of one user.
void WriteUserPage(TNod& node, THTMLBuffer& page);

// The name shown for a user: its Identity, or for the anonymous account
// the text of level 0 (between "<" and ">" when bracketed).
std::string UserDisplayName(TNod* user, bool bracketed);

// Enters the users' pages in the page registry.
void RegisterUserPages();
