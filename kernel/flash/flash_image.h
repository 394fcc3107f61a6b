// TFlashImage: the bytes of an emulated sector-erased flash memory and the
// file layout written into it. No node lives here: the store node
// (flash_store.h) and its agents (flash_agents.h) work through this class.
//
// The image is a run of equal sectors. An erased byte reads 0xFF, writing
// should only turn 1 bits into 0 bits, and a sector returns to 0xFF only by
// being erased whole. Addresses are byte offsets from the image's start.
//
// Sector roles, in sector-number order:
// - application area: sectors 0..A, A = application size / sector size, the
//   application size being the u32 at offset 72 (0 when 0xF0000 or more);
// - file sectors: A+1 .. header sector - 1 and header sector + 1 .. count - 2;
// - the header sector (the one that ends at offset 1 MB) and the last sector
//   hold the hardware header, at 0xF0000 and at image size - 65,536.
// Only sector sizes 65,536 and 131,072 are supported, at most 4,064 sectors,
// and at least one sector after the header sector before the last one.
//
// Every file sector begins with a 10-byte header (little-endian):
//    0 u16 file id (0xFFFF erased)   4 u32 data length after the header
//    2 u16 part number (0 first)     8 u16 status
// Status bits 0-2: 7 erased, 6 in write, 4 valid, 0 trash, else unknown;
// bit 3: last part of its file. A valid sector is written 0xFFFC (last) or
// 0xFFF4 (another part follows); trash is 0x0000.
// Part 0 then holds the file name at 10 (length byte and up to 127
// characters, '.' stored as '~', the rest of the 128 bytes 0xFF), the date of
// the write at 138 (u32 local kernel seconds) and data from 142; its data
// length counts those 132 bytes. Other parts carry data from 10. A file's
// contents are its parts 0, 1, 2 ... in order, each the lowest-numbered valid
// sector with that file id and part number.
//
// Everything read from the image is untrusted (the image file comes from
// disk): lengths are clamped to their sector and counts to their limits, so
// no byte outside the image is ever read.
//
// Every change goes through Program, EraseSector, EraseAll or WriteStatus,
// which first tell the modify observer (the image file's saver keeps the old
// bytes of a save in progress) and then set the changed flag.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/host_erased_block.h"

inline constexpr uint32_t kFlashSectorHeaderSize = 10;
inline constexpr uint32_t kFlashNameOffset = 10;
inline constexpr uint32_t kFlashNameFieldSize = 128;
inline constexpr uint32_t kFlashNameMax = 127;
inline constexpr uint32_t kFlashDateOffset = 138;
inline constexpr uint32_t kFlashFirstDataOffset = 142;
// Name and date: counted in part 0's data length.
inline constexpr uint32_t kFlashFirstPartExtra = 132;
inline constexpr uint32_t kFlashAppSizeOffset = 72;
inline constexpr uint32_t kFlashAppSizeLimit = 0xF0000;
inline constexpr uint32_t kFlashHeaderSectorEnd = 1048576;
inline constexpr uint32_t kFlashHardHeaderOffset = 0xF0000;
inline constexpr uint32_t kFlashHardHeaderFromEnd = 65536;
inline constexpr uint16_t kFlashMaxSectors = 4064;
inline constexpr uint16_t kFlashMaxParts = 2048;
inline constexpr uint16_t kFlashNoSector = 0xFFFF;

// Status words the file layer writes.
inline constexpr uint16_t kFlashStatusLast = 0xFFFC;
inline constexpr uint16_t kFlashStatusMore = 0xFFF4;
inline constexpr uint16_t kFlashStatusTrash = 0x0000;
inline constexpr uint16_t kFlashStatusLastBit = 0x0008;

// Sector states (status bits 0-2).
enum : uint8_t {
  kSectorTrash = 0,
  kSectorValid = 4,
  kSectorInWrite = 6,
  kSectorErased = 7,
};

struct TFlashSectorHeader {
  uint16_t FileId = 0xFFFF;
  uint16_t Part = 0xFFFF;
  uint32_t Length = 0xFFFFFFFF;
  uint16_t Status = 0xFFFF;

  uint8_t State() const { return uint8_t(Status & 7); }
  bool IsLast() const { return (Status & kFlashStatusLastBit) != 0; }
};

void EncodeSectorHeader(const TFlashSectorHeader& header, uint8_t* out);
TFlashSectorHeader DecodeSectorHeader(const uint8_t* in);

// The name as part 0 stores it: every '.' as '~', cut to 127 characters.
std::string FlashStoredName(std::string_view file_name);
// The 128-byte name field: length byte, characters, 0xFF to the end.
void EncodeNameField(std::string_view stored_name, uint8_t* field);
// The stored characters (length clamped to 127), '~' left as it is.
std::string DecodeNameField(const uint8_t* field);

// True when every new byte only clears bits of the byte in place (new AND
// old = new); identical tells whether all bytes are equal.
bool FlashCanProgram(const uint8_t* new_bytes, const uint8_t* old_bytes, uint32_t length,
                     bool& identical);

// Check status of a file (TFlashPartList::Status).
enum : uint8_t {
  kCheckNotFound = 0,  // no first part
  kCheckOk = 1,
  kCheckPartMissing = 5,
  kCheckNoId = 7,
};

// Entry states used by the agents.
enum : uint8_t {
  kPartUntouched = 0,
  kPartKept = 1,         // new bytes identical
  kPartProgrammed = 2,   // new bytes programmed in place
  kPartPassedOver = 3,   // new bytes went to another sector
};

struct TFlashPartEntry {
  uint16_t Sector = 0;
  uint8_t State = kPartUntouched;
};

// What CheckFile finds of a file: its parts in order, its size and status.
struct TFlashPartList {
  uint32_t Size = 0;
  uint8_t Status = kCheckNoId;
  std::vector<TFlashPartEntry> Entries;

  uint16_t Count() const { return uint16_t(Entries.size()); }
};

class TFlashImage {
 public:
  using TModifyObserver = std::function<void(uint32_t offset, uint32_t length)>;

  static bool ValidGeometry(uint32_t sector_count, uint32_t sector_size);

  TFlashImage();
  ~TFlashImage();
  TFlashImage(const TFlashImage&) = delete;
  TFlashImage& operator=(const TFlashImage&) = delete;

  // Allocates the image, every byte 0xFF, and an empty file-sector set.
  // False (nothing allocated) for a geometry ValidGeometry refuses or when
  // memory is refused. Erased bytes cost no memory until written (the
  // host's erased block), so a large image is made at once.
  bool Create(uint16_t sector_count, uint32_t sector_size);
  void Free();
  bool Exists() const { return data_ != nullptr; }

  const uint8_t* Data() const { return data_; }
  // The bytes to fill from outside (a file read into a fresh image), past
  // Program: no observer is told, the changed flag stays, and the image
  // forgets which sectors it knew to be blank.
  uint8_t* LoadTarget();
  // Bytes from outside (a slice of a file) copied in at offset, past
  // Program as LoadTarget is. On a sector known blank, pages whose new
  // bytes are all 0xFF are left as they are (no memory taken), and a sector
  // that receives only 0xFF stays known blank. False when the range leaves
  // the image.
  bool LoadBytes(uint32_t offset, const uint8_t* bytes, uint32_t length);
  uint32_t Size() const { return size_; }
  uint16_t SectorCount() const { return sector_count_; }
  uint32_t SectorSize() const { return sector_size_; }
  // Data bytes a sector carries after its header.
  uint32_t Payload() const { return sector_size_ - kFlashSectorHeaderSize; }
  uint16_t HeaderSector() const { return header_sector_; }
  uint16_t LastSector() const { return uint16_t(sector_count_ - 1); }

  // ---- changes ---------------------------------------------------------

  void SetModifyObserver(TModifyObserver observer) { observer_ = std::move(observer); }
  bool Changed() const { return changed_; }
  void SetChanged(bool on) { changed_ = on; }
  // Bytes Program has copied since the image was made.
  uint64_t ProgrammedBytes() const { return programmed_; }
  // Copies the bytes into the image; false when the range leaves it.
  bool Program(const void* source, uint32_t offset, uint32_t length);
  // The sector-sized block from offset to 0xFF; false when it leaves the
  // image.
  bool EraseSector(uint32_t offset);
  // Every byte 0xFF, the application area and header copies included.
  bool EraseAll();
  // Every byte 0xFF again without it counting as a change (the observer is
  // not told, the changed flag stays): for loading into a fresh image.
  void Blank();
  // Writes a file sector's status word in place; false outside the set.
  bool WriteStatus(uint16_t sector, uint16_t status);

  // ---- sectors ---------------------------------------------------------

  // The application size word; 0 when it reads 0xF0000 or more.
  uint32_t AppSize() const;
  // Adds the file sectors of the present application size to the set (the
  // set only grows).
  void MapSectors();
  void ClearFileSectors();
  bool IsFileSector(uint32_t n) const;
  uint16_t FileSectorCount() const { return file_sector_count_; }
  // 0 while the set is empty.
  uint16_t HighestFileSector() const { return highest_file_sector_; }
  // Offset of file sector n; false outside the set.
  bool SectorAddress(uint32_t n, uint32_t& offset) const;
  // Any sector's offset (n below the count).
  uint32_t SectorOffset(uint16_t n) const { return uint32_t(n) * sector_size_; }
  // False outside the set (status 0 then).
  bool SectorStatus(uint32_t n, uint16_t& status) const;
  TFlashSectorHeader SectorHeader(uint16_t n) const;
  // The header of file sector n; false outside the set.
  bool FileSectorHeader(uint32_t n, TFlashSectorHeader& header) const;
  // Erased file sectors.
  uint16_t FreeSectorCount() const;
  bool FirstFreeSector(uint16_t& n) const;
  // Free sectors times their payload.
  uint64_t FreeBytes() const;
  // Every byte of sector n reads 0xFF.
  bool SectorIsBlank(uint16_t n) const;

  // ---- files -----------------------------------------------------------

  // The lowest valid file sector holding that part of the file.
  bool FindPart(uint16_t file_id, uint16_t part, uint16_t& sector) const;
  // The parts of a file, its size and its check status.
  TFlashPartList CheckFile(uint16_t file_id) const;
  // Data bytes of a valid sector (its length clamped to the sector; on
  // part 0 without the 132 bytes of name and date).
  uint32_t DataLength(const TFlashSectorHeader& header) const;
  // Offset of a part's data within its sector.
  static uint32_t DataOffset(uint16_t part) {
    return part == 0 ? kFlashFirstDataOffset : kFlashSectorHeaderSize;
  }
  // The stored name of a first sector ('~' as stored) and its date.
  std::string StoredName(uint16_t sector) const;
  uint32_t StoredDate(uint16_t sector) const;

 private:
  bool KnownBlank(uint32_t n) const { return (blank_[n / 64] >> (n % 64)) & 1; }
  void SetBlank(uint32_t first, uint32_t last, bool on);

  uint8_t* data_ = nullptr;
  THostErasedBlock block_;
  uint32_t size_ = 0;
  uint16_t sector_count_ = 0;
  uint32_t sector_size_ = 0;
  uint16_t header_sector_ = 0;
  bool changed_ = false;
  uint64_t programmed_ = 0;
  TModifyObserver observer_;
  std::vector<uint64_t> file_sectors_;  // one bit per sector number
  // Sectors known to read 0xFF throughout (made or erased since and never
  // programmed): their headers are answered without reading their pages,
  // so a first scan of a new image does not touch all of its memory.
  std::vector<uint64_t> blank_;
  uint16_t file_sector_count_ = 0;
  uint16_t highest_file_sector_ = 0;
};
