// Conversions of short texts between the station's Windows-1252 and the forms
// the outside world needs: UTF-8, JSON string content, URL escapes, hex text,
// Base64 / XXencode / uuencode groups, the GSM 03.38 default alphabet with
// its 7-bit packing, and texts without accents.
//
// Inputs and outputs are short texts (std::string of bytes, at most 255):
// every operation ends its output early where it would pass its limit, never
// in the middle of a character or an escape. No operation fails: bytes that
// cannot be decoded and characters without a counterpart become blanks, "_"
// or GSM code 95 as stated per operation.
//
// The same codings on whole TBuffer objects are TBuffer operations
// (buffer.h); they share the group coders Encode3 and Decode4 below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// ---- Windows-1252 and UTF-8 ----------------------------------------------

// Unicode code point of a Windows-1252 byte; the five undefined positions
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their value (U+0081 ...), so every
// byte comes back from UTF-8 unchanged.
uint32_t Cp1252ToUnicode(uint8_t c);
// The Windows-1252 byte of a code point; false when it has none.
bool UnicodeToCp1252(uint32_t code_point, uint8_t& out);

// One to three UTF-8 bytes a character; a character whose whole form no
// longer fits in 255 bytes ends the text.
std::string StrAnsiToUtf8(std::string_view text);
// Undecodable sequences (and code points with no Windows-1252 character,
// such as a four-byte emoji) give one blank each.
std::string StrUtf8ToAnsi(std::string_view text);

// ---- JSON ----------------------------------------------------------------

// Content of a JSON string in UTF-8: tab "\t", LF "\n", CR LF and a lone CR
// one "\n", quote and backslash escaped, every other control character
// "\u00XX", all else as UTF-8.
std::string StrEscapeJson(std::string_view text);
// Content of a JSON string in pure ASCII: "\b" "\t" "\n" "\f" "\r", a
// backslash before quote, "/" and backslash, "\u00XX" for every other byte
// below 32 and every byte from 128 up (the Windows-1252 value).
std::string StrEscapeJsonFull(std::string_view text);
// UTF-8 JSON string content back to Windows-1252: every JSON escape is
// decoded ("\uXXXX" and surrogate pairs through the Windows-1252 table, a
// blank for characters it lacks); a backslash before any other character,
// or at the end, is kept as it is.
std::string StrUnescapeJson(std::string_view text);

// ---- URL and hash ----------------------------------------------------------

// Every byte except A-Z, a-z, 0-9, "-", "." and "_" as "%" and two
// upper-case hex digits; nothing more once the output passes 252 bytes.
std::string StrEscapeUrl(std::string_view text);
// Every "#" as "%23"; the text unchanged when the result would pass 254.
std::string StrEscapeHash(std::string_view text);

// ---- Accents ---------------------------------------------------------------

// Each character from 128 up becomes its base letter (accented Latin letters,
// Š Ž Ÿ) or a blank (every other one, æ ø ß and all signs included).
std::string StrRemoveAccents(std::string_view text);

// ---- Hex text --------------------------------------------------------------

// Two upper-case hex digits a byte, with bar_between a "|" between bytes;
// no further byte once the text holds more than 252 characters.
std::string BytesToHexText(std::string_view bytes, bool bar_between);
// Pairs of digits from the first character on (HexPairToByte; other
// characters count as 0); a single last digit is ignored, and a text of
// one character gives the single byte 0.
std::string HexTextToBytes(std::string_view text);
// Hex text of the bytes; empty unless 1 <= size <= 127.
std::string BytesToHexTextN(std::span<const uint8_t> bytes);
// Fills every byte of out from the pairs of digits; 0 where the text ends.
void HexTextToBytesN(std::span<uint8_t> out, std::string_view text);

// ---- Group coders ----------------------------------------------------------

enum TGroupCoding : uint8_t {
  kCodingUu = 0,      // value + 32, the grave accent for 0
  kCodingXx = 1,      // "+-0123456789A..Za..z"
  kCodingBase64 = 2,  // "A..Za..z0..9+/"
};

// Four characters from up to three bytes (count 0..3); missing bytes read as
// 0 (Encode3) or as blanks (Encode3Blank). Kinds outside 0..2 code as uu.
void Encode3(const uint8_t* bytes, int count, TGroupCoding kind, char out[4]);
void Encode3Blank(const uint8_t* bytes, int count, TGroupCoding kind, char out[4]);
// Three bytes from up to four characters (count 0..4); missing characters
// read as code 0 (Decode4) or as blanks (Decode4Blank). Answers 3 minus the
// characters outside the alphabet (uu has none), never below 0.
int Decode4(const char* chars, int count, TGroupCoding kind, uint8_t out[3]);
int Decode4Blank(const char* chars, int count, TGroupCoding kind, uint8_t out[3]);

// Standard Base64 with "=" padding of at most the first 189 bytes (252
// characters, the most a short text holds in whole groups).
std::string Base64Text(std::string_view bytes);
// Groups of four through Decode4, each adding its count of valid bytes.
std::string Base64TextDecode(std::string_view text);
// Base64 without padding, the last group made with Encode3Blank; at most
// the first 189 bytes.
std::string Base64BlankFill(std::string_view bytes);

// ---- GSM 03.38 default alphabet --------------------------------------------

// One GSM code a byte (escape pairs 27, x for FF, [ \ ] ^ { | } ~ and the
// euro sign); characters it lacks become 95, controls other than LF, CR and
// FF a blank, the grave accent an apostrophe.
std::string AnsiToGsm7(std::string_view text);
// Codes (low 7 bits) back to Windows-1252; Greek capitals give "_"; 27 with
// an unknown second code, or last, stays 27.
std::string Gsm7ToAnsi(std::string_view codes);
// Packed octets to septets (one code a byte); a full last group of seven
// octets gives eight septets.
std::string Gsm7Unpack(std::string_view octets);
// Septets to packed octets: eight septets give seven octets, a last group of
// k septets gives k octets.
std::string Gsm7Pack(std::string_view septets);
