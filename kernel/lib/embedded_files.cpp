/*
 * Serves files, fonts, cursors and images compiled into one byte block, and packs the resources of
 * the display terminals into a single binary package. EmbeddedFileData finds a file by its id, and
 * the other file functions go through it, so an unknown id reaches them as an empty view.
 * BuildTerminalPackage walks the resource table, lets DataOf fetch or make each item's data, and
 * writes header, directory, data and CRC in that order. Texts come from the dictionary in all its
 * languages at once, so the package does not depend on the current language.
 */
#include "kernel/lib/embedded_files.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/embedded_files_data.h"
#include "kernel/lib/image_size.h"
#include "kernel/lib/little_endian.h"

namespace {

using embedded_data::kFileCount;
using embedded_data::kFiles;

// The kind decides how value is read: an embedded file id for kFile, a 1-based number for kCursor
// and kFont, and a dictionary text id for kText. {kCursor, 5} is thus the fifth cursor, not a
// file.
struct TerminalResource {
  TTerminalResourceKind kind;
  uint32_t value;
};

constexpr TTerminalResourceKind kFile = TTerminalResourceKind::kFile;
constexpr TTerminalResourceKind kCursor = TTerminalResourceKind::kCursor;
constexpr TTerminalResourceKind kFont = TTerminalResourceKind::kFont;
constexpr TTerminalResourceKind kText = TTerminalResourceKind::kText;

// The resources of the display terminals, in package order.
constexpr std::array<TerminalResource, kTerminalResourceCount> kTerminalResources = {{
    {kFile, 3227066}, {kFile, 3242077}, {kFile, 3243699}, {kFile, 3245458},  // 0
    {kFont, 2}, {kFont, 3}, {kFile, 3248742}, {kFile, 3248347},  // 4
    {kCursor, 5}, {kCursor, 6}, {kFile, 3249196}, {kFile, 3249408},  // 8
    {kFile, 3249606}, {kFile, 3249985}, {kFile, 3250343}, {kFile, 3250708},  // 12
    {kFile, 3251071}, {kFile, 3251181}, {kFile, 3251493}, {kFile, 3264406},  // 16
    {kFile, 3267151}, {kFile, 3267844}, {kFile, 3268503}, {kFile, 3269526},  // 20
    {kFile, 3270520}, {kFile, 3271328}, {kFile, 3272104}, {kFile, 3273125},  // 24
    {kFile, 3274133}, {kFile, 3275303}, {kFile, 3276527}, {kFile, 3277019},  // 28
    {kFile, 3277512}, {kFile, 3277934}, {kFile, 3278348}, {kFile, 3278589},  // 32
    {kFile, 3280212}, {kFile, 3247874}, {kFile, 3265559}, {kFile, 3266366},  // 36
    {kText, 6211}, {kText, 11112}, {kText, 315027}, {kText, 9338},  // 40
    {kText, 315057}, {kText, 3054}, {kText, 315128}, {kText, 24385},  // 44
    {kText, 315185}, {kText, 315250}, {kText, 7472}, {kText, 7451},  // 48
    {kText, 315350}, {kText, 315423}, {kText, 315470}, {kText, 7948},  // 52
    {kText, 315523}, {kText, 24683}, {kText, 22478}, {kText, 24861},  // 56
    {kText, 24760}, {kText, 315595}, {kText, 20181}, {kText, 18637},  // 60
    {kText, 315693}, {kText, 315811}, {kText, 315930}, {kText, 315990},  // 64
    {kText, 316070}, {kText, 316173}, {kText, 316267}, {kText, 21448},  // 68
    {kText, 18981}, {kText, 316309}, {kText, 316440}, {kText, 316549},  // 72
    {kText, 6354}, {kText, 316610}, {kText, 316671}, {kText, 316749},  // 76
    {kText, 316824}, {kText, 316915}, {kText, 316990}, {kText, 317069},  // 80
    {kFile, 3281092}, {kFile, 3281569}, {kFile, 3281835}, {kFile, 3283029},  // 84
    {kFile, 3284201}, {kFile, 3285187}, {kFile, 3286179}, {kFile, 3287417},  // 88
    {kFile, 3288659}, {kFile, 3289613}, {kFile, 3290556}, {kFile, 3291493},  // 92
    {kFile, 3292405}, {kFile, 3293397}, {kFile, 3294359}, {kFile, 3295442},  // 96
    {kFile, 3296489}, {kFile, 3297441}, {kFile, 71101}, {kFile, 71192},  // 100
    {kFile, 71283}, {kFile, 71405}, {kFile, 71527}, {kFile, 71618},  // 104
    {kFile, 3298404}, {kFile, 3298666}, {kFile, 3298908}, {kFile, 3299068},  // 108
    {kFile, 3299215}, {kFile, 3299430}, {kFile, 3299627}, {kFile, 3299941},  // 112
    {kFile, 3265013}, {kFile, 3247175}, {kFile, 3247350}, {kFile, 3247511},  // 116
    {kFile, 3247689}, {kCursor, 1}, {kCursor, 2}, {kCursor, 3},  // 120
    {kCursor, 4}, {kFile, 3263974}, {kFile, 3300250}, {kFile, 3301316},  // 124
    {kFile, 3307998}, {kFile, 3308982}, {kFile, 3309969}, {kFile, 3310796},  // 128
    {kFile, 3311601}, {kFile, 3312326}, {kFile, 3313028}, {kFile, 3313838},  // 132
    {kFile, 3305940}, {kFile, 3306974}, {kFile, 3302338}, {kFile, 3303331},  // 136
    {kFile, 3304304}, {kFile, 3305141}, {kFile, 3315578}, {kFile, 3316059},  // 140
    {kFile, 3314608}, {kFile, 3314766}, {kFile, 3314916}, {kFont, 4},  // 144
    {kFile, 3316491}, {kFile, 3316824}, {kFile, 3317174}, {kFile, 3317504},  // 148
}};

// Four 32-bit numbers, filled in by BuildTerminalPackage.
constexpr uint32_t kPackageHeaderSize = 16;
// A 32-bit offset, a 32-bit length and one byte for the kind: 4 + 4 + 1.
constexpr uint32_t kDirectoryEntrySize = 9;
constexpr uint32_t kImageLibraryMark = 290;

std::span<const uint8_t> RecordOf(const embedded_data::Record& r) {
  return {embedded_data::kBytes + r.offset, r.size};
}

using little_endian::Get32;
using little_endian::Put32;

// CRC-16 with the reflected polynomial 0xA001, carried on from crc.
uint16_t Crc16Update(uint16_t crc, std::span<const uint8_t> bytes) {
  // The running value is neither preset nor inverted here, so feeding the package piece by piece
  // gives the same result as feeding it in one go.
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) {
      // Takes the lowest bit first. For example 0x0003 has its low bit set and becomes 0x0001 ^
      // 0xA001 = 0xA000, while 0x0002 is only shifted to 0x0001.
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
  }
  return crc;
}

// The text of a text resource: every language column in column order, each
// without fall-back, joined by "|" and ended by a 0 byte.
std::string TerminalText(uint32_t text_id) {
  std::string out;
  // Testing out.empty() instead would lose a bar whenever the first column is empty, and all later
  // columns would shift by one.
  bool first = true;
  for (uint8_t lang = 0; lang < kLangCount; ++lang) {
    if (LanguageColumn(lang) == 0) continue;
    if (!first) out += '|';
    first = false;
    // An empty translation stays empty between its bars, but a column past an early end reads as
    // French. An entry holding only "Version" therefore gives that word six times: 6 * 7 + 5 bars
    // + 1 zero byte = 48 bytes.
    out += GetLangTextIn(text_id, lang, false);
  }
  // This byte also means the result is never empty, which Length and BuildTerminalPackage rely on
  // to tell texts from byte resources.
  out += '\0';
  return out;
}

// One resource's data: bytes in place, or a text made for the package.
struct ResourceData {
  // Points into the compiled-in block and never into text, so the struct can be moved into a
  // vector without the view going stale.
  std::span<const uint8_t> bytes;
  std::string text;
  uint32_t Length() const { return static_cast<uint32_t>(text.empty() ? bytes.size() : text.size()); }
};

// A resource that can't be found leaves both members empty and takes part in the package with
// length 0, so the numbering of the others is kept.
ResourceData DataOf(const TerminalResource& r) {
  ResourceData d;
  switch (r.kind) {
    case kFile:
      d.bytes = EmbeddedFileData(r.value);
      break;
    case kCursor: {
      auto rec = CursorData(static_cast<int>(r.value));
      // A cursor record starts with a 32-bit length that is not passed on. The length is capped at
      // the bytes after it, so a record of 104 bytes yields at most 100.
      if (rec.size() >= 4) d.bytes = rec.subspan(4, std::min<size_t>(Get32(rec.data()), rec.size() - 4));
      break;
    }
    case kFont: {
      auto rec = FontData(static_cast<int>(r.value));
      // A font's first two bytes are its length, low byte first, and here they stay part of the
      // data: 0x10 0x02 means 528 bytes counted from the start of the record.
      if (rec.size() >= 2) d.bytes = rec.first(std::min<size_t>(rec[0] | (rec[1] << 8), rec.size()));
      break;
    }
    case kText:
      d.text = TerminalText(r.value);
      break;
  }
  return d;
}

}  // namespace

// The binary search needs kFiles sorted by rising id. Only an exact id counts: lower_bound gives
// the next larger entry for an id between two files, and the comparison after it turns that into
// an empty view.
std::span<const uint8_t> EmbeddedFileData(uint32_t id) {
  if (id == 0 || id > kEmbeddedBlockSize) return {};
  const auto* end = kFiles + kFileCount;
  const auto* it = std::lower_bound(kFiles, end, id,
                                    [](const embedded_data::FileEntry& e, uint32_t v) { return e.id < v; });
  if (it == end || it->id != id) return {};
  return {embedded_data::kBytes + it->offset, it->length};
}

// Null stands for an unknown id and for a file of length 0 alike.
std::unique_ptr<TBuffer> EmbeddedFileBuffer(uint32_t id) {
  auto data = EmbeddedFileData(id);
  if (data.empty()) return nullptr;
  return TBuffer::NewFromBytes(nullptr, data.data(), static_cast<uint32_t>(data.size()));
}

// Returns false without touching the buffer when there is nothing to append.
bool EmbeddedFileAppend(uint32_t id, TBuffer& buffer) {
  auto data = EmbeddedFileData(id);
  if (data.empty()) return false;
  return buffer.AppendBytes(data.data(), static_cast<uint32_t>(data.size()));
}

// The position is taken as a file id and must be the start of a file; one inside a file finds
// nothing.
bool TBuffer::AppendEmbeddedFile(uint32_t position) { return EmbeddedFileAppend(position, *this); }

uint32_t EmbeddedFileLength(uint32_t id) { return static_cast<uint32_t>(EmbeddedFileData(id).size()); }

// A 0 may be a real byte or mean that n is past the end; EmbeddedFileLength tells the two apart.
uint8_t EmbeddedFileByte(uint32_t id, uint32_t n) {
  auto data = EmbeddedFileData(id);
  return n < data.size() ? data[n] : 0;
}

bool ImageSize(uint32_t id, int32_t& width, int32_t& height) {
  return ImageSizeOfData(EmbeddedFileData(id), width, height);
}

// Gives 0 for a number outside the table, and the file functions treat id 0 as no file, so the
// result can be passed on unchecked.
uint32_t EmbeddedFilePos(int n) { return ImageTableEntry(n).file_id; }

TImageTableEntry ImageTableEntry(int n) {
  if (n < 1 || n > kImageTableSize) return {0, 0};
  const auto& row = embedded_data::kImageTable[n - 1];
  return {row.file_id, row.type};
}

// Returns the whole record including its length bytes; DataOf does the trimming.
std::span<const uint8_t> FontData(int n) {
  if (n < 1 || n > kFontCount) return {};
  return RecordOf(embedded_data::kFonts[n - 1]);
}

// The record still begins with its 4 length bytes, which a caller has to skip as DataOf does.
std::span<const uint8_t> CursorData(int n) {
  if (n < 1 || n > kCursorCount) return {};
  return RecordOf(embedded_data::kCursors[n - 1]);
}

// Counts from 0, unlike images, fonts and cursors, which count from 1.
uint32_t TerminalResourceValue(int n) {
  if (n < 0 || n >= kTerminalResourceCount) return 0;
  return kTerminalResources[n].value;
}

TTerminalResourceKind TerminalResourceKind(int n) {
  // Together with the value 0 from TerminalResourceValue this describes a file that doesn't exist.
  if (n < 0 || n >= kTerminalResourceCount) return kFile;
  return kTerminalResources[n].kind;
}

// Appends to what the buffer already holds, but the lengths and the CRC cover only the package.
// When an append fails, the parts written before it stay in the buffer.
bool BuildTerminalPackage(TBuffer& buffer) {
  // Lay out the data first: the header carries the total length.
  std::vector<ResourceData> data;
  data.reserve(kTerminalResources.size());
  uint8_t directory[kTerminalResourceCount * kDirectoryEntrySize];
  // Offsets count from the first data byte, after the directory. With lengths 100 and 50 for the
  // first two resources, the first three offsets are 0, 100 and 150.
  uint32_t offset = 0;
  for (size_t i = 0; i < kTerminalResources.size(); ++i) {
    data.push_back(DataOf(kTerminalResources[i]));
    uint8_t* entry = directory + i * kDirectoryEntrySize;
    // The length is that of the data written, also for a text whose entry
    // ends early (its missing columns read as French, longer than the
    // entry's own size).
    Put32(entry, offset);
    Put32(entry + 4, data.back().Length());
    entry[8] = static_cast<uint8_t>(kTerminalResources[i].kind);
    offset += data.back().Length();
  }
  uint8_t header[kPackageHeaderSize];
  // The total includes the two CRC bytes, which are written last.
  Put32(header, kPackageHeaderSize + sizeof directory + offset + 2);
  Put32(header + 4, kPackageHeaderSize);
  Put32(header + 8, kTerminalResourceCount);
  Put32(header + 12, kImageLibraryMark);

  uint16_t crc = 0xFFFF;
  // Updates the CRC and writes the same bytes in one step, so the two can't drift apart.
  auto append = [&](std::span<const uint8_t> bytes) {
    crc = Crc16Update(crc, bytes);
    return buffer.AppendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  };
  bool ok = append(header) && append(directory);
  for (size_t i = 0; ok && i < data.size(); ++i) {
    const auto& d = data[i];
    // Data must follow in table order without gaps, since the directory offsets were summed that
    // way.
    ok = d.text.empty() ? append(d.bytes)
                        : append({reinterpret_cast<const uint8_t*>(d.text.data()), d.text.size()});
  }
  if (ok) {
    const uint8_t check[2] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)};
    // Bypasses append because the CRC must not cover itself. With the low byte first, running the
    // same CRC over the whole package gives 0.
    ok = buffer.AppendBytes(check, 2);
  }
  buffer.Seek(0);
  return ok;
}

// Splits the low 24 bits from the top down and ignores the highest byte: 0x123456 gives 0x12,
// 0x34, 0x56 and returns 0x56.
uint8_t ColorToRGB(uint32_t colour, uint8_t rgb[3]) {
  rgb[0] = static_cast<uint8_t>(colour >> 16);
  rgb[1] = static_cast<uint8_t>(colour >> 8);
  rgb[2] = static_cast<uint8_t>(colour);
  return rgb[2];
}
