// Texts of the sprites. Those with a dictionary entry are named by id (the
// page shows them in the user's language); the others are kept as the pages
// show them.
#pragma once

#include <cstdint>
#include <string_view>

// Dictionary entries.
inline constexpr uint32_t kTxtSpriteAutomatic = 24196;
inline constexpr uint32_t kTxtSpriteForcedManual = 104547;  // "Forced in Manual Mode"
inline constexpr uint32_t kTxtSpriteConnected = 44532;
inline constexpr uint32_t kTxtSpriteUnconnected = 17747;
inline constexpr uint32_t kTxtSpriteDisabledRess = 131816;  // "Disabled ressource"
inline constexpr uint32_t kTxtSpriteRessFault = 131932;     // "Ressource fault"
inline constexpr uint32_t kTxtSpriteExport = 22012;
inline constexpr uint32_t kTxtSpriteOutput = 45102;
inline constexpr uint32_t kTxtSpriteFault = 44510;
inline constexpr uint32_t kTxtSpriteUnit = 12262;

// Titles and words of the drawings.
inline constexpr std::string_view kSprWork = "Work";
inline constexpr std::string_view kSprNormal = "Normal";
inline constexpr std::string_view kSprStop = "Stop";
inline constexpr std::string_view kSprLowLevel = "Low level";
inline constexpr std::string_view kSprHighLevel = "High level";
inline constexpr std::string_view kSprNeutralLevel = "Neutral level";
inline constexpr std::string_view kSprInput = "Input";
inline constexpr std::string_view kSprImport = "Import";
inline constexpr std::string_view kSprRun = "Run";
inline constexpr std::string_view kSprClear = "Clear";
inline constexpr std::string_view kSprSet = "Set";
inline constexpr std::string_view kSprInhibition = "Inhibition";
inline constexpr std::string_view kSprCountdown = "Countdown";
inline constexpr std::string_view kSprCount = "Count";
inline constexpr std::string_view kSprShot = "Shot";
inline constexpr std::string_view kSprDelta = "Delta";
inline constexpr std::string_view kSprExtensions = "Extensions";
inline constexpr std::string_view kSprExpension = "Expension";
inline constexpr std::string_view kSprOpening = "Opening";
inline constexpr std::string_view kSprClosing = "Closing";
inline constexpr std::string_view kSprSleep = "Sleep";
inline constexpr std::string_view kSprForcedClosed = "Forced closed";
inline constexpr std::string_view kSprForcedOpen = "Forced open";
inline constexpr std::string_view kSprMeasuredTemp = "Measured temperature";
inline constexpr std::string_view kSprSetPointTemp = "Setpoint temperature";
inline constexpr std::string_view kSprAmbientTemp = "Ambient temperature";
inline constexpr std::string_view kSprFrozen = "Fig\xE9";
inline constexpr std::string_view kSprShiftedSetPoint = "Consigne d\xE9" "cal\xE9" "e";
inline constexpr std::string_view kSprVentilation = "Ventilation";
inline constexpr std::string_view kSprSpeed = "Speed";

// Captions of the settings rows.
inline constexpr std::string_view kSprResourceStatus = "Resource status";
inline constexpr std::string_view kSprWorkingMode = "Working mode";
inline constexpr std::string_view kSprStoppedRunning = "Stopped/Running";
inline constexpr std::string_view kSprNormalFault = "Normal/Fault";
inline constexpr std::string_view kSprBooleanValue = "Boolean value";
inline constexpr std::string_view kSprPersonalize = "Personalize";
inline constexpr std::string_view kSprFalseIcon = "False status icon";
inline constexpr std::string_view kSprTrueIcon = "True status icon";
inline constexpr std::string_view kSprBreakerStyle = "Circuit breaker style";
inline constexpr std::string_view kSprTrueColour = "True status colour";
inline constexpr std::string_view kSprFalseColour = "False status colour";
inline constexpr std::string_view kSprValveStyle = "Valve style";
inline constexpr std::string_view kSprStatusName = "Status name";
inline constexpr std::string_view kSprValueToDisplay = "Value to display";
inline constexpr std::string_view kSprValueStatus = "Value status";
inline constexpr std::string_view kSprInputValue = "Input value";
inline constexpr std::string_view kSprExportValue = "Export value";
inline constexpr std::string_view kSprImportValue = "Import value";
inline constexpr std::string_view kSprOutputValue = "Output value";
inline constexpr std::string_view kSprAnalogueValue = "Analogue value";
inline constexpr std::string_view kSprTypeOfCursor = "Type of Cursor";
inline constexpr std::string_view kSprKind = "Kind";
inline constexpr std::string_view kSprLowColour = "Low level colour";
inline constexpr std::string_view kSprNeutral = "Neutral";
inline constexpr std::string_view kSprTop = "Top";
inline constexpr std::string_view kSprBackgroundColour = "Background Colour";
inline constexpr std::string_view kSprTextColour = "Text Colour";
inline constexpr std::string_view kSprUnit = "Unit";
inline constexpr std::string_view kSprFlow = "Flow";
inline constexpr std::string_view kSprColor = "Color";
inline constexpr std::string_view kSprCounterValue = "Counter value";
inline constexpr std::string_view kSprCountingWay = "Counting way";
inline constexpr std::string_view kSprShotValue = "Shot value";
inline constexpr std::string_view kSprDeltaValue = "Value of Delta";
inline constexpr std::string_view kSprTextStyle = "Text style";
inline constexpr std::string_view kSprBackground = "Background";
inline constexpr std::string_view kSprBoard = "Board";
inline constexpr std::string_view kSprBorderColour = "Border Colour";
inline constexpr std::string_view kSprIcon = "Icon";
inline constexpr std::string_view kSprStyle = "Style";
inline constexpr std::string_view kSprIntegers = "Number of integers";
inline constexpr std::string_view kSprDecimals = "Number of decimals";
inline constexpr std::string_view kSprBold = "Bold";
inline constexpr std::string_view kSprItalic = "Italic";
inline constexpr std::string_view kSprPlanningValue = "Planning value";
inline constexpr std::string_view kSprBusStatus = "KelBUS status";
inline constexpr std::string_view kSprConnectedExtensions = "Number of connected extensions";
inline constexpr std::string_view kSprHint = "Hint";
inline constexpr std::string_view kSprResourceValue = "Resource value";
inline constexpr std::string_view kSprMode = "Mode";
inline constexpr std::string_view kSprDisconnectedState = "Etat d\xE9" "connect\xE9";
inline constexpr std::string_view kSprAutoManual = "Automatique/Manual";
inline constexpr std::string_view kSprFanMode = "Fan mode";

// Choice captions.
inline constexpr std::string_view kSprMonochrome = "Monochrome";
inline constexpr std::string_view kSprTwoColoured = "Two-colored";
inline constexpr std::string_view kSprVisualizeLabel = "Visualize the label";
inline constexpr std::string_view kSprVisualizeValue = "Visualize the value";
inline constexpr std::string_view kSprVisualizeBoth = "Visualize the label and the value";
inline constexpr std::string_view kSprDegrees = "\xB0" "C";  // Windows-1252
