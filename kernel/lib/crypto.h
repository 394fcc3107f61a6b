// AES and MD5 for the station. The block cipher and the digest come from
// libcrypto; what is the station's own lives here: the key rule, the layout of
// an encrypted content (zero padding and a length trailer) and the optional
// byte-substitution layer of the structure container's mode 2.
//
// Key rule: a text key of 1 .. 32 bytes is copied into a zero-filled 32-byte
// key block; its length picks the key size: up to 16 bytes AES-128 (first 16
// bytes of the block), 17 .. 24 AES-192, 25 and more AES-256 (bytes past 32
// are ignored). So "abcde" and "abcde" followed by zero bytes up to 16 are
// the same key, while a 16-byte key and the same followed by zeros up to 24
// are not.
//
// Encrypted layout of a content of N bytes, M = AesPaddedSize(N) bytes:
//   0 .. N-1      the content
//   N .. M-5      zero bytes
//   M-4 .. M-1    N, least significant byte first
// every 16-byte block encrypted on its own (ECB, no chaining, no IV).
// With a substitution table, every encrypted byte b is then replaced by the
// position of b in the table; decryption first replaces each b by table[b].
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint32_t kAesBlockSize = 16;
inline constexpr uint32_t kAesKeyTextMax = 32;

// The key block and size a key text gives.
struct TAesKey {
  uint8_t Block[kAesKeyTextMax] = {};
  uint32_t Bits = 0;  // 128, 192 or 256
};
// False (Bits 0) for an empty key text.
bool AesKeyFromText(std::string_view key, TAesKey& out);

// ECB over n bytes in place (n a multiple of 16). False, bytes untouched,
// when n is not or the cipher cannot be set up.
bool AesEncryptBlocks(const TAesKey& key, uint8_t* data, size_t n);
bool AesDecryptBlocks(const TAesKey& key, uint8_t* data, size_t n);

// The smallest multiple of 16 holding n + 4 bytes, one block more when
// n + 4 is itself a multiple of 16 (11 -> 16, 12 -> 32, 28 -> 48). For n up
// to 4,294,967,275.
inline constexpr uint32_t AesPaddedSize(uint32_t n) { return (n + 4) / 16 * 16 + 16; }

// The substitution layer: 256 bytes, a permutation of 0 .. 255.
inline constexpr size_t kAesSubstSize = 256;
// The station's own table (structure container mode 2).
const uint8_t* AesSubstTable();
// After AES on encryption: each b becomes the position of b in the table.
void AesSubstApply(uint8_t* data, size_t n, const uint8_t* table);
// Before AES on decryption: each b becomes table[b].
void AesSubstRevert(uint8_t* data, size_t n, const uint8_t* table);

// Encrypts m bytes in place: zeroes n .. m-5, writes n into the last four,
// encrypts, then substitutes when a table is given. False, bytes untouched,
// for an empty key or when m is not AesPaddedSize(n).
bool AesEncryptData(uint8_t* data, uint32_t n, uint32_t m, const uint8_t* subst,
                    std::string_view key);
// Decrypts m bytes in place and gives the stored length n. False, bytes
// untouched, for an empty key, an m that is not a positive multiple of 16,
// or a stored length whose padded size is not m (wrong key or table, damaged
// data): the bytes are then encrypted back as they were.
bool AesDecryptData(uint8_t* data, uint32_t m, std::string_view key, const uint8_t* subst,
                    uint32_t& n);

// MD5 (RFC 1321) in three steps over a context of its own.
struct evp_md_ctx_st;
class TMd5Context {
 public:
  TMd5Context();
  ~TMd5Context();
  TMd5Context(const TMd5Context&) = delete;
  TMd5Context& operator=(const TMd5Context&) = delete;

 private:
  friend bool Md5Init(TMd5Context&);
  friend bool Md5Update(TMd5Context&, const void*, size_t);
  friend bool Md5Final(TMd5Context&, uint8_t (&)[16]);
  evp_md_ctx_st* FCtx = nullptr;
};
inline constexpr size_t kMd5DigestSize = 16;
bool Md5Init(TMd5Context& context);
bool Md5Update(TMd5Context& context, const void* bytes, size_t n);
bool Md5Final(TMd5Context& context, uint8_t (&digest)[kMd5DigestSize]);
// The 16 raw digest bytes of the text's characters (empty when libcrypto
// fails).
std::string Md5Str(std::string_view text);
// HMAC-MD5 (RFC 2104) of the message under the key: the 16 raw bytes
// (empty when libcrypto fails). SMTP's CRAM-MD5 answers with it.
std::string HmacMd5Str(std::string_view key, std::string_view message);
