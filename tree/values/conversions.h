// Value conversions: the conversion property of analog inputs and the curve
// routines that turn raw converter counts into engineering values.
//
// Kinds: 0 none (the count itself), 1 CTN thermistor, 2 Ni1000 5000 ppm/K,
// 3 Pt100, 4 volts, 5 amperes, 6 Pt1000, 7 resistance 0-2250 ohms, 8 Ni1000
// 6180 ppm/K, 9 silicon sensor. The thermistor and the platinum kinds use
// segment tables on the count; the nickel kinds and kind 7 first turn the
// count into a resistance (count / 2.855 - 15 ohms), which the nickel kinds
// interpolate in their tables.
//
// Out of range, the segment tables give kConvertSegmentsBelow below their
// range and kConvertSegmentsAbove above it; the resistance-probe tables give
// kConvertProbeBelow and kConvertProbeAbove. A probe below its lowest usable
// point reads the low sentinel on every route (never the high one).
#pragma once

#include <cstdint>
#include <string>

#include "tree/values/typed_props.h"

inline constexpr double kConvertSegmentsBelow = 2.9E-39;
inline constexpr double kConvertSegmentsAbove = 1.7E+38;
inline constexpr double kConvertProbeBelow = -99999999999999.0;
inline constexpr double kConvertProbeAbove = 99999999999999.0;
inline constexpr uint8_t kConvertKindMax = 9;

// The conversion kind, 0..9, served as a Small.
class TNodPropConvert : public TNodPropVirtualSmall {
  BRIXY_NOD_CLASS(TNodPropConvert)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetValue(TVODRecord& rec) override;
  // The record as a Small clamped to 0..9; announced when it changed.
  bool SetValue(const TVODRecord& rec) override;
  uint8_t Kind() const { return kind_; }

 protected:
  TNodPropConvert() = default;

 private:
  uint8_t kind_ = 0;
};

// A segment table: thresholds in decreasing order; the value of a count r is
// r * slope + offset in the first segment whose threshold r reaches.
struct TConvertSegment {
  int32_t Threshold;
  double Slope;
  double Offset;
};
struct TConvertSegmentTable {
  int32_t Maximum;
  int Entries;  // entries held (the thermistor's sixth one has no threshold)
  TConvertSegment Segment[8];
};
extern const TConvertSegmentTable kConvertTableCTN;     // 5 segments
extern const TConvertSegmentTable kConvertTablePt100;   // 8 segments
extern const TConvertSegmentTable kConvertTablePt1000;  // 8 segments

// The engineering value of a raw count by the property's kind (kind 0 for
// no property).
double ConvertRaw(const TNodPropConvert* property, int32_t raw);
// Segment-table conversion over the first n segments.
double ConvertSegments(int32_t raw, int n, const TConvertSegmentTable& table);
// Nickel probe: table 1 is 5000 ppm/K, 0 is 6180 ppm/K; resistance in ohms.
double ConvertNiTemperature(int table, double ohms);
// Platinum probe: scale 1 is Pt1000, 0 is Pt100; resistance in ohms.
double ConvertPtTemperature(int scale, double ohms);
// The kind's name in the current language; "No" for a kind outside 1..9.
std::string ConvertKindName(const TNodPropConvert* property, int kind);
// The choice text of the ten kinds for a select: for each, "#" before the
// current one, the number, "=", the name and "|"; 255 characters.
void ConvertChoiceText(const TNodPropConvert* property, std::string& text);
// True for the temperature and resistance probes (kinds 1, 2, 3, 6, 7, 8).
bool ConvertIsProbe(const TNodPropConvert* property);

void RegisterConversionClasses();
