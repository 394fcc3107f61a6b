// Class ids, property numbers, option bits, dictionary texts and built-in
// pictures of the resource base, the witness and the resource folder.
// Property names are the first (French) text of their entry and option bits
// decide which properties exist, so these numbers are part of the
// structure-file format.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/lib/text_ids.h"

// ---- Class ids -------------------------------------------------------------

inline constexpr int32_t kClassIdRessBase = 62;  // TNodRess
inline constexpr int32_t kClassIdRessFolder = 651;
inline constexpr int32_t kClassIdRessScriptRes = 306;
inline constexpr int32_t kClassIdRessIESiteBase = 544;
inline constexpr int32_t kClassIdRessIEBXSNet = 367;
inline constexpr int32_t kClassIdRessIEBXSNetOld = 359;
inline constexpr int32_t kClassIdRessIEVOPEvent = 371;
// Point-exchange class that every resource accepts: the state image.
inline constexpr int32_t kClassIdPTCState = 725;

// ---- Properties of every resource ---------------------------------------

enum : int32_t {
  kRessPropView = 1,
  kRessPropFnct = 2,
  kRessPropTitle = 3,
  kRessPropGroupSet = 4,
  kRessPropEquipmentNo = 5,
  kRessPropZoneAlias = 6,
  kRessPropClassNo = 7,
  kRessPropJrnl = 8,
  kRessPropJrnlZone = 9,
  kRessPropWitness = 10,
  kRessPropWUpDelay = 11,
  kRessPropWDownDelay = 12,
  kRessPropWInterfDelay = 13,
  kRessPropWAck = 14,
  kRessPropWAlarm = 15,
  kRessPropWGroup = 16,
  kRessPropWZoneFlag = 17,
  kRessPropWEquipment = 18,
  kRessPropWHZone = 19,
  kRessPropWMode = 20,
  kRessPropStatusID = 21,
  kRessPropFault = 22,
  kRessPropSynchro = 23,
  kRessPropInfo = 24,
  kRessPropSpriteEnabled = 25,
  kRessPropSprite = 26,
  kRessPropVCAEnabled = 27,
  kRessPropVCA = 28,
  kRessPropPTClass = 29,
  kRessPropPT = 30,
  kRessPropVNVarLabel = 34,
  // Descendants number their own properties from here.
  kRessPropFirstOwn = 35,
};

// ---- Option bits (TNodRess::Options) ---------------------------------------

inline constexpr uint16_t kRessOptCaptionReadOnly = 0x0002;
inline constexpr uint16_t kRessOptNoFaultMarks = 0x0004;
inline constexpr uint16_t kRessOptNoWitness = 0x0008;
inline constexpr uint16_t kRessOptWitnessNoJrnl = 0x0010;
inline constexpr uint16_t kRessOptNoJrnl = 0x0020;
inline constexpr uint16_t kRessOptJrnlPulses = 0x0040;
inline constexpr uint16_t kRessOptNoWitnessDelays = 0x0080;
inline constexpr uint16_t kRessOptOwnWitness = 0x0100;
inline constexpr uint16_t kRessOptGroupCommands = 0x0400;
inline constexpr uint16_t kRessOptVCA = 0x0800;
inline constexpr uint16_t kRessOptVCALinkFlag = 0x1000;
inline constexpr uint16_t kRessOptWMode = 0x2000;
inline constexpr uint16_t kRessOptNoVCATabs = 0x4000;
inline constexpr uint16_t kRessOptChildGrid9 = 0x8000;

// ---- Alarm states (StatusID) -----------------------------------------------

enum : uint8_t {
  kRessStateInactive = 0,
  kRessStateActive = 1,
  kRessStateActiveAck = 2,
  kRessStateInactiveNotAck = 3,
  kRessStateDisabled = 4,
  kRessStateFault = 5,
};
inline constexpr int kRessStateCount = 6;

// ---- Limits ---------------------------------------------------------------

inline constexpr int32_t kRessDelayMax = 31536000;  // one year, s
inline constexpr size_t kRessTitleMax = 63;
inline constexpr int32_t kRessVNMax = 999;
inline constexpr int32_t kRessCycleMs = 100;
inline constexpr int32_t kRessStartUptime = 3;  // s before the first cycle
inline constexpr int32_t kRessPTCRefreshSecs = 10;

// ---- Texts -----------------------------------------------------------------
// The property names Title, Group, Equipment, Zone, Class, Jrnl, StatusID, Info
// and WZone are shared with other layers: kTextProp* of text_ids.h.

inline constexpr uint32_t kTextRessResources = 8689;  // "Resources"
inline constexpr uint32_t kTextRessStatusColon = 137365;  // "Status:"
inline constexpr uint32_t kTextRessView = 45458;
inline constexpr uint32_t kTextRessFnct = 130737;
inline constexpr uint32_t kTextRessJrnlZone = 130529;
inline constexpr uint32_t kTextRessWitness = 130539;
inline constexpr uint32_t kTextRessWUpDelay = 130555;
inline constexpr uint32_t kTextRessWDownDelay = 130565;
inline constexpr uint32_t kTextRessWInterfDelay = 130577;
inline constexpr uint32_t kTextRessWAck = 130591;
inline constexpr uint32_t kTextRessWAlarm = 130597;
inline constexpr uint32_t kTextRessWGroup = 130605;
inline constexpr uint32_t kTextRessWEquipment = 130628;
inline constexpr uint32_t kTextRessWHZone = 130620;
inline constexpr uint32_t kTextRessWMode = 130652;
inline constexpr uint32_t kTextRessFault = 44510;
inline constexpr uint32_t kTextRessSynchro = 43837;
inline constexpr uint32_t kTextRessSpriteEnabled = 130672;
inline constexpr uint32_t kTextRessSprite = 130687;
inline constexpr uint32_t kTextRessVCAEnabled = 130695;
inline constexpr uint32_t kTextRessPTClass = 130707;
inline constexpr uint32_t kTextRessVNVarLabel = 130640;
// Information child.
inline constexpr uint32_t kTextRessURLInfo = 130743;
inline constexpr uint32_t kTextRessNote = 130764;
inline constexpr uint32_t kTextRessDescriptor = 130752;
inline constexpr uint32_t kTextRessSyn = 130770;
// Alarm states 0..5.
inline constexpr uint32_t kTextRessStates[kRessStateCount] = {131382, 131463, 131534,
                                                              131661, 131816, 131932};
// Icon record kind texts.
inline constexpr uint32_t kTextRessKindVariable = 18305;
inline constexpr uint32_t kTextRessKindPeripheral = 27798;
// The sub-folder's class label.
inline constexpr uint32_t kTextRessFolder = 140156;  // "Resource folder"

// Every text id above and the shared ones of kernel/lib/text_ids.h named
// here, for the dictionary check.
inline constexpr uint32_t kRessTextIds[] = {
    kTextRessResources,      kTextRessView,           kTextRessFnct,
    kTextPropTitle,          kTextPropGroup,          kTextPropEquipment,
    kTextPropZone,           kTextPropClass,          kTextPropJrnl,
    kTextRessJrnlZone,       kTextRessWitness,        kTextRessWUpDelay,
    kTextRessWDownDelay,     kTextRessWInterfDelay,   kTextRessWAck,
    kTextRessWAlarm,         kTextRessWGroup,         kTextPropWZone,
    kTextRessWEquipment,     kTextRessWHZone,         kTextRessWMode,
    kTextPropStatusID,       kTextRessFault,          kTextRessSynchro,
    kTextPropInfo,           kTextRessSpriteEnabled,  kTextRessSprite,
    kTextRessVCAEnabled,     kTextRessPTClass,        kTextRessVNVarLabel,
    kTextRessURLInfo,        kTextRessNote,           kTextRessDescriptor,
    kTextRessSyn,            131382,                  131463,
    131534,                  131661,                  131816,
    131932,                  kTextRessKindVariable,   kTextSystem,
    kTextRessKindPeripheral, kTextRessFolder,
};

// Texts given without a dictionary entry.
inline constexpr std::string_view kRessNoValueText = "---";
inline constexpr std::string_view kRessFaultMark = "##";

// ---- Pictures --------------------------------------------------------------

inline constexpr uint32_t kIconRess = 353173;
inline constexpr uint32_t kIconRessNoGraphic = 350070;
// Alarm states 0..5 with alarm management, and the neutral picture.
inline constexpr uint32_t kIconRessStates[kRessStateCount] = {355556, 355699, 355842,
                                                              355995, 356145, 356288};
inline constexpr uint32_t kIconRessNeutral = 5891;
