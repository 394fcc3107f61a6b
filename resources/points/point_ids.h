// Class ids, property numbers, dictionary texts and pictures of the basic
// digital, analog and text points. Property numbers and names are part of
// the structure-file format.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/lib/lang_text.h"
#include "tree/core/node_props.h"

// ---- Class ids -------------------------------------------------------------

inline constexpr int32_t kClassIdRessDigital = 558;
// Ids must stay distinct, because the factory creates a point from this number alone, as in
// CreateByClassID(kClassIdRessAnalog, nullptr).
inline constexpr int32_t kClassIdRessAnalog = 559;
inline constexpr int32_t kClassIdRessString = 560;
// Point-exchange classes the points take.
inline constexpr int32_t kClassIdPTCDigital = 720;
inline constexpr int32_t kClassIdPTCAnalog = 721;
// A text point accepts this class itself, with commandable set to false, and leaves the other ids
// to its base class.
inline constexpr int32_t kClassIdPTCText = 722;

// Flags of the points' stored properties.
inline constexpr uint8_t kPointPropFlags = kPropFlagsStored;

// ---- Digital points ----------------------------------------------------------

enum : int32_t {
  // Numbers are unique within one kind of point only: 35 is Input here and for analog points but
  // Output for text points, and 38 is Manual here but InFA there. Use a number only on a node of
  // its own kind.
  kDigPropInput = 35,
  kDigPropValue = 36,
  kDigPropOutput = 37,
  // 0 follows the input, 1 forces true, 2 forces false; a larger number is clamped, so 7 is stored
  // as 2.
  kDigPropManual = 38,
  kDigPropTrueStr = 39,
  kDigPropFalseStr = 40,
  // Seconds for which Value must lead before Output turns on: with 2, Output is still off one
  // second after the rise and on after three.
  kDigPropOutUpDelay = 41,
  kDigPropOutDownDelay = 42,
  kDigPropOutMinDelay = 43,
  // Limits how long Output stays on, in seconds. With 3, Output falls although Value is still
  // true.
  kDigPropOutMaxDelay = 44,
  kDigPropInLink = 45,
};

// ---- Analog points -----------------------------------------------------------

enum : int32_t {
  kAnaPropInput = 35,
  kAnaPropValue = 36,
  kAnaPropOutput = 37,
  // First conversion: Value is the input times InFA plus InFB, so an input of 3 with 2 and 1 gives
  // 7.
  kAnaPropInFA = 38,
  kAnaPropInFB = 39,
  kAnaPropManual = 40,
  kAnaPropManualVal = 41,
  kAnaPropHysteresis = 42,
  kAnaPropUnit = 43,
  kAnaPropInteger = 44,
  kAnaPropDecimal = 45,
  kAnaPropMinLimit = 46,
  kAnaPropMinLevel = 47,
  kAnaPropMaxLimit = 48,
  kAnaPropMaxLevel = 49,
  // The witness comes on below WMin or above WMax, with '-' or '+' as its active character.
  kAnaPropWMin = 50,
  kAnaPropWMax = 51,
  // How far the value must come back inside a threshold before the alarm ends. With WMax 20 and 2
  // here, 21 raises it, 20 keeps it and 18 ends it.
  kAnaPropWHysteresis = 52,
  kAnaPropOutFA = 53,
  kAnaPropOutFB = 54,
  kAnaPropFArgs = 55,
  kAnaPropInLink = 56,
};

// ---- Text points -------------------------------------------------------------

enum : int32_t {
  // There is no number for the input text: it is kept in a field of the point and is not a
  // property.
  kStrPropOutput = 35,
  kStrPropManual = 36,
  // The text put out while Manual is not 0.
  kStrPropTrueStr = 37,
  kStrPropInLink = 38,
};

// ---- Limits -------------------------------------------------------------------

inline constexpr size_t kPointStateTextMax = 31;  // TrueStr, FalseStr
inline constexpr size_t kPointUnitMax = 15;
// Longer input texts are cut to this length, and the exchange child of a text point is configured
// with it.
inline constexpr size_t kPointTextMax = 255;
// A whole number below 2^53, so a double holds it exactly.
inline constexpr double kThresholdLimit = 99999999999999.0;

// ---- Texts -----------------------------------------------------------------

inline constexpr uint32_t kTextPtInput = 45091;
inline constexpr uint32_t kTextPtValue = 43686;
inline constexpr uint32_t kTextPtOutput = 45102;
inline constexpr uint32_t kTextPtManual = 158606;
inline constexpr uint32_t kTextPtTrueStr = 44633;
inline constexpr uint32_t kTextPtFalseStr = 44642;
inline constexpr uint32_t kTextPtOutUpDelay = 158554;
inline constexpr uint32_t kTextPtOutDownDelay = 158566;
inline constexpr uint32_t kTextPtOutMinDelay = 158580;
inline constexpr uint32_t kTextPtOutMaxDelay = 158593;
inline constexpr uint32_t kTextPtInFA = 42819;
inline constexpr uint32_t kTextPtInFB = 42825;
inline constexpr uint32_t kTextPtManualVal = 158635;
inline constexpr uint32_t kTextPtHysteresis = 43945;
inline constexpr uint32_t kTextPtUnit = 43680;
inline constexpr uint32_t kTextPtInteger = 44677;
inline constexpr uint32_t kTextPtDecimal = 44686;
inline constexpr uint32_t kTextPtMinLimit = 158646;
inline constexpr uint32_t kTextPtMinLevel = 158666;
inline constexpr uint32_t kTextPtMaxLimit = 158656;
inline constexpr uint32_t kTextPtMaxLevel = 158676;
inline constexpr uint32_t kTextPtWMin = 158686;
inline constexpr uint32_t kTextPtWMax = 158692;
inline constexpr uint32_t kTextPtWHysteresis = 43957;
inline constexpr uint32_t kTextPtOutFA = 42872;
inline constexpr uint32_t kTextPtOutFB = 42879;
inline constexpr uint32_t kTextPtFArgs = 158698;
inline constexpr uint32_t kTextPtInLink = 45422;
// What activates the witness.
inline constexpr uint32_t kTextPtActivationDigital = 159760;
inline constexpr uint32_t kTextPtActivationAnalog = 161050;
inline constexpr uint32_t kTextPtActivationText = 161330;
// Class labels.
inline constexpr uint32_t kTextPtLabelDigital = 161421;
inline constexpr uint32_t kTextPtLabelAnalog = 161522;
inline constexpr uint32_t kTextPtLabelString = 161635;

// The dictionary test walks this list. Enter each new kTextPt id here by hand, or a missing
// dictionary text goes unnoticed.
inline constexpr uint32_t kPointTextIds[] = {
    kTextPtInput,        kTextPtValue,        kTextPtOutput,       kTextPtManual,
    kTextPtTrueStr,      kTextPtFalseStr,     kTextPtOutUpDelay,   kTextPtOutDownDelay,
    kTextPtOutMinDelay,  kTextPtOutMaxDelay,  kTextPtInFA,         kTextPtInFB,
    kTextPtManualVal,    kTextPtHysteresis,   kTextPtUnit,         kTextPtInteger,
    kTextPtDecimal,      kTextPtMinLimit,     kTextPtMinLevel,     kTextPtMaxLimit,
    kTextPtMaxLevel,     kTextPtWMin,         kTextPtWMax,         kTextPtWHysteresis,
    kTextPtOutFA,        kTextPtOutFB,        kTextPtFArgs,        kTextPtInLink,
    kTextPtActivationDigital, kTextPtActivationAnalog, kTextPtActivationText,
    kTextPtLabelDigital, kTextPtLabelAnalog,  kTextPtLabelString,
};

// Status words, in the current language where they differ by language.
inline constexpr TLangText kPointManualMark{96001};  // "(Manuel)"
inline constexpr TLangText kPointAutomatic{96021};  // "Automatique"
// Follows the value in the journal's status text, as in "21,0 Alarme seuil max.".
inline constexpr TLangText kPointMaxAlarm{96045};  // "Alarme seuil max."
inline constexpr TLangText kPointMinAlarm{96086};  // "Alarme seuil min."
inline constexpr std::string_view kPointDefaultTrue = "ON";
inline constexpr std::string_view kPointDefaultFalse = "OFF";
// Not empty, so a new text point that is forced before its text is set still turns its witness on.
inline constexpr std::string_view kPointDefaultForcedText = "---";

// ---- Pictures --------------------------------------------------------------

inline constexpr uint32_t kIconRessDigital = 2207167;
inline constexpr uint32_t kIconRessAnalog = 2209261;
inline constexpr uint32_t kIconRessString = 2211791;
inline constexpr uint32_t kPictureRessDigital = 2207314;
inline constexpr uint32_t kPictureRessAnalog = 2209406;
inline constexpr uint32_t kPictureRessString = 2211917;
