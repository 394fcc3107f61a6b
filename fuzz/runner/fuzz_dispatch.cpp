// Every fuzz target in one program: linking the station's libraries once
// instead of once per target is most of the fuzz targets' build. The program
// is reached through a link named after each target (build/asan/fuzz/<name>),
// and the name it was started under picks the target, so each target runs,
// reproduces and fuzzes on its own as if it were a program of its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Each target's entry, renamed at its compile (fuzz/CMakeLists.txt).
#define BRIXY_FUZZ_TARGET(name) \
  extern "C" int name##_TestOneInput(const uint8_t* data, size_t size);
#include "fuzz_targets.inc"
#undef BRIXY_FUZZ_TARGET

namespace {

using TEntry = int (*)(const uint8_t*, size_t);

struct TTarget {
  const char* Name;
  TEntry Entry;
};

#define BRIXY_FUZZ_TARGET(name) {#name, &name##_TestOneInput},
constexpr TTarget kTargets[] = {
#include "fuzz_targets.inc"
};
#undef BRIXY_FUZZ_TARGET

TEntry chosen = nullptr;

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* name = (argc != nullptr && *argc > 0) ? BaseName((*argv)[0]) : "";
  for (const TTarget& t : kTargets) {
    if (std::strcmp(t.Name, name) == 0) chosen = t.Entry;
  }
  if (chosen == nullptr) {
    std::fprintf(stderr, "fuzz: no target named %s; start the program through a target's link:\n",
                 name);
    for (const TTarget& t : kTargets) std::fprintf(stderr, "  %s\n", t.Name);
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return chosen(data, size);
}
