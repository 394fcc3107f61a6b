// THostIniFile: the PC host's own small INI file ("[SECTION]" headers and
// "key=value" lines), which keeps the window positions and the serial port
// map.
//
// Sections and keys compare without ASCII case; blanks around keys and
// values are ignored, and a value in double quotes loses them. Every change
// is written to the file at once, atomically; lines the reader does not
// understand (comments, blank lines) are kept as they are. A missing file is
// an empty INI, created by the first write.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class THostIniFile {
 public:
  // Reads the file (a missing one is empty). False only when it exists and
  // cannot be read; the object is open either way.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return open_; }
  const std::string& Path() const { return path_; }
  // Reads the file again, dropping what is in memory.
  bool Reload() { return Open(path_); }

  // The value; false (out empty) when the key is absent.
  bool Read(std::string_view section, std::string_view key, std::string& out) const;
  std::string ReadOr(std::string_view section, std::string_view key, std::string_view def) const;
  // Replaces the key's value or adds the key (and its section), then saves.
  // False when closed or the file cannot be written; memory then keeps the
  // change and the next successful write saves it too.
  bool Write(std::string_view section, std::string_view key, std::string_view value);
  // Removes the key; true also when it was absent. False when the file
  // cannot be written.
  bool DeleteKey(std::string_view section, std::string_view key);
  // The key names of a section, in file order.
  std::vector<std::string> Keys(std::string_view section) const;

  // The text as it would be written (for the parser's tests and fuzzing).
  std::string Text() const;
  // Replaces the content by a text, without writing it.
  void SetText(std::string_view text);

 private:
  struct TLine {
    std::string raw;      // the line as read or made
    std::string section;  // header lines: the section name
    std::string key;      // entry lines: the key (trimmed)
    std::string value;    // entry lines: the value (trimmed, unquoted)
    bool header = false;
    bool entry = false;
  };
  static TLine ParseLine(std::string_view raw);
  // Index range [begin, end) of a section's lines after its header;
  // begin == npos when the section is absent.
  void SectionRange(std::string_view section, size_t& header, size_t& end) const;
  size_t FindKey(std::string_view section, std::string_view key) const;
  bool Save();

  std::string path_;
  bool open_ = false;
  std::vector<TLine> lines_;
};
