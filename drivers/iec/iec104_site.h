// TNodRessIESiteIEC104 (395): one common address (CA) of the station as an
// IEC 60870-5-104 outstation. Its children are its address ranges
// (iec104_range.h); the session of its connection (iec104_driver.h) serves
// the master's requests for its CA from them.
#pragma once

#include <cstdint>

#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

class TNodRessIEC104AddRange;

class TNodRessIESiteIEC104 : public TNodRessIESite {
  BRIXY_NOD_CLASS(TNodRessIESiteIEC104)

 public:
  // Boolean, class id 395.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  // Pages (iec104_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  uint16_t CommonAddress() const { return uint16_t(address_); }
  void SetCommonAddress(int32_t address);
  void SetConnectedFlag(bool on);
  // Range number n (1-based, child order); nil past the last.
  TNodRessIEC104AddRange* Range(int32_t n) const;
  // The first range (child order) that holds the IOA; it answers when it is
  // of the kind, else nil, with in_range telling whether any range held it.
  TNodRessIEC104AddRange* FindForCommand(uint8_t kind, uint32_t ioa, bool& in_range) const;

 protected:
  TNodRessIESiteIEC104() = default;

 private:
  int32_t address_ = 0;

  static const TPropTable<TNodRessIESiteIEC104>& Props();
};
