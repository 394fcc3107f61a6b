/*
 * Decides which names of a remote listing a transfer job may use. FtpParseListing cuts the text
 * into lines, finds the name behind the columns and hands on only names that FtpSafeEntryName
 * accepts. TFtpMask is separate: the caller applies it to the entries it receives, so folders can
 * be treated differently from files. The mask is split once in the constructor, and each file name
 * is split the same way when it is compared.
 */
#include "drivers/ftp/ftp_listing.h"

#include "kernel/lib/text_ops.h"

namespace {

// The first and second "."-fields of a name.
void SplitName(std::string_view name, std::string_view& base, std::string_view& ext) {
  // "a.tar.gz" gives base "a" and extension "tar"; a name without a dot is all base, with an empty
  // extension.
  const size_t dot = name.find('.');
  base = name.substr(0, dot);
  ext = {};
  if (dot == std::string_view::npos) return;
  ext = name.substr(dot + 1);
  ext = ext.substr(0, ext.find('.'));
}

bool StartsWithText(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && StrSameText(text.substr(0, head.size()), head);
}

bool EndsWithText(std::string_view text, std::string_view tail) {
  // The size test must come first: the subtraction is unsigned and would wrap for a tail longer
  // than the text.
  return text.size() >= tail.size() && StrSameText(text.substr(text.size() - tail.size()), tail);
}

bool ContainsText(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (StrSameText(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

// A name part against a file's base name: "*", "*abc", "abc*", "*abc*" or
// an exact text.
bool BaseMatches(std::string_view pattern, std::string_view base) {
  const bool lead = !pattern.empty() && pattern.front() == '*';
  // A lone "*" counts as leading only, so one star is not taken for both ends. "*po*" has both,
  // and substr(1, 2) leaves "po".
  const bool trail = pattern.size() > 1 && pattern.back() == '*';
  if (pattern == "*") return true;
  if (lead && trail) return ContainsText(base, pattern.substr(1, pattern.size() - 2));
  if (lead) return EndsWithText(base, pattern.substr(1));
  if (trail) return StartsWithText(base, pattern.substr(0, pattern.size() - 1));
  return StrSameText(base, pattern);
}

}  // namespace

TFtpMask::TFtpMask(std::string_view mask) {
  all_ = mask.empty() || mask == "*.*";
  if (all_) return;
  std::string_view name;
  std::string_view ext;
  SplitName(mask, name, ext);
  name_ = name;
  ext_ = ext;
}

bool TFtpMask::Matches(std::string_view file_name) const {
  if (all_) return true;
  std::string_view base;
  std::string_view ext;
  SplitName(file_name, base, ext);
  if (ext_ != "*") {
    if (name_ == "*") return StrSameText(ext, ext_);
    const bool wild = !name_.empty() && (name_.front() == '*' || name_.back() == '*');
    // With no star in the name part, "x.csv" is compared with the whole file name instead of field
    // by field.
    if (!wild) return StrSameText(file_name, name_ + "." + ext_);
    return StrSameText(ext, ext_) && BaseMatches(name_, base);
  }
  return BaseMatches(name_, base);
}

bool FtpSafeEntryName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  for (char c : name) {
    // Where char is signed, bytes from 128 up would be negative and fall under the test for
    // control characters; the cast lets such names through.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

int FtpParseListing(std::string_view listing,
                    const std::function<void(const TFtpListEntry&)>& take) {
  int taken = 0;
  while (!listing.empty()) {
    const size_t lf = listing.find('\n');
    std::string_view line = listing.substr(0, lf);
    listing = lf == std::string_view::npos ? std::string_view{} : listing.substr(lf + 1);
    // Only a bare LF gives an empty line. A "\r\n" leaves "\r", which has no columns and is
    // skipped below without ending the listing.
    if (line.empty()) break;
    const bool is_dir = line.front() == 'd';
    // The line's CR goes; a listing with bare LF line ends keeps its names
    // whole.
    std::string_view rest = line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
    // Skip eight blank-separated columns.
    int columns = 0;
    size_t i = 0;
    while (columns < 8 && i < rest.size()) {
      while (i < rest.size() && rest[i] == ' ') ++i;
      if (i >= rest.size()) break;
      while (i < rest.size() && rest[i] != ' ') ++i;
      ++columns;
    }
    // Drops lines that are no entries, such as "total 12" with its two columns.
    if (columns < 8) continue;
    while (i < rest.size() && rest[i] == ' ') ++i;
    // Everything behind the columns is the name, so blanks inside it stay: "sub dir".
    const std::string_view name = rest.substr(i);
    if (!FtpSafeEntryName(name)) continue;
    take(TFtpListEntry{std::string(name), is_dir});
    ++taken;
  }
  return taken;
}
