// The VGP session reads datagrams of any size: each input is cut into
// datagrams (a length byte, then that many bytes) handed to the session one
// by one, with display frames queued between them; nothing may read past a
// datagram, and the ring never holds more than 799 waiting frames.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "kernel/lib/buffer.h"
#include "terminals/graphic/vgp_driver.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<TNetSocket> made(TSocketVGP::StaticClass().Make());
  auto* session = static_cast<TSocketVGP*>(made.get());
  session->Event(kTeleOpened);
  TBuffer buffer(64, 64);
  size_t at = 0;
  while (at < size) {
    const size_t n = std::min<size_t>(data[at], size - at - 1);
    ++at;
    buffer.Clear();
    buffer.AppendBytes(data + at, uint32_t(n));
    session->Receive(buffer);
    Check(buffer.Count() == 0);
    at += n;
    // A screen's worth of commands now and then, to fill the ring.
    TVUIDisplaySender& display = *session->Display();
    for (size_t i = 0; i < n % 5; ++i) {
      display.BeginFrame(0);
      display.ClearScreen();
      display.SendFrame();
    }
    Check(session->Waiting() < kVGPRingSlots);
  }
  session->Event(kTeleClosing);
  return 0;
}
