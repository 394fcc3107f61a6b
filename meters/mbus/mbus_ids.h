// Meter identities as the operator sees and types them: manufacturer codes
// (three FLAG letters in 16 bits, EN 13757-3), medium codes, the 8-digit BCD
// identifier, and the radio meter address a site keeps as a double, in its
// numeric form or, for one family of radio meters, its letter form.
//
// Letter form (48 bits, byte 0 the version, byte 1 the medium, bytes 2-5 the
// identifier, low byte first). As text: bits 0-26 an up to 8-digit number,
// bits 43-29 three letters of 5 bits (the first in 43-39), bits 44-47 zero;
// "A12BC345678" is the letters A, B, C around the number 12345678.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr uint16_t kMBusLetterFormManufacturer = 0x4C30;
inline constexpr uint8_t kMBusLetterFormMinVersion = 149;
inline constexpr uint32_t kMBusUnknownTextId = 5555;

// Three letters from bits 14-10, 9-5 and 4-0 ('A' = 1); a code that is no
// letter gives the character 64 + code all the same.
std::string MBusManufacturerLetters(uint16_t code);
// Back from three letters (case ignored); 0 for a text that is not three
// letters A-Z.
uint16_t MBusManufacturerCode(std::string_view letters);
// The known makers by name, "Unknown" for 0, else the letters.
std::string MBusManufacturerName(uint16_t code);
// The medium's name; a code above 0x18 as its decimal number.
std::string MBusMediumName(uint8_t medium);

// Whether a radio meter's address has the letter form.
bool MBusIsLetterForm(uint8_t radio_version, uint16_t manufacturer);

std::string MBusLetterIdentToText(uint64_t value);
double MBusLetterTextToIdent(std::string_view text);
// The site's address as text: letter form, or 8 zero-padded digits.
std::string MBusIdentToText(double value, bool letter_form);
double MBusTextToIdent(std::string_view text, bool letter_form);

// The 32-bit BCD identifier of a radio meter from the site's address.
uint32_t MBusRadioMeterIdent(double address, bool letter_form);
// The numeric form of an identifier: its 8 hexadecimal digits read as a
// decimal number (12345678 for 0x12345678).
double MBusIdentToNumeric(uint32_t ident);
// An identifier typed as up to 8 hexadecimal digits; other characters are
// skipped, and only the first 8 characters count.
uint32_t MBusHexTextToIdent(std::string_view text);
