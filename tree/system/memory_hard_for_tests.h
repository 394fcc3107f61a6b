// A hardware object for the tests and fuzz targets of tree/system: files in
// memory and a configuration store kept as the board host keeps "Config.ini"
// (lines "section.key=value" ended by CR, names compared without case), with
// counters for what the System and configuration nodes ask of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/text_ops.h"

// The Ini calls search and edit one text buffer, and the file calls work on a plain map from name
// to content. A test sets the answer fields, such as config_state and storage_busy, runs the code
// under test and then reads the counters. IniSectionReset and IniNextEntry share the single
// position walk_, so one section walk can be in progress at a time.
class TMemoryHard : public THard {
 public:
  // ---- the configuration store -------------------------------------------
  void SetIniText(std::string_view text) {
    ini_.Clear();
    ini_.AppendStr(text);
    // walk_ is an offset into the text just replaced, so it must start over with the new one.
    walk_ = 0;
  }
  std::string IniText() const { return std::string(ini_.View()); }

  // Rebuilds the store from the lines of the other sections. Clearing "net" in
  // "net.ip=1\rweb.port=80" leaves "web.port=80\r": a kept line gets its CR even if it had none,
  // and empty lines are gone because Lines skips them.
  void IniClear(std::string_view section) override {
    std::string kept;
    for (const std::string& line : Lines()) {
      if (!StrSameText(StrBeforeChar(line, '.'), section)) kept += line + '\r';
    }
    SetIniText(kept);
  }
  bool IniFlush() override {
    ++flushes;
    return true;
  }
  TComResult IniState() override { return ini_state; }
  std::string IniReadString(std::string_view section, std::string_view key,
                            std::string_view def) override {
    std::string out;
    ini_.GetValue(Name(section, key), def, out);
    return out;
  }
  void IniWriteString(std::string_view section, std::string_view key,
                      std::string_view value) override {
    ini_.SetValue(Name(section, key), value);
    // Counts calls, so writing the value already stored counts too.
    ++writes;
  }
  int32_t IniReadInt(std::string_view section, std::string_view key, int32_t def) override {
    return ini_.GetValueInt(Name(section, key), def);
  }
  void IniWriteInt(std::string_view section, std::string_view key, int32_t value) override {
    ini_.SetValueInt(Name(section, key), value);
    ++writes;
  }
  void IniSectionReset() override { walk_ = 0; }
  // Goes on from walk_ and gives the next line of the section without its "section." prefix. With
  // "net.ip=1\rweb.port=80\r" and section "web", the first call passes over the "net" line, gives
  // "port=80" and leaves walk_ at 21; the second returns false. Call IniSectionReset before a new
  // walk.
  bool IniNextEntry(std::string_view section, std::string& out, size_t max_len) override {
    const std::string_view text = ini_.View();
    while (walk_ < text.size()) {
      size_t end = text.find('\r', walk_);
      // A last line without CR ends where the text ends.
      if (end == std::string_view::npos) end = text.size();
      const std::string line =
          StrRemoveCtrlChars(text.substr(walk_, std::min(end - walk_, max_len)));
      // Moved on before the line is judged, so that a line passed over by continue is not read
      // again.
      walk_ = end + 1;
      if (line.empty()) continue;
      const size_t dot = line.find('.');
      if (dot == std::string::npos || !StrSameText(line.substr(0, dot), section)) continue;
      out = line.substr(dot + 1, max_len);
      return true;
    }
    return false;
  }
  // Answers true whether or not the key was there, and leaves the writes counter alone.
  bool IniDeleteKey(std::string_view section, std::string_view key) override {
    ini_.DeleteValue(Name(section, key));
    return true;
  }

  // ---- files ---------------------------------------------------------------
  bool FileExist(std::string_view name, bool create) override {
    // An existing file keeps its content; with create the answer is true either way.
    if (create && !files.count(std::string(name))) files[std::string(name)] = {};
    return files.count(std::string(name)) != 0;
  }
  bool FileRename(std::string_view old_name, std::string_view new_name) override {
    auto it = files.find(std::string(old_name));
    // A rename never overwrites: a taken new name is refused, and so is renaming a file to its own
    // name.
    if (new_name.empty() || it == files.end() || files.count(std::string(new_name))) return false;
    // The content is moved out first because erase destroys the entry that holds it.
    std::string data = std::move(it->second);
    files.erase(it);
    files[std::string(new_name)] = std::move(data);
    return true;
  }
  bool SaveConfig(TBuffer* buffer) override {
    if (buffer == nullptr) return false;
    ++config_saves;
    files[StructureFileName()] = std::string(buffer->View());
    return true;
  }
  TComResult ConfigState() override { return config_state; }
  bool StorageBusy() override { return storage_busy; }

  // ---- restarts --------------------------------------------------------------
  void Restart() override { ++restarts; }
  void RebootHost(uint8_t mode) override { reboot_mode = mode; }

  std::map<std::string, std::string> files;
  TComResult config_state = kComOk;
  bool storage_busy = false;
  int flushes = 0;
  // What IniState answers: a test sets where the last flush stands.
  TComResult ini_state = kComOk;
  int writes = 0;
  int config_saves = 0;
  int restarts = 0;
  // -1 means no reboot was asked for; a real mode is a uint8_t and so lies in 0 to 255.
  int reboot_mode = -1;

 protected:
  friend class THard;
  TMemoryHard() : ini_(0, 256) {}

 private:
  static std::string Name(std::string_view section, std::string_view key) {
    std::string name(section);
    name += '.';
    name += key;
    return name;
  }
  // Returns copies without their CR, which stay valid when the buffer is replaced.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const std::string_view text = ini_.View();
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\r', pos);
      if (end == std::string_view::npos) end = text.size();
      if (end > pos) lines.emplace_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
    return lines;
  }

  TBuffer ini_;
  // Where IniNextEntry reads next; it can stand one past the end after a last line without CR.
  size_t walk_ = 0;
};
