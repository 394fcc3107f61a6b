/*
 * Checks the behaviour THard gives to every host, using a small host that keeps its files in
 * memory and counts what is asked of it. Creation, shutdown and the reset hook write to one shared
 * call list, so their order can be compared as a whole. Time comes from a manual clock: a test
 * sets the uptime, runs one kernel tick and looks at what reached the host, without waiting. The
 * file name functions are static and are tested without a host.
 */
#include "kernel/host/hard.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/host/kernel_state.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"

namespace {

// Global because both the host and the plain function used as reset hook write to it, and because
// it must outlive the host to receive "destroyed".
std::vector<std::string> g_calls;

// A host that keeps its files in memory, as a board host keeps them in its
// flash store: the base's file helpers must reach them through the virtual
// operations.
class TMemoryHard : public THard {
 public:
  void Init() override { g_calls.push_back("Init"); }
  void Done() override { g_calls.push_back("Done"); }
  bool SetSignal(uint8_t state) override {
    g_calls.push_back("SetSignal " + std::to_string(state));
    return true;
  }
  // Only counted; the run flag stays as it is, so a test can see how often a restart was fired.
  void Restart() override { ++restarts; }
  void PlatformTick() override {
    ++platform_ticks;
    if (clear_run_flag_in_tick) ClearKernelRunning();
  }
  bool FileRead(std::string_view name, TBuffer* buffer) override {
    // Cleared before the lookup, so a missing file leaves an empty buffer and not the old content.
    buffer->Clear();
    auto it = files.find(std::string(name));
    if (it == files.end()) return false;
    return buffer->AppendStr(it->second);
  }
  bool FileWrite(std::string_view name, const TBuffer* buffer) override {
    files[std::string(name)] = std::string(buffer->View());
    return true;
  }
  bool FileAppend(std::string_view name, const TBuffer* buffer) override {
    // operator[] makes an empty entry for an unknown name, so appending creates the file.
    files[std::string(name)] += std::string(buffer->View());
    return true;
  }
  ~TMemoryHard() override { g_calls.push_back("destroyed"); }

  std::map<std::string, std::string> files;
  int restarts = 0;
  int platform_ticks = 0;
  // Lets a test drop the run flag in the middle of a kernel tick.
  bool clear_run_flag_in_tick = false;

 protected:
  // The constructor is protected, so the host is made through THard::Create, which needs this
  // access.
  friend class THard;
  TMemoryHard() = default;
};

void ResetHook() { g_calls.push_back("KernelReset"); }

class HardTest : public ::testing::Test {
 protected:
  // Clock and hook have to be in place before Create, because creation already calls the hook.
  void SetUp() override {
    g_calls.clear();
    KernelClock().SetSource(&clock_);
    old_hook_ = SetKernelResetHook(ResetHook);
    hard_ = THard::Create<TMemoryHard>();
    ClockTick();  // the uptime starts at the first reading after the reset
  }
  void TearDown() override {
    hard_.reset();
    SetKernelResetHook(old_hook_);
    // clock_ is a member of the fixture, so the kernel clock must let go of it before the fixture
    // is destroyed.
    KernelClock().SetSource(nullptr);
    ClearKernelRunning();
  }
  // Advances the clock to the given uptime and runs the kernel's tick.
  uint8_t TickAt(int32_t uptime_secs) {
    // Widened before the multiplication; in 32 bits the milliseconds would overflow after 2147483
    // seconds.
    clock_.SetMonotonicMs(int64_t{uptime_secs} * 1000);
    return KernelTick();
  }

  TManualClockSource clock_;
  TKernelResetHook old_hook_ = nullptr;
  THardPtr<TMemoryHard> hard_;
};

TEST_F(HardTest, CreationSequenceAndSingleton) {
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Init", "KernelReset", "SetSignal 0"}));
  EXPECT_EQ(Hard(), hard_.get());
  EXPECT_EQ(hard_->Mode(), 4);
  EXPECT_EQ(hard_->MemFreePercent(), 100);
  EXPECT_EQ(hard_->DiskFreePercent(), 100);
  EXPECT_EQ(hard_->StructureFileName(), "Structure.VZ4");
  g_calls.clear();
  hard_.reset();
  // Done runs while the object is still complete; after the destructor has begun, an overridden
  // Done could no longer be reached.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Done", "destroyed"}));
  EXPECT_EQ(Hard(), nullptr);
}

TEST_F(HardTest, FiguresResetOnTheFirstTickAndEveryTenSeconds) {
  EXPECT_EQ(hard_->NextStatsTime(), 0);
  TickAt(0);
  EXPECT_EQ(hard_->NextStatsTime(), 10);
  // The first tick set the next time to 0 + 10, so 9 changes nothing and 10 is due. The host's own
  // tick runs on all three.
  TickAt(9);
  EXPECT_EQ(hard_->NextStatsTime(), 10);
  TickAt(10);
  EXPECT_EQ(hard_->NextStatsTime(), 20);
  EXPECT_EQ(hard_->MemSize(), THard::kStartMemory);
  EXPECT_EQ(hard_->platform_ticks, 3);
}

TEST_F(HardTest, RestartInFiresOnceAfterItsTime) {
  TickAt(100);
  // Asked at 100, the restart is set for 103 and fires once the uptime is greater than that, so at
  // 104.
  hard_->RestartIn(3);
  TickAt(103);
  EXPECT_EQ(hard_->restarts, 0) << "not before the uptime has passed the time";
  TickAt(104);
  EXPECT_EQ(hard_->restarts, 1);
  TickAt(110);
  EXPECT_EQ(hard_->restarts, 1) << "once";
  hard_->RestartIn(3);
  TickAt(112);
  // The second request replaces the first: 110 + 3 = 113 becomes 112 + 10 = 122. The tick at 114
  // therefore does nothing, and the one at 123 fires.
  hard_->RestartIn(10);  // moved
  TickAt(114);
  EXPECT_EQ(hard_->restarts, 1);
  TickAt(123);
  EXPECT_EQ(hard_->restarts, 2);
}

// A restart asked in the very first second (time 0) is not lost.
TEST_F(HardTest, RestartInZeroAtUptimeZero) {
  hard_->RestartIn(0);
  // The restart time is 0 here, so 0 cannot stand for "no restart"; whether one is pending has to
  // be known separately.
  EXPECT_TRUE(hard_->RestartPending());
  TickAt(0);
  EXPECT_EQ(hard_->restarts, 0);
  TickAt(1);
  EXPECT_EQ(hard_->restarts, 1);
  EXPECT_FALSE(hard_->RestartPending());
}

TEST_F(HardTest, KernelTickAnswersTheRunFlagReadBeforeTheHostTick) {
  SetKernelRunning();
  hard_->clear_run_flag_in_tick = true;
  // The host clears the flag during this tick, but the answer was read before, so the change shows
  // in the answer of the next tick.
  EXPECT_EQ(TickAt(1), 1);
  EXPECT_EQ(KernelRunFlag(), 0);
  EXPECT_EQ(TickAt(2), 0);
}

TEST_F(HardTest, FileHelpersGoThroughTheHostsFileOperations) {
  EXPECT_FALSE(hard_->FileCopy("missing", "target", false));
  EXPECT_EQ(hard_->files.count("target"), 0u) << "nothing written";
  EXPECT_TRUE(hard_->FileAppendText("log", "ab"));
  EXPECT_TRUE(hard_->FileAppendText("log", "cd"));
  // An empty text answers false and leaves the log unchanged.
  EXPECT_FALSE(hard_->FileAppendText("log", ""));
  EXPECT_EQ(hard_->files["log"], "abcd");
  EXPECT_TRUE(hard_->FileCopy("log", "copy", false));
  // The last argument chooses between replacing and appending: false wrote "abcd", and true adds
  // the same text again.
  EXPECT_TRUE(hard_->FileCopy("log", "copy", true));
  EXPECT_EQ(hard_->files["copy"], "abcdabcd");
}

TEST(HardNames, FileKindsAndNameTexts) {
  struct TRow {
    const char* name;
    uint8_t kind;
  };
  // Case does not matter, and just the part after the last dot counts: "x.tar.bak" is judged by
  // "bak". No extension and an unknown one both give 0.
  for (const TRow& r : {TRow{"a.vz4", 1}, TRow{"B.VZ4", 1}, TRow{"noext", 0}, TRow{"x.txt", 0},
                        TRow{"x.tar.bak", 25}, TRow{"Config.ini", 24}, TRow{"fw.Z8PCK", 28}}) {
    EXPECT_EQ(THard::FileKind(r.name), r.kind) << r.name;
  }
  EXPECT_EQ(THard::StripFileExt("Structure.VZ4"), "Structure");
  EXPECT_EQ(THard::StripFileExt("Structure"), "Structure");
  EXPECT_EQ(THard::ChangeFileExt("Structure.VZ4", "BAK"), "Structure.BAK");
  // Extensions are cut to 15 characters; this one has 17 and loses "pq".
  EXPECT_EQ(THard::GetFileExt("a.abcdefghijklmnopq"), "abcdefghijklmno");
  EXPECT_EQ(THard::GetFileExt("plain"), "");
  // Both separators are accepted, and the directory comes back without the one at its end.
  EXPECT_EQ(THard::GetFileDir("a\\b\\c.txt"), "a\\b");
  EXPECT_EQ(THard::GetFileDir("a/b/c.txt"), "a/b");
  EXPECT_EQ(THard::GetFileDir("c.txt"), "");
}

}  // namespace
