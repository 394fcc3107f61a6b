// TNodBallastDali (class 454, "Ballast Dali"): one DALI control gear on the
// bus of a DALI module, a child of the module's folder "Ballasts". Its own
// value tells whether it is assigned (its "Sector" alias resolves).
//
// Changes of its properties and of its sector become request bits
// (dali_levels.h); the sector walks its ballasts while the module fills
// its queue and each ballast turns its bits into frames
// (TNodBallastDali::BuildCommands). Level and parameter frames (bits 0 to
// 5, 7, 8) go only to a synchronised ballast: one whose groups were asked
// (QUERY GROUPS 0-7 and 8-15) and put right (REMOVE FROM / ADD TO GROUP),
// or 30 s after the question at the latest.
//
// Timers (seconds): alive 120 (Connected while it runs; every answer
// restarts it), status 18 (5 while unconnected: QUERY STATUS), wink 300,
// sync 30.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fieldbus/tavel/tavel_dali_nodes.h"
#include "tree/core/prop_table.h"

class TNodRessTAVELDali;
class TNodRessSecteurDali;
class TNodAlias;

enum : int32_t {
  kDaliBallastPropAddress = 1,
  kDaliBallastPropConnected = 2,
  kDaliBallastPropLibelle = 3,
  kDaliBallastPropFaultID = 4,
  kDaliBallastPropWink = 5,
  kDaliBallastPropSector = 6,
};

inline constexpr int32_t kDaliAliveSecs = 120;
inline constexpr int32_t kDaliStatusSecs = 18;
inline constexpr int32_t kDaliStatusUnconnectedSecs = 5;
inline constexpr int32_t kDaliWinkSecs = 300;
inline constexpr int32_t kDaliSyncSecs = 30;

class TNodBallastDali : public TNodDaliBallastBase {
  BRIXY_NOD_CLASS(TNodBallastDali)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  std::string GetCaption() const override;

  // ---- TNodDaliBallastBase ------------------------------------------------
  uint8_t Address() const override { return static_cast<uint8_t>(address_); }
  void SetAddress(uint8_t address) override;
  bool IsConnected() const override { return connected_; }
  void SetConnected(bool on) override;
  bool Winking() const override { return wink_; }
  void ToggleWink() override;
  void QueryStatusNow() override;
  void ApplyAnswer(uint8_t address, uint8_t command, uint8_t code, uint8_t answer) override;
  TNodDaliSectorBase* Sector() override;
  std::string SectorPath() override;
  void SetSectorPath(std::string_view path) override;
  uint8_t PhysicalMinimum() const override { return phys_min_; }
  void SetPhysicalMinimum(uint8_t percent) override { phys_min_ = percent; }
  std::string Legend() override { return libelle_; }
  void SetLegend(std::string_view text) override;
  std::string StatusText() override;

  // ---- What its sector asks -------------------------------------------------
  // Once a second, from the sector's cyclic work.
  void Tick();
  // Queues the frames its request bits call for.
  void BuildCommands(TDaliQueue& queue);
  void AddRequests(uint16_t bits) { requests_ |= bits; }
  void RemoveGroups(uint16_t groups);
  // A new synchronisation of its groups is due.
  void NeedSync();

  TNodRessTAVELDali* Module() const;
  TNodRessSecteurDali* OwnSector();
  uint16_t Requests() const { return requests_; }
  uint8_t Status() const { return status_; }
  uint8_t LastResult() const { return last_result_; }
  uint8_t FaultId() const { return static_cast<uint8_t>(fault_id_); }
  bool Synchronised() const { return synchronised_; }
  uint16_t GroupsToRemove() const { return groups_to_remove_; }
  uint8_t GroupToAdd() const { return group_to_add_; }

 protected:
  TNodBallastDali() = default;

 private:
  void ConnectedChanged();
  void WinkChanged();
  void SectorChanged();
  void AssignedChanged();
  void ApplyGroups(uint8_t command, uint8_t answer);
  TNodAlias* SectorAlias() const;
  static bool WriteAddress(TNodBallastDali& b, int32_t index, const TVODRecord& rec);

  int16_t address_ = kDaliNoAddress;
  bool connected_ = false;
  std::string libelle_;
  int8_t fault_id_ = 0;
  bool wink_ = false;
  bool assigned_ = false;
  uint8_t phys_min_ = 0;
  uint8_t last_result_ = 255;
  uint8_t status_ = 0;
  uint16_t requests_ = 0;
  uint16_t groups_to_remove_ = 0;
  uint8_t group_to_add_ = 0;
  bool synchronised_ = false;
  bool sync_wait_ = false;
  bool needs_sync_ = true;
  int32_t alive_timer_ = 0;
  int32_t status_timer_ = 0;
  int32_t wink_timer_ = 0;
  int32_t sync_timer_ = 0;

  static const TPropTable<TNodBallastDali>& Props();
};
