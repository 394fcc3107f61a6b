// The station's shared one-byte result codes: statuses of ports, links,
// files and queued actions. ComStatusText (kernel/lib/id_texts.h) names them.
//
// A scoped type, so that a tick, event or state number cannot be handed
// where a result belongs; the k-names are brought into the enclosing scope
// (using enum) and read as before. The numbers are stored and sent: the
// table below pins them. Convert only at such an edge, with ComCode and
// ComResultOf.
#pragma once

#include <cstdint>

enum class TComResult : uint8_t {
  kComOk = 0,
  kComNo = 1,    // nothing there
  kComWait = 2,  // not now: no room, or refused for the moment
  kComEnd = 3,
  kComDisabled = 4,
  kComBusy = 5,  // not available (port missing or in use)
  kComFull = 6,
  kComErrorUnknown = 7,
  kComErrorParam = 8,
  kComNoConnexion = 9,
  kComErrorMedia = 10,
  kComErrorMemory = 11,  // no memory, nothing to work on, or not open
  kComRefused = 12,
  kComTimeOut = 13,
  kComNoDialTone = 14,
  kComEndTenta = 15,
  kComNoDll = 16,
  kComAbort = 17,
  kComTooBig = 18,
  kComPinError = 19,
  kComCrcError = 20,
  kComNoModem = 21,
  kComSimError = 22,
  kComDnsError = 23,
  kComPinRequested = 24,
  kComNoCertificate = 25,
};
using enum TComResult;

// The byte that is stored, sent or shown for a result.
constexpr uint8_t ComCode(TComResult result) {
  return static_cast<uint8_t>(result);
}
// A result read back from a stored or received byte (any byte: a number
// outside the table still round-trips, and ComStatusText shows it as such).
constexpr TComResult ComResultOf(uint8_t code) {
  return static_cast<TComResult>(code);
}

namespace result_codes_detail {
struct TPinnedCode {
  TComResult Result;
  uint8_t Code;
};
inline constexpr TPinnedCode kPinned[] = {
    {kComOk, 0},
    {kComNo, 1},
    {kComWait, 2},
    {kComEnd, 3},
    {kComDisabled, 4},
    {kComBusy, 5},
    {kComFull, 6},
    {kComErrorUnknown, 7},
    {kComErrorParam, 8},
    {kComNoConnexion, 9},
    {kComErrorMedia, 10},
    {kComErrorMemory, 11},
    {kComRefused, 12},
    {kComTimeOut, 13},
    {kComNoDialTone, 14},
    {kComEndTenta, 15},
    {kComNoDll, 16},
    {kComAbort, 17},
    {kComTooBig, 18},
    {kComPinError, 19},
    {kComCrcError, 20},
    {kComNoModem, 21},
    {kComSimError, 22},
    {kComDnsError, 23},
    {kComPinRequested, 24},
    {kComNoCertificate, 25},
};
constexpr bool PinnedCodesHold() {
  uint8_t expected = 0;
  for (const TPinnedCode& p : kPinned) {
    if (p.Code != expected++ || ComCode(p.Result) != p.Code || ComResultOf(p.Code) != p.Result) {
      return false;
    }
  }
  return expected == 26;
}
}  // namespace result_codes_detail

// Every enumerator keeps its stored number, and the table has no gap.
static_assert(result_codes_detail::PinnedCodesHold(), "a result code changed its number");
static_assert(sizeof(TComResult) == 1);
