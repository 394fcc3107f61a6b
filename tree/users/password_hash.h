// Salted password hashes of the user accounts.
//
// A password is never kept: only PBKDF2-HMAC-SHA-256 of it with a random
// 16-byte salt (libcrypto). The stored text of a hash is
//   "$pbkdf2-sha256$" iterations "$" salt "$" hash
// with the iteration count in decimal and salt and hash in lower-case hex:
// 118 characters for the default count, so that it fits the 255-character
// text values of node records and can never be mistaken for a clear
// password of older structure files, which hold at most 15 characters.
//
// Hashing costs a few milliseconds of the one thread; callers hash only
// when a password is set or a log-in names the account.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kPasswordSaltSize = 16;
inline constexpr size_t kPasswordHashSize = 32;
// Enough to make guessing from a stolen structure file slow, little enough
// that a log-in does not hold the 10 ms tick for long.
inline constexpr uint32_t kPasswordIterations = 20000;
// Bounds accepted in a stored text (a text from outside may not ask for a
// log-in that takes minutes).
inline constexpr uint32_t kPasswordIterationsMin = 1000;
inline constexpr uint32_t kPasswordIterationsMax = 1000000;
inline constexpr std::string_view kPasswordHashPrefix = "$pbkdf2-sha256$";

struct TPasswordHash {
  uint32_t Iterations = 0;  // 0: no hash (no password can match)
  std::array<uint8_t, kPasswordSaltSize> Salt{};
  std::array<uint8_t, kPasswordHashSize> Hash{};

  bool Valid() const { return Iterations != 0; }
  friend bool operator==(const TPasswordHash&, const TPasswordHash&) = default;
};

// A password holding a zero byte is refused everywhere: HMAC pads its key
// with zero bytes, so "ab" and "ab" followed by a zero would give one hash.
inline constexpr size_t kPasswordMaxLength = 255;
bool PasswordIsAcceptable(std::string_view password);

// Hashes the password with a fresh random salt. False (out left invalid)
// for a password that is not acceptable, or when the random source or the
// digest fails.
bool PasswordHashMake(std::string_view password, TPasswordHash& out,
                      uint32_t iterations = kPasswordIterations);
// The same with a given salt (tests, fixtures).
bool PasswordHashMakeWithSalt(std::string_view password,
                              const std::array<uint8_t, kPasswordSaltSize>& salt,
                              uint32_t iterations, TPasswordHash& out);
// True when the password gives the hash; false for an invalid hash or a
// password that is not acceptable. The
// comparison takes the same time whatever bytes differ.
bool PasswordHashCheck(const TPasswordHash& hash, std::string_view password);

// The stored text; empty for an invalid hash.
std::string PasswordHashToText(const TPasswordHash& hash);
// Reads a stored text exactly as PasswordHashToText writes it (iterations
// within bounds). False, out cleared, for anything else.
bool PasswordHashFromText(std::string_view text, TPasswordHash& out);
// The text has the stored form's prefix (it is meant as a hash, valid or
// not, never as a clear password).
bool PasswordHashLooksStored(std::string_view text);
