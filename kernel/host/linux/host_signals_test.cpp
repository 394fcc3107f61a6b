/*
 * Checks that a stop signal raised in the middle of a tick is handed to the handler from the loop,
 * after that tick has returned. The tick handler and the signal handler share two flags to prove
 * the order. The test then ends the THostSignals with a signal still pending and looks at the
 * process mask.
 */
#include "kernel/host/linux/host_signals.h"

#include <csignal>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/host/linux/host_wait_test_support.h"

namespace {

using host_test::kWaitMs;

TEST(HostSignals, RaisedSignalsArriveAsLoopEventsBetweenTicks) {
  auto loop = THostLoop::Create();
  ASSERT_NE(loop, nullptr);
  std::vector<int> received;
  bool in_tick = false;
  bool arrived_during_tick = false;
  loop->SetTickHandler([&] {
    in_tick = true;
    // Raised inside a tick, the signal waits for the loop.
    if (loop->TickCount() == 2) raise(SIGTERM);
    in_tick = false;
  });
  THostError error;
  auto signals = THostSignals::Create(*loop, [&](int signo) {
    received.push_back(signo);
    // Sticky: one delivery inside a tick keeps the flag true, whatever later deliveries do.
    arrived_during_tick = arrived_during_tick || in_tick;
  }, &error);
  ASSERT_NE(signals, nullptr) << error.Text();

  ASSERT_EQ(loop->RunUntil([&] { return !received.empty(); }, kWaitMs),
            THostLoop::TRunEnd::kDone);
  EXPECT_EQ(received, std::vector<int>{SIGTERM});
  EXPECT_FALSE(arrived_during_tick);

  raise(SIGINT);
  ASSERT_EQ(loop->RunUntil([&] { return received.size() == 2; }, kWaitMs),
            THostLoop::TRunEnd::kDone);
  EXPECT_EQ(received.back(), SIGINT);

  // A signal still pending at the end is consumed, not left to kill us.
  raise(SIGTERM);
  signals.reset();
  EXPECT_EQ(loop->WatchCount(), 0u);
  sigset_t mask;
  // With a null set the call changes nothing and just reads the current mask.
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_FALSE(sigismember(&mask, SIGTERM)) << "the former mask is back";
  loop->DrainDeferred();
  EXPECT_EQ(loop->DeferredCount(), 0u);
}

}  // namespace
