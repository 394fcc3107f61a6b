/*
 * Keeps timed records in a ring inside the node's value, stores one when a start or a new period
 * asks for it, and gives them out as samples, differences and upload text. The field table decides
 * the byte layout, so ApplyEditedTable, CheckLayout and SetRecMax bring the block into line after
 * a change. Methods that read records call EnsureHeader first, as header_known_ is cleared when
 * the block may no longer match. StepRecording picks the record kind, StoreRecord takes a slot,
 * and StoreFieldValue fills each field, mostly through callback_.
 */
#include "services/records/record_table.h"

#include <algorithm>
#include <cstring>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/load_faults.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "links/core/connexion.h"
#include "resources/ress_base.h"
#include "services/codes/id_code.h"
#include "services/codes/vum_code.h"
#include "services/records/field_catalogue.h"
#include "services/records/field_editor.h"
#include "services/records/saturate.h"
#include "services/records/vca_text.h"
#include "tree/core/root.h"
#include "tree/values/pins.h"
#include "tree/values/value_ids.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodVCA, TRessRecordTable)

namespace {

// "Record table %s: the stored records do not match its fields (%s); ..."
constexpr uint32_t kTextRecordsDropped = 176601;
using namespace virtual_prop_classes;

constexpr uint8_t kStored = kPropFlagsStored;
// A date field of this name is filled from the record's own time, turned into local time, not by
// the callback, and it gets no input pin.
constexpr std::string_view kLocalTimeField = "LocalTime";

// The Error row takes the address of this function, which is a constant expression, so the row
// table can be constexpr.
const TNodClass& NetErrorClass() { return TNodPropVirtualNetError::StaticClass(); }

}  // namespace

TNodVCA::TNodVCA() = default;
TNodVCA::~TNodVCA() {
  if (registered_) {
    if (TVepChannelHost* host = VepChannelHost()) host->RegisterChannel(false, *this);
  }
}

void TNodVCA::Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBLOB, 0, kIconValueBlock, 0); }

TNodName TNodVCA::PropertyName(int32_t index) const {
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TRessRecordTable::PropertyName(index);
}

bool TNodVCA::Loading() const { return Root() != nullptr && Root()->Loading(); }

// ---------------------------------------------------------------------------
// Lifecycle

void TNodVCA::Action(int action) {
  TRessRecordTable::Action(action);
  switch (action) {
    case kActCreate:
      fields_text_ = std::make_unique<TBuffer>();
      first_record_ = true;
      // The nearest ancestor that is a resource becomes the owner; Link can put another in its
      // place.
      for (TNod* p = Parent(); p != nullptr && owner_ == nullptr; p = p->Parent()) {
        owner_ = NodCast<TNodRess>(p);
      }
      class_ = owner_ != nullptr ? owner_->PTClassIndex() : 0;
      // Loading a class or a field text clears this flag, so kActStart applies the class's fields
      // only when neither was read.
      apply_catalogue_ = true;
      VCAFieldTableDefault(table_);
      WriteFieldsText();
      Props().Declare(*this);
      break;
    case kActStart:
      running_ = true;
      TransferChannelChanged();
      if (apply_catalogue_) {
        apply_catalogue_ = false;
        // A table loaded from the structure file keeps its own fields.
        if (table_.Count <= kVCAFixedFields) ApplyClass(class_);
      }
      // The owner's pins follow the fields loaded with the table.
      if (EnsureHeader() && owner_ != nullptr) owner_->UpdateVCAInputs();
      // No record is stored here, because no_start_record holds back both start and periodic ones.
      // The call takes a first period tick and leaves last_run_ false, so the first real run
      // counts as a start.
      StepRecording(false, true);
      previous_rec_max_ = rec_max_;
      break;
    case kActStop:
      running_ = false;
      TransferChannelChanged();
      // A table removed from a running station goes at the centre too; one
      // stopped with the whole tree (shutdown, a new structure) stays.
      if (Root() != nullptr && Root()->State() == kNodRunning) CancelIdentity();
      break;
    case kActRelease:
      edit_.reset();
      fields_text_.reset();
      break;
    default:
      break;
  }
}


// Makes the resource the source of the values: DeclareVCAInput is asked for each field by name,
// and its result, clamped to 0..255, is taken as the field's quality. The callback holds the bare
// pointer, so the resource must outlive its use.
void TNodVCA::Link(TNodRess* resource, bool option12) {
  owner_ = resource;
  editable_ = option12;
  callback_ = [resource](const TVCAField& field, int, TVODRecord& rec) -> uint8_t {
    return uint8_t(std::clamp(resource->DeclareVCAInput(field.Name, rec), 0, 255));
  };
}

void TNodVCA::SetValueCallback(bool editable, TVCAValueCallback callback) {
  editable_ = editable;
  callback_ = std::move(callback);
}

// The limits are given without the fixed fields and kept with them: with three fixed fields,
// SetFieldLimits(2, 10) keeps 5 and 13. The upper limit is set first because the lower one is
// clamped to it.
void TNodVCA::SetFieldLimits(int least, int most) {
  most_fields_ = std::clamp(most + kVCAFixedFields, 4, kVCAFieldMax);
  least_fields_ = std::clamp(least + kVCAFixedFields, kVCAFixedFields, most_fields_);
}

void TNodVCA::ResetTransfer() {
  schema_sent_.clear();
  schema_acked_.clear();
  pending_upload_time_ = 0;
}

void TNodVCA::ResetCounters() {
  // The owner's caption is the identity text of the layout sent.
  schema_sent_.clear();
  schema_acked_.clear();
}

// Only a sending table loses its records along with its identity; one that does not send keeps
// them.
void TNodVCA::ResetIdentity() {
  if (send_) ClearRecords();
  vci_ = 0;
  schema_sent_.clear();
  schema_acked_.clear();
}

// ---------------------------------------------------------------------------
// The block

bool TNodVCA::EnsureHeader() {
  // The check is repeated only after header_known_ was cleared, or while no block with a header
  // could be had.
  if (!header_known_) CheckLayout(false);
  return header_known_;
}

// The number of slots that fit in kVCABlockMax after the header, at most kVCARecMaxMost. A record
// size of 0 is taken as 1 to keep the division valid.
int32_t TNodVCA::RecMaxCap() const {
  const uint32_t rs = std::max<uint32_t>(VCAComputeLayout(table_).RecordSize, 1);
  return int32_t(std::min<uint32_t>(kVCARecMaxMost, (kVCABlockMax - kVCAHeaderSize) / rs));
}

void TNodVCA::CheckLayout(bool rebuild) {
  TBuffer* block = Buffer();
  if (block == nullptr) return;
  // A layout that would pass the block's cap takes fewer slots.
  const int32_t cap = RecMaxCap();
  // This comes before the check, so a block sized for the old slot count no longer matches and is
  // made new. The count does not go below kVCARecMaxLeast even when the cap does.
  if (rec_max_ > cap) StoreLong(kVCAPropRecMax, std::max(cap, kVCARecMaxLeast), rec_max_);
  const TVCACheckResult result = VCACheckBlock(*block, table_, rec_max_, rebuild);
  // A block without room for a header means that none could be built; the flag then stays false
  // and the next EnsureHeader tries again.
  header_known_ = block->Count() >= kVCAHeaderSize;
  if (result.Result == TVCACheck::Dropped) {
    NoteLoadFault(FaultText(kTextRecordsDropped,
                            {FaultLiteral(FullPath()), FaultLiteral(result.Why),
                             FaultLiteral(CardinalToText(result.LostRecords))}));
  }
}

bool TNodVCA::GetValue(TVODRecord& rec) {
  if (not_persist_) {
    // The structure file keeps no records of this table: an empty block
    // (no buffer, rather than the shared scratch buffer a save may be using).
    MakeValueBLOB(rec, nullptr);
    return true;
  }
  return TRessRecordTable::GetValue(rec);
}

// The new bytes may have another layout, so the next EnsureHeader compares them with the table.
bool TNodVCA::SetValue(const TVODRecord& rec) {
  const bool done = TRessRecordTable::SetValue(rec);
  header_known_ = false;
  return done;
}

uint32_t TNodVCA::BlobSize() const { return Buffer() != nullptr ? Buffer()->Count() : 0; }

// ---------------------------------------------------------------------------
// Properties

// In the stored order.
const TPropTable<TNodVCA>& TNodVCA::Props() {
  using P = TProps<TNodVCA>;
  using T = TNodVCA;
  // The order matters when loading: VCAClass comes before VCAFields, whose setter looks up the
  // class's field options. DBRecMax comes before VCAFields too, so its cap is then worked out from
  // the fields the table had until that point.
  static constexpr P::Row kRows[] = {
      P::Computed({kVCAPropVCI, kVString, kStored, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueString(rec, IntToVciCode(t.vci_));
                    return true;
                  },
                  [](T& t, int32_t, const TVODRecord& rec) {
                    // Only the structure file gives a table its identity.
                    if (!t.Loading()) return false;
                    t.vci_ = VciCodeToInt(ValueAsText(rec));
                    return true;
                  })
          .Named("VCI"),
      P::Computed({kVCAPropVCIParent, kVString, kStored, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueString(rec, IntToVciCode(t.vci_parent_));
                    return true;
                  },
                  [](T& t, int32_t index, const TVODRecord& rec) {
                    const int32_t parent = VciCodeToInt(ValueAsText(rec));
                    // A table cannot be its own parent; such a write, like one that changes
                    // nothing, is accepted without effect. 0 removes the parent.
                    if (parent == t.vci_parent_ || (parent != 0 && parent == t.vci_)) return true;
                    t.StoreLong(index, parent, t.vci_parent_);
                    return true;
                  })
          .Named("VCIParent"),
      P::Long({kVCAPropClass, kVLong, kStored, 0}, &T::class_)
          .WrittenBy([](T& t, int32_t index, const TVODRecord& rec) {
            const int32_t ptclass = ValueAsLong(rec);
            // While loading only the class number is taken; the fields come from the stored text
            // and not from the catalogue.
            if (t.Loading()) {
              t.class_ = ptclass;
              t.apply_catalogue_ = false;
              return true;
            }
            // Class 0 would clear the fields, so it is ignored unless the table is editable.
            if (ptclass == t.class_ || (ptclass == 0 && !t.editable_)) return true;
            t.ApplyClass(ptclass);
            t.StoreLong(index, ptclass, t.class_);
            return true;
          })
          .Named("VCAClass"),
      P::Long({kVCAPropRecMax, kVLong, kStored, 0}, &T::rec_max_)
          .WrittenBy([](T& t, int32_t, const TVODRecord& rec) {
            t.SetRecMax(ValueAsLong(rec));
            return true;
          })
          .Named("DBRecMax"),
      P::Computed({kVCAPropFields, kVBLOB, kStored, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueBLOB(rec, t.fields_text_.get());
                    return true;
                  },
                  [](T& t, int32_t, const TVODRecord& rec) { return t.SetFieldsText(rec); })
          .Named("VCAFields"),
      P::Computed({kVCAPropError, &NetErrorClass, kStored, 0},
                  [](T& t, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(t.error_));
                    return true;
                  },
                  [](T& t, int32_t index, const TVODRecord& rec) {
                    t.StoreByte(index, TransferStatusClamp(ValueAsLong(rec)), t.error_);
                    return true;
                  })
          .Named("Error"),
      P::Computed({kVCAPropSize, kVLong, kPropFlagsShown, 0},
                  [](T& t, TVODRecord& rec) {
                    // Any pending check runs first, so the size shown is that of the block after a
                    // rebuild, if one was needed.
                    t.EnsureHeader();
                    MakeValueLong(rec, int32_t(t.BlobSize()));
                    return true;
                  })
          .Named("VCASize"),
      P::Long({kVCAPropTopCount, kVLong, kStored, 0}, &T::top_count_)
          .WrittenBy([](T& t, int32_t index, const TVODRecord& rec) {
            t.StoreLong(index, std::clamp(ValueAsLong(rec), 0, kVCATopCountMax), t.top_count_);
            return true;
          })
          .Named("TopCount"),
      P::Small({kVCAPropTopPeriod, kVSmall, kStored, 0}, &T::top_period_, 0, kPeriodIndexMax)
          .Named("TopPeriod"),
      P::Bool({kVCAPropTopGMT, kVBool, kStored, 0}, &T::top_gmt_).Named("TopGMT"),
      P::Long({kVCAPropTopOffset, kVLong, kStored, 0}, &T::top_offset_, -604800, 604800)
          .Named("TopOffset"),
      P::Bool({kVCAPropNotPersist, kVBool, kStored, 0}, &T::not_persist_).Named("NotPersist"),
      P::Bool({kVCAPropSend, kVBool, kStored, 0}, &T::send_)
          .OnChange([](T& t) { t.TransferChannelChanged(); })
          .Named("Send"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodVCA::GetProperty(int32_t index, TVODRecord& rec) {
  // An index without a row in Props gives no result here and goes on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TRessRecordTable::GetProperty(index, rec);
}

bool TNodVCA::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TRessRecordTable::SetProperty(index, rec);
}

void TNodVCA::SetRecMax(int32_t value) {
  // The upper bound is raised to kVCARecMaxLeast when the cap falls below it, since std::clamp
  // needs its low bound not above its high one.
  value = std::clamp(value, kVCARecMaxLeast, std::max(RecMaxCap(), kVCARecMaxLeast));
  if (Loading()) {
    // The block that comes with it was sized for it; the check at start
    // compares the two.
    StoreLong(kVCAPropRecMax, value, rec_max_);
    return;
  }
  if (value == rec_max_) return;
  // The ring keeps its newest records, oldest first from slot 1.
  if (EnsureHeader()) {
    // The ring is opened with the old slot count, which the block still has, and is resized before
    // rec_max_ changes. The other way round, the length check would find a mismatch and drop the
    // records.
    TVCARing ring(*Buffer(), rec_max_);
    ring.Resize(value);
  }
  StoreLong(kVCAPropRecMax, value, rec_max_);
  previous_rec_max_ = rec_max_;
  // Compares the resized block with the new slot count.
  header_known_ = false;
  EnsureHeader();
}

bool TNodVCA::SetFieldsText(const TVODRecord& rec) {
  const bool loading = Loading();
  // Outside loading, a table that has a class takes its fields from that class and refuses a text.
  if (!loading && class_ != 0) return false;
  const TBuffer* text = ValueAsBLOB(rec);
  TVCAFieldTable read;
  VCAFieldsFromString(text != nullptr ? text->View() : std::string_view(), read);
  if (class_ != 0) {
    // The text gives every field options 15: the catalogue's own options
    // come back for the fields it holds.
    TVCAFieldTable catalogue;
    FieldCatalogue(class_, catalogue);
    // Options are matched by field number, up to the end of the shorter table.
    for (int n = 1; n <= std::min<int>(catalogue.Count, read.Count); ++n) {
      read.Field(n).Options = catalogue.Field(n).Options;
    }
  }
  if (loading) apply_catalogue_ = false;
  ApplyEditedTable(read);
  return true;
}

void TNodVCA::WriteFieldsText() {
  // There is no buffer to write to after kActRelease.
  if (!fields_text_) return;
  fields_text_->Clear();
  VCAFieldsToText(fields_text_.get(), table_, true);
}

// ---------------------------------------------------------------------------
// Field tables

void TNodVCA::ApplyEditedTable(const TVCAFieldTable& table) {
  // Compared before table_ is overwritten. An unchanged layout lets CheckLayout keep the records;
  // a changed one asks for a new, empty block.
  const bool unchanged = VCASameLayout(table, table_);
  table_ = table;
  WriteFieldsText();
  NotifyChildChange(kVCAPropFields);
  TBuffer* block = Buffer();
  const bool holds_records = block != nullptr && block->Count() >= kVCAHeaderSize &&
                             VCAGet32(*block, vca_block::kOffNewestSlot) != 0;
  if (Loading() && holds_records) {
    // The block loaded with the table is checked at start.
    header_known_ = false;
  } else {
    CheckLayout(!unchanged);
  }
  // While loading, the owner's pins must exist before their own records
  // (and links) are read, so they follow the table at once.
  if ((header_known_ || Loading()) && owner_ != nullptr) owner_->UpdateVCAInputs();
  // The layout sent earlier describes the old table, so it no longer counts as sent or
  // acknowledged.
  schema_sent_.clear();
  schema_acked_.clear();
}

bool TNodVCA::ApplyClass(int32_t ptclass) {
  TVCAFieldTable table;
  FieldCatalogue(ptclass, table);
  // Class 0 clears to no field: the default table then stands.
  if (table.Count < kVCAFixedFields) VCAFieldTableDefault(table);
  // A working copy of the old table is dropped, as confirming it later would bring the old fields
  // back.
  edit_.reset();
  ApplyEditedTable(table);
  return true;
}

// Replaces only the unit parts whose flag is set and keeps the others. The record layout depends
// on field kinds and not on units, so the block and its records stay; only the field text and the
// layout sent are out of date.
bool TNodVCA::SetFieldUnit(int n, uint32_t unit, bool kind, bool function, bool key,
                           bool material) {
  if (n < 1 || n > table_.Count || table_.Field(n).Unit == unit) return false;
  const VumFields given = VumDecode(int32_t(unit));
  VumFields f = VumDecode(int32_t(table_.Field(n).Unit));
  if (f.none) f = VumFields{};
  if (kind) f.kind = given.kind;
  if (function) f.function = given.function;
  if (key) f.unit = given.unit;
  if (material) f.material = given.material;
  table_.Field(n).Unit = uint32_t(VumPack(f));
  WriteFieldsText();
  schema_sent_.clear();
  schema_acked_.clear();
  return true;
}

bool TNodVCA::ImportFieldsText(std::string_view text) {
  TVCAFieldTable read;
  VCAFieldsFromString(text, read);
  // A file that is not a structure (no field line read) would empty the
  // table and, with it, every record kept.
  if (read.Count <= kVCAFixedFields) return false;
  edit_.reset();
  ApplyEditedTable(read);
  return true;
}

bool TNodVCA::OpenWorkingCopy() {
  // An open copy keeps its edits. Nothing done to the copy reaches the table or its records until
  // ConfirmWorkingCopy.
  if (edit_) return true;
  edit_ = std::make_unique<TVCAFieldsEdite>(class_, most_fields_, least_fields_, new_field_unit_,
                                            new_field_kind_, new_field_prefix_);
  edit_->Table = table_;
  edit_->ApplyCommonUnit(common_unit_mask_);
  return true;
}

void TNodVCA::DropWorkingCopy() { edit_.reset(); }

bool TNodVCA::ConfirmWorkingCopy() {
  if (!edit_) return false;
  // Copied out before the reset frees the working copy.
  const TVCAFieldTable table = edit_->Table;
  edit_.reset();
  ApplyEditedTable(table);
  return true;
}

// ---------------------------------------------------------------------------
// Recording

bool TNodVCA::StepRecording(bool run, bool no_start_record) {
  // A customer that came up after the table: the table joins it now.
  if (send_ && !registered_) TransferChannelChanged();
  uint8_t request = 0;
  // Only a change of run counts, so a start held back by the guard below is not tried again until
  // run has gone false and come back.
  if (run != last_run_) {
    last_run_ = run;
    if (run && !no_start_record) {
      if (!send_) {
        request = kVCARecStart;
      } else {
        // A sending table aligns its start records on the period grid, at
        // most one per period.
        const int32_t p = std::max(PeriodIndexToSeconds(top_period_), 60);
        const int64_t t = int64_t(UTCNow()) - top_offset_;
        // The seconds local time is ahead of UTC, or 0 when the grid follows UTC.
        const int64_t d = top_gmt_ ? 0 : int64_t(LocalNow()) - UTCNow();
        // With p = 600, a start at t + d = 1000 sets the guard to 1600: another start at 1600
        // stores nothing, one at 1601 does.
        if (t + d > start_guard_) {
          start_guard_ = Sat32(t + d + p);
          period_.Offset = top_offset_;
          PeriodStartNext(period_, UTCNow(), int32_t(d), p);
          request = kVCARecStart;
        }
      }
    }
  }
  period_.AlignUTC = top_gmt_;
  period_.Offset = top_offset_;
  // Ticked even when a start record is due, so that the period moves on; the start record then
  // takes the place of a periodic one due in the same step.
  const bool new_period = PeriodTick(top_period_, period_);
  if (new_period && !no_periodic_ && request == 0 && !no_start_record) request = kVCARecPeriodic;
  return request != 0 && StoreRecord(request, 0);
}

// Returns false with nothing stored when the time is not above the newest record's, as with two
// requests in the same second. A time of 0 stands for now.
bool TNodVCA::StoreRecord(uint8_t kind, int32_t time) {
  if (!EnsureHeader() || !callback_) return false;
  if (time == 0) time = UTCNow();
  TVCARing ring(*Buffer(), rec_max_);
  const uint32_t slot = ring.Append(time);
  if (slot == 0) return false;
  uint8_t* record = ring.RecordAddress(slot);
  // Reached only once a slot was taken, so a refused record does not use up the mark of the first
  // one.
  if (first_record_) {
    first_record_ = false;
    if (kind == kVCARecPeriodic) kind = kVCARecFirstPeriodic;
    if (kind == kVCARecStart) kind = kVCARecFirstStart;
  }
  const TVCALayout layout = VCAComputeLayout(table_);
  // Append has already written field 1, the time; this is field 2. Field 3, the quality, has to
  // wait until the other fields have reported theirs.
  VCAWriteByte(record + layout.Offsets[1], kind);
  uint8_t quality = 0;
  for (int n = kVCAFixedFields + 1; n <= table_.Count; ++n) {
    StoreFieldValue(record + layout.Offsets[size_t(n - 1)], n, time, quality);
  }
  VCAWriteByte(record + layout.Offsets[2], quality);
  // The count stops at its limit instead of running past it.
  if (top_count_ < kVCATopCountMax) StoreLong(kVCAPropTopCount, top_count_ + 1, top_count_);
  return true;
}

void TNodVCA::StoreFieldValue(uint8_t* at, int n, int32_t time, uint8_t& quality) {
  const TVCAField& field = table_.Field(n);
  // A kind without bytes shares its offset with the next field, so a write here would spoil that
  // one.
  if (KindBytes(field.Kind) == 0) return;
  if (field.Kind == kVCAKindDate && StrSameText(field.Name, kLocalTimeField)) {
    VCAWriteInt(at, UTCToLocal(time));
    return;
  }
  // The callback fills the record (the owner's pins clear it first); only
  // the type is set here, so a field it leaves reads as 0.
  TVODRecord rec;
  rec.ValueType = kVtNone;
  rec.Blob = nullptr;
  // The record keeps the highest quality its fields return: 0, 2 and 1 give 2.
  quality = std::max(quality, callback_(field, n, rec));
  switch (field.Kind) {
    case kVCAKindBoolean:
      VCAWriteBool(at, ValueAsBoolean(rec));
      break;
    case kVCAKindByte:
      // Clamped before it is narrowed, so 300 is stored as 255 and not as 44.
      VCAWriteByte(at, uint8_t(std::clamp(ValueAsLong(rec), 0, 255)));
      break;
    case kVCAKindInteger:
      VCAWriteInt(at, ValueAsLong(rec));
      break;
    case kVCAKindDouble:
      VCAWriteDouble(at, ValueAsDouble(rec));
      break;
    case kVCAKindStr31:
    case kVCAKindStr255:
      // Both text kinds are written as 32 bytes, so kVCAKindStr255 too keeps at most 31
      // characters.
      VCAWriteStr31(at, ValueAsText(rec));
      break;
    case kVCAKindDate:
    case kVCAKindVDate:
      VCAWriteInt(at, CompactTextToTime(ValueAsText(rec)));
      break;
    case kVCAKindDateTime:
      // A double is stored as it is; another value is parsed from its compact text.
      VCAWriteDouble(at, rec.ValueType == kVtDouble ? rec.DoubleValue()
                                                     : ParseCompactDateTime(ValueAsText(rec)));
      break;
    default:
      break;
  }
}

// Empties the ring, its acknowledged time included, together with the counters kept beside it. The
// fields and the slot count stay.
void TNodVCA::ClearRecords() {
  if (EnsureHeader()) Ring().Clear();
  pending_upload_time_ = 0;
  StoreLong(kVCAPropTopCount, 0, top_count_);
  period_.Start = 0;
}

// ---------------------------------------------------------------------------
// Reading

uint32_t TNodVCA::RecordsInMemory() { return EnsureHeader() ? Ring().Count() : 0; }
int32_t TNodVCA::LastRecordTime() { return EnsureHeader() ? Ring().NewestTime() : 0; }
int32_t TNodVCA::AckTime() { return EnsureHeader() ? Ring().AckTime() : 0; }
uint32_t TNodVCA::Oldest() { return EnsureHeader() ? Ring().Oldest() : 0; }
uint32_t TNodVCA::Newest() { return EnsureHeader() ? Ring().Newest() : 0; }
uint32_t TNodVCA::Newer(uint32_t slot) { return EnsureHeader() ? Ring().Newer(slot) : 0; }
uint32_t TNodVCA::Older(uint32_t slot) { return EnsureHeader() ? Ring().Older(slot) : 0; }
int32_t TNodVCA::RecordTime(uint32_t slot) { return EnsureHeader() ? Ring().RecordTime(slot) : 0; }
// On an empty ring Oldest gives slot 0, for which RecordTime gives 0.
int32_t TNodVCA::OldestTime() { return RecordTime(Oldest()); }
uint32_t TNodVCA::LastBefore(int32_t time) { return EnsureHeader() ? Ring().LastBefore(time) : 0; }

uint32_t TNodVCA::FirstAfter(int32_t time) {
  return EnsureHeader() ? Ring().FirstAfter(time) : 0;
}

// Checks that the slot lies inside the ring, not that it holds a record. The pointer goes into the
// block's buffer, so it must not be kept across a resize or a rebuild.
const uint8_t* TNodVCA::RecordAddress(uint32_t slot) {
  if (!EnsureHeader() || slot == 0 || slot > uint32_t(rec_max_)) return nullptr;
  return Ring().RecordAddress(slot);
}

const uint8_t* TNodVCA::FieldAddress(const uint8_t* record, int n) const {
  if (record == nullptr || n < 1 || n > table_.Count) return nullptr;
  return record + VCAComputeLayout(table_).Offsets[size_t(n - 1)];
}

// Dates come back as their stored seconds and texts go through TextToFloatLoose. A null address or
// another kind gives 0, which callers cannot tell from a stored 0.
double TNodVCA::FieldValue(const uint8_t* at, uint8_t kind) {
  if (at == nullptr) return 0;
  switch (kind) {
    case kVCAKindBoolean:
      return at[0] != 0 ? 1.0 : 0.0;
    case kVCAKindByte:
      return at[0];
    case kVCAKindInteger:
    case kVCAKindDate:
    case kVCAKindVDate:
      return VCAReadInt(at);
    case kVCAKindDouble:
    case kVCAKindDateTime:
      return VCAReadDouble(at);
    case kVCAKindStr31:
    case kVCAKindStr255:
      return TextToFloatLoose(VCAReadStr31(at));
    default:
      return 0;
  }
}

std::string TNodVCA::FieldText(const uint8_t* at, uint8_t kind) {
  if (at == nullptr) return {};
  switch (kind) {
    case kVCAKindBoolean:
      return at[0] != 0 ? "True" : "False";
    case kVCAKindByte:
      return IntToText(at[0]);
    case kVCAKindInteger:
      return IntToText(VCAReadInt(at));
    case kVCAKindDouble:
      return FloatToTextTrim(VCAReadDouble(at));
    case kVCAKindStr31:
    case kVCAKindStr255:
      return VCAReadStr31(at);
    case kVCAKindDate:
    case kVCAKindVDate:
      return FormatSecs(VCAReadInt(at), 2);
    case kVCAKindDateTime:
      return FormatDateTimeMs(VCAReadDouble(at));
    default:
      return {};
  }
}

// Gives the nearest record after the time with forward, before it otherwise; inclusive lets a
// record at that very time count. When there is none, the sample comes back with its default
// values.
TVCASample TNodVCA::SampleNear(int32_t time, bool inclusive, int n, bool forward) {
  TVCASample s;
  if (time <= 0 || n < 1 || n > table_.Count || !EnsureHeader()) return s;
  TVCARing ring = Ring();
  const uint32_t slot = forward ? ring.FirstAfter(time, inclusive) : ring.LastBefore(time, inclusive);
  if (slot == 0) return s;
  s.Slot = slot;
  s.Time = ring.RecordTime(slot);
  s.Value = FieldValue(FieldAddress(ring.RecordAddress(slot), n), table_.Field(n).Kind);
  return s;
}

// Goes on from the slot of an earlier sample without a new search, so a series can be read record
// by record up to the newest.
TVCASample TNodVCA::SampleNext(uint32_t slot, int n) {
  TVCASample s;
  if (n < 1 || n > table_.Count || !EnsureHeader()) return s;
  TVCARing ring = Ring();
  const uint32_t next = ring.Newer(slot);
  if (next == 0) return s;
  s.Slot = next;
  s.Time = ring.RecordTime(next);
  s.Value = FieldValue(FieldAddress(ring.RecordAddress(next), n), table_.Field(n).Kind);
  return s;
}

bool TNodVCA::FieldDelta(int32_t from, int32_t to, int n, double& delta) {
  delta = 0;
  if (!(0 < from && from < to) || n <= kVCAFixedFields || n > table_.Count || !EnsureHeader())
    return false;
  TVCARing ring = Ring();
  // Each end takes the last record at or before its time. With records at 100, 200 and 300, from
  // 150 to 250 gives the value at 200 less the value at 100; from 210 to 250 fails, because record
  // 200 is not after 210.
  const uint32_t end = ring.LastBefore(to, true);
  if (end == 0 || ring.RecordTime(end) <= from) return false;
  uint32_t start = ring.LastBefore(from, true);
  // With no record at or before the start, the difference begins at the oldest one held and covers
  // less than the span asked for.
  if (start == 0) start = ring.Oldest();
  const uint8_t kind = table_.Field(n).Kind;
  delta = FieldValue(FieldAddress(ring.RecordAddress(end), n), kind) -
          FieldValue(FieldAddress(ring.RecordAddress(start), n), kind);
  return true;
}

// ---------------------------------------------------------------------------
// Texts for the data centre

bool TNodVCA::WriteHeaderBlock(TBuffer& buffer, bool full, uint32_t station) {
  TVCAHeader header;
  header.TableId = vci_;
  header.Full = full;
  header.Station = station;
  header.ParentId = vci_parent_;
  header.Identity = StrRemoveCtrlChars(owner_ != nullptr ? owner_->GetCaption() : GetCaption());
  header.PTClass = class_;
  header.Period = uint8_t(top_period_);
  header.Fields = table_;
  if (!VCAHeaderToText(header, &buffer)) return false;
  // Kept only from a full header that was written. AppendDataBlock puts this key in its heading
  // line, so the full header has to be written before the data.
  if (full) schema_sent_ = header.SchemaKey;
  return true;
}

// Appends a heading line and then one line for each record newer than after, or from the oldest
// when after is 0. The result is the time of the last record written, which can serve as the next
// after; 0 means that no record was added.
int32_t TNodVCA::AppendDataBlock(TBuffer& buffer, int32_t after) {
  constexpr uint32_t kUploadMax = 16384;
  buffer.AppendStr("[VCAD]\t" + schema_sent_ + "\t\r");
  if (!EnsureHeader()) return 0;
  TVCARing ring = Ring();
  const TVCALayout layout = VCAComputeLayout(table_);
  int32_t last = 0;
  for (uint32_t slot = after == 0 ? ring.Oldest() : ring.FirstAfter(after); slot != 0;
       slot = ring.Newer(slot)) {
    const uint8_t* record = ring.RecordAddress(slot);
    std::string line;
    for (int n = 1; n <= table_.Count; ++n) {
      const uint8_t kind = table_.Field(n).Kind;
      // A kind without bytes has no value in the record and gets no column.
      if (KindBytes(kind) == 0) continue;
      line += VCADataValue(record + layout.Offsets[size_t(n - 1)], kind);
      line += '\t';
    }
    line += '\r';
    buffer.AppendStr(line);
    last = VCAReadInt(record);
    // Tested after a whole line, so the buffer may pass the limit by part of a record, but a call
    // with records to send adds at least one. Bytes already in the buffer count too.
    if (buffer.Count() > kUploadMax) break;
  }
  // Kept as a maximum, so sending older records again does not move it back.
  pending_upload_time_ = std::max(pending_upload_time_, last);
  return last;
}

// ---------------------------------------------------------------------------
// Input pins of the owner

void BuildVCAInputs(TNodRess& owner, const TNodVCA& vca, int32_t first_index) {
  const TVCAFieldTable& table = vca.FieldTable();
  // Moves on only for fields that get a pin, so the pins have consecutive indexes even when
  // LocalTime or a kind without a pin class lies between them.
  int32_t index = first_index;
  for (int n = kVCAFixedFields + 1; n <= table.Count; ++n) {
    const TVCAField& field = table.Field(n);
    if (field.Kind == kVCAKindDate && StrSameText(field.Name, kLocalTimeField)) continue;
    const TNodClass* cls = nullptr;
    switch (KindValueType(field.Kind)) {
      case kVtBoolean:
        cls = &TNodPropIOInBoolean::StaticClass();
        break;
      case kVtLong:
        cls = &TNodPropIOInInteger::StaticClass();
        break;
      case kVtDouble:
        cls = &TNodPropIOInAnalog::StaticClass();
        break;
      case kVtString:
        cls = &TNodPropIOInString::StaticClass();
        break;
      default:
        continue;
    }
    // The underscore marks the pins made here; the clean-up below goes by it. The name is cut to
    // kVODNameMax before the comparison, or a long one would differ from its pin each time.
    const std::string name = ("_" + field.Name).substr(0, kVODNameMax);
    TNod* pin = owner.PropertyNode(index);
    // A pin that already has the right class and name is left alone, so calling this again for the
    // same fields declares nothing.
    if (pin == nullptr || !pin->IsA(*cls) || pin->GetName().View() != name) {
      NodDeclarePinNamed(&owner, index, *cls, name, true, true, int16_t(index));
    }
    ++index;
  }
  // Pins past the fields are freed.
  for (TNod* c = owner.FirstChild(); c != nullptr;) {
    // Read first, as c can no longer be asked once it is deleted.
    TNod* next = c->NextSibling();
    // The index is now one past the last pin in use. Children that are not input pins or lack the
    // underscore are left, whatever their index.
    if (c->PropertyIndex() >= index && c->IsA(TNodPropIOIn::StaticClass()) &&
        !c->GetName().Empty() && c->GetName().View()[0] == '_') {
      owner.DeleteChild(c);
    }
    c = next;
  }
}

void TNodVCA::BuildOwnerInputs(TNodRess& owner, int32_t first_index) {
  BuildVCAInputs(owner, *this, first_index);
}

std::string TNodVCA::SeriesFieldLabel(int n) const { return VCAFieldLabel(table_, n); }

std::string TNodVCA::SeriesFieldUnit(int n) const {
  if (n < 1 || n > table_.Count) return {};
  return VCAFieldUnitText(table_, n, false);
}
