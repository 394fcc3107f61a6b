// Numbers and text ids of the enOcean driver: stored in structure files and
// connection nodes, never renumbered.
#pragma once

#include <cstdint>

inline constexpr uint8_t kProtocolEnOcean = 36;

// Properties of a connection that selects protocol 36.
inline constexpr int32_t kEnOceanPropReceptType = 40;  // 0 "SRC", 1 "STC"
inline constexpr int32_t kEnOceanPropReceptAdr = 41;   // the gateway's base ID, 8 hex digits
inline constexpr int32_t kEnOceanPropProtocESP3 = 42;
// ESP2 on a serial line: the standard sum instead of one less (off: as the
// gateways this station first served expect).
inline constexpr int32_t kEnOceanPropEsp2StdSum = 43;

inline constexpr uint32_t kTextEnOceanReceptType = 116601;
inline constexpr uint32_t kTextEnOceanReceptAdr = 116801;
inline constexpr uint32_t kTextEnOceanProtocESP3 = 117001;
inline constexpr uint32_t kTextEnOceanEsp2StdSum = 117201;
inline constexpr uint32_t kTextEnOceanLabelESP3 = 117401;
inline constexpr uint32_t kTextEnOceanLabelReceptType = 117601;
inline constexpr uint32_t kTextEnOceanLabelReceptAdr = 117801;
inline constexpr uint32_t kTextEnOceanLabelEsp2StdSum = 118001;
inline constexpr uint32_t kTextEnOceanSrc = 118201;
inline constexpr uint32_t kTextEnOceanStc = 118401;
