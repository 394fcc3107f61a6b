// THMLGridVEPSender: the channels of the station's VEP customer of one
// class, record tables (2) or point reflections (3), one row per channel
// in channel order: its number, its resource with its icon and caption,
// the status of its last exchange and the figures of its class.
//
// Main thread only, within one request.
#pragma once

#include <cstdint>
#include <string>

#include "web/controls/grid.h"

class TNodVEPCustomerRess;
class TNodRess;
class TNodVCA;
class TNodPTC;

class THMLGridVEPSender : public THTMLGrid {
 public:
  enum : int32_t {
    kFieldId = 1,
    kFieldResource = 2,
    kFieldStatus = 3,
    kFieldVCI = 4,
    kFieldPeriod = 5,
    kFieldChannels = 6,
    kFieldRecords = 7,
    kFieldRecordsMax = 8,
    kFieldSize = 9,
    kFieldCommandable = 10,
    kFieldPlanned = 11,
  };

  // rows: the rows of a page; links: the resources link to their pages
  // (the big windows).
  THMLGridVEPSender(THTMLBuffer* page, TNodVEPCustomerRess* customer, uint8_t cls, int32_t rows,
                    bool links);

  void Fill() override;
  void WriteRow(void* row, int32_t pos, int flag) override;
  std::string GetCellText(void* row, int32_t field_id) override;

 private:
  int ChannelOf(void* row) const;
  TNodVCA* TableOf(int channel) const;
  TNodPTC* PointOf(int channel) const;
  // The resource a channel speaks for.
  TNodRess* ResourceOf(int channel) const;

  TNodVEPCustomerRess* customer_;
  uint8_t class_;
  bool links_;
  size_t id_digits_ = 1;
};
