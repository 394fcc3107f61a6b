// Port forwarding of the station's own stack: up to 10 rules that pass TCP
// and UDP datagrams reaching one of the station's ports on to a host behind
// another interface, and the 100 translations that carry the answers back.
// Translation k (1..100) uses the station's port 65434 + k.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct TNatRule {
  uint16_t InputPort = 0;  // 0: free (the rules end at the first free one)
  uint32_t ServerAddress = 0;
  uint16_t ServerPort = 0;
  bool Valid = false;  // server address and port both set
  uint8_t Protocol = 0;  // 0 TCP and UDP, 1 TCP, 2 UDP
};

struct TNatEntry {
  uint32_t ClientAddress = 0;
  uint16_t ClientPort = 0;
  uint32_t RequestedAddress = 0;
  uint16_t RequestedPort = 0;
  uint32_t ServerAddress = 0;
  uint16_t ServerPort = 0;
  uint8_t Protocol = 0;  // 1 TCP, 2 UDP
  int32_t Expiry = 0;    // uptime seconds
};

// The addresses of one datagram, rewritten by a translation.
struct TNatRecord {
  uint32_t Source = 0;
  uint16_t SourcePort = 0;
  uint32_t Dest = 0;
  uint16_t DestPort = 0;
};

class TNatTable {
 public:
  static constexpr size_t kRules = 10;
  static constexpr size_t kEntries = 100;
  static constexpr uint16_t kFirstPort = 65435;
  static constexpr int32_t kIdleSecs = 30;

  // Used rules first, in order; Valid made again from the server fields.
  void Compact();
  // One line per used rule: "port|a.b.c.d|port|True|protocol|" + CR.
  std::string RulesText() const;
  // Rules from such a text (at most 10 lines; a port 0 ends the reading).
  void ReadRulesText(std::string_view text);
  // True when forwarding takes the datagram (then never delivered to the
  // station's own sockets); forward tells whether the rewritten record goes
  // on. Protocol 1 TCP, 2 UDP.
  bool Translate(TNatRecord& record, bool& forward, uint8_t protocol, int32_t uptime);
  size_t UsedRules() const;

  std::array<TNatRule, kRules> Rules{};
  std::array<TNatEntry, kEntries> Entries{};
};
