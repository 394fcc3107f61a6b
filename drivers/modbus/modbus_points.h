// The points of a Modbus range: bits (TNodRessIEModBusDigital, 618), 16-bit
// words (TNodRessIEModBusMOT, 647) and 32-bit values (TNodRessIEModBusAnalog,
// 619, IEEE single or signed integer by the range's Kind), their address
// property TNodPropIEAddressModBus (computed from the range: Start +
// (index - 1) x registers per point), and the codecs that turn their values
// into Modbus bytes and back by the range's Kind, Format and Signed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "remote/core/ie_site.h"

class TNodRessIEModBusAddRange;

class TNodPropIEAddressModBus : public TNodPropIEAddress {
  BRIXY_NOD_CLASS(TNodPropIEAddressModBus)

 public:
  static void Describe(TNodDescriptor& d);
  // 4 upper-case hexadecimal digits.
  std::string AddressText() const override;
  // 0 outside a range or for index 0.
  int32_t Address() const;

 protected:
  TNodPropIEAddressModBus() = default;
};

class TNodRessIEModBusDigital : public TNodRessIEDigital {
  BRIXY_NOD_CLASS(TNodRessIEModBusDigital)

 public:
  // Boolean, class id 618, label "Variable Modbus Bit", fixed.
  static void Describe(TNodDescriptor& d);

 protected:
  TNodRessIEModBusDigital() = default;
};

class TNodRessIEModBusMOT : public TNodRessIEInteger {
  BRIXY_NOD_CLASS(TNodRessIEModBusMOT)

 public:
  // Boolean, class id 647, label "Variable Modbus Word", fixed.
  static void Describe(TNodDescriptor& d);

 protected:
  TNodRessIEModBusMOT() = default;
};

class TNodRessIEModBusAnalog : public TNodRessIEReal {
  BRIXY_NOD_CLASS(TNodRessIEModBusAnalog)

 public:
  // Boolean, class id 619, label "Analogic Modbus Word", fixed.
  static void Describe(TNodDescriptor& d);

 protected:
  TNodRessIEModBusAnalog() = default;
};

// The range a point belongs to (its parent); nil otherwise.
TNodRessIEModBusAddRange* ModbusRangeOf(const TNodRessImportExport_* point);

// Encoders: the point's bytes appended to out, with the number that came
// with the value; the value is the import for a point of Kind 1 (import
// only), else the export. False, nothing appended, outside a range of a
// fitting kind.
bool ModbusWordToBytes(TNodRessImportExport_* point, std::vector<uint8_t>& out, uint16_t& number);
// The same with the point's range known (the point's parent).
bool ModbusWordToBytes(TNodRessImportExport_* point, const TNodRessIEModBusAddRange* range,
                       std::vector<uint8_t>& out, uint16_t& number);
// The export value of a 16-bit word with bits, clamped to 0..65535.
bool ModbusBitsWordToBytes(TNodRessImportExport_* point, std::vector<uint8_t>& out,
                           uint16_t& number);
bool ModbusValueToBytes32(TNodRessImportExport_* point, std::vector<uint8_t>& out,
                          uint16_t& number);
// Decoders: the value stored into the point with the number; the point's
// acceptance.
bool ModbusBytesToWord(TNodRessImportExport_* point, uint8_t b0, uint8_t b1, uint16_t number);
// Stores the word, then hands each bit to its bit point.
bool ModbusBytesToBitsWord(TNodRessImportExport_* point, uint8_t b0, uint8_t b1, uint16_t number);
bool ModbusBytesToFloat(TNodRessImportExport_* point, std::span<const uint8_t, 4> bytes,
                        uint16_t number);
bool ModbusBytesToLong(TNodRessImportExport_* point, std::span<const uint8_t, 4> bytes,
                       uint16_t number);
