// A remote unit as the VDC server keeps it: its identification and software
// description, its shared points, the operator's requests (rebuild, wink,
// parameter save, parameter upload, file offer) and the handling of every
// record of its exchanges.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kernel/lib/vep_record.h"
#include "services/records/vca_text.h"
#include "services/vep/shared_point.h"
#include "services/vep/vep_file_transfer.h"

class TVepUnit {
 public:
  // Points one unit may publish; a PTPAR past it is refused.
  static constexpr size_t kMaxPoints = 1024;
  static constexpr uint32_t kMaxWatchDelay = 604800;

  explicit TVepUnit(uint32_t vid);

  uint32_t VID() const { return FVID; }
  // "UTL [" + the VID as serial-number text + "]" until the unit names itself.
  const std::string& Title() const { return FTitle; }
  // A unit resource keeps both in its properties; a new identifier gives
  // the default title.
  void SetVID(uint32_t vid);
  void SetTitle(std::string_view title) { FTitle = std::string(title.substr(0, 255)); }
  bool Active() const { return FActive; }
  void SetActive(bool active) { FActive = active; }
  int32_t DateExchange() const { return FDateExchange; }
  uint32_t CountExchange() const { return FCountExchange; }
  const TSoftHeader& Header() const { return FHeader; }
  int32_t MaxFrame() const { return FMaxFrame; }
  uint32_t WatchDelay() const { return FWatchDelay; }
  void SetWatchDelay(uint32_t seconds) { FWatchDelay = std::min(seconds, kMaxWatchDelay); }
  // True when the unit has not called within its watch delay.
  bool WitnessActive(int32_t now) const;

  // Operator requests, told to the unit at the end of its next exchange.
  bool Wink = false;
  bool RebuildAsked = false;
  bool SaveParAsked = false;
  TVepFileOffer Offer;
  TVepParamUpload Upload;

  uint8_t Identify(const VepRecord& request, int32_t now);
  uint8_t HandleRecord(const VepRecord& request, VepRecord& reply, const TVepFileReader& read);
  uint8_t EndExchange(VepRecord& reply);

  // The point of a name (first 19 characters, without case); nil if none.
  TSharedPoint* FindPoint(std::string_view name);
  // A point of the code's kind under the name, at the end of the points
  // (the zone points PT_Z01.. stay last); nil for a kind without class or
  // past the cap.
  TSharedPoint* CreatePoint(uint32_t code, std::string_view name);
  const std::vector<std::unique_ptr<TSharedPoint>>& Points() const { return FPoints; }
  void RemovePoint(const TSharedPoint* point);
  // Frees every invalidated point (the page's tool button).
  void RemoveInvalid();
  void InvalidateAll();
  void SendAll();
  void CancelAll();
  void SetAllParLocal(bool local);
  bool AllParLocal() const;

 private:
  uint8_t HandlePTPAR(const VepRecord& request);
  void Reindex();

  uint32_t FVID;
  std::string FTitle;
  bool FActive = true;
  int32_t FDateExchange = 0;
  uint32_t FCountExchange = 0;
  uint32_t FWatchDelay = 900;
  TSoftHeader FHeader;
  int32_t FMaxFrame = 4096;
  std::vector<std::unique_ptr<TSharedPoint>> FPoints;
  std::unordered_map<std::string, TSharedPoint*> FByName;
};

// A point name as it may stand in the tree: letters, digits and "_", at
// most 19 characters.
std::string VepPointName(std::string_view text);
