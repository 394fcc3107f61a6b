// Trace texts of PPP frames (the network's trace ring).
//
// Secrets never reach them: a PAP request shows its password as "****"
// and a CHAP response its value as "****" (the value is the MD5 of the
// password and the challenge, which would let a reader of the trace try
// passwords offline).
#pragma once

#include <cstdint>
#include <span>
#include <string>

// The text of a frame that starts with address, control and a two-byte
// protocol (the packet follows at byte 4).
std::string PppFrameText(std::span<const uint8_t> frame);
// The text of an IP datagram carried by PPP.
std::string PppIpText(std::span<const uint8_t> datagram);
// Hex pairs of at most 60 bytes, upper case.
std::string PppHexDump(std::span<const uint8_t> bytes);
