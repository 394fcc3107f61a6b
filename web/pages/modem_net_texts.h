// Texts of the modem network page, its sub-protocols' tabs and the monitor
// rows (data/dictionary/links_serial.tsv; a few shared ones reused).
#pragma once

#include <cstdint>

// ModemTabs lists these three in the order of the tab numbers 1 to 3, so the order there matters
// and the values here do not.
inline constexpr uint32_t kTextModemTabHayes = 225200;
inline constexpr uint32_t kTextModemTabAutoConf = 225207;
inline constexpr uint32_t kTextModemTabPPP = 225217;
inline constexpr uint32_t kTextModemFrame = 225222;
inline constexpr uint32_t kTextModemType = 225229;
inline constexpr uint32_t kTextModemIncomingNumber = 231000;
inline constexpr uint32_t kTextModemAllowedCall = 225282;
inline constexpr uint32_t kTextModemPinCode = 225328;
inline constexpr uint32_t kTextModemServerCenter = 225347;
inline constexpr uint32_t kTextModemAllowedSms = 225387;
inline constexpr uint32_t kTextModemSmsRx = 225435;
inline constexpr uint32_t kTextModemSmsTx = 225475;
// Its row is left out when the queue count is negative.
inline constexpr uint32_t kTextModemSmsWaiting = 231200;
inline constexpr uint32_t kTextModemReception = 225546;
inline constexpr uint32_t kTextModemProtocols = 225586;
// The page tests look for this text as "Network Protocols Run", so a new wording in the dictionary
// needs a change there too.
inline constexpr uint32_t kTextModemProtocolsRun = 225626;
// Caption of the main tab's button for the connection's monitor window, not the network's own.
inline constexpr uint32_t kTextModemMonitorShared = 231400;
inline constexpr uint32_t kTextModemCallTest = 225705;
inline constexpr uint32_t kTextModemCallNumber = 225730;
// The launch button posts to the call property and the stop button to the reset property of the
// network.
inline constexpr uint32_t kTextModemLaunchCall = 225778;
inline constexpr uint32_t kTextModemStopCall = 225823;
// One text holding the names of all kinds, separated by '|'. KindText takes field kind + 1, so the
// order is fixed and no name may contain a bar. Kinds 2 and 3 need their places although the list
// does not offer them; without them, kind 4 would no longer find its name in field 5.
inline constexpr uint32_t kTextModemKinds = 231600;
inline constexpr uint32_t kTextSubPhase = 226033;
inline constexpr uint32_t kTextHayesRelease = 226040;
inline constexpr uint32_t kTextHayesInit = 232200;
inline constexpr uint32_t kTextHayesPrefixes = 226089;
inline constexpr uint32_t kTextHayesGprs = 226121;
inline constexpr uint32_t kTextHayesGprsModes = 232400;
inline constexpr uint32_t kTextHayesImei = 226161;
inline constexpr uint32_t kTextHayesApn = 226167;
inline constexpr uint32_t kTextHayesLogOn = 226219;
inline constexpr uint32_t kTextHayesPsw = 226255;
inline constexpr uint32_t kTextAutoConfTempo = 233000;
inline constexpr uint32_t kTextAutoConfMode = 226333;
inline constexpr uint32_t kTextAutoConfModes = 233200;
inline constexpr uint32_t kTextPppAddCompress = 226432;
inline constexpr uint32_t kTextPppProtCompress = 226475;
inline constexpr uint32_t kTextPppPapCan = 233800;
inline constexpr uint32_t kTextPppPapWant = 234000;
inline constexpr uint32_t kTextPppChapWant = 234200;
inline constexpr uint32_t kTextPppAccm = 226607;
inline constexpr uint32_t kTextPppHoldOut = 234400;
inline constexpr uint32_t kTextPppHoldIn = 234600;
inline constexpr uint32_t kTextPppSuggested = 226711;
inline constexpr uint32_t kTextPppLocal = 226747;
inline constexpr uint32_t kTextPppPeer = 226777;
inline constexpr uint32_t kTextPppStatsClear = 226808;
inline constexpr uint32_t kTextPppLocalBoth = 234800;
inline constexpr uint32_t kTextPppPeerBoth = 235000;
inline constexpr uint32_t kTextModemFormat = 74101;
inline constexpr uint32_t kTextModemStatistics = 423151;
// Labels the phase row on PPP's own page, where the tests expect it to read "Status".
inline constexpr uint32_t kTextSubStatus = 8132;
inline constexpr uint32_t kTextSubParameters = 10179;
inline constexpr uint32_t kTextHayesKind = 9458;
inline constexpr uint32_t kTextHayesClass = 14648;
inline constexpr uint32_t kTextHayesLink = 17608;
// Caption of the title button that posts kModemCmdResetSms.
inline constexpr uint32_t kTextModemInitStats = 372609;
