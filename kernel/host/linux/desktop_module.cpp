#include "kernel/host/linux/desktop_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// The module's one entry (kernel/host/linux/desktop_fltk.cpp).
using TCreate = TDesktop* (*)(THostLoop*, THostError*);

// The folder of the running program, with its final '/'.
std::string ProgramDir() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./";
  const std::string s(path, size_t(n));
  return s.substr(0, s.rfind('/') + 1);
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRIXY_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BRIXY_LSAN 1
#endif
#ifdef BRIXY_LSAN
// The font and display libraries the module loads keep caches for the life
// of the process, which the leak checker would report at exit. The checker
// asks the program for this at its start, so it lives here, not in the
// module.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libX11\nleak:libXft\nleak:libfreetype\nleak:libfltk\n";
}
#endif

std::unique_ptr<TDesktop> LoadDesktop(THostLoop& loop, THostError* error) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    HostFailWith("DISPLAY", ENOENT, error);
    return nullptr;
  }
  // Kept for the life of the process: the toolkit is never unloaded.
  void* module = dlopen((ProgramDir() + "brixy-desktop.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    HostFailWith("dlopen brixy-desktop.so", ENOENT, error);
    return nullptr;
  }
  const auto create = reinterpret_cast<TCreate>(dlsym(module, "BrixyCreateDesktop"));
  if (create == nullptr) {
    HostFailWith("dlsym BrixyCreateDesktop", ENOENT, error);
    return nullptr;
  }
  return std::unique_ptr<TDesktop>(create(&loop, error));
}
