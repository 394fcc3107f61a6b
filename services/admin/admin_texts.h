// The administration's texts, commands and message table.
//
// Commands 1..14 are short scripts of step codes (admin_ress.h runs them);
// every stage reports a message by its index in the 54-entry table, whose
// code is what RunID shows and the journal stores: 0 the empty message,
// 1..14 the command names, 15..33 the results (codes 100..118), 34..53 the
// progress messages (codes 200..219). The texts exist in French only, and
// are shown in French in every language, except the few the dictionary
// translates.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum : uint32_t {
  kTextAdminLabel = 314100,
  kTextAdminPtcLabel = 314150,
  kTextAdminCmd1 = 314220,
  kTextAdminCmd2 = 314320,
  kTextAdminCmd3 = 314420,
  kTextAdminCmd4 = 314520,
  kTextAdminCmd5 = 314600,
  kTextAdminCmd6 = 314690,
  kTextAdminCmd7 = 314800,
  kTextAdminCmd8 = 314900,
  kTextAdminCmd9 = 315000,
  kTextAdminCmd10 = 315090,
  kTextAdminCmd11 = 315130,
  kTextAdminCmd12 = 315200,
  kTextAdminCmd13 = 315320,
  kTextAdminCmd14 = 315440,
  kTextAdminMsg100 = 315530,
  kTextAdminMsg101 = 315600,
  kTextAdminMsg102 = 315670,
  kTextAdminMsg103 = 315740,
  kTextAdminMsg104 = 315810,
  kTextAdminMsg105 = 315880,
  kTextAdminMsg106 = 315950,
  kTextAdminMsg107 = 316010,
  kTextAdminMsg108 = 316110,
  kTextAdminMsg109 = 316180,
  kTextAdminMsg110 = 316230,
  kTextAdminMsg111 = 316300,
  kTextAdminMsg112 = 316340,
  kTextAdminMsg113 = 316400,
  kTextAdminMsg114 = 316440,
  kTextAdminMsg115 = 316490,
  kTextAdminMsg116 = 316540,
  kTextAdminMsg117 = 316600,
  kTextAdminMsg200 = 316660,
  kTextAdminMsg201 = 316700,
  kTextAdminMsg202 = 316740,
  kTextAdminMsg203 = 316830,
  kTextAdminMsg204 = 316870,
  kTextAdminMsg205 = 316920,
  kTextAdminMsg206 = 377300,
  kTextAdminMsg207 = 377370,
  kTextAdminMsg208 = 377430,
  kTextAdminMsg209 = 377500,
  kTextAdminMsg210 = 377570,
  kTextAdminMsg211 = 377650,
  kTextAdminMsg212 = 377710,
  kTextAdminMsg213 = 377810,
  kTextAdminMsg214 = 377860,
  kTextAdminMsg215 = 377900,
  kTextAdminMsg216 = 377950,
  kTextAdminMsg217 = 378000,
  kTextAdminMsg218 = 378070,
  kTextAdminMsg219 = 378170,
  kTextAdminRunning = 378220,
  kTextAdminResume = 378280,
  kTextAdminImmediate = 378310,
  kTextAdminSaveSettings = 378360,
  kTextAdminSaveConfig = 378430,
  kTextAdminWithRestart = 378500,
  kTextAdminWithoutRestart = 378540,
  kTextAdminApply = 378580,
  kTextAdminCommand = 378640,
  kTextAdminRest = 378670,
  kTextAdminStatus = 378690,
  kTextAdminCancel = 378720,
};

inline constexpr int kAdminCommandCount = 14;
inline constexpr int kAdminMessageCount = 54;
inline constexpr int kAdminScriptMax = 10;

// Message indexes the steps report.
enum : int {
  kAdmMsgNone = 0,
  kAdmMsgDone = 15,
  kAdmMsgNoSpace = 16,
  kAdmMsgDownloadFailed = 17,
  kAdmMsgNotCompatible = 18,
  kAdmMsgFlashSave = 19,
  kAdmMsgSettingsSave = 20,
  kAdmMsgUnknownPath = 21,
  kAdmMsgAddFailed = 22,
  kAdmMsgFetchFailed = 23,
  kAdmMsgUnknownFile = 24,
  kAdmMsgDeleteFailed = 25,
  kAdmMsgUnknownCommand = 26,
  kAdmMsgUnsupported = 27,
  kAdmMsgMemory = 28,
  kAdmMsgFileAccess = 29,
  kAdmMsgVepProtocol = 30,
  kAdmMsgChecksum = 31,
  kAdmMsgAborted = 32,
  kAdmMsgVepMissing = 33,
  kAdmMsgDownloading = 34,
  kAdmMsgDownloadOk = 35,
  kAdmMsgStoredInFlash = 36,
  kAdmMsgSavingSettings = 38,
  kAdmMsgRestartIn15 = 40,
  kAdmMsgPrefsApplied = 41,
  kAdmMsgPartialAdded = 44,
  kAdmMsgFileAdded = 45,
  kAdmMsgUploading = 46,
  kAdmMsgFetched = 43,
  kAdmMsgDeleting = 47,
  kAdmMsgStarted = 48,
};

// The code of a message index (0 past the table).
int32_t AdminMessageCode(int index);
// Its text in the current language (French unless translated).
std::string AdminMessageText(int index);
// The command's name (1..14); empty otherwise.
std::string AdminCommandName(int32_t code);
// The command's script of step codes; empty for codes outside 1..14.
std::span<const uint8_t> AdminScript(int32_t code);
// The server result code's name: "---", "OK", ... "Need data"; "Error" for
// codes past 16.
std::string_view AdminResultText(int32_t code);
