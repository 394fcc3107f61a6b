/*
 * Keeps a run of consecutive Modbus addresses together with the child points that stand for them.
 * The kind table decides class, name, count limit and register width of the points, and a change
 * of Kind, Format or Count runs ApplyKind, which frees, makes or trims children until they match.
 * points_ holds plain pointers indexed from 1, refilled from the child names on start and cleared
 * as children go. Cycle turns the two delays into import and export requests, while the site looks
 * points up by address and hands back status, exceptions and synchro bits.
 */
#include "drivers/modbus/modbus_range.h"

#include <algorithm>

#include "drivers/modbus/modbus_ids.h"
#include "drivers/modbus/modbus_points.h"
#include "drivers/modbus/modbus_word_bits.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "remote/core/ie_point.h"
#include "resources/ress_folder.h"
#include "tree/core/node_props.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEModBusAddRange, TNodRess)

namespace {

constexpr uint8_t kFlags = kPropFlagsStored;
constexpr int32_t kDelayMax = 31536000;

// The index is the stored Kind, so the rows must keep their places: IsBitKind counts on 0 and 1
// being the bits, and the site groups the others by number. MaxCount must stay within
// kModbusPointsMax, which sizes points_ and synchro_. Kind 4, for example, reads with function 3,
// writes with 16 and holds up to 32 floats of 2 registers, 64 registers in all.
constexpr TModbusKindInfo kKinds[kModbusKindCount] = {
    {1, 5, 1, 1000, 'B', 0},  {2, 5, 1, 1000, 'B', 0},  {3, 6, 1, 64, 'W', 1},
    {4, 6, 1, 64, 'W', 1},    {3, 16, 2, 32, 'F', 2},   {4, 16, 2, 32, 'F', 2},
    {3, 16, 2, 32, 'L', 2},   {4, 16, 2, 32, 'L', 2},   {3, 6, 1, 64, 'W', 3},
    {4, 6, 1, 64, 'W', 3},    {17, 0, 1, 32, 'L', 2},   {20, 0, 1, 32, 'F', 2},
    {3, 16, 1, 64, 'W', 1},   {4, 16, 1, 64, 'W', 1},
};

const TNodClass& PointClassOf(uint8_t point_class) {
  switch (point_class) {
    case 0: return TNodRessIEModBusDigital::StaticClass();
    case 1: return TNodRessIEModBusMOT::StaticClass();
    case 2: return TNodRessIEModBusAnalog::StaticClass();
    // Class 3, the word with bit points, has no case of its own and is served here.
    default: return TNodRessIEModBusMOT16B::StaticClass();
  }
}

}  // namespace

const TModbusKindInfo& ModbusKindInfo(int kind) {
  // A kind outside 0..13 gives row 0, so the reference is valid for whatever number comes in.
  return kKinds[kind >= 0 && kind < kModbusKindCount ? kind : 0];
}

std::string_view ModbusPointPrefix(char prefix) {
  switch (prefix) {
    case 'B': return "BIT";
    case 'W': return "WORD";
    case 'F': return "FLOAT";
    default: return "LONG";
  }
}

void TNodRessIEModBusAddRange::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdModbusRange, kIconModbusRange, kTextModbusRangeLabel);
}

// Kind, Format and Count share ApplyKind as change handler, so the points follow whichever is set.
// Count is limited here to 1000 for all kinds; ApplyKind then brings it down to the limit of the
// current one.
const TPropTable<TNodRessIEModBusAddRange>& TNodRessIEModBusAddRange::Props() {
  using P = TProps<TNodRessIEModBusAddRange>;
  using T = TNodRessIEModBusAddRange;
  constexpr auto kSmall = &TNodPropVirtualSmall::StaticClass;
  constexpr auto kLong = &TNodPropVirtualLong::StaticClass;
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kModbusRangePropKind, kSmall, kFlags, kTextModbusKind}, &T::kind_, 0, 13)
          .OnChange(&T::ApplyKind),
      P::Small({kModbusRangePropFormat, kSmall, kFlags, kTextModbusFormat}, &T::format_, 0, 3)
          .OnChange(&T::ApplyKind),
      P::Computed({kModbusRangePropAddress, &TNodPropVirtualString::StaticClass, kFlags,
                   kTextModbusAddress},
                  [](T& n, TVODRecord& rec) {
                    MakeValueString(rec, IntToHexText(n.start_, 4));
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    return n.SetAddressText(ValueAsText(rec));
                  }),
      P::Long({kModbusRangePropCount, kLong, kFlags, kTextModbusCount}, &T::count_, 1,
              kModbusPointsMax)
          .OnChange(&T::ApplyKind),
      P::Long({kModbusRangePropImportDelay, kLong, kFlags, kTextModbusImportDelay},
              &T::import_delay_, 0, kDelayMax)
          .OnChange(&T::DelaysChanged),
      P::Long({kModbusRangePropExportDelay, kLong, kFlags, kTextModbusExportDelay},
              &T::export_delay_, 0, kDelayMax)
          .OnChange(&T::DelaysChanged),
      P::Long({kModbusRangePropHoldDelay, kLong, kFlags, kTextModbusHoldDelay}, &T::hold_delay_,
              5, kDelayMax)
          .OnChange(&T::HoldChanged),
      P::Small({kModbusRangePropStatus, kSmall, kFlags, kTextModbusStatus}, &T::status_, 0, 7),
      P::Bool({kModbusRangePropSigned, &TNodPropVirtualBoolean::StaticClass, kFlags,
               kTextModbusSigned},
              &T::signed_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIEModBusAddRange::Action(int action) {
  if (action == kActCreate) SetOptions(uint16_t(Options() | kRessOptNoWitness | kRessOptNoJrnl));
  TNodRess::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    NodSetPinState(this, kRessPropFault, false, true, 12);
    NodSetPinState(this, kRessPropSynchro, false, true, 14);
    NodSetPinState(this, kRessPropFault, false, false, 0);
    ApplyKind();
  } else if (action == kActStart) {
    // The table must come first: with empty slots ApplyKind would create points that a loaded tree
    // already has as children.
    RebuildTable();
    ApplyKind();
  }
}

bool TNodRessIEModBusAddRange::GetProperty(int32_t index, TVODRecord& rec) {
  // An index the table knows is answered here even when the outcome is false; the base class gets
  // only the others.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessIEModBusAddRange::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

// Reads at most eight hexadecimal digits, which fit 32 bits, and stops at FFFF: 12345 gives FFFF.
// The points need no update, since their addresses are computed from Start.
bool TNodRessIEModBusAddRange::SetAddressText(std::string_view text) {
  const uint32_t value = HexTextToInt(text.substr(0, 8));
  const uint16_t start = uint16_t(std::min<uint32_t>(value, 0xFFFF));
  if (start == start_) return true;
  start_ = start;
  if (TNod* prop = PropertyNode(kModbusRangePropAddress)) prop->NotifyChange();
  return true;
}

// Puts both cycle timers back to their initial 0, so that Cycle does not wait out a deadline set
// with the old delay.
void TNodRessIEModBusAddRange::DelaysChanged() {
  read_cycle_ = 0;
  write_cycle_ = 0;
}

void TNodRessIEModBusAddRange::HoldChanged() {
  read_hold_ = 0;
  write_hold_ = 0;
}

void TNodRessIEModBusAddRange::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // points_ does not own the children, so a slot left filled here would dangle.
  for (auto& p : points_) {
    if (p == child) p = nullptr;
  }
}

// A point's index is in its name (BIT000 is point 1): a loaded tree gets
// its table back from the names.
int32_t ModbusPointIndexOf(std::string_view name) {
  for (std::string_view prefix : {"BIT", "WORD", "FLOAT", "LONG"}) {
    // The length must be the prefix plus exactly three digits: FLOAT007 gives 8, BIT999 gives 1000
    // and BIT07 gives 0.
    if (name.size() != prefix.size() + 3 || name.substr(0, prefix.size()) != prefix) continue;
    int32_t n = 0;
    for (char c : name.substr(prefix.size())) {
      if (c < '0' || c > '9') return 0;
      n = n * 10 + (c - '0');
    }
    return n + 1;
  }
  return 0;
}

void TNodRessIEModBusAddRange::RebuildTable() {
  std::fill(points_.begin(), points_.end(), nullptr);
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* point = NodCast<TNodRessImportExport_>(c);
    const int32_t index = ModbusPointIndexOf(c->GetName().View());
    // Children that are not points, or whose names give no index, stay in the tree but out of the
    // table.
    if (point == nullptr || index < 1 || index > kModbusPointsMax) continue;
    point->SetPropertyIndex(index);
    point->SetPointIndex(uint16_t(index));
    points_[size_t(index)] = point;
  }
}

// Point 1 stands for all: if its class or name no longer fits the kind, every point is dropped and
// made anew. Otherwise existing points are kept and only the difference to Count is created or
// freed.
void TNodRessIEModBusAddRange::ApplyKind() {
  const TModbusKindInfo& info = ModbusKindInfo(kind_);
  const TNodClass& cls = PointClassOf(info.PointClass);
  const std::string_view prefix = ModbusPointPrefix(info.Prefix);
  TNodRessImportExport_* first = points_[1];
  // FLOAT and LONG points share one class, so the class alone cannot tell them apart; the first
  // letter of the name can, as the four prefixes begin differently.
  if (first != nullptr && (!first->IsA(cls) || &first->Class() != &cls ||
                           first->GetName().View().substr(0, 1) != prefix.substr(0, 1))) {
    for (TNod* c = FirstChild(); c != nullptr;) {
      // The sibling is fetched before the child is freed, as the link goes with it.
      TNod* next = c->NextSibling();
      if (NodCast<TNodRessImportExport_>(c) != nullptr) TNod::Free(c);
      c = next;
    }
    std::fill(points_.begin(), points_.end(), nullptr);
  }
  // Must precede the loop, which works by count_: going from 1000 bits to words leaves 64 points.
  count_ = std::clamp<int32_t>(count_, 1, info.MaxCount);
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  // Runs over the whole table and not just to Count, so that points beyond a lowered Count are
  // found and freed.
  for (int32_t index = 1; index <= kModbusPointsMax; ++index) {
    TNodRessImportExport_*& slot = points_[size_t(index)];
    if (index <= count_ && slot == nullptr && folder != nullptr) {
      const std::string name = std::string(prefix) + IntToTextPadded(index - 1, 3);
      slot = NodCast<TNodRessImportExport_>(folder->CreateNamedRessource(cls, this, index, name));
      if (slot != nullptr) {
        slot->SetPropertyIndex(index);
        slot->SetPointIndex(uint16_t(index));
      }
    } else if (index > count_ && slot != nullptr) {
      TNodRessImportExport_* gone = slot;
      // The slot is emptied first, so the table does not hold the point while it is being freed.
      slot = nullptr;
      TNod::Free(gone);
    }
  }
}

void TNodRessIEModBusAddRange::Cycle() {
  // Requests are made only while this side is the master. The site clears the flag when it serves
  // a request on the range and sets it when it prepares one. A delay of 0 turns its cycle off.
  if (master_flag_) {
    if (export_delay_ > 0 && SecTimerDone(write_cycle_)) {
      for (int32_t i = 1; i <= count_; ++i) {
        if (TNodRessImportExport_* p = Point(i)) p->RequestExport();
      }
      SecTimerStart(write_cycle_, export_delay_);
    }
    if (import_delay_ > 0 && SecTimerDone(read_cycle_)) {
      for (int32_t i = 1; i <= count_; ++i) {
        if (TNodRessImportExport_* p = Point(i)) p->RequestImport();
      }
      SecTimerStart(read_cycle_, import_delay_);
    }
  }
  SetFault(exception_);
}

std::string TNodRessIEModBusAddRange::ValueText() {
  return std::string(GetLangText(kTextModbusStatusFirst + kTextModbusStep * uint32_t(std::clamp<int>(status_, 0, 7))));
}

bool TNodRessIEModBusAddRange::Accepts(int32_t address, uint8_t function) const {
  if (!InService()) return false;
  // The first register of the last point: Start 100 with 3 points of 2 registers gives 104.
  const int32_t last = start_ + (count_ - 1) * RegistersPerPoint();
  const bool bit_function = function == 1 || function == 2 || function == 5 || function == 15;
  return address >= start_ && address <= last && bit_function == IsBitKind();
}

TNodRessImportExport_* TNodRessIEModBusAddRange::PointAt(int32_t address) const {
  const int32_t offset = address - start_;
  if (offset < 0) return nullptr;
  const uint8_t per_point = RegistersPerPoint();
  // Any register of a point leads to it: with Start 100 and 2 registers per point, address 103 has
  // offset 3 and gives point 2.
  return Point((per_point == 1 ? offset : offset / per_point) + 1);
}

TNodRessImportExport_* TNodRessIEModBusAddRange::Point(int32_t index) const {
  if (index < 1 || index > count_ || index > kModbusPointsMax) return nullptr;
  return points_[size_t(index)];
}

// The hold timers are started by the site after an exception reply; until they run out it prepares
// no read, or no write, for this range.
bool TNodRessIEModBusAddRange::ReadHoldDone() const { return SecTimerDone(read_hold_); }
bool TNodRessIEModBusAddRange::WriteHoldDone() const { return SecTimerDone(write_hold_); }
void TNodRessIEModBusAddRange::HoldReads() { SecTimerStart(read_hold_, hold_delay_); }
void TNodRessIEModBusAddRange::HoldWrites() { SecTimerStart(write_hold_, hold_delay_); }

void TNodRessIEModBusAddRange::SetStatus(uint8_t status) {
  const int8_t value = int8_t(std::min<uint8_t>(status, 7));
  // Listeners are told only of a real change, though the site sets the status with each reply.
  if (value == status_) return;
  status_ = value;
  if (TNod* prop = PropertyNode(kModbusRangePropStatus)) prop->NotifyChange();
}

void TNodRessIEModBusAddRange::SetSynchroBit(int32_t index, bool on) {
  // Bit 0 belongs to point 1.
  if (index >= 1 && index <= count_) synchro_.set(size_t(index - 1), on);
}

bool TNodRessIEModBusAddRange::AnySynchroBit() const {
  // Looks no further than Count, so bits left behind by freed points do not count.
  for (int32_t i = 0; i < count_; ++i) {
    if (synchro_.test(size_t(i))) return true;
  }
  return false;
}

namespace {

// The setters below go through SetProperty so that the change handlers run; storing kind_ or
// count_ directly would leave the old points in place.
void SetSmallProperty(TNod* node, int32_t index, int32_t value) {
  TVODRecord rec;
  MakeValueLong(rec, value);
  node->SetProperty(index, rec);
}

}  // namespace

void TNodRessIEModBusAddRange::SetKind(uint8_t kind) { SetSmallProperty(this, kModbusRangePropKind, kind); }
void TNodRessIEModBusAddRange::SetFormat(uint8_t format) {
  SetSmallProperty(this, kModbusRangePropFormat, format);
}
void TNodRessIEModBusAddRange::SetStart(uint16_t start) {
  TVODRecord rec;
  MakeValueString(rec, IntToHexText(start, 4));
  SetProperty(kModbusRangePropAddress, rec);
}
void TNodRessIEModBusAddRange::SetCount(int32_t count) {
  SetSmallProperty(this, kModbusRangePropCount, count);
}
