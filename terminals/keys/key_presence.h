// Presence lines: the zone presence of keys as other stations send and take
// it. One line per key, six fields each followed by TAB, ended by CR: code,
// mode name ("Std", "PBIn", "PBOut", "PBCancel"), presence time and expiry
// as YYYYMMDDhhmmss (empty for 0), the zone's path below the zone root
// joined by ".", and the caption of the reader that set it.
//
// A line changes a key only when it is newer than the key's own presence;
// a presence taken from another station is not sent on (change bits 0).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TEKeyBox;
struct TEKeyRecord;

std::string_view PresenceModeName(uint8_t mode);
// The first name equal ignoring ASCII case; 0 for an unknown one.
uint8_t PresenceModeFromName(std::string_view name);

struct TPresenceExport {
  bool All = true;        // else only the keys holding Bit
  uint16_t Bit = 0;
  size_t Max = 500;       // lines at most (incremental sends)
  // The zone's path below the zone root (empty: none or outside).
  std::function<std::string(uint32_t zone_id)> ZonePath;
  // The caption of the reader with that node id (empty: unknown).
  std::function<std::string(uint32_t reader_id)> ReaderCaption;
};

// The lines; the slots written (for the caller's bookkeeping).
std::string ExportPresenceLines(TEKeyBox& box, const TPresenceExport& options,
                                std::vector<int32_t>* slots);

// Applies up to max_lines CR-ended lines from the start of the text and
// answers how many bytes they took (an incomplete last line is left).
// zone_of_path gives the zone id of a path below the zone root (0: none).
size_t ImportPresenceLines(TEKeyBox& box, std::string_view text, size_t max_lines,
                           const std::function<uint32_t(std::string_view path)>& zone_of_path);
