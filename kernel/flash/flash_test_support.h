// Test fixture of the flash store: a station directory of its own, a tree
// on a manual clock, and a store declared under its root.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/flash/flash_agents.h"
#include "kernel/flash/flash_store.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/load_faults.h"
#include "tree/core/root.h"

namespace flash_test {

// The bytes as upper-case hex pairs, spaced.
inline std::string Hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

class FlashFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/flash_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = std::string(tmpl) + "/";
    RegisterFlashClasses();
    KernelClock().SetSource(&clock);
    ClockInit();
    ClockTick();
  }
  void TearDown() override {
    root.reset();
    KernelClock().SetSource(nullptr);
    HostDeleteDirTree(dir.substr(0, dir.size() - 1));
  }

  // A new tree with a store on the image file of dir, started by a first
  // pass. Small images keep no space in reserve.
  TNodFlashDisk* Open(uint16_t sector_count = 32, uint32_t sector_size = 65536,
                      std::string_view image_dir = {}) {
    root = TNodRoot::CreateRoot();
    store = DeclareFlashDisk(root.get(), 5, "FlashDisk", sector_count, sector_size,
                             image_dir.empty() ? dir : std::string(image_dir));
    if (store == nullptr) return nullptr;
    if (sector_count < 512) store->SetSpaceReserve(0);
    root->RunTasks();
    return store;
  }
  // Frees the tree (the store stops: drains and saves) and opens it again.
  TNodFlashDisk* Reopen(uint16_t sector_count = 32, uint32_t sector_size = 65536) {
    root.reset();
    store = nullptr;
    return Open(sector_count, sector_size);
  }
  void Pass(int64_t ms = 10) {
    clock.Advance(ms);
    ClockTick();
    root->RunTasks();
  }
  // Passes until no agent is queued and no save runs; the passes it took.
  // A save's flush runs beside the passes, as long as the disk takes (whole
  // seconds on a busy machine): passes wait a moment for it rather than
  // spending the limit.
  int RunUntilIdle(int max = 100000) {
    int n = 0;
    while ((store->AgentCount() > 0 || store->SaveRunning() || store->SaveDue()) && n < max) {
      if (store->AgentCount() == 0 && store->SaveRunning() && n > 1000) usleep(1000);
      Pass();
      ++n;
    }
    Pass();
    return n;
  }
  static std::string Bytes(size_t n, uint32_t seed = 1) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      s[i] = char(seed >> 16);
    }
    return s;
  }
  bool Write(std::string_view name, std::string_view bytes) {
    TBuffer b;
    b.AppendStr(bytes);
    return store->WriteFile(name, &b);
  }
  // The file's contents; "<none>" when it cannot be read.
  std::string Read(std::string_view name) {
    TBuffer b;
    if (!store->ReadFile(name, &b)) return "<none>";
    return std::string(b.View());
  }
  std::string ImagePath() const { return dir + std::string(kFlashImageFileName); }

  TManualClockSource clock;
  TNodRootPtr root;
  TNodFlashDisk* store = nullptr;
  std::string dir;
};

// A flash fixture for the loading cases: the list of load faults starts
// and ends empty, so that each case sees only the faults it caused.
class LoadFaultFixture : public FlashFixture {
 protected:
  void SetUp() override {
    FlashFixture::SetUp();
    ClearLoadFaults();
  }
  void TearDown() override {
    ClearLoadFaults();
    FlashFixture::TearDown();
  }
};

}  // namespace flash_test
