// Decoding one tele-information frame into a meter site's points.
//
// The decoder sees the site through TTicMeter: its meter type, its import
// points in child order (each the variable it reads), and where values go.
// A group's label selects the points whose variable carries that label
// (letters without case); the value's ':'-separated fields are shared out,
// Offset fields skipped and Octet fields taken per point, until none remain.
//
// PME-PMI meters also give the tariff period ("PTCOUR1") and seven period
// energies; the decoder hands them over once per frame (StorePeriod).
//
// Bounds: at most kTicPmePmiGroupMax groups on a PME-PMI meter; after four
// bad groups of another meter the rest of the frame is ignored; a value with
// fewer fields than its points take never drives the count of remaining
// fields below zero, and the following groups are still read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "meters/teleinfo/meter_catalogue.h"
#include "meters/teleinfo/tic_frame.h"

inline constexpr int kTicPmePmiGroupMax = 61;
inline constexpr int kTicBadGroupMax = 4;
// Variables of the four-quadrant meter read after its "Appli" group.
inline constexpr int kTicInjectionChainFirst = 113;

struct TTicEnergies {
  std::array<double, kTicEnergyCount> value{};
  std::array<bool, kTicEnergyCount> present{};
};

class TTicMeter {
 public:
  virtual ~TTicMeter() = default;
  virtual int MeterTypeIndex() const = 0;
  virtual bool IsPmePmi() const { return false; }
  // Whether the site keeps tariff-period resources (its folder exists).
  virtual bool HasPeriodFolder() const { return false; }
  // The local time in kernel seconds, for dates read without their year.
  virtual int32_t LocalTime() const = 0;

  // The import points, in child order.
  virtual size_t PointCount() const = 0;
  virtual int PointVariable(size_t point) const = 0;
  // Whether the point's cyclic work is on (a stopped point takes nothing).
  virtual bool PointRunning(size_t point) const = 0;
  virtual std::string_view PointTimestamp(size_t point) const = 0;
  virtual void SetPointTimestamp(size_t point, std::string_view stamp) = 0;
  virtual bool PointHasUnit(size_t point) const = 0;
  virtual void SetPointUnit(size_t point, std::string_view unit) = 0;
  virtual void StoreText(size_t point, std::string_view text) = 0;
  virtual void StoreReal(size_t point, double value) = 0;
  virtual void StoreInteger(size_t point, int32_t value) = 0;

  // PME-PMI: the frame's period (1..12, 255 for a name outside the list)
  // and its energies.
  virtual void StorePeriod(uint8_t period, const TTicEnergies& energies) {
    (void)period;
    (void)energies;
  }
};

// The readers' bookkeeping of failed frames: a meter that sends a bad frame
// now and then is not in error; the third failure in a row counts one error
// and the count starts again.
class TTicFailureCount {
 public:
  void Decoded() { count_ = 0; }
  // True when this failure counts as an error.
  bool Failed() {
    if (++count_ <= 2) return false;
    count_ = 0;
    return true;
  }
  uint8_t Count() const { return count_; }

 private:
  uint8_t count_ = 0;
};

// False for an empty frame, a frame without groups, and on a PME-PMI meter
// for a bad checksum anywhere, more than 61 groups or two "PTCOUR1" groups.
bool TicDecodeFrame(TTicMeter& meter, std::string_view frame);

// The text of a date variable (hour, minute, day, month) in date format 2,
// with the year that puts it nearest to now: a 31 December read on the
// 1st of January is last year's.
std::string TicDateText(std::string_view fields, int32_t local_now);
