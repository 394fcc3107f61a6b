// Dictionary ids of the VOP import's and VOP sites' texts
// (data/dictionary/remote_vop2.tsv).
#pragma once

#include <cstdint>

inline constexpr uint32_t kTextVOPImportFolder = 242500;  // "Subscription Directory"
inline constexpr uint32_t kTextVOPSubscription = 242553;  // "Subscription"
inline constexpr uint32_t kTextVOPSiteList = 242580;  // "Site List"
inline constexpr uint32_t kTextVOPSubscriptionList = 242609;  // "Subscription List"
inline constexpr uint32_t kTextVOPImportedValue = 242652;  // "Imported Value"
inline constexpr uint32_t kTextVOPExportedValue = 242686;  // "Exported Value"
inline constexpr uint32_t kTextVOPTransaction = 242720;  // "Transaction"
inline constexpr uint32_t kTextVOPConnectionCol = 242748;  // "Connection"
inline constexpr uint32_t kTextVOPLegend = 242772;  // "Legend"
inline constexpr uint32_t kTextVOPAddress = 242790;  // "Address"
inline constexpr uint32_t kTextVOPDate = 242809;  // "Date"
inline constexpr uint32_t kTextVOPEventLabel = 242907;  // "VOP Event Resource"
inline constexpr uint32_t kTextVOPEventWitness = 243094;  // "Si EventKind = (A,.)"
inline constexpr uint32_t kTextVOPEvents = 243139;  // "Event"
inline constexpr uint32_t kTextVOPLinksList = 243158;  // "Links List"
inline constexpr uint32_t kTextVOPLast50 = 243188;  // "The Last 50 Changes"
inline constexpr uint32_t kTextVOPExciteLinks = 243239;  // "Excite The links"
inline constexpr uint32_t kTextVOPVariablesList = 243277;  // "Variables List"
inline constexpr uint32_t kTextVOPValue = 243315;  // "Value"
inline constexpr uint32_t kTextVOPKind = 243331;  // "Kind"
inline constexpr uint32_t kTextVOPClearLinks = 243344;  // "Remove all the links"
