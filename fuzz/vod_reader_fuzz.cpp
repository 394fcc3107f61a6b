// Reads arbitrary bytes as a value-record stream: every record is decoded,
// written again and read back, and the stream is also skipped by subtrees.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernel/lib/vod.h"

namespace {

bool SameRecord(const TVODRecord& a, const TVODRecord& b) {
  if (a.ValueType != b.ValueType || a.Marks != b.Marks || a.NodFlags != b.NodFlags ||
      a.ClassId != b.ClassId || a.NodId != b.NodId || a.Name() != b.Name() ||
      a.UnitCode != b.UnitCode || a.Extra != b.Extra) {
    return false;
  }
  // Both BLOBs refer to the scratch buffer (or to none when empty).
  if ((a.ValueType & kVODHeadType) == kVtBLOB) return ValueByteSize(a) == ValueByteSize(b);
  if ((a.ValueType & kVODHeadType) == kVtBoolean) return a.BoolValue() == b.BoolValue();
  if (a.ValueType == kVtNone || a.ValueType > kVtString) return true;
  const uint32_t n = a.ValueType == kVtString ? 1u + a.Value[0] : 8u;
  return std::memcmp(a.Value, b.Value, n) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TVOD stream;
  if (!stream.AppendBytes(data, uint32_t(size))) return 0;
  TVODRecord rec;
  for (;;) {
    const bool with_node =
        stream.Position() < stream.Count() && (stream.Data()[stream.Position()] & kVODHeadNode) != 0;
    if (!stream.ReadRecord(rec)) break;
    TVOD again;
    if (!again.AppendRecord(rec, with_node)) abort();  // every decoded record is writable
    TVODRecord back;
    if (!again.ReadRecord(back) || again.Position() != again.Count()) abort();
    if (!SameRecord(rec, back)) abort();
    (void)ValueAsText(back);
    (void)ValueAsDouble(back);
  }
  stream.Seek(0);
  while (stream.Position() < stream.Count()) {
    const uint32_t before = stream.Position();
    if (!stream.SkipSubtree() || stream.Position() == before) {
      if (!stream.SkipRecord()) break;
    }
  }
  return 0;
}
