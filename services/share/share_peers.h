// The peer table of a share domain and its station list text.
//
// A domain keeps up to ten peer stations (entries 1..10). Entry i owns bit
// i - 1 of the domain's peer set and of the keys' change bits, so a key's
// change bit tells which peers still have to receive it.
//
// Station list text: one line per entry that has an address, in table
// order, then one line for this station; each line is "a.b.c.d:port", TAB,
// name, TAB, software text, TAB, "1" or "0" (reference), TAB, CR. Reading
// is bounded: lines of at most 255 characters, ten entries, a last line
// without CR ignored.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

inline constexpr int kBSPeerCount = 10;
inline constexpr size_t kBSNameMax = 63;
inline constexpr int32_t kBSCounterMax = 2000000000;
inline constexpr uint16_t kBSDefaultPort = 80;

// Peer states (state and requested state).
enum : uint8_t {
  kBSPeerNone = 0,
  kBSPeerIdle = 1,
  kBSPeerToSend = 2,
  kBSPeerSending = 3,
  kBSPeerSent = 4,
  kBSPeerFailed = 5,
};

// Reception status.
enum : uint8_t {
  kBSReceptionNone = 0,
  kBSReceptionCalling = 1,
  kBSReceptionMissing = 2,
};

struct TBSPeer {
  uint32_t Address = 0;  // IPv4, first octet in the high byte; 0: empty
  uint16_t Port = 0;
  std::string Name;      // 63
  std::string Software;  // 63
  bool Reference = false;
  // From here to FailureReported: the statistics a new list keeps for an
  // address it still names.
  uint32_t LastSuccess = 0;
  uint32_t LastFailure = 0;
  int32_t Successes = 0;
  int32_t Failures = 0;
  uint8_t AnswerStatus = 0;
  bool Failed = false;
  uint32_t LastCall = 0;
  int32_t Calls = 0;
  uint32_t PromisedCall = 0;
  uint8_t State = kBSPeerNone;
  uint8_t Requested = kBSPeerNone;
  uint8_t Attempts = 0;
  uint8_t Reception = kBSReceptionNone;
  bool MissingReported = false;
  bool FailureReported = false;
  // The newest birth (time, counter) a call of this peer carried: a call
  // that is not newer is a replay and is refused.
  uint32_t LastBirthTime = 0;
  uint16_t LastBirthCounter = 0;

  bool HasAddress() const { return Address != 0; }
  // Keeps the statistics and supervision fields of old.
  void TakeStatisticsOf(const TBSPeer& old);
};

// Counters stop at kBSCounterMax.
void BSCount(int32_t& counter);

// "a.b.c.d:port".
std::string BSAddressText(uint32_t address, uint16_t port);
// Reads "a.b.c.d[:port]": false for anything else (four numbers 0..255,
// a port 1..65535); a missing port is 80. An empty text gives address 0.
bool BSParseAddress(std::string_view text, uint32_t& address, uint16_t& port);

using TBSPeerArray = std::array<TBSPeer, kBSPeerCount>;

// Bit of entry index (1..10) in the peer and change-bit sets.
inline uint16_t BSPeerBit(int index) { return uint16_t(1u << (index - 1)); }

// One line of the station list.
std::string BSStationLine(uint32_t address, uint16_t port, std::string_view name,
                          std::string_view software, bool reference);
// The lines of the entries that have an address, then own_line.
std::string BSWriteStationList(const TBSPeerArray& peers, std::string_view own_line);

// Reads a station list into out (cleared first); lines naming address 0 or
// one for which is_own answers true are skipped. Each entry read is asked
// for state 1. Answers the number of entries read (0..10).
int BSReadStationList(std::string_view text,
                      const std::function<bool(uint32_t, uint16_t)>& is_own, TBSPeerArray& out);
