// Dictionary text ids, class ids and property numbers of the attribute
// model, the attribute-set properties, the zones and the node sets.
// Property names are the first (French) text of their entry, so the ids
// that name properties are part of the structure-file format.
#pragma once

#include <cstdint>

#include "kernel/lib/text_ids.h"

// ---- Class ids -----------------------------------------------------------

inline constexpr int32_t kClassIdSet = 5;
inline constexpr int32_t kClassIdAttribSetGroup = 31;
inline constexpr int32_t kClassIdAttribSetClass = 83;
inline constexpr int32_t kClassIdAttribSetEquipment = 84;
inline constexpr int32_t kClassIdAttribZone = 551;
// Classes of the resources and the logic engine that the filters and the
// bulk commands look for; known once those subsystems register them.
inline constexpr int32_t kClassIdRess = 62;
inline constexpr int32_t kClassIdFnct = 63;
inline constexpr int32_t kClassIdRessScript = 306;
inline constexpr int32_t kClassIdRessIESite = 544;

// ---- Texts: attribute model ---------------------------------------------
// The property names Attribute, Group, Class, Equipment, Zone, Title, Link
// and StatusID are shared with other layers: kTextProp* of text_ids.h.

inline constexpr uint32_t kTextGroups = 8458;          // "Groupes" / "Groups"
inline constexpr uint32_t kTextClasses = 14682;        // "Classes"
inline constexpr uint32_t kTextEquipments = 15179;     // "Equipements" / "Equipment"
inline constexpr uint32_t kTextGroup = 8420;           // "Groupe" / "Group"
inline constexpr uint32_t kTextEquipment = 15117;      // "Equipement" / "Equipment"
inline constexpr uint32_t kTextClass = 14648;          // "Classe" / "Class"
inline constexpr uint32_t kTextAttributes = 14903;     // "Attributs" / "Attributes"
inline constexpr uint32_t kTextActivity = 43368;       // "Activity"
inline constexpr uint32_t kTextBdgPulse = 49299;       // "BdgPulse"
inline constexpr uint32_t kTextColorBegin = 57462;     // "ColorBegin"
inline constexpr uint32_t kTextColorEnd = 57474;       // "ColorEnd"
inline constexpr uint32_t kTextColorOneShot = 57448;   // "ColorOneShot"
inline constexpr uint32_t kTextInService = 17435;      // "En service" / "In service"
inline constexpr uint32_t kTextNone = 54392;           // "(Aucun)" / "(None)"
inline constexpr uint32_t kTextAllInParens = 54439;    // "(Tous)" / "(All)"
// Member states 0..5.
inline constexpr uint32_t kTextGroupStates[6] = {52457, 52557, 52638, 52778, 52953, 53078};
inline constexpr uint32_t kTextEquipmentStates[6] = {53176, 53300, 53403, 53567, 53766, 53915};

// ---- Texts: zones --------------------------------------------------------

inline constexpr uint32_t kTextZone = 14954;        // "Zone" / "Area" (class label)
inline constexpr uint32_t kTextZones = 14980;       // "Zones" (folder caption)
inline constexpr uint32_t kTextZoneStartup = 56465; // "Mise En Service" / "Startup"
inline constexpr uint32_t kTextAlarm = 54500;       // "Alarm"
inline constexpr uint32_t kTextAlarmTop = 54507;    // "AlarmTop"
inline constexpr uint32_t kTextAlarmIS = 54482;     // "AlarmIS"
inline constexpr uint32_t kTextAlarmOS = 54491;     // "AlarmOS"
inline constexpr uint32_t kTextCancelKey = 54517;   // "CancelKey"
inline constexpr uint32_t kTextZoneStates[6] = {54667, 54760, 54849, 55002, 55179, 55294};

// ---- Texts: node sets ----------------------------------------------------

inline constexpr uint32_t kTextSet = 22271;          // "Ensemble" / "Set"
inline constexpr uint32_t kTextSets = 22310;         // "Ensembles" / "Sets"
inline constexpr uint32_t kTextSetFolder = 105612;   // "Dossier d'ensembles" / "File of sets"
inline constexpr uint32_t kTextUseIE = 105464;
inline constexpr uint32_t kTextUsePPC = 105471;
inline constexpr uint32_t kTextUseProcess = 105479;
inline constexpr uint32_t kTextPropList = 44727;
inline constexpr uint32_t kTextPropAdd = 44733;
inline constexpr uint32_t kTextPropSub = 44738;
inline constexpr uint32_t kTextPropClear = 44743;
inline constexpr uint32_t kTextAction = 73044;
inline constexpr uint32_t kTextFilterRoot = 105491;
inline constexpr uint32_t kTextFilterVODClass = 105503;
inline constexpr uint32_t kTextFilterLibelle = 105519;
inline constexpr uint32_t kTextFilterRessOnly = 105534;
inline constexpr uint32_t kTextFilterRessEnabled = 105550;
inline constexpr uint32_t kTextFilterGroup = 105569;
inline constexpr uint32_t kTextFilterClass = 105582;
inline constexpr uint32_t kTextFilterEquipment = 105595;

// Every text id above and the shared ones of kernel/lib/text_ids.h named
// here, for the dictionary check.
inline constexpr uint32_t kGroupsTextIds[] = {
    kTextPropAttribute,     kTextPropGroup,         kTextPropClass,         kTextPropEquipment,
    kTextPropZone,          kTextGroups,            kTextClasses,           kTextEquipments,
    kTextGroup,             kTextEquipment,         kTextClass,             kTextAttributes,
    kTextPropTitle,         kTextPropLink,          kTextPropStatusID,      kTextActivity,
    kTextBdgPulse,          kTextColorBegin,        kTextColorEnd,          kTextColorOneShot,
    kTextInService,         kTextNone,              kTextAllInParens,       52457,
    52557,                  52638,                  52778,                  52953,
    53078,                  53176,                  53300,                  53403,
    53567,                  53766,                  53915,                  kTextZone,
    kTextZones,             kTextZoneStartup,       kTextAlarm,             kTextAlarmTop,
    kTextAlarmIS,           kTextAlarmOS,           kTextCancelKey,         54667,
    54760,                  54849,                  55002,                  55179,
    55294,                  kTextSet,               kTextSets,              kTextSetFolder,
    kTextUseIE,             kTextUsePPC,            kTextUseProcess,        kTextPropList,
    kTextPropAdd,           kTextPropSub,           kTextPropClear,         kTextAction,
    kTextFilterRoot,        kTextFilterVODClass,    kTextFilterLibelle,     kTextFilterRessOnly,
    kTextFilterRessEnabled, kTextFilterGroup,       kTextFilterClass,       kTextFilterEquipment,
};
