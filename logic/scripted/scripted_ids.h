// Class ids, property numbers, dictionary texts and pictures of the
// user-defined, script, script-driver, mail and journal-printer resources.
// Property numbers and names are part of the structure-file format.
#pragma once

#include <cstdint>

// ---- Class ids -------------------------------------------------------------

inline constexpr int32_t kClassIdRessDIY = 620;
inline constexpr int32_t kClassIdRessScript = 306;
inline constexpr int32_t kClassIdRessScriptVCA = 335;
inline constexpr int32_t kClassIdRessScriptDriver = 312;
inline constexpr int32_t kClassIdRessScriptPOP3 = 334;
inline constexpr int32_t kClassIdRessPrintJrnl = 311;
inline constexpr int32_t kClassIdRessScriptSMS = 309;

// ---- Properties --------------------------------------------------------------

enum : int32_t {
  // User-defined resource.
  kDIYPropInStatus = 35,
  kDIYPropInFault = 36,
  kDIYPropInSynchro = 37,
  kDIYPropInWitness = 38,
  kDIYPropStatus = 39,
  // Script resource.
  kScriptPropTask = 40,
  // Record-table script resource.
  kVCAPropStepTime = 41,
  kVCAPropStepCount = 42,
  kVCAPropFirstInput = 43,
  // Script driver.
  kDrvPropConnexion = 41,
  kDrvPropRxSize = 42,
  kDrvPropTxSize = 43,
  kDrvPropRxStrip = 44,
  // Mail resource.
  kPopPropLogin = 46,
  kPopPropPSW = 47,
  kPopPropFilter = 48,
  kPopPropTempo = 49,
  kPopPropAck = 50,
  kPopPropManual = 51,
  kPopPropTxNak = 52,  // the reading failed (lost network, refused log-in)
  kPopPropRxReady = 53,
  kPopPropRxAdd = 54,
  kPopPropSubject = 55,
  kPopPropRxInfo = 56,
  kPopPropRxDate = 57,
  kPopPropRxCount = 58,
  // Pins a script declares on its resource: past the record table's inputs
  // (43 + 103 fields) and every class property above.
  kScriptPinFirstIn = 201,
  // Journal printer.
  kPrnPropConnexion = 35,
  kPrnPropHyperText = 36,
  kPrnPropPrintKind = 37,
  kPrnPropToDiff = 38,
  kPrnPropPrintAll = 39,
  kPrnPropPrintHold = 40,
  kPrnPropPrintAck = 41,
  kPrnPropNewPage = 42,
};

// Suppression mask of the user-defined resource's pins.
enum : uint8_t {
  kDIYNoInStatus = 1,
  kDIYNoInFault = 2,
  kDIYNoInSynchro = 4,
  kDIYNoInWitness = 8,
  kDIYNoStatus = 16,
};

// Script-driver buffer sizes.
inline constexpr int32_t kDrvBufferMin = 100;
inline constexpr int32_t kDrvBufferMax = 16777216;
inline constexpr int32_t kDrvRxSizeDefault = 1000;
inline constexpr int32_t kDrvTxSizeDefault = 200;
// The session counts as connected while it called in this recently (s).
inline constexpr int32_t kDrvConnectedSecs = 3;
// Script steps wait for this much uptime (s).
inline constexpr int32_t kScriptStartSecs = 5;
// The script-driver protocol number, and the functions context it adds.
inline constexpr uint8_t kProtocolNumberScriptDriver = 5;
inline constexpr uint8_t kScriptCtxChannel = 0x10;  // context 4

// Sections of the resources' pages.
inline constexpr int32_t kScriptedSecStatus = 10;
inline constexpr int32_t kScriptedSecParameters = 13;
// The bound of the reception and sending counters.
inline constexpr int32_t kScriptedCountMax = 2000000000;

// ---- Dictionary texts ----------------------------------------------------------
// (Status, Login and PSW are the link layer's: kernel/lib/text_ids.h.)

inline constexpr uint32_t kTextLabelDIY = 262401;            // "D.I.Y."
inline constexpr uint32_t kTextLabelScript = 43802;          // "Script"
inline constexpr uint32_t kTextLabelScriptVCA = 262461;      // "Script Flux"
inline constexpr uint32_t kTextLabelScriptDriver = 262521;   // "Script Driver"
inline constexpr uint32_t kTextLabelScriptPOP3 = 262581;     // "Email script"
inline constexpr uint32_t kTextLabelPrintJrnl = 207585;      // "Line printer"
inline constexpr uint32_t kTextFamilyProcess = 262641;       // "Customized process"
inline constexpr uint32_t kTextFamilyCommunication = 262721; // "Customized communication"
inline constexpr uint32_t kTextFamilyDataStorage = 27855;    // "Data storage"
inline constexpr uint32_t kTextFamilyPeripheral = 27798;     // "Peripheral"
inline constexpr uint32_t kTextActivationDIY = 262801;       // When "InWitness" = True
inline constexpr uint32_t kTextActivationVCA = 262881;       // "Quand erreur de communication"
inline constexpr uint32_t kTextStatusWord = 8132;            // "Status"
inline constexpr uint32_t kTextScriptedParameters = 10179;   // "Parameters"
inline constexpr uint32_t kTextScriptedCommunication = 112281;

inline constexpr uint32_t kTextPropInStatus = 262961;
inline constexpr uint32_t kTextPropInFault = 262991;
inline constexpr uint32_t kTextPropInSynchro = 263021;
inline constexpr uint32_t kTextPropInWitness = 263051;
inline constexpr uint32_t kTextPropScript = 43802;
inline constexpr uint32_t kTextPropStepTime = 263081;
inline constexpr uint32_t kTextPropStepCount = 263111;
inline constexpr uint32_t kTextPropConnexion = 44556;
inline constexpr uint32_t kTextPropRxSize = 263141;
inline constexpr uint32_t kTextPropTxSize = 263171;
inline constexpr uint32_t kTextPropRxStrip = 263201;
inline constexpr uint32_t kTextPropFilter = 263501;
inline constexpr uint32_t kTextPropTempo = 263231;
inline constexpr uint32_t kTextPropAck = 263261;
inline constexpr uint32_t kTextPropManual = 158606;
inline constexpr uint32_t kTextPropTxNak = 263471;
inline constexpr uint32_t kTextPropRxReady = 263291;
inline constexpr uint32_t kTextPropRxAdd = 263321;
inline constexpr uint32_t kTextPropSubject = 263351;
inline constexpr uint32_t kTextPropRxInfo = 263381;
inline constexpr uint32_t kTextPropRxDate = 263411;
inline constexpr uint32_t kTextPropRxCount = 263441;
inline constexpr uint32_t kTextPropHyperText = 43241;
inline constexpr uint32_t kTextPropPrintKind = 207535;
inline constexpr uint32_t kTextPropToDiff = 207577;
inline constexpr uint32_t kTextPropPrintAll = 207546;
inline constexpr uint32_t kTextPropPrintHold = 207556;
inline constexpr uint32_t kTextPropPrintAck = 207567;
inline constexpr uint32_t kTextPropNewPage = 207526;
inline constexpr uint32_t kTextTextPrinterName = 273466;  // "Text Printer"

// ---- Pictures (built-in file ids) ------------------------------------------------

inline constexpr uint32_t kIconRessDIY = 2301771;
inline constexpr uint32_t kIconRessScript = 400713;
inline constexpr uint32_t kIconRessScriptVCA = 402917;
inline constexpr uint32_t kIconRessScriptDriver = 410204;
inline constexpr uint32_t kIconRessScriptPOP3 = 413578;
inline constexpr uint32_t kIconRessPrintJrnl = 2303564;
inline constexpr uint32_t kPictureRessDIY = 2301868;
inline constexpr uint32_t kPictureRessScript = 400915;
inline constexpr uint32_t kPictureRessScriptVCA = 403148;
inline constexpr uint32_t kPictureRessScriptPOP3 = 413780;
inline constexpr uint32_t kPictureRessPrintJrnl = 2303751;
inline constexpr uint32_t kPicturePrintExample = 353566;
inline constexpr uint32_t kPictureFlowModel = 278501;
inline constexpr uint32_t kTextScriptButtonHint = 263531;  // "Script..."
inline constexpr uint32_t kTextScriptConnexion = 263561;   // "Script Connexion"
inline constexpr uint32_t kTextPrinterConnexion = 263601;  // "Printer Connexion"
// The SMS resource.
inline constexpr uint32_t kTextLabelScriptSMS = 404901;  // "SMS script"
inline constexpr uint32_t kTextPropNet = 404951;
inline constexpr uint32_t kTextPropRxFilter = 404961;
inline constexpr uint32_t kTextPropRxAck = 404976;
inline constexpr uint32_t kTextPropTxAdd = 404986;
inline constexpr uint32_t kTextPropTxInfo = 404996;
inline constexpr uint32_t kTextPropTxSend = 405006;
inline constexpr uint32_t kTextPropTxCount = 405016;
inline constexpr uint32_t kTextPropTxBusy = 405026;
inline constexpr uint32_t kTextPropTxAck = 405036;
inline constexpr uint32_t kTextPropTxMax = 405046;
inline constexpr uint32_t kIconRessScriptSMS = 410406;
inline constexpr uint32_t kPictureRessScriptSMS = 410605;
