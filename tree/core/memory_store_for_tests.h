// The structure file in memory, for the tests that save a tree and load it
// back: what the last save wrote, handed to the next load.
#pragma once

#include <string>

#include "kernel/lib/buffer.h"
#include "tree/core/root.h"

class TMemoryStore : public TStructureStore {
 public:
  bool LoadConfig(TBuffer& buffer) override {
    if (file.empty()) return false;
    buffer.Clear();
    return buffer.AppendStr(file);
  }
  bool SaveConfig(TBuffer& buffer) override {
    file.assign(buffer.View());
    return true;
  }
  void SetConfigState(TComResult) override {}
  std::string file;
};
