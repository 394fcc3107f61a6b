/*
 * Turns a file or directory name written in a formula into a checked relative path. Both checks
 * trim the name and clean it with CleanRelative; only StationFileName then puts the shared
 * g_directory in front. SetFormulaDirectory stores its text as it stands, so the "/" at its end
 * must already be there.
 */
#include "logic/formula/station_files.h"

#include "kernel/lib/text_ops.h"

namespace {

std::string g_directory;

// Relative, without "..", NUL or drive; "\" read as "/"; "." parts and
// doubled "/" dropped.
bool CleanRelative(std::string_view name, std::string& out) {
  out.clear();
  std::string text(name);
  for (char& ch : text) {
    if (ch == '\\') ch = '/';
    if (ch == '\0') return false;
  }
  if (!text.empty() && text[0] == '/') return false;
  if (text.size() >= 2 && text[1] == ':') return false;
  size_t begin = 0;
  // Empty parts drop out here, so "a\.\b//c" gives "a/b/c", and "" or "." gives an empty result
  // that only the directory check accepts.
  while (begin <= text.size()) {
    size_t end = text.find('/', begin);
    if (end == std::string::npos) end = text.size();
    const std::string_view part = std::string_view(text).substr(begin, end - begin);
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    begin = end + 1;
  }
  // Dropping "." parts can bring a drive form to the front ("./C:x").
  return !(out.size() >= 2 && out[1] == ':');
}

}  // namespace

bool StationFileName(std::string_view name, std::string& out) {
  std::string rel;
  if (!CleanRelative(StrTrim(name), rel) || rel.empty()) return false;
  out = g_directory + rel;
  return true;
}

bool StationDirName(std::string_view name, std::string& out) {
  std::string rel;
  if (!CleanRelative(StrTrim(name), rel)) return false;
  out = rel.empty() ? rel : rel + "/";
  return true;
}

const std::string& FormulaDirectory() {
  return g_directory;
}
void SetFormulaDirectory(std::string_view dir) {
  g_directory = dir;
}
