/*
 * Runs a Modbus site in both roles over one shared exchange_ record. As master, PrepareRequest
 * fills it with one point's write or one range's read, and ApplyReply later spreads the answer
 * over the points. As slave, ServeRequest takes a request from the same record and overwrites it
 * with the reply or an exception. Ranges are remembered between calls by path and not by pointer,
 * so one removed meanwhile is simply not found. The byte layouts on both sides follow the range's
 * kind.
 */
#include "drivers/modbus/modbus_site.h"

#include <algorithm>
#include <array>
#include <vector>

#include "drivers/modbus/modbus_ids.h"
#include "drivers/modbus/modbus_points.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_range_kinds.h"
#include "drivers/modbus/modbus_word_bits.h"
#include "kernel/lib/clock.h"
#include "remote/core/ie_point.h"
#include "tree/core/node_props.h"
#include "tree/core/root.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIESiteModBus, TNodRessIESite)

namespace {


// One counter for all sites.
uint16_t g_transaction = 0;

// The ranges of the subtree, depth first.
void CollectRanges(TNod* node, std::vector<TNodRessIEModBusAddRange*>& out) {
  for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
    // Points hold no ranges (most children are points: test that first).
    if (NodCast<TNodRessImportExport_>(c) != nullptr) continue;
    if (auto* range = NodCast<TNodRessIEModBusAddRange>(c)) out.push_back(range);
    CollectRanges(c, out);
  }
}

// The range after the one with the path (wrapping); the first when none.
TNodRessIEModBusAddRange* RangeAfter(const std::vector<TNodRessIEModBusAddRange*>& ranges,
                                     const std::string& path) {
  if (ranges.empty()) return nullptr;
  for (size_t i = 0; i < ranges.size(); ++i) {
    // With ranges A, B and C, the path of C leads back to A. A path that matches none, such as
    // that of a removed range, starts again at the first.
    if (!path.empty() && ranges[i]->FullPath() == path) return ranges[(i + 1) % ranges.size()];
  }
  return ranges.front();
}

bool IsBitsWordKind(uint8_t kind) { return kind == 8 || kind == 9; }
// Kinds 10 and 11 count one register per point in the kind table, yet each of their values still
// takes four bytes.
bool Is32Kind(uint8_t kind) { return (kind >= 4 && kind <= 7) || kind == 10 || kind == 11; }

}  // namespace

uint16_t NextModbusTransactionId() {
  // Runs from 1 to 65535 and then back to 1, so 0 is not handed out.
  g_transaction = g_transaction == 0xFFFF ? 1 : uint16_t(g_transaction + 1);
  return g_transaction;
}

void TNodRessIESiteModBus::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdModbusSite, kIconModbusSite, kTextModbusSiteLabel);
}

const TPropTable<TNodRessIESiteModBus>& TNodRessIESiteModBus::Props() {
  using P = TProps<TNodRessIESiteModBus>;
  using T = TNodRessIESiteModBus;
  static constexpr TPropRow<T> kRows[] = {
      P::Short({kModbusSitePropAddress, &TNodPropVirtualShort::StaticClass, kPropFlagsStored,
                kTextModbusAddress},
               &T::address_, 0, 255),
      P::Bool({kModbusSitePropWakeUp, &TNodPropVirtualBoolean::StaticClass, kPropFlagsStored,
               kTextModbusWakeUp},
              &T::wake_up_),
      P::Short({kModbusSitePropWakeUpDelay, &TNodPropVirtualShort::StaticClass, kPropFlagsStored,
                kTextModbusWakeUpDelay},
               &T::wake_up_delay_, 0, 1500),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessIESiteModBus::Action(int action) {
  // The flags are set before the base class handles the creation, so it finds them in place.
  if (action == kActCreate) SetSiteFlags(kIESiteNeedExport | kIESiteDoExport | kIESiteDoImport);
  TNodRessIESite::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

bool TNodRessIESiteModBus::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessIESite::GetProperty(index, rec);
}

bool TNodRessIESiteModBus::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessIESite::SetProperty(index, rec);
}

// Goes through the property, so the new address takes the same way as one set from outside.
void TNodRessIESiteModBus::SetUnit(uint8_t unit) {
  TVODRecord rec;
  MakeValueShort(rec, unit);
  SetProperty(kModbusSitePropAddress, rec);
}

const TNodClass& TNodRessIESiteModBus::AddressClass() const {
  return TNodPropIEAddressModBus::StaticClass();
}

void TNodRessIESiteModBus::Cycle() {
  TNodRessIESite::Cycle();
  if (suspended_ && SecTimerDone(suspend_timer_)) suspended_ = false;
}

// The range is looked up by the path kept in the exchange, as it may have gone while the reply was
// awaited.
void TNodRessIESiteModBus::NoteTimeOut() {
  exchange_.State = kModbusStateTimeOut;
  if (TNodRessIEModBusAddRange* range = RangeByPath(exchange_.RangePath)) {
    range->SetStatus(kModbusStateTimeOut);
  }
}

// Cycle lifts the suspension once the timer has run out; a further call before that starts the
// time anew.
void TNodRessIESiteModBus::Suspend() {
  suspended_ = true;
  SecTimerStart(suspend_timer_, kModbusSuspendSecs);
}

// The site's synchro flag is the OR of the bits of all its ranges. A point turning on settles it
// at once; a point turning off clears it only if no other bit is left, hence the scan.
void TNodRessIESiteModBus::SynchroChanged(TNodRessImportExport_* point, bool flag) {
  if (point != nullptr) {
    if (auto* range = NodCast<TNodRessIEModBusAddRange>(
            point->AncestorOfClass(TNodRessIEModBusAddRange::StaticClass()))) {
      range->SetSynchroBit(point->PropertyIndex(), flag);
    }
  }
  if (!flag) {
    for (TNodRessIEModBusAddRange* range : Ranges()) {
      if (range->AnySynchroBit()) flag = true;
    }
  }
  SetSynchro(flag);
}

// Collects the ranges again only when the root's structure counter has moved. Without a root there
// is no counter to compare, so each call collects. The reference shows the member itself, whose
// contents a later call may replace.
const std::vector<TNodRessIEModBusAddRange*>& TNodRessIESiteModBus::Ranges() {
  const uint32_t stamp = Root() != nullptr ? Root()->StructureChanges() : 0;
  if (!ranges_known_ || stamp != ranges_stamp_ || Root() == nullptr) {
    ranges_.clear();
    CollectRanges(this, ranges_);
    ranges_stamp_ = stamp;
    ranges_known_ = true;
  }
  return ranges_;
}

TNodRessIEModBusAddRange* TNodRessIESiteModBus::RangeByPath(const std::string& path) const {
  if (path.empty()) return nullptr;
  return NodCast<TNodRessIEModBusAddRange>(FindByPath(path));
}

// ---------------------------------------------------------------------------
// Master

bool TNodRessIESiteModBus::PrepareRequest() {
  // Starts from an empty exchange, so nothing of the last one leaks into the new request. A write
  // is tried first and a read only if none was prepared; false means there is nothing to send.
  exchange_.Clear();
  if (!Running()) return false;
  bool prepared = !no_write_pending_ && PrepareWrite();
  if (!prepared) prepared = PrepareRead();
  if (!prepared) return false;
  TNodRessIEModBusAddRange* range = RangeByPath(exchange_.RangePath);
  // Polling makes the range a master's again, which lets its Cycle raise requests after a time as
  // slave.
  if (range != nullptr) range->SetMasterFlag(true);
  exchange_.State = kModbusStateDone;
  exchange_.Unit = Unit();
  exchange_.Transaction = NextModbusTransactionId();
  return true;
}

bool TNodRessIESiteModBus::PrepareWrite() {
  // Looks at one range per call. It goes on behind the last written point of the same range, and
  // moves to the next range once a pass has found nothing, so that one busy point cannot keep the
  // others waiting. The list is a copy and stays whole if Ranges() collects again.
  const std::vector<TNodRessIEModBusAddRange*> ranges = Ranges();
  TNodRessIEModBusAddRange* range = RangeByPath(last_written_range_);
  int32_t start_index = 0;
  if (range == nullptr) {
    range = ranges.empty() ? nullptr : ranges.front();
  } else {
    TNod* point = last_written_point_.empty() ? nullptr : FindByPath(last_written_point_);
    // An empty or vanished last point means the range is finished: take the one after it.
    if (point == nullptr || point->Parent() != range) {
      range = RangeAfter(ranges, last_written_range_);
    } else {
      // If point 2 of 4 was written last, the scan goes on with points 3 and 4.
      start_index = point->PropertyIndex();
    }
  }
  TNodRessImportExport_* written = nullptr;
  if (range != nullptr && range->InService() && range->WriteHoldDone()) {
    for (int32_t i = start_index + 1; i <= range->Count(); ++i) {
      TNodRessImportExport_* point = range->Point(i);
      if (point == nullptr || !point->Running() || !point->ExportPending()) continue;
      auto* address = NodCast<TNodPropIEAddressModBus>(point->AddressProperty());
      // A point that cannot be encoded is passed over and the search goes on with the next.
      if (address == nullptr || !FillWrite(point, range)) continue;
      exchange_.Address = uint16_t(address->Address());
      exchange_.RangePath = range->FullPath();
      written = point;
      break;
    }
  }
  // Stored even when the range was out of service or on hold, since otherwise the next call would
  // stop at the same range again.
  last_written_range_ = range != nullptr ? range->FullPath() : std::string();
  last_written_point_ = written != nullptr ? written->FullPath() : std::string();
  if (written == nullptr) no_write_pending_ = true;
  return written != nullptr;
}

// Encodes one point by the kind of its range. The data is cleared first because the encoders
// append, and a false return tells PrepareWrite to try another point.
bool TNodRessIESiteModBus::FillWrite(TNodRessImportExport_* point, TNodRessIEModBusAddRange* range) {
  const uint8_t kind = range->Kind();
  uint16_t number = 0;
  exchange_.Data.clear();
  if (kind <= 1) {
    bool value = false;
    point->ExportBool(value, number);
    exchange_.Function = 5;
    exchange_.Quantity = 1;
    // Modbus writes a single coil as FF00 for on and 0000 for off.
    exchange_.Data = {uint8_t(value ? 0xFF : 0x00), 0x00};
  } else if (kind == 2 || kind == 3) {
    if (!ModbusWordToBytes(point, exchange_.Data, number)) return false;
    exchange_.Function = 6;
    exchange_.Quantity = 1;
  } else if (kind >= 4 && kind <= 7) {
    if (!ModbusValueToBytes32(point, exchange_.Data, number)) return false;
    exchange_.Function = 16;
    // One value, but two registers: the quantity counts registers, not points.
    exchange_.Quantity = 2;
  } else if (IsBitsWordKind(kind)) {
    if (!ModbusBitsWordToBytes(point, exchange_.Data, number)) return false;
    exchange_.Function = 6;
    exchange_.Quantity = 1;
  } else if (kind == 12 || kind == 13) {
    if (!ModbusWordToBytes(point, exchange_.Data, number)) return false;
    // Same bytes as for kinds 2 and 3, but sent as a multiple write of one register.
    exchange_.Function = 16;
    exchange_.Quantity = 1;
  } else {
    // Kinds 10 and 11 have no write.
    return false;
  }
  // Kept so that ApplyReply can confirm exactly the value that was sent, even if the point has a
  // newer one by then.
  exchange_.ExportNumber = number;
  return true;
}

bool TNodRessIESiteModBus::PrepareRead() {
  no_write_pending_ = false;
  // Each call takes the next range in turn, wrapping at the end.
  TNodRessIEModBusAddRange* range = RangeAfter(Ranges(), last_read_range_);
  bool wanted = false;
  if (range != nullptr && range->InService() && range->ReadHoldDone()) {
    exchange_.RangePath = range->FullPath();
    exchange_.RequestNumbers.clear();
    for (int32_t i = 1; i <= range->Count(); ++i) {
      TNodRessImportExport_* point = range->Point(i);
      uint16_t number = 0;
      // One running point that wants an import is enough to read the whole range.
      if (point != nullptr && point->ImportPending(number) && point->Running()) wanted = true;
      // A number is stored for every point, 0 for a missing one, so that entry i - 1 belongs to
      // point i when the reply comes.
      exchange_.RequestNumbers.push_back(number);
    }
    if (wanted) {
      exchange_.Function = ModbusKindInfo(range->Kind()).ReadFunction;
      exchange_.Address = range->Start();
      // Counted in registers: 10 floats of 2 registers ask for 20.
      exchange_.Quantity = uint16_t(range->Count() * range->RegistersPerPoint());
    }
  }
  // Moves on even when nothing was wanted, so an idle range does not block those behind it.
  last_read_range_ = range != nullptr ? range->FullPath() : std::string();
  return wanted;
}

void TNodRessIESiteModBus::ApplyReply() {
  TNodRessIEModBusAddRange* range = RangeByPath(exchange_.RangePath);
  // The range was removed while the request was under way; the reply has no taker.
  if (range == nullptr) return;
  range->SetStatus(exchange_.State);
  // The top bit of the function marks an exception reply. It is read before being masked off,
  // because the tests below need the plain function code.
  const bool exception = (exchange_.Function & 0x80) != 0;
  range->SetException(exception);
  exchange_.Function &= 0x7F;
  const uint8_t f = exchange_.Function;
  if (f == 5 || f == 6 || f == 15 || f == 16) {
    // A write request carries one point, found again by the address it was sent to.
    TNodRessImportExport_* point = range->PointAt(exchange_.Address);
    if (point == nullptr) return;
    if (exception) {
      point->ExportFailed();
      // Delays further writes to the range by its hold time, so a refused write is not repeated at
      // once.
      range->HoldWrites();
    } else {
      point->ExportDone(exchange_.ExportNumber);
      ExchangeDone();
    }
    return;
  }
  for (int32_t i = 1; i <= range->Count(); ++i) {
    TNodRessImportExport_* point = range->Point(i);
    if (point == nullptr) break;
    if (exception) {
      // An exception answers the whole read, so it fails for each point and not just the first.
      point->ImportFailed();
      range->HoldReads();
    } else if (!ApplyPointValue(range, point, size_t(i - 1))) {
      // If the data is too short for this point, it is too short for those after it.
      break;
    }
  }
}

// Cuts the value of point i, counted from 0, out of the reply and stores it with the number noted
// at request time. Each branch checks the length first, so a short reply reads nothing beyond its
// end.
bool TNodRessIESiteModBus::ApplyPointValue(TNodRessIEModBusAddRange* range,
                                           TNodRessImportExport_* point, size_t i) {
  if (!point->Imports()) return false;
  const std::vector<uint8_t>& d = exchange_.Data;
  const uint16_t number = i < exchange_.RequestNumbers.size() ? exchange_.RequestNumbers[i] : 0;
  const uint8_t kind = range->Kind();
  bool done = false;
  if (kind <= 1) {
    if (i / 8 < d.size()) {
      // Bits are packed from the lowest up: i = 10 is bit 2 of byte 1.
      point->StoreImportBool(((d[i / 8] >> (i % 8)) & 1) != 0, number);
      done = true;
    }
  } else if (IsModbusWordKind(kind)) {
    // For i = 3 the word is in bytes 6 and 7, so at least 8 are needed.
    if (2 * i + 2 <= d.size()) {
      ModbusBytesToWord(point, d[2 * i], d[2 * i + 1], number);
      done = true;
    }
  } else if (IsBitsWordKind(kind)) {
    if (2 * i + 2 <= d.size()) {
      ModbusBytesToBitsWord(point, d[2 * i], d[2 * i + 1], number);
      done = true;
    }
  } else if (Is32Kind(kind)) {
    if (4 * i + 4 <= d.size()) {
      // For i = 2 the value takes bytes 8 to 11.
      const std::span<const uint8_t, 4> bytes(d.data() + 4 * i, 4);
      if (IsModbusFloatKind(kind)) {
        ModbusBytesToFloat(point, bytes, number);
      } else {
        ModbusBytesToLong(point, bytes, number);
      }
      done = true;
    }
  }
  if (done) ExchangeDone();
  return done;
}

// ---------------------------------------------------------------------------
// Slave

TNodRessImportExport_* TNodRessIESiteModBus::FindPoint(int32_t address, uint8_t function,
                                                      const TNodClass* cls,
                                                      TNodRessIEModBusAddRange*& cursor) {
  const std::vector<TNodRessIEModBusAddRange*>& ranges = Ranges();
  // The cursor carries the range from one address to the next, so a run of addresses does not
  // search all ranges each time. It starts as null, and is null again when no range has a point.
  if (cursor == nullptr) {
    for (TNodRessIEModBusAddRange* r : ranges) {
      if (r->Accepts(address, function)) {
        cursor = r;
        break;
      }
    }
  }
  // Ranges may overlap: if the cursor's range has no fitting point here, the others that accept
  // the address are tried in turn. The list of those tried keeps two overlapping ranges from
  // alternating for ever.
  std::vector<TNodRessIEModBusAddRange*> tried;
  while (cursor != nullptr) {
    TNodRessImportExport_* point = cursor->PointAt(address);
    if (point != nullptr && point->Running() && (cls == nullptr || point->IsA(*cls))) return point;
    tried.push_back(cursor);
    TNodRessIEModBusAddRange* next = nullptr;
    for (TNodRessIEModBusAddRange* r : ranges) {
      if (std::find(tried.begin(), tried.end(), r) == tried.end() && r->Accepts(address, function)) {
        next = r;
        break;
      }
    }
    cursor = next;
  }
  return nullptr;
}

void TNodRessIESiteModBus::ServeRequest() {
  TModbusExchange& x = exchange_;
  // The checks go from site to quantity to address, and the first failure gives the state. The
  // state doubles as the exception code put into the reply.
  x.State = kModbusStateOther;
  if (!Running()) {
    x.State = kModbusStateExc4;
  } else if (!ModbusRequestQuantityValid(x)) {
    x.State = kModbusStateExc3;
  } else {
    x.State = kModbusStateExc2;
    TNodRessIEModBusAddRange* cursor = nullptr;
    // Only the first address must have a running point; the handlers deal with gaps further on.
    if (FindPoint(x.Address, x.Function, nullptr, cursor) != nullptr) {
      // Another master is polling this range, so its own read and write cycles stop until
      // PrepareRequest picks it again.
      cursor->SetMasterFlag(false);
      switch (x.Function) {
        case 1: case 2: ReadBits(); break;
        case 3: case 4: case 17: case 20: ReadRegisters(); break;
        case 5: case 15: WriteBits(); break;
        case 6: case 16: WriteRegisters(); break;
        default: break;
      }
      ExchangeDone();
    }
  }
  // A write that no point took is answered as an address no point serves.
  if (x.State == kModbusStateOther) x.State = kModbusStateExc2;
  if (x.State != kModbusStateDone) {
    // An exception reply is the function with its top bit set and one data byte, the code.
    x.Function |= 0x80;
    x.Data.assign(1, x.State);
  }
}

void TNodRessIESiteModBus::ReadBits() {
  TModbusExchange& x = exchange_;
  const uint16_t quantity = x.Quantity;
  const uint16_t address = x.Address;
  // Stays an exception unless at least one bit point is found.
  x.State = kModbusStateExc2;
  // Rounded up to whole bytes: 10 bits take 2. Everything starts at 0, so addresses without a
  // point read as off.
  x.Data.assign((quantity + 7) / 8, 0);
  TNodRessIEModBusAddRange* cursor = nullptr;
  for (int32_t i = 0; i < quantity; ++i) {
    TNodRessImportExport_* point = FindPoint(address + i, x.Function,
                                             &TNodRessIEModBusDigital::StaticClass(), cursor);
    if (point == nullptr) continue;
    bool value = false;
    uint16_t number = 0;
    // An import-only point has no export value, so the value it received is given back.
    if (point->Kind() == kIEKindImport) {
      point->ImportedBool(value, number);
    } else {
      point->ExportBool(value, number);
    }
    // The master has fetched the value, which counts as its export.
    point->ExportDone(number);
    if (value) x.Data[size_t(i / 8)] |= uint8_t(1u << (i % 8));
    x.State = kModbusStateDone;
  }
}

void TNodRessIESiteModBus::ReadRegisters() {
  TModbusExchange& x = exchange_;
  const uint16_t quantity = x.Quantity;
  const uint16_t address = x.Address;
  // Functions 17 and 20 count 32-bit values and not registers, so each unit of the quantity takes
  // four bytes.
  const bool values32 = x.Function == 17 || x.Function == 20;
  x.State = kModbusStateExc2;
  x.Data.clear();
  TNodRessIEModBusAddRange* cursor = nullptr;
  int32_t r = 0;
  // r counts the units asked for while Data grows by the bytes; the size test ends the loop when
  // the reply is full.
  while (r < quantity && x.Data.size() < kModbusDataMax) {
    TNodRessImportExport_* point = FindPoint(address + r, x.Function, nullptr, cursor);
    // A point found is one of the cursor's, the range FindPoint stopped at.
    TNodRessIEModBusAddRange* range = point != nullptr ? cursor : nullptr;
    if (point == nullptr || range == nullptr) {
      // A gap is filled with zeros of the same width, so the values behind it keep their
      // positions.
      x.Data.insert(x.Data.end(), values32 ? 4 : 2, 0);
      ++r;
      continue;
    }
    const uint8_t kind = range->Kind();
    uint16_t number = 0;
    if (IsModbusWordKind(kind)) {
      if (point->IsA(TNodRessIEModBusMOT::StaticClass()) &&
          ModbusWordToBytes(point, range, x.Data, number)) {
        point->ExportDone(number);
        x.State = kModbusStateDone;
      } else {
        // The encoder appends nothing when it fails, so zeros must hold the place.
        x.Data.insert(x.Data.end(), 2, 0);
      }
      ++r;
    } else if (IsBitsWordKind(kind)) {
      if (point->IsA(TNodRessIEModBusMOT16B::StaticClass()) &&
          ModbusBitsWordToBytes(point, x.Data, number)) {
        point->ExportDone(number);
        x.State = kModbusStateDone;
      } else {
        x.Data.insert(x.Data.end(), 2, 0);
      }
      ++r;
    } else if (Is32Kind(kind)) {
      if (point->IsA(TNodRessIEModBusAnalog::StaticClass()) &&
          ModbusValueToBytes32(point, x.Data, number)) {
        point->ExportDone(number);
        x.State = kModbusStateDone;
      } else {
        x.Data.insert(x.Data.end(), 4, 0);
      }
      // Moves on by 2 for kinds 4 to 7 and by 1 for kinds 10 and 11, while the data grows by four
      // bytes either way.
      r += range->RegistersPerPoint();
    } else {
      x.Data.insert(x.Data.end(), 2, 0);
      ++r;
    }
  }
  // The byte count must match the quantity asked for: a 32-bit value read
  // from its second register would otherwise make a reply no master takes.
  x.Data.resize(std::min<size_t>(values32 ? 4u * quantity : 2u * quantity, kModbusDataMax), 0);
}

void TNodRessIESiteModBus::WriteBits() {
  TModbusExchange& x = exchange_;
  const std::vector<uint8_t> data = x.Data;
  // Remains so if no point takes a bit; ServeRequest then turns it into an address exception.
  x.State = kModbusStateOther;
  TNodRessIEModBusAddRange* cursor = nullptr;
  // Function 5 fits the same loop: its first byte FF has bit 0 set, and 00 has not. Data shorter
  // than the quantity ends the loop.
  for (int32_t i = 0; i < x.Quantity && size_t(i / 8) < data.size(); ++i) {
    TNodRessImportExport_* point = FindPoint(x.Address + i, x.Function,
                                             &TNodRessIEModBusDigital::StaticClass(), cursor);
    if (point == nullptr) continue;
    uint16_t number = 0;
    // Called for the number alone, which goes with the stored value; whether an import was pending
    // does not matter here.
    point->ImportPending(number);
    if (point->StoreImportBool(((data[size_t(i / 8)] >> (i % 8)) & 1) != 0, number)) {
      x.State = kModbusStateDone;
    }
  }
  // The reply of function 5 echoes the value; of 15 the quantity.
  if (x.Function == 15) x.Data.clear();
}

void TNodRessIESiteModBus::WriteRegisters() {
  TModbusExchange& x = exchange_;
  // r counts registers and j bytes. Every branch moves j by twice as much as r, so that both stay
  // on the same register, also past addresses that take nothing.
  const std::vector<uint8_t> d = x.Data;
  x.State = kModbusStateOther;
  TNodRessIEModBusAddRange* cursor = nullptr;
  int32_t r = 0;
  size_t j = 0;
  while (r < x.Quantity && j + 2 <= d.size()) {
    TNodRessImportExport_* point = FindPoint(x.Address + r, x.Function, nullptr, cursor);
    TNodRessIEModBusAddRange* range = ModbusRangeOf(point);
    const uint8_t kind = range != nullptr ? range->Kind() : 0;
    uint16_t number = 0;
    if (point != nullptr) point->ImportPending(number);
    if (range != nullptr && IsModbusWordKind(kind) && point->IsA(TNodRessIEModBusMOT::StaticClass())) {
      // Done is set as soon as one point accepts its value; a refusal by another does not take it
      // back.
      if (ModbusBytesToWord(point, d[j], d[j + 1], number)) x.State = kModbusStateDone;
      r += 1;
      j += 2;
    } else if (range != nullptr && IsBitsWordKind(kind) &&
               point->IsA(TNodRessIEModBusMOT16B::StaticClass())) {
      if (ModbusBytesToBitsWord(point, d[j], d[j + 1], number)) x.State = kModbusStateDone;
      r += 1;
      j += 2;
    } else if (range != nullptr && Is32Kind(kind) &&
               point->IsA(TNodRessIEModBusAnalog::StaticClass())) {
      // A 32-bit value is stored only if both of its registers are in the request; half a value at
      // the end is left out.
      if (x.Quantity - r >= 2 && j + 4 <= d.size()) {
        const std::span<const uint8_t, 4> bytes(d.data() + j, 4);
        const bool taken = IsModbusFloatKind(kind) ? ModbusBytesToFloat(point, bytes, number)
                                             : ModbusBytesToLong(point, bytes, number);
        if (taken) x.State = kModbusStateDone;
      }
      r += 2;
      j += 4;
    } else {
      r += 1;
      j += 2;
    }
  }
  // The reply of function 16 gives the quantity and no values; that of function 6 echoes the word,
  // so its data stays.
  if (x.Function == 16) x.Data.clear();
}
