// Arguments, buttons, pictures, files and dictionary texts of the synoptic
// editor, the menu actor and the schematic views.
#pragma once

#include <cstdint>

// ---- Synoptic page arguments of the editor --------------------------------------

enum : int32_t {
  kSynArgEditor = 1,
  kSynArgMain = 2,
  kSynArgLayout = 3,
  kSynArgDesign = 4,
  kSynArgPanel = 8,
  kSynArgUp = 9,
  kSynArgDown = 10,
  kSynArgDelete = 11,
  kSynArgDuplicate = 12,
};

// Buttons posted to the editor's frames.
enum : uint8_t {
  kSynButtonValidate = 12,
  kSynButtonDrop = 13,
  kSynButtonDeletePage = 15,
  kSynButtonToDesign = 25,
  kSynButtonToMain = 26,
};

// ---- Built-in files -------------------------------------------------------------

inline constexpr uint32_t kFileDropMenuScript = 439473;
inline constexpr uint32_t kFileEditScript = 152896;
inline constexpr uint32_t kFileSchemaScript = 364928;
inline constexpr uint32_t kFileRouteScript = 360327;

// ---- Pictures ---------------------------------------------------------------------

inline constexpr uint32_t kPicFormat = 148569;
inline constexpr uint32_t kPicView = 155643;
inline constexpr uint32_t kPicComponents = 156012;
inline constexpr uint32_t kPicAdd = 13694;
inline constexpr uint32_t kPicDelete = 13896;
inline constexpr uint32_t kPicDuplicate = 15827;
inline constexpr uint32_t kPicBoardSizes = 42630;
inline constexpr uint32_t kPicPanelTop = 2066090;
inline constexpr uint32_t kPicPanelSide = 2065963;
inline constexpr uint32_t kPicMenu = 157311;
inline constexpr uint32_t kPicMenuItem = 157534;
inline constexpr uint32_t kPicMenuItemOn = 157411;
inline constexpr uint32_t kPicMenuArrow = 165282;
inline constexpr uint32_t kPicMenuSeparatorH = 166115;
inline constexpr uint32_t kPicMenuSeparatorV = 166160;
inline constexpr uint32_t kPicMenuBlank = 5844;
inline constexpr uint32_t kPicTick = 21434;

// ---- Dictionary texts (synoptics_editor.tsv; "Ids chosen here") ------------------

inline constexpr uint32_t kTextSynProperties = 197001;    // "Synoptic properties"
inline constexpr uint32_t kTextAddComponent = 197129;     // "Add a component"
inline constexpr uint32_t kTextUrlPicture = 197257;       // "URL picture"
inline constexpr uint32_t kTextWholeBoard = 197385;       // "Whole board"
inline constexpr uint32_t kTextAttributes = 197513;       // "Attributes"
inline constexpr uint32_t kTextSynAutoRefresh = 197641;      // "Auto-Refresh(s)"
inline constexpr uint32_t kTextGroups = 197769;           // "Groups"
inline constexpr uint32_t kTextSynGroups = 197897;        // "Synoptics Consulting Groups"
inline constexpr uint32_t kTextConsultGroups = 198025;    // "Consulting Groups"
inline constexpr uint32_t kTextViewButton = 198153;       // "View"
inline constexpr uint32_t kTextScriptDots = 198281;       // "Script..."
inline constexpr uint32_t kTextVarExplorer = 198665;      // "Variable Explorer"
inline constexpr uint32_t kTextMenu = 198793;             // "Menu"
inline constexpr uint32_t kTextMenuElement = 198921;      // "Menu Element"
inline constexpr uint32_t kTextItemSeparator = 199049;    // "Separator Item"
inline constexpr uint32_t kTextItemHyperLink = 199177;    // "HyperLink Item"
inline constexpr uint32_t kTextItemVariable = 199305;     // "Variable item"
inline constexpr uint32_t kTextItemsStructure = 199433;   // "Items Structure"
inline constexpr uint32_t kTextItem = 199561;             // "Item"
inline constexpr uint32_t kTextItemKind = 199689;         // "Item kind"
inline constexpr uint32_t kTextAction = 199817;           // "Action"
inline constexpr uint32_t kTextIcon = 199945;             // "Icon"
inline constexpr uint32_t kTextDominantStyle = 200073;    // "Dominant mode style"
inline constexpr uint32_t kTextHorizontal = 200201;       // "Horizontal"
inline constexpr uint32_t kTextDefaultFrame = 200329;     // "Default Frame"
inline constexpr uint32_t kTextDominantMode = 200457;     // "Dominant Mode"
inline constexpr uint32_t kTextItemsDirectory = 200585;   // "Items Directory"
inline constexpr uint32_t kTextFormat = 200713;           // "Format"
inline constexpr uint32_t kTextResourceConception = 200841;  // "Resource Conception"
inline constexpr uint32_t kTextAddTrace = 200969;         // "Ajouter une Trace"
inline constexpr uint32_t kTextSchemasList = 201097;      // "Schemas List"
inline constexpr uint32_t kTextFunctions = 201225;        // "Functions"
inline constexpr uint32_t kTextPathKind = 201353;         // "Chemin Relatif/Absolu"
inline constexpr uint32_t kTextCreateModel = 201481;      // "Create a model"
inline constexpr uint32_t kTextRemovePicture = 201609;    // "Remove the Ressource Picture ?"
inline constexpr uint32_t kTextStyle = 201865;            // "Style"
inline constexpr uint32_t kTextMenuUrl = 201993;             // "URL"
