#include "kernel/host/host_loop.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

// epoll data of the timer: no fd watch has generation 0 with fd -1.
constexpr uint64_t kTimerData = ~uint64_t{0};

uint64_t PackData(int fd, uint32_t generation) {
  return (uint64_t{generation} << 32) | static_cast<uint32_t>(fd);
}

uint32_t ToEpoll(uint32_t events) {
  uint32_t e = 0;
  if (events & kFdRead) e |= EPOLLIN | EPOLLRDHUP;
  if (events & kFdWrite) e |= EPOLLOUT;
  if (events & kFdPriority) e |= EPOLLPRI;
  return e;
}

uint32_t FromEpoll(uint32_t e) {
  uint32_t events = 0;
  if (e & EPOLLIN) events |= kFdRead;
  if (e & EPOLLOUT) events |= kFdWrite;
  if (e & EPOLLPRI) events |= kFdPriority;
  if (e & (EPOLLHUP | EPOLLRDHUP)) events |= kFdHangup;
  if (e & EPOLLERR) events |= kFdError;
  return events;
}

int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

std::unique_ptr<THostLoop> THostLoop::Create(THostError* error) {
  const int epoll_fd = epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd < 0) {
    HostFail("epoll_create1", error);
    return nullptr;
  }
  const int timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timer_fd < 0) {
    HostFail("timerfd_create", error);
    close(epoll_fd);
    return nullptr;
  }
  itimerspec period{};
  period.it_interval.tv_nsec = kTickPeriodMs * 1000000L;
  period.it_value = period.it_interval;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = kTimerData;
  if (timerfd_settime(timer_fd, 0, &period, nullptr) != 0 ||
      epoll_ctl(epoll_fd, EPOLL_CTL_ADD, timer_fd, &ev) != 0) {
    HostFail("timerfd", error);
    close(timer_fd);
    close(epoll_fd);
    return nullptr;
  }
  return std::unique_ptr<THostLoop>(new THostLoop(epoll_fd, timer_fd));
}

THostLoop::THostLoop(int epoll_fd, int timer_fd) : epoll_fd_(epoll_fd), timer_fd_(timer_fd) {}

THostLoop::~THostLoop() {
  FreeDeferred();
  close(timer_fd_);
  close(epoll_fd_);
}

// ---- watches ---------------------------------------------------------------

bool THostLoop::Watch(int fd, uint32_t events, TFdCallback callback, THostError* error) {
  if (fd < 0 || !callback) return HostFailWith("watch", EBADF, error);
  if (IsWatched(fd)) return HostFailWith("watch", EEXIST, error);
  if (static_cast<size_t>(fd) >= watches_.size()) watches_.resize(fd + 1);
  TWatch& w = watches_[fd];
  const uint32_t generation = w.generation + 1;
  epoll_event ev{};
  ev.events = ToEpoll(events);
  ev.data.u64 = PackData(fd, generation);
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) != 0) return HostFail("epoll_ctl", error);
  w.generation = generation;
  w.callback = std::make_shared<TFdCallback>(std::move(callback));
  w.events = events;
  w.active = true;
  ++watch_count_;
  return true;
}

bool THostLoop::Modify(int fd, uint32_t events, THostError* error) {
  if (!IsWatched(fd)) return HostFailWith("watch", ENOENT, error);
  TWatch& w = watches_[fd];
  epoll_event ev{};
  ev.events = ToEpoll(events);
  ev.data.u64 = PackData(fd, w.generation);
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &ev) != 0) return HostFail("epoll_ctl", error);
  w.events = events;
  return true;
}

void THostLoop::Unwatch(int fd) {
  if (!IsWatched(fd)) return;
  // The fd may be closed already, in which case the kernel dropped it.
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  UnwatchForClose(fd);
}

void THostLoop::UnwatchForClose(int fd) {
  if (!IsWatched(fd)) return;
  TWatch& w = watches_[fd];
  w.active = false;
  // A new generation makes readiness already collected for the fd stale.
  ++w.generation;
  // When the callback is the one running now, Deliver's copy keeps it alive.
  w.callback.reset();
  --watch_count_;
}

bool THostLoop::IsWatched(int fd) const {
  return fd >= 0 && static_cast<size_t>(fd) < watches_.size() && watches_[fd].active;
}

// ---- deferred frees ----------------------------------------------------------

void THostLoop::DrainDeferred() {
  if (pass_depth_ == 0) FreeDeferred();
}

void THostLoop::DrainAfterEvent() {
  // Below a nested run an event is still on the stack; its objects wait for
  // the outermost pass.
  if (pass_depth_ == 1) FreeDeferred();
}

void THostLoop::FreeDeferred() {
  // Destructors may defer more; a bounded number of rounds keeps a chain of
  // them from holding the loop.
  for (int round = 0; round < 16 && !deferred_.empty(); ++round) {
    std::vector<std::unique_ptr<TDeferred>> batch;
    batch.swap(deferred_);
    batch.clear();
  }
}

// ---- running -------------------------------------------------------------------

void THostLoop::Run() { RunUntil([] { return false; }); }

THostLoop::TRunEnd THostLoop::RunUntil(const std::function<bool()>& done, int64_t timeout_ms) {
  const int64_t deadline = timeout_ms < 0 ? -1 : MonotonicMs() + timeout_ms;
  ++depth_;
  TRunEnd end = TRunEnd::kDone;
  for (;;) {
    if (done()) break;
    if (stopped_) {
      end = TRunEnd::kStopped;
      break;
    }
    int wait_ms = -1;
    if (deadline >= 0) {
      const int64_t left = deadline - MonotonicMs();
      if (left <= 0) {
        end = TRunEnd::kTimeOut;
        break;
      }
      wait_ms = static_cast<int>(left);
    }
    RunOnce(wait_ms);
  }
  --depth_;
  return end;
}

// One pass: wait, dispatch fd readiness (freeing deferred objects after each
// event), then fire the coalesced tick (the tree pass runs inside it) and free
// what it deferred. Readiness goes first so that bytes that arrived are in the
// rings when the tick's scheduler pass looks at them.
bool THostLoop::RunOnce(int timeout_ms) {
  struct TPassMark {
    explicit TPassMark(int& depth) : depth_(depth) { ++depth_; }
    ~TPassMark() { --depth_; }
    int& depth_;
  } mark(pass_depth_);
  TReady ready[kMaxReadyPerPass];
  const int count = WaitForEvents(timeout_ms, ready);
  if (count < 0) return false;
  if (DispatchReadiness(ready, count)) FireCoalescedTick();
  DrainAfterEvent();
  return true;
}

int THostLoop::WaitForEvents(int timeout_ms, TReady* ready) {
  epoll_event events[kMaxReadyPerPass];
  int n = epoll_wait(epoll_fd_, events, kMaxReadyPerPass, timeout_ms);
  if (n < 0) return errno == EINTR ? 0 : -1;
  for (int i = 0; i < n; ++i) ready[i] = {events[i].data.u64, events[i].events};
  return n;
}

// Answers whether the tick timer was among the ready fds.
bool THostLoop::DispatchReadiness(const TReady* ready, int count) {
  bool tick_due = false;
  for (int i = 0; i < count; ++i) {
    if (ready[i].data == kTimerData) {
      tick_due = true;
      continue;
    }
    const int fd = static_cast<int>(ready[i].data & 0xFFFFFFFFu);
    const auto generation = static_cast<uint32_t>(ready[i].data >> 32);
    Deliver(fd, generation, ready[i].events);
    DrainAfterEvent();
  }
  return tick_due;
}

void THostLoop::Deliver(int fd, uint32_t generation, uint32_t host_events) {
  // A stale event: the fd was unwatched (and maybe reused) earlier in this
  // pass, after epoll_wait had collected its readiness.
  if (!IsWatched(fd) || watches_[fd].generation != generation) return;
  const uint32_t events = FromEpoll(host_events);
  // Held here: the callback may unwatch its own fd (or watch others, which
  // can move the table).
  const std::shared_ptr<TFdCallback> callback = watches_[fd].callback;
  Guarded([&] { (*callback)(fd, events); });
}

void THostLoop::FireCoalescedTick() {
  uint64_t expirations = 0;
  // A nested run may have taken this expiration already: then no tick.
  if (read(timer_fd_, &expirations, sizeof expirations) != sizeof expirations) return;
  if (expirations == 0) return;
  coalesced_ += expirations - 1;
  last_expirations_ = expirations;
  ++tick_count_;
  if (const std::shared_ptr<TTickHandler> handler = tick_handler_) {
    Guarded([&] { (*handler)(); });
  }
}

template <class F>
void THostLoop::Guarded(F&& call) {
  if (!fault_handler_) {
    call();
    return;
  }
  try {
    call();
  } catch (...) {
    fault_handler_(std::current_exception());
  }
}
