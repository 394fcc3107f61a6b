/*
 * Translates between the meter's byte payloads and the program's records, with multi-byte numbers
 * sent low byte first. Poll replies become energy records with per-phase values, and
 * configurations are both written and read back. Label replies become a list, and a firmware file
 * is checked before it is sent. The functions keep no state. The small byte readers do not check
 * lengths, so each decoder must test the payload's size before it uses them.
 */
#include "fieldbus/pelmo/pelmo_frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

uint8_t Byte(std::string_view s, size_t at) { return static_cast<uint8_t>(s[at]); }

uint32_t U32(std::string_view s, size_t at) {
  return uint32_t(Byte(s, at)) | uint32_t(Byte(s, at + 1)) << 8 | uint32_t(Byte(s, at + 2)) << 16 |
         uint32_t(Byte(s, at + 3)) << 24;
}

// Copying the bits avoids aliasing and alignment trouble; it relies on the host's float having the
// same 32-bit format as the wire.
float F32(std::string_view s, size_t at) {
  const uint32_t bits = U32(s, at);
  float f = 0;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void AppendU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The length goes out as one byte, so max must not exceed 255.
void AppendCounted(std::string& out, std::string_view text, size_t max) {
  text = text.substr(0, max);
  out.push_back(static_cast<char>(text.size()));
  out.append(text);
}

// Channel block c of a measurement block into phase block p.
void StorePhaseBlock(std::string_view block, TEnergyPhaseBlock& phase) {
  phase.Current = F32(block, 0);
  phase.CosPhi = F32(block, 4);
  phase.ActivePower = F32(block, 8);
  phase.ReactivePower = F32(block, 12);
  phase.ApparentPower = F32(block, 16);
  phase.ActiveEnergy = Energy40AsDouble(block.substr(20, 5));
  phase.ReactiveEnergy = Energy40AsDouble(block.substr(25, 5));
  phase.ApparentEnergy = Energy40AsDouble(block.substr(30, 5));
}

void DecodeBlock(std::string_view block, uint8_t kind, TEnergyRecord& r) {
  // Kind 0 means three channels. With two channels the header takes 12 bytes, so the channel
  // blocks start at 12 and 47.
  const size_t channels = kind == 0 ? 3 : kind;
  // The header: the voltage of each channel, then the frequency.
  const size_t header = 4 * (channels + 1);
  for (size_t c = 0; c < channels; ++c) {
    StorePhaseBlock(block.substr(header + kPelmoChannelBlock * c, kPelmoChannelBlock),
                    r.Phases[c]);
    r.Phases[c].Voltage = F32(block, 4 * c);
  }
  r.Frequency = F32(block, 4 * channels);
  if (kind != 0) return;
  // Totals are summed only for kind 0, and cleared first because the loop adds to them.
  r.TotalCurrent = 0;
  r.TotalEnergy = {};
  r.TotalPower = {};
  for (const TEnergyPhaseBlock& p : r.Phases) {
    r.TotalCurrent += p.Current;
    r.TotalEnergy[0] += p.ActiveEnergy;
    r.TotalEnergy[1] += p.ReactiveEnergy;
    r.TotalEnergy[2] += p.ApparentEnergy;
    r.TotalPower[0] += p.ActivePower;
    r.TotalPower[1] += p.ReactivePower;
    r.TotalPower[2] += p.ApparentPower;
  }
}

}  // namespace

int64_t PelmoEnergy40(std::string_view five) {
  if (five.size() < 5) return 0;
  uint64_t v = 0;
  for (size_t i = 0; i < 5; ++i) v |= uint64_t(Byte(five, i)) << (8 * i);
  // Bit 39 is the sign and is copied into the upper 24 bits: five bytes of FF give -1, not
  // 1099511627775.
  if (v & (uint64_t(1) << 39)) v |= ~((uint64_t(1) << 40) - 1);
  return static_cast<int64_t>(v);
}

double Energy40AsDouble(std::string_view five) { return double(PelmoEnergy40(five)); }

void PelmoAppendEnergy40(std::string& out, double value) {
  int64_t n = 0;
  const double t = std::trunc(value);
  // NaN and values beyond 64 bits are caught first, since converting them to an integer is
  // undefined. Only the low five bytes are then written, so a value reads back unchanged only from
  // -2^39 to 2^39 - 1. For example, -2.7 is truncated to -2 and written as FE FF FF FF FF.
  if (std::isnan(t)) {
    n = 0;
  } else if (t >= 9.2233720368547758e18) {
    n = std::numeric_limits<int64_t>::max();
  } else if (t <= -9.2233720368547758e18) {
    n = std::numeric_limits<int64_t>::min();
  } else {
    n = static_cast<int64_t>(t);
  }
  const uint64_t u = static_cast<uint64_t>(n);
  for (int i = 0; i < 5; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// Each size is 4 bytes per voltage, 4 for the frequency and 35 per channel: 8 + 35 = 43, 12 + 70 =
// 82, 16 + 105 = 121.
size_t PelmoBlockSize(uint8_t kind) {
  switch (kind) {
    case 1:
      return 43;
    case 2:
      return 82;
    default:
      return 121;
  }
}

// True means the reply could be read, not that it holds a measurement; callers must look at
// HasDates and HasRecord. PortDataAt follows what was decoded: 2 for groups above 2, 12 after the
// dates, and 55 after a measurement of kind 1.
bool PelmoDecodePollReply(std::string_view p, TPelmoPollReply& out) {
  out = TPelmoPollReply{};
  if (p.size() < 2) return false;
  out.Echo = Byte(p, 0);
  out.Status = Byte(p, 1);
  out.PortDataAt = 2;
  if (out.Group() > 2) return true;
  if (p.size() < 12) return false;
  out.HasDates = true;
  out.ConfigDate = int32_t(U32(p, 2));
  out.LabelsDate = int32_t(U32(p, 6));
  out.StatusWord = uint16_t(Byte(p, 10) | Byte(p, 11) << 8);
  out.PortDataAt = 12;
  if ((out.Echo & kPelmoNoData) != 0 || (out.Status & kPelmoConfigError) != 0) return true;
  const size_t size = PelmoBlockSize(out.Kind());
  if (p.size() < 12 + size) return true;  // too short: no measurement
  out.Record.Quality = 0;
  out.Record.Status = out.StatusWord;
  DecodeBlock(p.substr(12, size), out.Kind(), out.Record);
  out.HasRecord = true;
  out.PortDataAt = 12 + size;
  return true;
}

std::string PelmoConfigPayload(const TPelmoConfig& config, int32_t date, int8_t zone_hours,
                               bool summer, std::string_view caption) {
  std::string out;
  out.push_back(static_cast<char>(kPelmoConfigFrame));
  AppendU32(out, uint32_t(date));
  out.push_back(static_cast<char>(zone_hours));
  out.push_back(summer ? 1 : 0);
  uint8_t networks = config.VirtualVoltage != 0 ? 0x80 : 0;
  // Two bits per group, with the top bit for VirtualVoltage: networks 1, 2, 0 with it set give
  // 0x89.
  for (size_t g = 0; g < 3; ++g) networks |= uint8_t((config.Groups[g].Network & 3) << (2 * g));
  out.push_back(static_cast<char>(networks));
  for (const TPelmoGroupConfig& g : config.Groups) {
    // A group without a network is sent with phases 0, though its references are still packed.
    // Phases 3 with references 1, 2, 0 give 0x27.
    uint8_t b = g.Network == 0 ? 0 : uint8_t(g.Phases & 3);
    for (size_t k = 0; k < 3; ++k) b |= uint8_t((g.Reference[k] & 3) << (2 + 2 * k));
    out.push_back(static_cast<char>(b));
  }
  for (const TPelmoGroupConfig& g : config.Groups) {
    for (uint8_t loop : g.Loop) out.push_back(static_cast<char>(loop));
  }
  AppendCounted(out, caption, kPelmoCaptionMax);
  return out;
}

bool PelmoDecodeConfigReply(std::string_view p, int32_t& date, TPelmoConfig& config,
                            std::string& caption) {
  // 18 bytes cover the frame code, date, networks, three group bytes and nine loops. Unlike the
  // payload sent, the reply has no zone or summer byte, so networks sits at 5. On failure the
  // outputs are left untouched.
  if (p.size() < 18 || Byte(p, 0) != kPelmoConfigFrame) return false;
  date = int32_t(U32(p, 1));
  const uint8_t networks = Byte(p, 5);
  config.VirtualVoltage = (networks & 0x80) != 0 ? 1 : 0;
  for (size_t g = 0; g < 3; ++g) {
    TPelmoGroupConfig& group = config.Groups[g];
    group.Network = uint8_t((networks >> (2 * g)) & 3);
    const uint8_t b = Byte(p, 6 + g);
    group.Phases = uint8_t(b & 3);
    for (size_t k = 0; k < 3; ++k) group.Reference[k] = uint8_t((b >> (2 + 2 * k)) & 3);
    for (size_t k = 0; k < 3; ++k) group.Loop[k] = Byte(p, 9 + 3 * g + k);
  }
  caption.clear();
  if (p.size() > 18) {
    const size_t n = Byte(p, 18);
    // A count larger than the remaining bytes just yields a shorter caption.
    caption = std::string(p.substr(19, n));
  }
  return true;
}

std::string PelmoReadPayload(uint8_t which, int32_t now, int8_t zone_hours, bool summer) {
  std::string out;
  out.push_back(static_cast<char>(which));
  AppendU32(out, uint32_t(now));
  out.push_back(static_cast<char>(zone_hours));
  out.push_back(summer ? 1 : 0);
  return out;
}

bool PelmoDecodeLabelsReply(std::string_view p, int32_t& date, std::vector<TPelmoLabel>& labels) {
  labels.clear();
  if (p.size() < 5 || Byte(p, 0) != kPelmoLabelsFrame) return false;
  date = int32_t(U32(p, 1));
  size_t at = 5;
  // Entries while more than one byte remains: an index and a counted text.
  while (p.size() - at > 1) {
    TPelmoLabel label;
    label.Index = Byte(p, at);
    const size_t n = Byte(p, at + 1);
    label.Text = std::string(p.substr(at + 2, n).substr(0, kPelmoTitleMax));
    // Steps over the full counted text even when the stored title was cut, so the next entry is
    // found. The limit to p.size() keeps the unsigned subtraction in the loop test from wrapping.
    at = std::min(p.size(), at + 2 + n);
    labels.push_back(std::move(label));
  }
  return true;
}

bool PelmoCheckFirmware(std::string_view file, uint32_t& version) {
  version = 0;
  // The version is read from bytes 31 to 34, so the header size must be at least 35. The upper
  // limit keeps every block offset below the abort marker.
  if (file.size() < kPelmoFirmwareHeader || file.size() >= kPelmoFirmwareAbortOffset) return false;
  if (file.substr(0, kPelmoFirmwareMagic.size()) != kPelmoFirmwareMagic) return false;
  version = U32(file, 31);
  return true;
}
