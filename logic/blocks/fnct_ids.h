// Class ids, dictionary texts and pictures of the function blocks, and the
// catalogue every block class reads its label, family and pictures from.
// Class ids and property numbers are part of the structure-file format.
#pragma once

#include <cstdint>
#include <span>

// ---- Base classes ----------------------------------------------------------

inline constexpr int32_t kClassIdFnct = 63;
inline constexpr int32_t kClassIdFnctNil = 321;

// ---- Texts -----------------------------------------------------------------

inline constexpr uint32_t kTextFnctIn = 45098;            // "In"
inline constexpr uint32_t kTextFnctView = 45458;          // "View"
inline constexpr uint32_t kTextFnctAddInput = 138638;     // "Add one Input"
inline constexpr uint32_t kTextFnctRemoveInput = 138757;  // "Remove one Input"
inline constexpr uint32_t kTextFnctFamOthers = 19579;     // "Others"
inline constexpr uint32_t kTextFnctLabelFunctions = 415001;  // "Functions"
inline constexpr uint32_t kTextFnctLabelNil = 415024;  // "NIL"
inline constexpr uint32_t kTextFnctFamArithmetic = 415035;  // "Arithmetic"
inline constexpr uint32_t kTextFnctFamAnalogic = 415062;  // "Analogic"
inline constexpr uint32_t kTextFnctFamLogic = 415085;  // "Logic"
inline constexpr uint32_t kTextFnctFamComparison = 415102;  // "Comparison"
inline constexpr uint32_t kTextFnctFamGenerators = 415128;  // "Generators"
inline constexpr uint32_t kTextFnctFamTime = 415154;  // "Time "
inline constexpr uint32_t kTextFnctFamRegulation = 415170;  // "Regulation"
inline constexpr uint32_t kTextFnctFamString = 415195;  // "String"
inline constexpr uint32_t kTextFnctFamConversion = 415212;  // "Conversion"
inline constexpr uint32_t kTextFnctFamMeasure = 415237;  // "Measure"
inline constexpr uint32_t kTextFnctAddOutput = 415255;  // "Add one Output"
inline constexpr uint32_t kTextFnctRemoveOutput = 415292;  // "Remove one Output"
inline constexpr uint32_t kTextFnctAddPoint = 415332;  // "Add a point"
inline constexpr uint32_t kTextFnctRemovePoint = 415364;  // "Remove a point"
inline constexpr uint32_t kTextFnctFunction = 415399;  // "Function"
inline constexpr uint32_t kTextFnctReverse = 415420;  // "Click to Reverse"
inline constexpr uint32_t kTextFnctFamAppraiser = 418401;  // "Appraiser"
inline constexpr uint32_t kTextFnctEditFormula = 418551;  // "Edit the Formula"
inline constexpr uint32_t kTextFnctFormulaError = 418591;  // "Error in formula !"
inline constexpr uint32_t kTextFnctFormula = 418641;  // "Formula"
inline constexpr uint32_t kTextFnctResult = 418661;  // "Result"

// Captions of the time-base and period selects.
inline constexpr uint32_t kTextFnctSecond = 1013;  // "Second"
inline constexpr uint32_t kTextFnctMinute = 1060;  // "Minute"
inline constexpr uint32_t kTextFnctHour = 1130;    // "Hour"
inline constexpr uint32_t kTextFnctDay = 1200;     // "Day"
inline constexpr uint32_t kTextFnctMonth = 1354;   // "Month"
inline constexpr uint32_t kTextFnctYear = 1384;    // "Year"
inline constexpr uint32_t kTextFnctNo = 7451;      // "No"
inline constexpr uint32_t kTextFnctPerSecond = 207710;
inline constexpr uint32_t kTextFnctPerMinute = 207760;
inline constexpr uint32_t kTextFnctPerHour = 207810;
inline constexpr uint32_t kTextFnctAtMidnight = 208250;         // "à minuit"
inline constexpr uint32_t kTextFnctFirstAtMidnight = 208300;    // "le 1er à minuit"
inline constexpr uint32_t kTextFnctJanuaryAtMidnight = 208380;  // "le 1er janvier à minuit"
// The flow periods: "15 Seconds", "30 Seconds", "Minute", "1/4 Hour",
// "1/2 Hour", "Hour", "Midnight".
inline constexpr uint32_t kTextFnctFlowPeriods[] = {384709, 384805, kTextFnctMinute, 385093,
                                                    385189, kTextFnctHour, 385669};

// The flow meter resource.
inline constexpr int32_t kClassIdRessFlow = 692;
inline constexpr uint32_t kTextRessFlowLabel = 418251;       // "Flow meter"
inline constexpr uint32_t kTextRessFlowActivation = 418281;  // "When "Flow" gets out of bounds"
inline constexpr uint32_t kIconRessFlow = 3351666;

// ---- Pictures --------------------------------------------------------------

inline constexpr uint32_t kIconFnct = 387698;
inline constexpr uint32_t kIconFnctNil = 387799;
inline constexpr uint32_t kPictureFnctNilBox = 387897;
inline constexpr uint32_t kPictureFnctFrame = 358367;
inline constexpr uint32_t kPictureFnctBackground = 358417;
inline constexpr uint32_t kPictureFnctAdd = 13694;
inline constexpr uint32_t kPictureFnctRemove = 13896;
inline constexpr uint32_t kPictureFnctNotOff = 387450;
inline constexpr uint32_t kPictureFnctNotOn = 387531;
inline constexpr uint32_t kPictureFnctLink = 161131;
inline constexpr uint32_t kPictureFnctOutput = 387618;

// ---- Catalogue -------------------------------------------------------------

// One row per block class: its label, its family (the palette group), its
// class icon and the picture drawn in its box.
struct TFnctCatalogueRow {
  int32_t ClassId;
  uint32_t Label;
  uint32_t Family;
  uint32_t Icon;
  uint32_t Box;
};

inline constexpr TFnctCatalogueRow kFnctCatalogue[] = {
    {kClassIdFnctNil, kTextFnctLabelNil, kTextFnctFamOthers, kIconFnctNil, kPictureFnctNilBox},
    {595, 415462, kTextFnctFamArithmetic, 1859511, 1859597},
    {596, 415483, kTextFnctFamArithmetic, 1859732, 1859809},
    {597, 415511, kTextFnctFamArithmetic, 1859924, 1860011},
    {598, 415544, kTextFnctFamArithmetic, 1860148, 1860230},
    {324, 415565, kTextFnctFamArithmetic, 2205401, 2205492},
    {582, 415578, kTextFnctFamAnalogic, 1857793, 1857919},
    {583, 415597, kTextFnctFamAnalogic, 1858153, 1858281},
    {584, 415616, kTextFnctFamAnalogic, 1858519, 1858649},
    {332, 415635, kTextFnctFamAnalogic, 1858888, 1859000},
    {333, 415650, kTextFnctFamAnalogic, 1859203, 1859315},
    {579, 415701, kTextFnctFamAnalogic, 2205138, 2205238},
    {588, 415717, kTextFnctFamLogic, 1855718, 1855810},
    {589, 415727, kTextFnctFamLogic, 1855973, 1856066},
    {592, 415736, kTextFnctFamLogic, 1856243, 1856336},
    {593, 415751, kTextFnctFamLogic, 1856511, 1856604},
    {594, 415765, kTextFnctFamLogic, 1856786, 1856884},
    {605, 415784, kTextFnctFamLogic, 1857521, 1857621},
    {591, 415795, kTextFnctFamLogic, 1857068, 1857161},
    {590, 415820, kTextFnctFamLogic, 1857288, 1857386},
    {599, 415845, kTextFnctFamComparison, 1860355, 1860438},
    {600, 415865, kTextFnctFamComparison, 1860571, 1860649},
    {601, 415879, kTextFnctFamComparison, 1860768, 1860853},
    {602, 415902, kTextFnctFamComparison, 1860989, 1861072},
    {603, 415921, kTextFnctFamComparison, 1861207, 1861294},
    {604, 415957, kTextFnctFamComparison, 1861441, 1861528},
    {325, 415994, kTextFnctFamGenerators, 2310609, 2310714},
    {675, 416039, kTextFnctFamGenerators, 2310892, 2311011},
    {581, 416088, kTextFnctFamTime, 2205668, 2205769},
    {518, 416119, kTextFnctFamTime, 2205933, 2206039},
    {659, 416146, kTextFnctFamTime, 2213853, 2213958},
    {642, 416185, kTextFnctFamTime, 2311789, 2311894},
    {643, 416234, kTextFnctFamTime, 2312122, 2312228},
    {700, 416287, kTextFnctFamTime, 4168150, 4168251},
    {669, 416314, kTextFnctFamRegulation, 2309399, 2309513},
    {578, 416359, kTextFnctFamLogic, 2204162, 2204265},
    {580, 416403, kTextFnctFamAnalogic, 2204162, 2204265},
    {652, 416451, kTextFnctFamString, 2204162, 2204265},
    {644, 416493, kTextFnctFamLogic, 2312684, 2312786},
    {645, 416541, kTextFnctFamAnalogic, 2312684, 2312786},
    {653, 416593, kTextFnctFamString, 2312684, 2312786},
    {646, 416636, kTextFnctFamLogic, 2312411, 2312513},
    {606, 416673, kTextFnctFamAnalogic, 2213349, 2213428},
    {640, 416687, kTextFnctFamGenerators, 2311226, 2311323},
    {631, 416725, kTextFnctFamGenerators, 2309704, 2309809},
    {633, 416771, kTextFnctFamGenerators, 2310000, 2310106},
    {632, 416808, kTextFnctFamGenerators, 2310303, 2310410},
    {641, 416850, kTextFnctFamAnalogic, 2311501, 2311606},
    {638, 416889, kTextFnctFamAnalogic, 2370088, 2370197},
    {607, 416909, kTextFnctFamTime, 2213554, 2213660},
    {585, 418431, kTextFnctFamAppraiser, 2204442, 2204528},
    {586, 418471, kTextFnctFamAppraiser, 2204680, 2204765},
    {587, 418511, kTextFnctFamAppraiser, 2204917, 2205003},
    {623, 418001, kTextFnctFamAnalogic, 2299375, 2299481},
    {630, 418032, kTextFnctFamRegulation, 2309095, 2309196},
    {634, 418043, kTextFnctFamConversion, 2312962, 2313062},
    {635, 418079, kTextFnctFamConversion, 2313241, 2313342},
    {637, 418115, kTextFnctFamConversion, 2313518, 2313618},
    {636, 418146, kTextFnctFamConversion, 2313797, 2313898},
    {658, 418177, kTextFnctFamConversion, 2314074, 2314177},
    {691, 418209, kTextFnctFamMeasure, 3351332, 3351440},
};

// The row of the class id; nil for a class the catalogue lacks.
inline const TFnctCatalogueRow* FnctCatalogueRow(int32_t class_id) {
  for (const TFnctCatalogueRow& row : kFnctCatalogue) {
    if (row.ClassId == class_id) return &row;
  }
  return nullptr;
}
