// THostLoop: the station's one event loop, with its 10 ms tick, fd watches,
// a deferred-free queue and nested runs.
//
// One thread does all the work. The loop waits for readiness, hands each
// ready fd to its watch's callback, fires the tick when the timer expired,
// and after every event frees what callbacks asked to free later.
//
// Lifetime rules the callers rely on:
// - Unwatch removes a watch at once. Readiness already collected for that fd
//   in the same pass is skipped (a stale event), also when the fd number was
//   closed and opened again in between. A callback may unwatch its own fd:
//   the callback object itself lives until its call returns.
// - DeleteLater hands an object to the loop; it is freed after the current
//   event of the outermost pass (or at once by DrainDeferred when no pass
//   runs), never while a callback up the stack may still use it. A nested
//   run frees nothing: the event below it may still hold what its passes
//   deferred, or what was deferred before it began.
// - A nested run (RunUntil from inside a callback, as a question waiting for
//   its answer does) keeps ticks and readiness flowing. The loop does not
//   guard the tick handler against re-entry: the station's tick has its own
//   busy flag, which is what keeps a nested tick from running the tree.
//
// Readiness may be spurious (a nested run may have served it already), so
// watched fds are non-blocking and callbacks read until EAGAIN or take what
// there is.
//
// Failures of the host calls are reported through THostError; callbacks may
// throw only when a fault handler is set (the station's, which reaches the
// fatal-error question); without one an exception leaves the loop.
//
// Host contract: this header names no platform type, so every layer may
// include it; the Linux code behind it is kernel/host/linux/host_loop.cpp (epoll and timerfd).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "kernel/host/host_error.h"

// Readiness bits of a watch, the loop's own, so callers need no epoll header.
enum : uint32_t {
  kFdRead = 1u << 0,
  kFdWrite = 1u << 1,
  kFdPriority = 1u << 2,  // out-of-band data
  kFdHangup = 1u << 3,    // given whether asked for or not
  kFdError = 1u << 4,     // given whether asked for or not
};

class THostLoop {
 public:
  // The tick period of the station.
  static constexpr int kTickPeriodMs = 10;

  using TFdCallback = std::function<void(int fd, uint32_t events)>;
  using TTickHandler = std::function<void()>;
  using TFaultHandler = std::function<void(std::exception_ptr)>;

  // Why a run ended.
  enum class TRunEnd : uint8_t { kDone, kStopped, kTimeOut };

  // A loop with its tick timer armed; nil (with the error) when the host
  // refuses the epoll or timer fd.
  static std::unique_ptr<THostLoop> Create(THostError* error = nullptr);
  ~THostLoop();
  THostLoop(const THostLoop&) = delete;
  THostLoop& operator=(const THostLoop&) = delete;

  // Called once per tick (see the miss policy below); nil: ticks do nothing.
  void SetTickHandler(TTickHandler handler) {
    tick_handler_ = handler ? std::make_shared<TTickHandler>(std::move(handler)) : nullptr;
  }
  // Receives an exception that left a callback; nil: it leaves the loop.
  void SetFaultHandler(TFaultHandler handler) { fault_handler_ = std::move(handler); }

  // --- fd watches ---
  // Watches fd for the events (kFdRead, kFdWrite, kFdPriority). An fd is
  // watched at most once: false when it already is, or the host refuses.
  bool Watch(int fd, uint32_t events, TFdCallback callback, THostError* error = nullptr);
  // Changes the events of a watched fd (EPOLLOUT only while output waits).
  bool Modify(int fd, uint32_t events, THostError* error = nullptr);
  // Removes the watch at once; call it before closing the fd. No-op for an
  // fd that is not watched.
  void Unwatch(int fd);
  // The same for an fd the caller closes right after (and holds nowhere
  // else): closing takes it out of the host's set, so the host is not told
  // (one system call fewer for each connection that ends).
  void UnwatchForClose(int fd);
  bool IsWatched(int fd) const;
  size_t WatchCount() const { return watch_count_; }

  // --- deferred frees ---
  template <class T>
  void DeleteLater(std::unique_ptr<T> object) {
    if (object) deferred_.push_back(std::make_unique<TDeferredObject<T>>(std::move(object)));
  }
  size_t DeferredCount() const { return deferred_.size(); }
  // Frees what was deferred (also what those destructors defer in turn).
  // Does nothing while a pass runs: the outermost pass frees after its event.
  void DrainDeferred();

  // --- running ---
  // Runs until Stop.
  void Run();
  // Runs until done() answers true (checked before each pass), Stop, or
  // timeout_ms of monotonic time (negative: no limit). May be called from a
  // callback: the nested run keeps ticks and readiness flowing.
  TRunEnd RunUntil(const std::function<bool()>& done, int64_t timeout_ms = -1);
  // One pass: waits at most timeout_ms (negative: until something happens;
  // the tick timer wakes it every 10 ms), then dispatches. False when the
  // wait failed.
  bool RunOnce(int timeout_ms);
  // Ends every run, nested ones included; stays stopped until ClearStop.
  void Stop() { stopped_ = true; }
  bool Stopped() const { return stopped_; }
  void ClearStop() { stopped_ = false; }
  // 0 outside any run, 1 in Run, 2 and more in nested runs.
  int Depth() const { return depth_; }

  // --- tick figures ---
  // Ticks fired.
  uint64_t TickCount() const { return tick_count_; }
  // Timer expirations folded into another tick (see the miss policy).
  uint64_t CoalescedExpirations() const { return coalesced_; }
  // Expirations of the last fired tick (1 when none was missed).
  uint64_t LastTickExpirations() const { return last_expirations_; }

 private:
  struct TDeferred {
    virtual ~TDeferred() = default;
  };
  template <class T>
  struct TDeferredObject final : TDeferred {
    explicit TDeferredObject(std::unique_ptr<T> o) : object(std::move(o)) {}
    std::unique_ptr<T> object;
  };
  struct TWatch {
    // Shared so a running callback holds itself alive when it unwatches.
    std::shared_ptr<TFdCallback> callback;
    uint32_t events = 0;
    uint32_t generation = 0;  // bumped on every watch and unwatch of the fd
    bool active = false;
  };

  THostLoop(int epoll_fd, int timer_fd);

  struct TReady {
    uint64_t data;
    uint32_t events;
  };
  static constexpr int kMaxReadyPerPass = 64;

  // The steps of one pass, in order. The ready list lives on the pass's own
  // stack frame, so a nested run cannot overwrite it.
  int WaitForEvents(int timeout_ms, TReady* ready);
  bool DispatchReadiness(const TReady* ready, int count);
  void FireCoalescedTick();

  void Deliver(int fd, uint32_t generation, uint32_t host_events);
  // Frees the deferred objects when the running pass is the outermost one.
  void DrainAfterEvent();
  void FreeDeferred();
  template <class F>
  void Guarded(F&& call);

  int epoll_fd_;
  // The tick timer. Miss policy: COALESCE. Expirations missed while the
  // loop was busy fire a single tick, as a window timer does; the tick reads
  // the host clock, so the station loses no time, it only skips passes.
  int timer_fd_;
  std::shared_ptr<TTickHandler> tick_handler_;  // shared: it may replace itself
  TFaultHandler fault_handler_;
  std::vector<TWatch> watches_;  // indexed by fd
  size_t watch_count_ = 0;
  std::vector<std::unique_ptr<TDeferred>> deferred_;
  bool stopped_ = false;
  int depth_ = 0;
  // Passes (RunOnce) on the stack: more than 1 inside a nested run.
  int pass_depth_ = 0;
  uint64_t tick_count_ = 0;
  uint64_t coalesced_ = 0;
  uint64_t last_expirations_ = 0;
};
