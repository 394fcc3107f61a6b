// Dictionary texts and built-in pictures of the link layer.
#pragma once

#include <cstdint>

// Property names (their French text is the persisted node name).
inline constexpr uint32_t kTextPropStatus = 43707;
// The ids are neither consecutive nor in ascending order: 43725 here is followed by 43616. None
// can be computed from its neighbour.
inline constexpr uint32_t kTextPropError = 43725;
// Since the French text doubles as the persisted node name, pointing one of these constants at
// another text changes the name a node is saved under. Renaming the constant itself does not touch
// stored data.
inline constexpr uint32_t kTextPropTitle = 43616;
inline constexpr uint32_t kTextPropInfo = 43693;
inline constexpr uint32_t kTextPropReport = 43699;
inline constexpr uint32_t kTextPropMonitor = 45323;
inline constexpr uint32_t kTextPropMonitorExport = 43150;
inline constexpr uint32_t kTextPropAutoStart = 44079;
inline constexpr uint32_t kTextPropTentaTempo = 44137;
inline constexpr uint32_t kTextPropTentaTimer = 44149;
inline constexpr uint32_t kTextPropWaitDelay = 44161;
// Ids need the full 32 bits: 181510 is above 65535, and cut to 16 bits it would become 50438, a
// different id.
inline constexpr uint32_t kTextPropSysAcces = 181510;
inline constexpr uint32_t kTextPropParityEven = 181498;
inline constexpr uint32_t kTextPropKind = 44090;
inline constexpr uint32_t kTextPropWDServer = 181520;
inline constexpr uint32_t kTextPropProtocol = 44102;
inline constexpr uint32_t kTextPropProtocolMode = 181484;
inline constexpr uint32_t kTextPropIdentity = 43404;
inline constexpr uint32_t kTextPropLogin = 43068;
inline constexpr uint32_t kTextPropPSW = 43443;
inline constexpr uint32_t kTextPropLogOn = 44125;
inline constexpr uint32_t kTextPropDomain = 44192;
inline constexpr uint32_t kTextPropNet = 44132;
inline constexpr uint32_t kTextPropHotePort = 43998;
inline constexpr uint32_t kTextPropDestPort = 44054;
inline constexpr uint32_t kTextPropDestIP = 44064;
inline constexpr uint32_t kTextPropUDP = 47114;
inline constexpr uint32_t kTextPropHoteIP = 44008;
inline constexpr uint32_t kTextPropMaskIP = 44016;
inline constexpr uint32_t kTextPropBridgeIP = 44024;

// Channel status lines.
inline constexpr uint32_t kTextCvStateNames = 47508;  // "<Stop> |<Start>|<Run>  "
// The state names above are padded to seven characters each, "<Run>" with two spaces and "<Stop>"
// with one, so what follows them in a status line starts in the same column whatever the state.
inline constexpr uint32_t kTextCvCustomerIn = 47533;
inline constexpr uint32_t kTextCvCustomerOut = 47547;
inline constexpr uint32_t kTextCvServer = 47562;
inline constexpr uint32_t kTextCvOfServer = 47579;
inline constexpr uint32_t kTextCvInstances = 47598;

// Class labels and names.
inline constexpr uint32_t kTextConnectToNetwork = 47397;  // TNodConnexionTCP
inline constexpr uint32_t kTextLanNetwork = 182229;       // TNodNetTCPEthernet
inline constexpr uint32_t kTextTextPrinter = 273466;      // protocol 24
// A text id added to this header must also be entered by hand in kLinksTextIds below. The compiler
// does not notice a missing entry, and a check that walks the list would pass over that id.
inline constexpr uint32_t kTextEnOcean = 306426;          // protocol 36

// Every text id above, for the dictionary check.
inline constexpr uint32_t kLinksTextIds[] = {
    kTextPropStatus,     kTextPropError,       kTextPropTitle,      kTextPropInfo,
    kTextPropReport,     kTextPropMonitor,     kTextPropMonitorExport, kTextPropAutoStart,
    kTextPropTentaTempo, kTextPropTentaTimer,  kTextPropWaitDelay,  kTextPropSysAcces,
    kTextPropParityEven, kTextPropKind,        kTextPropWDServer,   kTextPropProtocol,
    kTextPropProtocolMode, kTextPropIdentity,  kTextPropLogin,      kTextPropPSW,
    kTextPropLogOn,      kTextPropDomain,      kTextPropNet,        kTextPropHotePort,
    kTextPropDestPort,   kTextPropDestIP,      kTextPropUDP,        kTextPropHoteIP,
    kTextPropMaskIP,     kTextPropBridgeIP,    kTextCvStateNames,   kTextCvCustomerIn,
    kTextCvCustomerOut,  kTextCvServer,        kTextCvOfServer,     kTextCvInstances,
    kTextConnectToNetwork, kTextLanNetwork,    kTextTextPrinter,    kTextEnOcean,
};

// Built-in pictures.
inline constexpr uint32_t kIconConnexionTCP = 2275514;
// Picture ids stay out of kLinksTextIds, whose 40 entries are the 30 property names, six status
// texts and four labels.
inline constexpr uint32_t kIconLanNetwork = 2275687;
inline constexpr uint32_t kPictureLanNetwork = 2275930;
