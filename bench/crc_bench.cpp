// CRC-32 over a 50 MB body (the size of the structure container's scratch
// buffer): TBuffer::Crc32, which runs on zlib's crc32, against a direct call
// of zlib's crc32 (the complement of the same register) and against the
// station's former table-driven code, kept here only as the comparison.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "kernel/lib/buffer.h"

namespace {

// --- The former table-driven CRC-32 (slicing by 16, three streams) --------

constexpr uint32_t kCrc32Poly = 0xEDB88320u;

// Sixteen tables for CRC-32: table k advances the register over a byte
// followed by k zero bytes, so 8 or 16 bytes fold in one step ("slicing");
// the result is the same as the one-table loop.
using TCrc32Tables = std::array<std::array<uint32_t, 256>, 16>;

constexpr TCrc32Tables MakeCrc32Tables() {
  TCrc32Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kCrc32Poly : c >> 1;
    t[0][i] = c;
  }
  for (size_t k = 1; k < t.size(); ++k) {
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
  return t;
}

constexpr TCrc32Tables kCrc32 = MakeCrc32Tables();

// Little-endian 64-bit load (the hosts we build for are little-endian).
uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

uint32_t Step8(uint32_t crc, uint64_t w) {
  w ^= crc;
  return kCrc32[7][w & 0xFF] ^ kCrc32[6][(w >> 8) & 0xFF] ^ kCrc32[5][(w >> 16) & 0xFF] ^
         kCrc32[4][(w >> 24) & 0xFF] ^ kCrc32[3][(w >> 32) & 0xFF] ^ kCrc32[2][(w >> 40) & 0xFF] ^
         kCrc32[1][(w >> 48) & 0xFF] ^ kCrc32[0][w >> 56];
}

uint32_t Sliced(uint32_t crc, const uint8_t* p, size_t n) {
  while (n >= 16) {
    const uint64_t a = Load64(p) ^ crc;
    const uint64_t b = Load64(p + 8);
    crc = kCrc32[15][a & 0xFF] ^ kCrc32[14][(a >> 8) & 0xFF] ^ kCrc32[13][(a >> 16) & 0xFF] ^
          kCrc32[12][(a >> 24) & 0xFF] ^ kCrc32[11][(a >> 32) & 0xFF] ^
          kCrc32[10][(a >> 40) & 0xFF] ^ kCrc32[9][(a >> 48) & 0xFF] ^ kCrc32[8][a >> 56] ^
          kCrc32[7][b & 0xFF] ^ kCrc32[6][(b >> 8) & 0xFF] ^ kCrc32[5][(b >> 16) & 0xFF] ^
          kCrc32[4][(b >> 24) & 0xFF] ^ kCrc32[3][(b >> 32) & 0xFF] ^ kCrc32[2][(b >> 40) & 0xFF] ^
          kCrc32[1][(b >> 48) & 0xFF] ^ kCrc32[0][b >> 56];
    p += 16;
    n -= 16;
  }
  while (n-- > 0) crc = (crc >> 8) ^ kCrc32[0][(crc ^ *p++) & 0xFF];
  return crc;
}

// Product of two polynomials modulo the CRC polynomial, in the reflected bit
// order of the register (bit 31 is x^0).
constexpr uint32_t MulModPoly(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
    if (a & m) product ^= b;
    b = (b & 1) ? (b >> 1) ^ kCrc32Poly : b >> 1;
  }
  return product;
}

// x^(2^k) modulo the polynomial, k = 0 .. 63.
constexpr std::array<uint32_t, 64> MakePowers() {
  std::array<uint32_t, 64> p{};
  p[0] = 1u << 30;  // x^1
  for (size_t k = 1; k < p.size(); ++k) p[k] = MulModPoly(p[k - 1], p[k - 1]);
  return p;
}

constexpr std::array<uint32_t, 64> kPowers = MakePowers();

// The register that crc becomes when n zero bytes follow: crc * x^(8n).
uint32_t ShiftZeros(uint32_t crc, uint64_t n) {
  for (size_t k = 3; n != 0; n >>= 1, ++k) {
    if (n & 1) crc = MulModPoly(kPowers[k], crc);
  }
  return crc;
}

// Large blocks run as three independent streams over three thirds, which
// keeps more table loads in flight; the registers are then joined, since the
// register over A then B is that of A shifted over |B| zero bytes, XOR that
// of B started from 0.
constexpr size_t kStreams = 3;
constexpr size_t kStreamMin = 16384;

uint32_t TableCrc32Update(uint32_t crc, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (n < kStreamMin) return Sliced(crc, p, n);
  const size_t third = n / kStreams & ~size_t{7};
  uint32_t c0 = crc;
  uint32_t c1 = 0;
  uint32_t c2 = 0;
  for (size_t i = 0; i < third; i += 8) {
    c0 = Step8(c0, Load64(p + i));
    c1 = Step8(c1, Load64(p + third + i));
    c2 = Step8(c2, Load64(p + 2 * third + i));
  }
  crc = ShiftZeros(ShiftZeros(c0, third) ^ c1, third) ^ c2;
  return Sliced(crc, p + kStreams * third, n - kStreams * third);
}

// --- The body and the benchmarks ------------------------------------------

constexpr uint32_t kBodySize = 50 * 1024 * 1024;

const TBuffer& Body() {
  static TBuffer* body = [] {
    auto* b = new TBuffer(kBodySize, 0);
    b->SetLength(kBodySize, false);
    std::mt19937 rng(1);
    for (uint32_t i = 0; i < kBodySize; ++i) b->Data()[i] = static_cast<uint8_t>(rng());
    // All three must give the same register, or the comparison means nothing.
    const uint32_t ours = b->Crc32();
    const uint32_t zlib = static_cast<uint32_t>(crc32(0, b->Data(), kBodySize));
    const uint32_t table = TableCrc32Update(0xFFFFFFFFu, b->Data(), kBodySize);
    if (ours != ~zlib || ours != table) {
      std::fprintf(stderr, "CRC-32 values differ\n");
      std::abort();
    }
    return b;
  }();
  return *body;
}

void BM_Crc32_TBuffer(benchmark::State& state) {
  const TBuffer& body = Body();
  for (auto _ : state) benchmark::DoNotOptimize(body.Crc32());
  state.SetBytesProcessed(int64_t{state.iterations()} * kBodySize);
}
BENCHMARK(BM_Crc32_TBuffer)->Unit(benchmark::kMillisecond);

void BM_Crc32_FormerTable(benchmark::State& state) {
  const TBuffer& body = Body();
  for (auto _ : state)
    benchmark::DoNotOptimize(TableCrc32Update(0xFFFFFFFFu, body.Data(), kBodySize));
  state.SetBytesProcessed(int64_t{state.iterations()} * kBodySize);
}
BENCHMARK(BM_Crc32_FormerTable)->Unit(benchmark::kMillisecond);

void BM_Crc32_Zlib(benchmark::State& state) {
  const TBuffer& body = Body();
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, body.Data(), kBodySize));
  state.SetBytesProcessed(int64_t{state.iterations()} * kBodySize);
}
BENCHMARK(BM_Crc32_Zlib)->Unit(benchmark::kMillisecond);

}  // namespace
