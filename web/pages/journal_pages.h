// The journal's pages: the event list (argument 0) and the list of ongoing
// events (1), the attached files of an event (2) and one attached file (3),
// the filter choices kept per session (arguments 4 and 5, offered by the
// filter tree), the text export, the automatic refresh and the
// acknowledging and deleting of events.
//
// Reading is for every viewer of the journal; the events listed, and the
// events whose attached files are shown, are those of the viewer's journal
// groups. Every change is made only by a POST that carries the session's
// request token:
// - "EvAcq": acknowledging, in the viewer's name, from level 2;
// - "EvAcqAll" (the events listed): the same, from level 3;
// - "EvKill" / "EvKillAll" (the events listed): a viewer reaching the
//   journal's edit level and at least level 4 (where the grid offers them);
// - button 15 (every event of the journal): a viewer of level 4;
// - button 26 (the refresh switch): the session's own setting.
// Requests that ask for a change without meeting these show the list
// unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tree/journal/jrnl_event.h"

class TNod;
class TNodJrnl;
class TNodPropGridPref;
class THTMLBuffer;

// The journal page of a TNodJrnl.
void WriteJournalPage(TNod& node, THTMLBuffer& page);
// The filter tree of a TNodJrnl (argument 1: the ongoing list's set of
// filters); the result is empty (the main frame keeps its default).
std::string WriteJournalTreePage(TNod& node, THTMLBuffer& page);

// "ITEM" (rows per page) clamped to 2..10000; 0 when absent.
int32_t JournalRowsParam(std::string_view text);

// The viewer's journal groups (empty without a user).
TJrnlMemberSet JournalViewerGroups(THTMLBuffer& page);
// The viewer may delete events of the journal: its edit level, and never
// below level 4.
bool JournalMayDelete(const THTMLBuffer& page, const TNod& jrnl);

// The journal's list preferences (property 9); nil when it has none.
TNodPropGridPref* JournalPrefs(TNod& jrnl);

// Date windows of the list (local kernel seconds; to 0: open): 0 no limit,
// 1 the past 24 hours, 2 today, 3 yesterday, 4 this week (from Monday),
// 5 last week, 6 this month, 7 last month, 8 the last three months,
// 9 the last six months (8 and 9 end with last month). Another choice
// leaves from and sets to 0.
inline constexpr int32_t kJrnlDateChoiceLast = 9;
void JrnlDateRange(int32_t choice, uint32_t& from, uint32_t& to);
// Caption text and tree icon of a date choice; 0 outside 0..9.
uint32_t JrnlDateChoiceText(int32_t choice);
uint32_t JrnlDateChoiceIcon(int32_t choice);
// Enters the journal's page and filter tree in the page registries.
void RegisterJournalPages();
