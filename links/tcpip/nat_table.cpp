/*
 * Keeps the port-forwarding rules and rewrites the addresses of datagrams in both directions.
 * Rules are read from text and packed by Compact, because the other methods stop at the first rule
 * with input port 0. Translate first treats a datagram to a translation port as an answer and
 * restores the client's view of the addresses. Otherwise it looks for a rule and takes or renews a
 * translation, whose index gives the outgoing port.
 */
#include "links/tcpip/nat_table.h"

#include <algorithm>

#include "kernel/lib/link_params.h"
#include "kernel/lib/text_ops.h"

namespace {

// Reads leading digits only, so "80x" gives 80 and an empty field gives 0. The cap inside the loop
// turns "70000" into 65535 and keeps longer digit strings from overflowing.
uint16_t PortField(std::string_view line, int n) {
  const std::string field = StrField(line, n, '|');
  int64_t v = 0;
  for (char c : field) {
    if (c < '0' || c > '9') break;
    v = std::min<int64_t>(v * 10 + (c - '0'), 65535);
  }
  return uint16_t(v);
}

}  // namespace

void TNatTable::Compact() {
  std::array<TNatRule, kRules> used{};
  size_t n = 0;
  for (TNatRule r : Rules) {
    if (r.InputPort == 0) continue;
    r.Valid = r.ServerAddress != 0 && r.ServerPort != 0;
    used[n++] = r;
  }
  Rules = used;
}

size_t TNatTable::UsedRules() const {
  size_t n = 0;
  while (n < kRules && Rules[n].InputPort != 0) ++n;
  return n;
}

std::string TNatTable::RulesText() const {
  std::string text;
  for (const TNatRule& r : Rules) {
    if (r.InputPort == 0) break;
    text += std::to_string(r.InputPort) + "|" + IPToText(r.ServerAddress) + "|" +
            std::to_string(r.ServerPort) + "|" + (r.Valid ? "True" : "False") + "|" +
            std::to_string(r.Protocol) + "|\r";
  }
  return text;
}

void TNatTable::ReadRulesText(std::string_view text) {
  Rules = {};
  size_t at = 0;
  for (size_t i = 0; i < kRules && at < text.size(); ++i) {
    size_t end = text.find('\r', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, std::min<size_t>(end - at, 255));
    at = end + 1;
    TNatRule r;
    r.InputPort = PortField(line, 1);
    if (r.InputPort == 0) break;
    r.ServerAddress = TextToIP(StrField(line, 2, '|'));
    r.ServerPort = PortField(line, 3);
    // Compact below derives Valid again from address and port, so this field has no lasting
    // effect.
    r.Valid = StrFieldToBool(line, 4);
    r.Protocol = uint8_t(std::min<uint16_t>(PortField(line, 5), 2));
    Rules[i] = r;
  }
  Compact();
}

bool TNatTable::Translate(TNatRecord& record, bool& forward, uint8_t protocol, int32_t uptime) {
  forward = false;
  if (record.DestPort >= kFirstPort && record.DestPort < kFirstPort + kEntries) {
    TNatEntry& e = Entries[record.DestPort - kFirstPort];
    // An answer passes only before expiry and from the server and protocol the translation was
    // made for. Otherwise the datagram is still taken, with forward false, since these ports
    // belong to the translations.
    if (uptime < e.Expiry && record.Source == e.ServerAddress &&
        record.SourcePort == e.ServerPort && protocol == e.Protocol) {
      record = {e.RequestedAddress, e.RequestedPort, e.ClientAddress, e.ClientPort};
      forward = true;
    }
    return true;
  }
  for (const TNatRule& rule : Rules) {
    if (rule.InputPort == 0) break;
    if (!rule.Valid || rule.InputPort != record.DestPort) continue;
    if (rule.Protocol != 0 && rule.Protocol != protocol) continue;
    int found = -1;
    int free = -1;
    for (size_t k = 0; k < kEntries; ++k) {
      const TNatEntry& e = Entries[k];
      if (e.ClientAddress == record.Source && e.ClientPort == record.SourcePort &&
          e.RequestedAddress == record.Dest && e.RequestedPort == record.DestPort &&
          e.Protocol == protocol) {
        found = int(k);
        break;
      }
      // Remembers the first lapsed entry while the search for an existing translation goes on;
      // with neither, the datagram is taken but not forwarded.
      if (free < 0 && e.Expiry < uptime) free = int(k);
    }
    if (found < 0 && free >= 0) {
      TNatEntry& e = Entries[size_t(free)];
      e = TNatEntry{record.Source, record.SourcePort, record.Dest, record.DestPort,
                    rule.ServerAddress, rule.ServerPort, protocol, 0};
      found = free;
    }
    if (found >= 0) {
      TNatEntry& e = Entries[size_t(found)];
      // Entry 7 sends from port 65442. Source 0 lets TcpSendSegment fill in the address of the
      // outgoing interface.
      record = {0, uint16_t(kFirstPort + found), e.ServerAddress, e.ServerPort};
      e.Expiry = uptime + kIdleSecs;
      forward = true;
    }
    // The first rule that applies decides: a later rule must not take the
    // rewritten record for a new datagram.
    return true;
  }
  return false;
}
