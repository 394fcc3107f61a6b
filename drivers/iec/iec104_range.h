// TNodRessIEC104AddRange (396): a block of consecutive information object
// addresses of one kind under an IEC 60870-5-104 site. Monitor kinds (1..6)
// take their values from input pins InLink01..32 and record their changes
// in a FIFO with the local time of the change; control kinds (7..10) put the
// commands a master sends onto output pins Output01..32.
//
// The FIFO holds ChgCountMax records of (object offset, element, time): the
// counters recorded, sent and confirmed (32-bit, wrapping) say which records
// went out and which the master acknowledged; record n sits at n mod
// ChgCountMax. A full FIFO overwrites its oldest unsent records and turns
// the witness on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodPropIO;

// What a kind carries.
struct TIec104KindInfo {
  uint8_t ElementSize;
  uint8_t PinsPerObject;
  uint8_t MaxObjects;
  uint8_t Types[3];  // without time, short time, long time
  bool Monitor;      // inputs (1..6) or outputs (7..10)
  uint8_t PinKind;   // 0 Boolean, 1 integer, 2 analog
};
// Kinds 1..10 (anything else reads as kind 1).
const TIec104KindInfo& Iec104KindInfo(int kind);
inline constexpr int kIec104PinsMax = 32;
// Seconds of period index 1..21 (0 otherwise).
int32_t Iec104PeriodSecs(int index);

// One change taken from the FIFO.
struct TIec104Change {
  uint8_t Offset = 0;
  std::string Element;
  int32_t Time = 0;  // local station seconds
};

class TNodRessIEC104AddRange : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessIEC104AddRange)

 public:
  // Boolean, class id 396.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  std::string ValueText() override;

  // ---- Page (iec104_pages.cpp) ----------------------------------------------
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  uint8_t Kind() const { return uint8_t(kind_); }
  uint8_t TimeMode() const { return uint8_t(date_); }
  uint32_t FirstIoa() const { return uint32_t(address_); }
  int32_t Count() const { return count_; }
  uint32_t LastIoa() const { return uint32_t(address_) + uint32_t(count_) - 1; }
  bool Holds(uint32_t ioa) const { return ioa >= FirstIoa() && ioa <= LastIoa(); }
  // The type identification of the kind and time mode.
  uint8_t TypeId() const;
  const TIec104KindInfo& Info() const { return Iec104KindInfo(kind_); }
  size_t RecordSize() const { return size_t(Info().ElementSize) + 5; }
  bool Overlaps() const { return overlap_; }

  // The elements of all objects, in order.
  std::string Snapshot();
  // True while a recorded change has not been sent.
  bool HasUnsent() const { return recorded_ != sent_; }
  bool NextChange(TIec104Change& out);
  // The master acknowledged what was sent.
  void ConfirmSent() { confirmed_ = sent_; }
  // A new session sends again what the last one left unconfirmed.
  void ResendUnconfirmed() { sent_ = confirmed_; }
  uint32_t PendingCount() const;
  // Applies a command element to the object at the IOA; true when an output
  // changed.
  bool ApplyCommand(uint32_t ioa, std::string_view element);
  const std::string& LastCommand() const { return last_command_; }
  float OutputValue(int32_t pin) const;
  // Marks the overlap with another range of the same site.
  void CheckOverlap();

  void SetKind(int kind);
  void SetTimeMode(int mode);
  void SetFirstIoa(int32_t ioa);
  void SetCount(int32_t count);
  void SetThreshold(double percent);
  void SetChgCountMax(int32_t count);
  void SetTopPeriod(int index);
  void SetChangedOn(bool on);

 protected:
  TNodRessIEC104AddRange() = default;

 private:
  void TypeChanged();
  void CountChanged();
  void FifoSizeChanged();
  void TopPeriodChanged();
  void MakePins();
  void MakeFifo();
  void ResetCounters();
  void TakeLastSent();
  void NextSnapshotTime();
  // The element of the object that holds pin n (1-based).
  std::string ElementOf(int32_t pin);
  double InputValue(int32_t pin);
  void RecordChange(int32_t pin, bool forced);
  void SetOutput(int32_t pin, float value, bool& changed);

  int8_t kind_ = 1;
  int8_t date_ = 0;
  int32_t address_ = 0;
  int8_t count_ = 1;
  double threshold_ = 0;
  int32_t ram_chg_max_ = 1000;
  int32_t chg_count_max_ = 100;
  int8_t top_period_ = 0;
  bool changed_ = true;

  std::array<TNodPropIO*, kIec104PinsMax + 1> inputs_{};
  std::array<TNodPropIO*, kIec104PinsMax + 1> outputs_{};
  std::array<double, kIec104PinsMax + 1> last_sent_{};
  std::array<float, kIec104PinsMax + 1> output_values_{};
  std::array<uint32_t, 2> status_words_{};
  std::vector<uint8_t> fifo_;
  uint32_t recorded_ = 0;
  uint32_t sent_ = 0;
  uint32_t confirmed_ = 0;
  std::string last_command_;
  int32_t command_timer_ = 0;
  bool command_witness_ = false;
  int32_t snapshot_time_ = 0;
  int32_t last_second_ = 0;
  bool in_snapshot_ = false;
  bool overlap_ = false;

  static const TPropTable<TNodRessIEC104AddRange>& Props();
};
