// A failed host call: the call's name and its errno, so a trace reads
// "open: no such file or directory".
//
// Every operation of the host contract that can fail takes an optional
// THostError* and fills it on failure; nothing here throws.
//
// Host contract: this header names no platform type, so every layer may
// include it; the Linux code behind it is kernel/host/linux/host_error.cpp.
#pragma once

#include <string>
#include <string_view>

struct THostError {
  const char* Call = "";  // the system call or step that failed
  int Errno = 0;          // 0: no error

  bool Failed() const { return Errno != 0; }
  // "call: text"; empty when there is no error.
  std::string Text() const;
};

// Lower-case text of an errno value ("connection refused"); the numbers
// nobody names give "error N".
std::string ErrnoText(int err);

// Fills *error (when given) with call and the present errno; answers false,
// so a failing step reads `return HostFail("open", error);`.
bool HostFail(const char* call, THostError* error);
// The same with an explicit errno value.
bool HostFailWith(const char* call, int err, THostError* error);
