/*
 * Implements bit sets over the members 0 to 999, their conversion to and from range text, raw
 * bytes and the older forms, and the node properties that hold one set. Reading a property copies
 * the stored set, lets the installed model restrict the copy and writes it as text to the scratch
 * buffer. Writing parses the text and ends in StoreSet, which announces only a real change. The
 * model is a single shared object whose operations may be null.
 */
#include "tree/users/rights_set.h"

#include "kernel/lib/buffer.h"
#include "kernel/lib/vod_record.h"
#include "tree/core/class_registry.h"
#include "kernel/lib/number_text.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropAttribSet, TNodProperty)
BRIXY_NOD_CLASS_DEFINE(TNodPropAttribSetGroupe, TNodPropAttribSet)

namespace {

// Guards the word index: 999 is bit 7 of word 31. The bits above it, 1000 to 1023, can be set by
// whole-word and byte operations, but AttribSetHas never reports them.
bool IsMember(int32_t m) { return m >= 0 && m <= kAttribMemberMax; }

// Members a..b (both in 0..999, a <= b), a word at a time.
void IncludeRange(TAttribSet& set, int32_t a, int32_t b) {
  while (a <= b) {
    const int32_t word = a / 32;
    const int32_t first = a % 32;
    const int32_t last = b / 32 == word ? b % 32 : 31;
    // A 32-bit shift by 32 is undefined, so a run reaching bit 31 takes the full mask. For 30 to
    // 33, word 0 gets 0xC0000000, a becomes 32, and word 1 gets 0x3.
    const uint32_t high = last == 31 ? 0xFFFFFFFFu : (1u << (last + 1)) - 1;
    set.Words[size_t(word)] |= high & ~((1u << first) - 1);
    a = word * 32 + last + 1;
  }
}

// 1 to 9 decimal digits.
bool ReadMemberText(std::string_view text, int32_t& out) {
  // Nine digits stay below the int32_t limit, so n cannot overflow.
  if (text.empty() || text.size() > 9) return false;
  int32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  out = n;
  return true;
}

// Decimal digits of any length, saturated above 999.
bool ReadRangeEnd(std::string_view text, int32_t& out) {
  if (text.empty()) return false;
  int32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // Stops adding once n passes 999 but still checks the digits: "12345" stops at 1234 and is cut
    // to 999, while "1234x" is refused.
    if (n <= kAttribMemberMax) n = n * 10 + (c - '0');
  }
  out = n > kAttribMemberMax ? kAttribMemberMax : n;
  return true;
}

void ReadField(std::string_view field, TAttribSet& set) {
  const size_t dash = field.find('-');
  int32_t a = 0;
  // Without a dash, substr takes the whole field. "5-3" and "5-x" add only 5, "5-2000" adds 5 to
  // 999, and "-5" adds nothing.
  if (!ReadMemberText(field.substr(0, dash), a) || !IsMember(a)) return;
  int32_t b = a;
  if (dash != std::string_view::npos) {
    int32_t end = 0;
    if (ReadRangeEnd(field.substr(dash + 1), end) && end >= a) b = end;
  }
  IncludeRange(set, a, b);
}

// Copies absent members as well as present ones, so it works on an empty target and on a filled
// one.
void KeepClassGroups(const TAttribSet& from, TAttribSet& into) {
  for (int32_t m = kAttribClassGroupFirst; m <= kAttribClassGroupLast; ++m) {
    AttribSetInclude(into, m, AttribSetHas(from, m));
  }
}

}  // namespace

void AttribSetClear(TAttribSet& set) { set.Words.fill(0); }
void AttribSetFill(TAttribSet& set) { set.Words.fill(0xFFFFFFFFu); }

bool AttribSetHas(const TAttribSet& set, int32_t m) {
  return IsMember(m) && (set.Words[size_t(m / 32)] >> (m % 32) & 1u) != 0;
}

bool AttribSetInclude(TAttribSet& set, int32_t m, bool on) {
  if (!IsMember(m)) return false;
  const uint32_t bit = 1u << (m % 32);
  if (on) {
    set.Words[size_t(m / 32)] |= bit;
  } else {
    set.Words[size_t(m / 32)] &= ~bit;
  }
  return true;
}

TAttribSet AttribSetOnly(int32_t m) {
  TAttribSet set;
  AttribSetInclude(set, m, true);
  return set;
}

// Each word is read before it is written, so out may be the same object as a or b.
void AttribSetIntersect(const TAttribSet& a, const TAttribSet& b, TAttribSet& out) {
  for (size_t i = 0; i < kAttribSetWords; ++i) out.Words[i] = a.Words[i] & b.Words[i];
}

void AttribSetUnion(TAttribSet& a, const TAttribSet& b) {
  for (size_t i = 0; i < kAttribSetWords; ++i) a.Words[i] |= b.Words[i];
}

bool AttribSetOverlaps(const TAttribSet& a, const TAttribSet& b) {
  for (size_t i = 0; i < kAttribSetWords; ++i) {
    if (a.Words[i] & b.Words[i]) return true;
  }
  return false;
}

bool AttribSetEqual(const TAttribSet& a, const TAttribSet& b) { return a == b; }

// Tests whole words, so a bit above member 999 also makes the set non-empty.
bool AttribSetIsEmpty(const TAttribSet& set) {
  for (uint32_t w : set.Words) {
    if (w != 0) return false;
  }
  return true;
}

bool AttribSetHasAll(const TAttribSet& set, int32_t n) {
  if (n <= 0) return false;
  if (n > kAttribMemberCount) n = kAttribMemberCount;
  for (int32_t m = 0; m < n; ++m) {
    if (!AttribSetHas(set, m)) return false;
  }
  return true;
}

int16_t AttribMemberOrNone(int32_t n) { return IsMember(n) ? int16_t(n) : int16_t(-1); }

uint8_t AttribSetByte(const TAttribSet& set, size_t k) {
  if (k >= kAttribSetBytes) return 0;
  // Byte 5 is word 1 shifted right by 8, which holds the members 40 to 47.
  return uint8_t(set.Words[k / 4] >> (8 * (k % 4)));
}

void AttribSetToBytes(const TAttribSet& set, uint8_t* out) {
  for (size_t k = 0; k < kAttribSetBytes; ++k) out[k] = AttribSetByte(set, k);
}

// The caller must supply 128 readable bytes. The OR relies on the new set starting at zero.
TAttribSet AttribSetFromBytes(const uint8_t* bytes) {
  TAttribSet set;
  for (size_t k = 0; k < kAttribSetBytes; ++k) {
    set.Words[k / 4] |= uint32_t(bytes[k]) << (8 * (k % 4));
  }
  return set;
}

std::string AttribSetText(const TAttribSet& set, int32_t n, bool alternate) {
  if (n < 1 || n > kAttribMemberCount) n = kAttribMemberCount;
  const char sep = alternate ? '|' : ';';
  std::string out;
  int32_t m = 0;
  while (m < n) {
    if (!AttribSetHas(set, m)) {
      ++m;
      continue;
    }
    // Extends the run while the next member is present and below n: members 1, 2, 3 and 7 give
    // "1-3;7;", but with n = 3 only "1-2;".
    int32_t last = m;
    while (last + 1 < n && AttribSetHas(set, last + 1)) ++last;
    out += std::to_string(m);
    if (last > m) {
      out += '-';
      out += std::to_string(last);
    }
    out += sep;
    m = last + 1;
  }
  return out;
}

TAttribSet AttribSetFromString(std::string_view text, bool semicolon) {
  const char sep = semicolon ? ';' : '|';
  TAttribSet set;
  size_t start = 0;
  // A closing separator leaves start equal to the size: one more turn finds an empty field, skips
  // it and moves start past the end.
  while (start <= text.size()) {
    size_t end = text.find(sep, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) ReadField(text.substr(start, end - start), set);
    start = end + 1;
  }
  return set;
}

bool AttribSetToText(TBuffer* buffer, const TAttribSet& set, int32_t n, bool alternate) {
  if (buffer == nullptr) return false;
  return buffer->AppendStr(AttribSetText(set, n, alternate));
}

bool AttribSetFromText(const TBuffer* buffer, TAttribSet& out, bool semicolon) {
  AttribSetClear(out);
  if (buffer == nullptr) return false;
  out = AttribSetFromString(buffer->View(), semicolon);
  return true;
}

TAttribSet AttribSetFromLegacy(std::string_view text) {
  TAttribSet set;
  if (text.size() <= kAttribSetBytes) {
    for (size_t k = 0; k < text.size(); ++k) {
      // The cast to uint8_t keeps a character above 127 from sign-extending over the higher bytes
      // of the word.
      set.Words[k / 4] |= uint32_t(uint8_t(text[k])) << (8 * (k % 4));
    }
    return set;
  }
  // An incomplete last group is ignored and its word stays zero: 130 characters fill 16 words.
  for (size_t i = 0; i < kAttribSetWords && 8 * i + 8 <= text.size(); ++i) {
    uint32_t word = 0;
    bool ok = true;
    for (size_t j = 0; j < 8 && ok; ++j) {
      const int d = HexDigitOrNegative(text[8 * i + j]);
      ok = d >= 0;
      // The first digit is the most significant, so "00000012" as the first group holds the
      // members 1 and 4.
      word = word << 4 | uint32_t(d < 0 ? 0 : d);
    }
    set.Words[i] = ok ? word : 0;
  }
  return set;
}

// ---------------------------------------------------------------------------
// Properties

void TNodPropAttribSet::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBLOB, 0); }
void TNodPropAttribSetGroupe::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBLOB, 31); }

void TNodPropAttribSet::Action(int action) {
  TNodProperty::Action(action);
  // Assigned directly rather than through StoreSet, so creation announces no change from here.
  if (action == kActCreate) set_ = AttribSetOnly(0);
}

bool TNodPropAttribSet::GetValue(TVODRecord& rec) {
  TAttribSet set;
  GetSet(set);
  TBuffer* scratch = ScratchBuffer();
  if (scratch == nullptr) return false;
  scratch->Clear();
  if (!AttribSetToText(scratch, set, MemberCount(), false)) return false;
  MakeValueBLOB(rec, scratch);
  return true;
}

bool TNodPropAttribSet::SetValue(const TVODRecord& rec) {
  TAttribSet set;
  if (rec.ValueType == kVtBLOB) {
    // The whole buffer: a text of ranges may pass the 255 characters of a
    // text value.
    if (!AttribSetFromText(rec.Blob, set, true)) return false;
  } else {
    set = AttribSetFromString(ValueAsText(rec), true);
  }
  // The result is dropped: writing an equal set succeeds too, without a notice.
  StoreSet(set);
  return true;
}

TAttribSetModel& AttribSetModel() {
  // Built on first use, so operations can be installed at any point of start-up.
  static TAttribSetModel model;
  return model;
}

void TNodPropAttribSet::GetSet(TAttribSet& out) const {
  // Only the copy is restricted; set_ keeps the other members, which show again if the model later
  // admits them.
  out = set_;
  if (AttribSetModel().restrict_set != nullptr) AttribSetModel().restrict_set(*this, out);
}

bool TNodPropAttribSet::StoreSet(const TAttribSet& set) {
  if (set == set_) return false;
  // Stored before the notice, so whoever reads the property in response gets the new set.
  set_ = set;
  NotifyChange();
  return true;
}

int32_t TNodPropAttribSet::MemberCount() const {
  if (AttribSetModel().member_count != nullptr) return AttribSetModel().member_count(*this);
  return kAttribMemberCount;
}

void TNodPropAttribSet::ClearAll() { StoreSet(TAttribSet{}); }

void TNodPropAttribSet::SelectAll() {
  TAttribSet all;
  AttribSetFill(all);
  StoreSet(all);
}

void TNodPropAttribSetGroupe::ClearAll() {
  TAttribSet set;
  // Takes the class groups from the raw set, so members that the model hides on reading are not
  // lost.
  KeepClassGroups(RawSet(), set);
  StoreSet(set);
}

void TNodPropAttribSetGroupe::SelectAll() {
  TAttribSet set;
  AttribSetFill(set);
  // The fill has set 10 to 19 as well; this puts them back to their stored state.
  KeepClassGroups(RawSet(), set);
  StoreSet(set);
}

void RegisterRightsSetClasses() { RegisterNodClass(TNodPropAttribSetGroupe::StaticClass()); }
