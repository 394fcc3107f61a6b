// Dictionary text ids and built-in picture ids of the users and rights.
// Property names are the first (French) text of their entry, so the ids
// that name properties are part of the structure-file format.
#pragma once

#include <cstdint>

#include "kernel/lib/text_ids.h"

// ---- Texts ---------------------------------------------------------------

inline constexpr uint32_t kTextUsers = 8024;            // "Users" (folder label, caption)
inline constexpr uint32_t kTextGroupView = 67056;
inline constexpr uint32_t kTextGroupCmd = 67067;
inline constexpr uint32_t kTextGroupJrnl = 67077;
inline constexpr uint32_t kTextGroupDiff = 67088;
// Account kinds.
inline constexpr uint32_t kTextAccountOrdinary = 67454;   // "User Account"
inline constexpr uint32_t kTextAccountPrincipal = 67548;  // "Principal Account"
inline constexpr uint32_t kTextAccountAnonymous = 67645;  // "Anonymous Account"
inline constexpr uint32_t kTextAccountSystem = 67736;     // "System Account"
// Access levels 0..4.
inline constexpr uint32_t kTextLevelAnonymous = 68089;
inline constexpr uint32_t kTextLevelGuest = 68141;
inline constexpr uint32_t kTextLevelUser = 68186;
inline constexpr uint32_t kTextLevelInstaller = 68248;
inline constexpr uint32_t kTextLevelAdministrator = 68321;
// Action log.
inline constexpr uint32_t kTextLogCreate = 16976;      // "Create"
inline constexpr uint32_t kTextLogModify = 7330;       // "Modify"
inline constexpr uint32_t kTextLogDisconnect = 17950;  // "disconnection"

inline constexpr uint32_t kUserTextIds[] = {
    kTextUser,               kTextUsers,              kTextPropUser,
    kTextPropIdentity,       kTextPropPSW,            kTextNameSystem,
    kTextGroupView,          kTextGroupCmd,           kTextGroupJrnl,
    kTextGroupDiff,          kTextAccountOrdinary,    kTextAccountPrincipal,
    kTextAccountAnonymous,   kTextAccountSystem,      kTextLevelAnonymous,
    kTextLevelGuest,         kTextLevelUser,          kTextLevelInstaller,
    kTextLevelAdministrator, kTextDelete,             kTextLogCreate,
    kTextLogModify,          kTextConnection,         kTextLogDisconnect,
};

// ---- Pictures ------------------------------------------------------------

inline constexpr uint32_t kIconUser = 2222830;  // ordinary account enabled; class and folder
inline constexpr uint32_t kIconUserOff = 147270;
inline constexpr uint32_t kIconUserPrincipal = 147110;
inline constexpr uint32_t kIconUserAnonymous = 147828;
inline constexpr uint32_t kIconUserAnonymousOff = 147987;
inline constexpr uint32_t kIconUserSystem = 147496;
inline constexpr uint32_t kIconUserSystemOff = 147652;

// ---- Persistent class ids --------------------------------------------------

inline constexpr int32_t kClassIdFolderUser = 9;
inline constexpr int32_t kClassIdUser = 10;
// Classes of higher layers that a user declares when they are registered.
inline constexpr int32_t kClassIdAlias = 48;          // Path (property 34)
inline constexpr int32_t kClassIdPlanningWeek = 163;  // DiffPlanning (property 20)
