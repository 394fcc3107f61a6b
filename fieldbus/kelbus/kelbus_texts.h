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
inline constexpr uint32_t kTextKelBusCopy = 427508;
inline constexpr uint32_t kTextKelBusFind = 427522;
inline constexpr uint32_t kTextKelBusDifferentKind = 427540;  // "Error: different kind"
inline constexpr uint32_t kTextKelBusTraceFilter = 427587;    // "Filtre par ID"

// The GSM modules (data/dictionary/fieldbus_port.tsv).
inline constexpr uint32_t kTextKelBusGSMLabel = 62700;       // "Module KelBUS GSM"
inline constexpr uint32_t kTextKelBusGSMTerraLabel = 62750;  // "Module KelBUS GSM Terra"

// The points' pages (data/dictionary/fieldbus.tsv).
inline constexpr uint32_t kTextKelBusInputParameters = 354300;  // "Input Parameters"
inline constexpr uint32_t kTextKelBusScreenMode = 354340;       // "Display mode"
// The four modes' captions, mode 0 to 3.
inline constexpr uint32_t kTextKelBusScreenModes[4] = {354375, 354420, 354465, 354510};
inline constexpr uint32_t kTextKelBusIntegration = 354560;
inline constexpr uint32_t kTextKelBusMinPulse = 354586;   // "Minimum pulse (s)"
inline constexpr uint32_t kTextKelBusFall = 354628;       // "Counting on the descending front"
inline constexpr uint32_t kTextKelBusRestState = 354695;  // "Etat au repos"
inline constexpr uint32_t kTextKelBusClose = 354721;
inline constexpr uint32_t kTextKelBusOpen = 354735;
inline constexpr uint32_t kTextKelBusCommandLink = 354748;
inline constexpr uint32_t kTextKelBusNoiseFilter = 354779;
inline constexpr uint32_t kTextKelBusOffset = 354815;         // "Offset adjustment"
inline constexpr uint32_t kTextKelBusOutputLimited = 354857;  // "Output is limited to 0..100%"
inline constexpr uint32_t kTextKelBusOutputParameters = 107882;
inline constexpr uint32_t kTextKelBusSafetyValue = 108209;    // "Safety output value"
inline constexpr uint32_t kTextKelBusSafetyPercent = 108038;  // "... (%)"
inline constexpr uint32_t kTextKelBusConversionType = 221918;
inline constexpr uint32_t kTextKelBusConfigurePID = 354921;    // "Configure a PID in"
inline constexpr uint32_t kTextKelBusConfigureTwoDO = 427440;  // "Configure 2 outputs as resource"

// A module's statistics pop-up.
inline constexpr uint32_t kTextKelBusLastExchange = 365880;
inline constexpr uint32_t kTextKelBusReceived = 135000;     // "Received Frames"
inline constexpr uint32_t kTextKelBusTransmitted = 135040;  // "Transmitted Frames"
inline constexpr uint32_t kTextKelBusCPUErrors = 135083;    // "Errors detected by the CPU"
inline constexpr uint32_t kTextKelBusWeave = 135150;
inline constexpr uint32_t kTextKelBusParity = 325121;
inline constexpr uint32_t kTextKelBusOverflow = 135171;
inline constexpr uint32_t kTextKelBusCRC = 135202;
inline constexpr uint32_t kTextKelBusLength = 135219;
inline constexpr uint32_t kTextKelBusDelayMax = 135244;      // "Maximum time limit (ms)"
inline constexpr uint32_t kTextKelBusModuleErrors = 135303;  // "... by the Expansion unit"
inline constexpr uint32_t kTextKelBusEeprom = 135386;        // "Eeprom writing"
inline constexpr uint32_t kTextKelBusFrameLength = 135427;
inline constexpr uint32_t kTextKelBusControlCode = 135467;
inline constexpr uint32_t kTextKelBusBusy = 135507;  // "Expansion unit Busy"
inline constexpr uint32_t kTextKelBusUnknownVID = 135555;
inline constexpr uint32_t kTextKelBusOthers = 19579;
