// The Options tab of the System page (argument 5, the menu's "Options"
// entry): the grid of the station's process-wide options (the process
// node's six Boolean options), one row each with its name, the caption the
// preferences page gives it (none for the two it does not show) and a check
// box. The boxes are editable by a user who may change the System node and
// reaches the option's own edit level; they post with the page's form.
#pragma once

#include <cstdint>
#include <string>

class TNod;
class TNodSystem;
class THTMLBuffer;

inline constexpr int kSystemTabOptions = 5;
// "Options": the menu entry's caption and the tab's title.
inline constexpr uint32_t kTextSystemOptions = 21942;

void WriteSystemOptionsTab(TNodSystem& system, THTMLBuffer& page, bool editable);
// The option a posted field names (its full path); nil for any other name.
TNod* PostedSystemOption(const std::string& name);
