// DALI levels and forward frames: the percent and arc-power curve, the
// fade choices, and the frames each request bit of a sector or a ballast
// stands for (IEC 62386-102 commands).
//
// A request bit goes out with the receiver's address byte: a short address
// A gives A x 2 for direct arc power and A x 2 + 1 for commands; a group g
// gives G = 0x80 + g x 2 and G + 1. Settings travel through the data
// transfer register: a DTR frame, then the STORE THE DTR AS ... command,
// queued as a pair (tavel_dali_queue.h).
#pragma once

#include <cstdint>

#include "fieldbus/tavel/tavel_dali_queue.h"

// 0 for 0; else the integer part of 1.5 + (253 / 3) x log10(10 x percent),
// percent held to 0..100 (1 % gives 85, 50 % 229, 100 % 254).
uint8_t DaliPercentToArc(int32_t percent);
// The integer part of 10^((arc - 1) x 3 / 253) / 10 + 0.5, held to 0..100.
uint8_t DaliArcToPercent(uint8_t arc);

inline constexpr uint8_t kDaliFadeChoices = 6;
// The DALI fade time code of a fade choice 0..5 (0, 4, 6, 8, 10, 12).
uint8_t DaliFadeCode(uint8_t choice);

// Request bits.
enum : uint8_t {
  kDaliReqLevel = 0,
  kDaliReqMax = 1,
  kDaliReqMin = 2,
  kDaliReqFade = 3,
  kDaliReqPowerOn = 4,
  kDaliReqFailure = 5,
  kDaliReqPhysMin = 7,
  kDaliReqStatus = 8,
  kDaliReqGroups = 10,
  kDaliReqAddGroup = 11,
  kDaliReqRemoveGroups = 12,
};
inline constexpr uint8_t kDaliNoGroup = 16;  // a sector without a group
inline constexpr uint16_t DaliBit(uint8_t bit) { return uint16_t(1u << bit); }
// Bits 0 to 5 and 7: what a ballast that comes back is sent.
inline constexpr uint16_t kDaliBitsSettings = 0x3F;

// DALI commands (the data byte of a command frame).
enum : uint8_t {
  kDaliCmdStoreMax = 42,
  kDaliCmdStoreMin = 43,
  kDaliCmdStoreFailure = 44,
  kDaliCmdStorePowerOn = 45,
  kDaliCmdStoreFade = 46,
  kDaliCmdAddToGroup = 96,
  kDaliCmdRemoveFromGroup = 112,
  kDaliCmdQueryStatus = 144,
  kDaliCmdQueryPhysMin = 154,
  kDaliCmdQueryGroupsLow = 192,
  kDaliCmdQueryGroupsHigh = 193,
};

inline uint8_t DaliShortAddressByte(uint8_t address) { return uint8_t(address * 2); }
inline uint8_t DaliGroupAddressByte(uint8_t group) { return uint8_t(0x80 + group * 2); }

// What the frames of one receiver carry: levels in percent.
struct TDaliSettings {
  uint8_t Level = 0;
  uint8_t MaxLevel = 100;
  uint8_t MinLevel = 0;
  uint8_t FadeChoice = 0;
  bool Winking = false;  // the fade goes out as 0 while winking
  uint8_t PowerOnLevel = 50;
  uint8_t FailureLevel = 50;
  uint8_t GroupToAdd = 0;
  uint16_t GroupsToRemove = 0;
};

// Appends the frames of one request bit for the receiver whose direct arc
// power address byte is base (A x 2 or G).
void DaliQueueRequest(TDaliQueue& queue, uint8_t bit, uint8_t base, const TDaliSettings& s);
