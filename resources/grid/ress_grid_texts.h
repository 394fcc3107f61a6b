// Texts, pictures, page arguments and posted codes of the resource folder's
// pages. Texts the dictionary holds are used by id; the few it has no entry
// for are the pages' own words, kept here in one place.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/lib/lang_text.h"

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

// ---- the pages' own words (their own entries where they differ by language) --

inline constexpr std::string_view kRessTextRess = "Ress";
inline constexpr TLangText kRessTextOutOfOrder{96800};  // "Hors service"
inline constexpr TLangText kRessTextResourcesList{96828};  // "Liste des ressources"
inline constexpr TLangText kRessTextAddResource{96866};  // "Ajouter une ressource"
inline constexpr TLangText kRessTextModels{96905};  // "Modèles"
inline constexpr TLangText kRessTextRename{96922};  // "Renommer"
inline constexpr TLangText kRessTextFolderName{96940};  // "Nom du dossier"
inline constexpr TLangText kRessTextResourceCount{96969};  // "Nombre de ressources"
inline constexpr TLangText kRessTextCreateModel{97012};  // "Créer un modèle"
inline constexpr TLangText kRessTextStatusOf{97045};  // "État des ressources de"
inline constexpr TLangText kRessTextRam{97090};  // "Mémoire RAM"
inline constexpr std::string_view kRessTextTotal = "Total";
inline constexpr TLangText kRessTextUse{97115};  // "Utilisation"
inline constexpr TLangText kRessTextAlarmedList{97133};  // "Liste des ressources en alarme"
inline constexpr TLangText kRessTextNotAckList{97189};  // "Liste des ressources en alarme non acquittées"
inline constexpr TLangText kRessTextDisabledList{97284};  // "Liste des ressources arrêtées"
inline constexpr TLangText kRessTextNoFault{97343};  // "Aucune ressource en défaut"
inline constexpr TLangText kRessTextIconInfo{97391};  // "Icône info."
inline constexpr TLangText kRessTextSeeFilter{97416};  // "Voir le filtre"
inline constexpr TLangText kRessTextSeeSites{97448};  // "Voir les sites"
inline constexpr TLangText kRessTextConsultingGroups{97479};  // "Groupes de consultation"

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
