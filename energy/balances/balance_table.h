// A balance table: the rows of one day, week, month or year, each of 20
// values (column 1 first), its start and the index of its last row written.
//
// Stored form of the rows ("Data"): element e, column c (1..20) at byte
// e x 160 + (c - 1) x 8, each an IEEE 754 double, little-endian; exactly the
// size of the period's table. Files of program versions 10.0.2.0 up to, not
// including, 10.0.4.0 hold 50 values (400 bytes) per row: the station's
// structure-file converter cuts their blocks to the first 20 values of each
// row before they are applied.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "energy/balances/balance_period.h"

class TBilanTable {
 public:
  TBilanTable(int kind, std::string name);

  int Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  // Tables kept as nodes take their node's name.
  void SetName(std::string_view name) { name_ = name; }
  // The name as shown and served: "~" stands for ".".
  std::string DisplayName() const;
  int32_t Start() const { return start_; }
  void SetStart(int32_t t) { start_ = t; }
  int LastRow() const { return lastRow_; }
  // Clamped to 0..366.
  void SetLastRow(int row);

  // Row r (the period's row numbering); false when r lies outside the table.
  bool WriteRow(int row, std::span<const double> values);
  // Value of a row and column (1..20); 0 outside.
  double At(int row, int column) const;
  // Time stamp of row r.
  int32_t RowTime(int row) const;
  // The rows shown and exported: the day table 0..LastRow, the others
  // 1..LastRow.
  int FirstShownRow() const { return BilanFirstRow(kind_); }

  // The "Data" block, and its loading: a block of any other length than the
  // period's size is ignored (false) and the rows stay as they were.
  std::vector<uint8_t> SaveData() const;
  bool LoadData(std::span<const uint8_t> block);
  // The rows as they are now, never changed afterwards: the table writes
  // its next change into a copy of its own while this one is held.
  std::shared_ptr<const std::vector<double>> FrozenRows() const { return values_; }
  // The "Data" bytes [offset, offset + n) of frozen rows.
  static void CopyData(const std::vector<double>& rows, uint32_t offset, uint8_t* out, uint32_t n);

 private:
  // The rows, copied first when someone holds them frozen.
  std::vector<double>& MutableRows();

  int kind_;
  std::string name_;
  int32_t start_ = 0;
  int lastRow_ = 0;
  std::shared_ptr<std::vector<double>> values_;
};
