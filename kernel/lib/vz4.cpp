/*
 * Turns a record stream held in a buffer into a container and back, in place. Pack encrypts the
 * body, puts header and tagged side fields in front, appends the CRC and finally exchanges two
 * bytes; Unpack checks the container before it strips these off again. The checks share FHeader,
 * which ReadHeader has to fill before Verify or CheckVersion judges it. FSideFields carries the
 * tags across: they wait there for Pack and are kept there after Unpack. One scratch container per
 * process is handed out under timed leases.
 */
#include "kernel/lib/vz4.h"

#include <algorithm>
#include <new>

#include "kernel/lib/clock.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/crypto.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/product_names.h"

namespace {

constexpr uint32_t kTagHeadSize = 5;
constexpr uint32_t kCrcSize = 4;
constexpr uint16_t kTagsStartWord = 18;
constexpr uint8_t kTagNumber = 0x7F;
constexpr uint32_t kVersionStampMajor = 65536;
// Two kinds from this list accept each other's containers, so 19 reads 7; a kind outside it
// matches just itself.
constexpr uint8_t kCompatibleKinds[] = {3, 7, 10, 13, 19, 20, 21, 22, 25};

void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetLE32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsCompatibleKind(uint8_t kind) {
  return std::find(std::begin(kCompatibleKinds), std::end(kCompatibleKinds), kind) !=
         std::end(kCompatibleKinds);
}

const uint8_t* SubstFor(uint8_t mode) { return mode == kVZ4AesSubst ? AesSubstTable() : nullptr; }

uint32_t VersionOrder(uint8_t major, uint8_t minor, uint8_t patch) {
  // Minor and patch together reach at most 255 * 256 + 255 = 65535, less than one step of major,
  // so comparing the sums compares the versions. 10.2.3 gives 655875.
  return major * kVersionStampMajor + minor * 256u + patch;
}

// "brixy-Data-PC v_10.2.3 (14/09/2023)".
std::string ProgramTagText(const TVersionRec& v) {
  std::string text(kProductName);
  text += " v_";
  text += std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Patch);
  text += " (";
  text += kProductBuildDate;
  text += ')';
  return text;
}

}  // namespace

TVZ4Settings& VZ4Settings() {
  static TVZ4Settings settings;
  return settings;
}

TVZ4Station CurrentVZ4Station() {
  const TVZ4StationSource source = VZ4Settings().Station;
  return source != nullptr ? source() : TVZ4Station{};
}

// ---- Life ----------------------------------------------------------------

TVZ4::TVZ4(uint8_t key_kind, std::string_view key_text, uint8_t mode, uint32_t granule,
           uint32_t min_capacity)
    : TVOD(min_capacity, granule),
      FKeyKind(key_kind),
      FMode(mode),
      FKeyText(key_text.substr(0, kValueTextMax)) {
  // The station is noted once here; Pack asks for it again and adds a producer tag when the two
  // differ.
  const TVZ4Station station = CurrentVZ4Station();
  FHardIndex = station.HardIndex;
  FProductKind = station.ProductKind;
  ClearVersion(FFileVersion);
  FProgramVersion = ProgramVersion();
}

TVZ4::~TVZ4() = default;

bool TVZ4::SetLength(uint32_t n, bool exact) {
  if (!FFixedBlock) return TVOD::SetLength(n, exact);
  // Refusing lengths beyond FCapacity and passing exact as false keeps the scratch block as it is,
  // neither grown nor trimmed.
  if (n > FCapacity) return false;
  return TVOD::SetLength(n, false);
}

TBuffer* TVZ4::EnsureSideFields() {
  if (FSideFields == nullptr) FSideFields.reset(new (std::nothrow) TBuffer(0, 0));
  return FSideFields.get();
}

void TVZ4::ClearSideFields() {
  // Empties the buffer but keeps it. GetTag turns to the header just while the pointer is null, so
  // cleared side fields stay empty until new ones are put or read.
  if (FSideFields != nullptr) FSideFields->Clear();
}

uint32_t TVZ4::FileVersionNumber() const {
  const TVersionRec& v = FFileVersion;
  return uint32_t(v.Major) << 24 | uint32_t(v.Minor) << 16 | uint32_t(v.Patch) << 8 | v.Kind;
}

// ---- Reading through the guard exchange ----------------------------------

uint8_t TVZ4::LogicalByte(uint32_t index) const {
  // With 60 bytes, index 30 is answered from byte 59 and index 59 from byte 30. The index must be
  // below FCount.
  if (FCount >= kVZ4GuardMinLength) {
    if (index == kVZ4GuardOffset) return FData[FCount - 1];
    if (index == FCount - 1) return FData[kVZ4GuardOffset];
  }
  return FData[index];
}

uint32_t TVZ4::LogicalLE32(uint32_t index) const {
  uint32_t v = 0;
  for (uint32_t i = 0; i < 4; ++i) v |= uint32_t(LogicalByte(index + i)) << (8 * i);
  return v;
}

void TVZ4::SwapGuard() {
  // This is its own inverse: Pack applies it, Unpack calls it to undo it. FCount must be the same
  // both times, since it says where the partner byte lies.
  if (FCount >= kVZ4GuardMinLength) std::swap(FData[kVZ4GuardOffset], FData[FCount - 1]);
}

uint32_t TVZ4::LogicalCrc32() const {
  if (FCount < kVZ4GuardMinLength) return Crc32Update(kCrc32Start, FData, FCount);
  // Feeds the CRC in four runs so the bytes can stay where they are: for 60 bytes these are the
  // first 30, the true byte 30, the next 60 - 30 - 2 = 28, and the true last byte.
  const uint8_t guard = LogicalByte(kVZ4GuardOffset);
  const uint8_t last = LogicalByte(FCount - 1);
  uint32_t crc = Crc32Update(kCrc32Start, FData, kVZ4GuardOffset);
  crc = Crc32Update(crc, &guard, 1);
  crc = Crc32Update(crc, FData + kVZ4GuardOffset + 1, FCount - kVZ4GuardOffset - 2);
  return Crc32Update(crc, &last, 1);
}

// Plain containers predate the exchange: their raw last four bytes are 0.
bool TVZ4::IsPlain() const {
  if (FCount < 18) return false;
  const bool magic = FData[0] == 'Z' && (FData[1] == '4' || FData[1] == '6');
  // Pack writes a body offset of 36 or more, so the offset test keeps its containers out of here
  // even when their last four bytes happen to be 0.
  return magic && GetLE32(FData + 14) < kVZ4HeaderSize && GetLE32(FData + FCount - 4) == 0;
}

bool TVZ4::ReadHeader(bool with_tags) {
  std::memset(FHeader, 0, sizeof FHeader);
  ClearVersion(FFileVersion);
  if (FCount < 18) return false;
  const uint32_t body_offset = GetLE32(FData + 14);
  if (body_offset > FCount) return false;
  // Plain containers predate the guard exchange.
  const bool plain = IsPlain();
  const uint32_t n = std::min(body_offset, kVZ4HeaderSize);
  for (uint32_t i = 0; i < n; ++i) FHeader[i] = plain ? FData[i] : LogicalByte(i);
  FFileVersion.Date = int32_t(GetLE32(FHeader + 28));
  FFileVersion.Kind = FHeader[27] > kRelease ? 0 : FHeader[27];
  FFileVersion.Patch = FHeader[24];
  FFileVersion.Minor = FHeader[23];
  FFileVersion.Major = FHeader[22];
  if (!with_tags || FHeader[0] != 'Z' || FHeader[1] != '4') return true;
  const uint32_t tags_begin = kTagsStartWord + (uint32_t(FHeader[20]) | uint32_t(FHeader[21]) << 8);
  // Together with body_offset <= FCount, this lets ReadTags subtract its unsigned positions
  // without wrapping.
  if (body_offset < kVZ4HeaderSize || tags_begin > body_offset) return false;
  return ReadTags(tags_begin, body_offset);
}

bool TVZ4::ReadTags(uint32_t begin, uint32_t end) {
  TBuffer* side = EnsureSideFields();
  if (side == nullptr) return false;
  side->Clear();
  // The guard exchange may touch byte 30 inside the tags: read logically.
  uint32_t pos = begin;
  while (end - pos >= kTagHeadSize) {
    const uint32_t length = LogicalLE32(pos + 1);
    // Compared by subtraction, because adding a huge length to pos could wrap. The loop condition
    // guarantees the 5 bytes taken off here.
    if (length > end - pos - kTagHeadSize) return false;
    const uint32_t total = kTagHeadSize + length;
    const uint32_t at = side->Count();
    if (!side->SetLength(at + total, false)) return false;
    for (uint32_t i = 0; i < total; ++i) side->Data()[at + i] = LogicalByte(pos + i);
    pos += total;
  }
  return pos == end;
}

// ---- Checks -------------------------------------------------------------

uint8_t TVZ4::CheckVersion() {
  if (FHeader[0] != 'Z' || FHeader[1] != '4') return kVZ4StatusNotContainer;
  if (IsPlain()) return kVZ4StatusOk;
  const uint8_t own_kind = uint8_t(FProductKind);
  const uint8_t file_kind = FHeader[6];
  if (own_kind != file_kind && !(IsCompatibleKind(own_kind) && IsCompatibleKind(file_kind))) {
    return kVZ4StatusOtherProduct;
  }
  if (FHeader[26] != FKeyKind) return kVZ4StatusOtherKeyKind;
  const TVersionRec& own = FProgramVersion;
  if (VersionOrder(FHeader[22], FHeader[23], FHeader[24]) >
      VersionOrder(own.Major, own.Minor, own.Patch)) {
    return kVZ4StatusNewer;
  }
  return kVZ4StatusOk;
}

uint8_t TVZ4::Verify() {
  if (FCount < 2 || FData[0] != 'Z' || FData[1] != '4') return kVZ4StatusNotContainer;
  if (IsPlain()) return kVZ4StatusOk;
  // The CRC comes before CheckVersion, so product, key kind and version are judged just from a
  // header that passed it.
  if (FCount < kCrcSize || LogicalCrc32() != 0) return kVZ4StatusUnreadable;
  return CheckVersion();
}

bool TVZ4::Validate() {
  FStatus = ReadHeader(false) ? Verify() : kVZ4StatusUnreadable;
  return FStatus != kVZ4StatusUnreadable && FStatus != kVZ4StatusNotContainer &&
         FStatus != kVZ4StatusOtherKeyKind;
}

// ---- Tags ---------------------------------------------------------------

bool TVZ4::EncryptBytes(TBuffer& data) const {
  switch (FMode) {
    case kVZ4Plain: return true;
    case kVZ4Aes:
    case kVZ4AesSubst: return data.Encrypt(FKeyText, SubstFor(FMode));
    default: return false;
  }
}

bool TVZ4::DecryptBytes(TBuffer& data) const {
  switch (FMode) {
    case kVZ4Aes:
    case kVZ4AesSubst: return data.Decrypt(FKeyText, SubstFor(FMode));
    default: return false;
  }
}

bool TVZ4::PutTag(uint8_t tag, const void* data, uint32_t length, bool encrypt) {
  // An empty value is refused and does not delete: a tag stored earlier under that number stays.
  if (length == 0 || data == nullptr) return false;
  TBuffer field(0, 0);
  if (!field.AppendBytes(data, length)) return false;
  if (encrypt && !EncryptBytes(field)) return false;
  TBuffer* side = EnsureSideFields();
  if (side == nullptr) return false;
  // Build the new side fields apart, so a failure leaves them as they were.
  TBuffer next(0, 0);
  uint32_t pos = 0;
  // Copies the fields with other numbers, so a replaced tag moves to the end. The stored lengths
  // are taken as they are, because just this method and ReadTags fill the side fields, both with
  // whole fields.
  while (side->Count() - pos >= kTagHeadSize) {
    const uint8_t* p = side->Data() + pos;
    const uint32_t total = kTagHeadSize + GetLE32(p + 1);
    if ((p[0] & kTagNumber) != (tag & kTagNumber) && !next.AppendBytes(p, total)) return false;
    pos += total;
  }
  uint8_t head[kTagHeadSize];
  head[0] = uint8_t((tag & kTagNumber) | (encrypt ? kVZ4TagEncrypted : 0));
  PutLE32(head + 1, field.Count());
  if (!next.AppendBytes(head, kTagHeadSize) || !next.AppendBuffer(&field)) return false;
  side->SwapData(&next);
  return true;
}

bool TVZ4::SetTagText(uint8_t tag, std::string_view text, bool encrypt) {
  return PutTag(tag, text.data(), uint32_t(text.size()), encrypt);
}

bool TVZ4::GetTag(uint8_t tag, void* dest, uint32_t& length, uint32_t max) {
  length = 0;
  // Only a container that never had side fields looks into its header: an
  // unpacked one holds its file's tags (maybe none) and no header any more.
  if (FSideFields == nullptr && Validate()) ReadHeader(true);
  if (FSideFields == nullptr) return false;
  const TBuffer& side = *FSideFields;
  uint32_t pos = 0;
  while (side.Count() - pos >= kTagHeadSize) {
    const uint8_t* p = side.Data() + pos;
    const uint32_t stored = GetLE32(p + 1);
    if ((p[0] & kTagNumber) == (tag & kTagNumber)) {
      if (dest == nullptr) {
        length = stored;
        return true;
      }
      // Decrypts a copy, so the side field keeps its stored form for the next read or for Pack.
      TBuffer field(0, 0);
      if (!field.AppendBytes(p + kTagHeadSize, stored)) return false;
      if ((p[0] & kVZ4TagEncrypted) != 0 && !DecryptBytes(field)) return false;
      if (field.Count() > max) return false;
      std::memcpy(dest, field.Data(), field.Count());
      length = field.Count();
      return true;
    }
    pos += kTagHeadSize + stored;
  }
  return false;
}

bool TVZ4::GetTagText(uint8_t tag, std::string& text, uint32_t max) {
  char chars[kValueTextMax];
  uint32_t length = 0;
  text.clear();
  if (!GetTag(tag, chars, length, std::min<uint32_t>(max, kValueTextMax))) return false;
  text.assign(chars, length);
  return true;
}

// ---- Pack and unpack ----------------------------------------------------

void TVZ4::FillHeader(uint32_t body_length, uint32_t body_offset) {
  std::memset(FHeader, 0, sizeof FHeader);
  FHeader[0] = 'Z';
  FHeader[1] = '4';
  PutLE32(FHeader + 2, FHardIndex);
  PutLE32(FHeader + 6, FProductKind);
  PutLE32(FHeader + 10, body_length);
  PutLE32(FHeader + 14, body_offset);
  PutLE16(FHeader + 18, 0);
  PutLE16(FHeader + 20, kTagsStartWord);
  FHeader[22] = FProgramVersion.Major;
  FHeader[23] = FProgramVersion.Minor;
  FHeader[24] = FProgramVersion.Patch;
  FHeader[25] = FMode;
  FHeader[26] = FKeyKind;
  FHeader[27] = FProgramVersion.Kind;
  PutLE32(FHeader + 28, uint32_t(FProgramVersion.Date));
  PutLE32(FHeader + 32, uint32_t(UTCNow()));
}

bool TVZ4::Pack() {
  FStatus = kVZ4StatusOk;
  if (FCount == 0) {
    ClearSideFields();
    return true;
  }
  if (FMode > kVZ4AesSubst) {
    FStatus = kVZ4StatusOtherProduct;
    return false;
  }
  // Meant for failures while the encrypted body stands alone in the buffer. When Encrypt itself
  // fails, Pack returns directly, as there is nothing to decrypt.
  auto fail = [&] {
    // Give the caller back its body.
    if (FMode != kVZ4Plain) Decrypt(FKeyText, SubstFor(FMode));
    FStatus = kVZ4StatusUnreadable;
    return false;
  };
  if (FMode != kVZ4Plain && !Encrypt(FKeyText, SubstFor(FMode))) {
    FStatus = kVZ4StatusUnreadable;
    return false;
  }
  const TVZ4Station station = CurrentVZ4Station();
  if (station.HardIndex != FHardIndex || station.ProductKind != FProductKind) {
    if (!SetTagText(kVZ4TagProgram, ProgramTagText(FProgramVersion), true)) return fail();
  }
  if (!station.Identity.empty() && station.Identity != kProductName) {
    if (!SetTagText(kVZ4TagIdentity, station.Identity, true)) return fail();
  }
  const uint32_t side_length = FSideFields != nullptr ? FSideFields->Count() : 0;
  // Summed in 64 bits, because a 32-bit sum could wrap and slip under the limit.
  if (uint64_t{FCount} + kVZ4HeaderSize + side_length + kCrcSize > kHostMemMax) return fail();
  // FCount is by now the encrypted length. In mode 0, a body of 100 bytes with 20 bytes of tags
  // gets offset 56 and ends as 160 bytes with the CRC.
  FillHeader(FCount, kVZ4HeaderSize + side_length);
  TBuffer prefix(kVZ4HeaderSize + side_length, 0);
  if (!prefix.AppendBytes(FHeader, kVZ4HeaderSize) ||
      (side_length > 0 && !prefix.AppendBuffer(FSideFields.get()))) {
    return fail();
  }
  Seek(0);
  if (!InsertBytes(prefix.Data(), prefix.Count())) return fail();
  if (!AppendCrc32()) {
    // The prefix has to go first, or fail would decrypt header and tags along with the body.
    DeleteRange(0, prefix.Count(), false);
    return fail();
  }
  // Done last, since the CRC is taken over the bytes in their true order.
  SwapGuard();
  ClearSideFields();
  return true;
}

bool TVZ4::Unpack() {
  FStatus = kVZ4StatusUnreadable;
  if (FCount <= kVZ4HeaderSize || !ReadHeader(false)) return false;
  const uint32_t body_offset = GetLE32(FData + 14);
  // Handled before Verify, which wants the magic "Z4" and would turn a plain "Z6" container away.
  if (IsPlain()) {
    const uint32_t body_length = GetLE32(FData + 10);
    // A body that the bytes do not hold is refused, not padded out.
    if (body_length > FCount - body_offset) return false;
    if (!DeleteRange(0, body_offset, false) || !SetLength(body_length, false)) return false;
    FStatus = kVZ4StatusOk;
    return true;
  }
  FStatus = Verify();
  if (FStatus == kVZ4StatusUnreadable || FStatus == kVZ4StatusNotContainer ||
      FStatus == kVZ4StatusOtherKeyKind) {
    return false;
  }
  const uint8_t mode = FHeader[25];
  if (mode > kVZ4AesSubst) {
    FStatus = kVZ4StatusOtherProduct;
    return false;
  }
  // The tags are read now, while the exchange that LogicalByte looks through is still in place and
  // the header has not been cut off.
  if (body_offset < kVZ4HeaderSize || body_offset > FCount - kCrcSize || !ReadHeader(true)) {
    FStatus = kVZ4StatusUnreadable;
    return false;
  }
  SwapGuard();
  const uint32_t body_length = FCount - kCrcSize - body_offset;
  uint32_t plain_length = body_length;
  if (mode != kVZ4Plain &&
      !AesDecryptData(FData + body_offset, body_length, FKeyText, SubstFor(mode), plain_length)) {
    // Wrong key or a body that is no encryption of ours.
    SwapGuard();
    ClearSideFields();
    FStatus = kVZ4StatusUnreadable;
    return false;
  }
  // The front goes first because plain_length counts from the body's start; the second cut then
  // drops the CRC and what decryption took off. In mode 0, 160 bytes with offset 56 leave 100.
  DeleteRange(0, body_offset, false);
  SetLength(plain_length, false);
  return true;
}

// ---- The shared scratch container -----------------------------------------

namespace {

std::unique_ptr<TVZ4>& ScratchHolder() {
  static std::unique_ptr<TVZ4> holder;
  return holder;
}

}  // namespace

TVZ4* CreateScratchVZ4() {
  std::unique_ptr<TVZ4>& holder = ScratchHolder();
  // The old container is freed before the new one is made, so their two large blocks do not exist
  // side by side. Pointers to the old one and its lease end here.
  holder.reset();
  std::unique_ptr<TVZ4> made(new (std::nothrow) TVZ4(
      kVZ4KeyKind, VZ4Settings().DefaultKey, kVZ4Aes, kVZ4Granule, kVZ4ScratchCapacity));
  // The object can exist without its block having been allocated, so the capacity is checked too.
  if (made == nullptr || made->Capacity() < kVZ4ScratchCapacity) return nullptr;
  made->FFixedBlock = true;
  holder = std::move(made);
  return holder.get();
}

TVZ4* AcquireScratchVZ4(const TBuffer* buffer, bool lease, bool clear_tags) {
  TVZ4* scratch = ScratchHolder().get();
  if (scratch == nullptr) scratch = CreateScratchVZ4();
  if (scratch == nullptr) return nullptr;
  const int32_t now = UTCNow();
  // A lease also holds off callers that ask for none. Taken at 1000 it ends at 1045: a call at
  // 1044 gets null, one at 1045 gets the container.
  if (now < scratch->FLeaseEnd) return nullptr;
  scratch->Clear();
  // Without clear_tags, side fields left by the last user stay and go into the next Pack.
  if (clear_tags) scratch->ClearSideFields();
  if (buffer != nullptr && !scratch->AppendBuffer(buffer)) return nullptr;
  if (lease) scratch->FLeaseEnd = now + kVZ4LeaseSecs;
  return scratch;
}

void RenewScratchVZ4() {
  // Does not ask who holds the lease: with none running, this starts one.
  if (TVZ4* scratch = ScratchHolder().get()) scratch->FLeaseEnd = UTCNow() + kVZ4LeaseSecs;
}

void ReleaseScratchVZ4() {
  if (TVZ4* scratch = ScratchHolder().get()) scratch->FLeaseEnd = 0;
}

// ---- Other helpers --------------------------------------------------------

std::unique_ptr<TVZ4> CreateVZ4From(const TBuffer* buffer) {
  std::unique_ptr<TVZ4> vz4(
      new (std::nothrow) TVZ4(kVZ4KeyKind, VZ4Settings().DefaultKey, kVZ4Aes, kVZ4Granule, 0));
  if (vz4 == nullptr) return nullptr;
  if (buffer != nullptr && !vz4->AppendBuffer(buffer)) return nullptr;
  return vz4;
}

bool ValidateVZ4Buffer(TBuffer* buffer, uint8_t key_kind) {
  if (buffer == nullptr) return false;
  TVZ4 probe(key_kind, "", kVZ4Plain, 0, 0);
  // The probe borrows the bytes by swapping instead of copying them. The result is kept in ok so
  // that the second swap hands them back whatever it is.
  probe.SwapData(buffer);
  const bool ok = probe.Validate();
  probe.SwapData(buffer);
  return ok;
}
