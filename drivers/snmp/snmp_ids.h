// Class ids, property numbers, settings and dictionary texts of the SNMP
// sites, trap sets and addresses.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int32_t kClassIdSnmpSite = 510;
inline constexpr int32_t kClassIdSnmpTrapSet = 512;

inline constexpr uint8_t kProtocolSnmp = 35;

// Site properties.
enum : int32_t {
  kSnmpSitePropAddress = 46,
  kSnmpSitePropCommunityR = 47,
  kSnmpSitePropCommunityW = 48,
  kSnmpSitePropVersion = 49,
  kSnmpSitePropDoImport = 50,
  kSnmpSitePropPooling = 51,
};

// Trap set properties.
enum : int32_t {
  kSnmpTrapPropSetList = 53,
  kSnmpTrapPropCountIndex = 54,
  kSnmpTrapPropId = 55,
  kSnmpTrapPropHold = 56,
};

// Properties of an SNMP connection.
enum : int32_t {
  kSnmpCnxPropAutoCreate = 40,
  kSnmpCnxPropStruct = 41,
};

// Address properties.
enum : int32_t {
  kSnmpAddrPropKind = 1,
  kSnmpAddrPropTextConvention = 2,
  kSnmpAddrPropOid = 3,
};

inline constexpr int32_t kSnmpDefaultPooling = 10;
inline constexpr size_t kSnmpTextMax = 255;

// The station's enterprise number under 1.3.6.1.4.1 (iso.org.dod.internet.
// private.enterprises), the arc of its trap OIDs.
inline constexpr uint32_t kSnmpEnterprise = 99999;

// The default communities of a new site are settings (Config.ini, section
// COM), so that an installation need not keep the well-known ones.
inline constexpr std::string_view kSnmpSettingsSection = "COM";
inline constexpr std::string_view kSnmpCommunityRKey = "SnmpCommunityR";
inline constexpr std::string_view kSnmpCommunityWKey = "SnmpCommunityW";
inline constexpr std::string_view kSnmpDefaultCommunityR = "tundra";
inline constexpr std::string_view kSnmpDefaultCommunityW = "harvest";

// Texts (data/dictionary/drivers.tsv; the existing entries are shared).
inline constexpr uint32_t kTextSnmpAddress = 355001;   // "Address"
inline constexpr uint32_t kTextSnmpDoImport = 355385;  // "DoImport"
inline constexpr uint32_t kTextSnmpVersion = 43389;    // "Version"
inline constexpr uint32_t kTextSnmpKind = 44090;       // "Kind", the property's name
inline constexpr uint32_t kTextSnmpKindCaption = 9458;  // "Type" / "Kind" on the page
inline constexpr uint32_t kTextSnmpCommunityR = 359001;
inline constexpr uint32_t kTextSnmpCommunityW = 359065;
inline constexpr uint32_t kTextSnmpPooling = 359129;
inline constexpr uint32_t kTextSnmpSetList = 359193;
inline constexpr uint32_t kTextSnmpCountIndex = 359257;
inline constexpr uint32_t kTextSnmpId = 359321;
inline constexpr uint32_t kTextSnmpHold = 359385;
inline constexpr uint32_t kTextSnmpTextConvention = 359449;
inline constexpr uint32_t kTextSnmpOid = 359513;
inline constexpr uint32_t kTextSnmpSiteLabel = 359577;
inline constexpr uint32_t kTextSnmpTrapSetLabel = 359641;

inline constexpr uint32_t kTextSnmpReadCommunity = 359705;
inline constexpr uint32_t kTextSnmpWriteCommunity = 359769;
inline constexpr uint32_t kTextSnmpReadingFrequency = 359833;
inline constexpr uint32_t kTextSnmpConnexion = 359897;
inline constexpr uint32_t kTextSnmpMemberList = 359961;
inline constexpr uint32_t kTextSnmpExportMib = 360025;
inline constexpr uint32_t kTextSnmpV1 = 360089;
inline constexpr uint32_t kTextSnmpV2 = 360153;
inline constexpr uint32_t kTextSnmpResourceToAdd = 360217;
inline constexpr uint32_t kTextSnmpAutoCreate = 371457;
inline constexpr uint32_t kTextSnmpStruct = 371585;
inline constexpr uint32_t kTextSnmpMaxWait = 371713;
inline constexpr uint32_t kTextSnmpSelfGeneration = 371841;
inline constexpr uint32_t kTextSnmpDataStructure = 371969;
inline constexpr uint32_t kTextSnmpTextConventionLabel = 372097;  // "Convention textuelle"
inline constexpr uint32_t kTextSnmpDateAndTime = 372225;          // "Date et heure"
inline constexpr uint32_t kTextSnmpAddressLabel = 114301;         // "Adresse"
inline constexpr uint32_t kTextSnmpDate = 343051;         // "Date"
inline constexpr uint32_t kTextSnmpLegend = 114201;       // "Legend"
inline constexpr uint32_t kTextSnmpStatus = 43707;        // "Status"
inline constexpr uint32_t kTextSnmpStatusColon = 137365;  // "Status:"
inline constexpr uint32_t kTextSnmpParameters = 10179;    // "Parameters"
inline constexpr uint32_t kTextSnmpAdd = 16846;           // "Add"
inline constexpr uint32_t kTextSnmpDelete = 16749;        // "Delete"
inline constexpr uint32_t kTextSnmpAddPoint = 415332;     // "Add a point"

// Page sections.
inline constexpr int32_t kSnmpSecStatus = 10;
inline constexpr int32_t kSnmpSecParameters = 13;
inline constexpr int32_t kSnmpSecMembers = 24;
inline constexpr int32_t kSnmpSecMib = 25;

// The contact address the MIB text names.
inline constexpr std::string_view kSnmpMibContact = "support@localhost";

inline constexpr uint32_t kIconSnmpSite = 353173;
