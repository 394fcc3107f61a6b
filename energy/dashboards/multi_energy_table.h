// TNodVCA_TDB_ME: the record table of the multi-energy dashboard. Its
// structure editor starts with the energies wanted: water and gas (on or
// off) and electricity (none, one meter, or peak and off-peak hours). A
// change there adds or removes the energy's named field in the working
// copy; the user still confirms it as any other change of the structure.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "services/records/vca_dashboard.h"

// What the block's field keys edit: (2, 9) water, (3, 9) gas, (4, 9)
// electricity.
inline constexpr uint16_t kTDBMEKeyEnergies = 9;
inline constexpr uint16_t kTDBMEKeyWater = 2;
inline constexpr uint16_t kTDBMEKeyGas = 3;
inline constexpr uint16_t kTDBMEKeyElec = 4;

// The electricity wanted.
enum : uint8_t { kTDBMEElecNone = 0, kTDBMEElecStandard = 1, kTDBMEElecPeakHours = 2 };

class TNodVCA_TDB_ME : public TNodVCADashboard_ {
  BRIXY_NOD_CLASS(TNodVCA_TDB_ME)

 public:
  static void Describe(TNodDescriptor& d) { TNodVCADashboard_::Describe(d); }
  void HtmlExtraSettings(THTMLBuffer& page) override;
  bool HandleExtraPost(THTMLBuffer& page, uint16_t part, uint16_t what,
                       std::string_view value) override;
  bool ExtraPostHolds() const override { return changed_; }

  bool WaterOn() const { return water_; }
  bool GasOn() const { return gas_; }
  uint8_t Electricity() const { return elec_; }

 protected:
  TNodVCA_TDB_ME() = default;

 private:
  // The energies as the working copy holds them; false without one.
  bool ReadWorkingCopy();
  void SetWater(bool on);
  void SetGas(bool on);
  void SetElectricity(uint8_t elec);

  bool water_ = false;
  bool gas_ = false;
  uint8_t elec_ = kTDBMEElecNone;
  // Set by the block's change, cleared when the editor is shown again.
  bool changed_ = false;
};
