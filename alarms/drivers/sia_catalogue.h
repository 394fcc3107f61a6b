// The SIA code catalogue "SIA.VPF": the event codes the SIA agent's code
// explorer offers, in groups. A text of lines (LF, CR ignored, blanks
// trimmed); blank lines and lines starting with ";" are skipped; "[title]"
// starts a group; any other line is a code, "|" and its description. Codes
// before the first group are left out (the explorer lists codes by group).
//
// The station carries a catalogue of its own (the built-in file below); a
// file "SIA.VPF" in the profile directory replaces it.
//
// Reading is bounded: the text is read up to kSiaCatalogueBytesMost, lines
// are cut at 255 characters, codes at kSiaCodeMost, and reading stops at
// kSiaGroupsMost groups or kSiaCodesMost codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kSiaCatalogueFile = "SIA.VPF";
inline constexpr uint32_t kFileSiaCatalogue = 1700001;
inline constexpr size_t kSiaCatalogueBytesMost = 256 * 1024;
inline constexpr size_t kSiaGroupsMost = 256;
inline constexpr size_t kSiaCodesMost = 4096;
inline constexpr size_t kSiaLineMost = 255;
// The explorer carries at most 7 characters of a code and shows at most 72
// of a description.
inline constexpr size_t kSiaCodeMost = 7;
inline constexpr size_t kSiaDescriptionShown = 72;

struct TSiaCatalogueCode {
  std::string code;
  std::string description;
  std::string line;  // the whole line, as the explorer's search reads it
  uint32_t group = 0;  // 1.. in file order
};

struct TSiaCatalogue {
  std::vector<std::string> groups;  // titles; group n is groups[n - 1]
  std::vector<TSiaCatalogueCode> codes;

  // The codes of group n (0: every group) whose line holds the text, letter
  // case ignored (an empty text matches every line).
  std::vector<const TSiaCatalogueCode*> Find(uint32_t group, std::string_view text) const;
};

TSiaCatalogue SiaReadCatalogue(std::string_view text);

// The profile directory's "SIA.VPF" when there is one, else the built-in
// catalogue.
TSiaCatalogue SiaLoadCatalogue();
