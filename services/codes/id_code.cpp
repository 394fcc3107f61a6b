/*
 * Turns a number and a 28-bit check into twelve characters and back. Both directions work on one
 * 60-bit value, number below and check above, whose bits the permutation scatters over twelve
 * 5-bit groups. The VCI and VAC functions add the prefix and the special texts around this core,
 * and CodeToInt is their shared reader.
 */
#include "services/codes/id_code.h"

#include <array>

#include "kernel/lib/text_ops.h"
#include "services/codes/id_code_constants.h"

namespace {

// The 64-bit type matters: it widens the check before IdCodeEncode shifts it left by 32, which a
// 32-bit operand could not take.
constexpr uint64_t kCheckMask = 0xFFFFFFF;
constexpr int kCodeBits = 60;

// Character → 5-bit value, -1 for characters outside the alphabet.
constexpr std::array<int8_t, 256> MakeReverse() {
  std::array<int8_t, 256> reverse{};
  // Zero is the value of "A", so unused entries must be marked -1 or foreign characters would read
  // as "A".
  for (auto& r : reverse) r = -1;
  for (size_t i = 0; i < kIdCodeConstants.alphabet.size(); ++i)
    reverse[static_cast<uint8_t>(kIdCodeConstants.alphabet[i])] = static_cast<int8_t>(i);
  return reverse;
}
constexpr std::array<int8_t, 256> kReverse = MakeReverse();

constexpr std::string_view kVci = "VCI";
constexpr std::string_view kVac = "VAC";
constexpr std::string_view kZero = "############";
constexpr std::string_view kAll = "************";

int32_t CodeToInt(std::string_view text, std::string_view prefix, uint32_t check,
                  bool wildcard) {
  if (text.size() < kIdCodeTextLength) return 0;
  text = text.substr(0, kIdCodeTextLength);
  if (!StrSameText(text.substr(0, 3), prefix)) return 0;
  // Must come before decoding: "*" is outside the alphabet and would give 0. Twelve "#" need no
  // such test, because 0 is their meaning anyway.
  if (wildcard && text.substr(3) == kAll) return -1;
  return static_cast<int32_t>(IdCodeDecode(text.substr(3), check));
}

}  // namespace

std::string IdCodeEncode(uint32_t number, uint32_t check) {
  const uint64_t value = number | ((check & kCheckMask) << 32);
  std::string text(kIdCodeLength, ' ');
  for (size_t c = 0; c < kIdCodeLength; ++c) {
    unsigned group = 0;
    for (int b = 0; b < 5; ++b) {
      // For number 1 with the VCI check, the first group takes value bits 48, 38, 39, 0 and 16;
      // only bit 0 is set, and it lands at b = 3, so the group is 8, "J".
      const int k = static_cast<int>(c) * 5 + b;
      group |= static_cast<unsigned>((value >> kIdCodeConstants.permutation[static_cast<size_t>(k)]) & 1u) << b;
    }
    text[c] = kIdCodeConstants.alphabet[group];
  }
  return text;
}

uint32_t IdCodeDecode(std::string_view text, uint32_t check) {
  if (text.size() != kIdCodeLength) return 0;
  uint64_t value = 0;
  for (int k = 0; k < kCodeBits; ++k) {
    // The cast keeps characters above 127 from becoming negative indexes.
    const int group = kReverse[static_cast<uint8_t>(text[static_cast<size_t>(k / 5)])];
    if (group < 0) return 0;
    if ((group >> (k % 5)) & 1)
      value |= uint64_t{1} << kIdCodeConstants.permutation[static_cast<size_t>(k)];
  }
  if ((value >> 32) != (check & kCheckMask)) return 0;
  return static_cast<uint32_t>(value);
}

std::string IdCodeText(std::string_view prefix, int32_t number, uint32_t check) {
  std::string text(prefix.substr(0, 7));
  if (number == 0)
    text += kZero;
  else if (number == -1)
    text += kAll;
  else
    text += IdCodeEncode(static_cast<uint32_t>(number), check);
  // Cuts the tail of the code when the prefix has more than three characters.
  return text.substr(0, kIdCodeTextLength);
}

std::string IntToVciCode(int32_t number) {
  return IdCodeText(kVci, number, kIdCodeConstants.vci_check);
}

int32_t VciCodeToInt(std::string_view text) {
  return CodeToInt(text, kVci, kIdCodeConstants.vci_check, true);
}

std::string IntToVacCode(int32_t number) {
  if (number == 0) return std::string(kVac) + std::string(kZero);
  return std::string(kVac) + IdCodeEncode(static_cast<uint32_t>(number), kIdCodeConstants.vac_check);
}

int32_t VacCodeToInt(std::string_view text) {
  return CodeToInt(text, kVac, kIdCodeConstants.vac_check, false);
}
