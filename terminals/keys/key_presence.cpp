/*
 * Turns the presence held in a key box into text lines and applies such lines back to the keys.
 * Both directions rely on the same field order and date width, so a change to one needs the same
 * change in the other. Import finds keys by cleaned code and compares times before it writes, so
 * it never adds a key, and applying the same text twice has no further effect. Zones and readers
 * are reached only through the callbacks passed in.
 */
#include "terminals/keys/key_presence.h"

#include "kernel/lib/date_text.h"
#include "terminals/keys/key_box.h"
#include "terminals/keys/key_constants.h"

namespace {

// The position is the mode value: PBOut at index 2 is mode 2. Reordering the names would change
// the meaning of stored modes.
constexpr std::string_view kModeNames[] = {"Std", "PBIn", "PBOut", "PBCancel"};
constexpr int kPresenceDateDigits = 8;  // YYYYMMDDhhmmss
constexpr size_t kFields = 6;

}  // namespace

std::string_view PresenceModeName(uint8_t mode) {
  return mode < std::size(kModeNames) ? kModeNames[mode] : kModeNames[kPresenceCancelled];
}

uint8_t PresenceModeFromName(std::string_view name) {
  for (size_t i = 0; i < std::size(kModeNames); ++i)
    if (KeyTextEqual(name, kModeNames[i])) return uint8_t(i);
  return 0;
}

std::string ExportPresenceLines(TEKeyBox& box, const TPresenceExport& options,
                                std::vector<int32_t>* slots) {
  std::string out;
  size_t lines = 0;
  if (!box.BeginScan()) return out;
  while (TEKeyRecord* key = box.NextKey(options.All, options.Bit)) {
    // Max counts only for incremental sends; with All set every key found gets a line.
    if (!options.All && lines == options.Max) break;
    const std::string fields[kFields] = {
        key->Code,
        std::string(PresenceModeName(key->PresenceMode)),
        FormatSecsOrEmpty(key->PresenceTime, kPresenceDateDigits),
        FormatSecsOrEmpty(key->PresenceExpiry, kPresenceDateDigits),
        key->PresenceZone != 0 && options.ZonePath ? options.ZonePath(key->PresenceZone)
                                                   : std::string(),
        key->PresenceReader != 0 && options.ReaderCaption
            ? options.ReaderCaption(key->PresenceReader)
            : std::string()};
    for (const std::string& f : fields) {
      // A field may not carry the line's own separators.
      for (char c : f)
        if (c != '\t' && c != '\r') out.push_back(c);
      out.push_back('\t');
    }
    out.push_back('\r');
    if (slots != nullptr) slots->push_back(key->Slot);
    ++lines;
  }
  return out;
}

size_t ImportPresenceLines(TEKeyBox& box, std::string_view text, size_t max_lines,
                           const std::function<uint32_t(std::string_view path)>& zone_of_path) {
  size_t pos = 0;
  for (size_t n = 0; n < max_lines; ++n) {
    const size_t end = text.find('\r', pos);
    if (end == std::string_view::npos) break;
    const std::string_view line = text.substr(pos, end - pos);
    // Moved on before the line is judged, so a skipped line still counts as consumed and toward
    // max_lines.
    pos = end + 1;
    std::string_view fields[kFields];
    size_t count = 0;
    size_t at = 0;
    while (count < kFields) {
      const size_t tab = line.find('\t', at);
      if (tab == std::string_view::npos) break;
      fields[count++] = line.substr(at, tab - at);
      at = tab + 1;
    }
    if (count < kFields) continue;  // applied only whole
    const std::string code = CleanKeyCode(fields[0]);
    const int32_t time = ParseSecs(fields[2], kPresenceDateDigits);
    for (int32_t slot = 1; slot <= box.HighWater(); ++slot) {
      TEKeyRecord* key = box.GetKey(slot);
      if (key == nullptr || key->Code != code) continue;
      if (key->PresenceTime < time) {
        key->PresenceZone = zone_of_path ? zone_of_path(fields[4]) : 0;
        // The caption in the sixth field is not turned back into a reader id.
        key->PresenceReader = 0;
        key->PresenceMode = PresenceModeFromName(fields[1]);
        key->PresenceTime = time;
        key->PresenceExpiry = ParseSecs(fields[3], kPresenceDateDigits);
        key->ChangeBits = 0;
      }
      // Only the first slot with this code is considered, even when its presence was not older.
      break;
    }
  }
  return pos;
}
