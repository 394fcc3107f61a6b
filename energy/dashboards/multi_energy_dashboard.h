// TNodRessTDB_ME: the multi-energy dashboard. A building's water, gas and
// electricity (one meter, or peak and off-peak hours) are fields of its
// record table: one consumption chart per energy (peak and off-peak hours
// share one), a key figure per energy over the zoom period (also per
// square metre of the building's area) and a statistics row each. Every
// energy that has a field has its colour (38..42) and its hide-negatives
// switch (43..47). Its record table (multi_energy_table.h) lets the
// structure editor choose the energies.
//
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "trends/dashboards/dashboard_resource.h"
#include "tree/core/prop_table.h"

inline constexpr int32_t kClassIdRessTDBME = 697;
inline constexpr int32_t kTDBMEPropArea = 37;
inline constexpr int32_t kTDBMEPropFirstColour = 38;  // 38..42
inline constexpr int32_t kTDBMEPropFirstMNV = 43;     // 43..47
inline constexpr int32_t kTDBMEPropFirstInput = 48;
inline constexpr int kTDBMEEnergies = 5;

enum TDBEnergy : int { kTDBWater, kTDBGas, kTDBElec, kTDBElecOnPeak, kTDBElecOffPeak };

class TNodRessTDB_ME : public TNodRessTDB_ {
  BRIXY_NOD_CLASS(TNodRessTDB_ME)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  int PTClassIndex() const override { return kPTClassMultiEnergy; }
  void SetupVCAFields() override;
  void UpdateVCAInputs() override;
  std::string ValueText() override;
  void AdjustIconRecord(TRessIconRecord& rec) override;
  void HtmlPageSection(TRessPage& page) override;
  void RenderDashboard(THTMLBuffer& page) override;

  // The record table's field of the energy; 0 when it has none.
  int Field(int energy) const { return energies_[size_t(energy)].field; }
  double Area() const { return area_; }
  // The key figure texts of the energy over the zoom period: the
  // consumption and, with an area, per square metre; empty without data.
  void KeyFigure(int energy, std::string& value, std::string& per_m2);

 protected:
  TNodRessTDB_ME();

 private:
  static constexpr int32_t kPTClassMultiEnergy = 20;
  static const TPropTable<TNodRessTDB_ME>& Props();
  template <int E>
  friend struct TMEEnergyRows;
  struct TEnergy {
    int field = 0;
    std::string colour;
    bool hide_negatives = false;
  };
  void WriteResizeScript(THTMLBuffer& page, int charts);

  double area_ = 0;
  std::array<TEnergy, kTDBMEEnergies> energies_;
};
