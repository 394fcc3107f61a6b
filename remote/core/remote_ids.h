// Class ids, pictures and dictionary texts of the import/export base.
#pragma once

#include <cstdint>

#include "kernel/lib/file_ids.h"

inline constexpr int32_t kClassIdRessIEDigital = 612;
inline constexpr int32_t kClassIdRessIEReal = 613;
inline constexpr int32_t kClassIdRessIEString = 614;
inline constexpr int32_t kClassIdRessIEInteger = 639;

// The pictures of points and sites (the basic points' and the resources'
// own until the import/export pictures come).
inline constexpr uint32_t kIconIEPoint = 2207167;
inline constexpr uint32_t kIconIESite = 353173;
// A point's picture by its direction, and by what its witness watches.
inline constexpr uint32_t kPictureIEImport = 2258091;
inline constexpr uint32_t kPictureIEExport = 2259591;
inline constexpr uint32_t kPictureIEExchange = 2261159;
inline constexpr uint32_t kPictureIEOutput = kIconIEPointOutput;
// Whether a chain is forced.
inline constexpr uint32_t kPictureIEManual = 357250;
inline constexpr uint32_t kPictureIEAutomatic = 357439;

// Texts (data/dictionary/remote.tsv; the existing entries are shared).
inline constexpr uint32_t kTextIEDeleteInvalid = 372481;
inline constexpr uint32_t kTextIEResetStats = 372609;
inline constexpr uint32_t kTextIEKind = 44090;          // "Kind"
// The caption of the kind on the pages: "Type" / "Kind".
inline constexpr uint32_t kTextIEKindCaption = 9458;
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

// Properties of the points and sites (data/dictionary/remote.tsv).
inline constexpr uint32_t kTextIEMode = 7292;           // "Mode"
inline constexpr uint32_t kTextIEInManual = 362001;
inline constexpr uint32_t kTextIEOutManual = 362065;
inline constexpr uint32_t kTextIEImportCpt = 362129;
inline constexpr uint32_t kTextIEBuild = 362193;
inline constexpr uint32_t kTextIEBuildBySrc = 362257;
inline constexpr uint32_t kTextIEBuildAll = 362321;
inline constexpr uint32_t kTextIEReverse = 362385;
inline constexpr uint32_t kTextIELen = 362449;
inline constexpr uint32_t kTextIEInFArg = 362513;
inline constexpr uint32_t kTextIEInHyst = 362577;
inline constexpr uint32_t kTextIEInMVal = 362641;
inline constexpr uint32_t kTextIEInLMin = 362705;
inline constexpr uint32_t kTextIEInLMax = 362769;
inline constexpr uint32_t kTextIEOutFArg = 362833;
inline constexpr uint32_t kTextIEOutHyst = 362897;
inline constexpr uint32_t kTextIEOutMVal = 362961;
inline constexpr uint32_t kTextIEOutLMin = 363025;
inline constexpr uint32_t kTextIEOutLMax = 363089;
inline constexpr uint32_t kTextIETrueStr = 44633;
inline constexpr uint32_t kTextIEFalseStr = 44642;
inline constexpr uint32_t kTextIEOutUpDelay = 158554;
inline constexpr uint32_t kTextIEOutDownDelay = 158566;
inline constexpr uint32_t kTextIEOutMinDelay = 158580;
inline constexpr uint32_t kTextIEOutMaxDelay = 158593;
inline constexpr uint32_t kTextIEManualVal = 158635;
inline constexpr uint32_t kTextIEWMin = 158686;
inline constexpr uint32_t kTextIEWMax = 158692;
inline constexpr uint32_t kTextIEWHysteresis = 43957;
inline constexpr uint32_t kTextIEInFA = 42819;
inline constexpr uint32_t kTextIEInFB = 42825;
inline constexpr uint32_t kTextIEOutFA = 42872;
inline constexpr uint32_t kTextIEOutFB = 42879;
inline constexpr uint32_t kTextIEIntegerCount = 44677;  // "Integer"
inline constexpr uint32_t kTextIEDecimalCount = 44686;  // "Decimal"

// Captions of the points' and sites' pages.
inline constexpr uint32_t kTextIEStatistics = 423151;
inline constexpr uint32_t kTextIEParameters = 374001;
inline constexpr uint32_t kTextIEKindBoth = 376561;  // "Import/Export"
inline constexpr uint32_t kTextIEExportStatistics = 326001;
inline constexpr uint32_t kTextIEImportStatistics = 326129;
inline constexpr uint32_t kTextIEExportCounts = 326257;
inline constexpr uint32_t kTextIEImportCounts = 326385;
inline constexpr uint32_t kTextIEErrorCount = 326513;
inline constexpr uint32_t kTextIEOperationalMode = 326641;
inline constexpr uint32_t kTextIEModeRequest = 326769;
inline constexpr uint32_t kTextIEModeReceipt = 326897;
inline constexpr uint32_t kTextIEOutputProcessing = 327025;
inline constexpr uint32_t kTextIEReverseRow = 327153;
inline constexpr uint32_t kTextIEDelayUp = 327281;
inline constexpr uint32_t kTextIEDelayDown = 327409;
inline constexpr uint32_t kTextIEMinTrue = 327537;
inline constexpr uint32_t kTextIEMaxTrue = 327665;
inline constexpr uint32_t kTextIEMaxLength = 327793;
inline constexpr uint32_t kTextIEWitnessDigital = 327921;  // 3 captions, 128 apart
inline constexpr uint32_t kTextIEWitnessText = 328305;     // 3 captions, 128 apart
inline constexpr uint32_t kTextIEWitnessAnalog = 328689;   // 3 captions, 128 apart
inline constexpr uint32_t kTextIEIntegerDigits = 329073;
inline constexpr uint32_t kTextIEDecimalDigits = 329201;
inline constexpr uint32_t kTextIEThresholdState = 329329;
inline constexpr uint32_t kTextIEUnitValue = 329457;
inline constexpr uint32_t kTextIEValueInput = 329585;
inline constexpr uint32_t kTextIEChainExport = 329713;
inline constexpr uint32_t kTextIEChainImport = 329841;
// The chain drawing's captions (shared entries).
inline constexpr uint32_t kTextIEChainValue = 9578;         // "Value"
inline constexpr uint32_t kTextIEChainHysteresis = 96742;   // "Hysteresis"
inline constexpr uint32_t kTextIEChainConversion = 415212;  // "Conversion"
inline constexpr uint32_t kTextIEChainMaximum = 415597;     // "Maximum"
inline constexpr uint32_t kTextIEChainMinimum = 415578;     // "Minimum"
inline constexpr uint32_t kTextIEKindColon = 329969;
inline constexpr uint32_t kTextIEExportAll = 330097;
inline constexpr uint32_t kTextIEImportAll = 330225;
inline constexpr uint32_t kTextIEInputColon = 330353;
inline constexpr uint32_t kTextIETrue = 330481;
inline constexpr uint32_t kTextIEFalse = 330609;
// The points' category in the add panel (their icon record's kind text).
inline constexpr uint32_t kTextIECategory = 330737;  // "VOP communication"
inline constexpr uint32_t kTextIEOperationValue = 96213;
inline constexpr uint32_t kTextIETrueLegend = 96253;
inline constexpr uint32_t kTextIEFalseLegend = 96280;
inline constexpr uint32_t kTextIEMaxThreshold = 96500;
inline constexpr uint32_t kTextIEMinThreshold = 96534;
inline constexpr uint32_t kTextIEThresholdHyst = 96568;
inline constexpr uint32_t kTextIEMaxAlarm = 96045;
inline constexpr uint32_t kTextIEMinAlarm = 96086;
inline constexpr uint32_t kTextIEIfUnconnected = 371201;
// The witness on the point's page.
inline constexpr uint32_t kTextIEWitnessCaption = 134252;  // "Witness"
inline constexpr uint32_t kTextIEWitnessOff = 131382;      // "Inactive alarm"
inline constexpr uint32_t kTextIEWitnessOn = 131463;       // "Active alarm"

// The site's buttons (installers only).
inline constexpr int kIELevelInstaller = 3;
inline constexpr uint8_t kIECmdResetStats = 39;
inline constexpr uint8_t kIECmdDeleteInvalid = 40;
// Buttons are numbered 1..40 (kMaxButton).
inline constexpr uint8_t kIECmdExportAll = 36;
inline constexpr uint8_t kIECmdImportAll = 37;
inline constexpr uint32_t kPicIEDeleteInvalid = 13896;  // delete
inline constexpr uint32_t kPicIEResetStats = 15990;     // refresh
inline constexpr uint32_t kPicIEExportAll = 15990;
inline constexpr uint32_t kPicIEImportAll = 15990;
inline constexpr uint32_t kTextSiteVNLabel = 226926;
inline constexpr uint32_t kTextSiteVOPLabel = 226955;
inline constexpr uint32_t kTextSiteQuorVLabel = 226974;
