// Identity codes: a record table (VCI) or a project account (VAC) named by a
// three-letter prefix and twelve characters that carry a 32-bit number and
// the 28-bit check value of the code's kind, spread by a fixed permutation
// (id_code_constants.h). "VAC############" stands for 0 and
// "VCI************" for -1 (all record tables).
//
// Reading never fails loudly: a text too short, of another prefix, with a
// character outside the alphabet or a wrong check reads as 0, the same as
// the code of 0; callers take 0 as "no code".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kIdCodeLength = 12;
inline constexpr size_t kIdCodeTextLength = 15;

// The twelve characters of a number with the low 28 bits of check.
std::string IdCodeEncode(uint32_t number, uint32_t check);
// The number of twelve code characters; 0 unless the text has exactly 12
// characters of the alphabet and carries the low 28 bits of check.
uint32_t IdCodeDecode(std::string_view text, uint32_t check);

// The prefix (at most 7 characters) and the code of the number: twelve "#"
// for 0, twelve "*" for -1; at most 15 characters.
std::string IdCodeText(std::string_view prefix, int32_t number, uint32_t check);

std::string IntToVciCode(int32_t number);
// 0 for 14 characters or fewer; -1 for "VCI************" (any case); the
// number of a "VCI" code (prefix in any case); else 0. Characters after the
// fifteenth are ignored.
int32_t VciCodeToInt(std::string_view text);
// -1 has no special form here: it is encoded like any number.
std::string IntToVacCode(int32_t number);
int32_t VacCodeToInt(std::string_view text);
