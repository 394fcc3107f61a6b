/*
 * Holds one value per node and converts between it and value records. Each concrete class differs
 * only in its descriptor, whose value type steers the shared GetValue and SetValue to a text, a
 * block or eight raw bytes. Registration then ties the classes to the ids 33 to 40.
 */
#include "tree/core/plain_value.h"

#include <cstring>

#include "kernel/lib/buffer.h"
#include "tree/core/class_registry.h"

BRIXY_NOD_CLASS_DEFINE(TNodPlainValue, TNodMajor)
BRIXY_NOD_CLASS_DEFINE(TNodPlainBoolean, TNodPlainValue)
BRIXY_NOD_CLASS_DEFINE(TNodPlainSmall, TNodPlainValue)
BRIXY_NOD_CLASS_DEFINE(TNodPlainShort, TNodPlainValue)
BRIXY_NOD_CLASS_DEFINE(TNodPlainLong, TNodPlainValue)
BRIXY_NOD_CLASS_DEFINE(TNodPlainSingle, TNodPlainValue)
BRIXY_NOD_CLASS_DEFINE(TNodPlainDouble, TNodPlainValue)
BRIXY_NOD_CLASS_DEFINE(TNodPlainString, TNodPlainValue)
BRIXY_NOD_CLASS_DEFINE(TNodPlainBLOB, TNodPlainValue)

namespace {

// The variables' icons: Boolean, numbers, texts, blocks.
constexpr uint32_t kIconBoolean = 98;
constexpr uint32_t kIconNumber = 203;
constexpr uint32_t kIconText = 307;
constexpr uint32_t kIconBlock = 407;

}  // namespace

// The value type given here is what ValueType() reads back, so it decides which branch of GetValue
// and SetValue the class uses. The number 33 is also the id in RegisterPlainValueClasses; keep the
// two in step.
void TNodPlainBoolean::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 33, kIconBoolean, 0);
}
void TNodPlainSmall::Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtSmall, 34, kIconNumber, 0); }
void TNodPlainShort::Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtShort, 35, kIconNumber, 0); }
void TNodPlainLong::Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtLong, 36, kIconNumber, 0); }
void TNodPlainSingle::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtSingle, 37, kIconNumber, 0);
}
void TNodPlainDouble::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtDouble, 38, kIconNumber, 0);
}
void TNodPlainString::Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtString, 39, kIconText, 0); }
void TNodPlainBLOB::Describe(TNodDescriptor& d) { NodDescribeEx(d, kVtBLOB, 40, kIconBlock, 0); }

bool TNodPlainValue::GetValue(TVODRecord& rec) {
  const uint8_t type = ValueType();
  switch (type) {
    case kVtString:
      MakeValueString(rec, text_);
      return true;
    case kVtBLOB:
      // The pointer is null until a block with data has been set, and again after an empty one.
      MakeValueBLOB(rec, blob_.get());
      return true;
    case kVtNone:
      return false;
    default:
      InitValueRecord(rec, type);
      // Copies all eight bytes whatever the type. A carrier never written to holds zero bits,
      // which read as false or 0.
      std::memcpy(rec.Value, &bits_, sizeof bits_);
      return true;
  }
}

bool TNodPlainValue::SetValue(const TVODRecord& rec) {
  const uint8_t type = ValueType();
  bool changed = false;
  if (type == kVtString) {
    std::string text = ValueAsText(rec);
    changed = text != text_;
    if (changed) text_ = std::move(text);
  } else if (type == kVtBLOB) {
    TBuffer* source = ValueAsBLOB(rec);
    // A missing block and an empty one both clear the value. That is a change only if there was
    // data before.
    if (source == nullptr || source->Count() == 0) {
      changed = blob_ && blob_->Count() != 0;
      blob_.reset();
    } else if (!blob_ || !blob_->SameData(source)) {
      // blob_ is the sole owner of its buffer, so it takes a copy and not the record's pointer.
      // The copy is made before the old block is replaced; if it fails, the old value stays and
      // nothing is announced.
      std::unique_ptr<TBuffer> copy = TBuffer::NewFromBytes(nullptr, source->Data(), source->Count());
      if (!copy) return false;
      blob_ = std::move(copy);
      changed = true;
    }
  } else {
    // The input is first converted to the carrier's own type and rebuilt as a record, so bits_ has
    // the layout GetValue hands out.
    TVODRecord value;
    switch (type) {
      case kVtBoolean: MakeValueBoolean(value, ValueAsBoolean(rec)); break;
      case kVtSmall: MakeValueSmall(value, ValueAsSmall(rec)); break;
      case kVtShort: MakeValueShort(value, ValueAsShort(rec)); break;
      case kVtLong: MakeValueLong(value, ValueAsLong(rec)); break;
      case kVtSingle: MakeValueSingle(value, ValueAsSingle(rec)); break;
      case kVtDouble: MakeValueDouble(value, ValueAsDouble(rec)); break;
      default: return false;
    }
    uint64_t bits = 0;
    std::memcpy(&bits, value.Value, sizeof bits);
    // Compares bits, not numbers: for a Double, -0.0 written over 0.0 counts as a change, while
    // the identical NaN written again does not.
    changed = bits != bits_;
    bits_ = bits;
  }
  // Comes after the store, so whoever is told reads the new value. Its answer is dropped: the
  // write succeeds even when the value is unchanged or the node is not running.
  if (changed) NotifyChange();
  return true;
}

void RegisterPlainValueClasses() {
  RegisterNodClassAs(33, TNodPlainBoolean::StaticClass(), true);
  RegisterNodClassAs(34, TNodPlainSmall::StaticClass(), true);
  RegisterNodClassAs(35, TNodPlainShort::StaticClass(), true);
  RegisterNodClassAs(36, TNodPlainLong::StaticClass(), true);
  RegisterNodClassAs(37, TNodPlainSingle::StaticClass(), true);
  RegisterNodClassAs(38, TNodPlainDouble::StaticClass(), true);
  RegisterNodClassAs(39, TNodPlainString::StaticClass(), true);
  RegisterNodClassAs(40, TNodPlainBLOB::StaticClass(), true);
}
