// Texts of the sprites. Those with a dictionary entry are named by id (the
// page shows them in the user's language); the others are kept as the pages
// show them.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/lib/lang_text.h"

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
inline constexpr TLangText kSprResourceStatus{100414};
inline constexpr TLangText kSprWorkingMode{100453};
inline constexpr TLangText kSprStoppedRunning{100491};
inline constexpr TLangText kSprNormalFault{100522};
inline constexpr TLangText kSprBooleanValue{100551};
inline constexpr TLangText kSprPersonalize{100584};
inline constexpr TLangText kSprFalseIcon{100612};
inline constexpr TLangText kSprTrueIcon{100653};
inline constexpr TLangText kSprBreakerStyle{100693};
inline constexpr TLangText kSprTrueColour{100738};
inline constexpr TLangText kSprFalseColour{100782};
inline constexpr TLangText kSprValveStyle{100827};
inline constexpr TLangText kSprStatusName{100856};
inline constexpr TLangText kSprValueToDisplay{100884};
inline constexpr TLangText kSprValueStatus{100921};
inline constexpr TLangText kSprInputValue{100954};
inline constexpr TLangText kSprExportValue{100984};
inline constexpr TLangText kSprImportValue{101015};
inline constexpr TLangText kSprOutputValue{101046};
inline constexpr TLangText kSprAnalogueValue{101078};
inline constexpr TLangText kSprTypeOfCursor{101113};
inline constexpr TLangText kSprKind{101146};
inline constexpr TLangText kSprLowColour{101158};
inline constexpr std::string_view kSprNeutral = "Neutral";
inline constexpr std::string_view kSprTop = "Top";
inline constexpr TLangText kSprBackgroundColour{101199};
inline constexpr TLangText kSprTextColour{101235};
inline constexpr TLangText kSprUnit{101266};
inline constexpr std::string_view kSprFlow = "Flow";
inline constexpr TLangText kSprColor{101279};
inline constexpr TLangText kSprCounterValue{101295};
inline constexpr TLangText kSprCountingWay{101330};
inline constexpr TLangText kSprShotValue{101362};
inline constexpr TLangText kSprDeltaValue{101390};
inline constexpr TLangText kSprTextStyle{101423};
inline constexpr TLangText kSprBackground{101451};
inline constexpr TLangText kSprBoard{101469};
inline constexpr TLangText kSprBorderColour{101483};
inline constexpr TLangText kSprIcon{101516};
inline constexpr std::string_view kSprStyle = "Style";
inline constexpr TLangText kSprIntegers{101529};
inline constexpr TLangText kSprDecimals{101567};
inline constexpr std::string_view kSprBold = "Bold";
inline constexpr std::string_view kSprItalic = "Italic";
inline constexpr TLangText kSprPlanningValue{101608};
inline constexpr TLangText kSprBusStatus{101644};
inline constexpr TLangText kSprConnectedExtensions{101675};
inline constexpr TLangText kSprHint{101739};
inline constexpr TLangText kSprResourceValue{101757};
inline constexpr std::string_view kSprMode = "Mode";
inline constexpr std::string_view kSprDisconnectedState = "Etat d\xE9" "connect\xE9";
// The value choices' captions "Entrée" and "Sortie" (the state names stay).
inline constexpr TLangText kSprInputCaption{103568};
inline constexpr TLangText kSprOutputCaption{103583};
inline constexpr TLangText kSprAutoManual{98824};  // "Automatique/Manuel"
inline constexpr TLangText kSprFanMode{101797};

// Choice captions.
inline constexpr std::string_view kSprMonochrome = "Monochrome";
inline constexpr std::string_view kSprTwoColoured = "Two-colored";
inline constexpr std::string_view kSprVisualizeLabel = "Visualize the label";
inline constexpr std::string_view kSprVisualizeValue = "Visualize the value";
inline constexpr std::string_view kSprVisualizeBoth = "Visualize the label and the value";
inline constexpr std::string_view kSprDegrees = "\xB0" "C";  // Windows-1252
