/*
 * Keeps the rows of one period in a single flat array of doubles, and converts them to and from a
 * little-endian byte block. The array is shared by pointer: a save can hold it through FrozenRows
 * while the table goes on changing, because every change goes through MutableRows, which first
 * copies an array that someone else holds. Row numbers follow the period's own numbering and are
 * reduced by BilanFirstRow before they index the array.
 */
#include "energy/balances/balance_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kernel/lib/clock.h"

namespace {


void PutDouble(uint8_t* out, double v) {
  // Shifting the bits fixes the byte order whatever the order of the host.
  uint64_t bits = std::bit_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

double GetDouble(const uint8_t* in) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(in[i]) << (8 * i);
  return std::bit_cast<double>(bits);
}

}  // namespace

// The array gets its full size at once, filled with zeros, and keeps that size; LoadData and the
// row checks rely on it.
TBilanTable::TBilanTable(int kind, std::string name)
    : kind_(kind),
      name_(std::move(name)),
      values_(std::make_shared<std::vector<double>>(
          static_cast<size_t>(BilanRowCount(kind)) * kBilanColumns, 0.0)) {}

std::vector<double>& TBilanTable::MutableRows() {
  // Holders keep the old array and the table moves to the copy. Ask for the reference again at
  // each change: one kept across a FrozenRows call would write into the held rows.
  if (values_.use_count() > 1) values_ = std::make_shared<std::vector<double>>(*values_);
  return *values_;
}

std::string TBilanTable::DisplayName() const {
  std::string s = name_;
  std::replace(s.begin(), s.end(), '~', '.');
  return s;
}

void TBilanTable::SetLastRow(int row) { lastRow_ = std::clamp(row, 0, 366); }

bool TBilanTable::WriteRow(int row, std::span<const double> values) {
  int e = row - BilanFirstRow(kind_);
  if (e < 0 || e >= BilanRowCount(kind_)) return false;
  size_t n = std::min<size_t>(values.size(), kBilanColumns);
  std::vector<double>& rows = MutableRows();
  // The row is cleared first, so a short input leaves zeros rather than old values in its last
  // columns; values past column 20 are dropped.
  std::fill_n(rows.begin() + e * kBilanColumns, kBilanColumns, 0.0);
  std::copy_n(values.begin(), n, rows.begin() + e * kBilanColumns);
  return true;
}

double TBilanTable::At(int row, int column) const {
  int e = row - BilanFirstRow(kind_);
  if (e < 0 || e >= BilanRowCount(kind_) || column < 1 || column > kBilanColumns) return 0;
  // Columns count from 1: row 2, column 3 of a day table is element 2 x 20 + 2 = 42.
  return (*values_)[e * kBilanColumns + column - 1];
}

int32_t TBilanTable::RowTime(int row) const {
  switch (kind_) {
    case kBilanDay:
      return start_ + row * 3600;
    case kBilanYearMonth: {
      TDateRec d = SecsToDateRec(start_);
      // Months are counted from 0 so that they carry into the year: a start in November with row 3
      // gives 10 + 2 = 12, January of the next year.
      int months = d.month - 1 + (row - 1);
      int year = kCalendarFirstYear + d.year + months / 12;
      int month = months % 12 + 1;
      // A start day the month does not have becomes its last day: the 31st gives the 30th in
      // April.
      int day = std::min<int>(d.day, DaysInMonth(year, month));
      return EncodeSecs(year, month, day, d.hour, d.minute, d.second);
    }
    default:
      return start_ + (row - 1) * kSecsPerDay;
  }
}

std::vector<uint8_t> TBilanTable::SaveData() const {
  std::vector<uint8_t> out(values_->size() * 8);
  CopyData(*values_, 0, out.data(), uint32_t(out.size()));
  return out;
}

// The range may start and end inside a double; the caller keeps it within the rows. With offset 5
// and n 20 on a little-endian host, 3 bytes finish element 0, 16 are copied whole from elements 1
// and 2, and 1 comes from element 3.
void TBilanTable::CopyData(const std::vector<double>& rows, uint32_t offset, uint8_t* out,
                           uint32_t n) {
  uint8_t bytes[8];
  while (n > 0) {
    const uint32_t at = offset % 8;
    if (std::endian::native == std::endian::little && at == 0 && n >= 8) {
      // Whole doubles are their own stored bytes.
      const uint32_t whole = n / 8 * 8;
      std::memcpy(out, rows.data() + offset / 8, whole);
      out += whole;
      offset += whole;
      n -= whole;
      continue;
    }
    const uint32_t take = std::min<uint32_t>(8 - at, n);
    PutDouble(bytes, rows[offset / 8]);
    std::memcpy(out, bytes + at, take);
    out += take;
    offset += take;
    n -= take;
  }
}

bool TBilanTable::LoadData(std::span<const uint8_t> block) {
  // The length is tested before MutableRows, so a refused block causes no copy.
  if (block.size() != values_->size() * 8) return false;
  std::vector<double>& rows = MutableRows();
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = GetDouble(block.data() + i * 8);
  return true;
}
