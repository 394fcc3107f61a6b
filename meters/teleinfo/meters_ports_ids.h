// Class ids, pictures and dictionary texts of the meters read through ports:
// the Euridis bus site, the tele-information client site and the
// meter-reading module (data/dictionary/meters_ports.tsv).
#pragma once

#include <cstdint>

inline constexpr uint32_t kIconEuridisBusLinkSite = 3712556;
inline constexpr uint32_t kIconTicClientSite = 3716886;
inline constexpr uint32_t kPictureInconsistency = 3716697;

inline constexpr uint32_t kTextEuridisRefresh = 246061;  // "Refresh"

inline constexpr uint32_t kTextEuridisBusSiteLabel = 190801;
inline constexpr uint32_t kTextEuridisTimer = 190851;
inline constexpr uint32_t kTextEuridisCountError = 190881;
inline constexpr uint32_t kTextPossibleInconsistency = 190921;
inline constexpr uint32_t kTextEuridisConnexion = 190981;
inline constexpr uint32_t kTextTicClientSiteLabel = 191041;
inline constexpr uint32_t kTextAddressRow = 191101;
inline constexpr uint32_t kTextOffsetColon = 191141;
inline constexpr uint32_t kTextOctetColon = 191181;
inline constexpr uint32_t kTextGroupColon = 191221;
inline constexpr uint32_t kTextVariableColon = 191261;
inline constexpr uint32_t kTextVariablesTab = 191301;
inline constexpr uint32_t kTextStatusColon = 191341;
inline constexpr uint32_t kTextTavelProtocolRow = 191381;
inline constexpr uint32_t kTextTavelModeEuridis = 191421;
inline constexpr uint32_t kTextTavelModeTic = 191461;
inline constexpr uint32_t kTextTicMonitor = 191521;
inline constexpr uint32_t kTextAddEuridisMeter = 191601;
inline constexpr uint32_t kTextOverRun = 191681;
inline constexpr uint32_t kTextClearPin = 191721;
inline constexpr uint32_t kTextExportMonitor = 236679;  // "Exporter le moniteur"
inline constexpr uint32_t kTextClearMonitor = 236819;   // "Effacer le moniteur"
