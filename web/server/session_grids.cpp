/*
 * Draws two HTML tables, one row per live session and one per stored recording. Each grid's
 * constructor settles once, from the page's user level, whether the viewer gets the last tool
 * column, and declares the columns. Fill then hands row pointers to the base grid, and WriteRow
 * gets one back as an untyped pointer and writes its cells. Cells must come in the order of the
 * AddColumn calls and under the same level flag, or they slip beneath the wrong headings.
 */
#include "web/server/session_grids.h"

#include <algorithm>
#include <string>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "tree/users/user.h"
#include "tree/values/variables.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_text.h"

namespace {

// Built-in pictures: the session icon (variables tool) and the end tool.
constexpr uint32_t kPicEnd = 13896;

// Fields of the columns (ids of the grid's own).
enum : int32_t {
  kFieldNumber = 1,
  kFieldVars,
  kFieldUser,
  kFieldBegin,
  kFieldRefresh,
  kFieldAction,
  kFieldDuration,
  kFieldTimeOut,
  kFieldEnd,
};
enum : int32_t {
  kFieldDate = 1,
  kFieldFile,
  kFieldSize,
  kFieldDelete,
  kFieldFiller,
};

constexpr uint8_t kAlignLeft = 1;
constexpr uint8_t kAlignCenter = 2;
constexpr uint8_t kAlignRight = 3;

// Captions, addresses and dates go through WriteText, which escapes them; WriteMarkup is only for
// the tags around them.
void TextCell(THTMLBuffer& page, std::string_view text) {
  page.WriteMarkup("<td>");
  page.WriteText(text);
  page.WriteMarkup("</td>");
}

// With no owner the result is just the address in parentheses, with its leading blank; with
// neither it is empty.
std::string UserCaption(const TSessionItem& s) {
  std::string text;
  if (TNodUser* user = s.OwnerUser()) text = user->GetCaption();
  if (!s.RemoteAddress.empty()) text += " (" + s.RemoteAddress + ")";
  return text;
}

// The variables page of the session (by its list key) in a window of its
// own.
std::string VarsWindowScript(const THTMLBuffer& page, const TNod* folder, uint32_t key) {
  // Argument 5 selects the folder's variables page, which reads the list key back from "ID". The
  // URL is escaped because it sits inside a single-quoted script string. The fixed window name
  // makes a click on another row reuse the window already open.
  const std::string url = page.NodURL(folder, 5, QueryPairInt("ID", int32_t(key)));
  return "window.open('" + JSEscape(url, false) +
         "','TGridSession','width=420,height=670,resizable=no,top=150,left=100');";
}

// The end tool of a row: a button of the page's form posting the session's
// list key (the form carries the token).
void WriteEndCell(THTMLBuffer& page, uint32_t key) {
  // A browser posts only the pair of the submit button that was clicked, so all rows can share one
  // name and the value alone tells which session is meant.
  page.WriteMarkup("<td style=\"background-color:#D0D0D0;\"><button type=\"submit\" name=\"" +
                   std::string(kSessionKillKey) + "\" value=\"" + IntToText(int32_t(key)) +
                   "\" style=\"border:0;padding:0;background:none;cursor:pointer;\">");
  page.WriteLibImage(kPicEnd);
  page.WriteMarkup("</button></td>");
}

}  // namespace

// ---- live sessions ------------------------------------------------------------

THMLGridSessionList::THMLGridSessionList(THTMLBuffer* page, TNodSessionFolder* folder)
    : THTMLGrid(page, folder, nullptr, kSessionGridRows, true, 0, 0), folder_(folder) {
  // A null page leaves the flag false, so the end column is not offered.
  manager_ = page != nullptr && page->UserLevel >= kUserLevelInstaller;
  AddColumn(-2, kAlignCenter, {}, false, false, kFieldNumber);
  AddColumn(-1, kAlignCenter, {}, false, false, kFieldVars);
  AddColumn(-30, kAlignLeft, "User", false, false, kFieldUser);
  AddColumn(-12, kAlignLeft, "Begin", false, false, kFieldBegin);
  AddColumn(-12, kAlignLeft, "Refresh", false, false, kFieldRefresh);
  AddColumn(-12, kAlignLeft, "User action", false, false, kFieldAction);
  AddColumn(-8, kAlignRight, "Duration", false, false, kFieldDuration);
  AddColumn(-8, kAlignRight, "Temporizing", false, false, kFieldTimeOut);
  if (manager_) AddColumn(-1, kAlignCenter, {}, false, false, kFieldEnd);
}

// The pointers are kept as they are, so the sessions have to outlive the writing of the rows.
void THMLGridSessionList::Fill() {
  if (folder_ == nullptr) return;
  const std::vector<TSessionItem*> sessions = folder_->Sessions();
  NeedRowList(int32_t(sessions.size()));
  for (TSessionItem* s : sessions) AddRow(s);
}

void THMLGridSessionList::WriteRow(void* row, int32_t pos, int flag) {
  (void)flag;
  THTMLBuffer* page = Buffer();
  // The cast must name the type that Fill passed to AddRow.
  const auto* s = static_cast<const TSessionItem*>(row);
  if (page == nullptr || s == nullptr) return;
  WriteRowStart();
  page->WriteMarkup("<td>" + IntToText(pos) + "</td>");
  page->WriteToolScriptCell(kIconSession, "See the session variables",
                            VarsWindowScript(*page, folder_, s->ListKey()), {});
  TextCell(*page, UserCaption(*s));
  TextCell(*page, FormatSecs(s->Created(), 2));
  TextCell(*page, FormatSecs(s->LastRequest(), 2));
  TextCell(*page, FormatSecs(s->LastActivity(), 2));
  // Counts from creation to now, however long the session has been idle.
  TextCell(*page, SecsToHoursText(LocalNow() - s->Created()));
  // Whole minutes, rounded down: 1800 seconds show as "30min.", 90 as "1min."; zero or less shows
  // dashes.
  TextCell(*page, s->TimeOut() > 0 ? IntToText(s->TimeOut() / 60) + "min." : "---");
  // Both branches write one cell, so a manager's row keeps nine cells, as many as there are
  // columns.
  if (manager_) {
    // The viewer's own session is not ended from here.
    if (s->Id() == page->SessionId)
      page->WriteEmptyCell();
    else
      WriteEndCell(*page, s->ListKey());
  }
  page->WriteMarkup("</tr>");
}

// ---- recordings ---------------------------------------------------------------

THMLGridSessionRecord::THMLGridSessionRecord(THTMLBuffer* page, TNodSessionFolder* folder)
    : THTMLGrid(page, folder, nullptr, kSessionGridRows, true, 0, 0), folder_(folder) {
  administrator_ = page != nullptr && page->UserLevel >= kUserLevelAdministrator;
  AddColumn(-10, kAlignLeft, "Date", false, false, kFieldDate);
  AddColumn(-30, kAlignLeft, "File", false, false, kFieldFile);
  AddColumn(-10, kAlignRight, "Size", false, false, kFieldSize);
  if (administrator_) AddColumn(-1, kAlignCenter, {}, false, false, kFieldDelete);
  AddColumn(-100, 0, {}, false, false, kFieldFiller);
}

// Collects first and adds later, because NeedRowList wants the count beforehand and the children
// can only be walked forwards here. Other kinds of children are left out.
void THMLGridSessionRecord::Fill() {
  if (folder_ == nullptr) return;
  std::vector<TNod*> rows;
  for (TNod* child = folder_->FirstChild(); child; child = child->NextSibling()) {
    if (child->IsA(TNodVarBLOBText::StaticClass())) rows.push_back(child);
  }
  NeedRowList(int32_t(rows.size()));
  // Children A, B, C are added as C, B, A.
  std::for_each(rows.rbegin(), rows.rend(), [this](TNod* child) { AddRow(child); });
}

void THMLGridSessionRecord::WriteRow(void* row, int32_t pos, int flag) {
  (void)pos, (void)flag;
  THTMLBuffer* page = Buffer();
  TNod* child = static_cast<TNod*>(row);
  if (page == nullptr || child == nullptr) return;
  WriteRowStart();
  // "SR" + yyyymmdd + "~txt": the date from the third character on.
  const std::string name = child->GetName().Str();
  // For "SR20240315~txt" the parser receives "20240315~txt". The minimum keeps substr from
  // throwing when a name is shorter than two characters: "S" gives an empty text.
  TextCell(*page, FormatSecs(ParseSecs(name.substr(std::min<size_t>(2, name.size())), 8), 4));
  page->WriteMarkup("<td><a target=\"_blank\" href=\"" +
                    HtmlAttrEscapeRaw(page->NodURL(child, 0, {})) + "\">");
  page->WriteText(child->GetCaption());
  page->WriteMarkup("</a></td>");
  const auto* blob = NodCast<TNodVarBLOB>(child);
  // A child that fails the cast, or has no buffer, is listed with size 0 instead of being dropped.
  TextCell(*page, SizeToKoText(blob && blob->Buffer() ? blob->Buffer()->Count() : 0));
  if (administrator_) page->WriteDeleteCell(child);
  // Cell of the filler column, needed whether or not the delete cell was written.
  page->WriteEmptyCell();
  page->WriteMarkup("</tr>");
}
