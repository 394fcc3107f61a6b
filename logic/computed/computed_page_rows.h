// Rows the computed resources' page sections share.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "kernel/lib/lang_text.h"
#include "resources/ress_base.h"

inline constexpr int32_t kComputedSecStatus = 10;
inline constexpr int32_t kComputedSecCoordinates = 11;
inline constexpr int32_t kComputedSecGraphic = 12;
inline constexpr int32_t kComputedSecParameters = 13;
inline constexpr int kComputedLevelInstaller = 3;

namespace computed_rows {

// Captions and the width of value fields that several sections show.
inline constexpr TLangText kTextUnit{101266};
inline constexpr TLangText kTextIntegers{29322};
inline constexpr int32_t kValueWidth = 10;

struct TSelectChoice {
  int32_t Value = 0;
  std::string_view Caption;
};

// A labelled value of property n, an editor when the page edits.
void ValueRow(TRessPage& page, TNod& owner, int32_t n, std::string_view label, int32_t width);
// A labelled select on property n (submitting the form on change when
// asked); the chosen caption when the page does not edit.
void SelectRow(TRessPage& page, TNod& owner, int32_t n, std::string_view label,
               std::span<const TSelectChoice> choices, bool submit);
// The "Parameters" tab (section 13) for installers.
void ParametersTab(TRessPage& page, TNodRess& r);

}  // namespace computed_rows
