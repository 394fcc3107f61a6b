// Page pieces of the meter sites whose installer ticks the variables to
// read: the "Parameters" and variables tabs, the confirmed "Select all" and
// "Unselect all" buttons of the variables section, and its posts (an
// installer's tokened post, checked here).
#pragma once

#include <cstdint>

#include "kernel/lib/text_ids.h"
#include "meters/teleinfo/meter_page_parts.h"
#include "meters/teleinfo/teleinfo_ids.h"
#include "remote/core/ie_site_pages.h"
#include "resources/ress_page.h"

namespace meter_pages {

inline constexpr int32_t kSecVariables = 39;
inline constexpr int32_t kSecSelectAll = 1041;
inline constexpr int32_t kSecUnselectAll = 1042;

// The installer's tabs: the site's parameters, then its variables.
inline void WriteVariableSiteTabs(TRessPage& page, TNod* site, uint32_t variables_caption) {
  if (!page.Installer()) return;
  page.Html.WriteTabId(kTextParameters, site, kIeSecParameters, 0, {});
  page.Html.WriteTabId(variables_caption, site, kSecVariables, 0, {});
}

inline void WriteSelectButtons(TRessPage& page) {
  if (!page.Installer() || page.Section() != kSecVariables) return;
  AddConfirmSubmitButton(page.Html, kPictureSelectAll, kTextSelectAll, kTextAskSelectAll, kButtonSelectAll);
  AddConfirmSubmitButton(page.Html, kPictureUnselectAll, kTextUnselectAll, kTextAskUnselectAll, kButtonUnselectAll);
}

// A post of the variables section (or of its select sections): every
// variable, none, or each posted box (set(index, ticked)). Nothing for
// another section or a poster who may not change the site.
template <class Site, class Set>
inline void HandleVariablesPost(TRessPage& page, Site& site, int32_t argument, uint8_t code, Set set) {
  const bool ours = argument == kSecVariables || argument == kSecSelectAll || argument == kSecUnselectAll;
  if (!ours || !page.Installer() || !IePostAllowed(page, site)) return;
  if (argument == kSecSelectAll || code == kButtonSelectAll) {
    site.SelectAll();
  } else if (argument == kSecUnselectAll || code == kButtonUnselectAll) {
    site.UnselectAll();
  } else if (code == kButtonBoxes) {
    ForEachPostedBox(page.Html, set);
  }
}

}  // namespace meter_pages
