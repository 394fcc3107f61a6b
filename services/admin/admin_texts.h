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
  kTextAdminLabel = 190900,
  kTextAdminPtcLabel = 190925,
  kTextAdminCmd1 = 190952,
  kTextAdminCmd2 = 190998,
  kTextAdminCmd3 = 191044,
  kTextAdminCmd4 = 191095,
  kTextAdminCmd5 = 191137,
  kTextAdminCmd6 = 191185,
  kTextAdminCmd7 = 191240,
  kTextAdminCmd8 = 191290,
  kTextAdminCmd9 = 191342,
  kTextAdminCmd10 = 191388,
  kTextAdminCmd11 = 191407,
  kTextAdminCmd12 = 191441,
  kTextAdminCmd13 = 191500,
  kTextAdminCmd14 = 191563,
  kTextAdminMsg100 = 191606,
  kTextAdminMsg101 = 191637,
  kTextAdminMsg102 = 191670,
  kTextAdminMsg103 = 191704,
  kTextAdminMsg104 = 191735,
  kTextAdminMsg105 = 191768,
  kTextAdminMsg106 = 191799,
  kTextAdminMsg107 = 191830,
  kTextAdminMsg108 = 191879,
  kTextAdminMsg109 = 191911,
  kTextAdminMsg110 = 191935,
  kTextAdminMsg111 = 191969,
  kTextAdminMsg112 = 191988,
  kTextAdminMsg113 = 192012,
  kTextAdminMsg114 = 192041,
  kTextAdminMsg115 = 192063,
  kTextAdminMsg116 = 192085,
  kTextAdminMsg117 = 192109,
  kTextAdminMsg200 = 192138,
  kTextAdminMsg201 = 192172,
  kTextAdminMsg202 = 192191,
  kTextAdminMsg203 = 192240,
  kTextAdminMsg204 = 192258,
  kTextAdminMsg205 = 192285,
  kTextAdminMsg206 = 192303,
  kTextAdminMsg207 = 192337,
  kTextAdminMsg208 = 192366,
  kTextAdminMsg209 = 192397,
  kTextAdminMsg210 = 192428,
  kTextAdminMsg211 = 192467,
  kTextAdminMsg212 = 192494,
  kTextAdminMsg213 = 192541,
  kTextAdminMsg214 = 192565,
  kTextAdminMsg215 = 192585,
  kTextAdminMsg216 = 192608,
  kTextAdminMsg217 = 192633,
  kTextAdminMsg218 = 192669,
  kTextAdminMsg219 = 192718,
  kTextAdminRunning = 192743,
  kTextAdminResume = 192769,
  kTextAdminImmediate = 192778,
  kTextAdminSaveSettings = 192798,
  kTextAdminSaveConfig = 192837,
  kTextAdminWithRestart = 192875,
  kTextAdminWithoutRestart = 192893,
  kTextAdminApply = 192911,
  kTextAdminCommand = 192960,
  kTextAdminRest = 192978,
  kTextAdminStatus = 192990,
  kTextAdminCancel = 193006,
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
