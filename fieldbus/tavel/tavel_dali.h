// TNodRessTAVELDali (model 527, class 215, type code 22): the TAVEL module
// that masters a DALI lighting bus. Its resource children are the lighting
// sectors, its folder "Ballasts" holds one ballast per control gear
// (tavel_dali_nodes.h); both decide which forward frames to send and put
// them in the module's queue (tavel_dali_queue.h).
//
// Request sub-frame (at most 64 bytes once escaped on the field bus):
//   [length][8][mode][request counter] then, in mode 8, the wink address,
//   or, in mode 0, queued commands.
// Mode: 1 while a search request is pending, 3 when it re-addresses the
// whole bus; otherwise 8 while a ballast winks; otherwise 0. The wink
// address and the commands go only while the bus is ready, no short
// circuit is reported and at least 16 bytes are left; commands moreover
// only while no search runs.
//
// Reply sub-frame: byte 3 the status (bit 0 search request taken, bit 1 a
// search result follows, bit 2 bus ready, bit 4 short circuit), then the
// answers, or with bit 1 the 8-byte map of the 64 short addresses found.
//
// Search: "new ballasts" keeps the addresses the ballasts have and adds a
// ballast B01.. for every address found that none has; "rebuild" first
// takes every ballast's address away (255) and hands the addresses found
// to the ballasts in folder order. A search ends with its result, after
// 270 s, or when stopped from the page.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fieldbus/tavel/tavel_dali_queue.h"
#include "fieldbus/tavel/tavel_module.h"

class TNodDaliSectorBase;
class TNodDaliBallastBase;
class TNodFolder;

inline constexpr int32_t kClassIdTavelDali = 215;
inline constexpr uint8_t kTavelTypeCodeDali = 22;
inline constexpr int32_t kDaliSearchSecs = 270;
inline constexpr size_t kDaliQueueFillMax = 19;  // entries before filling stops
inline constexpr size_t kDaliSectorsMax = 64;
inline constexpr size_t kDaliBallastsMax = 64;

enum : int32_t {
  kDaliModPropCount = 37,
  kDaliModPropCountOk = 38,
  kDaliModPropDetectedCC = 39,
  kDaliModPropBallasts = 40,
};

// Status bits of a reply.
enum : uint8_t {
  kDaliStatusSearchTaken = 0x01,
  kDaliStatusSearchResult = 0x02,
  kDaliStatusBusReady = 0x04,
  kDaliStatusShortCircuit = 0x10,
};

enum : uint8_t {
  kDaliModeCommands = 0,
  kDaliModeSearch = 1,
  kDaliModeReaddress = 3,
  kDaliModeWink = 8,
};

class TNodRessTAVELDali : public TNodRessTAVEL {
  BRIXY_NOD_CLASS(TNodRessTAVELDali)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  std::string ValueText() override;
  void Cycle() override;
  void ChildRemoved(TNod* child) override;

  void BuildData(std::string& sub, size_t budget) override;
  bool DecodeData(std::string_view sub) override;

  // Pages (tavel_dali_pages.cpp).
  void HtmlPage(THTMLBuffer& page) override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  void HtmlToolButtons(TRessPage& page) override;

  // ---- What the sectors and ballasts use --------------------------------
  TDaliQueue& Queue() { return queue_; }
  TNodFolder* BallastFolder() const;
  TNodDaliBallastBase* BallastByAddress(uint8_t address) const;
  // The n-th ballast of the folder (1-based); nil past the last.
  TNodDaliBallastBase* Ballast(int32_t n) const;
  int32_t BallastCount() const;
  TNodDaliSectorBase* Sector(int32_t n) const;
  int32_t SectorCount() const;
  TNodDaliSectorBase* FirstSector() const { return Sector(1); }
  void RequestRecount() { recount_ = true; }
  bool RecountRequested() const { return recount_; }
  uint8_t WinkAddress() const { return wink_address_; }
  void SetWinkAddress(uint8_t address) { wink_address_ = address; }
  // Every sector recounts its ballasts.
  void RecountSectors();

  // ---- Search ------------------------------------------------------------
  // "Search for new ballasts" (on) or its stop (off).
  void StartSearch(bool readdress);
  void StopSearch();
  bool SearchInProgress() const { return search_in_progress_; }
  bool SearchRequestPending() const { return search_pending_; }
  bool Readdressing() const { return readdress_; }
  // Takes every ballast's address away, then searches re-addressing.
  void Rebuild();
  // Adds a ballast "B" + 2 digits, switched on, in the first sector.
  TNodDaliBallastBase* AddBallast(uint8_t address);
  TNodDaliSectorBase* AddSector();

  bool BusReady() const { return bus_ready_; }
  bool DetectedCC() const { return detected_cc_; }
  uint8_t Count() const { return count_; }
  uint8_t CountOk() const { return count_ok_; }
  uint8_t RequestCounter() const { return request_counter_; }
  uint8_t NextTag() const { return next_tag_; }
  uint8_t Mode() const;

  // Once per second: queue expiry and the search timer (the cycle calls it
  // when the root's second changes).
  void EverySecond();

 protected:
  TNodRessTAVELDali() = default;

 private:
  void FillQueue();
  void ApplySearchMap(uint64_t map);
  void ApplyAnswer(const TDaliAnswer& answer);
  std::string NewBallastName() const;
  // What an editor posted on page 1042 (addresses, search, wink, adds and
  // deletes) or 1043 (sectors).
  void TakePost(THTMLBuffer& page, int32_t arg);
  // A posted address: 0..63 or 255; taking one another ballast has swaps
  // the two's addresses, sectors and physical minimums.
  void PostAddress(TNodDaliBallastBase& ballast, std::string_view text);

  TDaliQueue queue_;
  uint8_t count_ = 0;
  uint8_t count_ok_ = 0;
  bool detected_cc_ = false;
  bool recount_ = false;
  uint8_t next_tag_ = kDaliTagFirst;
  uint8_t next_sector_ = 1;
  int32_t last_second_ = 0;
  bool search_in_progress_ = false;
  bool search_pending_ = false;
  bool readdress_ = false;
  int32_t search_timer_ = 0;
  uint8_t wink_address_ = 255;
  bool bus_ready_ = true;
  uint8_t request_counter_ = 0;
  bool released_ = false;

  static const TPropTable<TNodRessTAVELDali>& Props();
};

void RegisterTavelDaliClasses();
