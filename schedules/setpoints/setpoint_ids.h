// Class ids, property numbers, limits, dictionary texts and pictures of the
// planned-setpoint lists. Property names are part of the structure-file
// format; the numbers of the period, setpoint and rule children start at 1
// because index 0 names a node itself.
#pragma once

#include <cstddef>
#include <cstdint>

// Gives the planned list, its periods and the setpoint table one shared set of property numbers,
// limits and text and picture ids. Each kind of node numbers its own properties, so a number means
// nothing without the node: 1 is a label on a period, a start offset on a setpoint and a type on a
// rule. Children that come in runs are found by a first number plus n - 1, which ties each run's
// limit to the numbers that follow it. The JSON import also takes its period limit from here, to
// refuse a text before it touches the list.
inline constexpr int32_t kClassIdRessSetPointsPlannedList = 376;

// ---- Limits ------------------------------------------------------------------

inline constexpr int kSpMaxPeriods = 21;
// With SetPoint1 at 17, twenty setpoints take period properties 17 to 36.
inline constexpr int kSpMaxSetPoints = 20;
// A hundred setpoints numbered the same way would end at 17 + 99 = 116.
inline constexpr int kSpMaxEventSetPoints = 100;
// Sixteen pins fill 42 to 57 of the list's properties. A seventeenth would take 58, and an
// eighteenth would collide with Period1 at 59.
inline constexpr int kSpMaxPins = 16;
inline constexpr int kSpMinPins = 2;
inline constexpr int32_t kSpComputeDelayMin = 7200;
inline constexpr int32_t kSpComputeDelayMax = 86400;
// 1440 minutes are 24 hours.
inline constexpr int32_t kSpAdvMinutesMax = 1440;
// The largest int32_t, so it sorts after every other time. Test for it before adding an offset,
// because the sum would overflow.
inline constexpr int32_t kSpNever = 2147483647;
inline constexpr int32_t kSpApplyEvery = 5;
inline constexpr int32_t kSpWitnessPulseMs = 2000;
// Labels, descriptions and captions.
inline constexpr size_t kSetPointTextMax = 255;
// Long loops let the station breathe every this many items.
inline constexpr int kSpLoopHookEvery = 100;

// ---- Period (TNodPeriod) -------------------------------------------------------

enum : int32_t {
  kPerPropLabel = 1,
  kPerPropDescription = 2,
  kPerPropDateStart = 3,
  kPerPropDateEnd = 4,
  kPerPropPriority = 5,
  kPerPropCreatorId = 6,
  kPerPropCreateDate = 7,
  kPerPropUpdaterId = 8,
  kPerPropUpdateDate = 9,
  kPerPropCountIndex = 10,
  kPerPropHasRecurence = 11,
  kPerPropRecurence = 12,
  kPerPropStatus = 13,
  kPerPropType = 14,
  kPerPropReset = 15,
  // The JSON writer asks the period for this property first and falls back to MaxSetPoints() when
  // the period does not answer.
  kPerPropNbMaxSp = 16,
  // SetPoint1 is 17 and SetPoint20 is 36. The run starts right after the last fixed property, so a
  // new fixed one cannot be given 17 without moving every setpoint.
  kPerPropFirstSetPoint = 17,  // "SetPoint1"; SetPoint n is n + 16
};

// An import spares the default type when it frees the periods a text leaves out. Losing its rule
// turns a period of another type into kPerTypeEvent.
enum : uint8_t { kPerTypeEmpty = 0, kPerTypeDefault = 1, kPerTypeEvent = 2, kPerTypeImported = 3 };

// ---- Setpoint (TNodSetPoint) and rule (TNodRecurrence) ---------------------------

enum : int32_t {
  kSptPropStartOffset = 1,
  kSptPropDuration = 2,
  kSptPropValue = 3,
  kSptPropLabel = 4,
  kSptPropDescription = 5,
  // The number of a setpoint in the list's table, not a position within the period. The import
  // looks up the value by this number and stores it beside the index.
  kSptPropIndex = 6,
  kSptPropColor = 7,
};

enum : int32_t {
  kRecPropType = 1,
  kRecPropNbOnType = 2,
  // Zero means not set here and in the month and day numbers below: the JSON writer puts null for
  // it, and the reader turns null back into 0.
  kRecPropNbOccur = 3,
  kRecPropWeekNum = 4,
  kRecPropMonthNum = 5,
  kRecPropDayNum = 6,
};

// ---- The list resource -------------------------------------------------------------

enum : int32_t {
  kSplPropValue = 35,
  kSplPropCaption = 36,
  kSplPropIndex = 37,
  kSplPropCountVal = 38,
  kSplPropCountPer = 39,
  kSplPropKind = 40,
  kSplPropDefault = 41,
  kSplPropFirstIn = 42,      // "In1" .. "In16": 42 .. 57
  // The last of 21 periods is 59 + 20 = 79, just short of the fixed properties that resume at 81.
  kSplPropFirstPeriod = 59,  // "Period1" .. "Period21": 59 .. 79
  kSplPropFVPerm = 81,
  kSplPropFV = 82,
  kSplPropHasAnticipation = 83,
  kSplPropAnticipationMode = 84,
  kSplPropAdvTimeStart = 85,
  kSplPropAdvTimeStop = 86,
  kSplPropAdvIndex = 87,
  kSplPropAdvCaption = 88,
  kSplPropAdvValue = 89,
  kSplPropColor = 90,
  kSplPropComputeDelayMax = 91,
  kSplPropNbMaxPeriods = 92,
  kSplPropPeriodEvt = 93,
  kSplPropHasToBeShown = 94,
  kSplPropResetDefPeriod = 95,
};

// Option bits the list sets on creation.
inline constexpr uint16_t kSplOptions = 0xC0;

// ---- Texts -----------------------------------------------------------------------------

inline constexpr uint32_t kSpTextLabel = 258001;
inline constexpr uint32_t kSpTextWitnessIndex = 258033;
inline constexpr uint32_t kSpTextCurrentSetPoint = 258097;
inline constexpr uint32_t kSpTextDefaultSetPoint = 258161;
inline constexpr uint32_t kSpTextUndefined = 258225;
inline constexpr uint32_t kSpTextNotComputed = 258257;
inline constexpr uint32_t kSpTextAnticipated = 258321;
inline constexpr uint32_t kSpTextDefaultPeriod = 258385;
inline constexpr uint32_t kSpTextEventPeriod = 258449;
inline constexpr uint32_t kSpTextErrNoItem = 258513;
inline constexpr uint32_t kSpTextErrBadId = 258609;
inline constexpr uint32_t kSpTextErrNoList = 258705;
inline constexpr uint32_t kSpTextErrEmptyFolder = 258801;
inline constexpr uint32_t kSpTextErrEmptySet = 258897;
inline constexpr uint32_t kSpTextErrNoResource = 258993;
inline constexpr uint32_t kSpTextErrParsing = 259089;
inline constexpr uint32_t kSpTextErrSeveral = 259185;
inline constexpr uint32_t kSpTextErrMaxPeriods = 259281;
inline constexpr uint32_t kSpTextErrMaxSetPoints = 259377;
inline constexpr uint32_t kSpTextSetPointWord = 259473;
inline constexpr uint32_t kSpTextOpenAgenda = 259505;
inline constexpr uint32_t kSpTextTheInstructions = 259569;
inline constexpr uint32_t kSpTextReturnAuto = 259633;
inline constexpr uint32_t kSpTextAtNextChange = 259697;
inline constexpr uint32_t kSpTextStatusFormat = 259793;
inline constexpr uint32_t kSpTextAvailableTags = 259857;
inline constexpr uint32_t kSpTextPreviousSetPoint = 259921;
inline constexpr uint32_t kSpTextNextSetPoint = 259985;
inline constexpr uint32_t kSpTextModeDefinitions = 260049;
inline constexpr uint32_t kSpTextDefaultValues = 260113;
inline constexpr uint32_t kSpTextResourceColor = 260177;
inline constexpr uint32_t kSpTextShownInAgenda = 260241;
inline constexpr uint32_t kSpTextAnticipation = 260305;
inline constexpr uint32_t kSpTextEnableAnticipation = 260369;
inline constexpr uint32_t kSpTextModeToAnticipate = 260433;
inline constexpr uint32_t kSpTextAdvStartMinutes = 260497;
inline constexpr uint32_t kSpTextAdvStopMinutes = 260593;
inline constexpr uint32_t kSpTextAddInput = 260689;
inline constexpr uint32_t kSpTextRemoveInput = 260753;
inline constexpr uint32_t kSpTextValue = 260945;
inline constexpr uint32_t kSpTextLegend = 260977;
inline constexpr uint32_t kSpTextColor = 261009;
// Shared with the rest of the station.
inline constexpr uint32_t kSpTextForcedManual = 104547;  // "Forced in Manual Mode"
inline constexpr uint32_t kSpTextPlanificationKind = 256201;

// ---- Pictures ---------------------------------------------------------------------------

inline constexpr uint32_t kPicSetPointList = 4154047;
inline constexpr uint32_t kIconSetPointList = 4154335;
inline constexpr uint32_t kIconSetPointListAdvance = 4160626;
inline constexpr uint32_t kPicOpenAgenda = 4167845;
inline constexpr uint32_t kPicExportInstructions = 20470;

// ---- The setpoint table (TNodRessSetPoint) ------------------------------------------

inline constexpr int32_t kClassIdRessSetPoint = 326;

enum : int32_t {
  // The table has its own order from 35 on: 35 is the index here but the value in the planned
  // list, so the two sets cannot be exchanged.
  kStpPropIndex = 35,
  kStpPropValue = 36,
  kStpPropCaption = 37,
  kStpPropCountIndex = 38,
  kStpPropManualVal = 39,
  kStpPropKind = 40,
  kStpPropFirstIn = 41,  // "In1" .. "In8": 41 .. 48
};

inline constexpr int kStpMinPins = 2;
inline constexpr int kStpMaxPins = 8;
// Fourteen nines stay below 2^53, so whole numbers up to here are exact in a double. Near the
// limit neighbouring doubles lie 1/64 apart, so decimals are rounded.
inline constexpr double kStpValueMax = 99999999999999.0;

// These are choices, not bit flags: caption and value together is 0, not 1 | 2, and so is what a
// zeroed field selects.
enum : uint8_t { kStpKindCaptionValue = 0, kStpKindCaption = 1, kStpKindValue = 2 };

inline constexpr uint32_t kStpTextLabel = 216001;
inline constexpr uint32_t kStpTextChoice = 216129;
inline constexpr uint32_t kStpTextKindBoth = 216257;
inline constexpr uint32_t kStpTextKindCaption = 216385;
inline constexpr uint32_t kStpTextKindValue = 216513;
// Shared with the rest of the station.
inline constexpr uint32_t kStpTextSetPoint = 8266;        // "Setpoint"
inline constexpr uint32_t kStpTextAddInput = 138638;      // "Add one Input"
inline constexpr uint32_t kStpTextRemoveInput = 138757;   // "Remove one Input"

inline constexpr uint32_t kPicSetPointTable = 2587740;
inline constexpr uint32_t kIconSetPointTable = 2587875;
