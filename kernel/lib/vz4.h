// TVZ4: the container of the structure file and other parameter files: a
// value-record stream (vod.h) behind a 36-byte header, tagged side fields, an
// optionally encrypted body and a CRC-32 over everything.
//
// Layout (header and tag heads little-endian):
//    0  2  magic "Z4"                      22  1  major version of the producer
//    2  4  hardware index of the producer  23  1  minor version
//    6  4  product kind (low byte counts)  24  1  patch
//   10  4  body length (after encryption)  25  1  encryption mode
//   14  4  body offset: 36 + tag bytes     26  1  key kind
//   18  2  0                               27  1  release kind (>2 reads as 0)
//   20  2  18 (tags begin at 18 + this)    28  4  build date, kernel seconds
//                                          32  4  time of packing, UTC seconds
//   tags: tag byte (bits 0-6 number, bit 7 encrypted), length (4), data
//   body: the record stream, encrypted by the mode (0 none, 1 AES, 2 AES and
//         the substitution layer; see TBuffer::Encrypt)
//   CRC-32 of everything before it (4 bytes, least significant first), so
//   the CRC-32 of the whole container is 0
// Then, in a container longer than 47 bytes, byte 30 and the last byte are
// exchanged; readers look through that exchange without changing the bytes.
//
// An older "plain" container (magic "Z4" or "Z6", body offset below 36, last
// four bytes 0) has no CRC, no encryption and no tags that are read.
//
// Everything read from a container is bounds-checked: a header, tag or body
// that does not fit the bytes is refused (status 1), never read past.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/id_texts.h"
#include "kernel/lib/vod.h"

inline constexpr uint32_t kVZ4HeaderSize = 36;
// Containers longer than this carry the byte-30 exchange.
inline constexpr uint32_t kVZ4GuardMinLength = 48;
inline constexpr uint32_t kVZ4GuardOffset = 30;

// Encryption modes.
inline constexpr uint8_t kVZ4Plain = 0;
inline constexpr uint8_t kVZ4Aes = 1;
inline constexpr uint8_t kVZ4AesSubst = 2;

// Status after Pack, Unpack, Validate, Verify and CheckVersion.
inline constexpr uint8_t kVZ4StatusOk = 0;
// A step failed, unreadable, or CRC failed (refused).
inline constexpr uint8_t kVZ4StatusUnreadable = 1;
// Other product family (accepted); unknown encryption mode (refused).
inline constexpr uint8_t kVZ4StatusOtherProduct = 2;
// Written by a newer program version (accepted).
inline constexpr uint8_t kVZ4StatusNewer = 3;
inline constexpr uint8_t kVZ4StatusNotContainer = 4;  // refused
inline constexpr uint8_t kVZ4StatusOtherKeyKind = 5;  // refused

// Tags in use.
inline constexpr uint8_t kVZ4TagComment = 1;   // the structure file's comment (255 characters)
inline constexpr uint8_t kVZ4TagProgram = 2;   // product, version and date of the producer
inline constexpr uint8_t kVZ4TagIdentity = 3;  // the station's identity text
inline constexpr uint8_t kVZ4TagLabel = 4;     // the structure file's label (63 characters)
inline constexpr uint8_t kVZ4TagEncrypted = 0x80;

// The default key kind of this system.
inline constexpr uint8_t kVZ4KeyKind = 1;

// What a container needs to know of the station it runs in. The host fills
// it in through VZ4Settings().Station; until then the station is hardware
// index 0, product kind 19, no identity.
struct TVZ4Station {
  uint32_t HardIndex = 0;    // "HINDICE" of the hardware header
  uint32_t ProductKind = 19;  // "SKIND" of the hardware header
  std::string Identity;      // the station's identity text
};
using TVZ4StationSource = TVZ4Station (*)();

// Process-wide container settings.
struct TVZ4Settings {
  // The key text of the scratch container and of CreateVZ4From: a setting
  // (default "PlainNodCrypt") so a site can choose its own; files written
  // under one key are read only under the same key.
  std::string DefaultKey = "PlainNodCrypt";
  TVZ4StationSource Station = nullptr;
};
TVZ4Settings& VZ4Settings();
// The station as the source gives it (defaults without a source).
TVZ4Station CurrentVZ4Station();

class TVZ4 : public TVOD {
 public:
  // key_kind is written into the header (1 everywhere here); key_text is the
  // AES key (cut to 255 characters; AES takes its first 32 bytes).
  TVZ4(uint8_t key_kind, std::string_view key_text, uint8_t mode, uint32_t granule,
       uint32_t min_capacity);
  ~TVZ4() override;

  // As TBuffer::SetLength, except for the scratch container, whose block is
  // fixed: lengths beyond its capacity are refused and it never shrinks.
  bool SetLength(uint32_t n, bool exact) override;
  // The producer's product family, key kind and version against this
  // program's; see the status values. Checked in this order: 4 not a
  // container, 0 plain, 2 other product, 5 other key kind, 3 newer, 0.
  virtual uint8_t CheckVersion();

  // The content (the body) becomes a container. An empty content packs to
  // nothing (true, side fields emptied). False with status 2 for an unknown
  // mode, 1 when a step fails; the content is then as before.
  bool Pack();
  // A container back into its body; its tags stay readable with GetTag.
  // False for status 1, 4, 5 and for an unknown mode (2); the content is then
  // as it was. Statuses 2 (other product) and 3 (newer) are accepted.
  bool Unpack();
  // Header read and Verify, content unchanged; status set (1 when the header
  // cannot be read); false for 1, 4 and 5.
  bool Validate();
  // 4 magic not "Z4"; 0 plain; 1 CRC-32 of the whole is not 0; else
  // CheckVersion.
  uint8_t Verify();
  // Takes the header (at most 36 bytes) and the file version from it; with
  // with_tags and the magic "Z4" also the tagged fields into the side fields
  // (raw, still encrypted). False when the bytes are fewer than the header
  // says.
  bool ReadHeader(bool with_tags);

  // False for length 0 or, with encrypt, when encryption fails. Replaces a
  // side field of the same number (bit 7 ignored). With encrypt the data is
  // encrypted by the container's mode and bit 7 set (mode 0: stored plain,
  // bit 7 still set).
  bool PutTag(uint8_t tag, const void* data, uint32_t length, bool encrypt);
  bool SetTagText(uint8_t tag, std::string_view text, bool encrypt);
  // Reads the side fields from the header first when the container never had
  // any (nil) and validates. With dest nil: whether the tag exists (length
  // gets its stored length). Encrypted data is decrypted by the container's
  // mode (false in mode 0). False when the data is longer than max.
  bool GetTag(uint8_t tag, void* dest, uint32_t& length, uint32_t max);
  // GetTag into a text of at most max (<= 255) characters; empty on failure.
  bool GetTagText(uint8_t tag, std::string& text, uint32_t max);

  uint8_t Status() const { return FStatus; }
  uint8_t KeyKind() const { return FKeyKind; }
  uint8_t Mode() const { return FMode; }
  void SetMode(uint8_t mode) { FMode = mode; }
  const std::string& KeyText() const { return FKeyText; }
  uint32_t HardIndex() const { return FHardIndex; }
  uint32_t ProductKind() const { return FProductKind; }
  // Version stamp of the last header read (cleared at creation).
  const TVersionRec& FileVersion() const { return FFileVersion; }
  // major x 16,777,216 + minor x 65,536 + patch x 256 + release kind.
  uint32_t FileVersionNumber() const;
  const TVersionRec& ProgramVersionStamp() const { return FProgramVersion; }
  // The 36 bytes of the last header read or written.
  const uint8_t* Header() const { return FHeader; }
  // The side fields (nil until first used).
  const TBuffer* SideFields() const { return FSideFields.get(); }
  void ClearSideFields();

 private:
  friend TVZ4* CreateScratchVZ4();
  friend TVZ4* AcquireScratchVZ4(const TBuffer* buffer, bool lease, bool clear_tags);
  friend void RenewScratchVZ4();
  friend void ReleaseScratchVZ4();

  TBuffer* EnsureSideFields();
  // The byte at index as it was before the byte-30 exchange.
  uint8_t LogicalByte(uint32_t index) const;
  uint32_t LogicalLE32(uint32_t index) const;
  void SwapGuard();
  bool IsPlain() const;
  uint32_t LogicalCrc32() const;
  // Parses the tags of [begin, end) into the side fields.
  bool ReadTags(uint32_t begin, uint32_t end);
  bool EncryptBytes(TBuffer& data) const;
  bool DecryptBytes(TBuffer& data) const;
  void FillHeader(uint32_t body_length, uint32_t body_offset);

  uint8_t FKeyKind;
  uint8_t FMode;
  std::string FKeyText;
  uint8_t FStatus = kVZ4StatusOk;
  uint32_t FHardIndex = 0;
  uint32_t FProductKind = 0;
  std::unique_ptr<TBuffer> FSideFields;
  TVersionRec FFileVersion;
  TVersionRec FProgramVersion;
  int32_t FLeaseEnd = 0;
  bool FFixedBlock = false;  // the scratch container
  uint8_t FHeader[kVZ4HeaderSize] = {};
};

// ---- The shared scratch container ----------------------------------------
// One per process: key kind 1, the default key, mode 1, 1 MB growth step and
// a 50 MB block allocated once (pages are only touched as used), never
// reallocated. Each tree built replaces it (CreateScratchVZ4), so a tree
// starts with a fresh container; the process frees it at exit. Users that need
// it across ticks hold a 45-second lease and renew it while they work.

inline constexpr uint32_t kVZ4ScratchCapacity = 52428800;
inline constexpr uint32_t kVZ4Granule = 1048576;
inline constexpr int32_t kVZ4LeaseSecs = 45;

// A new scratch container in place of the previous one; nil when it cannot be
// allocated.
TVZ4* CreateScratchVZ4();
// The scratch container (made when there is none), emptied, its side fields
// emptied when clear_tags is set, holding a copy of buffer's content; with
// lease held for 45 seconds. Nil while another lease runs or when it cannot be
// made or filled.
TVZ4* AcquireScratchVZ4(const TBuffer* buffer, bool lease, bool clear_tags);
void RenewScratchVZ4();
void ReleaseScratchVZ4();

// A new container (key kind 1, the default key, mode 1, 1 MB step) holding a
// copy of buffer's content (nil: empty); nil when memory is refused.
std::unique_ptr<TVZ4> CreateVZ4From(const TBuffer* buffer);
// Validates buffer's bytes as a container of that key kind, leaving them as
// they are; false for nil.
bool ValidateVZ4Buffer(TBuffer* buffer, uint8_t key_kind);
