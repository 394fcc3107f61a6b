// Dictionary texts of the TAVEL serial and M-Bus modules
// (data/dictionary/fieldbus_port.tsv).
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextTavelAddMBusMeter = 62850;   // "Ajouter un compteur M-Bus"
inline constexpr uint32_t kTextTavelMBusParameters = 62900;  // "Paramètres"
inline constexpr uint32_t kTextTavelMBusSupply = 62950;      // "Alimentation"
inline constexpr uint32_t kTextTavelMBusRescued = 63000;     // "M-Bus secouru sur batterie"
