/*
 * Cuts the bytes of a line into frames, checks single groups and turns period and energy names
 * into numbers. TicAssembleFrame collects bytes in the caller's TTicAssembly until it returns
 * true, and TicTakeFrame then removes that frame and leaves the bytes after it for the next call.
 */
#include "meters/teleinfo/tic_frame.h"

#include <array>


namespace {

// A name's position is the number TicPeriodIndex returns, so the order must not change.
constexpr std::array<std::string_view, 13> kPeriodNames = {"?",  "P",   "HPH", "HCH", "HPD", "HCD", "HPE",
                                                           "HCE", "JA", "M",   "HH",  "HP",  "HC"};
constexpr std::array<std::string_view, kTicEnergyCount> kEnergyLabels = {"EAP_s",  "ER+P_s", "ER-P_s", "EAP_i",
                                                                         "ER+P_i", "ER-P_i", "PS"};

bool SameLettersNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool TicAssembleFrame(std::string_view received, TTicAssembly& a) {
  if (received.empty()) return false;
  a.buffer.append(received);
  if (a.buffer.front() != kTicStx) {
    const size_t stx = a.buffer.find(kTicStx);
    if (stx == std::string::npos) {
      a.buffer.clear();
    } else {
      a.buffer.erase(0, stx);
    }
    a.scan = 0;
  }
  if (a.scan > a.buffer.size()) a.scan = 0;
  const size_t etx = a.buffer.find(kTicEtx, a.scan);
  if (etx != std::string::npos) {
    // The frame starts at the last STX before its ETX: what came before
    // was a frame cut short.
    const size_t last_stx = a.buffer.rfind(kTicStx, etx);
    if (last_stx != std::string::npos && last_stx > 0) a.buffer.erase(0, last_stx);
    a.scan = 0;
    return !a.buffer.empty() && a.buffer.front() == kTicStx;
  }
  // The whole buffer goes, its STX included, so later bytes are dropped until a new STX arrives.
  if (a.buffer.size() > kTicAssemblyCap) a.buffer.clear();
  // No ETX lies before this point, so the next call searches only the new bytes.
  a.scan = a.buffer.size();
  return false;
}

std::string TicTakeFrame(TTicAssembly& a) {
  const size_t etx = a.buffer.find(kTicEtx);
  if (etx == std::string::npos) return {};
  std::string frame = a.buffer.substr(0, etx + 1);
  a.buffer.erase(0, etx + 1);
  a.scan = 0;
  return frame;
}

char TicChecksum(std::string_view covered) {
  unsigned sum = 0;
  for (unsigned char c : covered) sum += c;
  // The result lies between 0x20 and 0x5F, so it can't be mistaken for CR, LF, STX or ETX. "IINST
  // 002" sums to 569, which leaves 57 and gives 89, 'Y'.
  return char(((sum & 0xFFu) & 0x3Fu) + 0x20u);
}

bool TicCheckGroup(std::string_view group, bool standard, std::string_view& body) {
  // At least one label byte, the separator and the checksum.
  if (group.size() < 3) return false;
  // The checksum can itself be a space, so it and its separator are found by position from the
  // end.
  const char sent = group.back();
  const char separator = standard ? '\t' : ' ';
  if (group[group.size() - 2] != separator) return false;
  body = group.substr(0, group.size() - 2);
  const std::string_view covered = standard ? group.substr(0, group.size() - 1) : body;
  return TicChecksum(covered) == sent;
}

uint8_t TicPeriodIndex(std::string_view text) {
  // This is a cut, not a prefix match: "HPHxxxxx" becomes "HPHxxxx" and matches nothing.
  text = text.substr(0, 7);
  for (size_t i = 0; i < kPeriodNames.size(); ++i) {
    if (SameLettersNoCase(text, kPeriodNames[i])) return uint8_t(i);
  }
  return 0;
}

std::string_view TicPeriodName(int period) {
  if (period < 0 || period >= int(kPeriodNames.size())) return kPeriodNames[0];
  return kPeriodNames[size_t(period)];
}

int TicEnergyIndex(std::string_view label) {
  for (size_t i = 0; i < kEnergyLabels.size(); ++i) {
    if (SameLettersNoCase(label, kEnergyLabels[i])) return int(i);
  }
  return -1;
}
