// Class ids, property numbers, element kinds, feature bits, dictionary texts
// and built-in pictures of the synoptic actors. Class ids and property
// numbers are part of the structure-file format.
#pragma once

#include <cstdint>

#include "tree/core/node_props.h"

// ---- Class ids ---------------------------------------------------------------

inline constexpr int32_t kClassIdActor = 525;
inline constexpr int32_t kClassIdActInput = 529;
inline constexpr int32_t kClassIdActInputNote = 530;
inline constexpr int32_t kClassIdActStatic = 531;
inline constexpr int32_t kClassIdActHyperLink = 532;
inline constexpr int32_t kClassIdActFrame = 533;
inline constexpr int32_t kClassIdActZoneLink = 534;
inline constexpr int32_t kClassIdActSignal = 535;
inline constexpr int32_t kClassIdActBouton = 536;
inline constexpr int32_t kClassIdActNod = 538;
inline constexpr int32_t kClassIdActRess = 541;
inline constexpr int32_t kClassIdActRessListEtat = 545;
inline constexpr int32_t kClassIdActEventCount = 547;
inline constexpr int32_t kClassIdActRessourceList = 552;
inline constexpr int32_t kClassIdActEventList = 553;
inline constexpr int32_t kClassIdActZoneList = 554;
inline constexpr int32_t kClassIdActRessOneEtat = 519;
inline constexpr int32_t kClassIdActRessListEtatCount = 681;
inline constexpr int32_t kClassIdActSiteList = 679;
inline constexpr int32_t kClassIdActDropDownList = 688;

// ---- Properties of every actor --------------------------------------------------

enum : int32_t {
  kActPropIdentity = 1,
  kActPropHint = 2,
  kActPropEnabled = 3,
  kActPropPopUpLink = 4,
  kActPropLeft = 5,
  kActPropTop = 6,
  kActPropWidth = 7,
  kActPropHeight = 8,
  kActPropStyle = 9,
  kActPropLibAlign = 10,
  kActPropAlarm = 11,
  kActPropFault = 12,
  kActPropSyncro = 13,
  // The kinds' own properties start here.
  kActPropKind = 14,
};

// Flags of the actors' properties.
inline constexpr uint8_t kActPropFlags = kPropFlagsStored;

// ---- Element kinds (the first number of an element's field key) -------------------

enum : uint16_t {
  kActElemPosition = 1,  // hidden position input of the design layer
  kActElemDiv = 2,       // the actor's div (and the refresh page's span)
  kActElemContent = 3,   // the kind's main element
  kActElemSound = 4,
};

// ---- Hidden-feature bits ------------------------------------------------------------

enum : uint8_t {
  kActHideSize = 1,
  kActHideStyle = 2,
  kActHideLibAlign = 4,
  kActHideLegendRow = 8,
  kActHideHint = 16,
  kActHideStates = 32,
  kActHideStateLinks = 64,
  kActHideBackground = 128,
};

// ---- Render modes ----------------------------------------------------------------------

enum : uint8_t {
  kActModeView = 0,
  kActModeLayout = 1,
  kActModeDesign = 2,
};

// ---- Built-in pictures -------------------------------------------------------------------

inline constexpr uint32_t kIconActor = 156012;
// Drawn over a size-less actor in the design layer.
inline constexpr uint32_t kPicActorDesign = 154593;
inline constexpr uint32_t kPicSynoptic = 155643;
inline constexpr uint32_t kPicCalendar = 13444;
inline constexpr uint32_t kPicSecondsHelp = 17599;
inline constexpr uint32_t kPicColourClose = 43532;
inline constexpr uint32_t kPicZoneSurface = 5844;

// ---- Dictionary texts ----------------------------------------------------------------------

inline constexpr uint32_t kTextActLegend = 6981;  // "Legend"
inline constexpr uint32_t kTextActKind = 9458;    // "Kind"
inline constexpr uint32_t kTextActDate = 985;
inline constexpr uint32_t kTextActPassword = 7385;
inline constexpr uint32_t kTextActAttribute = 14855;
inline constexpr uint32_t kTextActEnabled = 17061;
inline constexpr uint32_t kTextActAlarm = 54500;
inline constexpr uint32_t kTextActFault = 44510;
inline constexpr uint32_t kTextActIconURL = 73448;
inline constexpr uint32_t kTextActDuration = 335761;
inline constexpr uint32_t kTextActColor = 410627;
inline constexpr uint32_t kTextActParameters = 10179;
inline constexpr uint32_t kTextActFrameLabel = 4198;
inline constexpr uint32_t kTextActModifiable = 80482;
inline constexpr uint32_t kTextActStatus = 43707;
inline constexpr uint32_t kTextActEdit = 16802;
inline constexpr uint32_t kTextActAddress = 15659;
inline constexpr uint32_t kTextActChooseColor = 42642;
// The hint of an input the viewer may not change.
inline constexpr uint32_t kTextActNoRightToChange = 92034;
inline constexpr uint32_t kTextActId = 346101;
inline constexpr uint32_t kTextSynopticsFolder = 9065;  // "Synoptics"
inline constexpr uint32_t kTextUnitDay = 1535;
inline constexpr uint32_t kTextUnitHour = 1526;
inline constexpr uint32_t kTextUnitMinute = 1517;
inline constexpr uint32_t kTextUnitSecond = 1510;
inline constexpr uint32_t kTextComponent = 399001;  // "Component"
inline constexpr uint32_t kTextSynoptic = 399033;  // "Synoptic"
inline constexpr uint32_t kTextActText = 399065;  // "Text"
inline constexpr uint32_t kTextActTextTyping = 399081;  // "Text Typing"
inline constexpr uint32_t kTextActTextNote = 399113;  // "Text Note"
inline constexpr uint32_t kTextActHyperLink = 399145;  // "HyperLink"
inline constexpr uint32_t kTextActFrame = 399177;  // "Frame"
inline constexpr uint32_t kTextActZone = 399193;  // "Sensitive Zone"
inline constexpr uint32_t kTextActObject = 399225;  // "Object"
inline constexpr uint32_t kTextActRessList = 399241;  // "Resources list"
inline constexpr uint32_t kTextActRessStates = 399289;  // "List of the resources' states"
inline constexpr uint32_t kTextActRessStateCount = 399353;  // "Compteur d'états des ressources"
inline constexpr uint32_t kTextActRessOneState = 399401;  // "State of a resource"
inline constexpr uint32_t kTextActZoneList = 399449;  // "Areas List"
inline constexpr uint32_t kTextActEventCount = 399481;  // "Events Count"
inline constexpr uint32_t kTextActEventList = 399529;  // "Events List"
inline constexpr uint32_t kTextActRessVar = 399577;  // "Ressource variable"
inline constexpr uint32_t kTextHint = 399625;  // "Hint"
inline constexpr uint32_t kTextVisible = 399657;  // "Visible"
inline constexpr uint32_t kTextPopUpLinkage = 399689;  // "PopUp linkage"
inline constexpr uint32_t kTextPositionPx = 399721;  // "Position (px)"
inline constexpr uint32_t kTextLeft = 399753;  // "Left"
inline constexpr uint32_t kTextTop = 399769;  // "Top"
inline constexpr uint32_t kTextWidth = 399785;  // "Width"
inline constexpr uint32_t kTextHeight = 399801;  // "Height"
inline constexpr uint32_t kTextSyncroDot = 399817;  // "Syncro."
inline constexpr uint32_t kTextText = 399849;  // "Text"
inline constexpr uint32_t kTextNormal = 399865;  // "Normal"
inline constexpr uint32_t kTextMaxChars = 399881;  // "Max number of characters"
inline constexpr uint32_t kTextVisibleChars = 399945;  // "Number of visible characters"
inline constexpr uint32_t kTextRowsCount = 400009;  // "Rows Count"
inline constexpr uint32_t kTextUrlDestination = 400041;  // "URL destination"
inline constexpr uint32_t kTextUnderline = 400089;  // "Underline"
inline constexpr uint32_t kTextFrameName = 400121;  // "Frame name"
inline constexpr uint32_t kTextScrollings = 400153;  // "Scrollings"
inline constexpr uint32_t kTextBoard = 400185;  // "Board"
inline constexpr uint32_t kTextLinkCmdColour = 400201;  // "Link Cmd. Colour"
inline constexpr uint32_t kTextObjectAddress = 400249;  // "Object Address"
inline constexpr uint32_t kTextAutoNewLine = 400297;  // "Automatic new line"
inline constexpr uint32_t kTextRessource = 400361;  // "Ressource"
inline constexpr uint32_t kTextRessElements = 400393;  // "Elements of the resource"
inline constexpr uint32_t kTextElementList = 400457;  // "List of the elements"
inline constexpr uint32_t kTextDisplayedElement = 400505;  // "Displayed element"
inline constexpr uint32_t kTextSynopticUrl = 400553;  // "Synoptic URL"
inline constexpr uint32_t kTextComponents = 400585;  // "Components"
inline constexpr uint32_t kTextSynopticsDirectory = 400617;  // "Synoptics Directory"
inline constexpr uint32_t kTextSecondsHelp = 400665;  // "Aide de conversion en secondes"
inline constexpr uint32_t kTextSecondsConversion = 400697;  // "Conversion en secondes"
inline constexpr uint32_t kTextUrlExplorer = 400729;  // "Explorateur d'URL"
inline constexpr uint32_t kTextActButton = 400761;  // "Button"
inline constexpr uint32_t kTextBackTo = 400777;  // "Back to"
inline constexpr uint32_t kTextProceed = 400793;  // "Proceed"
inline constexpr uint32_t kTextGoBackUp = 400825;  // "Go back up"
inline constexpr uint32_t kTextActionType = 400857;  // "Action type"
inline constexpr uint32_t kTextWithoutBoard = 400889;  // "Without board"
inline constexpr uint32_t kTextAlternedIcon = 400921;  // "Alterned icon URL"
inline constexpr uint32_t kTextActivityValue = 400969;  // "Activity value"
inline constexpr uint32_t kTextSoundOn = 401017;  // "Sound On"
inline constexpr uint32_t kTextSoundOff = 401049;  // "Sound Off"
inline constexpr uint32_t kTextWinHeight = 401081;  // "New Window Height"
inline constexpr uint32_t kTextWinWidth = 401145;  // "New Window Width"
inline constexpr uint32_t kTextShowToolbar = 401209;  // "Display the Toolbar"
inline constexpr uint32_t kTextActDropDownList = 401601;  // "Menu Déroulant"
inline constexpr uint32_t kTextActSiteList = 401697;  // "Liste des sites"
inline constexpr uint32_t kTextAllowValidation = 401793;  // "Allow Validation"
inline constexpr uint32_t kTextItems = 401889;  // "Items"
inline constexpr uint32_t kTextConsultingGroups = 401985;  // "Consulting Groups"
inline constexpr uint32_t kTextActSignal = 74997;  // "Notification"
inline constexpr uint32_t kTextPrint = 17190;
inline constexpr uint32_t kTextUrlActiveIcon = 73226;
inline constexpr uint32_t kTextUrlInactiveIcon = 73331;
