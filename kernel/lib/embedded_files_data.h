// The compiled-in built-in data behind embedded_files.h, generated at build
// time by tools/gen_files.py (data/files/, fonts and cursors). Only
// embedded_files.cpp reads it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace embedded_data {

// One built-in file: its id (1 + the offset of its length word in the file
// block), its length and where its bytes start in kBytes.
struct FileEntry {
  uint32_t id;
  uint32_t length;
  uint32_t offset;
};

// A picture-table row: file id (0 = empty entry) and type word.
struct ImageRow {
  uint32_t file_id;
  uint32_t type;
};

// A font or cursor record: where it starts in kBytes and its size.
struct Record {
  uint32_t offset;
  uint32_t size;
};

inline constexpr size_t kImageRows = 574;
inline constexpr size_t kFontRecords = 4;
inline constexpr size_t kCursorRecords = 6;

extern const uint8_t kBytes[];
// Sorted by id, no two overlapping in the block.
extern const FileEntry kFiles[];
extern const size_t kFileCount;
extern const ImageRow kImageTable[kImageRows];
extern const Record kFonts[kFontRecords];
extern const Record kCursors[kCursorRecords];

}  // namespace embedded_data
