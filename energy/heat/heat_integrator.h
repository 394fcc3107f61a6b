// TNodRessHVAC_IET: the thermal energy integrator. Every 10 s or every
// minute of the station's local clock it takes the water volume counted
// since the last step, multiplies it by the supply-return temperature
// difference and a temperature-dependent coefficient, and adds the energy
// to a totaliser and to a counter that its ClearCount input clears; the
// step's flow, power and temperature difference are its outputs.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

inline constexpr int32_t kClassIdRessHVACIET = 556;

inline constexpr int32_t kIETTempOut = 35;
inline constexpr int32_t kIETTempIn = 36;
inline constexpr int32_t kIETVolume = 37;
inline constexpr int32_t kIETClearCount = 38;
inline constexpr int32_t kIETDelta = 39;
inline constexpr int32_t kIETFlow = 40;
inline constexpr int32_t kIETEnergy = 41;
inline constexpr int32_t kIETTotalEnergy = 42;
inline constexpr int32_t kIETTotalVolume = 43;
inline constexpr int32_t kIETCountEnergy = 44;
inline constexpr int32_t kIETCountVolume = 45;
inline constexpr int32_t kIETEnergyRaw = 46;
inline constexpr int32_t kIETTotalEnergyRaw = 47;
inline constexpr int32_t kIETCountEnergyRaw = 48;
inline constexpr int32_t kIETUnit = 49;
inline constexpr int32_t kIETPeriod = 50;
inline constexpr int32_t kIETEventInitCalcul = 51;
inline constexpr int32_t kIETEventInitTEnergy = 52;
inline constexpr int32_t kIETEventInitTVolume = 53;

// The energy units by Unit (kIETUnit) and what a raw Wh value is divided by
// for each.
inline constexpr std::string_view kIETUnitTexts[] = {"Wh", "kWh", "MWh"};
inline constexpr double kIETUnitDivisors[] = {1, 1000, 1000000};

// The coefficient of the integration at a temperature difference dT:
// segment |dT| (0..50) of the table, a x dT + b.
double IETCoefficient(double dt);

class TNodRessHVAC_IET : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessHVAC_IET)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void Cycle() override;
  std::string ValueText() override;
  std::string ValueText16() override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;

  // Pages (heat_integrator_pages.cpp).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  double EnergyRaw() const { return energy_raw_; }
  double TotalEnergyRaw() const { return total_energy_raw_; }
  double CountEnergyRaw() const { return count_energy_raw_; }
  int32_t TotalVolume() const { return total_volume_; }
  int32_t CountVolume() const { return count_volume_; }
  int32_t Flow() const { return flow_; }
  int32_t Delta() const { return delta_; }
  // 1, 1000 or 1000000 by Unit; its text.
  double Divisor() const;
  std::string UnitText() const;
  int StepsPerHour() const { return period_ == 0 ? 360 : 60; }

 protected:
  TNodRessHVAC_IET() = default;

 private:
  static const TPropTable<TNodRessHVAC_IET>& Props();
  friend struct TIETRows;
  bool Loading() const;
  void Step();
  // Stores v into the member and reports it; true when it changed.
  template <class V>
  bool Store(int32_t index, V& member, V v);
  void StoreTotals(double energy);
  void Event(int8_t level, std::string_view text);
  std::string TotaliserText() const;

  double energy_raw_ = 0;
  double total_energy_raw_ = 0;
  double count_energy_raw_ = 0;
  int32_t delta_ = 0;
  int32_t flow_ = 0;
  int32_t total_volume_ = 0;
  int32_t count_volume_ = 0;
  int8_t unit_ = 0;
  int8_t period_ = 0;
  int8_t event_calcul_ = 0;
  int8_t event_total_energy_ = 0;
  int8_t event_total_volume_ = 0;
  int32_t last_volume_ = 0;
  int last_bucket_ = 0;
  bool take_volume_ = true;
  bool start_event_ = false;
  bool clear_in_ = false;
};
