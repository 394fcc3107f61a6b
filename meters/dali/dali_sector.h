// TNodRessSecteurDali (class 455, "Secteur DALI"): a lighting zone under a
// DALI module, commanding its ballasts (those whose "Sector" alias points
// here) with one level and one set of lighting parameters. A sector that
// owns a DALI group ("SyncSector", the smallest group no other sector of
// the module holds) sends its level and settings once to the group address;
// without a group each connected ballast is commanded on its own.
//
// Level (SectorLevel): ManualVal while forced ("Manual" not 0), else 0 for
// a SetPoint of 0, else the SetPoint held to MinLevel..MaxLevel. MinLevel
// never goes below the highest physical minimum its ballasts report.
//
// Fault by "WMode": 0 a ballast is missing (CountOk below Count), 1 a lamp
// fails, 2 either; the witness follows the fault.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "fieldbus/tavel/tavel_dali_nodes.h"
#include "meters/dali/dali_levels.h"
#include "tree/core/prop_table.h"

class TNodRessTAVELDali;
class TNodBallastDali;

enum : int32_t {
  kDaliSectorPropSet = 35,
  kDaliSectorPropSetPoint = 36,
  kDaliSectorPropCount = 37,
  kDaliSectorPropCountOk = 38,
  kDaliSectorPropSyncSector = 39,
  kDaliSectorPropGroupDali = 40,
  kDaliSectorPropMaxLevel = 41,
  kDaliSectorPropMinLevel = 42,
  kDaliSectorPropFadeTime = 43,
  kDaliSectorPropPwOnLevel = 44,
  kDaliSectorPropDefLevel = 45,
  kDaliSectorPropManual = 46,
  kDaliSectorPropManualVal = 47,
};

// The queue fill at which a sector's walk of its ballasts stops.
inline constexpr size_t kDaliSectorQueueBytes = 160;

class TNodRessSecteurDali : public TNodDaliSectorBase {
  BRIXY_NOD_CLASS(TNodRessSecteurDali)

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
  std::string ValueText() override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  // ---- TNodDaliSectorBase ---------------------------------------------------
  bool BuildCommands(TDaliQueue& queue) override;
  void CountBallasts() override;

  uint8_t SectorLevel();
  void RequestSettings(uint16_t bits);
  // The smallest group 0..15 no sector of the module holds (this one
  // included); 16 when all are taken, and SyncSector goes off.
  uint8_t FreeGroup();
  TDaliSettings Settings();
  // A ballast's physical minimum: the lowest MinLevel allowed rises to it,
  // and MinLevel too when below; true when MinLevel rose.
  bool RaiseMinimum(uint8_t percent);

  TNodRessTAVELDali* Module() const;
  uint8_t Group() const { return static_cast<uint8_t>(group_); }
  bool HasGroup() const { return group_ < kDaliNoGroup; }
  bool SyncSector() const { return sync_sector_; }
  uint8_t MinLevel() const { return static_cast<uint8_t>(min_); }
  uint8_t MaxLevel() const { return static_cast<uint8_t>(max_); }
  uint8_t LowestMinimum() const { return lowest_min_; }
  bool Manual() const { return manual_ != 0; }
  uint16_t Requests() const { return requests_; }
  uint8_t Count() const { return count_; }
  uint8_t CountOk() const { return count_ok_; }
  bool LampFault() const { return lamp_fault_ != 0; }

 protected:
  TNodRessSecteurDali() = default;

 private:
  void SyncChanged();
  // The fault by "WMode" from the counts and the lamp-fault byte.
  bool FaultNow();
  void UpdateFault();
  void StoreGroup(uint8_t group);
  bool SetPointInput(int32_t& value) const;
  bool SetInput() const;
  bool ClampedLevel(int32_t index, const TVODRecord& rec, int8_t& field);
  static bool WriteMax(TNodRessSecteurDali& s, int32_t index, const TVODRecord& rec);
  static bool WriteMin(TNodRessSecteurDali& s, int32_t index, const TVODRecord& rec);
  static bool WriteLevel(TNodRessSecteurDali& s, int32_t index, const TVODRecord& rec);
  static bool WriteManualVal(TNodRessSecteurDali& s, int32_t index, const TVODRecord& rec);
  static bool ReadManualVal(TNodRessSecteurDali& s, TVODRecord& rec);
  static bool ReadCount(TNodRessSecteurDali& s, TVODRecord& rec);
  static bool ReadCountOk(TNodRessSecteurDali& s, TVODRecord& rec);
  void RequestLevel() { RequestSettings(DaliBit(kDaliReqLevel)); }
  void RequestMax() { RequestSettings(DaliBit(kDaliReqMax)); }
  void RequestMin() { RequestSettings(DaliBit(kDaliReqMin)); }
  void RequestFade() { RequestSettings(DaliBit(kDaliReqFade)); }
  void RequestPowerOn() { RequestSettings(DaliBit(kDaliReqPowerOn)); }
  void RequestFailure() { RequestSettings(DaliBit(kDaliReqFailure)); }

  bool sync_sector_ = true;
  int8_t group_ = kDaliNoGroup;
  int8_t max_ = 100;
  int8_t min_ = 0;
  int8_t fade_ = 0;
  int8_t power_on_ = 50;
  int8_t failure_ = 50;
  int8_t manual_ = 0;
  int8_t manual_val_ = 0;
  int32_t last_second_ = -1;
  int32_t cursor_ = 0;
  uint8_t lowest_min_ = 0;
  uint16_t requests_ = 0;
  uint8_t lamp_fault_ = 0;
  uint8_t count_ = 0;
  uint8_t count_ok_ = 0;

  static const TPropTable<TNodRessSecteurDali>& Props();
};

void RegisterMetersDaliClasses();
