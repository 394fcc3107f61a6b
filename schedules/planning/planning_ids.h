// Class ids, property numbers, dictionary texts and pictures of the
// plannings and their resources. Property numbers and names are part of the
// structure-file format.
#pragma once

#include <cstdint>

// ---- Class ids ---------------------------------------------------------------

inline constexpr int32_t kClassIdPropPlanningDay = 160;
inline constexpr int32_t kClassIdPlanningPeriod = 161;
inline constexpr int32_t kClassIdPlanningDay = 162;
inline constexpr int32_t kClassIdPlanningWeek = 163;
inline constexpr int32_t kClassIdPlanningYear = 164;
inline constexpr int32_t kClassIdPlanningDayType = 165;
inline constexpr int32_t kClassIdPlanningPlages = 166;
inline constexpr int32_t kClassIdPlanningDayPlg = 167;
inline constexpr int32_t kClassIdRessPlanningQ = 340;
// The daily planning's reflection for a data centre.
inline constexpr int32_t kClassIdPTCPlanningQ = 723;
// The resource ids are not consecutive and do not follow the order of the planning ids, so one
// cannot be computed from the other.
inline constexpr int32_t kClassIdRessPlanningH = 341;
inline constexpr int32_t kClassIdRessPlanningA = 351;
inline constexpr int32_t kClassIdRessPlanningPA = 358;

// ---- Kinds and limits ----------------------------------------------------------

// The digits of a day type or period number in the texts of a programme.
inline constexpr char kPlanningHexDigits[] = "0123456789ABCDEF";

// The kinds are 0, 1, 3 and 4, with a gap at 2, so they cannot be used as a dense index or looped
// over by count. HandleBaseField compares kind_ with them before it fills a whole programme.
inline constexpr uint8_t kPlanningKindDay = 0;
inline constexpr uint8_t kPlanningKindWeek = 1;
inline constexpr uint8_t kPlanningKindYear = 3;
inline constexpr uint8_t kPlanningKindPlages = 4;

// Fifteen periods use the digits 0 to E. The editor relies on this when it caps cell values at 14
// and stops its palette at 15 entries; a sixteenth period would need those limits changed too.
inline constexpr int kPlanningMaxPeriods = 15;
inline constexpr int kPlanningMinPeriods = 2;
// A plages planning has its own, smaller limits, from 1 to 5 periods.
inline constexpr int kPlagesMaxPeriods = 5;
inline constexpr int kPlagesMinPeriods = 1;
inline constexpr int kPlagesMaxRanges = 4;
// A day's type is written as one hex digit in the month fields, and SetMonth accepts 0 to 14,
// which matches this count.
inline constexpr int kPlanningMaxDayTypes = 15;
inline constexpr int kPlanningMinDayTypes = 2;
// Both years are included. The editor and the session variable use them less 2000, so the year
// select runs from 7 to 49.
inline constexpr int kYearFirst = 2007;
inline constexpr int kYearLast = 2049;
// At four bits a day, 183 bytes hold 366 days, enough for a leap year.
inline constexpr int kYearDataBytes = 183;
// The + 1 counts both end years: 2049 - 2007 + 1 = 43 years of 183 bytes. Moving either year
// changes the size of the data.
inline constexpr int kYearDataSize = (kYearLast - kYearFirst + 1) * kYearDataBytes;  // 7869
// Lies outside the period numbers 0 to 14, so it cannot be mistaken for a forced period.
inline constexpr uint8_t kPlanningAutomatic = 255;
// The unset start or end of a time range.
inline constexpr int32_t kPlgUnset = 9999;

// ---- Planning properties ---------------------------------------------------

enum : int32_t {
  // Numbers are unique only within one class of node, so constants of this enum may share a value.
  // Look a property up with the constant that belongs to the node's own class.
  kPlnPropKind = 1,
  kPlnPropManual = 2,
  kPlnPropReturnAuto = 3,
  kPlnPropAdvance = 4,
  kPlnPropAdvPeriod = 5,
  kPlnPropAdvTimeStart = 6,
  kPlnPropAdvTimeStop = 7,
  kPlnPropAdvMode = 8,
  kPlnPropFirstDay = 9,  // Day, Monday .. Sunday, Data
  kPlnPropYearSaturday = 10,
  kPlnPropYearSunday = 11,
  // The plages numbers reuse 9 to 11, which the other kinds give to their day and weekend
  // properties; the kind of planning decides which meaning holds.
  kPlgPropPeriodCount = 9,
  kPlgPropPlgCount = 10,
  kPlgPropDefaultCaption = 11,
  // Read on a period node, not on the planning, where number 1 is the kind.
  kPeriodPropColor = 1,
  kPeriodPropActivity = 16,
  kDayTypePropDay = 1,
  // A day type keeps its colour under 2, because 1 is its day profile; a period keeps its colour
  // under 1.
  kDayTypePropColor = 2,
};

// ---- Resource properties -----------------------------------------------------

enum : int32_t {
  // The resource numbers form one run from 35 to 48, separate from the planning's own, and are
  // looked up on the resource node.
  kPlrPropAdvTimeStart = 35,
  kPlrPropAdvTimeStop = 36,
  kPlrPropIndex = 37,
  kPlrPropCaption = 38,
  kPlrPropValue = 39,
  kPlrPropAdvIndex = 40,
  kPlrPropAdvCaption = 41,
  kPlrPropAdvValue = 42,
  kPlrPropOneShotMode = 43,
  kPlrPropOneShotMA = 44,
  kPlrPropOneShotUserChg = 45,
  kPlrPropOneShotWitness = 46,
  kPlrPropValueChanged = 47,
  kPlrPropYearModified = 48,
};

// Page sections of the planning resources.
inline constexpr int32_t kPlrSecStatus = 10;
inline constexpr int32_t kPlrSecYears = 11;
inline constexpr int32_t kPlrSecDayTypes = 12;
inline constexpr int32_t kPlrSecParameters = 13;
// The last two sections lie outside the run from 10 to 13, so a range test on that run misses
// them.
inline constexpr int32_t kPlrSecDayTypeList = 38;
inline constexpr int32_t kPlrSecYearAlone = 39;

// ---- Texts -----------------------------------------------------------------------

inline constexpr uint32_t kPlnTextInactive = 251001;
inline constexpr uint32_t kPlnTextActive = 251201;
// The settings add a number after this word, counted from 1 for plages and from 0 for the other
// kinds.
inline constexpr uint32_t kPlnTextPeriod = 251401;
inline constexpr uint32_t kPlnTextAutomaticResume = 251601;
inline constexpr uint32_t kPlnTextForcingPeriod = 251801;
inline constexpr uint32_t kPlnTextPeriodChange = 252001;
inline constexpr uint32_t kPlnTextManual = 252201;
inline constexpr uint32_t kPlnTextAutomatic = 252401;
// The current-period panel adds the colon itself and the footer uses the text without one, so the
// text should not end in a colon.
inline constexpr uint32_t kPlnTextCurrentPeriod = 252601;
inline constexpr uint32_t kPlnTextReturnAutoNext = 252801;
inline constexpr uint32_t kPlnTextOverlapError = 253001;
inline constexpr uint32_t kPlnTextHour = 253201;
inline constexpr uint32_t kPlnTextBegin = 253401;
inline constexpr uint32_t kPlnTextEnd = 253601;
inline constexpr uint32_t kPlnTextDailyLabel = 253801;
inline constexpr uint32_t kPlnTextWeeklyLabel = 254001;
inline constexpr uint32_t kPlnTextYearlyLabel = 254201;
inline constexpr uint32_t kPlnTextPlagesLabel = 254401;
inline constexpr uint32_t kPlnTextPlanningWord = 254601;
inline constexpr uint32_t kPlnTextModifiedBy = 254801;
inline constexpr uint32_t kPlnTextExternalSource = 255001;
inline constexpr uint32_t kPlnTextReturnAutoShort = 255201;
inline constexpr uint32_t kPlnTextAnticipated = 255401;
inline constexpr uint32_t kPlnTextWitnessIndex = 255601;
inline constexpr uint32_t kPlnTextAll = 255801;
// Caption of the submit button that sends the edited rows, not the name of a state.
inline constexpr uint32_t kPlnTextEnable = 256001;
inline constexpr uint32_t kPlnTextPlanificationKind = 256201;
inline constexpr uint32_t kPlnTextParameters = 256401;
inline constexpr uint32_t kPlnTextStatusColon = 256601;
inline constexpr uint32_t kPlnTextPeriodList = 256801;
inline constexpr uint32_t kPlnTextSlotsPerPeriod = 257001;
inline constexpr uint32_t kPlnTextLegendChoice = 257201;
inline constexpr uint32_t kPlnTextOff = 257401;

// ---- Pictures -------------------------------------------------------------------

inline constexpr uint32_t kPicPlanningWeekendOn = 73121;
// The script block passes the On picture first and this one second, both as GIF addresses;
// swapping them would swap the pictures in the script.
inline constexpr uint32_t kPicPlanningWeekendOff = 73185;
inline constexpr uint32_t kPicPlanningAdd = 13694;
inline constexpr uint32_t kPicPlanningRemove = 13896;
// The class pictures of the planning resources are not carried among the
// built-in files: they show the action schedule's icon and picture.
inline constexpr uint32_t kIconPlanningRess = 2385887;
inline constexpr uint32_t kPicturePlanningRess = 2386021;

// ---- The operator-terminal pages (planning_terminal.cpp) ------------------------------

inline constexpr uint32_t kPlnTextManualForcing = 216641;  // "Forçage manuel"
inline constexpr uint32_t kPlnTextEdition = 216769;        // "Edition"
// Shared with the rest of the station.
inline constexpr uint32_t kPlnTextYes = 7472;
inline constexpr uint32_t kPlnTextNo = 7451;
inline constexpr uint32_t kPlnTextPlage = 60049;  // "Plage"
inline constexpr uint32_t kPlnTextTypicalDays = 217409;
inline constexpr uint32_t kPlnTextDayType = 217537;
inline constexpr uint32_t kPlnTextDayTypeList = 217665;
inline constexpr uint32_t kPlnTextForcedManual = 104547;  // "Forced in Manual Mode"
inline constexpr uint32_t kPlnTextLegend = 260977;        // "Légende"
inline constexpr uint32_t kPlnTextRepresentation = 5312;
inline constexpr uint32_t kPlnTextAnticipationSection = 260305;
inline constexpr uint32_t kPicPlanningSaturdays = 73249;
inline constexpr uint32_t kPicPlanningSundays = 73361;
// The planning editor as a synoptic actor (planning_actor.cpp).
inline constexpr uint32_t kPlnTextShowForcing = 216897;
inline constexpr uint32_t kPlnTextValidateButton = 217025;
inline constexpr uint32_t kPlnTextDayTypeTable = 217153;
inline constexpr uint32_t kPlnTextShowWeekEnds = 217281;
