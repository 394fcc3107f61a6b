/*
 * Keeps the run flag and the reset hook in file-local variables, shared by their callers without a
 * lock.
 */
#include "kernel/host/kernel_state.h"

#include "kernel/host/hard.h"
#include "kernel/lib/clock.h"

namespace {

uint8_t g_run_flag = 0;
TKernelResetHook g_reset_hook = nullptr;

}  // namespace

uint8_t KernelRunFlag() { return g_run_flag; }
void SetKernelRunning() { g_run_flag = 1; }
void ClearKernelRunning() { g_run_flag = 0; }

uint8_t KernelTick() {
  ClockTick();
  // Read before the hardware tick, so a restart asked for inside it shows in the next call's
  // answer.
  const uint8_t flag = g_run_flag;
  if (THard* hard = Hard()) hard->Tick();
  return flag;
}

void KernelReset() {
  ClockInit();
  if (g_reset_hook != nullptr) g_reset_hook();
}

TKernelResetHook SetKernelResetHook(TKernelResetHook hook) {
  const TKernelResetHook old = g_reset_hook;
  g_reset_hook = hook;
  return old;
}
