// Class ids, property numbers, dictionary texts and pictures of the output
// and control points: intrusion alarm, PID and valve, pilot wire, setpoints,
// valve, double-output and analog-output points. Property numbers and names
// are part of the structure-file format.
#pragma once

#include <cstdint>
#include <string_view>

#include "tree/core/node_props.h"

// ---- Class ids -------------------------------------------------------------

inline constexpr int32_t kClassIdRessAlarm = 347;
// These ids go into the class descriptions, as 574 does for the analog output in its Describe.
inline constexpr int32_t kClassIdRessPID = 509;
inline constexpr int32_t kClassIdRessPIDSVA = 676;
inline constexpr int32_t kClassIdRessKelBusPIDSVA = 570;
inline constexpr int32_t kClassIdRessKelBusFP = 575;
// The field-bus module's pilot wire without command inputs.
inline constexpr int32_t kClassIdRessTavelFPDirect = 234;
inline constexpr int32_t kClassIdRessSetPointDigital = 327;
inline constexpr int32_t kClassIdRessSetPointAnalog = 328;
inline constexpr int32_t kClassIdRessSetPointString = 329;
inline constexpr int32_t kClassIdRessKelBusSVA = 507;
inline constexpr int32_t kClassIdRessKelBusSV2DO = 561;
inline constexpr int32_t kClassIdRessKelBusAV = 574;
// Point-exchange classes the setpoints take.
inline constexpr int32_t kClassIdPTCSetPointDigital = 720;
inline constexpr int32_t kClassIdPTCSetPointAnalog = 721;
inline constexpr int32_t kClassIdPTCSetPointText = 722;

// Flags of the points' stored properties, and of those a user may see and set
// (limits).
inline constexpr uint8_t kOutputPropFlags = kPropFlagsStored;
inline constexpr uint8_t kOutputPropFlagsPublic = kPropFlagsStoredPublished;

// ---- Intrusion alarm ---------------------------------------------------------

enum : int32_t {
  // Numbering starts at 35 in each group below and runs without gaps. A number is unique only
  // within one class and its bases, so 35 is the alarm's input here and the measure of a PID.
  kAlmPropInLink = 35,
  kAlmPropInhibition = 36,
  kAlmPropAutoProtect = 37,
  // Inverts the detection input, for a contact that is closed at rest.
  kAlmPropNot = 38,
  // Seconds between arming and kAlmSleep. An input that is active meanwhile takes effect when the
  // delay ends.
  kAlmPropOutDelay = 39,
  // Seconds between the detection and the alarm; with 0 the alarm comes in the same pass. The
  // delay runs to its end even if the input falls.
  kAlmPropInDelay = 40,
  // With 3, the third alarm still sounds and the fourth detection gives kAlmInhibitedByMax.
  kAlmPropAlarmMax = 41,
  // 0 follows the zone; 1 keeps the detection active with the zone disarmed, though the exit delay
  // still starts on arming.
  kAlmPropAlarmMode = 42,
  // Goes back to 0 when the zone is armed again after an inhibition by the maximum.
  kAlmPropAlarmCount = 43,
  kAlmPropAlarm = 44,
  // The state as a number, from the enum below. It can be written: 0 releases an inhibition by the
  // maximum.
  kAlmPropAlarmID = 45,
  kAlmPropOutDelayOn = 46,
  kAlmPropInDelayOn = 47,
};

// The values index kTextOutAlarmStates, so a state added or moved here needs the same change in
// that table and in kAlmStateCount.
enum : uint8_t {
  // Watching, with no detection. In mode 1 the point is also in this state with the zone disarmed.
  kAlmSleep = 0,
  // Left when the input falls; an input that stays on counts once.
  kAlmAlarm = 1,
  // Zone disarmed and input at rest.
  kAlmRest = 2,
  // Zone disarmed and input active: the zone alarm is raised, but nothing is counted.
  kAlmFault = 3,
  // Shown even with the zone disarmed. It counts as an alarm unless the maximum is already
  // reached.
  kAlmTamper = 4,
  // The inhibition input is on and hides both detection and tamper.
  kAlmInhibited = 5,
  // Outlasts the fall of the input, a tamper, the inhibition input and disarming; it ends when the
  // zone is armed again or the state is written.
  kAlmInhibitedByMax = 6,
  kAlmExit = 7,
  kAlmEntry = 8,
  // The point has no zone. It clears itself in the first pass after one is given.
  kAlmConfigError = 9,
};
// The last state plus one; it sizes the table of state texts.
inline constexpr int kAlmStateCount = 10;
// In seconds, so 15 minutes, for both the exit and the entry delay.
inline constexpr int32_t kAlmDelayMax = 900;
inline constexpr int32_t kAlmMaxMax = 100;
// Below the 32-bit limit of 2147483647, so adding one to a count at this value can't overflow.
inline constexpr int32_t kAlmCountMax = 2000000000;

// ---- PID and valve -------------------------------------------------------------

enum : int32_t {
  // The numbers 35 to 52 are common to all PID classes; those from 53 on depend on the derived
  // class.
  kPidPropMeasure = 35,
  kPidPropSetPoint = 36,
  kPidPropReverse = 37,
  kPidPropReset = 38,
  kPidPropSetMax = 39,
  kPidPropSetMin = 40,
  kPidPropOutput = 41,
  // Takes kPidForcedClosed, kPidAutomatic or kPidForcedOpen.
  kPidPropManual = 42,
  kPidPropKind = 43,
  kPidPropCoefP = 44,
  kPidPropCoefI = 45,
  kPidPropCoefD = 46,
  kPidPropLoopTime = 47,
  kPidPropUnit = 48,
  kPidPropDecimal = 49,
  kPidPropWMin = 50,
  kPidPropWMax = 51,
  kPidPropWHysteresis = 52,
  // The valve classes.
  kPidPropStop = 53,
  // 53 to 55 are also the analog output's numbers, so a class can't have the valve's and the
  // analog output's properties at once.
  kPidPropClose = 54,
  kPidPropOpen = 55,
  // The time of a full stroke in seconds; commands are in tenths, so 120 s makes 1200.
  kPidPropRangeDelay = 56,
  // The analog output.
  kAvPropMaximum = 53,
  // Must stay between kAvPropMaximum and kAvPropDefAO: the analog output declares its properties
  // as one range from the first to the last.
  kAvPropMinimum = 54,
  kAvPropDefAO = 55,
};

// For an analog output, kPidForcedOpen gives 100 %, which is the byte 255.
enum : int8_t {
  kPidForcedClosed = 0,
  kPidAutomatic = 1,
  kPidForcedOpen = 2,
};
// Above zero, so a coefficient kept within these limits is neither 0 nor negative.
inline constexpr double kPidCoefMin = 1e-10;
inline constexpr double kPidCoefMax = 99999999999999.0;
inline constexpr double kPidBandLimit = 99999999999999.0;
inline constexpr int32_t kValveRangeDelayMin = 10;
// 3600 s is 36000 tenths, more than a frame's 16-bit word can carry; such a command is limited to
// 32767.
inline constexpr int32_t kValveRangeDelayMax = 3600;
inline constexpr int16_t kValveRangeDelayDefault = 120;

// ---- Pilot wire --------------------------------------------------------------

enum : int32_t {
  // The pilot wire's numbers run from 35 to 49 without gaps.
  kFpPropRun = 35,
  kFpPropOutFreez = 36,
  kFpPropReduced = 37,
  kFpPropStop = 38,
  kFpPropLoad = 39,
  kFpPropLoadLimit1 = 40,
  kFpPropLoadLimit2 = 41,
  kFpPropSix = 42,
  kFpPropManual = 43,
  kFpPropManualDelay = 44,
  // The mode given to the module as its default; a value above 5 is limited to kFpComfort2.
  kFpPropDefValue = 45,
  kFpPropEvModeChange = 46,
  kFpPropEvWitnessUp = 47,
  kFpPropEvFPPowered = 48,
  kFpPropMode = 49,
};

// The value itself goes into the module frames and also indexes kTextOutModes, so the order can't
// change on one side alone.
enum : uint8_t {
  kFpComfort = 0,
  kFpReduced = 1,
  kFpOutFreezing = 2,
  kFpStop = 3,
  kFpComfort1 = 4,
  kFpComfort2 = 5,
};
// kFpComfort2 plus one; it sizes the table of mode texts.
inline constexpr int kFpModeCount = 6;

// ---- Setpoints -----------------------------------------------------------------

enum : int32_t {
  // One numbering for the three kinds of setpoint; only 41 and 42 change their meaning with the
  // kind.
  kSpPropSet = 35,
  kSpPropKeyStrEtat = 36,
  kSpPropUserIdentity = 37,
  kSpPropSetPoint = 38,
  kSpPropLastSetPoint = 39,
  kSpPropSetPointSet = 40,
  // Digital: TrueStr, FalseStr; analog: Unit, Decimal.
  kSpPropText41 = 41,
  kSpPropText42 = 42,
  kSpPropMinLimit = 43,
  kSpPropMaxLimit = 44,
};
inline constexpr size_t kSpKeyStrMax = 127;
inline constexpr size_t kSpUserMax = 63;
inline constexpr size_t kSpStateTextMax = 31;
inline constexpr size_t kSpUnitMax = 15;
// Also the largest length that fits in one byte.
inline constexpr size_t kSpTextMax = 255;
// Who changed a setpoint when no user is known.
inline constexpr std::string_view kSpUserExternal = "une source externe";
inline constexpr std::string_view kSpUserDataCenter = "Data-Center";
// The unit code of the analog setpoint's pin: kind 0, function 1, unit 0,
// material 1, no flag, packed as the unit codes are (function at bit 11,
// material at bit 24).
inline constexpr int32_t kSpAnalogUnitCode = (1 << 11) | (1 << 24);

// ---- Valve, double output, analog output -------------------------------------

enum : int32_t {
  // The valve and the double output both start at 35; they are separate classes, so the numbers
  // don't clash.
  kSvaPropClose = 35,
  kSvaPropOpen = 36,
  // Six properties for each output in the same order, so a number plus kDoSecondOffset gives its
  // counterpart: 35 + 6 = 41 is the second input and 40 + 6 = 46 the second default.
  kDoPropDO1In = 35,
  kDoPropDO1 = 36,
  kDoPropDO1Manual = 37,
  kDoPropDO1True = 38,
  kDoPropDO1False = 39,
  kDoPropDO1Def = 40,
  kDoPropDO2In = 41,
  kDoPropDO2 = 42,
  kDoPropDO2Manual = 43,
  kDoPropDO2True = 44,
  kDoPropDO2False = 45,
  kDoPropDO2Def = 46,
};
// The properties of output 2 follow those of output 1 at this distance.
inline constexpr int32_t kDoSecondOffset = 6;

// ---- Texts -------------------------------------------------------------------

// Property names the basic points and the tree already have.
inline constexpr uint32_t kTextOutInLink = 45422;
// These ids are shared with other points, so a changed text shows there too.
inline constexpr uint32_t kTextOutNot = 45077;
inline constexpr uint32_t kTextOutAlarm = 54500;
inline constexpr uint32_t kTextOutOutput = 45102;
inline constexpr uint32_t kTextOutReset = 44389;
inline constexpr uint32_t kTextOutManual = 158606;
inline constexpr uint32_t kTextOutUnit = 43680;
inline constexpr uint32_t kTextOutDecimal = 44686;
inline constexpr uint32_t kTextOutWMin = 158686;
inline constexpr uint32_t kTextOutWMax = 158692;
inline constexpr uint32_t kTextOutWHysteresis = 43957;
inline constexpr uint32_t kTextOutMode = 7292;
inline constexpr uint32_t kTextOutSet = 44396;
inline constexpr uint32_t kTextOutTrueStr = 44633;
inline constexpr uint32_t kTextOutFalseStr = 44642;
inline constexpr uint32_t kTextOutMinLimit = 158646;
inline constexpr uint32_t kTextOutMaxLimit = 158656;
inline constexpr uint32_t kTextOutMaximum = 14439;
inline constexpr uint32_t kTextOutMinimum = 14470;
// This library's own entries (data/dictionary/resources_outputs.tsv).
inline constexpr uint32_t kTextOutInhibition = 406001;
// This library's ids rise from 406001 in steps of varying size, so the next free id can't be had
// by adding one to the last.
inline constexpr uint32_t kTextOutAutoProtect = 406031;
inline constexpr uint32_t kTextOutOutDelay = 406061;
inline constexpr uint32_t kTextOutInDelay = 406081;
inline constexpr uint32_t kTextOutAlarmMax = 406101;
inline constexpr uint32_t kTextOutAlarmMode = 406121;
inline constexpr uint32_t kTextOutAlarmCount = 406151;
inline constexpr uint32_t kTextOutAlarmID = 406181;
inline constexpr uint32_t kTextOutOutDelayOn = 406201;
inline constexpr uint32_t kTextOutInDelayOn = 406231;
inline constexpr uint32_t kTextOutMeasure = 406261;
inline constexpr uint32_t kTextOutSetPoint = 406281;
inline constexpr uint32_t kTextOutReverse = 406301;
inline constexpr uint32_t kTextOutSetMax = 406321;
inline constexpr uint32_t kTextOutSetMin = 406341;
inline constexpr uint32_t kTextOutPIDKind = 406361;
inline constexpr uint32_t kTextOutCoefP = 406381;
inline constexpr uint32_t kTextOutCoefI = 406401;
inline constexpr uint32_t kTextOutCoefD = 406421;
inline constexpr uint32_t kTextOutLoopTime = 406441;
inline constexpr uint32_t kTextOutStop = 406461;
inline constexpr uint32_t kTextOutClose = 406481;
inline constexpr uint32_t kTextOutOpen = 406501;
inline constexpr uint32_t kTextOutRangeDelay = 406521;
inline constexpr uint32_t kTextOutRun = 406551;
inline constexpr uint32_t kTextOutOutFreez = 406571;
inline constexpr uint32_t kTextOutReduced = 406591;
inline constexpr uint32_t kTextOutLoad = 406611;
inline constexpr uint32_t kTextOutLoadLimit1 = 406631;
inline constexpr uint32_t kTextOutLoadLimit2 = 406661;
inline constexpr uint32_t kTextOutSix = 406691;
inline constexpr uint32_t kTextOutManualDelay = 406711;
inline constexpr uint32_t kTextOutDefValue = 406741;
inline constexpr uint32_t kTextOutEvModeChange = 406761;
inline constexpr uint32_t kTextOutEvWitnessUp = 406791;
inline constexpr uint32_t kTextOutEvFPPowered = 406821;
inline constexpr uint32_t kTextOutKeyStrEtat = 406851;
inline constexpr uint32_t kTextOutUserIdentity = 406881;
inline constexpr uint32_t kTextOutLastSetPoint = 406911;
inline constexpr uint32_t kTextOutSetPointSet = 406941;
inline constexpr uint32_t kTextOutDO1In = 406971;
inline constexpr uint32_t kTextOutDO1 = 406991;
inline constexpr uint32_t kTextOutDO1Manual = 407011;
inline constexpr uint32_t kTextOutDO1True = 407041;
inline constexpr uint32_t kTextOutDO1False = 407061;
inline constexpr uint32_t kTextOutDO1Def = 407081;
inline constexpr uint32_t kTextOutDO2In = 407101;
inline constexpr uint32_t kTextOutDO2 = 407121;
inline constexpr uint32_t kTextOutDO2Manual = 407141;
inline constexpr uint32_t kTextOutDO2True = 407171;
inline constexpr uint32_t kTextOutDO2False = 407191;
inline constexpr uint32_t kTextOutDO2Def = 407211;
// Names the analog output's safety value in its property table.
inline constexpr uint32_t kTextOutDefAO = 407231;
inline constexpr uint32_t kTextOutLabelAlarm = 407251;
inline constexpr uint32_t kTextOutLabelPID = 407301;
inline constexpr uint32_t kTextOutLabelPIDSVA = 407351;
inline constexpr uint32_t kTextOutLabelKelBusPIDSVA = 407391;
inline constexpr uint32_t kTextOutLabelPilotWire = 407441;
inline constexpr uint32_t kTextOutLabelSetPointDigital = 407491;
inline constexpr uint32_t kTextOutLabelSetPointAnalog = 407541;
inline constexpr uint32_t kTextOutLabelSetPointString = 407591;
inline constexpr uint32_t kTextOutLabelKelBusSVA = 407631;
inline constexpr uint32_t kTextOutLabelSV2DO = 407671;
// The label given in the analog output's class description.
inline constexpr uint32_t kTextOutLabelAV = 407741;
inline constexpr uint32_t kTextOutActivationAlarm = 407811;
inline constexpr uint32_t kTextOutActivationPID = 407871;
inline constexpr uint32_t kTextOutActivationPilotWire = 407951;
inline constexpr uint32_t kTextOutActivationSetPoint = 408001;
inline constexpr uint32_t kTextOutCategorySafety = 408061;
inline constexpr uint32_t kTextOutCategoryHVAC = 408091;
inline constexpr uint32_t kTextOutCategorySetPoint = 408131;
// The digit at the end is the state's value: 0 is kAlmSleep and 9 is kAlmConfigError.
inline constexpr uint32_t kTextOutAlarmState0 = 408161;
inline constexpr uint32_t kTextOutAlarmState1 = 408191;
inline constexpr uint32_t kTextOutAlarmState2 = 408221;
inline constexpr uint32_t kTextOutAlarmState3 = 408251;
inline constexpr uint32_t kTextOutAlarmState4 = 408281;
inline constexpr uint32_t kTextOutAlarmState5 = 408341;
inline constexpr uint32_t kTextOutAlarmState6 = 408391;
inline constexpr uint32_t kTextOutAlarmState7 = 408461;
inline constexpr uint32_t kTextOutAlarmState8 = 408501;
inline constexpr uint32_t kTextOutAlarmState9 = 408551;
// The digit at the end is the mode's value, from kFpComfort at 0 to kFpComfort2 at 5.
inline constexpr uint32_t kTextOutMode0 = 408611;
inline constexpr uint32_t kTextOutMode1 = 408641;
inline constexpr uint32_t kTextOutMode2 = 408671;
inline constexpr uint32_t kTextOutMode3 = 408711;
inline constexpr uint32_t kTextOutMode4 = 408741;
inline constexpr uint32_t kTextOutMode5 = 408781;

// Indexed by the state. The size is fixed by kAlmStateCount: an entry too many doesn't compile,
// but a missing one would silently be the text id 0.
inline constexpr uint32_t kTextOutAlarmStates[kAlmStateCount] = {
    kTextOutAlarmState0, kTextOutAlarmState1, kTextOutAlarmState2, kTextOutAlarmState3,
    kTextOutAlarmState4, kTextOutAlarmState5, kTextOutAlarmState6, kTextOutAlarmState7,
    kTextOutAlarmState8, kTextOutAlarmState9};
// Indexed by the mode, with the same rule on its size. A text added to either table must also go
// into kOutputsTextIds, or the check for its dictionary entry passes it by.
inline constexpr uint32_t kTextOutModes[kFpModeCount] = {kTextOutMode0, kTextOutMode1,
                                                         kTextOutMode2, kTextOutMode3,
                                                         kTextOutMode4, kTextOutMode5};

// ---- Pictures ------------------------------------------------------------------

// The classes draw with the resources' own picture until their pictures are
// in the library.
inline constexpr uint32_t kIconOutputs = 353173;

// Every text id above, for the check that each has an entry.
inline constexpr uint32_t kOutputsTextIds[] = {
    kTextOutInLink, kTextOutNot, kTextOutAlarm, kTextOutOutput, kTextOutReset,
    kTextOutManual, kTextOutUnit, kTextOutDecimal, kTextOutWMin, kTextOutWMax,
    kTextOutWHysteresis, kTextOutMode, kTextOutSet, kTextOutTrueStr, kTextOutFalseStr,
    kTextOutMinLimit, kTextOutMaxLimit, kTextOutMaximum, kTextOutMinimum, kTextOutInhibition,
    kTextOutAutoProtect, kTextOutOutDelay, kTextOutInDelay, kTextOutAlarmMax,
    kTextOutAlarmMode, kTextOutAlarmCount, kTextOutAlarmID, kTextOutOutDelayOn,
    kTextOutInDelayOn, kTextOutMeasure, kTextOutSetPoint, kTextOutReverse, kTextOutSetMax,
    kTextOutSetMin, kTextOutPIDKind, kTextOutCoefP, kTextOutCoefI, kTextOutCoefD,
    kTextOutLoopTime, kTextOutStop, kTextOutClose, kTextOutOpen, kTextOutRangeDelay,
    kTextOutRun, kTextOutOutFreez, kTextOutReduced, kTextOutLoad, kTextOutLoadLimit1,
    kTextOutLoadLimit2, kTextOutSix, kTextOutManualDelay, kTextOutDefValue,
    kTextOutEvModeChange, kTextOutEvWitnessUp, kTextOutEvFPPowered, kTextOutKeyStrEtat,
    kTextOutUserIdentity, kTextOutLastSetPoint, kTextOutSetPointSet, kTextOutDO1In,
    kTextOutDO1, kTextOutDO1Manual, kTextOutDO1True, kTextOutDO1False, kTextOutDO1Def,
    kTextOutDO2In, kTextOutDO2, kTextOutDO2Manual, kTextOutDO2True, kTextOutDO2False,
    kTextOutDO2Def, kTextOutDefAO, kTextOutLabelAlarm, kTextOutLabelPID, kTextOutLabelPIDSVA,
    kTextOutLabelKelBusPIDSVA, kTextOutLabelPilotWire, kTextOutLabelSetPointDigital,
    kTextOutLabelSetPointAnalog, kTextOutLabelSetPointString, kTextOutLabelKelBusSVA,
    kTextOutLabelSV2DO, kTextOutLabelAV, kTextOutActivationAlarm, kTextOutActivationPID,
    kTextOutActivationPilotWire, kTextOutActivationSetPoint, kTextOutCategorySafety,
    kTextOutCategoryHVAC, kTextOutCategorySetPoint, kTextOutAlarmState0, kTextOutAlarmState1,
    kTextOutAlarmState2, kTextOutAlarmState3, kTextOutAlarmState4, kTextOutAlarmState5,
    kTextOutAlarmState6, kTextOutAlarmState7, kTextOutAlarmState8, kTextOutAlarmState9,
    kTextOutMode0, kTextOutMode1, kTextOutMode2, kTextOutMode3, kTextOutMode4, kTextOutMode5,
};
