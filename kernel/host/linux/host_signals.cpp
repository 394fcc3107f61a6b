#include "kernel/host/linux/host_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

std::unique_ptr<THostSignals> THostSignals::Create(THostLoop& loop, THandler handler,
                                                   THostError* error) {
  const sigset_t set = StopSignals();
  sigset_t old_mask;
  if (sigprocmask(SIG_BLOCK, &set, &old_mask) != 0) {
    HostFail("sigprocmask", error);
    return nullptr;
  }
  const int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    HostFail("signalfd", error);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    return nullptr;
  }
  std::unique_ptr<THostSignals> signals(new THostSignals(loop, fd, old_mask, std::move(handler)));
  THostSignals* self = signals.get();
  if (!loop.Watch(fd, kFdRead, [self](int, uint32_t) { self->ReadPending(); }, error)) {
    return nullptr;  // the destructor closes the fd and restores the mask
  }
  return signals;
}

THostSignals::THostSignals(THostLoop& loop, int fd, const sigset_t& old_mask, THandler handler)
    : loop_(loop), fd_(fd), old_mask_(old_mask), handler_(std::move(handler)) {}

THostSignals::~THostSignals() {
  loop_.Unwatch(fd_);
  // A signal still pending would strike with its default action (the end of
  // the process) the moment the mask is restored: take it first.
  signalfd_siginfo info;
  while (read(fd_, &info, sizeof info) == sizeof info) {
  }
  close(fd_);
  sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

void THostSignals::ReadPending() {
  signalfd_siginfo info;
  while (read(fd_, &info, sizeof info) == sizeof info) {
    if (handler_) handler_(static_cast<int>(info.ssi_signo));
  }
}
