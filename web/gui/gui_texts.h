// Dictionary text ids of the GUI frameset, menu, styles and skins.
#pragma once

#include <cstdint>

#include "kernel/lib/text_ids.h"

inline constexpr uint32_t kTextMenuViewControl = 420001;   // "View & Control"
inline constexpr uint32_t kTextMenuConfiguration = 420201;  // "Configuration"
inline constexpr uint32_t kTextConnexionLost = 420401;
inline constexpr uint32_t kTextWelcomePage = 420601;  // "Welcome page"
inline constexpr uint32_t kTextStyles = 420801;       // "Styles"
inline constexpr uint32_t kTextStyle = 421001;        // "Style"
inline constexpr uint32_t kTextLogOff = 421201;       // "LogOff"
inline constexpr uint32_t kTextMenu = 421401;         // "Menu"
