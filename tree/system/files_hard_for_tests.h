// A memory hardware object whose flash-store files can also be read whole
// (firmware files and the like), for the tests of the devices that load
// them. The files are the base's own map, so FileExist and FileRead agree.
#pragma once

#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "tree/system/memory_hard_for_tests.h"

class TFilesHard : public TMemoryHard {
 public:
  bool FileRead(std::string_view name, TBuffer* buffer) override {
    ++reads;
    auto it = files.find(std::string(name));
    if (it == files.end() || buffer == nullptr) return false;
    buffer->Clear();
    buffer->AppendStr(it->second);
    return true;
  }
  int reads = 0;

 protected:
  friend class THard;
  TFilesHard() = default;
};
