// The page of a trace ring (TNetMonitor): the newest lines of a network's or
// a connection's traffic, with export, clear and automatic refresh.
//
// The ring itself lives in the link layer and knows nothing of pages; this
// file writes its rows and its page and installs the page as the writer of
// tab 7 of network and connection pages (SetNetMonitorPageWriter).
//
// Commands (posted title-bar buttons): 25 download the whole ring as text,
// 26 clear it, 27 switch automatic refresh. Export hands out traffic and is
// given to users reaching the owner's view level; clear and the refresh
// switch change the ring and are taken only from a POST carrying the
// session's token, by a user reaching the owner's edit level.
#pragma once

#include <cstdint>

class THTMLBuffer;
class TNetMonitor;
class TNod;

// Commands of the ring's page (posted button numbers).
enum : uint8_t {
  kNetMonitorCmdExport = 25,
  kNetMonitorCmdClear = 26,
  kNetMonitorCmdAutoRefresh = 27,
};

// Lines shown on the page, newest first.
inline constexpr int32_t kNetMonitorPageLines = 50;
// Seconds between reloads while automatic refresh is on.
inline constexpr uint16_t kNetMonitorRefreshSecs = 5;

// The newest count lines (at most 1000) as a table, newest first: a row per
// used slot in the kind's colour with the kind's picture, the time
// (hh:mm:ss) and the text (bit 7 dropped, NUL STX ETX ENQ TAB LF CR ESC as
// pictures, other control codes as "\x" and two hex digits, the rest as
// escaped text).
void NetMonitorHtmlLines(const TNetMonitor& ring, THTMLBuffer& page, int32_t count);

// The ring's page for its owner (a network or a connection); an empty page
// when the owner keeps no ring.
void NetMonitorHtmlPage(TNod& owner, THTMLBuffer& page);

// Installs NetMonitorHtmlPage as the trace-ring tab of network and
// connection pages.
void RegisterNetMonitorPage();
