// Framed binary streams arrive from serial and TCP peers. Unstuffing any
// bytes must stay within them, refuse a dangling escape without change, and
// framing must undo exactly; the check-value readers must accept only what
// they compute.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

void Unframe(std::string_view in, uint8_t escape, uint8_t offset, uint8_t start, uint8_t end) {
  TBuffer b;
  Check(b.SetStr(in));
  if (!b.Unstuff(escape, offset)) {
    Check(b.View() == in);
    return;
  }
  Check(b.Count() <= in.size());
  // What was unstuffed frames and unstuffs back to itself.
  const std::string plain(b.View());
  if (escape == start || escape == end || start == end) return;
  Check(b.FrameStuff(escape, start, offset, end));
  if (plain.empty()) {
    Check(b.Count() == 0);
    return;
  }
  Check(b.Count() >= plain.size() + 2 && b.Data()[0] == start && b.Data()[b.Count() - 1] == end);
  TBuffer inner;
  Check(inner.AppendBytes(b.Data() + 1, b.Count() - 2));
  Check(inner.Unstuff(escape, offset));
  Check(inner.View() == plain);
}

void Checks(std::string_view in) {
  TBuffer b;
  Check(b.SetStr(in));
  if (b.CheckCrc16(false)) Check(b.Count() + 2 == in.size());
  Check(b.SetStr(in));
  if (b.CheckCrc32()) Check(b.Count() + 4 == in.size());
  Check(b.SetStr(in));
  if (b.CheckNegSum8()) {
    Check(b.Count() + 1 == in.size());
    Check(static_cast<uint8_t>(b.Sum8() + static_cast<uint8_t>(in.back())) == 0);
  }
  Check(b.SetStr(in));
  b.CheckSum8Hex();
  b.CheckSum8();
  b.CheckXor8();
  Check(b.View() == in);
  // Appending a check value makes the whole check.
  if (!in.empty()) {
    Check(b.AppendCrc32() && b.Crc32() == 0 && b.CheckCrc32() && b.View() == in);
    Check(b.AppendCrc16(true) && b.CheckCrc16(true) && b.View() == in);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string_view all = Bytes(data, size);
  // The system's own framing, then framings chosen by the input.
  Unframe(all, 16, 128, 2, 3);
  if (size >= 4) Unframe(Bytes(data + 4, size - 4), data[0], data[1], data[2], data[3]);
  Checks(all);
  return 0;
}
