// SIGINT and SIGTERM as loop events.
//
// While a THostSignals lives, both signals are blocked for the process and
// read from a signalfd on the loop, so a request to stop arrives as an
// ordinary event between two ticks (the station then asks its close
// questions) instead of interrupting a tick half-way.
//
// Not part of the platform-free host contract: its state names the POSIX
// signal set, and only the program's main() (station/program) uses it.
#pragma once

#include <csignal>
#include <functional>
#include <memory>

#include "kernel/host/host_error.h"
#include "kernel/host/host_loop.h"

class THostSignals {
 public:
  // Receives the signal number (SIGINT or SIGTERM).
  using THandler = std::function<void(int signo)>;

  // Nil (with the error) when the signal mask or the signalfd is refused.
  static std::unique_ptr<THostSignals> Create(THostLoop& loop, THandler handler,
                                              THostError* error = nullptr);
  // Unwatches, consumes what is still pending and gives the process its
  // former signal mask back.
  ~THostSignals();
  THostSignals(const THostSignals&) = delete;
  THostSignals& operator=(const THostSignals&) = delete;

 private:
  THostSignals(THostLoop& loop, int fd, const sigset_t& old_mask, THandler handler);
  void ReadPending();

  THostLoop& loop_;
  int fd_;
  sigset_t old_mask_;
  THandler handler_;
};
