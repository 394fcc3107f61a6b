// File ids of the built-in pictures that have no id of their own in the
// program's descriptions: the states of attribute groups, equipment and
// zones, sets, the flash store's file states and the small-screen tabs.
// They lie in a range that no named file uses; tools/gen_files.py checks that
// each one has its file in data/files/ and tools/gen_icons.py draws them.
#pragma once

#include <cstdint>

// 16 x 16 icons.
inline constexpr uint32_t kIconGroupState0 = 2700001;  // group in standby
inline constexpr uint32_t kIconGroupState1 = 2700513;  // group active
inline constexpr uint32_t kIconGroupState2 = 2701025;  // group active, acknowledged
inline constexpr uint32_t kIconGroupState3 = 2701537;  // group inactive, not acknowledged
inline constexpr uint32_t kIconGroupState4 = 2702049;  // group out of service
inline constexpr uint32_t kIconGroupState5 = 2702561;  // group in fault
inline constexpr uint32_t kIconEquipmentState0 = 2703073;  // equipment in standby
inline constexpr uint32_t kIconEquipmentState1 = 2703585;  // equipment active
inline constexpr uint32_t kIconEquipmentState2 = 2704097;  // equipment active, acknowledged
inline constexpr uint32_t kIconEquipmentState3 = 2704609;  // equipment inactive, not acknowledged
inline constexpr uint32_t kIconEquipmentState4 = 2705121;  // equipment out of service
inline constexpr uint32_t kIconEquipmentState5 = 2705633;  // equipment in fault
inline constexpr uint32_t kIconClassMember = 2706145;  // a class member
inline constexpr uint32_t kIconAttribFolder = 2706657;  // the attribute folder
inline constexpr uint32_t kIconGroupFolder = 2707169;  // the group folder
inline constexpr uint32_t kIconEquipmentFolder = 2707681;  // the equipment folder
inline constexpr uint32_t kIconClassFolder = 2708193;  // the class folder
inline constexpr uint32_t kIconZone = 2708705;  // a zone and the zone folder
inline constexpr uint32_t kIconZoneState0 = 2709217;  // zone in standby
inline constexpr uint32_t kIconZoneState1 = 2709729;  // zone in alarm
inline constexpr uint32_t kIconZoneState2 = 2710241;  // zone in alarm, acknowledged
inline constexpr uint32_t kIconZoneState3 = 2710753;  // zone in standby, not acknowledged
inline constexpr uint32_t kIconZoneState4 = 2711265;  // zone out of service
inline constexpr uint32_t kIconZoneState5 = 2711777;  // zone out of service, in fault
inline constexpr uint32_t kIconSet = 2712289;  // a node set
inline constexpr uint32_t kIconSetFolder = 2712801;  // the folder of sets
inline constexpr uint32_t kIconFlashDisk = 2713313;  // the flash store
inline constexpr uint32_t kIconFlashFile = 2713825;  // a stored file
inline constexpr uint32_t kIconFlashStructure = 2714337;  // the structure file in use
inline constexpr uint32_t kIconFlashConfig = 2714849;  // another configuration file
inline constexpr uint32_t kIconFlashConfigNext = 2715361;  // the configuration chosen for the next start
inline constexpr uint32_t kIconFlashBootApp = 2715873;  // the start application
inline constexpr uint32_t kIconFlashApp = 2716385;  // another application
inline constexpr uint32_t kIconFlashError = 2716897;  // a file in error

// Larger pictures and page pieces.
inline constexpr uint32_t kPictureGroupFamily = 2800001;  // large picture of the group family
inline constexpr uint32_t kPictureEquipmentFamily = 2808193;  // large picture of the equipment family
inline constexpr uint32_t kPictureClassFamily = 2816385;  // large picture of the class family
inline constexpr uint32_t kPictureZone = 2824577;  // large picture of a zone
inline constexpr uint32_t kPictureFlashStore = 2832769;  // picture of the flash store
inline constexpr uint32_t kPictureSmallScreen = 2840961;  // picture of the small-screen pages
inline constexpr uint32_t kPictureTabOnLeft = 2849153;  // left edge of the current small-screen tab
inline constexpr uint32_t kPictureTabOnMiddle = 2857345;  // background of the current small-screen tab
inline constexpr uint32_t kPictureTabOnRight = 2865537;  // right edge of the current small-screen tab
inline constexpr uint32_t kPictureTabOffLeft = 2873729;  // left edge of another small-screen tab
inline constexpr uint32_t kPictureTabOffMiddle = 2881921;  // background of another small-screen tab
inline constexpr uint32_t kPictureTabOffRight = 2890113;  // right edge of another small-screen tab
