/*
 * Defines the typed property classes, gives them their descriptors and registers them, and
 * implements the writes that need more than a plain conversion. Such a write arrives as a
 * TVODRecord, is converted, forced into the range of its class and compared with value_; a
 * different value is stored before NotifyChange runs, so listeners read the new one.
 * TNodPropProcedure departs from this path: it compares nothing and is back at false when the
 * write returns.
 */
#include "tree/values/typed_props.h"

#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/values/value_ids.h"
#include "tree/values/value_store.h"

// The second name is the parent in the class tree, which InheritsFrom follows. It need not be the
// direct C++ base: TNodPropBoolean derives from a TNodStoredValue template but stands directly
// below TNodPropVirtualBoolean.
BRIXY_NOD_CLASS_DEFINE(TNodPropVirtualBoolean, TNodPropVirtual)
BRIXY_NOD_CLASS_DEFINE(TNodPropVirtualSmall, TNodPropVirtual)
BRIXY_NOD_CLASS_DEFINE(TNodPropVirtualShort, TNodPropVirtual)
BRIXY_NOD_CLASS_DEFINE(TNodPropVirtualLong, TNodPropVirtual)
BRIXY_NOD_CLASS_DEFINE(TNodPropVirtualSingle, TNodPropVirtual)
BRIXY_NOD_CLASS_DEFINE(TNodPropVirtualDouble, TNodPropVirtual)
BRIXY_NOD_CLASS_DEFINE(TNodPropVirtualString, TNodPropVirtual)
BRIXY_NOD_CLASS_DEFINE(TNodPropVirtualBLOB, TNodPropVirtual)
BRIXY_NOD_CLASS_DEFINE(TNodPropVirtualPath, TNodPropVirtualString)
BRIXY_NOD_CLASS_DEFINE(TNodPropVirtualDataGrid, TNodPropVirtualBLOB)
BRIXY_NOD_CLASS_DEFINE(TNodPropBoolean, TNodPropVirtualBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodPropSmall, TNodPropVirtualSmall)
BRIXY_NOD_CLASS_DEFINE(TNodPropShort, TNodPropVirtualShort)
BRIXY_NOD_CLASS_DEFINE(TNodPropLong, TNodPropVirtualLong)
BRIXY_NOD_CLASS_DEFINE(TNodPropSingle, TNodPropVirtualSingle)
BRIXY_NOD_CLASS_DEFINE(TNodPropDouble, TNodPropVirtualDouble)
BRIXY_NOD_CLASS_DEFINE(TNodPropString, TNodPropVirtualString)
BRIXY_NOD_CLASS_DEFINE(TNodPropStr15, TNodPropVirtualString)
BRIXY_NOD_CLASS_DEFINE(TNodPropStr31, TNodPropVirtualString)
BRIXY_NOD_CLASS_DEFINE(TNodPropStr63, TNodPropVirtualString)
BRIXY_NOD_CLASS_DEFINE(TNodPropStr127, TNodPropVirtualString)
BRIXY_NOD_CLASS_DEFINE(TNodPropBLOB, TNodPropVirtualBLOB)
BRIXY_NOD_CLASS_DEFINE(TNodPropSet, TNodPropLong)
BRIXY_NOD_CLASS_DEFINE(TNodPropID, TNodPropLong)
BRIXY_NOD_CLASS_DEFINE(TNodPropDelay, TNodPropLong)
BRIXY_NOD_CLASS_DEFINE(TNodPropProcedure, TNodPropBoolean)
BRIXY_NOD_CLASS_DEFINE(TNodPropVIL, TNodPropShort)
BRIXY_NOD_CLASS_DEFINE(TNodPropIntegerCount, TNodPropSmall)
BRIXY_NOD_CLASS_DEFINE(TNodPropDecimalCount, TNodPropSmall)

// ---------------------------------------------------------------------------
// Descriptors

void TNodPropVirtualBoolean::Describe(TNodDescriptor& d) {
  // After d come the value type, the persistent class id, the icon and the label text (0 for
  // none). The id is how NodClassByID finds the class again, so it must keep its number and not be
  // used by another registered class.
  NodDescribeEx(d, kVtBoolean, 184, kIconValueBoolean, 0);
}
void TNodPropVirtualSmall::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtSmall, 185, kIconValueNumber, 0);
}
void TNodPropVirtualShort::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtShort, 186, kIconValueNumber, 0);
}
void TNodPropVirtualLong::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtLong, 187, kIconValueNumber, 0);
}
void TNodPropVirtualSingle::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtSingle, 188, kIconValueNumber, 0);
}
void TNodPropVirtualDouble::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtDouble, 189, kIconValueNumber, 0);
}
void TNodPropVirtualString::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 190, kIconValueText, 0);
}
void TNodPropVirtualBLOB::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBLOB, 191, kIconValueBlock, 0);
}
void TNodPropVirtualPath::Describe(TNodDescriptor& d) {
  // The short form passes no icon and no label.
  NodDescribe(d, kVtString, 26);
}
void TNodPropVirtualDataGrid::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtBLOB, 30);
}

void TNodPropBoolean::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 17, kIconValueBoolean, 0);
}
void TNodPropSmall::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtSmall, 18, kIconValueNumber, 0);
}
void TNodPropShort::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtShort, 19, kIconValueNumber, 0);
}
void TNodPropLong::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtLong, 20, kIconValueNumber, 0);
}
void TNodPropSingle::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtSingle, 21, kIconValueNumber, 0);
}
void TNodPropDouble::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtDouble, 22, kIconValueNumber, 0);
}
void TNodPropString::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 23, kIconValueText, 0);
}
void TNodPropStr15::Describe(TNodDescriptor& d) {
  // The shorter text classes have the same type and icon as TNodPropString. Only the id tells them
  // apart here; the length itself comes from MaxLength.
  NodDescribeEx(d, kVtString, 177, kIconValueText, 0);
}
void TNodPropStr31::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 178, kIconValueText, 0);
}
void TNodPropStr63::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 179, kIconValueText, 0);
}
void TNodPropStr127::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, 180, kIconValueText, 0);
}
void TNodPropBLOB::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBLOB, 24, kIconValueBlock, 0);
}
void TNodPropSet::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtLong, 176);
}
void TNodPropID::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtLong, 4);
}
void TNodPropDelay::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtLong, 28);
}
void TNodPropProcedure::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 25, kIconProcedure, 0);
}
void TNodPropIntegerCount::Describe(TNodDescriptor& d) {
  // The described type is Long although value_ is an int8_t and a read gives a kVtSmall record, so
  // a reader must take the type from the record it gets.
  NodDescribeEx(d, kVtLong, 93, kIconValueNumber, kTextIntegerCount);
}
void TNodPropDecimalCount::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtLong, 94, kIconValueNumber, kTextDecimalCount);
}

// ---------------------------------------------------------------------------
// Stored values

bool TNodPropSmall::Store(int8_t value) {
  // An equal value ends here without a notice: storing 5 twice announces once. Below, the field is
  // set before NotifyChange because listeners may read the property during the call.
  if (value == value_) return false;
  value_ = value;
  NotifyChange();
  return true;
}

// ---------------------------------------------------------------------------
// Special kinds

bool TNodPropSet::SetValue(const TVODRecord& rec) {
  // The inner max turns a negative bound into 0, so the result is never below 0. With a bound of
  // 20, 25 becomes 20 and -1 becomes 0. With the initial bound of 0 every write gives 0, so the
  // bound must be set before the value. SetUpperBound leaves a stored value alone; it is clamped
  // at the next write.
  const int32_t v = std::max(0, std::min(ValueAsLong(rec), std::max(0, upper_bound_)));
  if (v != value_) {
    value_ = v;
    NotifyChange();
  }
  return true;
}

// Ignored writes return true as well, so the result does not tell whether the command ran.
bool TNodPropProcedure::SetValue(const TVODRecord& rec) {
  // Only a running property fires, so loading a file never runs a command.
  if (State() != kNodRunning || !ValueAsBoolean(rec)) return true;
  // The value is true only during the announcement, and the reset to false sends no second notice.
  // Nothing is compared, so each accepted write fires again.
  value_ = true;
  NotifyChange();
  value_ = false;
  return true;
}

namespace {

constexpr std::string_view kVILPrefix = "/VIL";
constexpr size_t kVILTextMax = 15;

// Only the text is folded to capitals, and only for ASCII letters, so the prefix must be given in
// capitals. The length check keeps text[i] within the text.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool TNodPropVIL::GetValue(TVODRecord& rec) {
  // The empty text pairs with SetValue, which turns an empty text back into 0, so 0 survives a
  // round trip.
  if (value_ == 0) {
    MakeValueString(rec, "");
    return true;
  }
  std::string text(kVILPrefix);
  text += IntToTextPadded(value_, 4);
  // Numbers written through SetValue stay at 9999 or below and give 8 characters, well under this
  // limit.
  if (text.size() > kVILTextMax) text.resize(kVILTextMax);
  MakeValueString(rec, text);
  return true;
}

bool TNodPropVIL::SetValue(const TVODRecord& rec) {
  const std::string text = ValueAsText(rec);
  int32_t number = 0;
  if (!text.empty()) {
    std::string_view digits = text;
    // After the prefix at most four characters count, so "/VIL12345" gives 1234. A text without
    // the prefix is read whole and meets only the clamp: "12000" gives 9999.
    if (StartsWithNoCase(digits, kVILPrefix)) digits = digits.substr(kVILPrefix.size(), 4);
    number = std::clamp(TextToIntLoose(digits), 0, 9999);
  }
  if (number != value_) {
    // The clamp to 0..9999 makes the narrowing to int16_t lossless.
    value_ = int16_t(number);
    NotifyChange();
  }
  return true;
}

bool TNodPropIntegerCount::SetValue(const TVODRecord& rec) {
  Store(int8_t(std::clamp<int>(ValueAsSmall(rec), 0, 14)));
  return true;
}

void TNodPropDecimalCount::Action(int action) {
  // The base handles the action first, so the defaults below have the last word on creation. They
  // are assigned directly and send no change notice.
  TNodPropSmall::Action(action);
  if (action == kActCreate) {
    value_ = 1;
    maximum_ = 8;
    no_unset_ = 0;
  }
}

bool TNodPropDecimalCount::SetValue(const TVODRecord& rec) {
  int8_t v = ValueAsSmall(rec);
  // Older files wrote "not set" as 0.
  const TNodRoot* root = Root();
  // A 0 is translated only while an older file is loading; at other times it is a real count of no
  // decimals. A property without a root skips the translation.
  if (v == 0 && root != nullptr && root->Loading() &&
      root->FileVersion() < kDecimalCountZeroIsUnsetBefore) {
    v = kDecimalCountUnset;
  }
  // Values out of range become "not set" instead of being clamped: -1 and 12 both give 9. The
  // limit is the fixed 8, not maximum_.
  if (v < 0 || v > 8) v = kDecimalCountUnset;
  Store(v);
  return true;
}

// ---------------------------------------------------------------------------
// Registration

void RegisterTypedPropertyClasses() {
  // TNodPropVIL is left out on purpose of its id: it reports 19, which must keep leading to
  // TNodPropShort. A new class with its own id needs an entry here before NodClassByID can find
  // it.
  const TNodClass* classes[] = {
      &TNodPropVirtualBoolean::StaticClass(),
      &TNodPropVirtualSmall::StaticClass(),
      &TNodPropVirtualShort::StaticClass(),
      &TNodPropVirtualLong::StaticClass(),
      &TNodPropVirtualSingle::StaticClass(),
      &TNodPropVirtualDouble::StaticClass(),
      &TNodPropVirtualString::StaticClass(),
      &TNodPropVirtualBLOB::StaticClass(),
      &TNodPropVirtualPath::StaticClass(),
      &TNodPropVirtualDataGrid::StaticClass(),
      &TNodPropBoolean::StaticClass(),
      &TNodPropSmall::StaticClass(),
      &TNodPropShort::StaticClass(),
      &TNodPropLong::StaticClass(),
      &TNodPropSingle::StaticClass(),
      &TNodPropDouble::StaticClass(),
      &TNodPropString::StaticClass(),
      &TNodPropStr15::StaticClass(),
      &TNodPropStr31::StaticClass(),
      &TNodPropStr63::StaticClass(),
      &TNodPropStr127::StaticClass(),
      &TNodPropBLOB::StaticClass(),
      &TNodPropSet::StaticClass(),
      &TNodPropID::StaticClass(),
      &TNodPropDelay::StaticClass(),
      &TNodPropProcedure::StaticClass(),
      &TNodPropIntegerCount::StaticClass(),
      &TNodPropDecimalCount::StaticClass(),
  };
  for (const TNodClass* cls : classes) RegisterNodClass(*cls);
}
