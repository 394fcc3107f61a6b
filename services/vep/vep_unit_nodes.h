// The station's remote units as resources: the unit folder "Dossier d'UTL
// VEP" and one resource per unit ("UTL VEP"), which owns the unit's state
// and hands it to the VDC server by the unit's identifier. Units live in
// the structure file with their settings and shared points; the witness
// raises the alarm when a unit has not called within its delay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "services/vep/vdc_server.h"
#include "services/vep/vep_unit.h"
#include "tree/core/prop_table.h"

inline constexpr int32_t kClassIdRessVEPFolder = 172;
inline constexpr int32_t kClassIdRessVEPUTL = 173;

enum : int32_t {
  kUtlPropDateExchange = 35,
  kUtlPropCountExchange = 36,
  kUtlPropCmdSend = 37,
  kUtlPropCmdCancel = 38,
  kUtlPropVID = 39,
  kUtlPropWDDelay = 40,
  kUtlPropGFileName = 41,
  kUtlPropSoftClass = 42,
  kUtlPropSoftName = 43,
  kUtlPropSoftVersion = 44,
  kUtlPropSoftDate = 45,
  kUtlPropURL = 46,
  kUtlPropGMTOffset = 47,
  kUtlPropWinSum = 48,
  kUtlPropNextCall = 49,
  kUtlPropStartDate = 50,
};

class TNodRessVEPUTL;

class TNodRessVEPFolder : public TNodRessFolder {
  BRIXY_NOD_CLASS(TNodRessVEPFolder)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

  // The station's unit folder (the first made); nil when there is none.
  static TNodRessVEPFolder* Station();
  // The unit of that identifier anywhere in the station; nil when none.
  TNodRessVEPUTL* FindUnit(uint32_t vid) const;
  // A unit resource made in the folder with that identifier and the title
  // "UTL [..]"; nil when the identifier is 0, all ones or taken.
  TNodRessVEPUTL* NewUnit(uint32_t vid);
  // The units in the folder's subtree.
  size_t UnitCount() const;

 protected:
  TNodRessVEPFolder() = default;
};

class TNodRessVEPUTL : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessVEPUTL)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void AfterCopy(TNod* from) override;
  void Cycle() override;
  void RunStateChanged() override;
  // "Déconnecté" while the witness is on, "Connecté" otherwise.
  std::string ValueText() override;

  // Pages (vep_unit_pages.cpp): the status with the unit's description,
  // the installers' tab with the requests to the unit.
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleToggleAction(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  TVepUnit& Unit() { return unit_; }
  uint32_t VID() const { return unit_.VID(); }
  // Refused when another unit holds it or the unit is outside a unit
  // folder; 0 and all ones are always taken.
  bool SetVID(uint32_t vid);
  bool MadeByCaller() const { return by_caller_; }
  uint64_t Order() const { return order_; }
  // Frees every shared point that the unit no longer declares (its value
  // false), from the last to the first.
  void RemoveInvalidPoints();
  // The point whose node the unit is making (nodes named otherwise than
  // their point); empty otherwise.
  const std::string& AdoptingPointName() const { return adopting_; }
  void MarkMadeByCaller(uint64_t order) {
    by_caller_ = true;
    order_ = order;
  }

 protected:
  TNodRessVEPUTL() = default;

 private:
  void Index(bool on);
  // A unit found outside the station's unit folder at start goes into it
  // (the folder is made when there is none).
  void PlaceInFolder();
  void ShowExchange();
  void SyncTitle();
  // The point nodes follow the unit's points: made, freed, refreshed.
  void SyncPoints();
  static const TPropTable<TNodRessVEPUTL>& Props();

  TVepUnit unit_{0};
  bool indexed_ = false;
  bool place_ = false;
  bool by_caller_ = false;
  uint64_t order_ = 0;
  int32_t shown_date_ = -1;
  uint32_t shown_count_ = 0;
  std::string shown_title_;
  bool send_in_ = false;
  bool cancel_in_ = false;
  std::string shown_start_;
  uint32_t synced_count_ = 0;
  size_t synced_points_ = 0;
  std::string adopting_;
};

// The units of the station's unit folder as the VDC server's host; the
// folder is made in the resource folder when the first unit needs it.
TVepUnitHost& StationVepUnits();

void RegisterVepUnitNodeClasses();
