#include "kernel/lib/crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstring>

#include "kernel/lib/little_endian.h"

namespace {

// Our own fixed permutation for the substitution layer (no byte maps to
// itself). Files encrypted in mode 2 depend on it: never change a value.
constexpr uint8_t kSubstTable[kAesSubstSize] = {
    0x2F, 0x82, 0x7E, 0x58, 0x7F, 0x0F, 0x17, 0x1A, 0xEF, 0xB3, 0x63, 0xD5, 0x54, 0x5F, 0xC9, 0x66,
    0xBE, 0x30, 0x31, 0x4B, 0xFC, 0xCE, 0x92, 0xB5, 0xA4, 0x42, 0xAC, 0x12, 0x71, 0x72, 0xE8, 0x3C,
    0xFB, 0xDA, 0x8B, 0x79, 0x6F, 0xAE, 0x24, 0x9F, 0xF7, 0x5D, 0x48, 0x70, 0x44, 0xC0, 0x0E, 0xB0,
    0x7B, 0xC1, 0x1B, 0xF5, 0xA8, 0x23, 0x05, 0x69, 0xF8, 0x02, 0xFA, 0xEA, 0xC2, 0x77, 0xCF, 0x75,
    0xAB, 0x6C, 0x4C, 0x91, 0x1D, 0x9A, 0x27, 0x86, 0xDE, 0xFD, 0xDC, 0xA1, 0xDF, 0xFE, 0xC7, 0xD7,
    0xAF, 0x5B, 0xAA, 0xBB, 0x08, 0xFF, 0x5A, 0x9C, 0x03, 0x49, 0xCD, 0xDD, 0x3A, 0x83, 0xC5, 0x74,
    0x9E, 0x4A, 0x8C, 0x45, 0xC4, 0xF2, 0x52, 0xED, 0x99, 0x26, 0x5C, 0xE9, 0xEC, 0xA0, 0x87, 0xEB,
    0xBA, 0xD0, 0xB9, 0x43, 0x18, 0xE4, 0x6D, 0x55, 0xA5, 0x84, 0x32, 0x8E, 0x88, 0x25, 0xE5, 0xE7,
    0x20, 0x50, 0xE0, 0x73, 0x65, 0xBD, 0x40, 0x21, 0x1C, 0xF4, 0x7C, 0xF6, 0x2C, 0x37, 0x61, 0x10,
    0x07, 0xBC, 0x33, 0x6E, 0x36, 0xA9, 0xCC, 0x53, 0xA7, 0x06, 0x0A, 0x9D, 0x00, 0x14, 0x96, 0x1E,
    0xD4, 0xE1, 0xB2, 0xE6, 0x94, 0x16, 0xDB, 0x3D, 0xBF, 0x46, 0x3F, 0x0D, 0x34, 0xEE, 0x68, 0xE2,
    0x5E, 0x56, 0x4E, 0xD9, 0xD2, 0x76, 0x1F, 0x59, 0x78, 0xF3, 0x38, 0xB7, 0x4F, 0x09, 0x90, 0x2A,
    0xB6, 0xA3, 0xD6, 0x13, 0xB8, 0x8A, 0xB1, 0x04, 0x95, 0x19, 0xF9, 0x60, 0xC8, 0x7A, 0xD3, 0xA2,
    0x6B, 0x3E, 0xCA, 0x81, 0x8D, 0x0B, 0x89, 0xAD, 0x97, 0x4D, 0xE3, 0x57, 0xF1, 0xC3, 0x8F, 0xD1,
    0x2B, 0x11, 0x7D, 0xC6, 0xD8, 0x22, 0x3B, 0x62, 0x29, 0xF0, 0x39, 0x9B, 0xA6, 0x2E, 0x6A, 0x67,
    0x41, 0x93, 0x2D, 0xCB, 0x47, 0x0C, 0x51, 0x01, 0x64, 0x98, 0xB4, 0x35, 0x85, 0x15, 0x80, 0x28,
};

const EVP_CIPHER* EcbCipher(uint32_t bits) {
  switch (bits) {
    case 128: return EVP_aes_128_ecb();
    case 192: return EVP_aes_192_ecb();
    case 256: return EVP_aes_256_ecb();
    default: return nullptr;
  }
}

// An ECB cipher set up for one call: the key schedule lives in the context,
// freed on every path. Set-up comes first so that a failure leaves the bytes
// untouched; once set up, ECB over whole blocks does not fail.
class TAesEcb {
 public:
  TAesEcb(const TAesKey& key, bool encrypt) {
    const EVP_CIPHER* cipher = EcbCipher(key.Bits);
    FReady = cipher != nullptr && FCtx != nullptr &&
             EVP_CipherInit_ex(FCtx, cipher, nullptr, key.Block, nullptr, encrypt ? 1 : 0) == 1 &&
             EVP_CIPHER_CTX_set_padding(FCtx, 0) == 1;
  }
  ~TAesEcb() { EVP_CIPHER_CTX_free(FCtx); }
  TAesEcb(const TAesEcb&) = delete;
  TAesEcb& operator=(const TAesEcb&) = delete;
  bool Ready() const { return FReady; }

  // n a multiple of 16; in place.
  bool Run(uint8_t* data, size_t n) {
    // libcrypto takes an int length: large contents go in slices of whole
    // blocks.
    constexpr size_t kSlice = size_t{1} << 30;
    while (n > 0) {
      const size_t part = std::min(n, kSlice);
      int out = 0;
      if (EVP_CipherUpdate(FCtx, data, &out, data, static_cast<int>(part)) != 1) return false;
      data += part;
      n -= part;
    }
    return true;
  }

 private:
  EVP_CIPHER_CTX* FCtx = EVP_CIPHER_CTX_new();
  bool FReady = false;
};

bool AesBlocks(const TAesKey& key, uint8_t* data, size_t n, bool encrypt) {
  if (n % kAesBlockSize != 0) return false;
  TAesEcb ecb(key, encrypt);
  return ecb.Ready() && ecb.Run(data, n);
}

using little_endian::Get32;
using little_endian::Put32;

}  // namespace

bool AesKeyFromText(std::string_view key, TAesKey& out) {
  out = TAesKey{};
  if (key.empty()) return false;
  const size_t n = std::min<size_t>(key.size(), kAesKeyTextMax);
  std::memcpy(out.Block, key.data(), n);
  out.Bits = n <= 16 ? 128 : n <= 24 ? 192 : 256;
  return true;
}

bool AesEncryptBlocks(const TAesKey& key, uint8_t* data, size_t n) {
  return AesBlocks(key, data, n, true);
}

bool AesDecryptBlocks(const TAesKey& key, uint8_t* data, size_t n) {
  return AesBlocks(key, data, n, false);
}

const uint8_t* AesSubstTable() { return kSubstTable; }

void AesSubstApply(uint8_t* data, size_t n, const uint8_t* table) {
  uint8_t inverse[kAesSubstSize];
  for (size_t i = 0; i < kAesSubstSize; ++i) inverse[table[i]] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < n; ++i) data[i] = inverse[data[i]];
}

void AesSubstRevert(uint8_t* data, size_t n, const uint8_t* table) {
  for (size_t i = 0; i < n; ++i) data[i] = table[data[i]];
}

bool AesEncryptData(uint8_t* data, uint32_t n, uint32_t m, const uint8_t* subst,
                    std::string_view key) {
  TAesKey k;
  if (!AesKeyFromText(key, k) || m < n || m != AesPaddedSize(n)) return false;
  TAesEcb ecb(k, true);
  if (!ecb.Ready()) return false;
  // The padding is zero, never whatever the block held before.
  std::memset(data + n, 0, m - 4 - n);
  Put32(data + m - 4, n);
  ecb.Run(data, m);
  if (subst != nullptr) AesSubstApply(data, m, subst);
  return true;
}

bool AesDecryptData(uint8_t* data, uint32_t m, std::string_view key, const uint8_t* subst,
                    uint32_t& n) {
  n = 0;
  TAesKey k;
  if (!AesKeyFromText(key, k) || m == 0 || m % kAesBlockSize != 0) return false;
  // Both directions are set up first, so a refused content can be put back.
  TAesEcb decrypt(k, false);
  TAesEcb encrypt(k, true);
  if (!decrypt.Ready() || !encrypt.Ready()) return false;
  if (subst != nullptr) AesSubstRevert(data, m, subst);
  decrypt.Run(data, m);
  const uint32_t stored = Get32(data + m - 4);
  // Only the exact padded size is a well-formed content: anything else comes
  // from a wrong key, a wrong table or damaged bytes.
  if (stored <= m - 4 && AesPaddedSize(stored) == m) {
    n = stored;
    return true;
  }
  encrypt.Run(data, m);
  if (subst != nullptr) AesSubstApply(data, m, subst);
  return false;
}

// --- MD5 ---

TMd5Context::TMd5Context() : FCtx(EVP_MD_CTX_new()) {}

TMd5Context::~TMd5Context() { EVP_MD_CTX_free(FCtx); }

bool Md5Init(TMd5Context& context) {
  return context.FCtx != nullptr && EVP_DigestInit_ex(context.FCtx, EVP_md5(), nullptr) == 1;
}

bool Md5Update(TMd5Context& context, const void* bytes, size_t n) {
  return context.FCtx != nullptr && EVP_DigestUpdate(context.FCtx, bytes, n) == 1;
}

bool Md5Final(TMd5Context& context, uint8_t (&digest)[kMd5DigestSize]) {
  unsigned int size = 0;
  return context.FCtx != nullptr && EVP_DigestFinal_ex(context.FCtx, digest, &size) == 1 &&
         size == kMd5DigestSize;
}

std::string Md5Str(std::string_view text) {
  TMd5Context context;
  uint8_t digest[kMd5DigestSize];
  if (!Md5Init(context) || !Md5Update(context, text.data(), text.size()) ||
      !Md5Final(context, digest)) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(digest), kMd5DigestSize);
}

std::string HmacMd5Str(std::string_view key, std::string_view message) {
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
           &size) == nullptr ||
      size != kMd5DigestSize) {
    return {};
  }
  return std::string(reinterpret_cast<const char*>(digest), size);
}
