/*
 * Holds an INI text in memory as a list of lines, each with its raw text beside what the parser
 * found in it. Lookups walk that list from the top and compare names in cleaned form, while saving
 * joins the raw texts again, so lines nobody changed keep their spelling, blanks and comments. A
 * change builds a new raw line, parses it like one read from disk, and rewrites the whole file.
 * Open has to come before Write or DeleteKey, which refuse to work on a closed object.
 */
#include "kernel/host/host_ini_file.h"

#include "kernel/host/host_files.h"
#include "kernel/lib/text_ops.h"

namespace {

constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxLines = 65536;

// Strips "\r" at the end only, so files with CRLF line ends parse like LF ones; the raw text still
// carries the "\r" back to disk.
std::string_view Trim(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
  return text.substr(b, e - b);
}

// Keys and sections hold no line breaks, "=" or brackets that would change
// the file's shape.
std::string CleanName(std::string_view name) {
  // Dropped characters close the gap: "COM[1]" becomes "COM1", so both spellings name the same
  // key.
  std::string out;
  for (char c : Trim(name)) {
    if (c == '\r' || c == '\n' || c == '=' || c == '[' || c == ']') continue;
    out.push_back(c);
  }
  return out;
}

// Each break becomes a blank, which keeps the entry on one line. "=" may stay, since ParseLine
// splits at the first one only.
std::string CleanValue(std::string_view value) {
  std::string out;
  for (char c : value) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
  return out;
}

}  // namespace

// Sorts a line into header, entry or neither. Both flags stay false for blanks, comments, a "["
// without "]", and text without "=" or without a key; such a line survives through raw alone.
THostIniFile::TLine THostIniFile::ParseLine(std::string_view raw) {
  TLine line;
  line.raw = std::string(raw);
  const std::string_view t = Trim(raw);
  if (t.empty() || t[0] == ';' || t[0] == '#') return line;
  if (t[0] == '[') {
    // The first "]" ends the name: "[a[b]" gives "a[b", and whatever follows the bracket is
    // ignored.
    const size_t close = t.find(']');
    if (close == std::string_view::npos) return line;
    line.header = true;
    line.section = std::string(Trim(t.substr(1, close - 1)));
    return line;
  }
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return line;
  line.key = std::string(Trim(t.substr(0, eq)));
  if (line.key.empty()) return line;
  std::string_view value = Trim(t.substr(eq + 1));
  // The size check keeps a lone quote from counting as both ends of a pair. Unquoting comes after
  // trimming, so blanks inside the quotes survive.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  line.value = std::string(value);
  line.entry = true;
  return line;
}

bool THostIniFile::Open(const std::string& path) {
  path_ = path;
  // Set before the early return below, because a missing file still counts as open and can be
  // written.
  open_ = true;
  lines_.clear();
  if (!HostFileExists(path)) return true;
  std::string text;
  if (!HostReadFileText(path, text, kMaxFileBytes)) return false;
  SetText(text);
  return true;
}

void THostIniFile::Close() {
  open_ = false;
  lines_.clear();
}

void THostIniFile::SetText(std::string_view text) {
  lines_.clear();
  // A final "\n" leaves an empty rest and ends the loop, so it adds no blank line: "a\nb\n" and
  // "a\nb" both give two lines.
  while (!text.empty() && lines_.size() < kMaxLines) {
    const size_t end = text.find('\n');
    lines_.push_back(ParseLine(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text = text.substr(end + 1);
  }
}

std::string THostIniFile::Text() const {
  std::string text;
  for (const TLine& line : lines_) {
    text += line.raw;
    text += '\n';
  }
  return text;
}

// Takes the first header that matches and ends at the next header of any name, or at the end of
// the list. A later section of the same name is therefore not searched.
void THostIniFile::SectionRange(std::string_view section, size_t& header, size_t& end) const {
  header = std::string::npos;
  end = lines_.size();
  // Names compare in the form a write gives them: a hand-written name that
  // holds a bracket or a break is found by the name the file lists.
  const std::string wanted = CleanName(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!lines_[i].header) continue;
    if (header != std::string::npos) {
      end = i;
      return;
    }
    if (StrSameText(CleanName(lines_[i].section), wanted)) header = i;
  }
}

// Expects key already cleaned, as it cleans only the stored side. With duplicate keys the first
// one wins.
size_t THostIniFile::FindKey(std::string_view section, std::string_view key) const {
  size_t header;
  size_t end;
  SectionRange(section, header, end);
  if (header == std::string::npos) return std::string::npos;
  for (size_t i = header + 1; i < end; ++i) {
    if (lines_[i].entry && StrSameText(CleanName(lines_[i].key), key)) return i;
  }
  return std::string::npos;
}

bool THostIniFile::Read(std::string_view section, std::string_view key, std::string& out) const {
  out.clear();
  const size_t i = FindKey(section, CleanName(key));
  if (i == std::string::npos) return false;
  out = lines_[i].value;
  return true;
}

std::string THostIniFile::ReadOr(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  std::string value;
  if (!Read(section, key, value)) return std::string(def);
  return value;
}

bool THostIniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
  if (!open_) return false;
  const std::string s = CleanName(section);
  const std::string k = CleanName(key);
  if (k.empty()) return false;
  const std::string raw = k + "=" + CleanValue(value);
  const size_t i = FindKey(s, k);
  if (i != std::string::npos) {
    // Parsing the new raw text gives memory the same value a reload would, and the entry keeps its
    // place in the file.
    lines_[i] = ParseLine(raw);
    return Save();
  }
  size_t header;
  size_t end;
  SectionRange(s, header, end);
  if (header == std::string::npos) {
    // A blank line sets the new section apart, unless the list is empty or already ends in one.
    if (!lines_.empty() && !Trim(lines_.back().raw).empty()) lines_.push_back(ParseLine(""));
    lines_.push_back(ParseLine("[" + s + "]"));
    lines_.push_back(ParseLine(raw));
    return Save();
  }
  // After the section's last non-blank line, so blank separators stay put.
  size_t at = end;
  while (at > header + 1 && Trim(lines_[at - 1].raw).empty()) --at;
  // With the header at 1, entries at 2 to 4, a blank at 5 and the next header at 6, at goes from 6
  // to 5 and the new entry lands before the blank.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), ParseLine(raw));
  return Save();
}

bool THostIniFile::DeleteKey(std::string_view section, std::string_view key) {
  if (!open_) return false;
  const size_t i = FindKey(section, CleanName(key));
  // Nothing changed, so the file is not rewritten.
  if (i == std::string::npos) return true;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
  return Save();
}

std::vector<std::string> THostIniFile::Keys(std::string_view section) const {
  std::vector<std::string> keys;
  size_t header;
  size_t end;
  SectionRange(section, header, end);
  if (header == std::string::npos) return keys;
  for (size_t i = header + 1; i < end; ++i) {
    // Names go out as the file spells them, not cleaned; Read, Write and DeleteKey clean them on
    // the way back in.
    if (lines_[i].entry) keys.push_back(lines_[i].key);
  }
  return keys;
}

bool THostIniFile::Save() {
  const std::string text = Text();
  return HostWriteFileAtomic(path_, text.data(), text.size());
}
