/*
 * Packs a time, a sequence, an account, flags and parts of a header into a fixed record, and
 * converts that record to and from a scrambled text. BirthFill lays out the fields, BirthScramble
 * adds a hash as check value and mixes the bytes, and BirthUnscramble undoes the mixing and
 * verifies the hash. Numbers are stored low byte first on every host. The field getters make sense
 * only on an unscrambled record.
 */
#include "services/codes/birth_record.h"

#include <algorithm>
#include <random>

#include "services/codes/id_code_constants.h"

namespace {

uint32_t Get16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }

uint32_t Get32(std::span<const uint8_t> data, size_t at) {
  if (at + 4 > data.size()) return 0;
  return Get16(&data[at]) | (Get16(&data[at + 2]) << 16);
}

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// Swaps the halves and XORs with the key: its own inverse but for the order,
// which Unscramble reverses.
void XorKey(TBirthRecord& record) {
  for (size_t i = 0; i < kBirthRecordSize; ++i)
    record[i] ^= static_cast<uint8_t>(kIdCodeConstants.scramble_key[i]);
}

void SwapHalves(TBirthRecord& record) {
  for (size_t i = 0; i < kBirthRecordSize / 2; ++i) std::swap(record[i], record[30 + i]);
}

// Takes the record by value, so zeroing the check field leaves the caller's copy alone. The hash
// thus comes out the same before and after the check is stored.
uint32_t CheckOf(TBirthRecord record) {
  Put32(&record[kBirthCheckOffset], 0);
  return SuperFastHash(record);
}

std::mt19937& Random() {
  static std::mt19937 random{std::random_device{}()};
  return random;
}

}  // namespace

// The length seeds the hash, so inputs differing only in trailing zeros start from different
// values. Whole 4-byte blocks come first, then the 1 to 3 bytes left over: 7 bytes make one block
// and a tail of 3.
uint32_t SuperFastHash(std::span<const uint8_t> data) {
  if (data.empty()) return 0;
  uint32_t hash = static_cast<uint32_t>(data.size());
  const uint8_t* p = data.data();
  for (size_t blocks = data.size() / 4; blocks > 0; --blocks, p += 4) {
    hash += Get16(p);
    const uint32_t tmp = (Get16(p + 2) << 11) ^ hash;
    hash = (hash << 16) ^ tmp;
    hash += hash >> 11;
  }
  switch (data.size() & 3) {
    case 3:
      hash += Get16(p);
      hash ^= hash << 16;
      hash ^= uint32_t{p[2]} << 18;
      hash += hash >> 11;
      break;
    case 2:
      hash += Get16(p);
      hash ^= hash << 11;
      hash += hash >> 17;
      break;
    case 1:
      hash += p[0];
      hash ^= hash << 10;
      hash += hash >> 1;
      break;
    default:
      break;
  }
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 4;
  hash += hash >> 17;
  hash ^= hash << 25;
  hash += hash >> 6;
  return hash;
}

void BirthClear(TBirthRecord& record) { record.fill(0); }

// A short header is padded with zeros and a long one cut, so the fixed offsets below always stay
// inside h.
void BirthFill(std::span<const uint8_t> header, uint32_t time, uint16_t sequence,
               uint32_t account, uint32_t flags, TBirthRecord& record) {
  BirthClear(record);
  std::array<uint8_t, kBirthHeaderSize> h{};
  std::copy_n(header.begin(), std::min(header.size(), h.size()), h.begin());
  Put32(&record[0], time);
  Put32(&record[4], Get32(h, 24));
  Put16(&record[8], sequence);
  Put16(&record[10], Get16(&h[2]));
  std::copy_n(h.begin() + 28, 20, record.begin() + 12);
  Put16(&record[32], Get16(&h[48]));
  Put32(&record[40], account);
  Put32(&record[44], flags);
}

TBirthText BirthScramble(TBirthRecord& record) {
  std::uniform_int_distribution<int> pick(0, 998);
  return BirthScramble(record, static_cast<uint16_t>(pick(Random())));
}

// Works in place: afterwards the record holds the scrambled bytes. The two bytes of r go to
// text[0] and text[11]; r = 998 (0x3E6) puts 3 and 230 there.
TBirthText BirthScramble(TBirthRecord& record, uint16_t r) {
  // The check must be stored before the mixing, since it covers the plain layout.
  Put32(&record[kBirthCheckOffset], CheckOf(record));
  SwapHalves(record);
  XorKey(record);
  TBirthText text{};
  text[0] = static_cast<uint8_t>(r >> 8);
  std::copy_n(record.begin(), 10, text.begin() + 1);
  text[11] = static_cast<uint8_t>(r);
  std::copy_n(record.begin() + 10, 50, text.begin() + 12);
  return text;
}

// Skips the two bytes of r, which carry no record data. A wrong length leaves the record
// untouched, but a failed check leaves the decoded bytes in it.
bool BirthUnscramble(TBirthRecord& record, std::span<const uint8_t> text) {
  if (text.size() != kBirthTextSize) return false;
  std::copy_n(text.begin() + 1, 10, record.begin());
  std::copy_n(text.begin() + 12, 50, record.begin() + 10);
  XorKey(record);
  SwapHalves(record);
  return BirthCheck(record) == CheckOf(record);
}

uint32_t BirthTime(const TBirthRecord& record) { return Get32(record, 0); }
uint16_t BirthSequence(const TBirthRecord& record) { return static_cast<uint16_t>(Get16(&record[8])); }
uint32_t BirthAccount(const TBirthRecord& record) { return Get32(record, 40); }
uint32_t BirthFlags(const TBirthRecord& record) { return Get32(record, 44); }
uint32_t BirthCheck(const TBirthRecord& record) { return Get32(record, kBirthCheckOffset); }
