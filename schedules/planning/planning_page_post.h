// What the plannings' resource pages share to take a post: the day types'
// buttons and whether the request may change the programme.
#pragma once

#include <cstdint>

#include "resources/ress_page.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

inline constexpr uint8_t kButtonAddDayType = 27;
inline constexpr uint8_t kButtonRemoveDayType = 28;

// A request that changes the programme: a POST carrying the session's
// token, by a user for whom the page writes editors (installers on the
// configuration page, users who may command the resource on the other).
inline bool MayChange(TRessPage& page) {
  return page.Editable() && page_access::IsGenuinePost(page.Html);
}
