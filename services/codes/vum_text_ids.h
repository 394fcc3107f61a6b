// Dictionary texts and built-in pictures of the unit-code tag and its editor.
#pragma once

#include <cstdint>

// Labels of the four parts of a tag.
inline constexpr uint32_t kTextVumUnit = 12262;      // "Unit"
inline constexpr uint32_t kTextVumMaterial = 9778;   // "Matière"
inline constexpr uint32_t kTextVumKind = 9458;       // "Kind"
inline constexpr uint32_t kTextVumFunction = 9668;   // "Function"
// Editor caption and family filter.
inline constexpr uint32_t kTextVumTag = 29128;          // "Tag"
inline constexpr uint32_t kTextVumFilter = 4109;        // "Filter"
inline constexpr uint32_t kTextVumFilterByFamily = 351203;  // "Filtrer par domaine"

// Built-in files.
inline constexpr uint32_t kFileVumTagIcon = 3533249;
inline constexpr uint32_t kFileVumStyleSheet = 3530794;
inline constexpr uint32_t kFileVumMeasure = 5891;
