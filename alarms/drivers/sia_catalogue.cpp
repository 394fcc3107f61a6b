/*
 * Turns a catalogue text into numbered groups and codes in one pass and searches the result. The
 * loader chooses the text, the reader files each code under the latest title, and the search
 * returns pointers into the catalogue's own vector: they hold only while that catalogue lives and
 * its codes are unchanged.
 */
#include "alarms/drivers/sia_catalogue.h"

#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/embedded_files.h"
#include "kernel/lib/text_ops.h"

std::vector<const TSiaCatalogueCode*> TSiaCatalogue::Find(uint32_t group, std::string_view text) const {
  std::vector<const TSiaCatalogueCode*> found;
  for (const TSiaCatalogueCode& c : codes) {
    if (group != 0 && c.group != group) continue;
    if (!text.empty() && !StrContainsText(text, c.line)) continue;
    found.push_back(&c);
  }
  return found;
}

TSiaCatalogue SiaReadCatalogue(std::string_view text) {
  TSiaCatalogue cat;
  text = text.substr(0, kSiaCatalogueBytesMost);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::string line;
    for (char c : raw.substr(0, kSiaLineMost))
      if (c != '\r') line += c == '\t' ? ' ' : c;
    line = StrTrim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // One title too many ends the whole read; the codes of the last accepted group are in by
      // then.
      if (cat.groups.size() >= kSiaGroupsMost) break;
      const size_t close = line.find(']');
      // "[Fire]" closes at 5, so 4 characters from 1 give "Fire".
      cat.groups.push_back(StrTrim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      continue;
    }
    if (cat.groups.empty()) continue;
    const size_t bar = line.find('|');
    TSiaCatalogueCode code;
    code.code = StrTrim(line.substr(0, bar)).substr(0, kSiaCodeMost);
    if (code.code.empty()) continue;
    if (bar != std::string::npos) code.description = StrTrim(line.substr(bar + 1));
    code.line = line;
    // The current title is already pushed, so the size is its number counted from 1.
    code.group = uint32_t(cat.groups.size());
    cat.codes.push_back(std::move(code));
    if (cat.codes.size() >= kSiaCodesMost) break;
  }
  return cat;
}

TSiaCatalogue SiaLoadCatalogue() {
  TBuffer file;
  // A file that was read wins even when it yields no codes.
  if (THard* hard = Hard(); hard != nullptr && hard->FileRead(kSiaCatalogueFile, &file))
    return SiaReadCatalogue(file.View());
  const std::span<const uint8_t> built_in = EmbeddedFileData(kFileSiaCatalogue);
  return SiaReadCatalogue(std::string_view(reinterpret_cast<const char*>(built_in.data()), built_in.size()));
}
