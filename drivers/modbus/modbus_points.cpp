/*
 * Works out the register a Modbus point starts at and converts point values to register bytes and
 * back. No state is kept here: the point's parent range supplies the start address, kind, sign and
 * word format that the calculations use. Outgoing bytes are appended to the caller's buffer;
 * incoming ones are decoded and stored in the point as an import, under the number the caller
 * passes. The result tells whether the conversion or the store was accepted.
 */
#include "drivers/modbus/modbus_points.h"

#include <array>

#include "drivers/modbus/modbus_codec.h"
#include "drivers/modbus/modbus_ids.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_range_kinds.h"
#include "drivers/modbus/modbus_word_bits.h"
#include "kernel/lib/number_text.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropIEAddressModBus, TNodPropIEAddress)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEModBusDigital, TNodRessIEDigital)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEModBusMOT, TNodRessIEInteger)
BRIXY_NOD_CLASS_DEFINE(TNodRessIEModBusAnalog, TNodRessIEReal)

void TNodPropIEAddressModBus::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 0); }

// Points are numbered from 1, so point 3 of a range starting at 0x100 with two registers a point
// is at 0x100 + 2 * 2 = 0x104. A missing range or an index below 1 gives 0, which looks the same
// as a real address 0.
int32_t TNodPropIEAddressModBus::Address() const {
  auto* point = NodCast<TNodRessImportExport_>(Parent());
  TNodRessIEModBusAddRange* range = point != nullptr ? ModbusRangeOf(point) : nullptr;
  if (range == nullptr || point->PropertyIndex() <= 0) return 0;
  return range->Start() + (point->PropertyIndex() - 1) * range->RegistersPerPoint();
}

std::string TNodPropIEAddressModBus::AddressText() const { return IntToHexText(uint32_t(Address()), 4); }

void TNodRessIEModBusDigital::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdModbusDigital, kIconModbusPoint, kTextModbusDigitalLabel);
}

void TNodRessIEModBusMOT::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdModbusWord, kIconModbusPoint, kTextModbusWordLabel);
}

void TNodRessIEModBusAnalog::Describe(TNodDescriptor& d) {
  NodDescribeFixed(d, kVtBoolean, kClassIdModbusAnalog, kIconModbusPoint, kTextModbusAnalogLabel);
}

TNodRessIEModBusAddRange* ModbusRangeOf(const TNodRessImportExport_* point) {
  return point != nullptr ? NodCast<TNodRessIEModBusAddRange>(point->Parent()) : nullptr;
}

namespace {

bool IsLongKind(uint8_t kind) { return kind == 6 || kind == 7 || kind == 10; }

}  // namespace

bool ModbusWordToBytes(TNodRessImportExport_* point, std::vector<uint8_t>& out, uint16_t& number) {
  return ModbusWordToBytes(point, ModbusRangeOf(point), out, number);
}

// The range is tested before point is touched, so the overload above may pass a null point along
// with its null range. A refusal leaves out and number unchanged.
bool ModbusWordToBytes(TNodRessImportExport_* point, const TNodRessIEModBusAddRange* range,
                       std::vector<uint8_t>& out, uint16_t& number) {
  if (range == nullptr || !IsModbusWordKind(range->Kind())) return false;
  int32_t value = 0;
  if (point->Kind() == kIEKindImport) {
    point->ImportedInt(value, number);
  } else {
    point->ExportInt(value, number);
  }
  const uint16_t w = ModbusWordOf(value, range->IsSigned());
  // High byte first, as Modbus sends registers: 0x1234 goes out as 0x12, 0x34.
  out.push_back(uint8_t(w >> 8));
  out.push_back(uint8_t(w));
  return true;
}

bool ModbusBitsWordToBytes(TNodRessImportExport_* point, std::vector<uint8_t>& out,
                           uint16_t& number) {
  auto* word = NodCast<TNodRessIEModBusMOT16B>(point);
  if (word == nullptr || ModbusRangeOf(point) == nullptr) return false;
  int32_t value = 0;
  if (point->Kind() == kIEKindImport) {
    point->ImportedInt(value, number);
  } else {
    point->ExportInt(value, number);
  }
  const uint16_t w = ModbusWordOf(word->ExportValue(), false);
  out.push_back(uint8_t(w >> 8));
  out.push_back(uint8_t(w));
  return true;
}

bool ModbusBytesToBitsWord(TNodRessImportExport_* point, uint8_t b0, uint8_t b1, uint16_t number) {
  auto* word = NodCast<TNodRessIEModBusMOT16B>(point);
  if (word == nullptr || !word->StoreImportInt(b0 << 8 | b1, number)) return false;
  // The bits follow the stored word, so bytes 0x01, 0x02 (0x0102) set bits 1 and 8 and clear the
  // others. A missing bit is skipped without ending the loop. Each is stored under the number from
  // its own ImportPending, not the word's, and a refused bit does not change the result.
  for (int n = 0; n < kModbusWordBits; ++n) {
    TNodRessImportExport_* bit = word->Bit(n);
    if (bit == nullptr) continue;
    uint16_t own = 0;
    bit->ImportPending(own);
    bit->StoreImportBool(((word->ImportValue() >> n) & 1) != 0, own);
  }
  return true;
}

bool ModbusValueToBytes32(TNodRessImportExport_* point, std::vector<uint8_t>& out,
                          uint16_t& number) {
  TNodRessIEModBusAddRange* range = ModbusRangeOf(point);
  if (range == nullptr) return false;
  const uint8_t kind = range->Kind();
  if (!IsModbusFloatKind(kind) && !IsLongKind(kind)) return false;
  double value = 0;
  if (point->Kind() == kIEKindImport) {
    point->ImportedReal(value, number);
  } else {
    point->ExportReal(value, number);
  }
  // A long is saturated to the 32-bit range instead of overflowing, then sent as its two's
  // complement bits: -1 becomes 0xFFFFFFFF.
  const uint32_t bits =
      IsModbusFloatKind(kind) ? ModbusFloatBits(value) : uint32_t(FloatToIntSat(value));
  const std::array<uint8_t, 4> bytes = ModbusOrder32(bits, range->Format());
  out.insert(out.end(), bytes.begin(), bytes.end());
  return true;
}

// Unlike ModbusWordToBytes, this does not check the range's kind, nor do the two functions below;
// the caller must choose the one that fits it.
bool ModbusBytesToWord(TNodRessImportExport_* point, uint8_t b0, uint8_t b1, uint16_t number) {
  TNodRessIEModBusAddRange* range = ModbusRangeOf(point);
  if (range == nullptr) return false;
  return point->StoreImportInt(ModbusWordValue(b0, b1, range->IsSigned()), number);
}

bool ModbusBytesToFloat(TNodRessImportExport_* point, std::span<const uint8_t, 4> bytes,
                        uint16_t number) {
  TNodRessIEModBusAddRange* range = ModbusRangeOf(point);
  if (range == nullptr) return false;
  const std::array<uint8_t, 4> b{bytes[0], bytes[1], bytes[2], bytes[3]};
  return point->StoreImportReal(ModbusFloatValue(ModbusUnorder32(b, range->Format())), number);
}

bool ModbusBytesToLong(TNodRessImportExport_* point, std::span<const uint8_t, 4> bytes,
                       uint16_t number) {
  TNodRessIEModBusAddRange* range = ModbusRangeOf(point);
  if (range == nullptr) return false;
  const std::array<uint8_t, 4> b{bytes[0], bytes[1], bytes[2], bytes[3]};
  // The cast to int32_t comes before the one to double to keep the sign: 0xFFFFFFFF is stored as
  // -1, not 4294967295. A double holds every 32-bit integer exactly.
  return point->StoreImportReal(double(int32_t(ModbusUnorder32(b, range->Format()))), number);
}
