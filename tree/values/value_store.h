// Storing helpers shared by the stored properties and the variables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/lib/buffer.h"
#include "tree/core/node.h"

// The BLOB rule of stored values: an absent or empty source empties the
// buffer and always announces the change; an equal content changes nothing;
// otherwise the content is copied into the buffer, whose block is fitted to
// it, and the change announced. Nothing without a buffer. The node announces
// itself.
void StoreBlobValue(TNod* self, std::unique_ptr<TBuffer>& field, const TVODRecord& rec);

// The stored values that a property class and a variable class keep alike,
// on top of their own base (TNodPropVirtualString or TNodVar, ...). These
// templates only share code: each registered class below one names Base as
// its parent in the class tree.

// A value of type T: Make writes it into a record (MakeValueLong, ...);
// Assign (&TNod::AssignLong, ...) takes a written one without announcing
// another node.
template <class Base, class T, auto Make, auto Assign>
class TNodStoredValue : public Base {
 public:
  bool GetValue(TVODRecord& rec) override {
    Make(rec, value_);
    return true;
  }
  bool SetValue(const TVODRecord& rec) override {
    (this->*Assign)(nullptr, rec, value_);
    return true;
  }
  T Value() const { return value_; }

 protected:
  TNodStoredValue() = default;
  T value_{};
};

// A text cut to MaxLength characters before the comparison.
template <class Base>
class TNodStoredText : public Base {
 public:
  bool GetValue(TVODRecord& rec) override {
    MakeValueString(rec, value_);
    return true;
  }
  bool SetValue(const TVODRecord& rec) override {
    this->AssignStringTrunc(nullptr, rec, value_, MaxLength());
    return true;
  }
  const std::string& Value() const { return value_; }
  virtual size_t MaxLength() const = 0;

 protected:
  TNodStoredText() = default;
  std::string value_;
};

// A block of bytes. The buffer exists from the create action to the release
// action; a read gives a record that refers to it (no copy); a write follows
// the BLOB rule (StoreBlobValue).
template <class Base>
class TNodStoredBLOB : public Base {
 public:
  void Action(int action) override {
    Base::Action(action);
    if (action == kActCreate) value_ = std::make_unique<TBuffer>();
    if (action == kActRelease) value_.reset();
  }
  bool GetValue(TVODRecord& rec) override {
    MakeValueBLOB(rec, value_.get());
    return true;
  }
  bool SetValue(const TVODRecord& rec) override {
    StoreBlobValue(this, value_, rec);
    return true;
  }
  uint32_t ValueSize() override { return value_ ? value_->Count() : 0; }
  TBuffer* Buffer() const { return value_.get(); }

 protected:
  TNodStoredBLOB() = default;
  std::unique_ptr<TBuffer> value_;
};
