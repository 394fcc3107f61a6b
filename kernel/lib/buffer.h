// TBuffer: the system's one container for bytes (texts, files, frames,
// records, pages, lists).
//
// A growable block with a used length (Count) and a read position (Position).
// Rules every caller relies on:
// - Every append and every length change puts Position back to 0; an insert
//   in the middle keeps it (it then points at the first inserted byte).
// - Growth reserves whole growth steps (Granule); an exact resize sizes the
//   block to the request (never below MinCapacity) and gives memory back.
// - Bytes that become visible through growth are zero, never stale content.
// - A failed operation answers false (or nil) and leaves the buffer as it was.
// - Texts read out of a buffer are short texts of at most 255 characters;
//   what passes them is dropped without error.
// Positions and indexes are 0-based byte offsets.
//
// Every live buffer is chained into one registry (most recent first), so the
// system can count them, sum their memory and give memory back. The registry
// lock is taken only around linking and unlinking, before the chain lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/obj_queue.h"

class TBuffer : public TObjQueue {
 public:
  // Create: MinCapacity and Granule are the rounded values; the block is
  // MinCapacity bytes (capacity 0 when that first allocation fails).
  explicit TBuffer(uint32_t min_capacity = 0, uint32_t granule = 0);
  ~TBuffer() override;
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;

  // --- virtual operations ---
  // Class-level factory, called through the buffer at hand by every operation
  // that makes a buffer from another (extract, clone, read until, ...).
  virtual std::unique_ptr<TBuffer> NewBuffer(uint32_t min_capacity, uint32_t granule) const;
  // Sets the used length; see buffer.cpp for the capacity rules.
  virtual bool SetLength(uint32_t n, bool exact);
  // Count and Position to 0; the block is kept.
  virtual void Clear();

  // --- fields ---
  uint32_t Count() const { return FCount; }
  uint8_t* Data() { return FData; }
  const uint8_t* Data() const { return FData; }
  uint32_t Position() const { return FPosition; }
  uint32_t MinCapacity() const { return FMinCapacity; }
  uint32_t Granule() const { return FGranule; }
  uint32_t Capacity() const { return FCapacity; }
  std::string_view View() const { return {reinterpret_cast<const char*>(FData), FCount}; }

  // --- life and memory ---
  // A buffer of the class of of_class (plain TBuffer for nil), minimum
  // capacity and step n, holding a copy of the n bytes; nil on failure.
  static std::unique_ptr<TBuffer> NewFromBytes(const TBuffer* of_class, const void* bytes,
                                               uint32_t n);
  std::unique_ptr<TBuffer> Clone() const;
  // Count := n, Position := 0 within the capacity; else SetLength(n, false).
  bool SetSize(uint32_t n);
  // Capacity at least the rounding of n; Count and Position untouched.
  bool Reserve(int32_t n);
  // Sizes the block exactly to the content, keeping the read position. With
  // empty_only set, only an empty buffer is shrunk.
  bool Shrink(bool empty_only);
  // Empty, block back to MinCapacity.
  bool Reset();
  void SetGranule(uint32_t step);
  uint32_t FreeSpace() const { return FCapacity - FCount; }
  void ZeroData();
  // Exchanges Data, Count, Position and Capacity; nil clears this buffer.
  void SwapData(TBuffer* other);
  // Same bytes; nil equals an empty buffer.
  bool SameData(const TBuffer* other) const;

  // --- appending (all set Position to 0) ---
  // The source may lie inside this buffer's own block.
  bool AppendBytes(const void* bytes, uint32_t n) {
    if (n == 0) return true;
    if (n <= FCapacity - FCount) {
      std::memmove(FData + FCount, bytes, n);
      FCount += n;
      FPosition = 0;
      return true;
    }
    return AppendBytesSlow(bytes, n);
  }
  bool AppendStr(std::string_view text) {
    return AppendBytes(text.data(), static_cast<uint32_t>(text.size()));
  }
  // Length byte, then the characters (a text is cut to 255).
  bool AppendShortStrRaw(std::string_view text);
  bool AppendByte(uint8_t b) {
    const uint32_t n = FCount;
    if (n < FCapacity) {
      FData[n] = b;
      FCount = n + 1;
      FPosition = 0;
      return true;
    }
    return AppendByteSlow(b);
  }
  bool AppendFill(uint8_t b, int32_t n);
  bool AppendBuffer(const TBuffer* other);
  bool AppendCrLf();
  bool AppendCr();
  bool AppendTabStr(std::string_view text);
  bool AppendTabChar(char c);
  bool AppendBarStr(std::string_view text);
  bool AppendBarInt(int32_t value);
  bool AppendBarBool(bool value);

  // --- inserting at the read position ---
  // At the end an insert is an append (Position 0); inside, Position is kept.
  bool InsertBytes(const void* bytes, uint32_t n);
  bool InsertStr(std::string_view text);
  bool InsertFill(uint8_t b, int32_t n);

  // --- overwriting ---
  bool PutByteAt(uint8_t b, uint32_t index);
  bool PutBytesAt(const void* bytes, uint32_t n, uint32_t index);
  // Extends the length to index + n when that passes Count (Position 0; the
  // gap is zero), then writes.
  bool WriteBytesAt(const void* bytes, uint32_t n, uint32_t index);

  // --- reading at the read position (each advances Position) ---
  bool ReadByte(uint8_t& out);
  bool ReadBytes(void* out, uint32_t n);
  bool ReadHexByte(uint8_t& out);
  // Bytes up to the stop byte (consumed, not stored; 0 = read to the end);
  // bytes beyond the 255th are consumed and dropped.
  bool ReadStrUntil(std::string& out, uint8_t stop);
  bool ReadShortStrRaw(std::string& out);
  // The bytes up to the stop byte in a new buffer of this class; Position
  // moves past the stop byte. Nil (Position kept) when it does not occur.
  std::unique_ptr<TBuffer> ReadBufferUntil(uint8_t stop);
  // Appends n bytes from Position to other (0 or more than remain: all).
  bool ReadToBuffer(TBuffer* other, uint32_t n);
  bool CopyAllTo(TBuffer* other);
  // The first 255 bytes; Position ends at Count.
  bool ToStr(std::string& out);
  // Sets the length exactly to the text and puts it in.
  bool SetStr(std::string_view text);
  void Seek(uint32_t index) { FPosition = index < FCount ? index : FCount; }

  // --- reading without moving the position ---
  bool GetByteAt(uint8_t& out, uint32_t index) const;
  bool PeekBytesAt(void* out, uint32_t n, uint32_t index) const;
  // Bytes from..to-1 (to clamped to Count); false when from >= to or the
  // range passes 255 bytes.
  bool CopyRangeToStr(std::string& out, uint32_t from, uint32_t to) const;

  // --- finding ---
  bool FindByte(uint8_t b, uint32_t start, uint32_t& index) const;
  // ASCII letters compare without case unless exact is set.
  bool FindStr(std::string_view text, uint32_t start, bool exact, uint32_t& index) const;

  // --- deleting and extracting (Position 0; exact gives memory back) ---
  bool DeleteRange(uint32_t from, uint32_t to, bool exact);
  std::unique_ptr<TBuffer> ExtractRange(uint32_t from, uint32_t to, bool exact);
  bool MoveRangeTo(uint32_t from, uint32_t to, TBuffer* other, bool exact);
  std::unique_ptr<TBuffer> ExtractThroughChar(uint32_t start, uint8_t b, bool exact);
  bool MoveThroughCharTo(uint32_t start, uint8_t b, TBuffer* other, bool exact);
  bool CutStrThroughChar(uint32_t start, uint8_t b, std::string& out, bool exact);
  bool CutStr(uint32_t start, uint32_t n, std::string& out, bool exact);
  // Moves other's content to the end of this one; other is emptied when that
  // worked or always_clear is set.
  bool TakeFrom(TBuffer* other, bool always_clear);

  // --- check values and framing (buffer_check.cpp) ---
  // Every check value covers the whole content (0 .. Count-1); an empty
  // buffer has the check value 0 and appending it appends nothing (true).
  // Appends answer false when the buffer cannot grow. Checks that remove
  // their check bytes put Position at 0; a failed check changes nothing.
  // CRC-16: reflected polynomial 0xA001, start 0xFFFF (0 with start_zero),
  // no final XOR; appended low byte first.
  uint16_t Crc16(bool start_zero) const;
  bool AppendCrc16(bool start_zero);
  // True when Count >= 2 and the CRC over the whole is 0; then the two check
  // bytes are removed.
  bool CheckCrc16(bool start_zero);
  // CRC-32: standard reflected table, start 0xFFFFFFFF, no final inversion;
  // appended least significant byte first, so content + CRC checks to 0.
  uint32_t Crc32() const;
  bool AppendCrc32();
  // True when Count >= 4 and the CRC over the whole is 0; then the four
  // check bytes are removed.
  bool CheckCrc32();
  // Sum of all bytes modulo 256.
  uint8_t Sum8() const;
  // The byte sum as two upper-case hex characters.
  bool AppendSum8Hex();
  // True when Count >= 3 and the last two characters are hex digits (either
  // case) giving the byte sum of what comes before; content kept, Position 0.
  bool CheckSum8Hex();
  // True when the last byte is the byte sum of the bytes before it; content
  // kept, Position at Count.
  bool CheckSum8();
  // 0 when the byte sum is 0, else 256 - sum: the whole then sums to 0.
  uint8_t NegSum8() const;
  bool AppendNegSum8();
  // True when the last byte is the negated sum of the bytes before it; that
  // byte is then removed (Position 0); otherwise Position ends at Count.
  bool CheckNegSum8();
  uint8_t Xor8() const;
  bool AppendXor8();
  // True when the last byte is the XOR of the bytes before it; content kept,
  // Position at Count.
  bool CheckXor8();
  // The text-line check character: 128 - (S & 63) over the 32-bit byte sum S,
  // 64 when that is 128 (so 64..127); 0 for an empty buffer.
  uint8_t TextCheckChar() const;
  // For a non-empty buffer: TAB, the check character of everything so far
  // (TAB included), the end byte, and LF when lf is set.
  bool AppendTextCheck(bool lf, uint8_t end);
  // Checks a received text line (bytes up to ETX or CR) and trims it: control
  // bytes other than TAB are dropped, the line must hold at least two kept
  // bytes, not all blanks, and the kept bytes (check character included) must
  // sum to a multiple of 64. On success the content becomes the kept bytes
  // without the check character (the TAB before it stays). A line without a
  // check character is refused. On failure the content is unchanged.
  bool CheckTextFrame();
  // Cuts the next text line from the front of a received stream. Bytes are
  // judged with bit 7 cleared: printable, TAB and STX belong to a line; a
  // terminator (ETX or CR) at index 2 or later ends one, which is moved with
  // its terminator into a new line buffer of this class (true); a shorter run
  // and its terminator are dropped. An LF is dropped; ESC "W" and two more
  // bytes are dropped; ESC followed by anything else, and any other control
  // byte, set error and drop what was scanned (false). An incomplete line or
  // escape stays for the next call (false). line is cleared first, error
  // cleared, terminator gets the last terminator seen (0 when none).
  bool ExtractTextLine(std::unique_ptr<TBuffer>& line, bool& error, uint8_t& terminator,
                       bool exact);
  // The station field of a text line: a first field "*" or beginning with a
  // double quote is taken by every station; otherwise the first field is taken
  // when it matches, without case, the beginning of station of its own length.
  // An empty first field or an empty station name takes nothing. A taken field
  // and its TAB are removed and given in out (true); else out is empty and the
  // content unchanged.
  bool TakeStationField(std::string_view station, std::string& out);
  // Replaces the content by start, the data with every escape, start or end
  // byte b written as escape and (b + offset) mod 256, then end. Empty
  // content stays empty. False (content unchanged) when it cannot grow.
  bool FrameStuff(uint8_t escape, uint8_t start, uint8_t offset, uint8_t end);
  // Removes each escape byte and subtracts offset from the byte after it;
  // start and end bytes are the caller's to cut off. False, content
  // unchanged, when the content ends with an escape byte missing its partner.
  bool Unstuff(uint8_t escape, uint8_t offset);
  // Clears bit 7 of every byte.
  void StripParity();
  // Sets bit 7 so that every byte has an even (odd) number of 1-bits.
  void SetEvenParity();
  void SetOddParity();

  // --- text lines and fields (buffer_lines.cpp) ---
  // Texts read out are short texts (cut at 255, or at the max given).
  // Separated fields: field n (from 1) is the text between the (n-1)-th and
  // the n-th separator; an empty content has no field, a content without the
  // separator has one.
  int32_t FieldCount(uint8_t sep) const;
  // Field n into out (empty when it does not exist; false then). With remove,
  // the field and the separator after it are deleted (the last field loses
  // only itself) and Position becomes 0.
  bool GetField(int32_t n, uint8_t sep, std::string& out, bool remove);
  // Field n with "%%" read as "%" and "%" b as b - 64; a final "%" ends it.
  bool GetFieldUnescaped(int32_t n, uint8_t sep, std::string& out) const;
  // Field n whole in a new buffer of this class; nil when empty or missing.
  std::unique_ptr<TBuffer> ExtractField(int32_t n, uint8_t sep) const;
  int32_t TabFieldCount() const { return FieldCount(9); }
  bool GetTabFieldN(int32_t n, std::string& out, bool remove) { return GetField(n, 9, out, remove); }
  // Field n (TAB) read loosely as an integer; 0 when empty or missing.
  int32_t TabFieldToInt(int32_t n) const;
  // "%" written twice, each control character c as "%" and c + 64.
  bool AppendEscaped(std::string_view text);

  // Tab-separated records: each field followed by TAB, the record by CAN.
  // Writers put their parts in whole or not at all.
  bool AppendTabField(std::string_view text);
  // The character 48 + value, then TAB.
  bool AppendTabDigit(uint8_t value);
  bool AppendTabInt(int32_t value);
  // decimals decimals, "," as separator.
  bool AppendTabFloat(int decimals, double value);
  // The text without its control characters.
  bool AppendTabText(std::string_view text);
  // The name without control characters and with "=" as "_", "=", the value
  // without control characters, TAB.
  bool AppendTabNameValue(std::string_view name, std::string_view value);
  bool AppendRecordEnd();
  // Reads from Position through the next TAB or CAN (or to the end);
  // ended_by_tab tells whether a TAB ended it, else out is empty. False only
  // when Position was already at the end.
  bool ReadTabField(bool& ended_by_tab, std::string& out);
  // ReadTabField, then name = text before the first "=", value = text
  // between the first and second "=" without double quotes, each cut to its
  // max.
  bool ReadTabNameValue(bool& ended_by_tab, std::string& name, std::string& value,
                        size_t name_max = 255, size_t value_max = 255);
  // Rewinds and reads fields until field n; true when it was reached.
  bool GetTabField(int32_t n, bool& ended_by_tab, std::string& out);

  // Name=value lines, each ended by CR; names compare without case. Writing
  // normalises the whole content: lines end with a lone CR, control
  // characters and lines without a name disappear, "=" in a given name or
  // value becomes "_", and a value loses what followed a second "=".
  // The value of the first matching line (the default when none matches,
  // false then), without control characters and with "=" as "_".
  bool GetValue(std::string_view name, std::string_view def, std::string& out) const;
  int32_t GetValueInt(std::string_view name, int32_t def) const;
  bool GetValueBool(std::string_view name, bool def) const;
  // Sets the value on every matching line (which takes the name as given),
  // or appends a line. False, content unchanged, for an empty name or when
  // memory runs out.
  bool SetValue(std::string_view name, std::string_view value);
  bool SetValueInt(std::string_view name, int32_t value);
  bool SetValueBool(std::string_view name, bool value);
  // Removes every matching line.
  bool DeleteValue(std::string_view name);

  // Header lines "Name: value" ended by CR LF; an empty line ends them. The
  // first word after ":" of the first line named name (without case); false
  // when an empty line or the end comes first.
  bool GetHeaderValue(std::string_view name, std::string& out, size_t max = 255) const;
  // name, ": ", value, CR, LF.
  bool AppendHeaderLine(std::string_view name, std::string_view value);

  // Every byte below 32 (and above 126 with high) becomes replacement; with
  // replacement 0 such bytes are removed instead (Position 0).
  void FilterCtrlChars(uint8_t replacement, bool high);

  // --- text codings (buffer_codings.cpp) ---
  // In-place codings of the whole content. Each goes through a work buffer
  // and leaves the content unchanged (false) when that cannot be made; each
  // leaves Position at 0.
  // Every byte as two upper-case hex digits; true for an empty content.
  bool HexEncode();
  // Each pair of characters (either case; any other character counts as 0)
  // becomes one byte, a last odd character is dropped; false when empty.
  bool HexDecode();
  // The same, the new length set with the given exact flag.
  bool HexDecodeStr(bool exact);
  // Standard Base64 with "=" padding and no line breaks.
  bool Base64Encode();
  // Groups of four characters (a short last group completed with characters
  // outside the alphabet), each giving 3 bytes less one per character
  // outside the alphabet ("=" included).
  bool Base64Decode();
  // Every byte except A-Z, a-z, 0-9, "-", "." and "_" as "%" and two
  // upper-case hex digits; false when empty.
  bool UrlEncode();
  // "%" and two characters give a byte, "+" a blank; a "%" with fewer than
  // two characters after it ends the content; false when empty.
  bool UrlDecode();
  // Parameter n (from 1) of a query string "a=1&b=2": its URL-decoded value
  // in a new buffer of this class, and its decoded name (blanks trimmed, cut
  // to name_max). A field without "=" gives an empty name and the whole
  // field as value. Nil for n = 0 or a missing or empty field.
  std::unique_ptr<TBuffer> ExtractQueryParam(int32_t n, std::string& name,
                                             size_t name_max = 255) const;
  // VEP record text (vep_record.h, vep_record.cpp).
  enum class TVepParse : uint8_t {
    kDone,        // record read, Position after its data
    kIncomplete,  // tag or data not all there yet; Position unchanged
    kFailed,      // no record or a bad one; Position at the end
  };
  // Appends CR and the record's tag (and its coded data); false, content
  // unchanged, for an empty identity or data it cannot code.
  bool AppendVepTag(const struct VepRecord& record);
  // Reads the next record from Position into record (whose Data buffer
  // receives the decoded data). A record without a Data buffer of its own
  // (nil, or this buffer) is refused before anything is read.
  TVepParse ParseVepTag(struct VepRecord& record);

  // --- encryption (buffer_crypt.cpp) ---
  // AES-ECB over the whole content under a text key (see crypto.h for the
  // key rule and the layout): the content, zero padding and its length as
  // four bytes, least significant first, M = AesPaddedSize(Count) bytes in
  // all. subst is a 256-byte permutation (AesSubstTable()) applied over the
  // result, or nil for AES alone. False, content unchanged, for an empty key
  // or when the buffer cannot grow to M.
  bool Encrypt(std::string_view key, const uint8_t* subst = nullptr);
  // The reverse: the content becomes the stored length's worth of bytes.
  // False, content unchanged, for an empty key, a content that is not a
  // whole number of blocks, or a stored length that does not fit the content
  // (wrong key, wrong table or damaged data).
  bool Decrypt(std::string_view key, const uint8_t* subst = nullptr);

  // --- built-in files (embedded_files.cpp) ---
  // The built-in file stored at that 1-based position of the file block.
  bool AppendEmbeddedFile(uint32_t position);

 protected:
  uint32_t FCount = 0;
  uint8_t* FData = nullptr;
  uint32_t FPosition = 0;
  uint32_t FMinCapacity = 0;
  uint32_t FGranule = 0;
  uint32_t FCapacity = 0;

 private:
  bool AppendBytesSlow(const void* bytes, uint32_t n);
  bool AppendByteSlow(uint8_t b);
  // Grows Count by n for a caller that writes every new byte at once.
  bool GrowUncleared(uint32_t n);
  // Capacity SetLength would choose for n bytes.
  uint32_t PlanCapacity(uint32_t n, bool exact) const;
  // Gives the block c bytes, keeping the content.
  bool Reallocate(uint32_t c);
  bool AppendTwo(std::string_view a, std::string_view b);
  bool InsertAt(uint32_t n, const uint8_t* bytes, uint8_t fill);
};

// --- the registry of live buffers ---
TKernelLock& BufferRegistryLock();
// The most recently created buffer; the rest follow through Next().
TBuffer* TBufferRegistryHead();
// Shrinks every buffer (two passes); stops at the first failure.
bool ShrinkAllBuffers();
// Live buffers, sum of their Count, sum of their Capacity.
void TBufferStats(uint32_t& count, uint64_t& net, uint64_t& gross);
