// Dictionary texts of key access.
#pragma once

#include <cstdint>

// Shared with other subsystems.
inline constexpr uint32_t kTextKeyListCode = 5445;     // "Code"
// Entry 6981 also serves the reader's format tab as kReaderTextTagLegend, so its wording has to
// suit both places.
inline constexpr uint32_t kTextKeyListLabel = 6981;    // "Libellé" / "Legend"
inline constexpr uint32_t kTextKeyListGroups = 8420;   // "Groupe" / "Group"
// The shared ids follow no order, because each one is the number of an entry that also serves
// elsewhere.
inline constexpr uint32_t kTextKeyStatusCaption = 167501;  // "Etat" / "Status"
inline constexpr uint32_t kTextKeyKindCaption = 9458;  // "Type" / "Kind"
inline constexpr uint32_t kTextKeyIdCaption = 346101;  // "ID"

// A rising run starts here and ends at kTextBadgeLen, 36848. Its steps differ, 16 to the next id
// and then 32, so counting on from a neighbour does not give a valid new id.
inline constexpr uint32_t kTextKeyKindUndefined = 34000;
inline constexpr uint32_t kTextKeyAllowed = 34016;
inline constexpr uint32_t kTextKeyRefused = 34048;
inline constexpr uint32_t kTextWaitPin = 34080;
inline constexpr uint32_t kTextAntiPassback = 34104;
inline constexpr uint32_t kTextSelfLearnt = 34140;
inline constexpr uint32_t kTextKeysBox = 34184;
inline constexpr uint32_t kTextKeysReader = 34212;
inline constexpr uint32_t kTextKeyExport = 34248;
inline constexpr uint32_t kTextKeySize = 34276;
inline constexpr uint32_t kTextKeyCodeAsDec = 34300;
// These four ids, 34332 to 34472, are distinct from the four that start at kTextSiteFirst. Check
// which set a page uses before rewording one, as the other keeps its old text.
inline constexpr uint32_t kTextKeyCodeConvSiteFChar = 34332;
inline constexpr uint32_t kTextKeyCodeConvSiteLen = 34380;
inline constexpr uint32_t kTextKeyCodeConvCodeFChar = 34424;
inline constexpr uint32_t kTextKeyCodeConvCodeLen = 34472;
inline constexpr uint32_t kTextKeysActivated = 34516;
inline constexpr uint32_t kTextKeysDisactivated = 34552;
inline constexpr uint32_t kTextNewKeys = 34596;
inline constexpr uint32_t kTextOldKeys = 34628;
inline constexpr uint32_t kTextKeysInZone = 34660;
inline constexpr uint32_t kTextDuplicateKeys = 34696;
inline constexpr uint32_t kTextKeyTab = 34732;
inline constexpr uint32_t kTextKeyPin = 34748;
inline constexpr uint32_t kTextKeyPinKept = 34796;
inline constexpr uint32_t kTextKeyRoles = 34844;
// The role texts are five separate constants with uneven steps, 34876, 34916, 34960, 35008 and
// 35052, so code has to pick one by name and cannot index from the first.
inline constexpr uint32_t kTextRoleDup = 34876;
inline constexpr uint32_t kTextRoleSup = 34916;
inline constexpr uint32_t kTextRoleOut = 34960;
inline constexpr uint32_t kTextRolePass = 35008;
inline constexpr uint32_t kTextRoleZone = 35052;
inline constexpr uint32_t kTextValidity = 35092;
inline constexpr uint32_t kTextBirth = 35116;
inline constexpr uint32_t kTextDead = 35164;
inline constexpr uint32_t kTextUseLimit = 35204;
inline constexpr uint32_t kTextUseCount = 35264;
inline constexpr uint32_t kTextLastZone = 35320;
inline constexpr uint32_t kTextLeaveZone = 35352;
inline constexpr uint32_t kTextExportAll = 35392;
inline constexpr uint32_t kTextExportZone = 35440;
inline constexpr uint32_t kTextWithPins = 35500;
inline constexpr uint32_t kTextImportFile = 35568;
inline constexpr uint32_t kTextPurgeObsolete = 35620;
// Not the same entry as kReaderTextDeleteAll (83303); the two wordings are kept apart and can
// differ.
inline constexpr uint32_t kTextDeleteAll = 35680;
inline constexpr uint32_t kTextApplyKind = 35728;
inline constexpr uint32_t kTextApply = 35824;
inline constexpr uint32_t kTextTreeOff = 35848;
inline constexpr uint32_t kTextTreeOffBadges = 35904;
inline constexpr uint32_t kTextListOfKeys = 35948;
inline constexpr uint32_t kTextNewKey = 35988;
inline constexpr uint32_t kTextToggle = 36016;
inline constexpr uint32_t kTextValidationDate = 36056;
inline constexpr uint32_t kTextValidationCount = 36100;
inline constexpr uint32_t kTextSignificant = 36148;
// Has its own entry, unlike kTextKeyListGroups, which uses the shared 8420. Rewording this one
// leaves other subsystems alone.
inline constexpr uint32_t kTextKeyGroups = 36212;
inline constexpr uint32_t kTextKeyRecord = 36256;
inline constexpr uint32_t kTextKeyDelete = 36284;
inline constexpr uint32_t kTextKeyExportTxt = 36308;
inline constexpr uint32_t kTextKeyExportCsv = 36344;
inline constexpr uint32_t kTextKeyImport = 36380;
inline constexpr uint32_t kTextKeyManagement = 36404;
inline constexpr uint32_t kTextKeyInit = 36432;
inline constexpr uint32_t kTextDecimalMarker = 36468;
inline constexpr uint32_t kTextShowDecimal = 36484;
// Second set of four, 36608 to 36848, independent of the kTextKeyCodeConv ids.
inline constexpr uint32_t kTextSiteFirst = 36608;
inline constexpr uint32_t kTextSiteLen = 36700;
inline constexpr uint32_t kTextBadgeFirst = 36748;
inline constexpr uint32_t kTextBadgeLen = 36848;
// The key lists' presence column and the folder's slide of groups.
inline constexpr uint32_t kTextPresenceInZone = 206848;
// Lies far above the main run: these two ids follow the reader's last one, 206776, so both headers
// draw on the same stretch of numbers and must not give one number to two texts.
inline constexpr uint32_t kTextGroupsSlide = 206888;
