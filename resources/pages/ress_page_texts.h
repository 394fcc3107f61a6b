// Texts, pictures and section codes of the resource pages. Texts with a
// dictionary entry are named by id; the others are kept as the page shows
// them.
#pragma once

#include <cstdint>
#include <string_view>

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
inline constexpr uint32_t kTxtRessEnabled = 43741;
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

// ---- Texts without a dictionary entry -----------------------------------------

inline constexpr std::string_view kTxtRessConfiguration = "Ressource configuration";
inline constexpr std::string_view kTxtRessDiagramTitle = "Diagram of the ressource";
inline constexpr std::string_view kTxtRessVumoNumber = "VUMO-NET resource number ";
inline constexpr std::string_view kTxtRessStatusFormat = "Status Format";
inline constexpr std::string_view kTxtRessVumoNet = " VUMO-NET";
inline constexpr std::string_view kTxtRessAttributesSection = "Attributes";
inline constexpr std::string_view kTxtRessReflectType = "Type de reflet";
inline constexpr std::string_view kTxtRessFlux = "Flux";
inline constexpr std::string_view kTxtRessFluxManagement = "Gestion du flux";
inline constexpr std::string_view kTxtRessSpriteRow = "Graphical representation of status (Sprite)";
inline constexpr std::string_view kTxtRessOperatingNotes = "Operating Notes";
inline constexpr std::string_view kTxtRessDescriptive = "Descriptive";
inline constexpr std::string_view kTxtRessPreview = "Preview";
inline constexpr std::string_view kTxtRessWitnessManagement = "Witness Management";
inline constexpr std::string_view kTxtRessActivation = "Activation";
inline constexpr std::string_view kTxtRessWitnessInfluence = "Witness Influence on Attributes";
inline constexpr std::string_view kTxtRessWitnessActs = "Witness acts on the alarm";
inline constexpr std::string_view kTxtRessWitnessFrozen =
    "Witness Frozen when the area is Uncontrolled";
inline constexpr std::string_view kTxtRessUpDelay = "Integration apparition (s)";
inline constexpr std::string_view kTxtRessDownDelay = "Integration disappearance (s)";
inline constexpr std::string_view kTxtRessInterfDelay = "Anti-beating time delay (s)";
inline constexpr std::string_view kTxtRessEventManagement = "Event Management";
inline constexpr std::string_view kTxtRessRecording = "Recording in the Event log";
inline constexpr std::string_view kTxtRessConnectedTo = "Ressources Connected To";
inline constexpr std::string_view kTxtRessEditTag = "Edit the tag";
inline constexpr std::string_view kTxtRessTagOf = "Tag of";
inline constexpr std::string_view kTxtRessCustomUnit = "Custom unit";
inline constexpr std::string_view kTxtRessCommandable = "Commandable par un Data-Center";
inline constexpr std::string_view kTxtRessSentTo = "Envoyé au Data-Center";
inline constexpr std::string_view kTxtRessBackToOrigin = "Back to Origin";
inline constexpr std::string_view kTxtRessEditResource = "Edit the resource...";
inline constexpr std::string_view kTxtRessAutoManual = "Automatique/Manual";
inline constexpr std::string_view kTxtRessOpen = "Open";
// Journal modes (long and short lists) and zone conditions.
inline constexpr std::string_view kTxtRessJrnlLong[6] = {
    "No",
    "Apparition",
    "Apparition with diffusion",
    "Apparition/Disappearance",
    "Apparition/Disappearance with apparition diffusion",
    "Apparition/Disappearance with diffusion"};
inline constexpr std::string_view kTxtRessJrnlShort[3] = {"No", "Without diffusion",
                                                          "With diffusion"};
inline constexpr std::string_view kTxtRessJrnlZone[3] = {
    "Always", "When the area is Controlled", "When the area is Uncontrolled"};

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
