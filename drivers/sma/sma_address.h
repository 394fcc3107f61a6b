// TNodPropIEAddressSMA: the address of an SMA point. Its channel name
// (property 1, "LibOri") is the SMA name ("meta") of a channel or parameter;
// the allowed values of an enumerated parameter (property 2, "Option") come
// from the device as "|"-separated texts. The value waiting to be written,
// the device's limits and the export number of the last write are run-time
// fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

class TNodRessImportExport_;

class TNodPropIEAddressSMA : public TNodPropIEAddress {
  BRIXY_NOD_CLASS(TNodPropIEAddressSMA)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  std::string AddressText() const override { return channel_name_; }
  void SetAddressText(std::string_view text) override;
  // "Libellé original" and the channel name (sma_pages.cpp).
  void HtmlAddressSection(TRessPage& page) override;

  const std::string& ChannelName() const { return channel_name_; }
  const std::string& Options() const { return options_; }
  void SetOptions(std::string_view text) { options_.assign(text.substr(0, 255)); }
  const std::string& ValueToWrite() const { return value_to_write_; }
  void SetValueToWrite(std::string_view text) { value_to_write_.assign(text.substr(0, 255)); }
  const std::string& MinText() const { return min_text_; }
  const std::string& MaxText() const { return max_text_; }
  void SetLimits(std::string_view min, std::string_view max) {
    min_text_.assign(min.substr(0, 255));
    max_text_.assign(max.substr(0, 255));
  }
  uint16_t ExportNumber() const { return export_number_; }
  void SetExportNumber(uint16_t number) { export_number_ = number; }

 protected:
  TNodPropIEAddressSMA() = default;

 private:
  std::string channel_name_;
  std::string options_;
  std::string value_to_write_;
  std::string min_text_;
  std::string max_text_;
  uint16_t export_number_ = 0;

  static const TPropTable<TNodPropIEAddressSMA>& Props();
};

// The SMA address of a point; nil when it has none.
TNodPropIEAddressSMA* SmaAddressOf(const TNodRessImportExport_* point);
