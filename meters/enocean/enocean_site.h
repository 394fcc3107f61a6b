// TNodRessIE_BXSNet (367, also made by 359): one enOcean radio network as an
// import/export site. It is bound to up to four gateway connections (the
// site's Connexion alias and Cnx2..Cnx4), owns the device points below it
// (enocean_point.h) and routes each telegram a gateway hears to the point
// whose Address holds the sender ID. A telegram of an unknown sender never
// makes a point by itself: while learning (SearchMode 1 or 2) the first
// one that qualifies waits in the learning slot until the installer picks
// a class for it on the learning page, or cancels.
//
// Who calls HandleTelegram: the enOcean gateway sessions (enocean_driver.h)
// and the display terminals that hear telegrams; each call counts as an
// exchange of the site.
#pragma once

#include <cstdint>

#include "meters/enocean/enocean_frame.h"
#include "meters/enocean/enocean_learning.h"
#include "remote/core/ie_site.h"
#include "tree/core/prop_table.h"

class TEnOceanDeviceRef;
class TNodRessIEEOM;

class TNodRessIE_BXSNet : public TNodRessIESite {
  BRIXY_NOD_CLASS(TNodRessIE_BXSNet)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void ChildRemoved(TNod* child) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  const TNodClass& AddressClass() const override;

  // True when a point took the telegram or a teach-in profile was stored;
  // device: the sender's point when its class accepts the telegram type.
  bool HandleTelegram(const TEnOceanTelegram& telegram, TNodRessIEEOM*& device);
  // The first device point of the subtree, depth first, with that ID.
  TNodRessIEEOM* FindDevice(uint32_t sender_id);
  // Whether the connection is one of the site's four gateways.
  bool ServesConnexion(const TNod* connection) const;

  // ---- Learning --------------------------------------------------------------
  uint8_t SearchMode() const { return uint8_t(search_mode_); }
  bool SlotHolds() const { return slot_.senderId != 0; }
  const TEnOceanTelegram& LearningSlot() const { return slot_; }
  void ClearLearningSlot() { slot_ = {}; }
  // Makes a point of the class for the telegram in the slot, titled
  // "Sensor ID=<address>" and given the kept telegram; the slot is emptied
  // in every case. Nil when the slot is empty or the class id names no
  // enOcean device class.
  TNodRessIEEOM* CreateLearntPoint(int32_t class_id);
  // The class ids offered for the kept telegram, in the learning page's
  // order (two columns).
  std::vector<int32_t> OfferedClasses() const;

  // ---- Pages (enocean_site_pages.cpp) -------------------------------------------
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  // "Sensor list": the device list in a window of its own.
  void HtmlToolButtons(TRessPage& page) override;
  // The device list (section 39) is a page of its own.
  bool SectionIsOwnPage(int32_t section) const override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  // The device list reloads itself (a setting of the running station, not
  // stored).
  bool AutoRefresh() const { return auto_refresh_; }
  // RxCount := 0 on every point, beside the inherited reset.
  void ResetAllStatistics();

 protected:
  TNodRessIE_BXSNet() = default;

 private:
  void LearningSection(TRessPage& page);
  void ParametersSection(TRessPage& page);
  void SensorListPage(TRessPage& page);

  TEnOceanTelegram slot_;
  int8_t search_mode_ = 0;
  bool auto_refresh_ = false;
  TNodAlias* cnx_[3] = {nullptr, nullptr, nullptr};

  static const TPropTable<TNodRessIE_BXSNet>& Props();
};

void RegisterEnOceanSiteClass();
