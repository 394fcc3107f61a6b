// TNodRessIEEnOceanAdd: the Address property of an enOcean device point,
// the device's 32-bit radio ID. As a node value it is the text of 8
// upper-case hex digits; a text set is read as hex from its first 8
// characters, other characters skipped ("12-34" is 00001234).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "remote/core/ie_site.h"

class TNodRessIEEnOceanAdd : public TNodPropIEAddress {
  BRIXY_NOD_CLASS(TNodRessIEEnOceanAdd)

 public:
  static void Describe(TNodDescriptor& d);
  std::string AddressText() const override;
  void SetAddressText(std::string_view text) override;
  // "Sensor" and the address's own input, 8 characters.
  void HtmlAddressSection(TRessPage& page) override;
  uint32_t Id() const { return id_; }
  void SetId(uint32_t id) { id_ = id; }

 protected:
  TNodRessIEEnOceanAdd() = default;

 private:
  uint32_t id_ = 0;
};
