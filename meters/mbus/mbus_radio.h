// Radio meter telegrams inside M-Bus responses: the records a radio
// receiver forwards encrypted, the bodies of the radio meters it lists
// (CI 0x7A, and the maker's 0xA0-0xA7), their keystream decryption with a
// 64-bit key, and the fields of a decrypted 0xA0-0xA7 body.
//
// The key is an obfuscation shared by every meter of a maker, not a secret
// the station can keep safe: two default keys are built in. Still, keys
// are never traced nor shown back (the site's key property is write-only)
// and a key the trial finds replaces the site's only through the site,
// which journals the change.
//
// Keystream: a 32-bit state S; a key stream byte takes 8 steps, each step
// b = bit 1 ^ bit 2 ^ bit 11 ^ bit 31 of S, S = S << 1 | b, and b enters the
// byte from the right (the first bit ends as bit 7).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "meters/mbus/mbus_record.h"

inline constexpr std::string_view kMBusKey1 = "C4E7A2B95F1D0B6A";
inline constexpr std::string_view kMBusKey2 = "7E3A0C9D4B2F6E15";

class TMBusKeystream {
 public:
  explicit TMBusKeystream(uint32_t state) : state_(state) {}
  uint8_t Next();

 private:
  uint32_t state_;
};

// The key's high and low words: its first 8 and next 8 hexadecimal digits
// (other characters skipped, missing digits 0).
void MBusKeyWords(std::string_view key, uint32_t& high, uint32_t& low);

// What the response data (after C, A, CI) carries: 3 records a receiver
// forwards encrypted; 1 or 2 one of two fixed receiver layouts; 0 plain.
int MBusRadioFrameKind(std::span<const uint8_t> data);

// Decrypts in place the records of a kind-3 response after its first record
// (offset 18, data byte 10 of them); true when the check byte (data byte 11)
// holds.
bool MBusDecryptForwarded(std::span<uint8_t> data, std::string_view key);

// Who sent a radio body, as the site knows it.
struct TMBusRadioSender {
  uint16_t manufacturer = 0;
  uint8_t version = 0;
  uint8_t medium = 0;
  uint32_t ident = 0;        // the radio meter's BCD identifier
  double receiver_addr = 0;  // the site's radio address (letter family)
};

enum class EMBusRadioMode : uint8_t { None = 0, MakerBlock = 1, Records = 2 };

// Decrypts a radio body in place with one key: CI 0x7A (records follow the
// 5-byte short header) or 0xA0-0xA7 (the keystream starts again every 16
// bytes from offset 15). None for any other CI or a failed check.
EMBusRadioMode MBusRadioDecrypt(std::span<uint8_t> body, const TMBusRadioSender& sender, std::string_view key);

// Tries the site's key, then the default keys, restoring the body between
// tries. key: the site's key in, the key that worked out (unchanged on
// failure). The body stays as the last try left it when none works.
EMBusRadioMode MBusRadioDecryptTryKeys(std::vector<uint8_t>& body, const TMBusRadioSender& sender,
                                       std::string& key);

// The fields of a decrypted 0xA0-0xA7 body, each as a record (binary,
// 4 bytes unless told otherwise; descriptions are the tables' texts).
// Returns how many were handed on.
int MBusDecodeRadioCiBlock(std::span<const uint8_t> body, int first_number,
                           const std::function<void(int, const MBusRecord&)>& store);

// The manufacturer block of a wired controller (manufacturer 0x50B0): 15
// fields of signed bytes; fields 0-5 are settings the station may write
// back (writable points), the others readings.
int MBusDecodeControllerBlock(std::span<const uint8_t> block, int first_number,
                              const std::function<void(int, const MBusRecord&, bool writable)>& store);
inline constexpr uint16_t kMBusControllerManufacturer = 0x50B0;
