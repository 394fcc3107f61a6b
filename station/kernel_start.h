// The kernel's start and the texts and checks it gives the rest of the
// station: the product version texts and the application-image check.
//
// KernelStart makes the one hardware object of the given host class (which
// creates its parameter directories and opens its window-position INI file),
// resets the station's hardware header to the default with the station's
// product kind (19), and makes that header the source of the System node's
// hardware texts. The built-in dictionary and files are compiled in, and the
// kernel's memory hooks are the kernel library's own, so neither needs
// installing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/host/hard.h"

class TBuffer;

void PrepareKernelStart();

// Starts the kernel with a hardware object of class Host, made with args;
// the caller owns it (freeing it ends the kernel).
template <class Host, class... Args>
THardPtr<Host> KernelStart(Args&&... args) {
  PrepareKernelStart();
  return THard::Create<Host>(std::forward<Args>(args)...);
}

// "brixy-Data-PC v10.2.3 14/09/2023".
std::string GetProductVersionText();
// "v10.2.3".
std::string GetVersionText();

// An application image: at least 345 bytes, at least as long as its size
// word (offset 72), and the wrapping sum of its little-endian 32-bit words,
// with the word at offset 80 taken as 0, equal to the word at offset 80.
inline constexpr uint32_t kAppImageMinSize = 345;
inline constexpr uint32_t kAppImageSizeOffset = 72;
inline constexpr uint32_t kAppImageSumOffset = 80;
bool CheckAppImage(const TBuffer* buffer);
// That sum over the buffer's whole words (bytes past the last whole word
// do not count); 0 for a buffer under 345 bytes.
uint32_t AppImageSum(const TBuffer* buffer);
// "Version non Z4 !" whatever the buffer holds.
std::string AppImageVersionText(const TBuffer* buffer);
