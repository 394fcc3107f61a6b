// Texts, pictures, page arguments and posted codes of the resource folder's
// pages. Texts the dictionary holds are used by id; the few it has no entry
// for are the pages' own words, kept here in one place.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/lib/text_ids.h"

// ---- dictionary texts ------------------------------------------------------

inline constexpr uint32_t kTextRessAlarm = 54500;          // "Alarm"
inline constexpr uint32_t kTextRessZones = 14980;          // "Zones"
inline constexpr uint32_t kTextRessSubResources = 142230;  // "See the Subressoures"
inline constexpr uint32_t kTextRessStatistics = 423151;    // "Statistics"
inline constexpr uint32_t kTextRessHistories = 9286;       // "Histories"
inline constexpr uint32_t kTextRessFree = 44289;           // "Free"
inline constexpr uint32_t kTextRessImport = 20661;         // "Import"
inline constexpr uint32_t kTextRessLinesPerPage = 81969;   // "Lines per page"
inline constexpr uint32_t kTextRessRepresentation = 5312;  // "Representation"
inline constexpr uint32_t kTextRessPresentation = 20269;   // "Presentation"
inline constexpr uint32_t kTextRessHeadings = 19117;       // "Headings"
inline constexpr uint32_t kTextRessFoot = 19160;           // "Foot"
inline constexpr uint32_t kTextRessSite = 16161;           // "Site"
inline constexpr uint32_t kTextRessConsultingGroups = 49641;

// ---- words without a dictionary entry ---------------------------------------

inline constexpr std::string_view kRessTextRess = "Ress";
inline constexpr std::string_view kRessTextOutOfOrder = "Out of order";
inline constexpr std::string_view kRessTextResourcesList = "Resources list";
inline constexpr std::string_view kRessTextAddResource = "Add A Resource";
inline constexpr std::string_view kRessTextModels = "Models";
inline constexpr std::string_view kRessTextRename = "Rename";
inline constexpr std::string_view kRessTextFolderName = "Folder name";
inline constexpr std::string_view kRessTextResourceCount = "Number of resources";
inline constexpr std::string_view kRessTextCreateModel = "Create a model";
inline constexpr std::string_view kRessTextStatusOf = "Resources Status of";
inline constexpr std::string_view kRessTextRam = "M\xE9moire RAM";  // Windows-1252
inline constexpr std::string_view kRessTextTotal = "Total";
inline constexpr std::string_view kRessTextUse = "Utilisation";
inline constexpr std::string_view kRessTextAlarmedList = "Alarmed resources list";
inline constexpr std::string_view kRessTextNotAckList = "List of the alarmed resources not acquired";
inline constexpr std::string_view kRessTextDisabledList = "Not running resources list";
inline constexpr std::string_view kRessTextNoFault = "No faulty Resource";
inline constexpr std::string_view kRessTextIconInfo = "Icon Info.";
inline constexpr std::string_view kRessTextSeeFilter = "See the Filter";
inline constexpr std::string_view kRessTextSeeSites = "See the Sites";
inline constexpr std::string_view kRessTextConsultingGroups = "Consulting Groups";

// ---- pictures ------------------------------------------------------------------

inline constexpr uint32_t kRessPicInformation = 357116;
inline constexpr uint32_t kRessPicExport = 20470;
inline constexpr uint32_t kRessPicCategory = 4272;
inline constexpr uint32_t kRessPicFolder = 388020;

// ---- page arguments -------------------------------------------------------------

inline constexpr int32_t kRessArgInfoPage = 10;
inline constexpr int32_t kRessArgCommandDone = 7;
inline constexpr int32_t kRessArgStatusList = 18;
// Moving up (32) and down (33): kRessArgMoveUp, kRessArgMoveDown
// (resources/pages/ress_child_grid.h).
inline constexpr int32_t kRessArgCopy = 34;
inline constexpr int32_t kRessArgFree = 35;
inline constexpr int32_t kRessArgCreate = 36;
inline constexpr int32_t kRessArgTreeRoot = 64;
inline constexpr int32_t kRessArgStatusGrid = 65;
inline constexpr int32_t kRessArgStatistics = 66;
inline constexpr int32_t kRessArgStatusGridSet = 67;

// ---- posted buttons ---------------------------------------------------------------

inline constexpr uint8_t kRessCmdBack = 19;
inline constexpr uint8_t kRessCmdExport = 25;
inline constexpr uint8_t kRessCmdRefresh = 26;

// The widget element that a click on an acknowledge link reports.
inline constexpr int kRessAckItemKind = 1;
