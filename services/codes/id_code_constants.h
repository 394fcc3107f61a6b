// The constants of identity codes and birth texts, chosen once for the whole
// system: every station and server that exchange codes or birth texts must
// hold the same values, so they never change.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct TIdCodeConstants {
  // 32 distinct printable characters, each carrying 5 bits; neither "#" nor
  // "*" (the special texts of 0 and -1) nor letters easily misread (I, O).
  std::string_view alphabet;
  // Bit k of a code's 60 bits (character k / 5, bit k % 5) is bit
  // permutation[k] of the value (number in bits 0-31, check in 32-59).
  std::array<uint8_t, 60> permutation;
  // The 28-bit check values of the two kinds of codes.
  uint32_t vci_check;
  uint32_t vac_check;
  // 60 printable characters XORed over a birth record.
  std::string_view scramble_key;
};

inline constexpr TIdCodeConstants kIdCodeConstants = {
    "ABCDEFGHJKLMNPQRSTUVWXYZ23456789",
    {48, 38, 39, 0,  16, 13, 57, 53, 44, 23, 34, 30, 12, 9,  21, 14, 6,  3,  26, 15,
     20, 41, 22, 59, 25, 8,  45, 10, 42, 55, 5,  58, 40, 35, 51, 43, 49, 50, 31, 47,
     24, 46, 28, 17, 37, 54, 32, 56, 29, 27, 2,  19, 18, 4,  36, 11, 1,  52, 33, 7},
    0x7CA3939,
    0x49AC25B,
    "VFfMb(dtIy8zPIKoDnChaKybxhL_xvCa{>%:pX[u%,=/Q?1AF](4Oj@p?|=:",
};
