// Dictionary text ids that the code names. Every id listed here must have an
// entry in data/dictionary/ (text_ids_test checks it): name an id here before
// using it, so that a missing text fails a test instead of showing an empty
// label. The list is one macro so that the check cannot miss a constant.
#pragma once

#include <array>
#include <cstdint>

// X(name, id) for every single text id.
#define BRIXY_TEXT_IDS(X)                                                    \
  /* Language service. */                                                    \
  X(kTextLanguageNames, 1)                                                   \
  /* Common labels of the kernel pages. */                                   \
  X(kTextDate, 985)                                                          \
  X(kTextComment, 2545)                                                      \
  X(kTextSize, 2798)                                                         \
  X(kTextName, 4824)                                                         \
  X(kTextLegend, 6981)                                                       \
  X(kTextNetwork, 9338)                                                      \
  X(kTextKind, 9458)                                                         \
  X(kTextApplication, 10479)                                                 \
  X(kTextAll, 11241)                                                         \
  X(kTextBytes, 12120) /* "octets" / "byte" */                               \
  X(kTextFile, 19501)                                                        \
  X(kTextFiles, 19541)                                                       \
  X(kTextParametering, 21291)                                                \
  X(kTextExport, 22012)                                                      \
  X(kTextProfile, 26235)                                                     \
  X(kTextKilobytes, 33253) /* "Ko" / "Kb" */                                 \
  /* Labels that the pages and nodes of several layers show. */ \
  X(kTextSystem, 3054) \
  X(kTextInformation, 4472) \
  X(kTextAuthorization, 6131) \
  X(kTextIdentity, 6690) /* "Identité" (the property name is kTextPropIdentity) */ \
  X(kTextPassword, 7385) \
  X(kTextNo, 7451) \
  X(kTextYes, 7472) \
  X(kTextUser, 7974) \
  X(kTextBroadcast, 8076) \
  X(kTextStatus, 8132) /* "Etat" / "Status" */ \
  X(kTextValue, 9578) \
  X(kTextPage, 10036) \
  X(kTextParameters, 10179) \
  X(kTextPreferences, 10549) \
  X(kTextLabel, 15623) \
  X(kTextAddress, 15659) \
  X(kTextEvent, 15751) \
  X(kTextLog, 15850) /* "Journal" / "Log" */ \
  /* Families of the formula functions (the function tree's folders). */ \
  X(kTextFamOnEvent, 112001) \
  X(kTextFamConversion, 112041) \
  X(kTextFamDigital, 9897) \
  X(kTextFamAnalogic, 9932) \
  X(kTextFamString, 9988) \
  X(kTextFamBlob, 112081) \
  X(kTextFamTable, 112121) \
  X(kTextFamTrigonometry, 112161) \
  X(kTextFamLogarithmic, 112201) \
  X(kTextFamObject, 44414) \
  X(kTextFamSet, 44396) \
  X(kTextFamRessource, 8654) \
  X(kTextFamVod, 112241) \
  X(kTextFamFlashDisk, 24556) \
  X(kTextFamHistorical, 9238) \
  X(kTextFamSession, 65548) \
  X(kTextFamCommunication, 112281) \
  X(kTextFamOthers, 19579) \
  X(kTextSite, 16161) \
  X(kTextCancel, 16591) \
  X(kTextDuplicate, 16692) \
  X(kTextDelete, 16749) \
  X(kTextAdd, 16846) \
  X(kTextEnabled, 17061) /* "Valide" / "Enabled" */ \
  X(kTextEnable, 17104) /* "Valider" / "Enable" */ \
  X(kTextRefresh, 17280) \
  X(kTextConnection, 17819) \
  X(kTextError, 18888) \
  X(kTextImport, 20661) /* "Importer" / "Import" */ \
  X(kTextRecord, 21017) \
  X(kTextDropHere, 41219) /* "Glisser et déposer ici pour ajouter " */ \
  X(kTextWouldYouDelete, 41707) \
  X(kTextCoefficientsHint, 42289) /* "Help with the coefficients calcul ..." */ \
  X(kTextCoefficientsTitle, 42544) /* "Calculation of F(x)" */ \
  X(kTextSelectAll, 54039) \
  X(kTextUnselectAll, 54138) \
  X(kTextOriginDate, 57829) \
  X(kTextAttachedFiles, 57907) \
  X(kTextMailAddress, 69423) \
  X(kTextMedium, 74293) \
  X(kTextVariableExplorer, 88684) \
  X(kTextSmall, 91259) \
  X(kTextMaintenance, 109552) \
  X(kTextAutoRefresh, 236532) /* "Actualisation automatique" */ \
  /* Date format display names: one "|"-separated list per language, each */ \
  /* the first text of its entry. */                                         \
  X(kTextDateFormatNamesFr, 31777)                                           \
  X(kTextDateFormatNamesEn, 32023)                                           \
  X(kTextDateFormatNamesDe, 32269)                                           \
  X(kTextDateFormatNamesIt, 32515)                                           \
  X(kTextDateFormatNamesEs, 32761)                                           \
  X(kTextDateFormatNamesPl, 33007)                                           \
  /* Technical "|"-separated value names, the same in every language. */     \
  X(kTextRunStateNames, 33414)    /* Stop|Start|Run */                       \
  X(kTextComStatusNames, 33430)   /* Ok|No|Wait|... */                       \
  X(kTextMediaKindNames, 33666)   /* Undef|COM|RTC|... */                    \
  X(kTextStationTypeNames, 37817) /* remote station types 0..14 */           \
  X(kTextParityNames, 37903)      /* None|Odd (Impair)|... */                \
  /* Names of the root's children (first texts, persisted node names); */    \
  /* kTextNameNet also names a connection's Net property. */                 \
  X(kTextNameNet, 44132)                                                     \
  X(kTextNameSystem, 44316)                                                  \
  X(kTextNameWeb, 45037)                                                     \
  /* Main window questions. */                                               \
  X(kTextFatalError, 149197)                                                 \
  X(kTextQuitQuestion, 149251)                                               \
  X(kTextSystemOnLine, 149328)                                               \
  X(kTextReallyQuit, 149456)                                                 \
  X(kTextSaveChangesQuestion, 149559)                                        \
  X(kTextContinueQuestion, 149684)                                           \
  /* Flash store pages. */                                                   \
  X(kTextBootApplication, 150256)                                            \
  X(kTextDeleteFileQuestion, 150608)                                         \
  X(kTextMemoryAccess, 150961)                                               \
  X(kTextBytesAvailable, 151205)                                             \
  X(kTextNoConfigFile, 151275)                                               \
  X(kTextDownloadingConfig, 151441)                                          \
  X(kTextInvalidConfigFile, 151773)                                          \
  X(kTextConfigNextStart, 151988)                                            \
  X(kTextCurrentParamSetting, 152171)                                        \
  X(kTextConfigDataFile, 152298)                                             \
  X(kTextDataError, 152427)                                                  \
  X(kTextBadFileName, 152506)                                                \
  X(kTextLoadingFile, 152656)                                                \
  X(kTextIoModulesUpdate, 153018)                                            \
  X(kTextTerminalUpdate, 153109)                                             \
  X(kTextAdvancedParamSetting, 153188)                                       \
  X(kTextSavingInformation, 153262)                                          \
  X(kTextRestartWithSetting, 153347)                                         \
  X(kTextSystemRestarting, 153452)                                           \
  X(kTextFileInformation, 153609)                                            \
  X(kTextFlashDiskLabel, 153737)                                             \
  X(kTextFlashFileLabel, 153794)                                             \
  X(kTextConfigIni, 164753)                                                  \
  X(kTextDiskManagement, 317079)                                             \
  X(kTextBridgeUpdate, 317157)                                               \
  X(kTextSensorUpdate, 317225)                                               \
  X(kTextFileTypes, 317297)                                                  \
  X(kTextDeleteAllFiles, 317346)                                             \
  X(kTextDeleteAllFilesQuestion, 317463)                                     \
  X(kTextNoFilePresent, 317596)                                              \
  X(kTextInsufficientMemory, 317666) \
  /* Date texts: weekday and month short names ("Mon|Tue|..."), "Hour". */ \
  X(kTextWeekdayShortNames, 31699) \
  X(kTextMonthShortNames, 31728) \
  X(kTextHour, 1130) \
  /* Protocol modes: Automatic, Master, Slave. */ \
  X(kTextProtocolModeAuto, 24196) \
  X(kTextProtocolModeMaster, 3837) \
  X(kTextProtocolModeSlave, 3880) \
  /* Network and connection pages. */ \
  X(kTextNetMonitor, 13961) \
  X(kTextNetReset, 47609) \
  X(kTextNetMonitorOfNetwork, 236933) \
  X(kTextNetMonitorOfConnexion, 237035) \
  X(kTextNetConnectionsList, 47707) \
  X(kTextCnxMode, 181832) \
  X(kTextCnxServerWait, 182163) \
  X(kTextCnxProtocol, 19187) \
  X(kTextLink, 17608) /* "Lien" / "Link" (the property name is kTextPropLink) */ \
  X(kTextCnxHostPort, 47119) \
  X(kTextCnxDestPort, 47186) \
  X(kTextCnxDestAddress, 47275) \
  X(kTextCnxUDP, 47388) \
  X(kTextLanIPAddress, 182334) \
  X(kTextLanSubnetMask, 24760) \
  X(kTextLanDefaultGateway, 182394) \
  /* Property names (their French text is the persisted node name). */ \
  /* Those of several layers first, then those of the link layer. */ \
  X(kTextPropUser, 43398) \
  X(kTextPropAttribute, 43456) \
  X(kTextPropGroup, 43467) \
  X(kTextPropEquipment, 43474) \
  X(kTextPropZone, 43493) \
  X(kTextPropClass, 43499) \
  X(kTextPropStatusID, 43715) \
  X(kTextPropLink, 44186) \
  X(kTextPropSize, 44228) \
  X(kTextPropJrnl, 45022) \
  X(kTextPropWZone, 130613) /* a resource's, read by the zones */ \
  X(kTextPropStatus, 43707) \
  X(kTextPropError, 43725) \
  X(kTextPropTitle, 43616) \
  X(kTextPropInfo, 43693) \
  X(kTextPropReport, 43699) \
  X(kTextPropMonitor, 45323) \
  X(kTextPropMonitorExport, 43150) \
  X(kTextPropAutoStart, 44079) \
  X(kTextPropTentaTempo, 44137) \
  X(kTextPropTentaTimer, 44149) \
  X(kTextPropWaitDelay, 44161) \
  X(kTextPropSysAcces, 181510) \
  X(kTextPropParityEven, 181498) \
  X(kTextPropKind, 44090) \
  X(kTextPropWDServer, 181520) \
  X(kTextPropProtocol, 44102) \
  X(kTextPropProtocolMode, 181484) \
  X(kTextPropIdentity, 43404) \
  X(kTextPropLogin, 43068) \
  X(kTextPropPSW, 43443) \
  X(kTextPropLogOn, 44125) \
  X(kTextPropDomain, 44192) \
  X(kTextPropHotePort, 43998) \
  X(kTextPropDestPort, 44054) \
  X(kTextPropDestIP, 44064) \
  X(kTextPropUDP, 47114) \
  X(kTextPropHoteIP, 44008) \
  X(kTextPropMaskIP, 44016) \
  X(kTextPropBridgeIP, 44024) \
  /* Link layer: channel status lines. */ \
  X(kTextCvStateNames, 47508) /* "<Stop> |<Start>|<Run>  " */ \
  X(kTextCvCustomerIn, 47533) \
  X(kTextCvCustomerOut, 47547) \
  X(kTextCvServer, 47562) \
  X(kTextCvOfServer, 47579) \
  X(kTextCvInstances, 47598) \
  /* Link layer: class labels and names. */ \
  X(kTextConnectToNetwork, 47397) /* TNodConnexionTCP */ \
  X(kTextLanNetwork, 182229)      /* TNodNetTCPEthernet */ \
  X(kTextTextPrinter, 273466)     /* protocol 24 */ \
  X(kTextEnOcean, 306426)         /* protocol 36 */ \
  /* The own TCP/IP stack. */ \
  X(kTextTcpStates, 38804) \
  X(kTextTcpipMixte, 39061) \
  X(kTextEmptyDnsTable, 40328) \
  X(kTextDefaultSettingsSp, 40522) \
  X(kTextTcpipPropDNSDelay, 113001) \
  X(kTextTcpipPropDNSDelayError, 113011) \
  X(kTextTcpipPropDNS1, 113026) \
  X(kTextTcpipPropDNS2, 113032) \
  X(kTextTcpipPropISPPhone, 113038) \
  X(kTextTcpipPropISPLogon, 113048) \
  X(kTextTcpipPropISPPsw, 113058) \
  X(kTextTcpipPropNAT, 113066) \
  X(kTextTcpipPropNATEnabled, 113071) \
  X(kTextTcpipPropTCPRxBuffer, 113083) \
  X(kTextTcpipPropTCPTxBuffer, 113096) \
  X(kTextTcpipPropIPTrameSize, 113109) \
  X(kTextTcpipParameters, 113201) /* "Parameters" */ \
  X(kTextTcpipNetworks, 113301) /* "IP Networks" */ \
  X(kTextTcpipNat, 113401) /* "NAT" */ \
  X(kTextTcpipNatRun, 113501) /* "NAT in run" */ \
  X(kTextTcpipDns, 113601) /* "DNS" */ \
  X(kTextTcpipInternet, 113701) /* "Internet" */ \
  X(kTextTcpipNetworkList, 113801) /* "Network list" */ \
  X(kTextTcpipProviderPhone, 113901) /* "Provider Phone" */ \
  X(kTextTcpipLogIdentity, 114001) /* "Log Identity" */ \
  X(kTextTcpipLogPsw, 114101) /* "Log PSW " */ \
  X(kTextTcpipLegend, 114201) /* "Legend" */ \
  /* Serial lines and modems (class labels). */ \
  X(kTextNetComLabel, 404101) /* "Network COM" */ \
  X(kTextNetModemLSLabel, 404201) /* "Network Modem LS" */ \
  X(kTextNetDorleLabel, 404301) /* "Network DORLE COM" */ \
  X(kTextCnxComLabel, 404401) /* "Connect to a COM Port" */ \
  X(kTextNetModemLabel, 404501) /* "Network Modem" */ \
  X(kTextNetModemEmbeddedLabel, 404601) /* "Embedded Network Modem" */ \
  X(kTextNetModemGsmLabel, 404701) /* "GSM Network Modem" */ \
  X(kTextHayesLabel, 404801) /* "Hayes Protocol" */ \
  X(kTextAutoConfLabel, 404841) /* "Auto-CF Protocol" */ \
  X(kTextPppLabel, 121550) /* "PPP Protocol" */ \
  X(kTextPppPhases, 121515) /* "...|End|LCP|PAP|IPCP|Connexion IP" */ \
  X(kTextCnxNetULabel, 405101) /* "Connexion a un r\xE9seau par modem" */ \
  X(kTextTcpipAddress, 114301) /* "Address" */ \
  X(kTextTcpipConnections, 114401) /* "Connections" */ \
  X(kTextTcpipEnabled, 114501) /* "Enabled" */ \
  X(kTextTcpipInputPort, 114601) /* "Input Port" */ \
  X(kTextTcpipServerAddress, 114701) /* "Server Address" */ \
  X(kTextTcpipServerPort, 114801) /* "Server Port" */ \
  X(kTextTcpipProtocol, 114901) /* "Protocol" */ \
  X(kTextTcpipNatProtocols, 115001) /* "TCP & UDP|TCP|UDP" */ \
  X(kTextTcpipCustomer, 115101) /* "Customer" */ \
  X(kTextTcpipInput, 115201) /* "Input" */ \
  X(kTextTcpipServer, 115301) /* "Server" */ \
  X(kTextTcpipTemporizing, 115401) /* "Temporizing" */ \
  X(kTextTcpipDnsServer, 115501) /* "DNS Server" */ \
  X(kTextTcpipDnsDelay, 115601) /* "Time to DNS memorization (s)" */ \
  X(kTextTcpipDnsDelayError, 115701) /* "Time between DNS error (s)" */ \
  X(kTextTcpipDnsPrimary, 115801) /* "Address primary DNS" */ \
  X(kTextTcpipDnsSecondary, 115901) /* "Address secondary DNS" */ \
  X(kTextTcpipDnsWan, 116001) /* "Address DNS WAN" */ \
  X(kTextTcpipDnsCount, 116101) /* "Count of DNS resolutions" */ \
  X(kTextTcpipDomainName, 116201) /* "Domain name" */ \
  X(kTextTcpipIPAddress, 116301) /* "IP Address" */ \
  X(kTextTcpipError, 116401) /* "Error" */ \
  X(kTextTcpipOutOfDate, 116501) /* "Out of date" */

#define BRIXY_TEXT_ID_CONSTANT(name, id) inline constexpr uint32_t name = id;
BRIXY_TEXT_IDS(BRIXY_TEXT_ID_CONSTANT)
#undef BRIXY_TEXT_ID_CONSTANT

// X(table) for every table of text ids below.
#define BRIXY_TEXT_ID_TABLES(X) X(kTextDayNames) X(kTextMonthNames) X(kTextConfigKeys)

// Weekday names Monday..Sunday and month names January..December.
inline constexpr std::array<uint32_t, 7> kTextDayNames = {70, 111, 157, 214, 262, 312, 359};
inline constexpr std::array<uint32_t, 12> kTextMonthNames = {409, 452, 500, 533, 570, 596,
                                                             629, 667, 706, 766, 814, 861};
// Key names of section "SYSTEM" of the configuration store, by position 0..10:
// IDENTITY, LABEL, APP_START, FILE_VZ4, IP_ADD, IP_MASK, IP_BRIDGE, IP_DNS1,
// IP_DNS2, HTTP_PORT, IP_DHCP.
inline constexpr std::array<uint32_t, 11> kTextConfigKeys = {
    163589, 163603, 163616, 163629, 163643, 163657, 163670, 163683, 163697, 163711, 163724};
