// Class ids, pictures and dictionary texts of the import/export base.
#pragma once

#include <cstdint>

inline constexpr int32_t kClassIdRessIEDigital = 612;
inline constexpr int32_t kClassIdRessIEReal = 613;
inline constexpr int32_t kClassIdRessIEString = 614;
inline constexpr int32_t kClassIdRessIEInteger = 639;

// The pictures of points and sites (the basic points' and the resources'
// own until the import/export pictures come).
inline constexpr uint32_t kIconIEPoint = 2207167;
inline constexpr uint32_t kIconIESite = 353173;

// Texts (data/dictionary/remote.tsv; the existing entries are shared).
inline constexpr uint32_t kTextIEDeleteInvalid = 372481;
inline constexpr uint32_t kTextIEResetStats = 372609;
inline constexpr uint32_t kTextIEKind = 44090;          // "Kind"
inline constexpr uint32_t kTextIEConnected = 44532;     // "Connected"
inline constexpr uint32_t kTextIEConnexion = 44556;     // "Connexion"
inline constexpr uint32_t kTextIEInput = 45091;         // "Input"
inline constexpr uint32_t kTextIEOutput = 45102;        // "Output"
inline constexpr uint32_t kTextIEInLink = 45422;        // "InLink"
inline constexpr uint32_t kTextIEUnit = 12262;          // "Unit"
inline constexpr uint32_t kTextIEImport = 3751;         // "Import"
inline constexpr uint32_t kTextIESiteLabel = 16161;     // "Site"
inline constexpr uint32_t kTextIEAddress = 355001;      // "Address"
// The status template of a point and its tags.
inline constexpr uint32_t kTextIEHyperStatus = 218000;       // "HyperStatus"
inline constexpr uint32_t kTextIEStatusHyperText = 218064;   // "Status HyperText"
inline constexpr uint32_t kTextIESummaryValue = 218128;      // "Summary value"
inline constexpr uint32_t kTextIEValueOutput = 218192;       // "Value of the variable Output"
inline constexpr uint32_t kTextIEValueExport = 218256;       // "Value of the variable Export"
inline constexpr uint32_t kTextIEValueImport = 218320;       // "Value of the variable Import"
inline constexpr uint32_t kTextIEValueAutoManual = 218384;   // "Value of Auto/Manual"
inline constexpr uint32_t kTextIEValueAutoManualExport = 218448;  // "Value of Auto/Manual Export"
inline constexpr uint32_t kTextIEAutomatic = 104483;         // "Automatic"
inline constexpr uint32_t kTextIEStatusFormat = 259793;      // "Status Format"
inline constexpr uint32_t kTextIEAvailableTags = 259857;     // "Available Tags"
inline constexpr uint32_t kTextIEExport = 355065;       // "Export"
inline constexpr uint32_t kTextIEDateExchange = 355129;
inline constexpr uint32_t kTextIECountExchange = 355193;
inline constexpr uint32_t kTextIENeedExport = 355257;
inline constexpr uint32_t kTextIEDoExport = 355321;
inline constexpr uint32_t kTextIEDoImport = 355385;
inline constexpr uint32_t kTextIELabelDigital = 355449;
inline constexpr uint32_t kTextIELabelInteger = 355513;
inline constexpr uint32_t kTextIELabelReal = 355577;
inline constexpr uint32_t kTextIELabelString = 355769;
inline constexpr uint32_t kTextIEConnectedText = 355641;    // "Connected" (value text)
inline constexpr uint32_t kTextIEUnconnectedText = 355705;  // "Unconnected"

// The site's buttons (installers only).
inline constexpr int kIELevelInstaller = 3;
inline constexpr uint8_t kIECmdResetStats = 39;
inline constexpr uint8_t kIECmdDeleteInvalid = 40;
inline constexpr uint32_t kPicIEDeleteInvalid = 13896;  // delete
inline constexpr uint32_t kPicIEResetStats = 15990;     // refresh
inline constexpr uint32_t kTextSiteVNLabel = 226926;
inline constexpr uint32_t kTextSiteVOPLabel = 226955;
inline constexpr uint32_t kTextSiteQuorVLabel = 226974;
