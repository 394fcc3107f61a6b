/*
 * Builds typed value records, converts them between types, names their types and kinds, and keeps
 * the one scratch buffer that converted BLOBs share. A maker clears the record and then stores the
 * value under its type code; the converters switch on that code. Small and Short clamp the Long
 * result, Single rounds the Double result for doubles and texts, and ValueAsBLOB writes the text
 * form into the scratch buffer. A caller must finish with one scratch result before asking for the
 * next, because the same buffer is emptied and refilled.
 */
#include "kernel/lib/vod_record.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <new>

#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

namespace {

constexpr uint32_t kScratchGranule = 65536;
// Gives 14 digits from year down to second, such as "20230914080503".
constexpr int kDateTextFormat = 8;

// The text a BLOB stands for: its first 255 bytes, read from its start.
std::string BlobText(TBuffer* blob) {
  // This moves the position of the caller's buffer, although the converters take the record as
  // const: code reading the same buffer in steps must restore its own position afterwards.
  blob->Seek(0);
  return std::string(blob->View().substr(0, kValueTextMax));
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "First" is judged by what has been kept, not by the place in the input: in "12abc 3" the 1 and 2
// are dropped while out is empty, then "abc_3" follows. In a path a kept "." or ":" already
// counts, so ".1" stays ".1", while as a name it becomes empty.
std::string CleanName(std::string_view text, size_t max_len, bool path) {
  std::string out;
  for (char c : text) {
    // The limit counts kept characters, so dropped ones do not use up the length.
    if (out.size() >= max_len) break;
    if (IsLetter(c) || c == '_' || c == '~') {
      out.push_back(c);
    } else if (c >= '0' && c <= '9') {
      if (!out.empty()) out.push_back(c);
    } else if (c == ' ') {
      if (!out.empty()) out.push_back('_');
    } else if (path && (c == '.' || c == ':')) {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

// ---- Record ------------------------------------------------------------

void TVODRecord::SetName(std::string_view name) {
  NameLength = static_cast<uint8_t>(std::min(name.size(), kVODNameMax));
  // An empty view may have a null data pointer, so the copy is skipped for it.
  if (NameLength != 0) std::memcpy(NameChars, name.data(), NameLength);
  // Zeroing the tail leaves no remains of a longer earlier name in the record's bytes.
  std::memset(NameChars + NameLength, 0, kVODNameMax - NameLength);
}

void TVODRecord::SetText(std::string_view text) {
  // The cut also makes the length fit its single byte. Bytes behind the new text keep their old
  // content.
  const size_t n = std::min(text.size(), kValueTextMax);
  Value[0] = static_cast<uint8_t>(n);
  // An empty view may carry a null pointer, which memcpy must never see.
  if (n != 0) std::memcpy(Value + 1, text.data(), n);
}

// ---- Makers ------------------------------------------------------------

void ClearVODRecord(TVODRecord& rec) { std::memset(&rec, 0, sizeof rec); }

// Name, ids, marks and BLOB reference are lost here, so a maker cannot be used to change just the
// value of a filled record; identity fields must be set after it.
void InitValueRecord(TVODRecord& rec, uint8_t type) {
  ClearVODRecord(rec);
  rec.ValueType = type;
}

void MakeValueBoolean(TVODRecord& rec, bool value) {
  InitValueRecord(rec, kVtBoolean);
  rec.Value[0] = value ? 1 : 0;
}

void MakeValueSmall(TVODRecord& rec, int8_t value) {
  InitValueRecord(rec, kVtSmall);
  rec.Store(value);
}

void MakeValueShort(TVODRecord& rec, int16_t value) {
  InitValueRecord(rec, kVtShort);
  rec.Store(value);
}

void MakeValueLong(TVODRecord& rec, int32_t value) {
  InitValueRecord(rec, kVtLong);
  // Store copies as many bytes as its argument type has, so the parameter type must match the
  // width that LongValue loads. The other number makers depend on the same match.
  rec.Store(value);
}

void MakeValueSingle(TVODRecord& rec, float value) {
  InitValueRecord(rec, kVtSingle);
  rec.Store(value);
}

void MakeValueDouble(TVODRecord& rec, double value) {
  InitValueRecord(rec, kVtDouble);
  rec.Store(value);
}

void MakeValueString(TVODRecord& rec, std::string_view value) {
  InitValueRecord(rec, kVtString);
  rec.SetText(value);
}

void MakeValueBLOB(TVODRecord& rec, TBuffer* buffer) {
  InitValueRecord(rec, kVtBLOB);
  rec.Blob = buffer;
}

void MakeValueDateText(TVODRecord& rec, int32_t secs) {
  // Zero stands for "no time" and must not be formatted as a date.
  MakeValueString(rec, secs == 0 ? std::string() : FormatSecs(secs, kDateTextFormat));
}

// Ten bytes cover the widest number (8) and the length byte of a String, so types 1 to 7 then read
// as false, 0 or empty. Later characters of a long text stay in place behind the zero length.
void ClearValueBytes(TVODRecord& rec) { std::memset(rec.Value, 0, 10); }

// ---- Converters --------------------------------------------------------

bool ValueAsBoolean(const TVODRecord& rec) {
  switch (rec.ValueType) {
    case kVtBoolean: return rec.BoolValue();
    // Only positive numbers are true: -5 gives false, unlike the usual C test against zero.
    case kVtSmall: return rec.SmallValue() > 0;
    case kVtShort: return rec.ShortValue() > 0;
    case kVtLong: return rec.LongValue() > 0;
    case kVtSingle: return FloatToBool(rec.SingleValue());
    case kVtDouble: return FloatToBool(rec.DoubleValue());
    case kVtString: return TextToBoolLoose(rec.Text());
    case kVtBLOB: return rec.Blob != nullptr && TextToBoolLoose(BlobText(rec.Blob));
    default: return false;
  }
}

int32_t ValueAsLong(const TVODRecord& rec) {
  switch (rec.ValueType) {
    case kVtBoolean: return rec.BoolValue() ? 1 : 0;
    case kVtSmall: return rec.SmallValue();
    case kVtShort: return rec.ShortValue();
    case kVtLong: return rec.LongValue();
    // Saturation matters because a plain cast of an out-of-range float is undefined; 1e12 gives
    // INT32_MAX and -2.7 gives -2.
    case kVtSingle: return FloatToIntSat(rec.SingleValue());
    case kVtDouble: return FloatToIntSat(rec.DoubleValue());
    case kVtString: return TextToIntLoose(rec.Text());
    case kVtBLOB: return rec.Blob != nullptr ? TextToIntLoose(BlobText(rec.Blob)) : 0;
    default: return 0;
  }
}

// Going through the 32-bit value gives each source type the same limits: Double 1e12 saturates to
// INT32_MAX first and to 127 here.
int8_t ValueAsSmall(const TVODRecord& rec) { return ClampSmall(ValueAsLong(rec)); }

int16_t ValueAsShort(const TVODRecord& rec) { return ClampShort(ValueAsLong(rec)); }

double ValueAsDouble(const TVODRecord& rec) {
  switch (rec.ValueType) {
    case kVtBoolean: return rec.BoolValue() ? 1.0 : 0.0;
    case kVtSmall: return rec.SmallValue();
    case kVtShort: return rec.ShortValue();
    case kVtLong: return rec.LongValue();
    case kVtSingle: return rec.SingleValue();
    case kVtDouble: return rec.DoubleValue();
    case kVtString: return TextToFloatLoose(rec.Text());
    case kVtBLOB: return rec.Blob != nullptr ? TextToFloatLoose(BlobText(rec.Blob)) : 0.0;
    default: return 0.0;
  }
}

float ValueAsSingle(const TVODRecord& rec) {
  switch (rec.ValueType) {
    case kVtSingle: return rec.SingleValue();
    case kVtBoolean:
    case kVtSmall:
    case kVtShort:
    // Each 32-bit integer lies within the single range, so a direct cast is defined; it may still
    // round, as 16777217 becomes 16777216.
    case kVtLong: return static_cast<float>(ValueAsLong(rec));
    // RoundToSingle comes before the cast because 1e300 has no single and casting it directly
    // would be undefined.
    default: return static_cast<float>(RoundToSingle(ValueAsDouble(rec)));
  }
}

std::string ValueAsText(const TVODRecord& rec) {
  switch (rec.ValueType) {
    case kVtBoolean: return BoolToText(rec.BoolValue());
    case kVtSmall:
    case kVtShort:
    case kVtLong: return IntToText(ValueAsLong(rec));
    case kVtSingle: return FloatToTextTrim(rec.SingleValue());
    case kVtDouble: return FloatToTextTrim(rec.DoubleValue());
    case kVtString: return std::string(rec.Text());
    case kVtBLOB: return rec.Blob != nullptr ? BlobText(rec.Blob) : std::string();
    default: return {};
  }
}

TBuffer* ValueAsBLOB(const TVODRecord& rec) {
  if (rec.ValueType == kVtBLOB) return rec.Blob;
  // Relies on the codes from Boolean to String being consecutive; a new type code needs a look at
  // this range.
  if (rec.ValueType < kVtBoolean || rec.ValueType > kVtString) return nullptr;
  const std::string text = ValueAsText(rec);
  // The text is already a separate copy when the scratch buffer is emptied. An empty text returns
  // before the reset and leaves the earlier scratch content alone.
  if (text.empty() || !ResetScratchBuffer()) return nullptr;
  TBuffer* scratch = ScratchBuffer();
  return scratch->AppendStr(text) ? scratch : nullptr;
}

// ---- Sizes, kinds and names --------------------------------------------

uint32_t ValueByteSize(const TVODRecord& rec) {
  switch (rec.ValueType) {
    case kVtSmall: return 1;
    case kVtShort: return 2;
    case kVtLong:
    case kVtSingle: return 4;
    case kVtDouble: return 8;
    // The length byte itself is not counted.
    case kVtString: return rec.Value[0];
    case kVtBLOB: return rec.Blob != nullptr ? rec.Blob->Count() : 0;
    // Booleans land here too: their value travels in the stream's head byte and takes no value
    // bytes.
    default: return 0;
  }
}

uint8_t ValueKind(uint8_t type) {
  switch (type) {
    case kVtBoolean: return kVkDigital;
    case kVtSmall:
    case kVtShort:
    case kVtLong:
    case kVtSingle:
    case kVtDouble: return kVkAnalog;
    case kVtString: return kVkString;
    case kVtBLOB: return kVkBlob;
    default: return kVkNone;
  }
}

std::string_view ValueKindName(uint8_t kind) {
  switch (kind) {
    case kVkDigital: return "Digital";
    case kVkAnalog: return "Analog";
    case kVkString: return "String";
    case kVkBlob: return "Blob";
    default: return "---";
  }
}

std::string_view ValueTypeName(uint8_t type) {
  static constexpr std::string_view kNames[] = {"Boolean", "Small",  "Short",  "Long",
                                                "Single",  "Double", "String", "BLOB"};
  if (type < kVtBoolean || type > kVtBLOB) return "Nil";
  // The table has no entry for type 0, hence the shift by one: type 7 reads entry 6, "String". Its
  // order must follow the type codes.
  return kNames[type - 1];
}

uint32_t ValueKindIcon(int row, uint8_t kind) {
  // The columns are the kinds 0 to 4, so row 1 with kind Digital gives 599.
  static constexpr uint32_t kIcons[2][5] = {{1, 98, 203, 307, 407}, {502, 599, 703, 814, 926}};
  if (row < 0 || row > 1 || kind > kVkBlob) return 0;
  return kIcons[row][kind];
}

uint8_t ValueKindFromName(std::string_view name) {
  // The shortest kind name has 4 characters, so shorter texts, "---" among them, cannot match.
  if (name.size() <= 3) return kVkNone;
  for (uint8_t kind = kVkDigital; kind <= kVkBlob; ++kind) {
    const std::string_view known = ValueKindName(kind);
    // The size test must come first, since this form of std::equal takes its length from known
    // alone and would read past a shorter name.
    if (known.size() == name.size() &&
        std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
          return CharUpper(a) == CharUpper(b);
        })) {
      return kind;
    }
  }
  return kVkNone;
}

std::string CleanNodName(std::string_view text) { return CleanName(text, kVODNameMax, false); }

std::string CleanNodPath(std::string_view text) { return CleanName(text, kVODPathMax, true); }

// ---- Numbers -----------------------------------------------------------

int8_t ClampSmall(int32_t value) { return static_cast<int8_t>(std::clamp(value, -128, 127)); }

int16_t ClampShort(int32_t value) {
  return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

double RoundToSingle(double value) {
  // NaN fails both range tests below, so it is passed through explicitly.
  if (std::isnan(value)) return value;
  // A double beyond the single range has no single to round to: keep the
  // conversion defined by holding it at the largest single.
  if (value >= FLT_MAX) return FLT_MAX;
  if (value <= -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

void ReverseBytes(const void* source, void* target, int count) {
  // The upper limit is the size of tmp; raising one requires raising the other.
  if (count < 1 || count > 12 || source == nullptr || target == nullptr) return;
  uint8_t tmp[12];
  // Copying first lets source and target be the same memory: 1,2,3,4 becomes 4,3,2,1 in place.
  std::memcpy(tmp, source, size_t(count));
  auto* out = static_cast<uint8_t*>(target);
  for (int i = 0; i < count; ++i) out[i] = tmp[count - 1 - i];
}

// ---- Node references ---------------------------------------------------

std::string NodeRefText(int32_t nod_id) {
  std::string text(1, '[');
  text += IntToHexText(static_cast<uint32_t>(nod_id), 8);
  text += ']';
  return text;
}

// Only the first "[" is tried. In "[x] [00001A2B]" it encloses one character, so the result is 0
// although a valid reference follows.
int32_t NodeRefFromText(std::string_view text) {
  const size_t open = text.find('[');
  if (open == std::string_view::npos) return 0;
  const size_t close = text.find(']', open + 1);
  // "[1A2B]" encloses 4 characters and is refused; an id must keep its leading zeros.
  if (close == std::string_view::npos || close - open - 1 != 8) return 0;
  const std::string_view digits = text.substr(open + 1, 8);
  if (!IsHexText(digits)) return 0;
  return static_cast<int32_t>(HexTextToInt(digits));
}

// ---- The shared scratch buffer -----------------------------------------

TBuffer* ScratchBuffer() {
  static std::unique_ptr<TBuffer> scratch;
  // When the allocation fails the pointer stays null, so the next call tries again.
  if (scratch == nullptr) scratch.reset(new (std::nothrow) TBuffer(0, kScratchGranule));
  return scratch.get();
}

bool ResetScratchBuffer() {
  TBuffer* scratch = ScratchBuffer();
  if (scratch == nullptr) return false;
  // The buffer object stays the same, so records that still refer to it see the new content, not
  // their old data.
  scratch->Clear();
  return true;
}
