// Class ids, property numbers, dictionary texts and pictures of the
// computed resources: the up/down counter, the chronometer, the transfer
// law, the action schedule and the photo recorder. Property numbers and
// names are part of the structure-file format.
#pragma once

#include <cstdint>
#include <string_view>

#include "tree/core/node_props.h"

// ---- Class ids -------------------------------------------------------------

inline constexpr int32_t kClassIdRessCounter = 307;
// Ids are fixed by hand, not numbered in sequence, because the class registry enters each class
// under its own. A new id has to differ from the ids already registered, and changing one here
// changes the id its class is registered under.
inline constexpr int32_t kClassIdRessChrono = 308;
inline constexpr int32_t kClassIdRessTransferLaw = 318;
inline constexpr int32_t kClassIdRessPlanningAction = 342;
inline constexpr int32_t kClassIdRessSnapShot = 649;

// ---- Limits ------------------------------------------------------------------

// Counter values and thresholds: 14 nines.
inline constexpr double kComputedLimit = 99999999999999.0;
// Length limit that the counter's property table applies to the unit text. ValueText16 pads the
// unit to five characters, so units up to that length keep its number column aligned.
inline constexpr size_t kComputedUnitMax = 15;
// Flags of their stored properties.
inline constexpr uint8_t kComputedFlags = kPropFlagsStored;

// ---- Texts ---------------------------------------------------------------------

// Class labels.
inline constexpr uint32_t kCmpTextCounterLabel = 388001;
// The add panel orders the kinds of one category by the text behind their labels, so a changed
// label text can move a kind in the panel even though its number stays the same.
inline constexpr uint32_t kCmpTextChronoLabel = 388201;
inline constexpr uint32_t kCmpTextTransferLawLabel = 388401;
inline constexpr uint32_t kCmpTextPlanningLabel = 388601;
inline constexpr uint32_t kCmpTextSnapShotLabel = 388801;
// What activates the witness.
inline constexpr uint32_t kCmpTextValueReachesSetPoint = 389001;
inline constexpr uint32_t kCmpTextTransferOutOfBounds = 389201;
inline constexpr uint32_t kCmpTextPlanningPulse = 389401;
inline constexpr uint32_t kCmpTextSnapShotPulse = 389601;
// Tabs, kinds and buttons.
inline constexpr uint32_t kCmpTextCoordinates = 389801;
// Category of the action schedule in the add panel. Registration passes such an id to
// RegisterRessKindCategory, and kinds with equal category ids are listed together.
inline constexpr uint32_t kCmpTextPlanificationKind = 390001;
// Caption of the schedule's upload form. The button inside that form has its own shorter text,
// kCmpTextImport.
inline constexpr uint32_t kCmpTextImportActions = 390201;
inline constexpr uint32_t kCmpTextRecordedPhotos = 390401;
inline constexpr uint32_t kCmpTextGraphic = 9185;
// Caption of the tab that ParametersTab writes for section 13, for installers.
inline constexpr uint32_t kCmpTextParameters = 10179;
// Shared by the counter, the chronometer, the transfer law and the flow meter. The kinds test
// expects at least four kinds under it, so moving one of them to another category has to be
// matched there.
inline constexpr uint32_t kCmpTextMeasureKind = 415237;
inline constexpr uint32_t kCmpTextSafetyKind = 76085;
inline constexpr uint32_t kCmpTextStatusColon = 137365;
inline constexpr uint32_t kCmpTextImport = 20661;
inline constexpr uint32_t kCmpTextExport = 22012;
// Caption of the button that empties the action list; the row beside it uses a separate text id
// from computed_pages.cpp.
inline constexpr uint32_t kCmpTextClear = 6411;
inline constexpr uint32_t kCmpTextValueWord = 9578;
// The action list's header words.
inline constexpr uint32_t kCmpTextYear = 1384;
inline constexpr uint32_t kCmpTextMonth = 1354;
inline constexpr uint32_t kCmpTextDay = 1200;
inline constexpr uint32_t kCmpTextHour = 1130;
inline constexpr uint32_t kCmpTextMinute = 1060;
inline constexpr uint32_t kCmpTextSecond = 1013;
inline constexpr uint32_t kCmpTextLegend = 6981;
inline constexpr uint32_t kCmpTextIndex = 336731;
// The transfer law's small-screen panel.
inline constexpr uint32_t kCmpTextAutoManual = 209001;
inline constexpr uint32_t kCmpTextMaxThreshold = 209041;
inline constexpr uint32_t kCmpTextMinThreshold = 14354;
inline constexpr uint32_t kCmpTextThresholdsHysteresis = 209081;
// The transfer law's synoptic actor: its parameter page.
inline constexpr uint32_t kCmpTextModifiable = 80482;
inline constexpr uint32_t kCmpTextRepresentation = 5312;
inline constexpr uint32_t kCmpTextBackgroundColour = 72481;
inline constexpr uint32_t kCmpTextHeight = 399801;
inline constexpr uint32_t kCmpTextTransparent = 219501;
inline constexpr uint32_t kCmpTextBorderColour = 219601;
inline constexpr uint32_t kCmpTextGraphWidth = 219701;
inline constexpr uint32_t kCmpTextGraphStepX = 219801;
inline constexpr uint32_t kCmpTextForY = 219901;
inline constexpr uint32_t kCmpTextCurveColour = 220001;
inline constexpr uint32_t kCmpTextGridXColour = 220101;

// Collects each kCmpText id declared above, 45 in all. Nothing ties the two together at compile
// time, so a new constant has to be added here by hand as well. The order follows the
// declarations, which makes a missing entry easy to spot.
inline constexpr uint32_t kComputedTextIds[] = {
    kCmpTextCounterLabel,   kCmpTextChronoLabel,      kCmpTextTransferLawLabel, kCmpTextPlanningLabel,
    kCmpTextSnapShotLabel,  kCmpTextValueReachesSetPoint, kCmpTextTransferOutOfBounds,
    kCmpTextPlanningPulse,  kCmpTextSnapShotPulse,    kCmpTextCoordinates,      kCmpTextPlanificationKind,
    kCmpTextImportActions,  kCmpTextRecordedPhotos,   kCmpTextGraphic,          kCmpTextParameters,
    kCmpTextMeasureKind,    kCmpTextSafetyKind,       kCmpTextStatusColon,      kCmpTextImport,
    kCmpTextExport,         kCmpTextClear,            kCmpTextValueWord,        kCmpTextYear,
    kCmpTextMonth,          kCmpTextDay,              kCmpTextHour,             kCmpTextMinute,
    kCmpTextSecond,         kCmpTextLegend,           kCmpTextIndex,
    kCmpTextAutoManual,     kCmpTextMaxThreshold,     kCmpTextMinThreshold,
    kCmpTextThresholdsHysteresis,
    kCmpTextModifiable,     kCmpTextRepresentation,   kCmpTextBackgroundColour, kCmpTextHeight,
    kCmpTextTransparent,    kCmpTextBorderColour,     kCmpTextGraphWidth,       kCmpTextGraphStepX,
    kCmpTextForY,           kCmpTextCurveColour,      kCmpTextGridXColour,
};

// ---- Pictures --------------------------------------------------------------

inline constexpr uint32_t kIconRessCounter = 2305437;
// Icon and picture are used in different places: for the counter, the icon goes into the class
// description and the picture into the record that IconRecord fills.
inline constexpr uint32_t kPictureRessCounter = 2305633;
inline constexpr uint32_t kIconRessChrono = 2263229;
inline constexpr uint32_t kPictureRessChrono = 2263373;
inline constexpr uint32_t kIconRessTransferLaw = 2584805;
inline constexpr uint32_t kPictureRessTransferLaw = 2584960;
inline constexpr uint32_t kPictureTransferLock = 2587571;
inline constexpr uint32_t kIconRessPlanning = 2385887;
inline constexpr uint32_t kPictureRessPlanning = 2386021;
inline constexpr uint32_t kIconRessSnapShot = 2392077;
inline constexpr uint32_t kPictureRessSnapShot = 2392354;
// Picture of the title button that opens the recorder's photo window; it is drawn only when the
// recorder has its snapshot node.
inline constexpr uint32_t kPictureRecordedPhotos = 2396226;
