// TBuffer encryption: the whole content under a text key, in the layout of
// crypto.h.
#include "kernel/lib/buffer.h"
#include "kernel/lib/crypto.h"
#include "kernel/lib/mem_hooks.h"

bool TBuffer::Encrypt(std::string_view key, const uint8_t* subst) {
  if (key.empty()) return false;
  const uint32_t n = FCount;
  const uint32_t position = FPosition;
  // AesPaddedSize without wrapping for the largest contents.
  const uint64_t m = (uint64_t{n} + 4) / kAesBlockSize * kAesBlockSize + kAesBlockSize;
  if (m > kHostMemMax || !SetLength(static_cast<uint32_t>(m), false)) return false;
  LoopHook();
  if (!AesEncryptData(FData, n, FCount, subst, key)) {
    SetLength(n, false);
    FPosition = position;
    return false;
  }
  return true;
}

bool TBuffer::Decrypt(std::string_view key, const uint8_t* subst) {
  LoopHook();
  uint32_t n = 0;
  if (!AesDecryptData(FData, FCount, key, subst, n)) return false;
  return SetLength(n, false);
}
