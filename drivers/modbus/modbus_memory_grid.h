// THTMLGridMBMemoryDisplay: the memory map of a Modbus address range, one
// row per point (1..Count, up to the first missing one), ten rows a page:
// its address in hexadecimal, caption, export and import values, status,
// and the exchange counters of the directions the point serves ("---" for
// the others).
//
// The captions of the kinds, formats and statuses the pages show are here
// too.
#pragma once

#include <cstdint>
#include <string>

#include "web/controls/grid.h"

class TNodRessIEModBusAddRange;

// The kind's name; with codes followed by " [R/W=3/16]" (" [R=17]" for the
// read-only kinds 10 and 11).
std::string ModbusKindCaption(int kind, bool with_codes);
std::string ModbusFormatCaption(int format);
std::string ModbusStatusCaption(int status);

class THTMLGridMBMemoryDisplay : public THTMLGrid {
 public:
  explicit THTMLGridMBMemoryDisplay(THTMLBuffer* page, TNodRessIEModBusAddRange* range);

  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;

  // The address column of point n (1-based): "0102H".
  std::string AddressText(int32_t n) const;

 private:
  TNodRessIEModBusAddRange* range_;
};
