// Text ids of the tele-backup agent (data/dictionary/alarms_backup.tsv).
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextBackupLabel = 132000;         // "TeleBackup LAN->PSTN/IP"
inline constexpr uint32_t kTextBackupRessLabel = 132100;     // "Backup Agent Monitoring"
inline constexpr uint32_t kTextBackupInBackup = 132200;      // "In backup"
inline constexpr uint32_t kTextBackupInError = 132300;       // "En erreur"
inline constexpr uint32_t kTextBackupWatching = 132400;      // "In surveillance"
inline constexpr uint32_t kTextBackupInactive = 132500;      // "Inactive"
inline constexpr uint32_t kTextBackupMonitoring = 132600;    // "Monitoring"
inline constexpr uint32_t kTextBackupConnection = 132700;    // "Connection"
inline constexpr uint32_t kTextBackupPublication = 132800;   // "Publication Monitoring"
inline constexpr uint32_t kTextBackupPrimary = 132900;       // "Primary Agent"
inline constexpr uint32_t kTextBackupRescue = 133000;        // "PSTN Rescue"
inline constexpr uint32_t kTextBackupPhone = 133100;         // "Phone"
inline constexpr uint32_t kTextBackupUser = 133200;          // "User"
inline constexpr uint32_t kTextBackupPassword = 133300;      // "Password"
inline constexpr uint32_t kTextBackupProtocol = 133400;      // "Protocol"
inline constexpr uint32_t kTextBackupDestAddress = 133500;   // "Destination Address"
inline constexpr uint32_t kTextBackupDestPort = 133600;      // "Destination Port"
inline constexpr uint32_t kTextBackupGroups = 133700;        // "Discriminant groups"
inline constexpr uint32_t kTextBackupSilence = 238750;       // "Silent considered as a connection loss"
inline constexpr uint32_t kTextBackupLanOnChange = 238900;   // "LAN connection only on discrimination"
inline constexpr uint32_t kTextBackupPstnOnChange = 239050;  // "PSTN connection only on discrimination"
inline constexpr uint32_t kTextBackupDelayDiscr = 239200;    // "Maximum duration of the communication ..."
inline constexpr uint32_t kTextBackupSameAsCnx = 239400;     // "Same as the Controlled Conexion"
