// Class ids, property numbers, commands and dictionary texts of the SMA
// sites, devices and point addresses.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int32_t kClassIdSmaSite = 677;
inline constexpr int32_t kClassIdSmaDevice = 678;

// Site properties.
enum : int32_t {
  kSmaSitePropRefresh = 46,
  kSmaSitePropPsw = 47,
};

// Device properties.
enum : int32_t {
  kSmaDevPropRefresh = 35,
  kSmaDevPropDevKey = 36,
  kSmaDevPropDevImg = 37,
  kSmaDevPropConnected = 38,
};

// Address properties.
enum : int32_t {
  kSmaAddrPropLibOri = 1,
  kSmaAddrPropOption = 2,
};

// What the site asks the device manager (requestKind).
enum : uint8_t {
  kSmaGetDevices = 0,
  kSmaGetProcessData = 2,
  kSmaGetParameter = 4,
  kSmaSetParameter = 5,
};

// Device request machine.
enum : uint8_t {
  kSmaIdle = 1,
  kSmaQueued = 2,
  kSmaSent = 3,
};

inline constexpr int32_t kSmaMinInterval = 30;
inline constexpr int32_t kSmaFirstRequestSecs = 3;
inline constexpr int32_t kSmaReplySecs = 120;
inline constexpr size_t kSmaPswMax = 15;
inline constexpr size_t kSmaKeyMax = 63;
inline constexpr size_t kSmaTextMax = 255;
inline constexpr int kSmaWritesPerRequest = 5;
inline constexpr std::string_view kSmaDefaultKey = "SENS0500:263415747";
inline constexpr std::string_view kSmaDefinitionFile = "SMA.VPF";
inline constexpr std::string_view kSmaParamFolder = "ParamFolder";

// Page commands and sections.
enum : uint8_t {
  kSmaCmdBuild = 4,     // device: rebuild channels and parameters
  kSmaCmdDiscover = 5,  // site: build the device list; device: read parameters
  kSmaCmdWrite = 6,     // device: write (or cancel writing) the parameters
  // Device: the grid's values alone (7 is the toolkit's field key, 25 and
  // 26 the resource grids' export and refresh).
  kSmaCmdValue = 36,
};
inline constexpr int32_t kSmaSecStatus = 10;
inline constexpr int32_t kSmaSecDevice = 11;
inline constexpr int32_t kSmaSecParameters = 13;
// Seconds between reloads of the parameter page while the device is busy.
inline constexpr int kSmaBusyReloadSecs = 4;

// Texts (data/dictionary/drivers.tsv; the existing entries are shared).
inline constexpr uint32_t kTextSmaSiteLabel = 368001;
inline constexpr uint32_t kTextSmaDeviceLabel = 368129;
inline constexpr uint32_t kTextSmaBuildDevices = 368257;
inline constexpr uint32_t kTextSmaInterval = 368385;
inline constexpr uint32_t kTextSmaOriginalLabel = 368513;
inline constexpr uint32_t kTextSmaBuildPoints = 368641;
inline constexpr uint32_t kTextSmaReadParams = 368769;
inline constexpr uint32_t kTextSmaWriteParams = 368897;
inline constexpr uint32_t kTextSmaCancelWrite = 369025;
inline constexpr uint32_t kTextSmaReading = 369153;
inline constexpr uint32_t kTextSmaWriting = 369281;
inline constexpr uint32_t kTextSmaDeviceParams = 369409;
inline constexpr uint32_t kTextSmaMinRefresh = 369537;
inline constexpr uint32_t kTextSmaMinValue = 369665;
inline constexpr uint32_t kTextSmaMaxValue = 369793;
inline constexpr uint32_t kTextSmaValueRead = 369921;
inline constexpr uint32_t kTextSmaValueToWrite = 370049;
inline constexpr uint32_t kTextSmaWaitingWrite = 370177;
inline constexpr uint32_t kTextSmaDisabled = 370305;
inline constexpr uint32_t kTextSmaRefresh = 370433;
inline constexpr uint32_t kTextSmaDevKey = 370561;
inline constexpr uint32_t kTextSmaDevImg = 370689;
inline constexpr uint32_t kTextSmaLibOri = 370817;
inline constexpr uint32_t kTextSmaOption = 370945;
inline constexpr uint32_t kTextSmaNumber = 371073;
inline constexpr uint32_t kTextSmaIfUnconnected = 371201;
inline constexpr uint32_t kTextSmaPsw = 43443;          // "PSW"
inline constexpr uint32_t kTextSmaConnected = 44532;    // "Connected"
inline constexpr uint32_t kTextSmaConnectedState = 355641;  // "Connecté"
inline constexpr uint32_t kTextSmaUnconnected = 355705;     // "Déconnecté"
inline constexpr uint32_t kTextSmaStatusColon = 137365;     // "Status:"
inline constexpr uint32_t kTextSmaParameters = 10179;       // "Parameters"
inline constexpr uint32_t kTextSmaPassword = 7385;          // "Password"
inline constexpr uint32_t kTextSmaConnection = 17819;       // "Connection"
inline constexpr uint32_t kTextSmaLabel = 346201;           // "Libellé"
inline constexpr uint32_t kTextSmaStatus = 352239;          // "Statut"
inline constexpr uint32_t kTextSmaUnit = 12262;             // "Unité"
inline constexpr uint32_t kTextSmaOk = 422051;              // "OK"

inline constexpr uint32_t kIconSmaSite = 353173;
inline constexpr uint32_t kIconSmaDevice = 353173;
