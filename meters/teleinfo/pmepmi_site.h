// The PME-PMI meter (the tele-information output of medium-power customers'
// meters) and its tariff periods.
//
// TNodRessIECptPmePmi (690): a tele-information meter site of type 12 that
// also follows the meter's current tariff period ("PTCOUR1") and keeps the
// seven period energies of the last frame for its tariff-period resources,
// which live in its folder "PTariff". The folder exists only while it holds
// a period resource.
//
// TNodRessPTarifaire (394): one period of one meter. Its witness follows
// whether its period is the meter's current one; while it is, it takes the
// energies of each new frame (once: the first resource of that period to
// see the meter's new-values flag clears it), so each resource holds the
// indexes of its own period. An energy a frame did not carry keeps its pin.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "meters/teleinfo/euridis_site.h"
#include "meters/teleinfo/tic_frame.h"
#include "resources/ress_base.h"

class TNodRessFolder;
class TNodRessPTarifaire;

inline constexpr int kPmePmiContractCount = 7;
// The periods a contract of the help pop-up gives (bit n: period n).
uint32_t PmePmiContractPeriods(int contract);
// The dictionary text of period 1..12's long name; 0 beyond.
uint32_t PmePmiPeriodTextId(int period);

class TNodRessIECptPmePmi : public TNodRessIECptEuridisTIC {
  BRIXY_NOD_CLASS(TNodRessIECptPmePmi)

 public:
  // Boolean, class id 690, label "Site Compteur PME-PMI".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void ChildRemoved(TNod* child) override;

  // ---- Pages (pmepmi_pages.cpp) ----------------------------------------------
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  void HtmlPageSection(TRessPage& page) override;

  bool IsPmePmi() const override { return true; }
  bool HasPeriodFolder() const override { return folder_ != nullptr; }
  void StorePeriod(uint8_t period, const TTicEnergies& energies) override;

  // Makes or deletes the resource "Tariff" + the period's name.
  void SetTariffPeriod(int period, bool remove);
  // Every period of the contract made, every other one deleted.
  void ChooseContract(int contract);
  TNodRessPTarifaire* PeriodResource(int period) const;
  TNodRessFolder* PeriodFolder() const { return folder_; }

  uint8_t CurrentPeriod() const { return current_period_; }
  bool NewValues() const { return new_values_; }
  void ClearNewValues() { new_values_ = false; }
  const TTicEnergies& Energies() const { return energies_; }
  int Contract() const { return contract_; }

 protected:
  TNodRessIECptPmePmi() = default;
  void OnOptionChanged() override;

 private:
  TNodRessFolder* folder_ = nullptr;
  TTicEnergies energies_;
  bool new_values_ = false;
  uint8_t current_period_ = 0;
  uint8_t contract_ = 0;
};

class TNodRessPTarifaire : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessPTarifaire)

 public:
  // Boolean, class id 394, label "Période Tarifaire", fixed.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  std::string ValueText() override;
  uint32_t IconId() override;

  // ---- Pages (teleinfo_pages.cpp) ----------------------------------------------
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  // The three produced-energy pins exist unless the meter's option is 10
  // (consumption only).
  void ApplyDirectionPins();
  // The meter: the folder's parent.
  TNodRessIECptPmePmi* Meter() const;
  int Period() const { return period_; }
  void SetPeriod(int period);
  double Energy(int i) const { return energies_[size_t(i)]; }
  int32_t DateOfValues() const { return date_; }

 protected:
  TNodRessPTarifaire() = default;

 private:
  static const TPropTable<TNodRessPTarifaire>& Props();

  int8_t period_ = 0;
  std::string template_ = "^1";
  std::array<double, kTicEnergyCount> energies_{};
  int32_t date_ = 0;
};
