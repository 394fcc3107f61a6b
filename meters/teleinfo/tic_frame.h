// Tele-information frames as a meter sends them on its customer output:
//
//   STX (0x02), then groups "LF label SEP [timestamp SEP] value SEP checksum CR",
//   then ETX (0x03).
//
// Historic mode: SEP is a space, no timestamp, and the checksum covers the
// label, the separator and the value. Standard mode (types 16, 17): SEP is a
// tab and the checksum covers everything up to and including the separator
// before it. The checksum character is (sum of covered bytes mod 256) & 0x3F,
// plus 0x20.
//
// The assembler collects line bytes into whole frames; it never holds more
// than kTicAssemblyCap bytes without an ETX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char kTicStx = 0x02;
inline constexpr char kTicEtx = 0x03;
inline constexpr size_t kTicAssemblyCap = 10000;

// The assembly buffer of one line and how far it has been searched for an ETX.
struct TTicAssembly {
  std::string buffer;
  size_t scan = 0;
};

// Appends the received bytes; true when the buffer now begins with a whole
// frame (STX .. ETX, starting at the last STX before the ETX). The caller
// then takes it with TicTakeFrame.
bool TicAssembleFrame(std::string_view received, TTicAssembly& assembly);
// The bytes from the start through the first ETX, taken out of the buffer;
// empty when there is no ETX.
std::string TicTakeFrame(TTicAssembly& assembly);

// The checksum character of the covered bytes.
char TicChecksum(std::string_view covered);

// One group of a frame, LF removed, up to its CR (excluded).
// Standard: whether the group follows the standard rule (tab separators).
// Returns whether its checksum matches; body is the group without the
// separator, checksum and CR.
bool TicCheckGroup(std::string_view group, bool standard, std::string_view& body);

// The tariff period of a PME-PMI period name: 1..12, 0 for none of them
// ("?" included); the first seven characters count, letters without case.
uint8_t TicPeriodIndex(std::string_view text);
// The name of period 0..12 ("?" for 0 and beyond).
std::string_view TicPeriodName(int period);
// The seven PME-PMI energy labels in their order; -1 for another label.
int TicEnergyIndex(std::string_view label);
inline constexpr int kTicEnergyCount = 7;
inline constexpr int kTicPeriodCount = 12;
inline constexpr uint8_t kTicPeriodUnknown = 255;
