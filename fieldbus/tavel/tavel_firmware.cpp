/*
 * Checks firmware images held in memory and cuts them into pieces for the bus, keeping no state of
 * its own. A module image is matched by the id at its start and cut into counted blocks. An
 * interface module file is first read through line by line, then packed as whole lines from the
 * position after its header line. The caller owns the position and the block counter, and the
 * calls move them on as they take bytes, so sending a piece again needs the earlier values.
 */
#include "fieldbus/tavel/tavel_firmware.h"

#include <algorithm>

#include "fieldbus/kelbus/kelbus_frame.h"
#include "kernel/lib/number_text.h"

namespace {

// The line at position without its line feed (nor a carriage return before
// it); next is the position after the line feed, or the image's end.
std::string_view LineAt(std::string_view image, size_t position, size_t& next) {
  const size_t feed = image.find('\n', position);
  const size_t stop = feed == std::string_view::npos ? image.size() : feed;
  next = feed == std::string_view::npos ? image.size() : feed + 1;
  std::string_view line = image.substr(position, stop - position);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The shortest record has 11 characters, the colon and five bytes. In :00000001FF the first byte
// is 0, so 0 + 5 bytes are expected, and 0 + 0 + 0 + 1 + 255 = 256 leaves 0 in the low byte.
bool HexRecordSound(std::string_view line) {
  if (line.size() < 11 || line.size() > kTavelHexLineMax || line[0] != ':') return false;
  if ((line.size() - 1) % 2 != 0) return false;
  unsigned sum = 0;
  const size_t bytes = (line.size() - 1) / 2;
  uint8_t first = 0;
  for (size_t i = 0; i < bytes; ++i) {
    const int high = HexDigitOrNegative(line[1 + 2 * i]);
    const int low = HexDigitOrNegative(line[2 + 2 * i]);
    if (high < 0 || low < 0) return false;
    const uint8_t b = static_cast<uint8_t>(high * 16 + low);
    if (i == 0) first = b;
    sum += b;
  }
  // count, two address bytes, type, data, check
  return bytes == size_t{first} + 5 && (sum & 0xFF) == 0;
}

}  // namespace

bool TavelImageMatches(std::string_view image, std::string_view module_id) {
  if (module_id.size() != kTavelModuleIdSize || image.size() < kTavelModuleIdSize) return false;
  return image.substr(0, kTavelModuleIdSize) == module_id;
}

bool TavelNextBlock(std::string_view image, size_t& position, uint8_t& counter, size_t budget,
                    std::string& sub) {
  if (position >= image.size()) return false;
  const size_t n = std::min(kTavelBlockMax, image.size() - position);
  // A block is not shortened to fit: with 60 bytes to send n + 3 is 63, so a budget of 63 is
  // refused and 64 is enough.
  if (n + 3 >= budget) return false;
  sub.clear();
  sub.push_back(static_cast<char>(n + 3));
  sub.push_back(static_cast<char>(0x88));
  sub.push_back(static_cast<char>(counter));
  sub.append(image.substr(position, n));
  position += n;
  counter = static_cast<uint8_t>(counter + 1);
  return true;
}

uint8_t TavelCheckHexFile(std::string_view image, TTavelHexHeader& header, size_t& body_start) {
  header = TTavelHexHeader{};
  size_t next = 0;
  const std::string_view first = LineAt(image, 0, next);
  body_start = next;
  const size_t bar = first.find('|');
  header.FileName = std::string(first.substr(0, bar));
  if (bar != std::string_view::npos) {
    std::string_view field = first.substr(bar + 1);
    field = field.substr(0, field.find('|'));
    if (field.size() >= 1 && field.size() <= 2) {
      int v = 0;
      bool ok = true;
      for (char c : field) {
        const int d = HexDigitOrNegative(c);
        ok = ok && d >= 0;
        v = v * 16 + (d < 0 ? 0 : d);
      }
      if (ok) header.Version = v;
    }
  }
  if (first.size() > 255) return kTavelFwBadFormat;
  size_t records = 0;
  for (size_t position = next; position < image.size();) {
    // LineAt takes its start by value, so the same variable can receive the position of the next
    // line.
    const std::string_view line = LineAt(image, position, position);
    if (line.empty()) continue;
    if (!HexRecordSound(line)) return kTavelFwBadFormat;
    ++records;
  }
  return records == 0 ? kTavelFwBadFormat : kTavelFwNone;
}

bool TavelPackHexLines(std::string_view image, size_t& position, std::string& frame) {
  while (position < image.size() && frame.size() < kTavelHexFrameFill) {
    size_t next = 0;
    const std::string_view line = LineAt(image, position, next);
    if (line.empty()) {
      position = next;
      continue;
    }
    // The line is tried on a copy, so frame and position stay as they were when it does not fit.
    std::string candidate = frame;
    candidate.append(line);
    candidate.push_back('\n');
    // A line that does not fit is left whole for the next frame.
    if (!KelBusBodyFits(candidate)) return false;
    frame.swap(candidate);
    position = next;
  }
  // This can be true with nothing appended, when only empty lines were left.
  return position >= image.size();
}
