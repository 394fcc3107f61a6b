/*
 * Turns tree records into a big-endian byte stream and back. A record is a head byte with type and
 * marks, the value, and optionally a node part with flags, ids, name, unit code and extra.
 * PutRecord refuses what would read back differently, takes the size from VODRecordSize, makes
 * room and lets Encode fill it, so the size functions and Encode must change together. Reading,
 * peeking and skipping share Decode, which works on a position passed by reference. BLOB data that
 * is read lands in the shared scratch buffer, which the next BLOB read resets.
 */
#include "kernel/lib/vod.h"

#include <algorithm>
#include <new>

#include "kernel/lib/mem_hooks.h"

namespace {

uint8_t StoredType(const TVODRecord& rec) { return rec.ValueType & kVODHeadType; }

// Both the size count and Encode use this clamped length, so they agree even when NameLength is
// too large.
uint32_t NameLengthOf(const TVODRecord& rec) {
  return std::min<uint32_t>(rec.NameLength, kVODNameMax);
}

bool HasIds(const TVODRecord& rec, bool with_node) {
  return with_node && (rec.NodFlags & kNodFlagIds) != 0;
}

// A record the reader would take for another one is not written: the first
// id word tells node id from class id by its value alone.
bool ReadsBack(const TVODRecord& rec, bool with_node) {
  if (!HasIds(rec, with_node)) return true;
  // The node id is written as its sum with kVODClassIdSplit, so this bound limits the word on the
  // stream.
  if (rec.NodId > kVODNodIdMax) return false;
  // With no node id the class id is the first word; above the split it would be read as a node id.
  return rec.NodId > 0 || rec.ClassId <= kVODClassIdSplit;
}

uint32_t BlobLength(const TVODRecord& rec) {
  return StoredType(rec) == kVtBLOB && rec.Blob != nullptr ? rec.Blob->Count() : 0;
}

uint32_t ValueSize(const TVODRecord& rec) {
  switch (StoredType(rec)) {
    case kVtSmall: return 1;
    case kVtShort: return 2;
    case kVtLong:
    case kVtSingle: return 4;
    case kVtDouble: return 8;
    case kVtString: return 1u + rec.Value[0];
    case kVtBLOB: return 4;  // data counted apart
    // Booleans land here too: their value travels in the head byte.
    default: return 0;
  }
}

uint32_t NodePartSize(const TVODRecord& rec) {
  // The 2 is the flags byte and the name length byte. A five-character name with both ids and a
  // unit code takes 2 + 5 + 8 + 4 = 19 bytes.
  uint32_t n = 2 + NameLengthOf(rec);
  if ((rec.NodFlags & kNodFlagIds) != 0) n += rec.NodId > 0 ? 8 : 4;
  if (rec.UnitCode != 0) n += 4;
  if (rec.Extra != 0) n += 2;
  return n;
}

uint8_t* PutBE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
  return p + 2;
}

uint8_t* PutBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
  return p + 4;
}

uint8_t* PutBE64(uint8_t* p, uint64_t v) {
  p = PutBE32(p, uint32_t(v >> 32));
  return PutBE32(p, uint32_t(v));
}

uint16_t GetBE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

uint32_t GetBE32(const uint8_t* p) {
  // The casts come before the shifts so that a high top byte is not shifted into the sign bit of
  // an int.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint64_t GetBE64(const uint8_t* p) { return uint64_t(GetBE32(p)) << 32 | GetBE32(p + 4); }

// Writes the whole record at p (room checked by the caller). The BLOB's data
// pointer is taken here, after any growth, since the BLOB may be the stream.
void Encode(const TVODRecord& rec, bool with_node, uint32_t blob_length, uint8_t* p) {
  const uint8_t type = StoredType(rec);
  uint8_t head = type;
  if (rec.Marks & kMarkFirst) head |= kVODHeadFirst;
  if (rec.Marks & kMarkLast) head |= kVODHeadLast;
  if (with_node) head |= kVODHeadNode;
  if (type == kVtBoolean && rec.Value[0] != 0) head |= kVODHeadTrue;
  *p++ = head;
  switch (type) {
    case kVtSmall: *p++ = rec.Value[0]; break;
    case kVtShort: p = PutBE16(p, uint16_t(rec.ShortValue())); break;
    case kVtLong:
    // Loaded as a bit pattern, so a single is stored unconverted, just like a long.
    case kVtSingle: p = PutBE32(p, rec.Load<uint32_t>()); break;
    case kVtDouble: p = PutBE64(p, rec.Load<uint64_t>()); break;
    case kVtString:
      std::memcpy(p, rec.Value, 1u + rec.Value[0]);
      p += 1u + rec.Value[0];
      break;
    case kVtBLOB:
      p = PutBE32(p, blob_length);
      // The regions may overlap when the BLOB is the stream being written, hence not memcpy.
      if (blob_length > 0) std::memmove(p, rec.Blob->Data(), blob_length);
      p += blob_length;
      break;
    default: break;
  }
  if (!with_node) return;
  *p++ = rec.NodFlags;
  if (rec.NodFlags & kNodFlagIds) {
    // A node id of 3 is written as split + 3; Decode sees a word above the split and subtracts it
    // again.
    if (rec.NodId > 0) p = PutBE32(p, uint32_t(rec.NodId) + uint32_t(kVODClassIdSplit));
    p = PutBE32(p, uint32_t(rec.ClassId));
  }
  const uint32_t name_length = NameLengthOf(rec);
  // The name byte also carries the flags for the two optional fields, which follow in the order
  // unit code, extra.
  uint8_t name_byte = uint8_t(name_length);
  if (rec.Extra != 0) name_byte |= kVODNameExtra;
  if (rec.UnitCode != 0) name_byte |= kVODNameUnit;
  *p++ = name_byte;
  std::memcpy(p, rec.NameChars, name_length);
  p += name_length;
  if (rec.UnitCode != 0) p = PutBE32(p, uint32_t(rec.UnitCode));
  if (rec.Extra != 0) PutBE16(p, uint16_t(rec.Extra));
}

// Decodes one record from d[pos..end). With load_blob false a BLOB's data is
// passed over without touching the scratch buffer (used to skip).
bool Decode(const uint8_t* d, uint32_t end, uint32_t& pos, TVODRecord& rec, bool load_blob) {
  // Cleared first, so fields that the stream omits do not keep values of an earlier record.
  ClearVODRecord(rec);
  if (pos >= end) return false;
  const uint8_t head = d[pos++];
  const uint8_t type = head & kVODHeadType;
  rec.ValueType = type;
  if (head & kVODHeadFirst) rec.Marks |= kMarkFirst;
  if (head & kVODHeadLast) rec.Marks |= kMarkLast;
  // The top bit is the boolean value; types with value bytes overwrite it below.
  rec.Value[0] = head >> 7;
  // Each advance of pos is checked against this first, so pos never passes end and the difference
  // cannot wrap.
  auto left = [&] { return end - pos; };
  switch (type) {
    case kVtSmall:
      if (left() < 1) return false;
      rec.Value[0] = d[pos++];
      break;
    case kVtShort:
      if (left() < 2) return false;
      rec.Store(int16_t(GetBE16(d + pos)));
      pos += 2;
      break;
    case kVtLong:
    case kVtSingle:
      if (left() < 4) return false;
      rec.Store(GetBE32(d + pos));
      pos += 4;
      break;
    case kVtDouble:
      if (left() < 8) return false;
      rec.Store(GetBE64(d + pos));
      pos += 8;
      break;
    case kVtString: {
      // The first test guards the read of d[pos] in the second. A length byte of 3 needs four
      // bytes here.
      if (left() < 1 || left() < 1u + d[pos]) return false;
      const uint32_t n = 1u + d[pos];
      std::memcpy(rec.Value, d + pos, n);
      pos += n;
      break;
    }
    case kVtBLOB: {
      if (left() < 4) return false;
      const uint32_t stated = GetBE32(d + pos);
      pos += 4;
      // Data cut short is refused rather than taken as a shorter value.
      uint32_t n = stated;
      if (stated == kVODBlobToEnd) {
        // Nothing remains after such a BLOB, so a head that also announces a node part fails
        // below.
        n = left();
      } else if (stated > left()) {
        return false;
      }
      if (stated != 0 && load_blob) {
        if (!ResetScratchBuffer()) return false;
        TBuffer* scratch = ScratchBuffer();
        if (!scratch->AppendBytes(d + pos, n)) return false;
        rec.Blob = scratch;
      }
      pos += n;
      break;
    }
    default: break;
  }
  if ((head & kVODHeadNode) == 0) return true;
  if (left() < 1) return false;
  rec.NodFlags = d[pos++];
  if (rec.NodFlags & kNodFlagIds) {
    if (left() < 4) return false;
    const auto word = int32_t(GetBE32(d + pos));
    pos += 4;
    // Above the split the word holds a node id and the class id follows; otherwise it is the class
    // id itself and NodId stays as cleared.
    if (word > kVODClassIdSplit) {
      rec.NodId = word - kVODClassIdSplit;
      if (left() < 4) return false;
      rec.ClassId = int32_t(GetBE32(d + pos));
      pos += 4;
    } else {
      rec.ClassId = word;
    }
  }
  if (left() < 1) return false;
  const uint8_t name_byte = d[pos++];
  const uint32_t name_length = name_byte & kVODNameLength;
  if (left() < name_length) return false;
  rec.NameLength = uint8_t(std::min<uint32_t>(name_length, kVODNameMax));
  std::memcpy(rec.NameChars, d + pos, rec.NameLength);
  // Advances by the length on the stream, not the clamped one, or the rest of a longer name would
  // be read as the next fields.
  pos += name_length;
  if (name_byte & kVODNameUnit) {
    if (left() < 4) return false;
    rec.UnitCode = int32_t(GetBE32(d + pos));
    pos += 4;
  }
  if (name_byte & kVODNameExtra) {
    if (left() < 2) return false;
    rec.Extra = int16_t(GetBE16(d + pos));
    pos += 2;
  }
  return true;
}

}  // namespace

uint64_t VODRecordSize(const TVODRecord& rec, bool with_node) {
  // The sum starts with a 64-bit one, so a very large BLOB cannot wrap it.
  return 1ull + ValueSize(rec) + BlobLength(rec) + (with_node ? NodePartSize(rec) : 0);
}

std::unique_ptr<TBuffer> TVOD::NewBuffer(uint32_t min_capacity, uint32_t granule) const {
  // Yields null instead of throwing when the object cannot be allocated.
  return std::unique_ptr<TBuffer>(new (std::nothrow) TVOD(min_capacity, granule));
}

bool TVOD::PutRecord(const TVODRecord& rec, bool with_node, bool append) {
  if (!ReadsBack(rec, with_node)) return false;
  // Taken before the stream grows: if the BLOB is this stream, its count changes below.
  const uint32_t blob_length = BlobLength(rec);
  const uint64_t size = VODRecordSize(rec, with_node);
  if (append) {
    const uint64_t need = uint64_t{FCount} + size;
    if (need > kHostMemMax) return false;
    const uint32_t at = FCount;
    // Within the capacity the count is raised directly; both this and SetLength make FCount cover
    // the record before Encode writes it.
    if (need <= FCapacity) {
      FCount = uint32_t(need);
      FPosition = 0;
    } else if (!SetLength(uint32_t(need), false)) {
      return false;
    }
    Encode(rec, with_node, blob_length, FData + at);
    return true;
  }
  // Overwriting never extends the stream: the record must fit between the position and the current
  // end. The position then moves behind it.
  if (uint64_t{FPosition} + size > FCount) return false;
  Encode(rec, with_node, blob_length, FData + FPosition);
  FPosition += uint32_t(size);
  return true;
}

bool TVOD::ReadRecord(TVODRecord& rec) {
  uint32_t pos = FPosition;
  const bool ok = Decode(FData, FCount, pos, rec, true);
  // Moves on failure too, to where decoding stopped; a caller that wants to retry must restore the
  // position.
  FPosition = pos;
  return ok;
}

// Leaves the position alone but still loads a BLOB, so it replaces the scratch data of an earlier
// record.
bool TVOD::PeekRecord(TVODRecord& rec) {
  uint32_t pos = FPosition;
  return Decode(FData, FCount, pos, rec, true);
}

bool TVOD::SkipRecord() {
  TVODRecord rec;
  uint32_t pos = FPosition;
  // Passes false to leave the scratch buffer alone, so a BLOB read earlier stays valid.
  const bool ok = Decode(FData, FCount, pos, rec, false);
  FPosition = pos;
  return ok;
}

// Skips a list of siblings with its descendants. When the next record is not marked "first" there
// is no list here and the position stays.
bool TVOD::SkipSubtree() {
  TVODRecord rec;
  uint32_t peek = FPosition;
  bool ok = Decode(FData, FCount, peek, rec, false);
  if (!ok || (rec.Marks & kMarkFirst) == 0) return ok;
  int depth = 0;
  for (;;) {
    if (!Decode(FData, FCount, FPosition, rec, false)) return false;
    if (rec.Marks & kMarkFirst) ++depth;
    // Depth counts open lists. With A first, its only child C first and last, then B last, it goes
    // 1, 1, 0, and the list ends after B.
    if (rec.Marks & kMarkLast) --depth;
    if (depth != 0) continue;
    // A "first" record right after the list opens the descendants of its
    // last member: they go too.
    peek = FPosition;
    ok = Decode(FData, FCount, peek, rec, false);
    if (!ok || (rec.Marks & kMarkFirst) == 0) return ok;
  }
}
