// A libFuzzer program that misbehaves on purpose, for the fuzz runner's
// self-test: BRIXY_FUZZ_PROBE names what it does once an input has two bytes
// or more. The "-once" kinds do it only while the file named by
// BRIXY_FUZZ_PROBE_MARK is absent (they make it first), as a machine under
// load is slow or kills a process once, not every time.
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

std::string Kind() {
  const char* kind = std::getenv("BRIXY_FUZZ_PROBE");
  return kind != nullptr ? kind : "clean";
}

// True the first time in any process of the self-test case.
bool FirstTime() {
  const char* mark = std::getenv("BRIXY_FUZZ_PROBE_MARK");
  if (mark == nullptr || access(mark, F_OK) == 0) return false;
  if (FILE* f = std::fopen(mark, "w")) std::fclose(f);
  return true;
}

void* volatile leaked;

// libFuzzer's alarm cuts a plain sleep short every second.
void SleepThrough(int seconds) {
  const time_t until = time(nullptr) + seconds + 1;
  while (time(nullptr) < until) sleep(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t size) {
  if (size < 2) return 0;
  static const std::string kind = Kind();
  if (kind == "crash") std::abort();
  if (kind == "leak") leaked = std::malloc(64);
  // Under load, libFuzzer's time limit can catch a large request before
  // its memory check does: this one is slow the first time, then asks.
  if (kind == "slow-once-oom" && FirstTime()) SleepThrough(4);
  if (kind == "oom" || kind == "slow-once-oom") {
    // Over the self-test's 256 MB limit.
    void* volatile big = std::malloc(size_t{512} << 20);
    std::free(big);
  }
  if (kind == "hang") {
    for (volatile bool spin = true; spin;) {
    }
  }
  if (kind == "slow-once" && FirstTime()) SleepThrough(4);
  if (kind == "killed-once" && FirstTime()) std::raise(SIGKILL);
  if (kind == "killed") std::raise(SIGKILL);
  return 0;
}
