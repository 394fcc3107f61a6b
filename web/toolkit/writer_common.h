// Small pieces the toolkit's page writers share: the kind of a built-in GIF
// picture's URL, numbers and dictionary texts as page text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"

namespace writer_common {

// The file kind of LibFileURLOfKind for a GIF picture.
inline constexpr int kGifKind = 2;

// The on/off toggle picture.
inline constexpr uint32_t kPicToggle = 12880;

inline std::string Num(int64_t n) { return Int64ToText(n); }

// The dictionary text of id, empty for 0.
inline std::string TextOf(uint32_t id) {
  return id ? std::string(GetLangText(id)) : std::string();
}
inline std::string_view TextOfId(uint32_t id) {
  return id == 0 ? std::string_view() : GetLangText(id);
}

}  // namespace writer_common
