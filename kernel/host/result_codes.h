// The station's shared one-byte result codes: statuses of ports, links,
// files and queued actions. ComStatusText (kernel/lib/id_texts.h) names them.
#pragma once

#include <cstdint>

enum : uint8_t {
  kComOk = 0,
  kComNo = 1,            // nothing there
  kComWait = 2,          // not now: no room, or refused for the moment
  kComEnd = 3,
  kComDisabled = 4,
  kComBusy = 5,          // not available (port missing or in use)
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
