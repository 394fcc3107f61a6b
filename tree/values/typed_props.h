// Typed properties: the numbered property children that hold a node's
// settings and exposed values.
//
// For each value type there is a virtual class, whose value the parent serves
// from its own fields (TNod::GetProperty / SetProperty with the property's
// index), and below it a stored class that keeps the value itself. A stored
// property converts a written record to its type, stores it only when it
// differs and then announces the change (TNod::NotifyChange), so the parent
// hears of it in its TNod::Changed. A write reports success whether or not
// the value changed.
//
// Each class describes itself with its persistent class id; a class below a
// stored class that has no descriptor of its own (TNodPropVIL) reports the
// stored class's id. Owners declare these classes in their create action
// with TNod::DeclareProperty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tree/core/node.h"
#include "tree/values/value_store.h"

class TBuffer;

// ---- Page editors ----------------------------------------------------------

// The editors of typed properties on web pages belong to the web layer: it
// installs one writer (its editors by class) that TNod::HtmlEditValue of
// every typed property calls. Without a writer, or when it has no editor
// for the class (false), the page toolkit's generic editor is used.
using TNodValueEditorHook = bool (*)(TNod& node, THTMLBuffer& page, bool editable);
inline TNodValueEditorHook& ValueEditorHook() {
  static TNodValueEditorHook hook = nullptr;
  return hook;
}

// ---- Virtual classes: one per value type -------------------------------

#define BRIXY_PROP_VIRTUAL_CLASS(Name, Base)                        \
  class Name : public Base {                                        \
    BRIXY_NOD_CLASS(Name)                                           \
                                                                    \
   public:                                                          \
    static void Describe(TNodDescriptor& d);                        \
    bool HtmlEditValue(THTMLBuffer& page, bool editable) override { \
      TNodValueEditorHook hook = ValueEditorHook();                 \
      return hook != nullptr && hook(*this, page, editable);        \
    }                                                               \
                                                                    \
   protected:                                                       \
    Name() = default;                                               \
  };

BRIXY_PROP_VIRTUAL_CLASS(TNodPropVirtualBoolean, TNodPropVirtual)
BRIXY_PROP_VIRTUAL_CLASS(TNodPropVirtualSmall, TNodPropVirtual)
BRIXY_PROP_VIRTUAL_CLASS(TNodPropVirtualShort, TNodPropVirtual)
BRIXY_PROP_VIRTUAL_CLASS(TNodPropVirtualLong, TNodPropVirtual)
BRIXY_PROP_VIRTUAL_CLASS(TNodPropVirtualSingle, TNodPropVirtual)
BRIXY_PROP_VIRTUAL_CLASS(TNodPropVirtualDouble, TNodPropVirtual)
BRIXY_PROP_VIRTUAL_CLASS(TNodPropVirtualString, TNodPropVirtual)
BRIXY_PROP_VIRTUAL_CLASS(TNodPropVirtualBLOB, TNodPropVirtual)
// A node path served by the parent (for example a set's "Add").
BRIXY_PROP_VIRTUAL_CLASS(TNodPropVirtualPath, TNodPropVirtualString)
// A grid text served by the parent (a network's "Report").
BRIXY_PROP_VIRTUAL_CLASS(TNodPropVirtualDataGrid, TNodPropVirtualBLOB)

// The virtual property classes as property-table rows name them
// (tree/core/prop_table.h); a class's table says `using namespace
// virtual_prop_classes;`.
namespace virtual_prop_classes {
inline constexpr auto kVBool = &TNodPropVirtualBoolean::StaticClass;
inline constexpr auto kVSmall = &TNodPropVirtualSmall::StaticClass;
inline constexpr auto kVShort = &TNodPropVirtualShort::StaticClass;
inline constexpr auto kVLong = &TNodPropVirtualLong::StaticClass;
inline constexpr auto kVDouble = &TNodPropVirtualDouble::StaticClass;
inline constexpr auto kVString = &TNodPropVirtualString::StaticClass;
inline constexpr auto kVBLOB = &TNodPropVirtualBLOB::StaticClass;
inline constexpr auto kVPath = &TNodPropVirtualPath::StaticClass;
}  // namespace virtual_prop_classes

#undef BRIXY_PROP_VIRTUAL_CLASS

// ---- Stored classes ------------------------------------------------------

// Each stored class keeps its value (TNodStoredValue) below the virtual
// class of its type.
#define BRIXY_PROP_STORED_CLASS(Name, Kind, Type)                                   \
  class Name : public TNodStoredValue<TNodPropVirtual##Kind, Type, MakeValue##Kind, \
                                      &TNod::Assign##Kind> {                        \
    BRIXY_NOD_CLASS(Name)                                                           \
                                                                                    \
   public:                                                                          \
    static void Describe(TNodDescriptor& d);                                        \
                                                                                    \
   protected:                                                                       \
    Name() = default;                                                               \
  };

BRIXY_PROP_STORED_CLASS(TNodPropBoolean, Boolean, bool)

class TNodPropSmall
    : public TNodStoredValue<TNodPropVirtualSmall, int8_t, MakeValueSmall, &TNod::AssignSmall> {
  BRIXY_NOD_CLASS(TNodPropSmall)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodPropSmall() = default;
  // Stores when different and announces; true when it changed.
  bool Store(int8_t value);
};

BRIXY_PROP_STORED_CLASS(TNodPropShort, Short, int16_t)
BRIXY_PROP_STORED_CLASS(TNodPropLong, Long, int32_t)
BRIXY_PROP_STORED_CLASS(TNodPropSingle, Single, float)
BRIXY_PROP_STORED_CLASS(TNodPropDouble, Double, double)

#undef BRIXY_PROP_STORED_CLASS

// The five stored text classes differ only in their length: 255, 15, 31, 63
// and 127 characters. A written text is cut to it before the comparison.
// TNodPropStoredText only shares their code: in the class tree the five
// stand directly below TNodPropVirtualString.
using TNodPropStoredText = TNodStoredText<TNodPropVirtualString>;

#define BRIXY_PROP_TEXT_CLASS(Name, Length)              \
  class Name : public TNodPropStoredText {               \
    BRIXY_NOD_CLASS(Name)                                \
                                                         \
   public:                                               \
    static void Describe(TNodDescriptor& d);             \
    size_t MaxLength() const override { return Length; } \
                                                         \
   protected:                                            \
    Name() = default;                                    \
  };

BRIXY_PROP_TEXT_CLASS(TNodPropString, 255)
BRIXY_PROP_TEXT_CLASS(TNodPropStr15, 15)
BRIXY_PROP_TEXT_CLASS(TNodPropStr31, 31)
BRIXY_PROP_TEXT_CLASS(TNodPropStr63, 63)
BRIXY_PROP_TEXT_CLASS(TNodPropStr127, 127)

#undef BRIXY_PROP_TEXT_CLASS

// A stored block of bytes (TNodStoredBLOB).
class TNodPropBLOB : public TNodStoredBLOB<TNodPropVirtualBLOB> {
  BRIXY_NOD_CLASS(TNodPropBLOB)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodPropBLOB() = default;
};

// ---- Special kinds -------------------------------------------------------

// A set member: the value clamped to 0..upper bound (0 until the using class
// sets the bound).
class TNodPropSet : public TNodPropLong {
  BRIXY_NOD_CLASS(TNodPropSet)

 public:
  static void Describe(TNodDescriptor& d);
  bool SetValue(const TVODRecord& rec) override;
  int32_t UpperBound() const { return upper_bound_; }
  void SetUpperBound(int32_t bound) { upper_bound_ = bound; }

 protected:
  TNodPropSet() = default;

 private:
  int32_t upper_bound_ = 0;
};

// Identifier and delay: stored 32-bit values under their own class ids.
class TNodPropID : public TNodPropLong {
  BRIXY_NOD_CLASS(TNodPropID)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodPropID() = default;
};

class TNodPropDelay : public TNodPropLong {
  BRIXY_NOD_CLASS(TNodPropDelay)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodPropDelay() = default;
};

// A push button: a write of true while running announces the value true once
// and leaves it false again; every other write does nothing.
class TNodPropProcedure : public TNodPropBoolean {
  BRIXY_NOD_CLASS(TNodPropProcedure)

 public:
  static void Describe(TNodDescriptor& d);
  bool SetValue(const TVODRecord& rec) override;

 protected:
  TNodPropProcedure() = default;
};

// A picture number 0..9999, read and written as "/VIL" and four digits
// (empty for 0). Reports the class id of TNodPropShort.
class TNodPropVIL : public TNodPropShort {
  BRIXY_NOD_CLASS(TNodPropVIL)

 public:
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;

 protected:
  TNodPropVIL() = default;
};

// Number of integers shown: 0..14 (0 is shown as "---"). Described as Long,
// read as Small.
class TNodPropIntegerCount : public TNodPropSmall {
  BRIXY_NOD_CLASS(TNodPropIntegerCount)

 public:
  static void Describe(TNodDescriptor& d);
  bool SetValue(const TVODRecord& rec) override;

 protected:
  TNodPropIntegerCount() = default;
};

// Number of decimals shown: 0..8, or 9 for "not set" (shown "---").
// Described as Long, read as Small.
inline constexpr int8_t kDecimalCountUnset = 9;
// Files older than this version stored "not set" as 0.
inline constexpr int32_t kDecimalCountZeroIsUnsetBefore = 0x03060000;

class TNodPropDecimalCount : public TNodPropSmall {
  BRIXY_NOD_CLASS(TNodPropDecimalCount)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool SetValue(const TVODRecord& rec) override;
  // When set, the editor offers no "not set" choice.
  bool NoUnset() const { return no_unset_ != 0; }
  void SetNoUnset(bool on) { no_unset_ = on ? 1 : 0; }
  // The highest count offered (8 by default).
  uint8_t Maximum() const { return maximum_; }
  void SetMaximum(uint8_t max) { maximum_ = max; }

 protected:
  TNodPropDecimalCount() = default;

 private:
  uint8_t no_unset_ = 0;
  uint8_t maximum_ = 8;
};

// ---- Registration --------------------------------------------------------

// Enters the typed property classes under their class ids.
void RegisterTypedPropertyClasses();
