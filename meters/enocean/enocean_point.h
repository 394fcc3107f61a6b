// TNodRessIEEOM: an enOcean device known to the station, an import point of
// its radio network site (enocean_site.h). The site hands it every telegram
// its sender ID names and whose type the class accepts; the class decodes it
// (DecodeTelegram) into its own properties and pins. The base keeps what all
// devices share: the reception date and count, the radio level, the profile
// a teach-in telegram announced, and the watchdog that makes a silent device
// Unconnected and puts the point in fault.
//
// The class has no class id: each device class (enocean_sensors.h,
// enocean_valve.h) derives from it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "meters/enocean/enocean_frame.h"
#include "meters/enocean/enocean_learning.h"
#include "remote/core/ie_point.h"
#include "tree/core/prop_table.h"

class TEnOceanDeviceRef;

// The choices of a select of values 0..n-1 with these captions, the current
// one marked for the page writer ("#1=...").
std::string EnOceanChoices(std::initializer_list<std::string> captions, int current);
// The node icon and the page picture of a device class; 0 for another id.
uint32_t EnOceanClassIcon(int32_t class_id);
uint32_t EnOceanClassPicture(int32_t class_id);

class TNodRessIEEOM : public TNodRessImportExport_ {
  BRIXY_NOD_CLASS(TNodRessIEEOM)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // Unconnected once WatchDog seconds pass after the last telegram; the
  // fault is LowBattery or Unconnected, then the import/export fault.
  // Under another site the point gets that site's address class.
  void Moved() override;
  void Cycle() override;
  void StatusValueText(TCaretArgs& tags) override;
  void SetStatusTags(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  // The class's page picture.
  uint32_t IconId() override;

  // ---- The site's calls ------------------------------------------------------
  // The ESP2 type code the class accepts (5 RPS, 6 1BS, 7 4BS); none here.
  virtual uint8_t ExpectedOrg() const { return 0; }
  // The class id of the device class (enocean_decode.h); 0 here.
  virtual uint16_t DeviceClassId() const { return 0; }
  // Stores the radio level; true when the telegram was taken.
  virtual bool DecodeTelegram(const TEnOceanTelegram& telegram);
  // The class's own status tags (^3 and up).
  virtual void StatusArgs(TCaretArgs& tags) { (void)tags; }
  // The parameter rows of an installer (section 13).
  virtual void HtmlDeviceParams(TRessPage& page);
  // The device's teach-in query was heard (before the driver answers it).
  virtual void TeachInHeard() {}
  // The point as the driver answers it; nil for receive-only classes.
  virtual TEnOceanDeviceRef* DeviceRef() { return nullptr; }

  // A telegram the site gave and the decoder took: Received, the date and
  // the count.
  void CountReception();
  // A teach-in telegram of this device: the profile it announces.
  void StoreProfile(const TEnOceanProfile& profile);
  // RxCount := 0 beside the inherited reset.
  void ResetReceptionCount();
  // The ID the Address property holds; 0 without one.
  uint32_t SenderId() const;
  bool HasAddress() const;
  void SetSenderId(uint32_t id);

  int32_t RxCount() const { return rx_count_; }
  int32_t LastRxTime() const { return last_rx_; }
  int32_t WatchDog() const { return watchdog_; }
  int16_t RadioLevel() const { return radio_level_; }
  bool Received() const { return received_; }
  bool Unconnected() const { return unconnected_; }
  bool LowBattery() const { return low_battery_; }
  int32_t TProfile() const { return tprofile_; }
  int32_t TType() const { return ttype_; }
  int32_t TManufacturer() const { return tmanufacturer_; }
  // The device fault: low battery or unconnected.
  bool DeviceFault() const { return low_battery_ || unconnected_; }

 protected:
  TNodRessIEEOM() = default;
  void SetReportsBattery() { device_flags_ |= 1; }
  void SetLowBattery(bool low) { low_battery_ = low; }
  void SetWatchDog(int32_t seconds);
  // Made from the class's create: the status template and the witness text.
  void SetCreateTexts(std::string_view status_template, uint32_t witness_text);
  void KeepAddress();
  bool JustUnconnected() const { return unconnected_ && !was_unconnected_; }

 private:
  int32_t last_rx_ = 0;
  int32_t rx_count_ = 0;
  int32_t watchdog_ = 2400;
  int32_t tprofile_ = 0;
  int32_t ttype_ = 0;
  int32_t tmanufacturer_ = 0;
  int16_t radio_level_ = 255;
  uint8_t device_flags_ = 0;
  bool received_ = false;
  bool unconnected_ = false;
  bool was_unconnected_ = false;
  bool low_battery_ = false;

  static const TPropTable<TNodRessIEEOM>& Props();
};
