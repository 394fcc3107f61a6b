/*
 * Scans the definition text line by line and collects the block whose ID equals the wanted device
 * type. The scan carries the current section, which says how a line is read, and two flags: one is
 * true while the current block is the wanted one, the other once such a block was seen. Other
 * lines count only after their block's ID line, so the ID has to come first.
 */
#include "drivers/sma/sma_definition.h"

#include "kernel/lib/text_ops.h"

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The fields of a data line, the first trimmed at its end, the others at
// their start (the line itself is trimmed already).
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  while (true) {
    const size_t bar = line.find('|');
    out.push_back(Trim(line.substr(0, bar)));
    // At most three fields come out: "a|b|c|d" gives a, b and c, and the rest is dropped.
    if (bar == std::string_view::npos || out.size() >= 3) break;
    line.remove_prefix(bar + 1);
  }
  return out;
}

TSmaPointType TypeOf(std::string_view word) {
  if (StrSameText(word, "Digital")) return TSmaPointType::Digital;
  if (StrSameText(word, "Analog")) return TSmaPointType::Analog;
  return TSmaPointType::String;
}

enum class TSection { None, Device, Channel, Parameter };

}  // namespace

bool SmaReadDefinition(std::string_view text, std::string_view device_type, TSmaDefinition& out) {
  // Clears what an earlier call left, so a false result comes with an empty definition.
  out = {};
  TSection section = TSection::None;
  bool applies = false;
  bool matched = false;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = Trim(text.substr(0, lf));
    // A last line without LF empties the text, which ends the loop.
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      if (StrSameText(line, "[DEVICE]")) {
        if (matched) break;  // the block of the type is complete
        section = TSection::Device;
        applies = false;
      } else if (StrSameText(line, "[CHANNEL]")) {
        section = TSection::Channel;
      } else if (StrSameText(line, "[PARAMETER]")) {
        section = TSection::Parameter;
      } else {
        section = TSection::None;
      }
      continue;
    }
    const std::vector<std::string_view> f = Fields(line);
    if (section == TSection::Device) {
      if (f.size() < 2) continue;
      if (StrSameText(f[0], "ID")) {
        // The type must match exactly, letter case included, unlike the keywords.
        applies = f[1] == device_type;
        matched = matched || applies;
      } else if (applies && StrSameText(f[0], "Name")) {
        out.Name.assign(f[1].substr(0, 63));
      } else if (applies && StrSameText(f[0], "ImageBig")) {
        out.ImageBig.assign(f[1].substr(0, 255));
      }
      continue;
    }
    if (!applies || f[0].empty()) continue;
    if (section != TSection::Channel && section != TSection::Parameter) continue;
    TSmaPointDef def;
    def.Name.assign(f[0].substr(0, 255));
    def.Type = TypeOf(f.size() > 1 ? f[1] : std::string_view());
    auto& list = section == TSection::Channel ? out.Channels : out.Parameters;
    if (section == TSection::Parameter) def.ReadOnly = f.size() > 2 && StrSameText(f[2], "R");
    bool seen = false;
    // Names are compared within one list only, after the cut to 255 characters; the first line of
    // a name wins.
    for (const TSmaPointDef& d : list) seen = seen || d.Name == def.Name;
    if (!seen) list.push_back(std::move(def));
  }
  return matched;
}
