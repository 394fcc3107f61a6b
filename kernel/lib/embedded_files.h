// Built-in files: the files compiled into the program (node icons, pictures,
// fonts and cursors of the display terminals), the picture table of the
// picture library and the resource package sent to the display terminals.
//
// A file is named by its file id: 1 + the byte offset of its 32-bit length
// word in the file block of kEmbeddedBlockSize bytes, as pages and node
// classes quote them. The program carries the files of data/files/ only; an
// id at which no carried file starts reads as "no file" (length 0).
//
// All data are read in place and live for the whole run.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

class TBuffer;

inline constexpr uint32_t kEmbeddedBlockSize = 4'203'039;
inline constexpr int kImageTableSize = 574;
inline constexpr int kFontCount = 4;
inline constexpr int kCursorCount = 6;
inline constexpr int kTerminalResourceCount = 152;

// The bytes of a file; empty for id 0, an id past the block or an id where
// no file starts.
std::span<const uint8_t> EmbeddedFileData(uint32_t id);

// A new buffer holding a copy of the file; nil when there is no such file
// (see EmbeddedFileData) or the buffer cannot be made.
std::unique_ptr<TBuffer> EmbeddedFileBuffer(uint32_t id);
// Appends the file's bytes; false when there is no such file or the buffer
// refuses them.
bool EmbeddedFileAppend(uint32_t id, TBuffer& buffer);
// The file's length; 0 when there is no such file.
uint32_t EmbeddedFileLength(uint32_t id);
// Byte n (from 0) of the file; 0 when there is no such file or n is not
// below its length.
uint8_t EmbeddedFileByte(uint32_t id, uint32_t n);
// Width and height of a picture file from its header (ImageSizeOfData);
// false with both 0 when the file is missing or not a known picture.
bool ImageSize(uint32_t id, int32_t& width, int32_t& height);

// The picture table of the picture library, entries 1..kImageTableSize.
struct TImageTableEntry {
  uint32_t file_id;  // 0: empty entry
  uint32_t type;     // picture type code (size class, family, kind, domains)
};
// The file id of entry n; 0 outside 1..kImageTableSize or for an empty entry.
uint32_t EmbeddedFilePos(int n);
// Entry n; both 0 outside 1..kImageTableSize.
TImageTableEntry ImageTableEntry(int n);

// The record of bitmap font n (1..4): u16 total length, the name as a counted
// text, cell width and height bytes, then the glyphs of the codes 32..255,
// each a width byte and that many columns of ceil(height / 8) bytes (bit 0 of
// a column's first byte is its top row). Empty for other numbers.
std::span<const uint8_t> FontData(int n);
// The record of cursor n (1..6): u32 data length, then the data: width,
// height, hot-spot x and y bytes and the pixels, two 4-bit palette indices a
// byte (0 transparent, 1 black, 2 white, 3 grey, 4 blue, 5 light blue).
// Empty for other numbers.
std::span<const uint8_t> CursorData(int n);

// Kinds of terminal resources.
enum class TTerminalResourceKind : uint8_t { kFile = 0, kCursor = 1, kFont = 2, kText = 3 };
// The value of terminal resource n (0..151): a file id, cursor number, font
// number or text id by its kind; 0 outside.
uint32_t TerminalResourceValue(int n);
// The kind of terminal resource n; kFile outside 0..151.
TTerminalResourceKind TerminalResourceKind(int n);

// Appends the resource package of the display terminals:
//   header    four u32 LE: total length, 16, 152, 290
//   directory 152 entries of 9 bytes: data offset (u32 LE, from the start of
//             the data area), data length (u32 LE), kind byte
//   data      the resources' data in order: a file's bytes; a cursor's data
//             after its length word; a font's whole record; a text's six
//             language columns (no fall-back) joined by "|" and ended by 0
//   check     CRC-16 (reflected 0xA001, start 0xFFFF) of the package before
//             it, low byte first.
// The read position ends at 0. False when the buffer refused a part (what
// was appended stays).
bool BuildTerminalPackage(TBuffer& buffer);

// Splits 0xRRGGBB into rgb[0] red, rgb[1] green, rgb[2] blue; gives the
// colour's low byte.
uint8_t ColorToRGB(uint32_t colour, uint8_t rgb[3]);
