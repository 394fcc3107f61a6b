// TNodRessKelBusFolder (563): the resource folder that holds the sites of
// one field-bus master network, in polling order.
//
// The master network asks it for the next site on each poll (NextSite): one
// site per poll, the children in order; a complete turn sets Count (sites
// visited) and CountOk (connected among them), and the turns counted over
// ten-second windows give LoopAverage, the turn time in ms.
//
// A folder belongs to the network of its name: each master finds (or makes)
// the folder named as itself. Releasing a network leaves its folder and
// sites to the tree, so no network frees another's modules.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "fieldbus/kelbus/kelbus_stats.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodRessKelBusSite;

enum : int32_t {
  kKelBusFolderPropConnected = 35,
  kKelBusFolderPropCount = 36,
  kKelBusFolderPropCountOk = 37,
  kKelBusFolderPropLoopAverage = 38,
};

inline constexpr int32_t kClassIdKelBusFolder = 563;

class TNodRessKelBusFolder : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessKelBusFolder)

 public:
  // Boolean, class id 563, label "KelBUS Network", fixed.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  int8_t ViewLevel() const override { return 2; }
  // "Inhibited", "Connected (ok/count)" or "Unconnected".
  std::string ValueText() override;
  void Cycle() override;
  void ChildRemoved(TNod* child) override;
  // Installers: "I/O Management" (38) and "Statistics" (39).
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;
  // The bus sprite: Connected, CountOk and Count (kelbus_sprites.cpp).
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;

  // The polling step: hands the bus statistics to the site polled last,
  // steps on (unless that site holds the bus) and gives the statistics of
  // the site it returns. Nil, with an invalid record, without sites.
  TNodRessKelBusSite* NextSite(TKelBusStats& bus);
  void ResetPolling();
  TNodRessKelBusSite* SiteOfVID(uint32_t vid) const;
  void DeleteSites();
  // A stopping site asks the master to restart its scan.
  void RequestRestart() { restart_ = 1; }
  bool TakeRestart() {
    const bool r = restart_ != 0;
    restart_ = 0;
    return r;
  }
  // Resources below the folder by kind (DI, DO, AI, AO, SV, FP): the
  // total and the enabled ones. A two-output point counts as two outputs.
  struct TPointCounts {
    int32_t Total[6] = {};
    int32_t Enabled[6] = {};
  };
  TPointCounts CountPoints() const;
  // Switches every input point (DI, AI) or every output point below the
  // folder.
  void EnableInputs(bool on);
  void EnableOutputs(bool on);
  // Restarts the loop figures.
  void RestartLoopStatistics() { loop_started_ = false; }

  void SetConnected(bool on);
  bool Connected() const { return connected_; }
  int32_t Count() const { return count_; }
  int32_t CountOk() const { return count_ok_; }
  int32_t LoopAverage() const { return loop_average_; }
  uint16_t LoopMin() const { return loop_min_; }
  uint16_t LoopMax() const { return loop_max_; }
  TNodRessKelBusSite* CurrentSite() const { return current_; }

 protected:
  TNodRessKelBusFolder() = default;

 private:
  void TurnComplete();
  TNodRessKelBusSite* SiteAfter(TNod* node) const;

  bool connected_ = false;
  int32_t count_ = 0;
  int32_t count_ok_ = 0;
  int32_t loop_average_ = 0;
  TNodRessKelBusSite* current_ = nullptr;
  uint8_t restart_ = 0;
  uint8_t turn_count_ = 0;
  uint8_t turn_ok_ = 0;
  bool count_changed_ = false;
  bool count_ok_changed_ = false;
  bool loop_started_ = false;
  uint16_t lap_stamp_ = 0;
  uint16_t loop_min_ = 0xFFFF;
  uint16_t loop_max_ = 0;
  uint16_t window_timer_ = 0;
  uint32_t window_turns_ = 0;

  static const TPropTable<TNodRessKelBusFolder>& Props();
};
