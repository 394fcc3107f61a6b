// Numbers of the text terminals: class ids, protocol, property numbers and
// pictures are stored in structure files and never renumbered.
#pragma once

#include <cstdint>

// The number by which the panel's COM network names its line protocol.
inline constexpr uint8_t kProtocolDolmec = 6;

// RegisterTerminalsTextClasses registers each class under its id from here. Structure files store
// the id, so a class may change its name but must keep its number.
inline constexpr int32_t kClassIdDolmecStd = 154;
inline constexpr int32_t kClassIdNetComDolmec = 524;
inline constexpr int32_t kClassIdKelBusDolmec = 662;

inline constexpr uint32_t kIconScreen = 2377522;
inline constexpr uint32_t kIconScreenPanel = 2377640;
inline constexpr uint32_t kIconDolmecSiteClass = 2444479;
inline constexpr uint32_t kIconDolmecSite = 2444642;
inline constexpr uint32_t kIconNetComDolmec = 46383;

// Texts of the dictionary.
inline constexpr uint32_t kTextDolmecDate = 985;
// The texts are listed by ascending number, which makes a number entered twice easy to spot.
inline constexpr uint32_t kTextDolmecSecond = 1013;
inline constexpr uint32_t kTextDolmecCode = 5445;
inline constexpr uint32_t kTextDolmecLabel = 6981;
inline constexpr uint32_t kTextDolmecMode = 7292;
inline constexpr uint32_t kTextDolmecState = 8132;
// Singular and plural are separate entries, 8132 and 8171; neither is derived from the other.
inline constexpr uint32_t kTextDolmecStates = 8171;
inline constexpr uint32_t kTextDolmecTraces = 9286;
inline constexpr uint32_t kTextDolmecValue = 9578;
inline constexpr uint32_t kTextDolmecParameters = 10179;
inline constexpr uint32_t kTextDolmecDisplay = 11112;
inline constexpr uint32_t kTextDolmecZones = 14980;
inline constexpr uint32_t kTextDolmecJournal = 15850;
inline constexpr uint32_t kTextDolmecDelay = 16382;
inline constexpr uint32_t kTextDolmecEdit = 16802;
inline constexpr uint32_t kTextDolmecRefresh = 17280;
inline constexpr uint32_t kTextDolmecInService = 17435;
inline constexpr uint32_t kTextDolmecSets = 22310;
inline constexpr uint32_t kTextDolmecNew = 71130;
inline constexpr uint32_t kTextDolmecAutomatic = 104483;
inline constexpr uint32_t kTextDolmecForced = 104547;
// Opposite states have unrelated numbers, 17435 for in service and 142372 here, so each needs its
// own constant.
inline constexpr uint32_t kTextDolmecOutOfService = 142372;
inline constexpr uint32_t kTextDolmecShow = 230904;
inline constexpr uint32_t kTextDolmecCodeProtect = 274909;
inline constexpr uint32_t kTextDolmecViewCode = 275016;
inline constexpr uint32_t kTextDolmecControlCode = 275109;
inline constexpr uint32_t kTextDolmecStateLists = 275194;
inline constexpr uint32_t kTextDolmecJournalGroups = 275363;
inline constexpr uint32_t kTextDolmecSiteLabel = 275487;
inline constexpr uint32_t kTextDolmecNetLabel = 275623;

// The site's properties the screen reaches.
inline constexpr int32_t kDolmecSitePropScreen = 43;
// 43 to 45 number properties of the site node, not of the screen, whose own constants begin with
// kDolmecProp. An addition must not shift the numbers in use.
inline constexpr int32_t kDolmecSitePropSetList = 44;
inline constexpr int32_t kDolmecSitePropToggleBeep = 45;

// Texts of our own.
inline constexpr uint32_t kTextDolmecNoControlCode = 276001;
