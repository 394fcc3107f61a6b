// Dictionary text ids, picture ids and class ids of the system, process and
// configuration nodes. Property names are the first (French) text of their
// entry, so these ids are part of the structure-file format.
#pragma once

#include <cstdint>

#include "kernel/lib/text_ids.h"

// ---- Class ids and pictures ----------------------------------------------

inline constexpr int32_t kClassIdProcess = 12;
inline constexpr int32_t kClassIdSystem = 80;
// Needs 32 bits: cut to 16 it would become 19074, a different picture id.
inline constexpr uint32_t kIconSystem = 281218;

// ---- System node properties ----------------------------------------------

inline constexpr uint32_t kTextSysId = 43385;
// Shared by two classes: the structure node also names its kStructPropVersion row with it, so a
// change here renames that property too.
inline constexpr uint32_t kTextSysVersion = 43389;
inline constexpr uint32_t kTextSysLabel = 107022;
inline constexpr uint32_t kTextSysURL = 43031;
inline constexpr uint32_t kTextSysMail = 43570;
inline constexpr uint32_t kTextSysMailPassword = 107002;
inline constexpr uint32_t kTextSysLanguage = 43576;
inline constexpr uint32_t kTextSysAutoLanguage = 43586;
inline constexpr uint32_t kTextSysWink = 44543;
inline constexpr uint32_t kTextSysHelpLink = 107012;
// This id and the two after it lie far above 65535. Kept in a 16-bit variable, 373497 would turn
// into 45817 and select another entry, so text ids must stay uint32_t wherever they are passed on.
inline constexpr uint32_t kTextSysRootPath = 373497;
inline constexpr uint32_t kTextSysOnPremises = 373507;
inline constexpr uint32_t kTextSysHostingRootDir = 373526;
// A separate entry from kTextSysVersion. The version row of the structure node uses the other one.
inline constexpr uint32_t kTextSysSoftwareVersion = 107029;

// Children of the System node.
inline constexpr uint32_t kTextSysHard = 45489;
// This id names a child node, while the kTextExec ids further down name the properties inside it.
// The memory, structure, clock and preferences ids are split in the same way.
inline constexpr uint32_t kTextSysExec = 44355;
inline constexpr uint32_t kTextSysMemory = 44241;
inline constexpr uint32_t kTextSysStructure = 43654;
inline constexpr uint32_t kTextSysClock = 44234;
inline constexpr uint32_t kTextSysPref = 45203;
// Just above the 16-bit range: 65548 cut to 16 bits would be 12.
inline constexpr uint32_t kTextSysSession = 65548;
inline constexpr uint32_t kTextSysConfig = 44335;
inline constexpr uint32_t kTextSysRModel = 106994;

// Execution node.
inline constexpr uint32_t kTextExecReset = 44389;
inline constexpr uint32_t kTextExecStart = 44407;
inline constexpr uint32_t kTextExecObject = 44414;
inline constexpr uint32_t kTextExecTask = 44422;
inline constexpr uint32_t kTextExecLoopMin = 44428;
inline constexpr uint32_t kTextExecLoopAverage = 44437;
inline constexpr uint32_t kTextExecLoopMax = 44450;
// Names the one execution row that carries kPropFlagsStored; the other rows of that node are a
// command, shown figures and statistics.
inline constexpr uint32_t kTextExecDebug = 43673;

// Memory node.
inline constexpr uint32_t kTextMemFreeSize = 44306;
inline constexpr uint32_t kTextMemSizeDisk = 107105;
inline constexpr uint32_t kTextMemFreeDisk = 107115;
inline constexpr uint32_t kTextMemFileCount = 107125;
inline constexpr uint32_t kTextMemFreeFileCount = 107136;
// Names the percentage text, such as "37%", and not an amount: the amount of free memory is
// kTextMemFreeSize. This is also the property that the memory node announces when it changes.
inline constexpr uint32_t kTextMemFree = 44289;
// The table of the memory node has one row more than there are names here: kMemPropSize is the
// node's own value, is not declared and so needs no text id.
inline constexpr uint32_t kTextMemPercentFreeDisk = 107151;

// Structure node (also kTextPropError, kTextPropSize, kTextPropJrnl and
// kTextSysVersion).
inline constexpr uint32_t kTextStructSave = 44206;
// The row with this name answers reads with an empty block and takes a whole structure file when
// written.
inline constexpr uint32_t kTextStructFile = 44249;

// Clock node.
inline constexpr uint32_t kTextClockYear = 43867;
inline constexpr uint32_t kTextClockMonth = 43873;
inline constexpr uint32_t kTextClockDay = 43880;
inline constexpr uint32_t kTextClockHour = 43885;
inline constexpr uint32_t kTextClockMinute = 43891;
inline constexpr uint32_t kTextClockSecond = 43899;
inline constexpr uint32_t kTextClockTick = 43907;
inline constexpr uint32_t kTextClockDayOfYear = 43913;
inline constexpr uint32_t kTextClockDayOfWeek = 43924;
// This name and the two after it belong to the clock rows that can be written. The nine above name
// rows that only have a getter.
inline constexpr uint32_t kTextClockGMT = 43935;
inline constexpr uint32_t kTextClockWinSum = 107199;
inline constexpr uint32_t kTextClockUTC = 43940;

// Preferences node.
inline constexpr uint32_t kTextPrefDefVOPPort = 238626;
// Property indices and text ids are numbered independently. The row in
// TNodSystemPreferences::Props ties them together, here index 3 to 238668, so a new preference
// needs both numbers and a row.
inline constexpr uint32_t kTextPrefDOTestDelay = 238668;
inline constexpr uint32_t kTextPrefScSize = 238681;
inline constexpr uint32_t kTextPrefPing = 238689;
inline constexpr uint32_t kTextPrefGraph = 238695;

// ---- Process node ----------------------------------------------------------

inline constexpr uint32_t kTextOptVumoNet = 270513;
inline constexpr uint32_t kTextOptVNProtocol = 270521;
inline constexpr uint32_t kTextOptVNTrsIILF = 270533;
inline constexpr uint32_t kTextOptSIATransInUser = 270544;
inline constexpr uint32_t kTextOptLockKeyBox = 270560;
inline constexpr uint32_t kTextOptReverseLedDI = 270578;
inline constexpr uint32_t kTextFolderRIA = 373472;
// An id added to this header must also be entered by hand in the list below, since nothing derives
// the list from the constants. An id left out still compiles and works, but the dictionary check
// does not see it.
inline constexpr uint32_t kTextFolderSet = 44396;

// Every text id above and the shared ones of kernel/lib/text_ids.h named
// here, for the dictionary check.
inline constexpr uint32_t kSystemTextIds[] = {
    kTextSystem,             kTextSysId,              kTextPropKind,
    kTextSysVersion,         kTextPropIdentity,       kTextSysLabel,
    kTextSysURL,             kTextSysMail,            kTextSysMailPassword,
    kTextSysLanguage,        kTextSysAutoLanguage,    kTextSysWink,
    kTextSysHelpLink,        kTextSysRootPath,        kTextSysOnPremises,
    kTextSysHostingRootDir,  kTextSysSoftwareVersion, kTextSysHard,
    kTextSysExec,            kTextSysMemory,          kTextSysStructure,
    kTextSysClock,           kTextPropUser,           kTextSysPref,
    kTextSysSession,         kTextSysConfig,          kTextPropAttribute,
    kTextSysRModel,          kTextExecReset,          kTextExecStart,
    kTextExecObject,         kTextExecTask,           kTextExecLoopMin,
    kTextExecLoopAverage,    kTextExecLoopMax,        kTextExecDebug,
    kTextMemFreeSize,        kTextMemSizeDisk,        kTextMemFreeDisk,
    kTextMemFileCount,       kTextMemFreeFileCount,   kTextMemFree,
    kTextMemPercentFreeDisk, kTextStructSave,         kTextPropError,
    kTextPropSize,           kTextStructFile,         kTextPropJrnl,
    kTextClockYear,          kTextClockMonth,         kTextClockDay,
    kTextClockHour,          kTextClockMinute,        kTextClockSecond,
    kTextClockTick,          kTextClockDayOfYear,     kTextClockDayOfWeek,
    kTextClockGMT,           kTextClockWinSum,        kTextClockUTC,
    kTextPrefDefVOPPort,     kTextPrefDOTestDelay,    kTextPrefScSize,
    kTextPrefPing,           kTextPrefGraph,          kTextOptVumoNet,
    kTextOptVNProtocol,      kTextOptVNTrsIILF,       kTextOptSIATransInUser,
    kTextOptLockKeyBox,      kTextOptReverseLedDI,    kTextFolderRIA,
    kTextFolderSet,
};
