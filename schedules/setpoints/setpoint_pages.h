// What the pages of the setpoint resources share: the operator's level, the
// sections and buttons, texts and whether a request may change a setting.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/lib/dictionary.h"
#include "resources/ress_page.h"
#include "tree/users/user_levels.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

inline constexpr int kLevelOperator = kUserLevelUser;
inline constexpr int32_t kSecValue = 10;
inline constexpr int32_t kSecParameters = 13;
inline constexpr uint8_t kButtonAddInput = 25;
inline constexpr uint8_t kButtonRemoveInput = 26;

inline std::string Text(uint32_t id) { return std::string(GetLangText(id)); }

inline bool MayChange(TRessPage& page) {
  THTMLBuffer& html = page.Html;
  return page.Editable() && page_access::IsGenuinePost(html);
}
