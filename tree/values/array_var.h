// The array variable TNodVarTableau: a two-dimensional table of cells that
// scripts and formulas read and write.
//
// Each cell is empty or holds a Boolean, a number, a text or a formula. The
// table is one packed buffer of variable-length cells in index order; the
// cell (x, y), 1-based, has the index (y - 1) * x count + (x - 1). A cell is
// a 4-byte header (data length, little-endian 16-bit; then a 16-bit word
// whose bits 0-1 are the type, 0 empty, 1 Boolean, 2 number, 3 text, and bit
// 2 the formula mark) followed by its data: 1 byte, a little-endian 64-bit
// float, or a counted text (length byte and characters). Offsets are found by
// walking the cells from the start; a cell whose data would run past the end
// of the buffer counts as absent, and so does every cell after it.
//
// The variable's value (a BLOB, saved with the structure file) is the format,
// the x count and the y count as little-endian 32-bit words, then the cells.
//
// Formula cells are evaluated by the formula evaluator of the logic layer,
// which installs itself with SetArrayFormulaEvaluator. Until one is
// installed a formula cell reads as an error value (kind 1, code 4), as a
// formula that cannot be compiled does. Evaluations nested deeper than
// kArrayFormulaDepthMax (a formula that reads a formula cell that reads ...)
// read as the same error instead of recursing without end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tree/core/prop_table.h"
#include "tree/values/variables.h"

class TBuffer;

// A value as the formula evaluator exchanges it with the array.
enum : uint8_t {
  kEvalEmpty = 0,
  kEvalError = 1,
  kEvalBoolean = 4,
  kEvalNumber = 5,
  kEvalText = 6,
  kEvalTextAlt = 7,
};
// The error code of a formula that cannot be evaluated.
inline constexpr uint8_t kEvalErrFormula = 4;

struct TEvalValue {
  uint8_t Kind = kEvalEmpty;
  uint8_t Byte = 0;  // Boolean value or error code
  double Number = 0.0;
  std::string Text;  // up to 255 characters

  static TEvalValue Empty() { return {}; }
  static TEvalValue Boolean(bool b) { return {kEvalBoolean, uint8_t(b ? 1 : 0), 0.0, {}}; }
  static TEvalValue Number_(double v) { return {kEvalNumber, 0, v, {}}; }
  static TEvalValue Text_(std::string_view t) { return {kEvalText, 0, 0.0, std::string(t)}; }
  static TEvalValue Error(uint8_t code) { return {kEvalError, code, 0.0, {}}; }
};

class TNodVarTableau;

// Evaluates a formula (the text after "=") with the array as context node
// and context set 4; false when the formula cannot be compiled.
using TArrayFormulaEvaluator = bool (*)(TNodVarTableau& array, std::string_view formula,
                                        TEvalValue& result);
// Installed by the logic layer at start; nil removes it.
void SetArrayFormulaEvaluator(TArrayFormulaEvaluator evaluator);
inline constexpr int kArrayFormulaDepthMax = 16;

inline constexpr int32_t kArrayXMax = 1000;
inline constexpr int32_t kArrayYMax = 10000;
inline constexpr uint32_t kArrayFormat = 0x01000000;

class TNodVarTableau : public TNodVar {
  BRIXY_NOD_CLASS(TNodVarTableau)

 public:
  static void Describe(TNodDescriptor& d);
  // Create: declares 1 "Size", 2 "XCount", 3 "YCount".
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // A change of "XCount" or "YCount" rebuilds the table empty.
  void Changed(TNod* node) override;
  // The three words and the cells, in the shared scratch buffer.
  bool GetValue(TVODRecord& rec) override;
  // Takes a whole table (see the file comment); records of 12 bytes or less
  // change nothing. Always true.
  bool SetValue(const TVODRecord& rec) override;

  // Clears, then for 1 <= x <= 1000 and 1 <= y <= 10000 makes x * y empty
  // cells; false (left cleared) otherwise.
  bool Dimension(int32_t x, int32_t y);
  // Empties every cell.
  bool Reset();
  // No counts, no cells.
  void Clear();
  // The cell bytes, after fitting the buffer to them; 0 without buffer.
  uint32_t DataSize();
  // The cell's index, -1 outside the counts.
  int32_t CellIndex(int32_t x, int32_t y) const;
  // The byte offset of the cell's header, -1 when it does not exist.
  int32_t CellOffset(int32_t index) const;
  bool IsCellSet(int32_t x, int32_t y) const;
  // False (value empty) for a cell that does not exist. A formula cell gives
  // "=" and its text with formula_as_text, else its result.
  bool GetCell(int32_t x, int32_t y, bool formula_as_text, TEvalValue& value);
  // Stores the value (empty, Boolean, number, text; a text beginning with
  // "=" is a formula); false for a cell that does not exist or another kind.
  bool SetCell(int32_t x, int32_t y, const TEvalValue& value);
  // Sets every cell with x1 <= x <= x2 and y1 <= y <= y2, x outermost; false
  // for an empty or invalid range; true when a cell was set.
  bool FillRange(int32_t x1, int32_t y1, const TEvalValue& value, int32_t y2, int32_t x2);
  bool ClearRange(int32_t x1, int32_t y1, int32_t y2, int32_t x2);

  uint32_t Format() const { return format_; }
  int32_t XCount() const { return x_count_; }
  int32_t YCount() const { return y_count_; }
  const TBuffer* Cells() const { return cells_.get(); }

 protected:
  TNodVarTableau() = default;

 private:
  uint32_t format_ = 0;
  int32_t x_count_ = 0;
  int32_t y_count_ = 0;
  std::unique_ptr<TBuffer> cells_;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodVarTableau>& Props();
};

void RegisterArrayClasses();
