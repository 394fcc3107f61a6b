// Dictionary texts of the field bus (data/dictionary/fieldbus.tsv).
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextKelBusConnectedPin = 44532;  // "Connected" (pin name)
inline constexpr uint32_t kTextKelBusConnected = 355641;    // "Connected" (value text)
inline constexpr uint32_t kTextKelBusUnconnected = 355705;  // "Unconnected"
inline constexpr uint32_t kTextKelBusInhibited = 426861;
inline constexpr uint32_t kTextKelBusSiteLabel = 426879;      // "Module KelBUS"
inline constexpr uint32_t kTextKelBusFolderLabel = 426908;    // "KelBUS Network"
inline constexpr uint32_t kTextKelBusMasterLabel = 426938;    // "Network KelBUS-Master"
inline constexpr uint32_t kTextKelBusSlaveLabel = 426982;     // "Network KelBUS-Slave"
inline constexpr uint32_t kTextKelBusIfUnconnected = 371201;  // "If unconnected"
inline constexpr uint32_t kTextKelBusWhenUnitDisappears = 427026;
inline constexpr uint32_t kTextKelBusDILabel = 427091;
inline constexpr uint32_t kTextKelBusDOLabel = 427127;
inline constexpr uint32_t kTextKelBusAILabel = 427164;
inline constexpr uint32_t kTextKelBusAOLabel = 427208;
inline constexpr uint32_t kTextKelBusUp = 426501;
inline constexpr uint32_t kTextKelBusDown = 426512;
inline constexpr uint32_t kTextKelBusChangeId = 426528;
inline constexpr uint32_t kTextKelBusId = 426552;
inline constexpr uint32_t kTextKelBusIDError = 426559;
inline constexpr uint32_t kTextKelBusKindError = 426579;
inline constexpr uint32_t kTextKelBusIDExists = 426603;
inline constexpr uint32_t kTextKelBusQuantity = 426656;
inline constexpr uint32_t kTextKelBusKindLabel = 426700;
inline constexpr uint32_t kTextKelBusWink = 426733;
inline constexpr uint32_t kTextKelBusIOManagement = 426752;
inline constexpr uint32_t kTextKelBusIOSummary = 426784;
inline constexpr uint32_t kTextKelBusIOEnabling = 427253;
inline constexpr uint32_t kTextKelBusInputResources = 427309;
inline constexpr uint32_t kTextKelBusOutputResources = 427346;
inline constexpr uint32_t kTextKelBusDisable = 427385;
inline constexpr uint32_t kTextKelBusLoop = 427404;
inline constexpr uint32_t kTextKelBusStatistics = 423151;
inline constexpr uint32_t kTextKelBusEnable = 256001;
inline constexpr uint32_t kTextKelBusInitialize = 398401;
inline constexpr uint32_t kTextKelBusMinimum = 415578;
inline constexpr uint32_t kTextKelBusAverage = 415616;
inline constexpr uint32_t kTextKelBusMaximum = 415597;
inline constexpr uint32_t kTextKelBusRelease = 226040;  // "Version" / "Release"

// The GSM modules (data/dictionary/fieldbus_port.tsv).
inline constexpr uint32_t kTextKelBusGSMLabel = 62700;       // "Module KelBUS GSM"
inline constexpr uint32_t kTextKelBusGSMTerraLabel = 62750;  // "Module KelBUS GSM Terra"

// The display-mode output's page (data/dictionary/fieldbus.tsv).
inline constexpr uint32_t kTextKelBusInputParameters = 354300;  // "Input Parameters"
inline constexpr uint32_t kTextKelBusScreenMode = 354340;       // "Display mode"
// The four modes' captions, mode 0 to 3.
inline constexpr uint32_t kTextKelBusScreenModes[4] = {354375, 354420, 354465, 354510};
