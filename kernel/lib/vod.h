// TVOD: a TBuffer holding a stream of value records (vod_record.h), the form
// in which the structure file, copied subtrees and the object protocol carry
// nodes and values.
//
// Stream record, in order (every multi-byte number big-endian):
//   head byte   bits 0-3 value type, bit 4 "first" mark, bit 5 "last" mark,
//               bit 6 a node part follows the value, bit 7 the Boolean value
//   value       Boolean none (head bit 7); Small 1; Short 2; Long, Single 4;
//               Double 8; String length byte + characters; BLOB 4-byte
//               length + data (a reader takes 0x80000000 as "the rest of the
//               stream"); types 0 and 9..15 none
//   node part   flags byte; when flags bit 7: [node id + 65,535 when the id
//               is positive] then class id (4 bytes each); name byte (bits
//               0-4 length 0..19, bit 5 extra word follows, bit 6 unit code
//               follows); name; unit code (4); extra word (2)
// A reader tells the two id forms apart by value: a first word above 65,535
// is an id plus 65,535. So the writer refuses a record that would read back
// as another one: a class id above 65,535 without a positive node id, or a
// node id above 2,147,418,112.
//
// There is no end record: a reader stops at the end of the buffer. A tree is
// written depth-first; the marks give each record's place among its siblings.
//
// A decoded BLOB refers to the shared scratch buffer (ScratchBuffer()), which
// the next BLOB decode replaces; a BLOB whose data is cut short is refused.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vod_record.h"

// Head byte bits.
inline constexpr uint8_t kVODHeadType = 0x0F;
inline constexpr uint8_t kVODHeadFirst = 0x10;
inline constexpr uint8_t kVODHeadLast = 0x20;
inline constexpr uint8_t kVODHeadNode = 0x40;
inline constexpr uint8_t kVODHeadTrue = 0x80;
// Name byte bits.
inline constexpr uint8_t kVODNameLength = 0x1F;
inline constexpr uint8_t kVODNameExtra = 0x20;
inline constexpr uint8_t kVODNameUnit = 0x40;
// BLOB length that stands for "all that remains".
inline constexpr uint32_t kVODBlobToEnd = 0x80000000u;
// Node ids are written as id + 65,535, so ids above this would overflow.
inline constexpr int32_t kVODNodIdMax = 2147418112;
inline constexpr int32_t kVODClassIdSplit = 65535;
// Largest record apart from BLOB data: head, 255-character string, node part.
inline constexpr uint32_t kVODRecordMax = 292;

class TVOD : public TBuffer {
 public:
  using TBuffer::TBuffer;

  // Extracts and clones of a record stream are record streams.
  std::unique_ptr<TBuffer> NewBuffer(uint32_t min_capacity, uint32_t granule) const override;

  // Encodes the record. With append the bytes go to the end (Position 0);
  // otherwise they overwrite the bytes at Position (false, nothing written,
  // when they would pass the end) and Position moves past them. False, and
  // nothing written, when the buffer cannot grow or the record cannot be
  // written so that it reads back (see the file comment).
  bool PutRecord(const TVODRecord& rec, bool with_node, bool append);
  bool AppendRecord(const TVODRecord& rec, bool with_node) { return PutRecord(rec, with_node, true); }

  // Clears the record, decodes the record at Position into it and moves past
  // it. False at the end of the buffer or when the record is cut short (the
  // record then holds what was decoded, Position is past what was read).
  bool ReadRecord(TVODRecord& rec);
  // ReadRecord, then Position back where it was.
  bool PeekRecord(TVODRecord& rec);
  bool SkipRecord();
  // At a record marked "first": skips the whole list of siblings that begins
  // there with all their descendants. Elsewhere answers whether a record can
  // be read there and does not move.
  bool SkipSubtree();
};

// Bytes PutRecord writes for the record (BLOB data included).
uint64_t VODRecordSize(const TVODRecord& rec, bool with_node);
