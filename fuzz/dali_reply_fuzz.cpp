// Replies of the DALI module as its sub-frame hands them in (the bytes
// after the status): every answer read has a tag and two bytes, answers
// only ever take entries out of the queue (never two under one tag), a DTR
// answered stays and its command leaves with it, and a search map is read
// only from exactly 8 bytes.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "fieldbus/tavel/tavel_dali_queue.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  TDaliQueue queue;
  for (uint8_t a = 0; a < 6; ++a) queue.Append(uint8_t(a * 2 + 1), 0x90);
  queue.AppendWithDtr(254, 0x03, 42);
  uint8_t tag = size > 0 ? data[0] : 0;
  std::string request = {4, 8, 0, 1};
  queue.Write(request, kDaliBudgetMax, tag);
  Check(request.size() <= kDaliBudgetMax);
  std::set<uint8_t> tags;
  for (size_t i = 0; i < queue.Count(); ++i) {
    if (queue.At(i).Tag != 0) Check(tags.insert(queue.At(i).Tag).second);
  }
  DaliReadAnswers(reply, [&](const TDaliAnswer& a) {
    const size_t before = queue.Count();
    const auto taken = queue.TakeAnswer(a.Tag);
    if (!taken) {
      Check(queue.Count() == before);
    } else if (taken->IsDtr()) {
      Check(queue.Count() == before);
    } else {
      Check(queue.Count() + 1 == before || queue.Count() + 2 == before);
    }
    for (size_t i = 0; i < queue.Count(); ++i) {
      // A command that followed a DTR still follows it.
      if (queue.At(i).IsDtr()) Check(i + 1 < queue.Count() && !queue.At(i + 1).IsDtr());
    }
  });
  uint64_t map = 0;
  Check(DaliReadSearchMap(reply, map) == (size == 8));
  return 0;
}
