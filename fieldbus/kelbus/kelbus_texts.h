// Dictionary texts of the field bus (data/dictionary/fieldbus.tsv).
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextKelBusConnectedPin = 44532;  // "Connected" (pin name)
inline constexpr uint32_t kTextKelBusConnected = 355641;    // "Connected" (value text)
inline constexpr uint32_t kTextKelBusUnconnected = 355705;  // "Unconnected"
inline constexpr uint32_t kTextKelBusInhibited = 427001;
inline constexpr uint32_t kTextKelBusSiteLabel = 427021;      // "Module KelBUS"
inline constexpr uint32_t kTextKelBusFolderLabel = 427061;    // "KelBUS Network"
inline constexpr uint32_t kTextKelBusMasterLabel = 427101;    // "Network KelBUS-Master"
inline constexpr uint32_t kTextKelBusSlaveLabel = 427161;     // "Network KelBUS-Slave"
inline constexpr uint32_t kTextKelBusIfUnconnected = 371201;  // "If unconnected"
inline constexpr uint32_t kTextKelBusWhenUnitDisappears = 427221;
inline constexpr uint32_t kTextKelBusDILabel = 427301;
inline constexpr uint32_t kTextKelBusDOLabel = 427341;
inline constexpr uint32_t kTextKelBusAILabel = 427381;
inline constexpr uint32_t kTextKelBusAOLabel = 427441;
inline constexpr uint32_t kTextKelBusUp = 426501;
inline constexpr uint32_t kTextKelBusDown = 426531;
inline constexpr uint32_t kTextKelBusChangeId = 426561;
inline constexpr uint32_t kTextKelBusId = 426601;
inline constexpr uint32_t kTextKelBusIDError = 426621;
inline constexpr uint32_t kTextKelBusKindError = 426651;
inline constexpr uint32_t kTextKelBusIDExists = 426681;
inline constexpr uint32_t kTextKelBusQuantity = 426751;
inline constexpr uint32_t kTextKelBusKindLabel = 426811;
inline constexpr uint32_t kTextKelBusWink = 426861;
