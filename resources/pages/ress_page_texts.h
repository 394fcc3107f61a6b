// Texts, pictures and section codes of the resource pages. Texts with a
// dictionary entry are named by id; the others are kept as the page shows
// them.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/lib/lang_text.h"

// ---- Section codes (the request's numeric argument) --------------------------

enum : int32_t {
  kRessSecRemembered = 0,
  kRessSecIdentity = 1,
  kRessSecGroup = 2,
  kRessSecInformation = 3,
  kRessSecSprite = 4,
  kRessSecWitness = 5,
  kRessSecLog = 6,
  kRessSecChildren = 7,
  kRessSecDiagram = 8,
  kRessSecDiagramWindow = 9,
  kRessSecStatus = 10,
  kRessSecExtra1 = 11,
  kRessSecExtra2 = 12,
  kRessSecFlowParams = 14,
  kRessSecFlowStructure = 15,
  kRessSecFlowOther = 16,
  kRessSecCommands = 17,
  kRessSecStatusList = 18,
  kRessSecConnections = 19,
  // The information page's own sections.
  kRessSecInfoNotes = 21,
  kRessSecInfoWitness = 22,
  kRessSecInfoAttributes = 23,
  kRessSecInfoGroup = 24,
  kRessSecWitnessBare = 26,
  kRessSecView = 27,
  kRessSecAlone1 = 28,
  kRessSecAlone2 = 29,
  kRessSecLogKillAll = 30,
  kRessSecRemember = 31,
  kRessSecFolderFirst = 32,
  kRessSecFolderLast = 35,
  kRessSecNotRememberedLast = 36,
  kRessSecFlowModel = 1038,
  kRessSecUnitTag = 1039,
};

// Posted action codes.
inline constexpr uint8_t kRessCmdBack = 19;
inline constexpr uint8_t kRessCmdUnselectAll = 1;
inline constexpr uint8_t kRessCmdSelectAll = 2;
inline constexpr uint8_t kRessCmdSortGroups = 3;

// Session variables.
inline constexpr std::string_view kRessSessSection = "IdServiceRess";
inline constexpr std::string_view kRessSessGroupSort = "GrpSort_ById";

// ---- Dictionary texts --------------------------------------------------------

inline constexpr uint32_t kTxtRessIdentity = 6690;
inline constexpr uint32_t kTxtRessGroup = 8420;
inline constexpr uint32_t kTxtRessInformation = 4472;
inline constexpr uint32_t kTxtRessSpriteTab = 134301;
inline constexpr uint32_t kTxtRessWitnessTab = 134252;
inline constexpr uint32_t kTxtRessLog = 15850;
inline constexpr uint32_t kTxtRessChildren = 3643;
inline constexpr uint32_t kTxtRessDiagram = 4907;
inline constexpr uint32_t kTxtRessStatus = 8132;
inline constexpr uint32_t kTxtRessFlowParams = 134313;
inline constexpr uint32_t kTxtRessFlowStructure = 134396;
inline constexpr uint32_t kTxtRessCommands = 11626;
inline constexpr uint32_t kTxtRessNotes = 21806;
inline constexpr uint32_t kTxtRessAttributes = 14903;
inline constexpr uint32_t kTxtRessEnabled = 17061;  // "Valide" (43741 is a property name)
inline constexpr uint32_t kTxtRessLegend = 6981;
inline constexpr uint32_t kTxtRessValue = 9578;
inline constexpr uint32_t kTxtRessKind = 9458;
inline constexpr uint32_t kTxtRessReflection = 25621;
inline constexpr uint32_t kTxtRessResource = 8654;
inline constexpr uint32_t kTxtRessEquipment = 15117;
inline constexpr uint32_t kTxtRessClass = 14648;
inline constexpr uint32_t kTxtRessArea = 14954;
inline constexpr uint32_t kTxtRessLinkSite = 135868;
inline constexpr uint32_t kTxtRessLinkSynoptic = 135985;
inline constexpr uint32_t kTxtRessBiggerWindow = 301858;
inline constexpr uint32_t kTxtRessSortByLabel = 54309;
inline constexpr uint32_t kTxtRessSortById = 54250;
inline constexpr uint32_t kTxtRessUnselectAll = 54138;
inline constexpr uint32_t kTxtRessSelectAll = 54039;
inline constexpr uint32_t kTxtRessDuplicate = 16692;
inline constexpr uint32_t kTxtRessUnit = 12262;
inline constexpr uint32_t kTxtRessTag = 29128;
inline constexpr uint32_t kTxtRessFunction = 9668;
inline constexpr uint32_t kTxtRessMaterial = 9778;
inline constexpr uint32_t kTxtRessStatusColon = 137365;
inline constexpr uint32_t kTxtRessAutomatic = 24196;
inline constexpr uint32_t kTxtRessForcedManual = 104547;
inline constexpr uint32_t kTxtRessNo = 7451;
inline constexpr uint32_t kTxtRessApparition = 2875;
inline constexpr uint32_t kTxtRessClose = 17320;
inline constexpr uint32_t kTxtRessHysteresis = 43945;
inline constexpr uint32_t kTxtRessRepresentation = 5312;
inline constexpr uint32_t kTxtRessLink = 17608;

// ---- Texts of the pages' own entries -----------------------------------------

inline constexpr TLangText kTxtRessConfiguration{97523};  // "Configuration de la ressource"
inline constexpr TLangText kTxtRessDiagramTitle{97578};  // "Schéma de la ressource"
inline constexpr TLangText kTxtRessVumoNumber{97627};  // "Numéro de ressource VUMO-NET "
inline constexpr TLangText kTxtRessStatusFormat{259793};  // "Format de l'état"
inline constexpr std::string_view kTxtRessVumoNet = " VUMO-NET";
inline constexpr TLangText kTxtRessAttributesSection{14903};  // "Attributs"
inline constexpr TLangText kTxtRessReflectType{97685};  // "Type de reflet"
inline constexpr TLangText kTxtRessFlux{345901};  // "Flux"
inline constexpr TLangText kTxtRessFluxManagement{97718};  // "Gestion du flux"
inline constexpr TLangText kTxtRessSpriteRow{97752};  // "Représentation graphique de l'état (Sprite)"
inline constexpr TLangText kTxtRessOperatingNotes{97842};  // "Notes d'exploitation"
inline constexpr TLangText kTxtRessDescriptive{97881};  // "Descriptif"
inline constexpr TLangText kTxtRessPreview{97906};  // "Aperçu"
inline constexpr TLangText kTxtRessWitnessManagement{97923};  // "Gestion du témoin"
inline constexpr TLangText kTxtRessActivation{97962};  // "Activation"
inline constexpr TLangText kTxtRessWitnessInfluence{97986};  // "Influence du témoin sur les attributs"
inline constexpr TLangText kTxtRessWitnessActs{98058};  // "Le témoin agit sur l'alarme"
inline constexpr TLangText kTxtRessWitnessFrozen{98114};  // "Témoin figé quand la zone n'est pas surveillée"
inline constexpr TLangText kTxtRessUpDelay{98208};  // "Intégration apparition (s)"
inline constexpr TLangText kTxtRessDownDelay{98264};  // "Intégration disparition (s)"
inline constexpr TLangText kTxtRessInterfDelay{98324};  // "Temporisation anti-battement (s)"
inline constexpr TLangText kTxtRessEventManagement{98387};  // "Gestion des événements"
inline constexpr TLangText kTxtRessRecording{98429};  // "Enregistrement dans le journal"
inline constexpr TLangText kTxtRessConnectedTo{98489};  // "Ressources connectées à"
inline constexpr TLangText kTxtRessEditTag{98538};  // "Modifier l'étiquette"
inline constexpr TLangText kTxtRessTagOf{98574};  // "Étiquette de"
inline constexpr TLangText kTxtRessCustomUnit{98596};  // "Unité personnalisée"
inline constexpr TLangText kTxtRessCommandable{98630};  // "Commandable par un Data-Center"
inline constexpr TLangText kTxtRessSentTo{98692};  // "Envoyé au Data-Center"
inline constexpr TLangText kTxtRessBackToOrigin{98740};  // "Retour à l'origine"
inline constexpr TLangText kTxtRessEditResource{98776};  // "Modifier la ressource..."
inline constexpr TLangText kTxtRessAutoManual{98824};  // "Automatique/Manuel"
inline constexpr TLangText kTxtRessOpen{98862};  // "Ouvrir"
inline constexpr TLangText kTxtRessJrnlLong[6] = {
    {98876},   // "Non"
    {98885},   // "Apparition"
    {98909},   // "Apparition avec diffusion"
    {98963},   // "Apparition/Disparition"
    {99013},   // "Apparition/Disparition avec diffusion de l'apparition"
    {99120}};  // "Apparition/Disparition avec diffusion"
inline constexpr TLangText kTxtRessJrnlShort[3] = {
    {98876}, {99200}, {99235}};  // "Non", "Sans diffusion", "Avec diffusion"
inline constexpr TLangText kTxtRessJrnlZone[3] = {
    {99267}, {99285}, {99344}};  // "Toujours", "Quand la zone est (non) surveillée"

// ---- Pictures -----------------------------------------------------------------------

inline constexpr uint32_t kPicRessUrlInfo = 356931;
inline constexpr uint32_t kPicRessSynoptic = 155643;
inline constexpr uint32_t kPicRessArrow = 358469;
inline constexpr uint32_t kPicRessPicture = 352017;
inline constexpr uint32_t kPicRessUnit = 3533249;
inline constexpr uint32_t kPicRessEditTag = 3533445;
inline constexpr uint32_t kPicRessEquipment = 59919;
inline constexpr uint32_t kPicRessClass = 61636;
inline constexpr uint32_t kPicRessZone = 69388;
inline constexpr uint32_t kPicRessFault = 21829;
inline constexpr uint32_t kPicRessDuplicate = 15827;
inline constexpr uint32_t kPicRessBackToOrigin = 159066;
