// What the DALI module (tavel_dali.h) asks of the lighting sectors and
// ballasts that live under it. The classes themselves (their requests,
// timers, group synchronisation and texts) belong to the DALI meters
// library; the module reaches them through these two bases only.
//
// A sector is a resource child of the module: the module asks each running
// sector in turn for its forward frames and tells it to recount its
// ballasts when the ballast list changed.
//
// A ballast is a child of the module's folder "Ballasts": it has its DALI
// short address (0..63, 255 = none), its sector (an alias), its physical
// minimum, the connected and wink states, and takes the answers the module
// receives for the frames sent to its address.
#pragma once

#include <cstdint>
#include <string>

#include "fieldbus/tavel/tavel_dali_queue.h"
#include "resources/ress_base.h"
#include "tree/values/variables.h"

inline constexpr int32_t kClassIdDaliSector = 455;
inline constexpr int32_t kClassIdDaliBallast = 454;
inline constexpr uint8_t kDaliNoAddress = 255;
inline constexpr uint8_t kDaliAddressMax = 63;

class TNodDaliSectorBase : public TNodRess {
  BRIXY_NOD_CLASS(TNodDaliSectorBase)

 public:
  // Appends the sector's frames (its ballasts', then its group's); false
  // when it stopped because the queue was full (it is served first next
  // time).
  virtual bool BuildCommands(TDaliQueue& queue) = 0;
  virtual void CountBallasts() = 0;

 protected:
  TNodDaliSectorBase() = default;
};

class TNodDaliBallastBase : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodDaliBallastBase)

 public:
  virtual uint8_t Address() const = 0;
  virtual void SetAddress(uint8_t address) = 0;
  virtual bool IsConnected() const = 0;
  virtual void SetConnected(bool on) = 0;
  virtual bool Winking() const = 0;
  virtual void ToggleWink() = 0;
  virtual void QueryStatusNow() = 0;
  // An answer to a frame sent to its short address.
  virtual void ApplyAnswer(uint8_t address, uint8_t command, uint8_t code, uint8_t answer) = 0;
  // The sector the alias resolves to; nil when none.
  virtual TNodDaliSectorBase* Sector() = 0;
  // The alias's path as written (to move it to another ballast).
  virtual std::string SectorPath() = 0;
  virtual void SetSectorPath(std::string_view path) = 0;
  virtual uint8_t PhysicalMinimum() const = 0;
  virtual void SetPhysicalMinimum(uint8_t percent) = 0;
  virtual std::string Legend() = 0;
  virtual void SetLegend(std::string_view text) = 0;
  virtual std::string StatusText() = 0;

  // Marked when the page changed its address in a request; the grid clears
  // it.
  bool ChangedMark() const { return changed_mark_; }
  void SetChangedMark(bool on) { changed_mark_ = on; }

 protected:
  TNodDaliBallastBase() = default;

 private:
  bool changed_mark_ = false;
};
