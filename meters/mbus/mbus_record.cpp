/*
 * Walks the data records of an M-Bus response, turns each into an MBusRecord, and later turns a
 * kept record into a number or text. TRecordDecoder::Run drives the walk: for each record, Decode
 * reads the DIF chain, the VIF chain, an LVAR where the DIF asks for one, and the value bytes, all
 * through one forward-moving TReader. A record keeps its raw value bytes, and MBusDecodeValue
 * interprets them by value_kind. The decoder also holds the previous record, because VIF 0x7E
 * borrows its quantity.
 */
#include "meters/mbus/mbus_record.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "meters/mbus/mbus_tables.h"

namespace {

constexpr size_t kTextMax = 63;
constexpr uint8_t kExtension = 0x80;
constexpr int kMaxDifes = 11;
constexpr std::string_view kSpecific = "Specific";

struct TDataField {
  uint16_t length;
  EMBusValueKind kind;
  uint8_t point;
  bool specific;
};

// Codes 1 to 4 are binary with the code as the byte count, and codes 9 to 0xC are BCD with the
// code less 8, so 0x0C gives 4 bytes. For 0xD the length is 0 until ApplyLvar sets it.
TDataField DataField(uint8_t code) {
  using K = EMBusValueKind;
  switch (code) {
    case 0x0: return {0, K::Binary, kMBusPointReal, false};
    case 0x5: return {4, K::Real, kMBusPointReal, false};
    case 0x6: return {6, K::Binary, kMBusPointReal, false};
    case 0x7: return {8, K::Binary, kMBusPointText, true};
    case 0x8: return {0, K::Bcd, kMBusPointReal, false};
    case 0xD: return {0, K::Binary, kMBusPointReal, false};
    case 0xE: return {6, K::Bcd, kMBusPointReal, false};
    case 0xF: return {8, K::Bcd, kMBusPointText, true};
    default: break;
  }
  if (code < 0x5) return {code, K::Binary, kMBusPointReal, false};
  return {static_cast<uint16_t>(code - 0x8), K::Bcd, kMBusPointReal, false};
}

// Indexed by bits 4 and 5 of the DIF, so the order must stay: DIF 0x34 gives index 3, the error
// state.
constexpr uint32_t kModes[] = {kMBusModeInstantaneous, kMBusModeMaximum, kMBusModeMinimum, kMBusModeError};

void SetText(std::string& field, std::string_view text) { field.assign(text.substr(0, kTextMax)); }

void AppendText(std::string& field, std::string_view text) {
  field.append(text.substr(0, kTextMax - std::min(kTextMax, field.size())));
}

// A cursor over the records that never reads past their end.
class TReader {
 public:
  explicit TReader(std::span<const uint8_t> data) : data_(data) {}
  bool AtEnd() const { return pos_ >= data_.size(); }
  size_t Pos() const { return pos_; }
  bool Next(uint8_t& b) {
    if (AtEnd()) return false;
    b = data_[pos_++];
    return true;
  }
  // Comparing with the bytes left, rather than adding n to pos_, cannot overflow. On failure the
  // cursor stays where it was.
  bool Take(size_t n, std::span<const uint8_t>& out) {
    if (data_.size() - pos_ < n) return false;
    out = data_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  uint8_t Peek(size_t ahead) const { return pos_ + ahead < data_.size() ? data_[pos_ + ahead] : 0; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

enum class EStep : uint8_t { Stored, Truncated, Reserved };

class TRecordDecoder {
 public:
  TRecordDecoder(std::span<const uint8_t> data, bool letter_ident) : in_(data), letter_ident_(letter_ident) {}

  TMBusRecordsResult Run(int first_number, const TMBusStoreRecord& store) {
    TMBusRecordsResult result;
    for (;;) {
      // Idle fillers (0x2F) carry nothing: a meter may pad with them.
      while (!in_.AtEnd() && in_.Peek(0) == 0x2F) {
        uint8_t skip;
        in_.Next(skip);
      }
      // Taken before Decode moves the cursor, so a record that fails is reported by its first
      // byte. In 01 13 05 04 13 10 27 the second record is cut short and offset is 3.
      result.offset = in_.Pos();
      if (in_.AtEnd()) return result;
      const uint8_t first = in_.Peek(0);
      if (first == 0x1F) return Ended(result, EMBusRecordsEnd::MoreFollows);
      if (first == 0x0F || (letter_ident_ && first == 0x0D && in_.Peek(1) == 0xFD && in_.Peek(2) == 0x3B))
        return Ended(result, EMBusRecordsEnd::Manufacturer);
      MBusRecord record;
      const EStep step = Decode(record);
      if (step == EStep::Truncated) return Ended(result, EMBusRecordsEnd::Truncated);
      if (step == EStep::Reserved) return Ended(result, EMBusRecordsEnd::ReservedLength);
      store(first_number + result.count, record);
      ++result.count;
      previous_ = record;
    }
  }

 private:
  static TMBusRecordsResult Ended(TMBusRecordsResult r, EMBusRecordsEnd end) {
    r.end = end;
    return r;
  }

  EStep Decode(MBusRecord& r) {
    uint8_t dif;
    in_.Next(dif);
    r.dif = dif;
    const TDataField field = DataField(dif & 0x0F);
    r.length = field.length;
    r.value_kind = field.kind;
    r.point_kind = field.point;
    if (field.specific) SetText(r.description, kSpecific);
    r.mode = kModes[(dif >> 4) & 3];
    r.storage = (dif >> 6) & 1;
    if (!ReadDifes(dif, r)) return EStep::Truncated;
    if (!ReadVif(r)) return EStep::Truncated;
    // The LVAR byte sits between the VIF chain and the value, so it can be read only now. The kind
    // it gives also replaces a date kind set from the VIF.
    if ((dif & 0x0F) == 0x0D) {
      uint8_t lvar;
      if (!in_.Next(lvar)) return EStep::Truncated;
      if (lvar >= 0xFB) return EStep::Reserved;
      ApplyLvar(lvar, r);
    }
    std::span<const uint8_t> bytes;
    if (!in_.Take(r.length, bytes)) return EStep::Truncated;
    // A value during an error state means nothing: its bytes are skipped.
    if (r.mode != kMBusModeError) r.value.assign(bytes.begin(), bytes.begin() + std::min(bytes.size(), kTextMax));
    return EStep::Stored;
  }

  // Each DIFE adds four storage bits, two tariff bits and one device unit bit above those already
  // read. C4 CF 21 gives storage 1 + 30 + 32 = 63, tariff 2 << 2 = 8 and device unit 1.
  bool ReadDifes(uint8_t dif, MBusRecord& r) {
    uint8_t last = dif;
    for (int i = 0; (last & kExtension) && i < kMaxDifes; ++i) {
      if (!in_.Next(last)) return false;
      // Storage bits past the 32 the record keeps are lost, never shifted
      // out of range.
      if (1 + 4 * i < 32) r.storage |= uint32_t{last & 0x0Fu} << (1 + 4 * i);
      r.tariff |= uint32_t{(last >> 4) & 3u} << (2 * i);
      r.device_unit |= uint32_t{(last >> 6) & 1u} << i;
    }
    return true;
  }

  // The byte in last decides whether VIFEs follow: the VIF itself, or the table byte that comes
  // after 0xFB or 0xFD. With a plain-text unit the VIFEs come after the characters.
  bool ReadVif(MBusRecord& r) {
    uint8_t vif;
    if (!in_.Next(vif)) return false;
    uint8_t last = vif;
    const uint8_t code = vif & 0x7F;
    if (code == 0x7B || code == 0x7D) {
      if (!in_.Next(last)) return false;
      SetEntry(r, code == 0x7B ? MBusFbVif(last) : MBusFdVif(last));
    } else if (code == 0x7C) {
      uint8_t n;
      std::span<const uint8_t> text;
      if (!in_.Next(n) || !in_.Take(n, text)) return false;
      // Characters arrive last first, so 68 57 6B reads as "kWh". The text goes to the description
      // and the unit is left empty.
      std::string reversed(text.rbegin(), text.rend());
      SetText(r.description, reversed);
      r.unit.clear();
      r.scale = 1;
    } else if (code == 0x7F) {
      SetText(r.description, kSpecific);
      r.unit.clear();
      r.scale = 1;
    } else if (code == 0x7E) {
      // Takes the quantity as the earlier VIFEs left it, suffix and factor included. The value
      // kind still comes from this record's own DIF.
      r.description = previous_.description;
      r.unit = previous_.unit;
      r.scale = previous_.scale;
    } else {
      SetEntry(r, MBusPrimaryVif(code));
      if (code == 0x6C) r.value_kind = EMBusValueKind::Date;
      if (code == 0x6D) r.value_kind = EMBusValueKind::DateTime;
      if (code == 0x6C || code == 0x6D) r.point_kind = kMBusPointText;
    }
    // There is no count limit, but each turn uses up a byte, so the end of the data stops it. 93
    // A2 74 starts at 1e-3 for volume and ends at 1e-5 after the factor 1e-2.
    while (last & kExtension) {
      if (!in_.Next(last)) return false;
      const TMBusVifeEntry e = MBusVife(last);
      AppendText(r.unit, e.suffix);
      r.scale *= e.factor;
    }
    return true;
  }

  static void SetEntry(MBusRecord& r, const TMBusVifEntry& e) {
    SetText(r.description, e.description);
    SetText(r.unit, e.unit);
    r.scale = e.scale;
  }

  // Decode has already turned away 0xFB and above. C2 means two BCD bytes, D2 the same but
  // negative, E2 two binary bytes and F4 a four-byte real.
  static void ApplyLvar(uint8_t lvar, MBusRecord& r) {
    if (lvar < 0xC0) {
      r.length = lvar;
      r.value_kind = EMBusValueKind::Text;
      r.point_kind = kMBusPointText;
    } else if (lvar < 0xE0) {
      r.length = lvar & 0x0F;
      r.value_kind = EMBusValueKind::Bcd;
      r.negative = lvar >= 0xD0;
    } else if (lvar < 0xF0) {
      r.length = lvar - 0xE0;
      r.value_kind = EMBusValueKind::Binary;
    } else {
      r.length = lvar - 0xF0;
      r.value_kind = EMBusValueKind::Real;
    }
  }

  TReader in_;
  bool letter_ident_;
  MBusRecord previous_;
};

// Works from the top byte down, two digits a byte. For 23 F1, the F1 sets the sign and leaves 1,
// then 1 * 100 + 23 gives -123.
double Bcd(std::span<const uint8_t> v) {
  if (v.empty()) return 0;
  double value = 0;
  bool negative = false;
  for (size_t i = v.size(); i-- > 0;) {
    uint8_t b = v[i];
    // Only the high nibble F of the top byte is the sign; its low digit
    // still counts.
    if (i == v.size() - 1 && (b & 0xF0) == 0xF0) {
      negative = true;
      b &= 0x0F;
    }
    value = value * 100 + (b >> 4) * 10 + (b & 0x0F);
  }
  return negative ? -value : value;
}

double Binary(std::span<const uint8_t> v) {
  // Read at full width up to 8 bytes, sign from the top byte; a longer value
  // (only LVAR can give one) is read on its low 8 bytes.
  const size_t n = std::min<size_t>(v.size(), 8);
  if (n == 0) return 0;
  uint64_t u = 0;
  for (size_t i = n; i-- > 0;) u = (u << 8) | v[i];
  // Fills the bits above the value with the sign, so FE FF FF becomes -2. Eight bytes are left out
  // because a shift by 64 is undefined.
  if (n < 8 && (v[n - 1] & 0x80)) u |= ~uint64_t{0} << (8 * n);
  return static_cast<double>(static_cast<int64_t>(u));
}

double Real(std::span<const uint8_t> v) {
  uint8_t b[4] = {};
  std::memcpy(b, v.data(), std::min<size_t>(v.size(), 4));
  const uint32_t bits = b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  // An exponent of all ones means infinity or NaN, so a fixed large number with the same sign is
  // returned instead.
  if (((bits >> 23) & 0xFF) == 0xFF) return (bits & 0x80000000u) ? -99999999999999.0 : 99999999999999.0;
  return static_cast<double>(std::bit_cast<float>(bits));
}

uint8_t Clamp(int v, int lo, int hi) { return static_cast<uint8_t>(std::clamp(v, lo, hi)); }

// The year is split over two bytes. 1E 0E EF 26 gives minute 30, hour 14, day 15, month 6 and year
// (2 << 3) | 7 = 23. Clamping keeps out-of-range fields from reaching the formatter.
std::string DateTimeF(std::span<const uint8_t> v) {
  uint8_t b[4] = {};
  std::memcpy(b, v.data(), std::min<size_t>(v.size(), 4));
  TDateRec d;
  d.minute = Clamp(b[0] & 0x3F, 0, 59);
  d.hour = Clamp(b[1] & 0x1F, 0, 23);
  d.day = Clamp(b[2] & 0x1F, 1, 31);
  d.month = Clamp(b[3] & 0x0F, 1, 12);
  d.year = static_cast<uint8_t>(((b[3] >> 4) << 3) | (b[2] >> 5));
  return FormatDateRec(d, 1);
}

std::string DateG(std::span<const uint8_t> v) {
  uint8_t b[2] = {};
  std::memcpy(b, v.data(), std::min<size_t>(v.size(), 2));
  TDateRec d;
  d.day = Clamp(b[0] & 0x1F, 1, 31);
  d.month = Clamp(b[1] & 0x0F, 1, 12);
  d.year = static_cast<uint8_t>(((b[1] >> 4) << 3) | (b[0] >> 5));
  return FormatDateRec(d, 3);
}

}  // namespace

// Each call has its own decoder, so 0x7E cannot reach back into an earlier telegram. The record
// given to store is a local of Run: the callback must copy what it wants to keep.
TMBusRecordsResult MBusDecodeRecords(std::span<const uint8_t> records, bool letter_ident, int first_number,
                                     const TMBusStoreRecord& store) {
  return TRecordDecoder(records, letter_ident).Run(first_number, store);
}

// An empty value, such as an error-state record has, gives number 0 or an empty text rather than a
// clamped date.
TMBusValue MBusDecodeValue(const MBusRecord& record) {
  const std::span<const uint8_t> v(record.value);
  TMBusValue out;
  switch (record.value_kind) {
    case EMBusValueKind::Bcd: out.number = record.negative ? -Bcd(v) : Bcd(v); break;
    case EMBusValueKind::Binary: out.number = Binary(v); break;
    case EMBusValueKind::Real: out.number = v.empty() ? 0 : Real(v); break;
    case EMBusValueKind::DateTime: if (!v.empty()) out.text = DateTimeF(v); break;
    case EMBusValueKind::Date: if (!v.empty()) out.text = DateG(v); break;
    case EMBusValueKind::Text: out.text.assign(v.rbegin(), v.rend()); break;
    case EMBusValueKind::Boolean:
      out.text.assign(v.rbegin(), v.rend());
      out.flag = TextToBoolLoose(out.text);
      break;
  }
  return out;
}

double MBusScaledValue(const MBusRecord& record) { return MBusDecodeValue(record).number * record.scale; }

std::string MBusValueTraceLine(const MBusRecord& record) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line;
  for (size_t i = 0; i < record.value.size(); ++i) {
    if (i) line += '|';
    line += kHex[record.value[i] >> 4];
    line += kHex[record.value[i] & 0xF];
  }
  line += '=';
  line += FloatToTextTrim(MBusDecodeValue(record).number);
  line += "(DIF=";
  for (int bit = 7; bit >= 0; --bit) line += ((record.dif >> bit) & 1) ? '1' : '0';
  line += ')';
  return line;
}
