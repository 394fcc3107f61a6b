// Dictionary text ids and pictures of the script nodes and their editor.
#pragma once

#include <cstdint>

// Class labels.
inline constexpr uint32_t kTextScriptTask = 422401;      // "Script Task"
inline constexpr uint32_t kTextScriptRoutine = 422451;   // "Script Routine"
inline constexpr uint32_t kTextSynopticScript = 422501;  // "Synoptic Script"
// Property names (their French text is the persisted node name).
inline constexpr uint32_t kTextScriptSource = 43802;  // "Script"
inline constexpr uint32_t kTextPropLibrary = 422551;  // "Library"
inline constexpr uint32_t kTextPropActorPath = 422581;
inline constexpr uint32_t kTextPropActorLabel = 422611;
inline constexpr uint32_t kTextPropActorValue = 422641;
inline constexpr uint32_t kTextPropActorID = 422671;
inline constexpr uint32_t kTextPropActorX = 422701;
inline constexpr uint32_t kTextPropActorY = 422731;
inline constexpr uint32_t kTextPropSynURL = 422761;
// The editor.
inline constexpr uint32_t kTextScriptInformations = 422801;  // "Script informations"
inline constexpr uint32_t kTextScriptEdition = 422851;       // "Script edition"
inline constexpr uint32_t kTextRoutinesList = 422901;        // "Routines List"
inline constexpr uint32_t kTextReturnToScript = 422951;      // "Return to the script"
inline constexpr uint32_t kTextShowLineCounts = 423001;      // "Display the Executions by Line"
inline constexpr uint32_t kTextLibraryName = 423101;         // "Library name"
inline constexpr uint32_t kTextStatistics = 423151;          // "Statistics"
inline constexpr uint32_t kTextExecutionsCount = 423201;     // "Executions Count"
inline constexpr uint32_t kTextLastExecMs = 423251;          // "Last Execution Time (ms)"
inline constexpr uint32_t kTextMaxExecMs = 423351;           // "Maximum Execution Time (ms)"
inline constexpr uint32_t kTextMinExecMs = 423451;           // "Minimum Execution Time (ms)"
inline constexpr uint32_t kTextFamily = 423551;              // "Family"
inline constexpr uint32_t kTextLastResult = 423601;          // "Last Result"
inline constexpr uint32_t kTextStructure = 43654;            // "Structure"
inline constexpr uint32_t kTextFunction = 423651;            // "Function"
inline constexpr uint32_t kTextRoutine = 423701;             // "Routine"
inline constexpr uint32_t kTextVariable = 423751;            // "Variable"
inline constexpr uint32_t kTextProperty = 423801;            // "Property"
inline constexpr uint32_t kTextMonitorValues = 423851;       // "Monitoring the Values"

// Pictures.
inline constexpr uint32_t kIconScriptTask = 2206801;
inline constexpr uint32_t kIconScriptRoutine = 2206910;
inline constexpr uint32_t kIconSynopticScript = 2207030;
inline constexpr uint32_t kPicScriptInfo = 2206666;
inline constexpr uint32_t kPicScriptEdit = 2206359;
inline constexpr uint32_t kPicRoutines = 2206910;
inline constexpr uint32_t kPicBackToScript = 2206801;
inline constexpr uint32_t kPicScriptLineFailed = 22008;
inline constexpr uint32_t kPicDeleteRoutine = 13896;
