// Operations on short texts: appending, fields and words, trimming, case,
// filtering, comparing, "^" message templates, line-protocol checks, web
// path <-> node path conversion and a heap sort with a compare callback.
//
// Texts are std::string holding Windows-1252 bytes, one byte per character.
// Most of the station's texts are short texts of at most 255 characters: no
// operation here fails on length, results are cut at 255 characters (or the
// smaller limit stated) and nothing is reported. Positions and fields count
// from 1; field 1 is the text before the first separator, so a text with k
// separators has k + 1 fields (an empty text has one, empty, field). Words
// are runs of characters above 32 separated by characters 32 or below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr size_t kShortTextMax = 255;
// The separator of settings made of several values.
inline constexpr char kFieldBar = '|';

// The first n bytes of the text (all of it when shorter).
std::string Cut(std::string_view text, size_t n);

// ---- Appending (the text stays within 255 characters) -------------------

void StrAppendChar(std::string& text, char c);
void StrAppend(std::string& text, std::string_view tail);
void StrAppendInt(std::string& text, int32_t value);
// A tab (9) and the integer's text or the text; the whole cut to max_len.
void StrAppendTabInt(std::string& text, int32_t value, size_t max_len);
void StrAppendTabText(std::string& text, std::string_view tail, size_t max_len);

// ---- Fields and words --------------------------------------------------

// Field n; empty when n is 0 or the text has fewer fields.
std::string StrField(std::string_view text, int n, char sep);
// Separators + 1 (1 for an empty text).
int StrFieldCount(std::string_view text, char sep);
// The text from the start of field n (2 or more) to the end, separators
// included; empty for n < 2 or when field n does not exist.
std::string StrFieldsFrom(std::string_view text, int n, char sep);
// The text cut just before the n-th occurrence of c; the whole text when
// n = 0 or c occurs fewer times.
std::string StrBeforeNthChar(std::string_view text, int n, char c);
// The part before the first c (the whole text when there is none).
std::string StrBeforeChar(std::string_view text, char c);
// The part after the first c (empty when there is none).
std::string StrAfterChar(std::string_view text, char c);
// The text with field n replaced by value, missing fields added empty
// ("a|b", 4 -> "a|b||X"; "", 3 -> "||X"); n = 0 leaves the text unchanged.
std::string StrSetField(std::string_view text, int n, char sep, std::string_view value);
// Field n of a "|" text read with TextToIntLoose, clamped to [min, max]
// unless both are 0.
int32_t StrFieldToInt(std::string_view text, int n, int32_t min, int32_t max);
// Field n of a "|" text read with TextToBoolLoose.
bool StrFieldToBool(std::string_view text, int n);
// Field n of a "|" text cut to len characters.
std::string StrFieldLeft(std::string_view text, int n, int len);
// Word n (from 1); empty when there are fewer words.
std::string StrWord(std::string_view text, int n);

// ---- Trimming, case and width ------------------------------------------

// Only the blank (32) is trimmed.
std::string StrTrimLeft(std::string_view text);
std::string StrTrimRight(std::string_view text);
std::string StrTrim(std::string_view text);
// Leading blanks removed, each run of blanks reduced to one, a final blank
// removed.
std::string StrCollapseBlanks(std::string_view text);
// ASCII letters changed, other characters unchanged.
std::string StrUpper(std::string_view text);
std::string StrLower(std::string_view text);
char CharUpper(char c);
char CharLower(char c);
std::string StrLeft(std::string_view text, int n);
// Longer than n: its first n - 3 characters and "...".
std::string StrEllipsis(std::string_view text, int n);
// Exactly n characters: cut or filled with blanks on the right.
std::string StrPadRight(std::string_view text, int n);
// Shorter texts filled on the left with fill, longer ones cut to n.
std::string StrPadLeft(std::string_view text, int n, char fill);
// n copies of c (n cut to 255).
std::string StrOfChar(int n, char c);
// Without its first character when that is c.
std::string StrDropFirstChar(std::string_view text, char c);

// ---- Filtering and replacing -------------------------------------------

std::string StrRemoveChar(std::string_view text, char c);
std::string StrStripChar(std::string_view text, char c);
std::string StrReplaceChar(std::string_view text, char from, char to);
// Each character below 32 replaced by c.
std::string StrReplaceCtrlChars(std::string_view text, char c);
std::string StrRemoveCtrlChars(std::string_view text);
// Only 0-9, A-Z and a-z kept.
std::string StrAlnumOnly(std::string_view text);
// Only "+", "-", the digits and "," kept.
std::string StrKeepNumberChars(std::string_view text);
// The insert placed before every c; unchanged when c does not occur or the
// result would pass 254 characters.
std::string StrInsertBeforeChar(std::string_view text, std::string_view insert, char c);
// Characters equal to one of a, b and c.
int CountCharsOf3(std::string_view text, char a, char b, char c);

// ---- Comparing and testing ---------------------------------------------

// Same length and equal characters, ASCII letters without case.
bool StrSameText(std::string_view a, std::string_view b);
// The same, the shorter text counting as filled with blanks.
bool StrSameTextPadded(std::string_view a, std::string_view b);
// Compare code by byte values; a prefix is smaller than the longer text.
int CompareTextExact(std::string_view a, std::string_view b);
// Compare code in dictionary order without case: letters of Windows-1252
// (accented ones with their base letter) after digits after other signs;
// texts equal but for accents are ordered by the accents.
int CompareTextLocale(std::string_view a, std::string_view b);
// True when what occurs in where, ASCII letters without case.
bool StrContainsText(std::string_view what, std::string_view where);
bool ContainsLetter(std::string_view text);
// Not empty and only decimal (or hexadecimal) digits.
bool IsDigitText(std::string_view text);
bool IsHexText(std::string_view text);

// Windows-1252 letter case and base letters, from our own table (never the
// C locale): CharLower1252('É') is 'é', CharBase1252('é') is 'e'. Other
// characters are returned unchanged.
char CharLower1252(char c);
char CharUpper1252(char c);
char CharBase1252(char c);

// ---- Templates and quoting ---------------------------------------------

using TCaretArgs = std::array<std::string, 9>;
void ClearCaretArgs(TCaretArgs& args);
// "^1".."^9" insert an argument, "^L"/"^R"/"^T" (any case) LF, CR and tab;
// "^" before anything else stays with that character; a final "^" is
// dropped. The result stops at 255 characters.
std::string ExpandCaretText(std::string_view tmpl, const TCaretArgs& args);
// Trimmed, every "'" doubled, cut to 251 characters, between "'".
std::string QuoteText(std::string_view text);
inline std::string IfText(bool flag, std::string_view if_true, std::string_view if_false) {
  return std::string(flag ? if_true : if_false);
}

// ---- Line-protocol checks ----------------------------------------------

// CRC-16/ARC (reflected 0xA001), start 0xFFFF, or 0 with start_zero.
uint16_t Crc16Text(std::string_view text, bool start_zero);
// Appends the CRC low byte first; false (text unchanged) when the two bytes
// do not fit in 255 characters.
bool AppendCrc16Text(std::string& text, bool start_zero);
// True when the CRC over the text with its two CRC bytes is 0.
bool CheckCrc16Text(std::string_view text, bool start_zero);
// Appends the block check character, CR and, with lf, LF; unchanged when the
// text is empty or already 255 characters long.
void AppendBlockCheck(std::string& text, bool lf);
// STX, the text with 2, 3 and 16 written as 16 and the character + 128, ETX.
std::string FrameStxEtx(std::string_view text);
// Bit 7 toggled on each byte with an odd number of set bits.
void StrSetEvenParity(std::string& text);

// ---- Memory and character arrays ---------------------------------------

// Up to 255 bytes; empty for no memory or len <= 0.
std::string MemToText(const void* data, int len);
// Zero-terminated copy of at most 255 characters, cut to fit dst (which
// gets its terminator whenever it has room for one).
void StrToPChar(std::string_view text, std::span<char> dst);
std::string PCharToStr(const char* text);
// True when the first n (>= 1) bytes are equal.
bool MemEqual(const void* a, const void* b, int n);
void ZeroMem(void* data, int n);

// ---- Paths -------------------------------------------------------------

// A web address or path as a node path: "/WEB/Pages/a.html", alone or with
// scheme, host and query, gives ":WEB.Pages.a~html"; at most 127 characters.
std::string UrlToNodPath(std::string_view url);
// "." and ":" become "/", "~" becomes "."; at most 127 characters.
std::string NodPathToUrl(std::string_view path);
// "." becomes "~", then the node-name cleaning; at most 19 characters.
std::string NodNameFromFileName(std::string_view file_name);

// ---- Sorting -----------------------------------------------------------

// Compares the elements at two absolute indices; answers a compare code.
using THeapCompare = int (*)(int a, int b, intptr_t user);
// Sorts the elements first .. first + count - 1 of the array at base
// (element i at base + i * elem_size), ascending or descending by the
// callback. Elements are moved whole through swap_buf (one element). Not
// stable.
void HeapSort(THeapCompare compare, void* base, void* swap_buf, size_t elem_size, int first,
              int count, intptr_t user, bool descending);
