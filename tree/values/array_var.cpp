/*
 * Stores a two-dimensional table in one packed buffer and translates between its cells and the
 * values of the formula evaluator. Access to a cell goes from CellIndex to CellOffset, which walks
 * the headers, and then GetCell decodes or SetCell rewrites the bytes in place. A write of another
 * length shifts the cells behind it, so an offset must not be kept across writes. The counts and
 * the buffer belong together: Dimension, SetValue and Clear replace both, while a count written as
 * a property reaches its field first and Changed then rebuilds the cells. The evaluator and its
 * nesting depth are shared by all arrays.
 */
#include "tree/values/array_var.h"

#include <algorithm>
#include <cstring>

#include "kernel/lib/buffer.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/values/typed_props.h"
#include "tree/values/value_ids.h"

BRIXY_NOD_CLASS_DEFINE(TNodVarTableau, TNodVar)

namespace {

constexpr uint32_t kCellGranule = 4096;
constexpr uint32_t kHeaderBytes = 4;
// Three 32-bit words, in the order GetValue writes them and SetValue reads them.
constexpr uint32_t kValueHeadBytes = 12;
constexpr uint16_t kCellTypeMask = 0x0003;
// A separate bit on top of the type: a plain text cell has the word 3, a formula cell 3 + 4 = 7.
constexpr uint16_t kCellFormula = 0x0004;
// These numbers are part of the saved value, so changing them would misread stored tables. They
// differ from the evaluator's kinds, where a Boolean is 4, hence the translation in GetCell and
// SetCell.
enum : uint16_t { kCellEmpty = 0, kCellBoolean = 1, kCellNumber = 2, kCellText = 3 };

constexpr uint8_t kFlagsSize = kPropFlagsShownRefresh;  // shown, refreshed on read, not restored

// The formula evaluator and the depth of nested evaluations.
struct TFormulaHook {
  TArrayFormulaEvaluator evaluator = nullptr;
  // Counted across arrays, so a chain of formulas that leads from one array to another is limited
  // as well.
  int depth = 0;
};

TFormulaHook& FormulaHook() {
  // Created on first use, so installing an evaluator does not depend on the initialization order
  // of other globals.
  static TFormulaHook hook;
  return hook;
}

uint16_t GetLE16(const uint8_t* p) {
  return uint16_t(p[0] | (p[1] << 8));
}
void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
uint32_t GetLE32(const uint8_t* p) {
  // Widened before the shift: a top byte of 128 or more, shifted by 24 as an int, would run into
  // the sign bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void AppendLE32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char(uint8_t(v >> (8 * i))));
}
double GetLEDouble(const uint8_t* p) {
  uint64_t bits = 0;
  // Starts with the highest byte, so the result does not depend on the host's byte order. The bits
  // are then copied into the double, which needs no alignment of p.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
void PutLEDouble(uint8_t* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
}

}  // namespace

void SetArrayFormulaEvaluator(TArrayFormulaEvaluator evaluator) {
  FormulaHook().evaluator = evaluator;
}

// ---------------------------------------------------------------------------
// Node operations

void TNodVarTableau::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBLOB, 41, kIconVarTableau, kTextVarTableau);
}

void TNodVarTableau::Action(int action) {
  TNodVar::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
  }
  if (action == kActRelease) Clear();
}

const TPropTable<TNodVarTableau>& TNodVarTableau::Props() {
  using P = TProps<TNodVarTableau>;
  using T = TNodVarTableau;
  constexpr auto kLong = &TNodPropVirtualLong::StaticClass;
  // Size is computed at each read and has no field. The two counts are bound straight to their
  // members, so a write changes the member before the buffer matches it; Changed closes that gap.
  static constexpr TPropRow<T> kRows[] = {
      P::Computed({1, kLong, kFlagsSize, kTextPropSize},
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, int32_t(n.DataSize()));
                    return true;
                  }),
      P::Long({2, kLong, kPropFlagsStored, kTextXCount}, &T::x_count_, 0, kArrayXMax),
      P::Long({3, kLong, kPropFlagsStored, kTextYCount}, &T::y_count_, 0, kArrayYMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodVarTableau::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty answer means that the index is not in the table, and the base class is then asked.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVar::GetProperty(index, rec);
}

bool TNodVarTableau::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVar::SetProperty(index, rec);
}

void TNodVarTableau::Changed(TNod* node) {
  if (node != nullptr && node != this && node->Parent() == this &&
      (node->PropertyIndex() == 2 || node->PropertyIndex() == 3)) {
    // The counts are passed by value. Dimension clears both members first, so references would
    // lose the sizes here.
    Dimension(x_count_, y_count_);
    return;
  }
  TNodVar::Changed(node);
}

bool TNodVarTableau::GetValue(TVODRecord& rec) {
  TBuffer* out = ResetScratchBuffer() ? ScratchBuffer() : nullptr;
  if (out == nullptr) {
    MakeValueBLOB(rec, nullptr);
    return true;
  }
  std::string head;
  AppendLE32(head, format_);
  AppendLE32(head, uint32_t(x_count_));
  AppendLE32(head, uint32_t(y_count_));
  // A value is handed out whole or not at all: if an append fails the buffer is emptied, and
  // SetValue ignores such a record as too short.
  if (!out->AppendStr(head) || (cells_ && !out->AppendBuffer(cells_.get()))) out->Clear();
  MakeValueBLOB(rec, out);
  return true;
}

bool TNodVarTableau::SetValue(const TVODRecord& rec) {
  const TBuffer* source = ValueAsBLOB(rec);
  // 11 bytes or fewer hold no whole head.
  if (source == nullptr || source->Count() < kValueHeadBytes) return true;
  // Copied out first: the source may be any shared buffer.
  const std::string bytes(source->View());
  Clear();
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  format_ = GetLE32(p);
  x_count_ = int32_t(GetLE32(p + 4));
  y_count_ = int32_t(GetLE32(p + 8));
  // A head without cells sets the counts but leaves no buffer; CellOffset then answers -1, so the
  // cells count as absent.
  if (bytes.size() == kValueHeadBytes) return true;
  auto cells = std::make_unique<TBuffer>(0, kCellGranule);
  if (cells->AppendBytes(p + kValueHeadBytes, uint32_t(bytes.size() - kValueHeadBytes))) {
    cells_ = std::move(cells);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Table operations

bool TNodVarTableau::Dimension(int32_t x, int32_t y) {
  // Comes before the checks, so a refused size or a failed allocation leaves no table rather than
  // the old one.
  Clear();
  if (x < 1 || x > kArrayXMax || y < 1 || y > kArrayYMax) return false;
  auto cells = std::make_unique<TBuffer>(0, kCellGranule);
  // At the largest size this is 1000 * 10000 * 4 = 40000000 bytes, which fits the signed count
  // that AppendFill takes.
  const uint64_t size = uint64_t(x) * uint64_t(y) * kHeaderBytes;
  // A header of zeros is an empty cell without data, so filling with 0 makes the cells: 3 by 2
  // gives 24 bytes. The members are set after this has succeeded.
  if (!cells->AppendFill(0, int32_t(size))) return false;
  cells_ = std::move(cells);
  x_count_ = x;
  y_count_ = y;
  format_ = kArrayFormat;
  return true;
}

bool TNodVarTableau::Reset() {
  return Dimension(x_count_, y_count_);
}

void TNodVarTableau::Clear() {
  format_ = 0;
  x_count_ = 0;
  y_count_ = 0;
  cells_.reset();
}

uint32_t TNodVarTableau::DataSize() {
  if (!cells_) return 0;
  cells_->Shrink(false);
  return cells_->Count();
}

int32_t TNodVarTableau::CellIndex(int32_t x, int32_t y) const {
  if (x < 1 || x > x_count_ || y < 1 || y > y_count_) return -1;
  // With 3 columns, cell (2, 3) has the index 2 * 3 + 1 = 7. Computed in 64 bits because SetValue
  // takes the counts as they come, and their product may exceed 32 bits.
  const int64_t index = int64_t(y - 1) * x_count_ + (x - 1);
  return index <= INT32_MAX ? int32_t(index) : -1;
}

int32_t TNodVarTableau::CellOffset(int32_t index) const {
  if (index < 0 || !cells_) return -1;
  const uint8_t* data = cells_->Data();
  const uint64_t count = cells_->Count();
  uint64_t offset = 0;
  // The cost grows with the index, as cells differ in length. After a Boolean in cell 0 (4 bytes
  // of header and 1 of data), cell 1 starts at offset 5.
  for (int32_t i = 0;; ++i) {
    if (offset + kHeaderBytes > count) return -1;
    const uint64_t next = offset + kHeaderBytes + GetLE16(data + offset);
    // A cell that runs past the end is absent, and so is the rest.
    if (next > count) return -1;
    // Tested after the bounds, so the header and data of a cell that is found lie wholly inside
    // the buffer and callers may read the stated length.
    if (i == index) return int32_t(offset);
    offset = next;
  }
}

bool TNodVarTableau::IsCellSet(int32_t x, int32_t y) const {
  const int32_t offset = CellOffset(CellIndex(x, y));
  if (offset < 0) return false;
  // The type decides, not the content: a false Boolean or an empty text counts as set.
  return (GetLE16(cells_->Data() + offset + 2) & kCellTypeMask) != kCellEmpty;
}

bool TNodVarTableau::GetCell(int32_t x, int32_t y, bool formula_as_text, TEvalValue& value) {
  // Set first, so the exits below that assign nothing leave an empty value.
  value = TEvalValue::Empty();
  const int32_t offset = CellOffset(CellIndex(x, y));
  if (offset < 0) return false;
  const uint8_t* head = cells_->Data() + offset;
  const uint16_t length = GetLE16(head);
  const uint16_t word = GetLE16(head + 2);
  const uint8_t* data = head + kHeaderBytes;
  switch (word & kCellTypeMask) {
    case kCellBoolean:
      // Data too short for its type reads as empty, yet the answer is true because the cell
      // exists.
      if (length >= 1) value = TEvalValue::Boolean(data[0] != 0);
      return true;
    case kCellNumber:
      if (length >= 8) value = TEvalValue::Number_(GetLEDouble(data));
      return true;
    case kCellText: {
      if (length < 1 || data[0] + 1u > length) return true;  // malformed: empty
      const std::string_view text(reinterpret_cast<const char*>(data + 1), data[0]);
      if (!(word & kCellFormula)) {
        value = TEvalValue::Text_(text);
        return true;
      }
      if (formula_as_text) {
        std::string shown = "=";
        shown += text;
        // The restored "=" can push a text of full length over the limit, and its last character
        // is then dropped. SetCell cuts before it removes the "=", so this concerns cells that
        // came in through SetValue.
        if (shown.size() > kValueTextMax) shown.resize(kValueTextMax);
        value = TEvalValue::Text_(shown);
        return true;
      }
      // The evaluator may read this array again: the text is copied out
      // before the buffer can move.
      const std::string formula(text);
      TFormulaHook& hook = FormulaHook();
      // Depths 0 to 15 are evaluated; a formula reached at depth 16 gives the error, which ends a
      // cell that refers to itself.
      if (hook.evaluator == nullptr || hook.depth >= kArrayFormulaDepthMax) {
        value = TEvalValue::Error(kEvalErrFormula);
        return true;
      }
      // The array is not freed while a formula on it runs.
      TNodBusyScope busy(this);
      ++hook.depth;
      TEvalValue result;
      // From here on head and text may point into a buffer that has moved, so nothing below uses
      // them.
      const bool compiled = hook.evaluator(*this, formula, result);
      --hook.depth;
      value = compiled ? std::move(result) : TEvalValue::Error(kEvalErrFormula);
      return true;
    }
    default:
      return true;
  }
}

bool TNodVarTableau::SetCell(int32_t x, int32_t y, const TEvalValue& value) {
  const int32_t offset = CellOffset(CellIndex(x, y));
  if (offset < 0) return false;
  uint16_t type = kCellEmpty;
  bool formula = false;
  std::string data;
  switch (value.Kind) {
    case kEvalEmpty:
      break;
    case kEvalBoolean:
      type = kCellBoolean;
      data.push_back(char(value.Byte != 0 ? 1 : 0));
      break;
    case kEvalNumber: {
      type = kCellNumber;
      uint8_t bytes[8];
      PutLEDouble(bytes, value.Number);
      data.assign(reinterpret_cast<const char*>(bytes), 8);
      break;
    }
    case kEvalText:
    case kEvalTextAlt: {
      type = kCellText;
      std::string_view text = value.Text;
      // Cut before the "=" is looked at, so it counts towards the limit. The length has to fit the
      // single byte stored in front of the characters.
      if (text.size() > kValueTextMax) text = text.substr(0, kValueTextMax);
      // The mark is kept as a bit and not as a character: "=A+1" is stored as the length byte 3
      // and "A+1", 4 bytes of data.
      if (!text.empty() && text[0] == '=') {
        formula = true;
        text.remove_prefix(1);
      }
      data.push_back(char(uint8_t(text.size())));
      data.append(text);
      break;
    }
    default:
      // Errors and unknown kinds are refused before the buffer is touched, so the cell keeps its
      // content.
      return false;
  }
  // The buffer exists here, since CellOffset finds no cell without one.
  TBuffer& cells = *cells_;
  const uint32_t at = uint32_t(offset) + kHeaderBytes;
  const uint32_t old_length = GetLE16(cells.Data() + offset);
  const uint32_t new_length = uint32_t(data.size());
  // Fits the data area before anything is written: a number replaced by a Boolean goes from 8
  // bytes to 1, and the 7 bytes removed pull the later cells forward. If growing fails, the old
  // header has not been changed yet.
  if (new_length > old_length) {
    cells.Seek(at);
    if (!cells.InsertFill(0, int32_t(new_length - old_length))) return false;
  } else if (new_length < old_length) {
    cells.DeleteRange(at, at + (old_length - new_length), false);
  }
  uint8_t head[kHeaderBytes];
  PutLE16(head, uint16_t(new_length));
  PutLE16(head + 2, uint16_t(type | (formula ? kCellFormula : 0)));
  return cells.PutBytesAt(head, kHeaderBytes, uint32_t(offset)) &&
         cells.PutBytesAt(data.data(), new_length, at);
}

// The end of the range is passed as y2, then x2, the reverse of the start; swapped arguments would
// still compile.
bool TNodVarTableau::FillRange(int32_t x1, int32_t y1, const TEvalValue& value, int32_t y2,
                               int32_t x2) {
  if (x1 < 1 || y1 < 1 || x2 < x1 || y2 < y1) return false;
  // Cells beyond the counts do not exist: the loops stop at them.
  x2 = std::min(x2, x_count_);
  y2 = std::min(y2, y_count_);
  bool any = false;
  for (int32_t x = x1; x <= x2; ++x) {
    // SetCell stands before "|| any" so that it is called for each cell; the other way round, the
    // first success would skip the remaining ones.
    for (int32_t y = y1; y <= y2; ++y) any = SetCell(x, y, value) || any;
  }
  return any;
}

bool TNodVarTableau::ClearRange(int32_t x1, int32_t y1, int32_t y2, int32_t x2) {
  return FillRange(x1, y1, TEvalValue::Empty(), y2, x2);
}

void RegisterArrayClasses() {
  RegisterNodClass(TNodVarTableau::StaticClass());
}
