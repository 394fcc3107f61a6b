// Encrypting a 50 MB body: TBuffer::Encrypt / Decrypt (AES-ECB with the zero
// padding and length trailer, optionally the substitution layer) against
// calling libcrypto's EVP ECB directly over the same number of bytes.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/crypto.h"

namespace {

// Times encryption and decryption of one block that each benchmark sets up before its loop and
// then reuses. The TBuffer runs take the substitution table or null from their argument, while the
// direct runs share one EVP helper. Rates count the 50 MB body, not the padding, in all four, so
// they compare directly. A failed cipher call aborts the process, so it never yields a figure.
constexpr uint32_t kBodySize = 50 * 1024 * 1024;
// Exactly 16 characters, since EvpEcb copies 16 bytes from it and leaves out the terminator.
constexpr const char* kKey = "bench key 16 byt";  // AES-128

void FillBody(TBuffer& b) {
  b.SetLength(kBodySize, false);
  for (uint32_t i = 0; i < kBodySize; ++i) b.Data()[i] = static_cast<uint8_t>(i * 31 + 7);
}

void BM_Encrypt_TBuffer(benchmark::State& state) {
  const uint8_t* subst = state.range(0) != 0 ? AesSubstTable() : nullptr;
  TBuffer b(AesPaddedSize(kBodySize), 0);
  FillBody(b);
  for (auto _ : state) {
    // Back to the body's length: the block keeps its room, no copy.
    b.SetLength(kBodySize, false);
    // From the second pass on, the input is the previous pass's ciphertext; the body is not
    // refilled.
    if (!b.Encrypt(kKey, subst)) std::abort();
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * kBodySize);
}
BENCHMARK(BM_Encrypt_TBuffer)->Arg(0)->ArgName("subst")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encrypt_TBuffer)->Arg(1)->ArgName("subst")->Unit(benchmark::kMillisecond);

void EvpEcb(std::vector<uint8_t>& data, bool encrypt) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  uint8_t key[16];
  std::memcpy(key, kKey, 16);
  int out = 0;
  // With padding off, a length that is a multiple of 16 comes out whole from the one update, in
  // place, so no final call is needed; a partial block would stay in the context.
  if (EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx, 0) != 1 ||
      EVP_CipherUpdate(ctx, data.data(), &out, data.data(), static_cast<int>(data.size())) != 1) {
    std::abort();
  }
  EVP_CIPHER_CTX_free(ctx);
}

void BM_Encrypt_EvpDirect(benchmark::State& state) {
  std::vector<uint8_t> data(AesPaddedSize(kBodySize));
  for (uint32_t i = 0; i < kBodySize; ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
  for (auto _ : state) EvpEcb(data, true);
  state.SetBytesProcessed(int64_t{state.iterations()} * kBodySize);
}
BENCHMARK(BM_Encrypt_EvpDirect)->Unit(benchmark::kMillisecond);

void BM_Decrypt_TBuffer(benchmark::State& state) {
  const uint8_t* subst = state.range(0) != 0 ? AesSubstTable() : nullptr;
  TBuffer b(AesPaddedSize(kBodySize), 0);
  FillBody(b);
  for (auto _ : state) {
    state.PauseTiming();
    b.SetLength(kBodySize, false);
    // Decrypt needs a fresh ciphertext each time, so it is made here with the clock paused.
    if (!b.Encrypt(kKey, subst)) std::abort();
    state.ResumeTiming();
    if (!b.Decrypt(kKey, subst)) std::abort();
  }
  state.SetBytesProcessed(int64_t{state.iterations()} * kBodySize);
}
BENCHMARK(BM_Decrypt_TBuffer)->Arg(0)->ArgName("subst")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decrypt_TBuffer)->Arg(1)->ArgName("subst")->Unit(benchmark::kMillisecond);

void BM_Decrypt_EvpDirect(benchmark::State& state) {
  // Without padding to check, ECB decrypts arbitrary bytes, so no real ciphertext has to be
  // prepared.
  std::vector<uint8_t> data(AesPaddedSize(kBodySize), 0x5A);
  for (auto _ : state) EvpEcb(data, false);
  state.SetBytesProcessed(int64_t{state.iterations()} * kBodySize);
}
BENCHMARK(BM_Decrypt_EvpDirect)->Unit(benchmark::kMillisecond);

}  // namespace
