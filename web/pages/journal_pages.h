// The journal's page: the event list (argument 0) and the list of ongoing
// events (1), the filter choices kept per session (arguments 4 and 5), the
// text export and the acknowledging and deleting of events.
//
// Reading is for every viewer of the journal; the events listed are those
// of the viewer's journal groups. Every change is made only by a POST that
// carries the session's request token:
// - "EvAcq" / "EvAcqAll": acknowledging, in the viewer's name;
// - "EvKill" / "EvKillAll" (the events listed): a viewer reaching the
//   journal's edit level and at least level 3;
// - button 15 (every event of the journal): a viewer of level 4.
// Requests that ask for a change without meeting these show the list
// unchanged.
#pragma once

#include <cstdint>
#include <string_view>

class TNod;
class THTMLBuffer;

// The journal page of a TNodJrnl.
void WriteJournalPage(TNod& node, THTMLBuffer& page);

// "ITEM" (rows per page) clamped to 2..10000; 0 when absent.
int32_t JournalRowsParam(std::string_view text);

// Enters the journal page in the page registry.
void RegisterJournalPages();
