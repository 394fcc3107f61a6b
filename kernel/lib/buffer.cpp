/*
 * Keeps a growable run of bytes in one block with a used length and a read position, and links
 * each buffer into a global list. Appends, inserts and extending writes first secure room, in most
 * cases through GrowUncleared, and fill the bytes afterwards; GrowUncleared turns to SetLength
 * when the capacity is too small, and SetLength to PlanCapacity and Reallocate. The arithmetic
 * relies on Position <= Count <= Capacity, since the unsigned differences would wrap otherwise. A
 * change of capacity may move the block, so a source lying inside it is noted as an offset or
 * copied beforehand.
 */
#include "kernel/lib/buffer.h"

#include <algorithm>
#include <charconv>
#include <new>

#include "kernel/lib/mem_hooks.h"

namespace {

// The largest length that fits the single length byte written by AppendShortStrRaw; raising it
// would break that format.
constexpr uint32_t kShortStrMax = 255;

// The block of a buffer of no capacity (none asked for, given back, or a
// first allocation that failed): never written, since its capacity is 0, and
// never freed. An empty buffer without a minimum holds no heap block: an idle
// connection's buffers cost only their objects.
uint8_t empty_block[1] = {0};

// Returns a reference so that the constructor and destructor can store a new head through it.
TBuffer*& RegistryHead() {
  static TBuffer* head = nullptr;
  return head;
}

// The shared empty_block is static storage, not heap memory, so it must never reach HostMemFree.
void FreeBlock(uint8_t* block) {
  if (block != empty_block) HostMemFree(block);
}

// Compares addresses as integers because ordering pointers into unrelated objects is not defined
// by the language. Callers pass the capacity as size, so spare bytes past Count also count as
// inside; with capacity 0 nothing does.
bool Inside(const void* p, const uint8_t* block, uint32_t size) {
  auto a = reinterpret_cast<uintptr_t>(p);
  auto d = reinterpret_cast<uintptr_t>(block);
  return a >= d && a < d + size;
}

// A character that is no hex digit yields 0 rather than an error, so callers cannot tell it from
// '0'.
uint8_t HexDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

uint8_t UpperAscii(uint8_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

}  // namespace

// The lock is built on the first call, so a buffer constructed during static initialisation of
// another source file can already use it.
TKernelLock& BufferRegistryLock() {
  static TKernelLock lock("buffer registry", kRankRegistryLock);
  return lock;
}

TBuffer* TBufferRegistryHead() { return RegistryHead(); }

TBuffer::TBuffer(uint32_t min_capacity, uint32_t granule) {
  FMinCapacity = HostMemRound(min_capacity);
  FGranule = HostMemRound(granule);
  // A failed allocation is not reported here: the buffer starts with capacity 0 and the first
  // append tries to allocate again. Makers of new buffers therefore learn of a shortage from the
  // result of AppendBytes.
  FData = FMinCapacity != 0 ? static_cast<uint8_t*>(HostMemAllocUncleared(FMinCapacity)) : nullptr;
  if (FData != nullptr) {
    FCapacity = FMinCapacity;
  } else {
    FData = empty_block;
    FCapacity = 0;
  }
  // Named with its class because a virtual call made in a constructor would not reach a derived
  // override anyway.
  TBuffer::Clear();
  // Linked last, when all fields are set, so that a walk of the registry does not meet a
  // half-built buffer.
  TLockScope registry(BufferRegistryLock());
  RegistryHead() = static_cast<TBuffer*>(Link(RegistryHead(), false));
}

TBuffer::~TBuffer() {
  {
    // The inner scope gives the registry lock back before the block is freed; by then the buffer
    // has left the list.
    TLockScope registry(BufferRegistryLock());
    RegistryHead() = static_cast<TBuffer*>(Unlink(RegistryHead()));
  }
  FreeBlock(FData);
}

std::unique_ptr<TBuffer> TBuffer::NewBuffer(uint32_t min_capacity, uint32_t granule) const {
  return std::unique_ptr<TBuffer>(new (std::nothrow) TBuffer(min_capacity, granule));
}

void TBuffer::Clear() {
  FCount = 0;
  FPosition = 0;
}

// --- memory ---

uint32_t TBuffer::PlanCapacity(uint32_t n, bool exact) const {
  // The request never falls below MinCapacity, which is why an exact resize to 0 leaves a block of
  // that size.
  uint32_t c = std::max(HostMemRound(n), FMinCapacity);
  // A rounded request equal to the present capacity is taken as it is; rounding it up to a whole
  // step would cause a needless reallocation.
  if (c == FCapacity) return c;
  if (!exact && FGranule > 0 && c > FMinCapacity) {
    // Rounds up to whole steps, in 64 bits so that the sum and product cannot overflow. With c =
    // 320 and a step of 128, (320 + 127) / 128 = 3 steps, giving 384 bytes.
    const uint64_t steps = (uint64_t{c} + FGranule - 1) / FGranule;
    c = static_cast<uint32_t>(std::min<uint64_t>(steps * FGranule, kHostMemMax));
  }
  return c;
}

// Changes only the block and FCapacity. On failure both stay as they were, so the old content
// remains usable; a caller that passes a c below Count must lower Count itself.
bool TBuffer::Reallocate(uint32_t c) {
  if (c == 0) {
    FreeBlock(FData);
    FData = empty_block;
    FCapacity = 0;
    return true;
  }
  // empty_block did not come from the heap, so it cannot be resized and a first real block is
  // allocated instead.
  if (FData == empty_block) {
    auto* block = static_cast<uint8_t*>(HostMemAllocUncleared(c));
    if (block == nullptr) return false;
    FData = block;
  } else {
    // Resizing keeps the bytes in place when the heap allows: a buffer grown
    // step by step is not copied at every step. Bytes past Count are left for
    // SetLength to clear when they come into view.
    auto* block = static_cast<uint8_t*>(HostMemReallocUncleared(FData, c));
    if (block == nullptr) return false;
    FData = block;
  }
  FCapacity = c;
  return true;
}

// Bytes that a length increase makes visible are cleared here: the block may
// hold earlier content past Count, and none of it may reach a page or a file.
bool TBuffer::SetLength(uint32_t n, bool exact) {
  // Without exact, a shorter length keeps the block, so shrinking and growing again within the
  // capacity costs no heap call.
  if (!exact && n <= FCapacity) {
    if (n > FCount) std::memset(FData + FCount, 0, n - FCount);
    FCount = n;
    FPosition = 0;
    return true;
  }
  if (n > kHostMemMax) return false;
  const uint32_t c = PlanCapacity(n, exact);
  // Count and Position are still untouched here, so a failed reallocation leaves the buffer
  // unchanged.
  if (c != FCapacity && !Reallocate(c)) return false;
  // Clears only what lies past the old Count; when the length drops there is nothing to clear.
  if (n > FCount) std::memset(FData + FCount, 0, n - FCount);
  FCount = n;
  FPosition = 0;
  return true;
}

bool TBuffer::SetSize(uint32_t n) {
  if (n <= FCapacity) {
    if (n > FCount) std::memset(FData + FCount, 0, n - FCount);
    FCount = n;
    FPosition = 0;
    return true;
  }
  return SetLength(n, false);
}

// Within the capacity the new bytes keep whatever the block held, so every caller must overwrite
// all n of them before returning. Beyond it the virtual SetLength does the work and clears them as
// well.
bool TBuffer::GrowUncleared(uint32_t n) {
  // Summed in 64 bits: two 32-bit values could wrap to a small number and pass the limit check.
  const uint64_t need = uint64_t{FCount} + n;
  if (need > kHostMemMax) return false;
  if (need <= FCapacity) {
    FCount = static_cast<uint32_t>(need);
    FPosition = 0;
    return true;
  }
  return SetLength(static_cast<uint32_t>(need), false);
}

bool TBuffer::Reserve(int32_t n) {
  if (n <= 0) return false;
  // Takes the rounded request without going up to a whole granule, and never makes the block
  // smaller.
  const uint32_t c = HostMemRound(static_cast<uint32_t>(n));
  if (FCapacity >= c) return true;
  return Reallocate(c);
}

bool TBuffer::Shrink(bool empty_only) {
  if (empty_only && FCount > 0) return false;
  // SetLength puts Position back to 0, so it is saved and restored. It stays valid because Count
  // does not change, and it is restored on failure too.
  const uint32_t position = FPosition;
  const bool ok = SetLength(FCount, true);
  FPosition = position;
  return ok;
}

bool TBuffer::Reset() { return SetLength(0, true); }

void TBuffer::SetGranule(uint32_t step) { FGranule = HostMemRound(step); }

void TBuffer::ZeroData() {
  if (FCount > 0) std::memset(FData, 0, FCount);
}

void TBuffer::SwapData(TBuffer* other) {
  if (other == nullptr) {
    Clear();
    return;
  }
  // Only the block and its state change hands, without copying bytes. MinCapacity and Granule stay
  // with each object, so a buffer can hold a block smaller than its own minimum until its next
  // resize.
  std::swap(FData, other->FData);
  std::swap(FCount, other->FCount);
  std::swap(FPosition, other->FPosition);
  std::swap(FCapacity, other->FCapacity);
}

bool TBuffer::SameData(const TBuffer* other) const {
  if (other == nullptr) return FCount == 0;
  return FCount == other->FCount && (FCount == 0 || std::memcmp(FData, other->FData, FCount) == 0);
}

std::unique_ptr<TBuffer> TBuffer::NewFromBytes(const TBuffer* of_class, const void* bytes,
                                               uint32_t n) {
  // Going through NewBuffer of the given object lets a derived class decide the type of the
  // result. With n as minimum capacity, the append below needs no growth if the first allocation
  // worked.
  std::unique_ptr<TBuffer> buffer =
      of_class != nullptr ? of_class->NewBuffer(n, n)
                          : std::unique_ptr<TBuffer>(new (std::nothrow) TBuffer(n, n));
  if (buffer == nullptr || !buffer->AppendBytes(bytes, n)) return nullptr;
  return buffer;
}

std::unique_ptr<TBuffer> TBuffer::Clone() const {
  // The copy's minimum capacity is the present Count, not the source's MinCapacity, and its
  // Position starts at 0.
  std::unique_ptr<TBuffer> copy = NewBuffer(FCount, FGranule);
  if (copy == nullptr || !copy->AppendBytes(FData, FCount)) return nullptr;
  return copy;
}

// --- appending ---

bool TBuffer::AppendBytesSlow(const void* bytes, uint32_t n) {
  // The source may lie in this block, which may move: note its offset.
  const auto* src = static_cast<const uint8_t*>(bytes);
  // With a source at offset 10 of this block, src is rebuilt as FData + 10 after growth; the old
  // pointer may refer to freed memory.
  const bool inside = Inside(src, FData, FCapacity);
  const size_t offset = inside ? static_cast<size_t>(src - FData) : 0;
  const uint32_t old_count = FCount;
  if (!GrowUncleared(n)) return false;
  if (inside) src = FData + offset;
  std::memmove(FData + old_count, src, n);
  return true;
}

bool TBuffer::AppendByteSlow(uint8_t b) {
  // The old Count is the index of the new byte; it is noted first because GrowUncleared raises
  // Count.
  const uint32_t at = FCount;
  if (!GrowUncleared(1)) return false;
  FData[at] = b;
  return true;
}

bool TBuffer::AppendTwo(std::string_view a, std::string_view b) {
  // Either part may be a view of this block; keep a copy before it moves.
  std::string keep;
  if ((!a.empty() && Inside(a.data(), FData, FCapacity)) ||
      (!b.empty() && Inside(b.data(), FData, FCapacity))) {
    keep.reserve(a.size() + b.size());
    keep.append(a).append(b);
    // Both parts now lie outside the block, so the ordinary append can move it freely.
    return AppendStr(keep);
  }
  const uint64_t n = uint64_t{a.size()} + b.size();
  if (n == 0) return true;
  if (n > kHostMemMax) return false;
  const uint32_t at = FCount;
  // One growth covers both parts, so either both are appended or neither is.
  if (!GrowUncleared(static_cast<uint32_t>(n))) return false;
  if (!a.empty()) std::memcpy(FData + at, a.data(), a.size());
  if (!b.empty()) std::memcpy(FData + at + a.size(), b.data(), b.size());
  return true;
}

bool TBuffer::AppendShortStrRaw(std::string_view text) {
  // A text of 300 characters is cut to 255, so the length byte holds 255 and 256 bytes are
  // appended in all.
  text = text.substr(0, kShortStrMax);
  const char length = static_cast<char>(text.size());
  return AppendTwo(std::string_view(&length, 1), text);
}

bool TBuffer::AppendFill(uint8_t b, int32_t n) {
  if (n <= 0) return true;
  const uint32_t at = FCount;
  if (!GrowUncleared(static_cast<uint32_t>(n))) return false;
  std::memset(FData + at, b, static_cast<uint32_t>(n));
  return true;
}

bool TBuffer::AppendBuffer(const TBuffer* other) {
  if (other == nullptr || other->FCount == 0) return true;
  return AppendBytes(other->FData, other->FCount);
}

bool TBuffer::AppendCrLf() { return AppendBytes("\r\n", 2); }

bool TBuffer::AppendCr() { return AppendByte(13); }

bool TBuffer::AppendTabStr(std::string_view text) { return AppendTwo("\t", text); }

bool TBuffer::AppendTabChar(char c) {
  const char two[2] = {'\t', c};
  return AppendBytes(two, 2);
}

bool TBuffer::AppendBarStr(std::string_view text) { return AppendTwo(text, "|"); }

bool TBuffer::AppendBarInt(int32_t value) {
  char text[16];
  // The longest value, -2147483648, takes 11 characters; the space withheld from to_chars
  // guarantees room for the bar.
  char* end = std::to_chars(text, text + sizeof(text) - 1, value).ptr;
  *end++ = '|';
  return AppendBytes(text, static_cast<uint32_t>(end - text));
}

bool TBuffer::AppendBarBool(bool value) { return AppendStr(value ? "True|" : "False|"); }

// --- inserting ---

bool TBuffer::InsertAt(uint32_t n, const uint8_t* bytes, uint8_t fill) {
  // Needs Position <= Count. GrowUncleared resets Position, so it is kept here and put back once
  // the growth has worked.
  const uint32_t position = FPosition;
  const uint32_t old_count = FCount;
  if (!GrowUncleared(n)) return false;
  FPosition = position;
  // Opens the gap before filling it; the ranges may overlap, hence memmove. With "abcd", Position
  // 1 and n = 2, "bcd" moves to index 3 and indexes 1 and 2 are then written.
  std::memmove(FData + position + n, FData + position, old_count - position);
  if (bytes != nullptr) {
    std::memcpy(FData + position, bytes, n);
  } else {
    std::memset(FData + position, fill, n);
  }
  return true;
}

bool TBuffer::InsertBytes(const void* bytes, uint32_t n) {
  if (n == 0) return true;
  // There is no tail to move at the end, and AppendBytes copes with a source inside this block by
  // itself.
  if (FPosition >= FCount) return AppendBytes(bytes, n);
  if (Inside(bytes, FData, FCapacity)) {
    // The source moves with the content; insert a copy.
    const std::string copy(static_cast<const char*>(bytes), n);
    return InsertAt(n, reinterpret_cast<const uint8_t*>(copy.data()), 0);
  }
  return InsertAt(n, static_cast<const uint8_t*>(bytes), 0);
}

bool TBuffer::InsertStr(std::string_view text) {
  return InsertBytes(text.data(), static_cast<uint32_t>(text.size()));
}

bool TBuffer::InsertFill(uint8_t b, int32_t n) {
  if (n <= 0) return true;
  if (FPosition >= FCount) return AppendFill(b, n);
  return InsertAt(static_cast<uint32_t>(n), nullptr, b);
}

// --- overwriting ---

bool TBuffer::PutByteAt(uint8_t b, uint32_t index) {
  if (index >= FCount) return false;
  FData[index] = b;
  return true;
}

bool TBuffer::PutBytesAt(const void* bytes, uint32_t n, uint32_t index) {
  // Overwrites existing bytes only, all or none; the 64-bit sum keeps a large index from wrapping
  // past the check.
  if (uint64_t{index} + n > FCount) return false;
  if (n > 0) std::memmove(FData + index, bytes, n);
  return true;
}

bool TBuffer::WriteBytesAt(const void* bytes, uint32_t n, uint32_t index) {
  const uint64_t end = uint64_t{index} + n;
  if (end > kHostMemMax) return false;
  if (end > FCount) {
    const auto* src = static_cast<const uint8_t*>(bytes);
    const bool inside = n > 0 && Inside(src, FData, FCapacity);
    const size_t offset = inside ? static_cast<size_t>(src - FData) : 0;
    // SetLength is used rather than GrowUncleared because a gap may remain unwritten and has to be
    // zero. With Count 4, index 6 and n = 2 the length becomes 8 and bytes 4 and 5 are 0.
    if (!SetLength(static_cast<uint32_t>(end), false)) return false;
    if (inside) bytes = FData + offset;
  }
  if (n > 0) std::memmove(FData + index, bytes, n);
  return true;
}

// --- reading at the read position ---

bool TBuffer::ReadByte(uint8_t& out) {
  if (FPosition >= FCount) {
    out = 0;
    return false;
  }
  out = FData[FPosition++];
  return true;
}

bool TBuffer::ReadBytes(void* out, uint32_t n) {
  if (n == 0) return true;
  // All or nothing: when too few bytes remain, out is zeroed in full and Position stays, so the
  // caller can retry once more data has arrived.
  if (n > FCount - FPosition) {
    std::memset(out, 0, n);
    return false;
  }
  std::memcpy(out, FData + FPosition, n);
  FPosition += n;
  return true;
}

bool TBuffer::ReadHexByte(uint8_t& out) {
  if (FCount - FPosition < 2) {
    out = 0;
    return false;
  }
  // The first character gives the high half: "4a" becomes 4 * 16 + 10 = 74. A character that is no
  // hex digit counts as 0 and is consumed all the same.
  out = static_cast<uint8_t>(HexDigitValue(FData[FPosition]) << 4 |
                             HexDigitValue(FData[FPosition + 1]));
  FPosition += 2;
  return true;
}

bool TBuffer::ReadStrUntil(std::string& out, uint8_t stop) {
  out.clear();
  if (FPosition >= FCount) return false;
  const uint32_t start = FPosition;
  uint32_t end = FCount;
  if (stop != 0) {
    const void* hit = std::memchr(FData + start, stop, FCount - start);
    if (hit != nullptr) end = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - FData);
  }
  // The cut limits only what is stored; the next line moves Position by the full distance. For
  // "ab;cd" and ';' out is "ab" and Position becomes 3.
  out.assign(reinterpret_cast<const char*>(FData + start), std::min(end - start, kShortStrMax));
  FPosition = end < FCount ? end + 1 : FCount;
  return true;
}

bool TBuffer::ReadShortStrRaw(std::string& out) {
  out.clear();
  if (FPosition >= FCount) return false;
  const uint32_t length = FData[FPosition];
  // The length byte claims more than is there: Position stays on it and out is empty. The
  // subtraction cannot wrap, since at least one byte remains.
  if (length > FCount - FPosition - 1) return false;
  out.assign(reinterpret_cast<const char*>(FData + FPosition + 1), length);
  FPosition += 1 + length;
  return true;
}

std::unique_ptr<TBuffer> TBuffer::ReadBufferUntil(uint8_t stop) {
  uint32_t index;
  // Unlike in ReadStrUntil, a stop of 0 is searched for as an ordinary byte here. Two stop bytes
  // in a row give an empty buffer, not nil.
  if (!FindByte(stop, FPosition, index)) return nullptr;
  std::unique_ptr<TBuffer> part = NewFromBytes(this, FData + FPosition, index - FPosition);
  if (part == nullptr) return nullptr;
  // Moved only once the part exists, so a memory shortage loses no input.
  FPosition = index + 1;
  return part;
}

bool TBuffer::ReadToBuffer(TBuffer* other, uint32_t n) {
  if (other == nullptr) return false;
  const uint32_t position = FPosition;
  const uint32_t remaining = FCount - position;
  if (n == 0 || n > remaining) n = remaining;
  if (!other->AppendBytes(FData + position, n)) return false;
  // Reading into itself appended here and reset the position: set it again.
  FPosition = position + n;
  return true;
}

bool TBuffer::CopyAllTo(TBuffer* other) {
  if (other == nullptr) return false;
  FPosition = 0;
  if (!other->AppendBytes(FData, FCount)) return false;
  FPosition = FCount;
  return true;
}

bool TBuffer::ToStr(std::string& out) {
  FPosition = 0;
  return ReadStrUntil(out, 0);
}

bool TBuffer::SetStr(std::string_view text) {
  std::string copy;
  // The exact resize below may move or shrink the block, so a text lying in it is copied out
  // first.
  if (!text.empty() && Inside(text.data(), FData, FCapacity)) {
    copy.assign(text);
    text = copy;
  }
  if (!SetLength(static_cast<uint32_t>(text.size()), true)) return false;
  if (!text.empty()) std::memcpy(FData, text.data(), text.size());
  return true;
}

// --- reading without moving the position ---

bool TBuffer::GetByteAt(uint8_t& out, uint32_t index) const {
  if (index >= FCount) {
    out = 0;
    return false;
  }
  out = FData[index];
  return true;
}

bool TBuffer::PeekBytesAt(void* out, uint32_t n, uint32_t index) const {
  // On failure out is left untouched, whereas GetByteAt sets its result to 0.
  if (uint64_t{index} + n > FCount) return false;
  if (n > 0) std::memcpy(out, FData + index, n);
  return true;
}

bool TBuffer::CopyRangeToStr(std::string& out, uint32_t from, uint32_t to) const {
  out.clear();
  to = std::min(to, FCount);
  // A range that is too long is refused, not cut as in the other text reads.
  if (from >= to || to - from > kShortStrMax) return false;
  out.assign(reinterpret_cast<const char*>(FData + from), to - from);
  return true;
}

// --- finding ---

bool TBuffer::FindByte(uint8_t b, uint32_t start, uint32_t& index) const {
  // Index 0 is also a valid hit, so callers must go by the returned flag. The index found counts
  // from the start of the content, not from start.
  index = 0;
  if (start >= FCount) return false;
  const void* hit = std::memchr(FData + start, b, FCount - start);
  if (hit == nullptr) return false;
  index = static_cast<uint32_t>(static_cast<const uint8_t*>(hit) - FData);
  return true;
}

bool TBuffer::FindStr(std::string_view text, uint32_t start, bool exact, uint32_t& index) const {
  index = 0;
  // This check also keeps the subtraction for last from wrapping below.
  if (text.empty() || text.size() > FCount) return false;
  const std::string_view content = View();
  if (exact) {
    const size_t hit = content.find(text, start);
    if (hit == std::string_view::npos) return false;
    index = static_cast<uint32_t>(hit);
    return true;
  }
  // The last index at which the text still fits: with Count 10 and 3 characters it is 7. A larger
  // start skips the loop.
  const size_t last = FCount - text.size();
  for (size_t i = start; i <= last; ++i) {
    size_t k = 0;
    while (k < text.size() &&
           UpperAscii(FData[i + k]) == UpperAscii(static_cast<uint8_t>(text[k]))) {
      ++k;
    }
    if (k == text.size()) {
      index = static_cast<uint32_t>(i);
      return true;
    }
  }
  return false;
}

// --- deleting and extracting ---

bool TBuffer::DeleteRange(uint32_t from, uint32_t to, bool exact) {
  to = std::min(to, FCount);
  if (from >= to) return true;
  // Closes the gap: deleting 1 to 3 from "abcdef" moves "def" to index 1, and the count of 4
  // leaves "adef".
  std::memmove(FData + from, FData + to, FCount - to);
  const uint32_t count = FCount - (to - from);
  // The bytes are gone either way; when the smaller block cannot be had the
  // larger one is kept, so a delete never half-happens.
  if (!SetLength(count, exact)) SetLength(count, false);
  return true;
}

std::unique_ptr<TBuffer> TBuffer::ExtractRange(uint32_t from, uint32_t to, bool exact) {
  // An end past Count is refused here, while DeleteRange clamps it.
  if (from >= to || to > FCount) return nullptr;
  std::unique_ptr<TBuffer> part = NewBuffer(to - from, 0);
  if (part == nullptr || !part->AppendBytes(FData + from, to - from)) return nullptr;
  // Deletes only after the copy has succeeded, so a failure leaves the content whole.
  DeleteRange(from, to, exact);
  return part;
}

bool TBuffer::MoveRangeTo(uint32_t from, uint32_t to, TBuffer* other, bool exact) {
  // Moving into itself is refused because SetSize would change the very content about to be
  // copied.
  if (other == nullptr || other == this || from >= to || to > FCount) return false;
  // Replaces whatever other held, and comes before the deletion so that a failure here loses
  // nothing from this buffer.
  if (!other->SetSize(to - from)) return false;
  std::memcpy(other->FData, FData + from, to - from);
  DeleteRange(from, to, exact);
  return true;
}

std::unique_ptr<TBuffer> TBuffer::ExtractThroughChar(uint32_t start, uint8_t b, bool exact) {
  uint32_t index;
  if (!FindByte(b, start, index)) return nullptr;
  // The range end is exclusive, so index + 1 takes the found byte along.
  return ExtractRange(start, index + 1, exact);
}

bool TBuffer::MoveThroughCharTo(uint32_t start, uint8_t b, TBuffer* other, bool exact) {
  uint32_t index;
  if (!FindByte(b, start, index)) return false;
  return MoveRangeTo(start, index + 1, other, exact);
}

bool TBuffer::CutStrThroughChar(uint32_t start, uint8_t b, std::string& out, bool exact) {
  out.clear();
  uint32_t index;
  if (!FindByte(b, start, index)) return false;
  out.assign(reinterpret_cast<const char*>(FData + start), std::min(index + 1 - start, kShortStrMax));
  // Removes everything through the found byte, even what did not fit into the 255 characters of
  // out.
  DeleteRange(start, index + 1, exact);
  return true;
}

bool TBuffer::CutStr(uint32_t start, uint32_t n, std::string& out, bool exact) {
  out.clear();
  if (start >= FCount) return false;
  // Here the limit applies to the deletion as well: asking for 300 bytes cuts at most 255 and
  // leaves the rest in place.
  n = std::min({n, FCount - start, kShortStrMax});
  if (n == 0) return false;
  out.assign(reinterpret_cast<const char*>(FData + start), n);
  DeleteRange(start, start + n, exact);
  return true;
}

bool TBuffer::TakeFrom(TBuffer* other, bool always_clear) {
  if (other == nullptr || other->FCount == 0) return true;
  // Taking from itself would empty it; refuse.
  if (other == this) return false;
  bool ok;
  // With 10 bytes in a block of 16 here and 100 in a block of 256 there, 6 < 100 and 10 < 156
  // hold: the 10 bytes go in front of the 100 and the blocks are swapped, with no reallocation.
  if (FreeSpace() < other->FCount && FCount < other->FreeSpace()) {
    // Move the smaller content into the roomier block instead of growing.
    other->FPosition = 0;
    ok = other->InsertBytes(FData, FCount);
    if (ok) SwapData(other);
  } else {
    ok = AppendBuffer(other);
  }
  // After a swap other holds this buffer's former block and bytes, so clearing it is right in both
  // branches.
  if (ok || always_clear) other->Clear();
  return ok;
}

// --- the registry ---

bool ShrinkAllBuffers() {
  for (int pass = 0; pass < 2; ++pass) {
    for (TBuffer* b = TBufferRegistryHead(); b != nullptr;) {
      // Non-empty buffers are shrunk too, keeping their Position. One already at its planned
      // capacity costs no heap call, which keeps a repeated pass cheap.
      if (!b->Shrink(false)) return false;
      LoopHook();
      b = static_cast<TBuffer*>(b->Next());
    }
  }
  return true;
}

// The sums are 64-bit because many 32-bit sizes can exceed 32 bits together. Gross minus net is
// the memory held beyond the content; a buffer on empty_block adds 0 to both.
void TBufferStats(uint32_t& count, uint64_t& net, uint64_t& gross) {
  count = 0;
  net = 0;
  gross = 0;
  for (const TBuffer* b = TBufferRegistryHead(); b != nullptr;
       b = static_cast<const TBuffer*>(b->Next())) {
    ++count;
    net += b->Count();
    gross += b->Capacity();
  }
}
