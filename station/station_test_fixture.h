// Test fixture of the station assembly: a station directory of its own, the
// board host on a manual clock, smaller flash images (16 MB) so that tests
// stay quick, and a main window whose questions a fake host answers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/flash/board_host.h"
#include "kernel/flash/flash_store.h"
#include "kernel/flash/hardware_header.h"
#include "kernel/host/host_files.h"
#include "kernel/host/kernel_state.h"
#include "kernel/lib/clock.h"
#include "station/hard_node.h"
#include "station/kernel_start.h"
#include "station/main_window.h"
#include "station/station_tree.h"
#include "station/subsystems.h"
#include "tree/system/system_node.h"

namespace station_test {

// Answers the window's questions from a list (the question's default when
// the list is empty) and records what happened.
class TFakeHost : public TMainWindowHost {
 public:
  bool Ask(const TQuestion& question) override {
    asked.push_back(question);
    if (during_ask) during_ask(question);
    if (answers.empty()) return question.DefaultYes;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowError(std::string_view, std::string_view text) override {
    errors.emplace_back(text);
  }
  void EndApplication() override { ++ended; }
  bool OpenBrowser(const std::string& address) override {
    opened.push_back(address);
    return true;
  }
  void Report(std::string_view line) override { reports.emplace_back(line); }

  std::vector<TQuestion> asked;
  std::deque<bool> answers;
  std::function<void(const TQuestion&)> during_ask;
  int ended = 0;
  std::vector<std::string> errors;
  std::vector<std::string> opened;
  std::vector<std::string> reports;
};

inline constexpr uint16_t kTestSectorCount = 128;

class StationFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/station_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = std::string(tmpl) + "/";
    RegisterStationClasses();
    KernelClock().SetSource(&clock);
    ClockInit();
    ClockTick();
    hard = KernelStart<THard_RB417>(dir);
    StationHardwareHeader().SectorCount = kTestSectorCount;
  }
  void TearDown() override {
    window.reset();
    root.reset();
    hard.reset();
    CancelStationRestart();
    ClearKernelRunning();
    KernelClock().SetSource(nullptr);
    HostDeleteDirTree(dir.substr(0, dir.size() - 1));
  }

  // A window shown: its first tree is built.
  TMainFiche& Show() {
    window = std::make_unique<TMainFiche>(host);
    window->FormCreate();
    window->FormShow();
    return *window;
  }
  // One tick 10 ms after the last one.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(10);
      window->DoTimer();
    }
  }
  // Ticks until the flash store has nothing queued and no save runs (and
  // one more); false when that did not happen within max ticks.
  bool TickUntilStorageIdle(int max = 20000) {
    for (int i = 0; i < max; ++i) {
      TNodHard* node = HardNode();
      TNodFlashDisk* store = node != nullptr ? node->FlashStore() : nullptr;
      if (store == nullptr || (store->AgentCount() == 0 && !hard->StorageBusy())) {
        Tick();
        return true;
      }
      Tick();
    }
    return false;
  }

  std::string dir;
  TManualClockSource clock;
  THardPtr<THard_RB417> hard;
  TFakeHost host;
  std::unique_ptr<TMainFiche> window;
  TNodRootPtr root;  // a tree built without the window
};

}  // namespace station_test
