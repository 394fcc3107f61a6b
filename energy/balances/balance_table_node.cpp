/*
 * Puts a TBilanTable into the tree as a node, with one class per period kind, and exposes its
 * start, last row and rows as stored properties. Reading the rows property serializes the table
 * into a buffer of the node, and writing it loads a block back. A save can take the rows another
 * way: FreezeBilanData returns a blob sharing the table's present array, and later changes to the
 * table then go into a copy. RegisterBilanFrozenRows has to run for the table classes to offer
 * that.
 */
#include "energy/balances/balance_table_node.h"

#include <algorithm>

#include "tree/core/structure_save.h"
#include "tree/values/typed_props.h"

using namespace virtual_prop_classes;

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodBilan, TNodForWEB)
BRIXY_NOD_CLASS_DEFINE(TNodBilanDay, TNodBilan)
BRIXY_NOD_CLASS_DEFINE(TNodBilanWeek, TNodBilan)
BRIXY_NOD_CLASS_DEFINE(TNodBilanMonth, TNodBilan)
BRIXY_NOD_CLASS_DEFINE(TNodBilanYearDay, TNodBilan)
BRIXY_NOD_CLASS_DEFINE(TNodBilanYearMonth, TNodBilan)

namespace {

// Icons of the table classes, by period kind.
constexpr uint32_t kTableIcons[kBilanPeriodCount] = {2601657, 2601803, 2601951, 2602100, 2602247};

// A table's rows as a save found them.
class TFrozenBilanRows final : public TFrozenBlob {
 public:
  // Shared ownership keeps the rows readable even after the table and its node are deleted during
  // a save.
  explicit TFrozenBilanRows(std::shared_ptr<const std::vector<double>> rows)
      : rows_(std::move(rows)) {}
  // The length is in bytes, 8 per double: a day table of 24 rows gives 24 x 20 x 8 = 3840. It
  // cannot change while the blob lives, since the table never resizes its array.
  uint32_t Length() const override { return uint32_t(rows_->size() * 8); }
  // Slices may cut through a double, which CopyData handles; the range is not checked here, so
  // offset + n must stay within Length().
  void CopyTo(uint32_t offset, uint8_t* out, uint32_t n) const override {
    TBilanTable::CopyData(*rows_, offset, out, n);
  }

 private:
  std::shared_ptr<const std::vector<double>> rows_;
};

TFrozenBlobPtr FreezeBilanData(TNod* owner, int32_t property) {
  auto* table = NodCast<TNodBilan>(owner);
  // Only the rows property of a table node has a frozen form; any other owner or property gets
  // null.
  if (table == nullptr || property != kBilanPropData) return nullptr;
  // No row is copied at this point. The copy is made at the table's next change, and only if the
  // blob is still held then.
  return std::make_shared<TFrozenBilanRows>(table->Table().FrozenRows());
}

// The kind indexes kTableIcons unchecked, so callers pass one of the period constants.
void DescribeTable(TNodDescriptor& d, int kind) {
  NodDescribeEx(d, kVtBLOB, BilanTableClassId(kind), kTableIcons[kind], BilanLabelTextId(kind));
}

}  // namespace

void TNodBilan::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBLOB, 0); }
void TNodBilanDay::Describe(TNodDescriptor& d) { DescribeTable(d, kBilanDay); }
void TNodBilanWeek::Describe(TNodDescriptor& d) { DescribeTable(d, kBilanWeek); }
void TNodBilanMonth::Describe(TNodDescriptor& d) { DescribeTable(d, kBilanMonth); }
void TNodBilanYearDay::Describe(TNodDescriptor& d) { DescribeTable(d, kBilanYearDay); }
void TNodBilanYearMonth::Describe(TNodDescriptor& d) { DescribeTable(d, kBilanYearMonth); }

// The day kind has no case of its own: it takes the default, as does any value outside the known
// kinds.
const TNodClass& BilanTableClass(int kind) {
  switch (kind) {
    case kBilanWeek:
      return TNodBilanWeek::StaticClass();
    case kBilanMonth:
      return TNodBilanMonth::StaticClass();
    case kBilanYearDay:
      return TNodBilanYearDay::StaticClass();
    case kBilanYearMonth:
      return TNodBilanYearMonth::StaticClass();
    default:
      return TNodBilanDay::StaticClass();
  }
}

void RegisterBilanFrozenRows() {
  // Each concrete class is registered by itself, with the same function, which works for all of
  // them through their common base TNodBilan.
  for (int k = 0; k < kBilanPeriodCount; ++k) RegisterFrozenBlobs(BilanTableClass(k), &FreezeBilanData);
}

// The kind fixes the number of rows for the node's whole life. The table starts without a name.
TNodBilan::TNodBilan(int kind) : table_(std::make_unique<TBilanTable>(kind, std::string())) {}

const TPropTable<TNodBilan>& TNodBilan::Props() {
  using P = TProps<TNodBilan>;
  using T = TNodBilan;
  // The accessors capture nothing, which lets the whole table be a compile-time constant shared by
  // all nodes; the node comes in as the first argument.
  static constexpr P::Row kRows[] = {
      P::Computed({kBilanPropDate, kVLong, kPropFlagsStored, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueLong(rec, t.table_->Start());
                    return true;
                  },
                  [](T& t, int32_t index, const TVODRecord& rec) {
                    int32_t v = ValueAsLong(rec);
                    // The tree is told only of a real change, so setting the same start again is
                    // silent.
                    if (v != t.table_->Start()) {
                      t.table_->SetStart(v);
                      t.NotifyChildChange(index);
                    }
                    return true;
                  }),
      P::Computed({kBilanPropRows, kVShort, kPropFlagsStored | kNodRefresh, 0},
                  [](T& t, TVODRecord& rec) {
                    // The cast loses nothing, as the last row is held within 0..366.
                    MakeValueShort(rec, static_cast<int16_t>(t.table_->LastRow()));
                    return true;
                  },
                  [](T& t, int32_t index, const TVODRecord& rec) {
                    // The value is clamped before it is compared. Otherwise writing 400 to a table
                    // already at 366 would count as a change and notify each time.
                    int v = std::clamp<int>(ValueAsShort(rec), 0, 366);
                    if (v != t.table_->LastRow()) {
                      t.table_->SetLastRow(v);
                      t.NotifyChildChange(index);
                    }
                    return true;
                  }),
      P::Computed({kBilanPropData, kVBLOB, kPropFlagsStored | kNodRefresh, 0},
                  [](T& t, TVODRecord& rec) {
                    // The serialized bytes are local to this call, so they are put into the node's
                    // own blob_ before the record refers to them. Each read clears and refills
                    // that buffer.
                    std::vector<uint8_t> data = t.table_->SaveData();
                    t.blob_.Clear();
                    t.blob_.AppendStr(std::string_view(reinterpret_cast<const char*>(data.data()),
                                                       data.size()));
                    MakeValueBLOB(rec, &t.blob_);
                    return true;
                  },
                  [](T& t, int32_t index, const TVODRecord& rec) {
                    // A block of another length (a damaged file, an older
                    // layout not converted) leaves the rows as they are;
                    // the write still counts as handled.
                    if (rec.ValueType == kVtBLOB && rec.Blob != nullptr) {
                      // Unlike the two properties above, an accepted block is not compared with
                      // the rows held: it notifies even when its values are the same.
                      std::string_view v = rec.Blob->View();
                      if (t.table_->LoadData(std::span(
                              reinterpret_cast<const uint8_t*>(v.data()), v.size())))
                        t.NotifyChildChange(index);
                    }
                    return true;
                  }),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

TNodName TNodBilan::PropertyName(int32_t index) const {
  // The property rows above carry no names, so a new property needs a case here as well as its
  // row.
  switch (index) {
    case kBilanPropDate:
      return TNodName("Date");
    case kBilanPropRows:
      return TNodName("Rows");
    case kBilanPropData:
      return TNodName("Data");
    default:
      return TNodForWEB::PropertyName(index);
  }
}

void TNodBilan::Action(int action) {
  TNodForWEB::Action(action);
  // The base class handles the action first, then the properties of this class are declared, once,
  // at creation.
  if (action == kActCreate) Props().Declare(*this);
  // The table's own value (its text form) is neither saved nor set through
  // the tree: the rows travel through "Data".
  if (action == kActStart) SetFlags(RawFlags() & ~kNodSettable);
}

bool TNodBilan::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodForWEB::GetProperty(index, rec);
}

bool TNodBilan::SetProperty(int32_t index, const TVODRecord& rec) {
  // A rows block that was ignored still comes back as true, so it ends here and is not offered to
  // the base class.
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodForWEB::SetProperty(index, rec);
}
