// The enciphered part of a SIA DC-09 frame. With encryption, everything
// after the "[" of the data block (the data, "]" and the time stamp) is
// sent as upper-case hexadecimal of
//   AES-CBC(key, IV of zeros, pad + "|" + data)
// where the pad is random characters (never "|", "[" or "]") that bring the
// length to a multiple of 16 bytes. The key is 128, 192 or 256 bits, given
// as 32, 48 or 64 hexadecimal digits. The receiver's replies to such a
// frame are enciphered the same way ("*ACK" and its data).
#pragma once

#include <string>
#include <string_view>

// The key bytes of a hexadecimal key text (blanks ignored); false for any
// other length or a character that is not a hexadecimal digit.
bool SiaKeyFromHex(std::string_view hex, std::string& key);
// The hexadecimal text of the enciphered data (pad drawn from the
// cryptographic random source); empty when the key is not 16, 24 or 32
// bytes or the random source fails.
std::string SiaEncipher(std::string_view key, std::string_view data);
// The data of an enciphered hexadecimal text (the pad and its "|"
// removed); false for a wrong length, a non-hexadecimal character, a wrong
// key (no "|" after the pad) or a key of another size.
bool SiaDecipher(std::string_view key, std::string_view hex, std::string& data);
