/*
 * Converts between a domain's peer table and its station list text. Reading cuts the text at CRs,
 * splits a line at its TABs and parses the address number by number; writing builds the same line
 * shape from the entries that have an address. The functions keep no state of their own. Reading
 * clears the output table first, so statistics of an address that is still listed have to be
 * carried over from the old table afterwards.
 */
#include "services/share/share_peers.h"

#include "kernel/lib/number_text.h"
#include "services/share/share_text_ops.h"

namespace {

constexpr size_t kLineMax = 255;

// Field n (from 0) of a TAB-separated line.
std::string_view TabField(std::string_view line, int n) {
  for (int i = 0; i < n; ++i) {
    // A round drops one field with its TAB, so a line with fewer than n TABs gives an empty field:
    // of "a", TAB, "b", n = 1 gives "b" and n = 2 nothing.
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return {};
    line.remove_prefix(tab + 1);
  }
  return line.substr(0, line.find('\t'));
}

bool ParseByte(std::string_view text, uint32_t& out) {
  // Three digits at most keep v below 1000, so the sum cannot overflow before the range check.
  if (text.empty() || text.size() > 3) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint32_t(c - '0');
  }
  if (v > 255) return false;
  out = v;
  return true;
}

}  // namespace

// Address, port, name, software and reference stay those of the new entry. The last birth is
// carried over too: starting again from 0, it would let an old call pass as new.
void TBSPeer::TakeStatisticsOf(const TBSPeer& old) {
  LastSuccess = old.LastSuccess;
  LastFailure = old.LastFailure;
  Successes = old.Successes;
  Failures = old.Failures;
  AnswerStatus = old.AnswerStatus;
  Failed = old.Failed;
  LastCall = old.LastCall;
  Calls = old.Calls;
  PromisedCall = old.PromisedCall;
  State = old.State;
  Requested = old.Requested;
  Attempts = old.Attempts;
  Reception = old.Reception;
  MissingReported = old.MissingReported;
  FailureReported = old.FailureReported;
  LastBirthTime = old.LastBirthTime;
  LastBirthCounter = old.LastBirthCounter;
}

void BSCount(int32_t& counter) {
  if (counter < kBSCounterMax) ++counter;
}

std::string BSAddressText(uint32_t address, uint16_t port) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!text.empty()) text += '.';
    text += IntToText(int32_t((address >> shift) & 0xFF));
  }
  return text + ":" + IntToText(port);
}

bool BSParseAddress(std::string_view text, uint32_t& address, uint16_t& port) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) {
    address = 0;
    port = 0;
    return true;
  }
  std::string_view host = text;
  uint16_t p = kBSDefaultPort;
  if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    const std::string_view digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5) return false;
    uint32_t v = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + uint32_t(c - '0');
    }
    if (v == 0 || v > 65535) return false;
    p = uint16_t(v);
  }
  uint32_t a = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t dot = host.find('.');
    // The fourth part is the whole rest, so "1.2.3.4.5" leaves "4.5", which ParseByte refuses for
    // its dot.
    const std::string_view part = i < 3 ? host.substr(0, dot) : host;
    if (i < 3 && dot == std::string_view::npos) return false;
    uint32_t b = 0;
    if (!ParseByte(part, b)) return false;
    a = (a << 8) | b;
    if (i < 3) host.remove_prefix(dot + 1);
  }
  // Written only once the whole text has passed: a refused text leaves both outputs as they were.
  address = a;
  port = a == 0 ? 0 : p;
  return true;
}

std::string BSStationLine(uint32_t address, uint16_t port, std::string_view name,
                          std::string_view software, bool reference) {
  std::string line = BSAddressText(address, port);
  line += '\t';
  line += CutView(name, kBSNameMax);
  line += '\t';
  line += CutView(software, kBSNameMax);
  line += '\t';
  line += reference ? "1" : "0";
  line += "\t\r";
  return line;
}

std::string BSWriteStationList(const TBSPeerArray& peers, std::string_view own_line) {
  std::string text;
  for (const TBSPeer& p : peers) {
    if (p.HasAddress()) text += BSStationLine(p.Address, p.Port, p.Name, p.Software, p.Reference);
  }
  text += own_line;
  return text;
}

int BSReadStationList(std::string_view text,
                      const std::function<bool(uint32_t, uint16_t)>& is_own, TBSPeerArray& out) {
  out = TBSPeerArray{};
  int read = 0;
  while (read < kBSPeerCount) {
    const size_t cr = text.find('\r');
    if (cr == std::string_view::npos) break;
    std::string_view line = text.substr(0, cr);
    text.remove_prefix(cr + 1);
    while (!line.empty() && line.front() == '\n') line.remove_prefix(1);
    line = CutView(line, kLineMax);
    uint32_t address = 0;
    uint16_t port = 0;
    if (!BSParseAddress(TabField(line, 0), address, port) || address == 0) continue;
    if (is_own && is_own(address, port)) continue;
    // The count grows only for a line that is kept, so skipped lines use up no entry and the table
    // fills without gaps.
    TBSPeer& p = out[size_t(read++)];
    p.Address = address;
    p.Port = port;
    p.Name = std::string(CutView(TabField(line, 1), kBSNameMax));
    p.Software = std::string(CutView(TabField(line, 2), kBSNameMax));
    p.Reference = TextToBoolLoose(TabField(line, 3));
    p.Requested = kBSPeerIdle;
  }
  return read;
}
