// Minimal value carriers: a named node holding one readable, settable value
// of a fixed type. They stand under the variable ids 33..40 until the
// variables of tree/values are registered there (see class_registry.h), so
// that records of unknown classes keep their values and survive a save.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tree/core/node.h"

class TBuffer;

// The carrier's value type is its class's (Descriptor().ValueType).
class TNodPlainValue : public TNodMajor {
  BRIXY_NOD_CLASS(TNodPlainValue)

 public:
  uint8_t ValueType() const { return Class().Descriptor().ValueType; }
  bool GetValue(TVODRecord& rec) override;
  // Converts the record to the carrier's type; announces a change.
  bool SetValue(const TVODRecord& rec) override;

 protected:
  TNodPlainValue() = default;

 private:
  uint64_t bits_ = 0;  // Boolean .. Double, in the record's value layout
  std::string text_;
  std::unique_ptr<TBuffer> blob_;
};

#define BRIXY_PLAIN_VALUE_CLASS(Name)               \
  class Name final : public TNodPlainValue {        \
    BRIXY_NOD_CLASS(Name)                           \
                                                    \
   public:                                          \
    static void Describe(TNodDescriptor& d);        \
                                                    \
   protected:                                       \
    Name() = default;                               \
  };

BRIXY_PLAIN_VALUE_CLASS(TNodPlainBoolean)
BRIXY_PLAIN_VALUE_CLASS(TNodPlainSmall)
BRIXY_PLAIN_VALUE_CLASS(TNodPlainShort)
BRIXY_PLAIN_VALUE_CLASS(TNodPlainLong)
BRIXY_PLAIN_VALUE_CLASS(TNodPlainSingle)
BRIXY_PLAIN_VALUE_CLASS(TNodPlainDouble)
BRIXY_PLAIN_VALUE_CLASS(TNodPlainString)
BRIXY_PLAIN_VALUE_CLASS(TNodPlainBLOB)

#undef BRIXY_PLAIN_VALUE_CLASS

// Enters the eight carriers, provisional, under ids 33..40.
void RegisterPlainValueClasses();
