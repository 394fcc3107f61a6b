// The dashboards page kit: the stand-alone UTF-8 page (Bootstrap 3 page
// kit, jQuery, the date-time picker and the chart drawer VUrara, all
// built-in files) that TNodDashboard writes and whose main area the
// dashboard resources fill (dashboard_resource.h has the panel writers).
//
// Versions: the kit's Bootstrap is 3.4.1 and its jQuery the latest 3.x,
// both as published on npm (data/files 1865779, 1950849, 1972902). The
// page was first made for Bootstrap 3.3 and jQuery 2.1; it uses nothing
// those releases changed (grid, navbar, panels, glyphicons, click handlers).
//
// Every writer appends to the given page. Texts of the station are
// Windows-1252: they are escaped for their context first and then written
// as UTF-8 (TDBHtml, TDBScript).
#pragma once

#include <string>
#include <string_view>

class THTMLBuffer;

// Station text as HTML content or attribute value, in UTF-8.
std::string TDBHtml(std::string_view text);
// Station text as the content of a script string, in UTF-8.
std::string TDBScript(std::string_view text);
// Windows-1252 to UTF-8, whole (no length limit).
std::string TDBUtf8(std::string_view text);
// "fr", "en", "de", "it", "es" or "ca": the current language's code.
std::string_view TDBLanguageCode();

void DashboardPageHead(THTMLBuffer& page, std::string_view title);
void DashboardScripts(THTMLBuffer& page);
void DashboardReadyScript(THTMLBuffer& page);
void DashboardPageEnd(THTMLBuffer& page);
