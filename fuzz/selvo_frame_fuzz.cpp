// The Selvo frame reader on arbitrary received bytes: every frame it gives
// starts with ESC "5", has the length its type gives, and carries a good
// check character; what it holds never passes its bound, and it always
// takes more bytes once its frames are taken. A "Q" frame read back gives a
// point number of at most three digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "alarms/drivers/selvo_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  TSelvoReader reader;
  std::string frame;
  char type = 0;
  // Fed in chunks of the first byte's size so frames split across reads are
  // cut too.
  const size_t chunk = size == 0 ? 1 : size_t(data[0] % 64) + 1;
  while (!rest.empty()) {
    const size_t taken = reader.Append(rest.substr(0, chunk));
    if (taken == 0) std::abort();
    rest.remove_prefix(taken);
    for (TSelvoCut cut = reader.Next(frame, type); cut != TSelvoCut::kWait;
         cut = reader.Next(frame, type)) {
      if (cut != TSelvoCut::kFrame) continue;
      if (frame.size() < 3 || frame[0] != 0x1B || frame[1] != '5' || frame[2] != type) std::abort();
      const size_t length = SelvoFrameLength(type, frame.size() > 3 ? frame[3] : char(0));
      if (type == selvo::kAck) {
        if (frame.size() != length) std::abort();
        continue;
      }
      if (frame.size() + 1 != length) std::abort();
      TSelvoAlarm alarm;
      if (type == 'Q' && SelvoReadAlarm(frame, alarm) && (alarm.Point < -99 || alarm.Point > 999))
        std::abort();
    }
    if (reader.Held() > kSelvoHeldMax) std::abort();
  }
  return 0;
}
