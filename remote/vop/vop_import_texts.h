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
