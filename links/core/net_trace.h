// Trace line kinds and the masking of secrets in trace texts.
//
// A trace line never carries a secret: passwords, PINs and log-in secrets
// are masked before a line reaches a ring, a trace handler or the monitor
// hook. Two rules apply to every line:
// - the link's own password (the PSW of its link-parameter record) is masked
//   wherever it occurs;
// - the value after a well-known secret keyword ("PASS ", "PASSWORD",
//   "PSW", "PWD", "PIN=", "AT+CPIN=", "AUTH ", "AUTHORIZATION:", "VLOG=", and
//   the form fields that layers above register, such as the web log-in
//   form's password field) is masked up to the end of its line (CR, LF) or
//   URL field ("&").
// A channel whose session reads a secret (a console at its password prompt)
// also has its received data masked (TCv::SetSecretInput): all of it, or all
// after the first line end when the line being read is followed by a secret
// (a log-in name and its password sent in one segment).
//
// A channel's traffic is traced chunk by chunk (each send and receive) with
// only its first 255 bytes kept. TTraceCarry carries the masking state from
// one chunk to the next, so that a keyword or a value cut by the chunk's end
// is still masked in the next one; only the kept head of a chunk is masked
// and written out (with a margin for a secret that starts in it), and only
// the chunk's last line is looked at for the carry. The end of a chunk that
// is the start of the link's own password is masked too (the rest may follow
// in the next chunk).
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

// Bytes of a traced chunk that are kept in its line.
inline constexpr size_t kTraceDataHead = 255;

// Adds a keyword whose value is a secret (a form field's name with its "=",
// ASCII, at most 31 characters; case is ignored). Layers above the links
// register theirs once at start; the same key twice is kept once.
void AddTraceSecretKey(std::string_view key);

// The text with the secrets of the two rules above masked.
std::string RedactTraceText(std::string_view text, std::string_view known_secret);

// "(L:" count ")" TAB and the first 255 data bytes as a trace text: sent data
// with every control character as "_", received data without its control
// characters; with secret set the data shows as the mask.
std::string TraceDataText(std::string_view data, uint32_t count, bool sent, bool secret);

// The masking state of one direction of a channel's traffic between chunks.
struct TTraceCarry {
  enum class TState : uint8_t { kText, kAfterKey, kInValue };
  // Room for the longest keyword (31 bytes) or known secret (the link
  // password, at most 15) less one byte: kept in place, so that a
  // connection's carry holds no heap block and a chunk's end makes no string.
  static constexpr size_t kTailMax = 31;
  TState State = TState::kText;
  // The end of the last chunk, where a keyword or the known secret may have
  // begun (only in state kText).
  std::string_view Tail() const { return {TailBytes, TailSize}; }
  // Keeps the last kTailMax bytes of the text.
  void SetTail(std::string_view text) {
    if (text.size() > kTailMax) text.remove_prefix(text.size() - kTailMax);
    text.copy(TailBytes, text.size());
    TailSize = static_cast<uint8_t>(text.size());
  }
  void Clear() {
    State = TState::kText;
    TailSize = 0;
  }

 private:
  uint8_t TailSize = 0;
  char TailBytes[kTailMax] = {};
};

// No byte of the chunk is secret input / all of it is.
inline constexpr size_t kTraceNoSecretInput = static_cast<size_t>(-1);

// The trace text of one chunk of a channel's traffic (as TraceDataText of
// the chunk with its secrets masked), the carry brought to the chunk's end.
// Data bytes from secret_from on are secret input and show masked.
std::string TraceChunkText(std::string_view data, bool sent, std::string_view known_secret,
                           size_t secret_from, TTraceCarry& carry);
// Brings the carry over a chunk that no line shows (nobody records): a
// recording that begins in the middle of a secret still masks its rest.
void TraceChunkPassed(std::string_view data, std::string_view known_secret, TTraceCarry& carry);
