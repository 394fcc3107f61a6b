// Dictionary texts of the VEP server's pages.
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextVdcServer = 365607;         // "Serveur VDC"
inline constexpr uint32_t kTextVepCallerUnits = 365700;    // "UTL créées par les appelants"
inline constexpr uint32_t kTextVepRemoveUnits = 365760;    // "Supprimer les UTL cochées"
inline constexpr uint32_t kTextVepUnitCount = 365820;      // "Nombre d'UTL"
inline constexpr uint32_t kTextVepLastExchange = 365880;   // "Dernier échange"
