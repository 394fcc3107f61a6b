/*
 * Holds an emulated sector-erased flash in one memory block and reads and writes the file layout
 * inside it. Two bitmaps, one bit per sector, steer the work: which sectors may hold files, and
 * which are known to read 0xFF throughout. File and status lookups go through the first set, so
 * they find nothing until MapSectors has run, and that needs the application size word already in
 * the image. Program and the erase methods call the observer before they touch a byte, so it can
 * still read the old contents.
 */
#include "kernel/flash/flash_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "kernel/lib/little_endian.h"

namespace {

using little_endian::Get16;
using little_endian::Get32;
using little_endian::Put16;
using little_endian::Put32;

}  // namespace

// Written field by field at fixed offsets, so neither struct padding nor the host's byte order
// reaches the image. The caller provides room for 10 bytes.
void EncodeSectorHeader(const TFlashSectorHeader& h, uint8_t* out) {
  Put16(out, h.FileId);
  Put16(out + 2, h.Part);
  Put32(out + 4, h.Length);
  Put16(out + 8, h.Status);
}

TFlashSectorHeader DecodeSectorHeader(const uint8_t* in) {
  TFlashSectorHeader h;
  h.FileId = Get16(in);
  h.Part = Get16(in + 2);
  h.Length = Get32(in + 4);
  h.Status = Get16(in + 8);
  return h;
}

// A longer name is cut without notice, so two names that agree in their first 127 characters are
// stored alike.
std::string FlashStoredName(std::string_view file_name) {
  std::string s(file_name.substr(0, kFlashNameMax));
  std::replace(s.begin(), s.end(), '.', '~');
  return s;
}

void EncodeNameField(std::string_view stored_name, uint8_t* field) {
  // Filling first leaves the unused tail erased: "AB" gives 0x02, 0x41, 0x42 and then 125 bytes of
  // 0xFF.
  std::memset(field, 0xFF, kFlashNameFieldSize);
  const size_t n = std::min<size_t>(stored_name.size(), kFlashNameMax);
  field[0] = uint8_t(n);
  std::memcpy(field + 1, stored_name.data(), n);
}

std::string DecodeNameField(const uint8_t* field) {
  // An erased field has length byte 0xFF, which becomes 127, so the copy ends exactly at the
  // field's last byte.
  const size_t n = std::min<size_t>(field[0], kFlashNameMax);
  return std::string(reinterpret_cast<const char*>(field + 1), n);
}

bool FlashCanProgram(const uint8_t* new_bytes, const uint8_t* old_bytes, uint32_t length,
                     bool& identical) {
  identical = true;
  bool can = true;
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t n = new_bytes[i];
    const uint8_t o = old_bytes[i];
    if (n != o) {
      identical = false;
      // A bit set in the new byte but clear in the old one needs an erase. Old 0xF4 with new 0xFC
      // gives 0xF4, not 0xFC, and is refused; old 0xFC with new 0xF4 passes.
      if ((n & o) != n) can = false;
    }
  }
  return can;
}

// ---------------------------------------------------------------------------
// Geometry and memory

bool TFlashImage::ValidGeometry(uint32_t sector_count, uint32_t sector_size) {
  if (sector_size != 65536 && sector_size != 131072) return false;
  if (sector_count > kFlashMaxSectors) return false;
  // The header sector is 15 for 65,536-byte sectors and 7 for 131,072, so the smallest images have
  // 18 and 10 sectors.
  const uint32_t header_sector = kFlashHeaderSectorEnd / sector_size - 1;
  // The last sector and at least one file sector after the header sector.
  return sector_count >= header_sector + 3;
}

TFlashImage::TFlashImage() = default;
TFlashImage::~TFlashImage() = default;

bool TFlashImage::Create(uint16_t sector_count, uint32_t sector_size) {
  // Runs before the geometry test, so a refused call leaves no image rather than the former one.
  Free();
  if (!ValidGeometry(sector_count, sector_size)) return false;
  // The largest geometry, 4,064 sectors of 131,072 bytes, is 532,676,608 bytes and fits 32 bits.
  const uint32_t size = uint32_t(sector_count) * sector_size;
  if (!block_.Create(size)) return false;
  data_ = block_.Data();
  size_ = size;
  sector_count_ = sector_count;
  sector_size_ = sector_size;
  header_sector_ = uint16_t(kFlashHeaderSectorEnd / sector_size - 1);
  // Both bitmaps are sized for the sector limit, not this image: (4064 + 63) / 64 = 64 words.
  file_sectors_.assign((kFlashMaxSectors + 63) / 64, 0);
  blank_.assign((kFlashMaxSectors + 63) / 64, 0);
  SetBlank(0, sector_count_ - 1u, true);
  file_sector_count_ = 0;
  highest_file_sector_ = 0;
  changed_ = false;
  programmed_ = 0;
  return true;
}

// The observer, the changed flag and the programmed count survive. The bitmaps become empty, so
// KnownBlank must not be reached without an image; callers test data_ or the sector count first.
void TFlashImage::Free() {
  block_.Free();
  data_ = nullptr;
  size_ = 0;
  sector_count_ = 0;
  sector_size_ = 0;
  header_sector_ = 0;
  file_sectors_.clear();
  blank_.clear();
  file_sector_count_ = 0;
  highest_file_sector_ = 0;
}

// The range includes last. The bound on sector_count_ cuts off a range that runs past the image's
// end.
void TFlashImage::SetBlank(uint32_t first, uint32_t last, bool on) {
  for (uint32_t n = first; n <= last && n < sector_count_; ++n) {
    const uint64_t bit = uint64_t(1) << (n % 64);
    if (on) {
      blank_[n / 64] |= bit;
    } else {
      blank_[n / 64] &= ~bit;
    }
  }
}

namespace {

// Compared a page at a time with the library's memcmp: a start reads the
// whole image through here, and a byte loop costs seconds of it under the
// sanitizers.
constexpr uint32_t kErasedPageBytes = 4096;

const uint8_t* ErasedPage() {
  static const auto page = [] {
    std::array<uint8_t, kErasedPageBytes> p;
    p.fill(0xFF);
    return p;
  }();
  return page.data();
}

bool AllErased(const uint8_t* p, uint32_t n) {
  while (n > 0) {
    const uint32_t k = std::min(n, kErasedPageBytes);
    if (std::memcmp(p, ErasedPage(), k) != 0) return false;
    p += k;
    n -= k;
  }
  return true;
}

}  // namespace

bool TFlashImage::LoadBytes(uint32_t offset, const uint8_t* bytes, uint32_t length) {
  // Subtracting avoids offset + length, which could wrap around 32 bits and pass the test.
  if (data_ == nullptr || offset > size_ || length > size_ - offset) return false;
  constexpr uint32_t kPage = 4096;
  const uint32_t end = offset + length;
  for (uint32_t at = offset; at < end;) {
    const uint32_t n = at / sector_size_;
    const uint32_t piece_end = std::min(end, (n + 1) * sector_size_);
    // Such a sector may hold other bytes, so incoming 0xFF bytes have to be copied as well.
    if (!KnownBlank(n)) {
      std::memcpy(data_ + at, bytes + (at - offset), piece_end - at);
      at = piece_end;
      continue;
    }
    // The image reads 0xFF here: only what differs is copied.
    bool blank = true;
    while (at < piece_end) {
      // Pages are aligned to the image, not to the source: a load at offset 5000 first handles
      // bytes 5000 to 8191.
      const uint32_t page_end = std::min(piece_end, (at / kPage + 1) * kPage);
      const uint8_t* from = bytes + (at - offset);
      if (!AllErased(from, page_end - at)) {
        std::memcpy(data_ + at, from, page_end - at);
        blank = false;
      }
      at = page_end;
    }
    if (!blank) SetBlank(n, n, false);
  }
  return true;
}

// What the caller writes through the pointer cannot be seen here, so the blank marks of all
// sectors are dropped beforehand. A stale mark would make a filled sector answer with an erased
// header.
uint8_t* TFlashImage::LoadTarget() {
  if (data_ != nullptr) SetBlank(0, sector_count_ - 1u, false);
  return data_;
}

// ---------------------------------------------------------------------------
// Changes

bool TFlashImage::Program(const void* source, uint32_t offset, uint32_t length) {
  if (data_ == nullptr || offset > size_ || length > size_ - offset) return false;
  if (length == 0) return true;
  // Must come before the copy: the observer may need the bytes that are about to be overwritten.
  if (observer_) observer_(offset, length);
  SetBlank(offset / sector_size_, (offset + (length - 1)) / sector_size_, false);
  // memmove lets the source lie inside the image itself. The bytes are stored as given, not ANDed
  // with the old ones; FlashCanProgram is the separate test for that rule.
  std::memmove(data_ + offset, source, length);
  programmed_ += length;
  changed_ = true;
  return true;
}

bool TFlashImage::EraseSector(uint32_t offset) {
  if (data_ == nullptr || offset > size_ || sector_size_ > size_ - offset) return false;
  if (observer_) observer_(offset, sector_size_);
  block_.Erase(offset, sector_size_);
  const uint32_t first = offset / sector_size_;
  if (offset % sector_size_ == 0) {
    SetBlank(first, first, true);
  } else {
    // Across two sectors: neither is whole erased.
    SetBlank(first, first + 1, false);
  }
  changed_ = true;
  return true;
}

bool TFlashImage::EraseAll() {
  if (data_ == nullptr) return false;
  if (observer_) observer_(0, size_);
  block_.Erase(0, size_);
  SetBlank(0, sector_count_ - 1u, true);
  changed_ = true;
  return true;
}

void TFlashImage::Blank() {
  if (data_ == nullptr) return;
  block_.Erase(0, size_);
  SetBlank(0, sector_count_ - 1u, true);
}

// Touches two bytes, so file id, part and length stay readable. Going from 0xFFFC to 0x0000 only
// clears bits, which is why a valid sector can be trashed without an erase.
bool TFlashImage::WriteStatus(uint16_t sector, uint16_t status) {
  uint32_t offset = 0;
  if (!SectorAddress(sector, offset)) return false;
  uint8_t word[2];
  Put16(word, status);
  return Program(word, offset + 8, 2);
}

// ---------------------------------------------------------------------------
// Sectors

uint32_t TFlashImage::AppSize() const {
  if (data_ == nullptr) return 0;
  const uint32_t size = Get32(data_ + kFlashAppSizeOffset);
  // An erased word reads 0xFFFFFFFF and so counts as no application.
  return size >= kFlashAppSizeLimit ? 0 : size;
}

void TFlashImage::MapSectors() {
  if (data_ == nullptr) return;
  // With 65,536-byte sectors a size of 200,000 gives 3, so file sectors start at 4. A size of 0
  // gives 0, which still keeps sector 0 out of the set.
  const uint32_t app_last = AppSize() / sector_size_;
  auto add = [this](uint32_t n) {
    uint64_t& word = file_sectors_[n / 64];
    const uint64_t bit = uint64_t(1) << (n % 64);
    // Without this a second run would count the same sectors twice.
    if (word & bit) return;
    word |= bit;
    ++file_sector_count_;
    if (n > highest_file_sector_) highest_file_sector_ = uint16_t(n);
  };
  for (uint32_t n = app_last + 1; n < header_sector_; ++n) add(n);
  // Starts past the header sector even if the application reaches into it, as it can with
  // 131,072-byte sectors. Writing n + 2 on the left excludes the last sector without an unsigned
  // subtraction.
  for (uint32_t n = std::max<uint32_t>(app_last + 1, header_sector_ + 1u);
       n + 2 <= sector_count_; ++n) {
    add(n);
  }
}

void TFlashImage::ClearFileSectors() {
  std::fill(file_sectors_.begin(), file_sectors_.end(), 0);
  file_sector_count_ = 0;
  highest_file_sector_ = 0;
}

// Accepts any number, so callers can scan or pass on a sector number without checking it first.
bool TFlashImage::IsFileSector(uint32_t n) const {
  if (n >= sector_count_ || file_sectors_.empty()) return false;
  return (file_sectors_[n / 64] >> (n % 64)) & 1;
}

bool TFlashImage::SectorAddress(uint32_t n, uint32_t& offset) const {
  if (!IsFileSector(n)) return false;
  offset = n * sector_size_;
  return true;
}

bool TFlashImage::SectorStatus(uint32_t n, uint16_t& status) const {
  status = 0;
  uint32_t offset = 0;
  if (!SectorAddress(n, offset)) return false;
  status = KnownBlank(n) ? 0xFFFF : Get16(data_ + offset + 8);
  return true;
}

// Works on any sector, in the file set or not. A number out of range yields the same erased header
// as a blank sector; use FileSectorHeader where the difference matters.
TFlashSectorHeader TFlashImage::SectorHeader(uint16_t n) const {
  if (data_ == nullptr || n >= sector_count_) return {};
  // Defaults are the erased header.
  if (KnownBlank(n)) return {};
  return DecodeSectorHeader(data_ + SectorOffset(n));
}

bool TFlashImage::FileSectorHeader(uint32_t n, TFlashSectorHeader& header) const {
  if (!IsFileSector(n)) return false;
  header = KnownBlank(n) ? TFlashSectorHeader{} : DecodeSectorHeader(data_ + n * sector_size_);
  return true;
}

// With an empty set the highest sector is 0, so the loop tries sector 0 once, SectorStatus refuses
// it and the count is 0.
uint16_t TFlashImage::FreeSectorCount() const {
  uint16_t count = 0;
  uint16_t status = 0;
  for (uint32_t n = 0; n <= highest_file_sector_; ++n) {
    if (SectorStatus(n, status) && (status & 7) == kSectorErased) ++count;
  }
  return count;
}

bool TFlashImage::FirstFreeSector(uint16_t& n) const {
  uint16_t status = 0;
  for (uint32_t s = 0; s <= highest_file_sector_; ++s) {
    if (SectorStatus(s, status) && (status & 7) == kSectorErased) {
      n = uint16_t(s);
      return true;
    }
  }
  return false;
}

uint64_t TFlashImage::FreeBytes() const { return uint64_t(FreeSectorCount()) * Payload(); }

// Reads the whole sector unless it is already known blank, and does not record the result. Both
// supported sector sizes are multiples of 8, so the last word ends at the sector's end.
bool TFlashImage::SectorIsBlank(uint16_t n) const {
  if (data_ == nullptr || n >= sector_count_) return false;
  if (KnownBlank(n)) return true;
  const uint8_t* p = data_ + SectorOffset(n);
  for (uint32_t i = 0; i < sector_size_; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    if (word != ~uint64_t(0)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Files

bool TFlashImage::FindPart(uint16_t file_id, uint16_t part, uint16_t& sector) const {
  TFlashSectorHeader h;
  for (uint32_t n = 0; n <= highest_file_sector_; ++n) {
    if (!FileSectorHeader(n, h)) continue;
    if (h.FileId == file_id && h.Part == part && h.State() == kSectorValid) {
      sector = uint16_t(n);
      return true;
    }
  }
  return false;
}

uint32_t TFlashImage::DataLength(const TFlashSectorHeader& h) const {
  // With 65,536-byte sectors an erased length of 0xFFFFFFFF becomes 65,526. A length of 1,000
  // means 868 data bytes in part 0 but 1,000 in part 1; a part 0 length under 132 gives 0.
  const uint32_t length = std::min(h.Length, Payload());
  if (h.Part != 0) return length;
  return length < kFlashFirstPartExtra ? 0 : length - kFlashFirstPartExtra;
}

TFlashPartList TFlashImage::CheckFile(uint16_t file_id) const {
  TFlashPartList list;
  // The list then keeps its default status, kCheckNoId, and has no entries.
  if (file_id == 0) return list;
  // One pass over the headers: the lowest valid sector of each part.
  const uint32_t limit = std::min<uint32_t>(sector_count_, kFlashMaxParts);
  std::vector<uint16_t> lowest(limit, kFlashNoSector);
  TFlashSectorHeader h;
  for (uint32_t n = 0; n <= highest_file_sector_; ++n) {
    if (!FileSectorHeader(n, h)) continue;
    if (h.FileId != file_id || h.State() != kSectorValid || h.Part >= limit) continue;
    if (lowest[h.Part] == kFlashNoSector) lowest[h.Part] = uint16_t(n);
  }
  list.Status = kCheckPartMissing;
  for (uint32_t part = 0; part < limit; ++part) {
    const uint16_t n = lowest[part];
    // The parts before a gap stay in the list and in Size. If part 0 expects a successor and only
    // part 2 follows, the result is one entry and kCheckPartMissing.
    if (n == kFlashNoSector) {
      list.Status = part == 0 ? kCheckNotFound : kCheckPartMissing;
      return list;
    }
    h = SectorHeader(n);
    list.Size += DataLength(h);
    list.Entries.push_back({n, kPartUntouched});
    list.Status = kCheckOk;
    // Ends the chain here, so valid sectors with higher part numbers of the same id are ignored.
    if (h.IsLast()) return list;
  }
  // More parts than a file may have: the chain has no end.
  list.Status = kCheckPartMissing;
  return list;
}

// Does not look at the part number: on a sector other than a part 0 these bytes are file data, not
// a name.
std::string TFlashImage::StoredName(uint16_t sector) const {
  if (data_ == nullptr || sector >= sector_count_) return {};
  return DecodeNameField(data_ + SectorOffset(sector) + kFlashNameOffset);
}

uint32_t TFlashImage::StoredDate(uint16_t sector) const {
  if (data_ == nullptr || sector >= sector_count_) return 0;
  return Get32(data_ + SectorOffset(sector) + kFlashDateOffset);
}
