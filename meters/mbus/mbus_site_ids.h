// Class ids, property numbers and dictionary texts of the M-Bus driver, its
// meter site and the site's pages.
#pragma once

#include <cstdint>

// TNodRessTAVELMBus has a constant of the same name, which the TAVEL test compares with the
// ProtocolNumber of the module's line, so check that one too before changing this value.
inline constexpr uint8_t kProtocolMBus = 31;

// The TAVEL variant runs this class's Describe and then writes its own id, 695, over this one, so
// both kinds of site share the property numbers below under different class ids.
inline constexpr int32_t kClassIdMBusSite = 654;

// The meter site's properties.
enum : int32_t {
  // The numbers run without a gap from 47 to 67 and then jump to 69. GetProperty and SetProperty
  // select a property by such a number, so a new one must not reuse a number already taken.
  kMBusPropPrimAddress = 47,
  kMBusPropSecAddress = 48,
  kMBusPropManufacturer = 49,
  kMBusPropMedium = 50,
  kMBusPropVersion = 51,
  kMBusPropStatusMB = 52,
  kMBusPropRadioConstr = 53,
  kMBusPropRadioMedium = 54,
  kMBusPropRadioVersion = 55,
  kMBusPropCountAccess = 56,
  kMBusPropId = 57,
  kMBusPropReset = 58,
  kMBusPropNewPrimAddress = 59,
  kMBusPropForceSecMode = 60,
  // The stored value may be zero or negative, but Tempo() hands the driver at least 1: a stored 0
  // or -3 is read as 1, a stored 5 stays 5.
  kMBusPropTempo = 61,
  kMBusPropFrequence = 62,
  // An input rather than a setting: each change of it requests a read, beside the periodic ones
  // paced by Frequence.
  kMBusPropRefresh = 63,
  kMBusPropPresetValues = 64,
  kMBusPropIsRadio = 65,
  // Held as a double, but shown and typed as text: letters for a letter-form meter of one maker,
  // otherwise 8 digits.
  kMBusPropReceiverAddr = 66,
  kMBusPropKeyEncode = 67,
  kMBusPropSendRst = 69,
};

// A point's M-Bus address.
enum : int32_t {
  // These belong to the address node of a point, not to the site, so 1 to 5 are numbered apart
  // from 47 to 69.
  kMBusAddrPropMode = 1,
  kMBusAddrPropTarif = 2,
  kMBusAddrPropNumStock = 3,
  kMBusAddrPropUnit = 4,
  // Later reads find a record's point by this number, counted from 1; when the first point has
  // none, the n-th point is taken instead.
  kMBusAddrPropVarNum = 5,
};

// Page arguments and buttons.
enum : int32_t {
  kMBusArgNewAddress = 1041,
  kMBusArgScanList = 1042,
  kMBusArgRadioList = 1043,
  kMBusArgChooseRadio = 1044,
};
// One byte wide, like the code parameter of HandleFormAction, so a value above 255 does not
// compile. A new button must avoid the page's own codes as well as those listed here.
enum : uint8_t {
  kMBusButtonInit = 5,
  kMBusButtonUpdate = 6,
  // 7 is the posted-field code and 8, 12-15, 18-24 are the page's own.
  kMBusButtonChoose = 30,
  kMBusButtonCancel = 11,
};

// Texts (data/dictionary/meters.tsv), beside the record modes of mbus_record.h.
inline constexpr uint32_t kIconMBusSite = 353173;
inline constexpr uint32_t kTextMBusSiteLabel = 245501;
// "Site M-Bus TAVEL" (data/dictionary/fieldbus_port.tsv).
inline constexpr uint32_t kTextMBusSiteTavelLabel = 62800;
// Property labels, in the order of the site's property enum. A suffix Prop marks a label whose
// plain name is taken by a page caption further down, as with Manufacturer, and the two ids
// differ.
inline constexpr uint32_t kTextMBusPrimAddress = 245531;
inline constexpr uint32_t kTextMBusSecAddress = 245571;
inline constexpr uint32_t kTextMBusManufacturerProp = 245601;
inline constexpr uint32_t kTextMBusMediumProp = 245641;
inline constexpr uint32_t kTextMBusVersionProp = 245671;
inline constexpr uint32_t kTextMBusStatusMBProp = 245701;
inline constexpr uint32_t kTextMBusRadioConstr = 245731;
inline constexpr uint32_t kTextMBusRadioMedium = 245771;
inline constexpr uint32_t kTextMBusRadioVersion = 245811;
inline constexpr uint32_t kTextMBusCountAccess = 245851;
inline constexpr uint32_t kTextMBusIdProp = 245891;
inline constexpr uint32_t kTextMBusResetProp = 245911;
inline constexpr uint32_t kTextMBusNewPrimAddress = 245931;
inline constexpr uint32_t kTextMBusForceSecMode = 245971;
inline constexpr uint32_t kTextMBusTempo = 246011;
inline constexpr uint32_t kTextMBusFrequence = 246031;
inline constexpr uint32_t kTextMBusRefresh = 246061;
inline constexpr uint32_t kTextMBusPresetValues = 246091;
inline constexpr uint32_t kTextMBusIsRadio = 246131;
inline constexpr uint32_t kTextMBusReceiverAddr = 246161;
inline constexpr uint32_t kTextMBusKeyEncode = 246201;
inline constexpr uint32_t kTextMBusSendRst = 246231;
// Labels of the point address, in the order of its properties 1 to 5.
inline constexpr uint32_t kTextMBusAddrMode = 246261;
inline constexpr uint32_t kTextMBusAddrTarif = 246281;
inline constexpr uint32_t kTextMBusAddrNumStock = 246301;
inline constexpr uint32_t kTextMBusAddrUnit = 246331;
inline constexpr uint32_t kTextMBusAddrVarNum = 246351;
// Captions of the pages.
inline constexpr uint32_t kTextMBusManufacturer = 246381;
inline constexpr uint32_t kTextMBusMedium = 246411;
inline constexpr uint32_t kTextMBusRelease = 246441;
inline constexpr uint32_t kTextMBusAccesses = 246471;
inline constexpr uint32_t kTextMBusIdentity = 246521;
inline constexpr uint32_t kTextMBusPrimaryAddress = 246551;
inline constexpr uint32_t kTextMBusStatus = 246591;
inline constexpr uint32_t kTextMBusReceiver = 246631;
inline constexpr uint32_t kTextMBusRadioMeter = 246671;
inline constexpr uint32_t kTextMBusRadioMeterAddress = 246711;
inline constexpr uint32_t kTextMBusKey = 246761;
inline constexpr uint32_t kTextMBusSecondaryAddress = 246801;
inline constexpr uint32_t kTextMBusTemporizing = 246851;
inline constexpr uint32_t kTextMBusReset = 246901;
inline constexpr uint32_t kTextMBusForceSecondary = 246921;
inline constexpr uint32_t kTextMBusPreparing = 247011;
inline constexpr uint32_t kTextMBusSendReset = 247071;
inline constexpr uint32_t kTextMBusReadingFrequency = 247131;
inline constexpr uint32_t kTextMBusConnexion = 247191;
inline constexpr uint32_t kTextMBusChangeAddress = 247231;
inline constexpr uint32_t kTextMBusCurrentAddress = 247301;
inline constexpr uint32_t kTextMBusNewAddress = 247361;
inline constexpr uint32_t kTextMBusDeviceList = 247421;
inline constexpr uint32_t kTextMBusLastScan = 247501;
inline constexpr uint32_t kTextMBusScanning = 247551;
inline constexpr uint32_t kTextMBusCancel = 247591;
inline constexpr uint32_t kTextMBusUpdate = 247621;
inline constexpr uint32_t kTextMBusRadioList = 247651;
inline constexpr uint32_t kTextMBusInitialization = 247711;
inline constexpr uint32_t kTextMBusActive = 247751;
inline constexpr uint32_t kTextMBusPointSection = 247771;
inline constexpr uint32_t kTextMBusTariff = 247821;
inline constexpr uint32_t kTextMBusStorage = 247841;
inline constexpr uint32_t kTextMBusMeter = 247891;
inline constexpr uint32_t kTextMBusNumber = 247921;
inline constexpr uint32_t kTextMBusParameters = 247941;
inline constexpr uint32_t kTextMBusSelect = 247971;
inline constexpr uint32_t kTextMBusExportRefused = 248001;
inline constexpr uint32_t kTextMBusTrue = 248091;
inline constexpr uint32_t kTextMBusFalse = 248111;
// The journal entry for a new key must never contain the key itself, so keep this text free of it.
inline constexpr uint32_t kTextMBusKeyChanged = 250921;
