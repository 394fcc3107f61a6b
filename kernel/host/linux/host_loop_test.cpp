#include "kernel/host/host_loop.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "kernel/host/linux/host_wait_test_support.h"

namespace {

// Every wait is bounded: a loop that stops delivering fails the test instead
// of hanging it.
using host_test::kWaitMs;

struct TPipe {
  int r = -1;
  int w = -1;
  TPipe() {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      r = fds[0];
      w = fds[1];
    }
  }
  ~TPipe() { CloseBoth(); }
  void CloseRead() {
    if (r >= 0) close(r);
    r = -1;
  }
  void CloseBoth() {
    CloseRead();
    if (w >= 0) close(w);
    w = -1;
  }
  void Put(char c = 'x') const { ASSERT_EQ(write(w, &c, 1), 1); }
  int Drain() const {
    char buf[64];
    int n = 0;
    ssize_t got;
    while ((got = read(r, buf, sizeof buf)) > 0) n += static_cast<int>(got);
    return n;
  }
};

class HostLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    THostError error;
    loop_ = THostLoop::Create(&error);
    ASSERT_NE(loop_, nullptr) << error.Text();
  }
  // Each test ends with the loop holding nothing.
  void TearDown() override {
    if (!loop_) return;
    EXPECT_EQ(loop_->WatchCount(), 0u);
    loop_->DrainDeferred();
    EXPECT_EQ(loop_->DeferredCount(), 0u);
  }
  std::unique_ptr<THostLoop> loop_;
};

TEST_F(HostLoopTest, TicksArriveAndAreCounted) {
  int handled = 0;
  loop_->SetTickHandler([&] { ++handled; });
  EXPECT_EQ(loop_->RunUntil([&] { return handled >= 5; }, kWaitMs), THostLoop::TRunEnd::kDone);
  EXPECT_EQ(handled, 5);
  EXPECT_EQ(loop_->TickCount(), 5u);
}

TEST_F(HostLoopTest, MissedExpirationsFireOneTick) {
  int handled = 0;
  loop_->SetTickHandler([&] {
    ++handled;
    // Block the loop once, as a long pass would: about five periods go by.
    if (handled == 1) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  });
  ASSERT_EQ(loop_->RunUntil([&] { return handled >= 1; }, kWaitMs), THostLoop::TRunEnd::kDone);
  const uint64_t coalesced_before = loop_->CoalescedExpirations();
  // The timer is readable at once: one pass, one tick for all of them.
  ASSERT_TRUE(loop_->RunOnce(static_cast<int>(kWaitMs)));
  EXPECT_EQ(handled, 2);
  EXPECT_GE(loop_->LastTickExpirations(), 4u);
  EXPECT_EQ(loop_->CoalescedExpirations() - coalesced_before, loop_->LastTickExpirations() - 1);
}

TEST_F(HostLoopTest, WatchDeliversReadAndWriteReadiness) {
  TPipe p;
  int reads = 0;
  int writes = 0;
  ASSERT_TRUE(loop_->Watch(p.r, kFdRead, [&](int fd, uint32_t events) {
    EXPECT_EQ(fd, p.r);
    EXPECT_TRUE(events & kFdRead);
    reads += p.Drain();
  }));
  EXPECT_FALSE(loop_->Watch(p.r, kFdRead, [](int, uint32_t) {})) << "an fd is watched once";
  p.Put('a');
  p.Put('b');
  ASSERT_EQ(loop_->RunUntil([&] { return reads >= 2; }, kWaitMs), THostLoop::TRunEnd::kDone);
  EXPECT_EQ(reads, 2);

  ASSERT_TRUE(loop_->Watch(p.w, kFdWrite, [&](int, uint32_t events) {
    if (events & kFdWrite) ++writes;
    // Output no longer waits: stop asking for write readiness.
    loop_->Modify(p.w, 0);
  }));
  ASSERT_EQ(loop_->RunUntil([&] { return writes >= 1; }, kWaitMs), THostLoop::TRunEnd::kDone);
  // Several more passes: the modified watch stays quiet.
  const uint64_t ticks = loop_->TickCount();
  loop_->RunUntil([&] { return loop_->TickCount() >= ticks + 3; }, kWaitMs);
  EXPECT_EQ(writes, 1);
  loop_->Unwatch(p.r);
  loop_->Unwatch(p.w);
  EXPECT_EQ(loop_->WatchCount(), 0u);
}

TEST_F(HostLoopTest, HangupIsReported) {
  TPipe p;
  uint32_t seen = 0;
  ASSERT_TRUE(loop_->Watch(p.r, kFdRead, [&](int, uint32_t events) {
    seen |= events;
    loop_->Unwatch(p.r);
  }));
  close(p.w);
  p.w = -1;
  ASSERT_EQ(loop_->RunUntil([&] { return seen != 0; }, kWaitMs), THostLoop::TRunEnd::kDone);
  EXPECT_TRUE(seen & kFdHangup);
}

// Two fds are ready in the same pass; whichever callback runs first closes
// the other and opens a new pipe that takes the freed fd number. The
// readiness collected for the closed fd must not reach anyone.
TEST_F(HostLoopTest, StaleReadinessOfAnFdClosedInTheSamePassIsSkipped) {
  // Both ways of ending a watch: telling the host, and leaving it to the
  // close (UnwatchForClose).
  for (const bool tell_host : {true, false}) {
    SCOPED_TRACE(tell_host ? "Unwatch" : "UnwatchForClose");
    TPipe a;
    TPipe b;
    TPipe reused;
    reused.CloseBoth();
    int calls = 0;
    int reused_calls = 0;
    auto close_other = [&](int fd, uint32_t) {
      ++calls;
      TPipe& self = fd == a.r ? a : b;
      TPipe& other = fd == a.r ? b : a;
      self.Drain();
      const int other_fd = other.r;
      if (tell_host)
        loop_->Unwatch(other_fd);
      else
        loop_->UnwatchForClose(other_fd);
      other.CloseRead();
      // The next pipe gets the lowest free number: the one just closed.
      TPipe fresh;
      ASSERT_EQ(fresh.r, other_fd);
      std::swap(reused.r, fresh.r);
      std::swap(reused.w, fresh.w);
      ASSERT_TRUE(loop_->Watch(reused.r, kFdRead, [&](int, uint32_t) { ++reused_calls; }));
    };
    ASSERT_TRUE(loop_->Watch(a.r, kFdRead, close_other));
    ASSERT_TRUE(loop_->Watch(b.r, kFdRead, close_other));
    a.Put();
    b.Put();
    // Both are ready before the wait, so one pass collects both.
    ASSERT_TRUE(loop_->RunOnce(static_cast<int>(kWaitMs)));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reused_calls, 0);
    // The fd number taken again is watched afresh and delivers.
    reused.Put();
    ASSERT_TRUE(loop_->RunOnce(static_cast<int>(kWaitMs)));
    EXPECT_EQ(reused_calls, 1);
    loop_->Unwatch(reused.r);
    loop_->Unwatch(a.r);
    loop_->Unwatch(b.r);
  }
}

struct TTracked {
  explicit TTracked(int& alive) : alive_(alive) { ++alive_; }
  ~TTracked() { --alive_; }
  int& alive_;
};

TEST_F(HostLoopTest, DeferredObjectsOutliveTheEventThatQueuedThem) {
  TPipe p;
  int alive = 0;
  bool alive_at_end_of_callback = false;
  auto object = std::make_unique<TTracked>(alive);
  TTracked* raw = object.get();
  ASSERT_TRUE(loop_->Watch(p.r, kFdRead, [&](int, uint32_t) {
    p.Drain();
    // The object's owner closes it: its watch goes at once, its memory later.
    loop_->Unwatch(p.r);
    loop_->DeleteLater(std::move(object));
    alive_at_end_of_callback = raw->alive_ == 1;
  }));
  p.Put();
  ASSERT_EQ(loop_->RunUntil([&] { return !loop_->IsWatched(p.r); }, kWaitMs),
            THostLoop::TRunEnd::kDone);
  EXPECT_TRUE(alive_at_end_of_callback);
  EXPECT_EQ(alive, 0) << "freed when the event ended";
  EXPECT_EQ(loop_->DeferredCount(), 0u);
}

TEST_F(HostLoopTest, DeferredFromATickIsFreedAfterTheTick) {
  int alive = 0;
  int ticks = 0;
  int alive_at_next_tick = -1;
  loop_->SetTickHandler([&] {
    ++ticks;
    if (ticks == 1) loop_->DeleteLater(std::make_unique<TTracked>(alive));
    if (ticks == 2) alive_at_next_tick = alive;
  });
  ASSERT_EQ(loop_->RunUntil([&] { return ticks >= 2; }, kWaitMs), THostLoop::TRunEnd::kDone);
  EXPECT_EQ(alive_at_next_tick, 0);
}

TEST_F(HostLoopTest, NestedRunKeepsTicksFlowing) {
  TPipe p;
  int ticks = 0;
  int depth_in_nested_tick = 0;
  bool nested_done = false;
  loop_->SetTickHandler([&] {
    ++ticks;
    depth_in_nested_tick = std::max(depth_in_nested_tick, loop_->Depth());
  });
  ASSERT_TRUE(loop_->Watch(p.r, kFdRead, [&](int, uint32_t) {
    p.Drain();
    // A question waiting for its answer: the loop runs on inside the event.
    const int start = ticks;
    nested_done = loop_->RunUntil([&] { return ticks >= start + 3; }, kWaitMs) ==
                  THostLoop::TRunEnd::kDone;
    loop_->Unwatch(p.r);
  }));
  p.Put();
  ASSERT_EQ(loop_->RunUntil([&] { return !loop_->IsWatched(p.r); }, kWaitMs),
            THostLoop::TRunEnd::kDone);
  EXPECT_TRUE(nested_done);
  EXPECT_EQ(depth_in_nested_tick, 2);
  EXPECT_EQ(loop_->Depth(), 0);
}

// A modal question runs the loop inside an event. What that event deferred
// before asking, and what the nested passes defer (a tick closing the
// event's object), may still be used by the event's code once the question
// is answered: nothing is freed until the outermost event has returned.
TEST_F(HostLoopTest, NestedRunFreesNothingTheEventBelowMayStillUse) {
  TPipe p;
  int alive = 0;
  int ticks = 0;
  auto before = std::make_unique<TTracked>(alive);
  auto during = std::make_unique<TTracked>(alive);
  TTracked* before_raw = before.get();
  TTracked* during_raw = during.get();
  int alive_after_question = -1;
  int used_after_question = 0;
  size_t deferred_after_question = 0;
  loop_->SetTickHandler([&] {
    ++ticks;
    if (during) loop_->DeleteLater(std::move(during));
  });
  ASSERT_TRUE(loop_->Watch(p.r, kFdRead, [&](int, uint32_t) {
    p.Drain();
    loop_->DeleteLater(std::move(before));
    const int start = ticks;
    // Several nested passes, each with an event of its own.
    ASSERT_EQ(loop_->RunUntil([&] { return ticks >= start + 3; }, kWaitMs),
              THostLoop::TRunEnd::kDone);
    // A drain asked for from inside the event waits as well.
    loop_->DrainDeferred();
    alive_after_question = alive;
    deferred_after_question = loop_->DeferredCount();
    // The event's code goes on with both objects (ASan would catch a use
    // after free).
    used_after_question = before_raw->alive_ + during_raw->alive_;
    loop_->Unwatch(p.r);
  }));
  p.Put();
  ASSERT_EQ(loop_->RunUntil([&] { return !loop_->IsWatched(p.r); }, kWaitMs),
            THostLoop::TRunEnd::kDone);
  EXPECT_EQ(alive_after_question, 2);
  EXPECT_EQ(deferred_after_question, 2u);
  EXPECT_EQ(used_after_question, 4);
  EXPECT_EQ(alive, 0) << "freed once the outermost event returned";
  EXPECT_EQ(loop_->DeferredCount(), 0u);
}

TEST_F(HostLoopTest, StopEndsNestedAndOuterRuns) {
  int ticks = 0;
  THostLoop::TRunEnd inner = THostLoop::TRunEnd::kDone;
  loop_->SetTickHandler([&] {
    if (++ticks == 1) {
      inner = loop_->RunUntil([] { return false; }, kWaitMs);
    } else if (ticks == 3) {
      loop_->Stop();
    }
  });
  EXPECT_EQ(loop_->RunUntil([] { return false; }, kWaitMs), THostLoop::TRunEnd::kStopped);
  EXPECT_EQ(inner, THostLoop::TRunEnd::kStopped);
  EXPECT_TRUE(loop_->Stopped());
  loop_->ClearStop();
  EXPECT_EQ(loop_->RunUntil([] { return false; }, 30), THostLoop::TRunEnd::kTimeOut);
}

TEST_F(HostLoopTest, FaultHandlerReceivesAnExceptionAndTheLoopGoesOn) {
  int ticks = 0;
  std::string caught;
  loop_->SetFaultHandler([&](std::exception_ptr fault) {
    try {
      std::rethrow_exception(fault);
    } catch (const std::exception& e) {
      caught = e.what();
    }
  });
  loop_->SetTickHandler([&] {
    if (++ticks == 1) throw std::runtime_error("range check");
  });
  ASSERT_EQ(loop_->RunUntil([&] { return ticks >= 3; }, kWaitMs), THostLoop::TRunEnd::kDone);
  EXPECT_EQ(caught, "range check");
}

TEST_F(HostLoopTest, WatchOfABadFdFailsWithItsCall) {
  THostError error;
  EXPECT_FALSE(loop_->Watch(-1, kFdRead, [](int, uint32_t) {}, &error));
  EXPECT_EQ(error.Text(), "watch: bad file descriptor");
  TPipe p;
  const int fd = p.r;
  p.CloseRead();
  EXPECT_FALSE(loop_->Watch(fd, kFdRead, [](int, uint32_t) {}, &error));
  EXPECT_EQ(error.Text(), "epoll_ctl: bad file descriptor");
  EXPECT_EQ(loop_->WatchCount(), 0u);
}

}  // namespace
