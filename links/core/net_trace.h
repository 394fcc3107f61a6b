// Trace line kinds and the masking of secrets in trace texts.
//
// A trace line never carries a secret: passwords, PINs and log-in secrets
// are masked before a line reaches a ring, a trace handler or the monitor
// hook. Two rules apply to every line:
// - the link's own password (the PSW of its link-parameter record) is masked
//   wherever it occurs;
// - the value after a well-known secret keyword ("PASS ", "PASSWORD",
//   "PSW", "PWD", "PIN=", "AT+CPIN=", "AUTH ", "AUTHORIZATION:", "VLOG=") is
//   masked up to the end of its line (CR, LF) or URL field ("&").
// A channel whose session reads a secret (a console at its password prompt)
// also has its received data masked whole (TCv::SetSecretInput).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum : uint8_t {
  kTraceTx = 0,     // "<Tx" bytes sent
  kTraceRx = 1,     // "Rx>" bytes received
  kTraceError = 2,  // "ERR"
  kTraceEvent = 3,  // "---" opening, closing, state
};

// "<Tx", "Rx>", "ERR", "---"; any other kind reads "ERR".
std::string_view TraceKindText(uint8_t kind);

// What a masked secret is replaced with (its length is not shown).
inline constexpr std::string_view kTraceMask = "****";

// The text with the secrets of the two rules above masked.
std::string RedactTraceText(std::string_view text, std::string_view known_secret);

// "(L:" count ")" TAB and the first 255 data bytes as a trace text: sent data
// with every control character as "_", received data without its control
// characters; with secret set the data shows as the mask.
std::string TraceDataText(std::string_view data, uint32_t count, bool sent, bool secret);
