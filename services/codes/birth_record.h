// The birth-parameter record: the 60 bytes a station sends, scrambled, when
// it introduces itself to a server (time, hardware identity, account),
// protected by a SuperFastHash check value.
//
// Layout (little-endian): 0 time (UTC seconds since 2000), 4 hardware
// header word at 24, 8 sequence number, 10 header word (16 bits) at 2,
// 12 header bytes 28..47, 32 header word (16 bits) at 48, 34 zero,
// 36 check value, 40 account number, 44 flag word, 48..59 zero.
//
// The birth text (62 bytes): byte 0 the high byte of a random R (0..998),
// bytes 1-10 the scrambled bytes 0-9, byte 11 the low byte of R, bytes
// 12-61 the scrambled bytes 10-59. Scrambling exchanges the record's halves
// and XORs every byte with the key character of its position.
#pragma once

#include <array>
#include <cstdint>
#include <span>

inline constexpr size_t kBirthRecordSize = 60;
inline constexpr size_t kBirthTextSize = 62;
inline constexpr size_t kBirthHeaderSize = 52;  // the station's hardware header
inline constexpr size_t kBirthCheckOffset = 36;

using TBirthRecord = std::array<uint8_t, kBirthRecordSize>;
using TBirthText = std::array<uint8_t, kBirthTextSize>;

// The published SuperFastHash (seed = length, 16-bit little-endian reads,
// the usual final avalanche) with the trailing odd bytes read unsigned; 0
// for no bytes.
uint32_t SuperFastHash(std::span<const uint8_t> data);

void BirthClear(TBirthRecord& record);
// Clears the record and fills it from the header (52 bytes; a shorter one
// gives zeros for what it lacks) and the caller's values; the check stays 0.
void BirthFill(std::span<const uint8_t> header, uint32_t time, uint16_t sequence,
               uint32_t account, uint32_t flags, TBirthRecord& record);
// Stores the check value in the record, scrambles it in place and makes the
// birth text with a random R of 0..998.
TBirthText BirthScramble(TBirthRecord& record);
// The same with a given R (0..998).
TBirthText BirthScramble(TBirthRecord& record, uint16_t r);
// Rebuilds the record from a birth text; true when the text has 62 bytes and
// its check value is right. A text of another length leaves the record as it
// was.
bool BirthUnscramble(TBirthRecord& record, std::span<const uint8_t> text);

// Fields of a record.
uint32_t BirthTime(const TBirthRecord& record);
uint16_t BirthSequence(const TBirthRecord& record);
uint32_t BirthAccount(const TBirthRecord& record);
uint32_t BirthFlags(const TBirthRecord& record);
uint32_t BirthCheck(const TBirthRecord& record);
