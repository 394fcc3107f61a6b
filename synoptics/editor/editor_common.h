// Small pieces the editor's pages share: the panel's colour, bit masks,
// dictionary texts and the session's token as a query pair.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/lib/dictionary.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace editor_common {

// The palette entry of the side panels' background.
inline constexpr int kPanelColour = 24;

inline uint64_t Bit(int n) { return uint64_t(1) << n; }

inline std::string Text(uint32_t id) { return std::string(GetLangText(id)); }

// The links of a grid that change the page carry the session's token.
inline std::string TokenQuery(const THTMLBuffer& page) {
  return page.SessionId != 0 ? QueryPair(kSessionTokenKey, page.SessionToken()) : std::string();
}

}  // namespace editor_common
