/*
 * Enciphers and deciphers the body of a frame as hexadecimal text, and turns a typed key into key
 * bytes. Both directions take the raw bytes that SiaKeyFromHex produces, not the digits. The AES
 * helpers are called on one block at a time, and the chaining between blocks is done here, so both
 * loops must keep the same starting chain and block order.
 */
#include "alarms/drivers/sia_crypt.h"

#include <openssl/rand.h>

#include <cstdint>
#include <cstring>

#include "kernel/lib/crypto.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool KeyOf(std::string_view bytes, TAesKey& key) {
  if (bytes.size() != 16 && bytes.size() != 24 && bytes.size() != 32) return false;
  return AesKeyFromText(bytes, key);
}

// The pad's characters: letters and digits only.
constexpr std::string_view kPadChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace

bool SiaKeyFromHex(std::string_view hex, std::string& key) {
  std::string digits;
  for (char c : hex) {
    if (c == ' ') continue;
    if (HexValue(c) < 0) return false;
    digits += c;
  }
  if (digits.size() != 32 && digits.size() != 48 && digits.size() != 64) return false;
  // The old key is dropped only after all checks, so a refused text leaves the caller's key as it
  // was. "4A" becomes 4 * 16 + 10 = 74.
  key.clear();
  for (size_t i = 0; i < digits.size(); i += 2)
    key += char(HexValue(digits[i]) * 16 + HexValue(digits[i + 1]));
  return true;
}

std::string SiaEncipher(std::string_view key, std::string_view data) {
  TAesKey aes;
  if (!KeyOf(key, aes)) return {};
  // At least one pad character, the "|", the data: a multiple of 16.
  const size_t pad = kAesBlockSize - (data.size() + 1) % kAesBlockSize;
  // For 20 bytes of data, 21 % 16 is 5 and the pad is 11, 32 in all; for 15 bytes the remainder is
  // 0 and the pad is 16. It stays within 1 to 16, so the random block holds it.
  std::string plain(pad, 'A');
  uint8_t random[kAesBlockSize];
  if (RAND_bytes(random, int(pad)) != 1) return {};
  for (size_t i = 0; i < pad; ++i) plain[i] = kPadChars[random[i] % kPadChars.size()];
  plain += '|';
  plain += data;
  // CBC with an IV of zeros: each block is XORed with the cipher block before.
  uint8_t chain[kAesBlockSize] = {};
  std::string out;
  out.reserve(plain.size() * 2);
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t at = 0; at < plain.size(); at += kAesBlockSize) {
    uint8_t block[kAesBlockSize];
    for (size_t i = 0; i < kAesBlockSize; ++i) block[i] = uint8_t(plain[at + i]) ^ chain[i];
    if (!AesEncryptBlocks(aes, block, kAesBlockSize)) return {};
    std::memcpy(chain, block, kAesBlockSize);
    for (uint8_t b : block) {
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

bool SiaDecipher(std::string_view key, std::string_view hex, std::string& data) {
  TAesKey aes;
  if (!KeyOf(key, aes)) return false;
  if (hex.empty() || hex.size() % (2 * kAesBlockSize) != 0) return false;
  std::string plain;
  plain.reserve(hex.size() / 2);
  uint8_t chain[kAesBlockSize] = {};
  for (size_t at = 0; at < hex.size(); at += 2 * kAesBlockSize) {
    uint8_t block[kAesBlockSize];
    for (size_t i = 0; i < kAesBlockSize; ++i) {
      const int hi = HexValue(hex[at + 2 * i]);
      const int lo = HexValue(hex[at + 2 * i + 1]);
      if (hi < 0 || lo < 0) return false;
      block[i] = uint8_t(hi * 16 + lo);
    }
    uint8_t cipher[kAesBlockSize];
    // Decryption overwrites the block, but the next block is XORed with this one's cipher bytes,
    // so they are kept first.
    std::memcpy(cipher, block, kAesBlockSize);
    if (!AesDecryptBlocks(aes, block, kAesBlockSize)) return false;
    for (size_t i = 0; i < kAesBlockSize; ++i) plain += char(block[i] ^ chain[i]);
    std::memcpy(chain, cipher, kAesBlockSize);
  }
  // The pad holds no bar, so the first one ends it; later bars belong to the data and stay.
  const size_t bar = plain.find('|');
  if (bar == std::string::npos) return false;
  data = plain.substr(bar + 1);
  return true;
}
