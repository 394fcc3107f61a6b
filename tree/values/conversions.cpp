/*
 * Turns raw converter counts into temperatures, volts, amperes or ohms, following the kind stored
 * in a property node. ConvertRaw picks the route: a straight factor, a table of line segments on
 * the count itself, or a count turned into ohms and then interpolated between resistance points.
 * Range checks come before any table access, and counts outside a table give sentinel values
 * instead of an error. The remaining functions name the kinds for a select and tell probes from
 * plain signals.
 */
#include "tree/values/conversions.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "tree/core/class_registry.h"
#include "tree/values/value_ids.h"

BRIXY_NOD_CLASS_DEFINE(TNodPropConvert, TNodPropVirtualSmall)

const TConvertSegmentTable kConvertTableCTN = {
    5000,
    6,
    {{4720, -0.025, 95.0},
     {3680, -0.018, 62.16},
     {2400, -0.016, 54.48},
     {1440, -0.0205, 65.04},
     {960, -0.02925, 78.0},
     // Counts below the last threshold read 0.
     {0, 0.0, 0.0}},
};

// Thresholds must fall from entry to entry, since the search takes the first one the count
// reaches. 9516 lands in the second segment: 9516 * 0.0982 - 384.405 = 550.07.
const TConvertSegmentTable kConvertTablePt100 = {
    12480,
    8,
    {{11044, 0.1045, -453.766},
     {9516, 0.0982, -384.405},
     {7905, 0.0931, -335.968},
     {6210, 0.0885, -299.566},
     {4432, 0.0844, -273.853},
     {3200, 0.0812, -259.74},
     {2570, 0.0794, -253.936},
     {592, 0.0758, -244.864}},
};

const TConvertSegmentTable kConvertTablePt1000 = {
    6052,
    8,
    {{5365, 0.0989, -298.5},
     {4701, 0.0964, -285.1},
     {4043, 0.0942, -274.8},
     {3524, 0.0925, -267.9},
     {3480, 0.0909, -262.3},
     {2883, 0.0903, -260.6},
     {2033, 0.0883, -254.3},
     {536, 0.0835, -244.7}},
};

namespace {

// Temperatures in degrees C at 10 x k ohms, k = 2..20 (Pt1000: resistances
// x 10).
constexpr double kPtPoints[] = {-196.509, -173.118, -149.304, -125.122, -100.617, -75.827, -50.781,
                                -25.501,  0.0,      25.686,   51.571,   77.66,    103.958, 130.469,
                                157.198,  184.152,  211.336,  238.756,  266.419};
// The k of the first point, subtracted from k to get the array index: 100 ohms is k = 10, index 8,
// 0.0 degrees.
constexpr int kPtFirstK = 2;

// Temperatures at 100 x k ohms, k = 7..21.
constexpr double kNi6180Points[] = {-58.9729, -38.2476, -18.654, 0.0,     17.8449,
                                    34.9726,  51.4495,  67.3256, 82.6394, 97.4217,
                                    111.698,  125.491,  138.82,  151.704, 164.161};
constexpr double kNi5000Points[] = {-72.9109, -47.7008, -23.208,  0.0,      21.9843,
                                    42.9227,  62.8348,  81.8348,  99.9982,  117.3778,
                                    134.059,  150.099,  165.5453, 180.4291, 194.8076};
// Both nickel tables start at 700 ohms, so 1000 ohms is index 3, 0.0 degrees.
constexpr int kNiFirstK = 7;

constexpr double kCountsPerOhm = 2.855;
constexpr double kOhmsOffset = 15.0;

// Quadratic interpolation through the points around k (k - 1 .. k + 1 exist).
double Interpolate(const double* points, int first_k, int k, double x) {
  // t is the distance from point k, and the parabola meets all three points at t = -1, 0 and 1.
  // For 105 ohms on the Pt100 scale k is 10 and t is 0.5: 0 + 0.5 * (25.5935 + 0.5 * 0.0925) =
  // 12.82 degrees.
  const double t = x - k;
  const double before = points[k - 1 - first_k];
  const double at = points[k - first_k];
  const double after = points[k + 1 - first_k];
  return at + t * ((after - before) / 2 + t * ((after + before) / 2 - at));
}

double CountToOhms(int32_t raw) {
  // Counts up to 42 give a negative resistance; callers catch it with their lower limit.
  return raw / kCountsPerOhm - kOhmsOffset;
}

}  // namespace

// ---------------------------------------------------------------------------
// The property

void TNodPropConvert::Describe(TNodDescriptor& d) {
  NodDescribe(d, kVtSingle, 29);
}

void TNodPropConvert::Action(int action) {
  TNodPropVirtualSmall::Action(action);
  // The kind is set back to 0 on creation, so a new property passes counts through unchanged.
  if (action == kActCreate) kind_ = 0;
}

bool TNodPropConvert::GetValue(TVODRecord& rec) {
  // The record is a Small, although the class descriptor names Single as its value type.
  MakeValueSmall(rec, int8_t(kind_));
  return true;
}

bool TNodPropConvert::SetValue(const TVODRecord& rec) {
  // Clamping happens before the comparison, so writing 12 while the kind is already 9 announces
  // nothing.
  const auto kind = uint8_t(std::clamp<int>(ValueAsSmall(rec), 0, kConvertKindMax));
  if (kind != kind_) {
    // Stored before the announcement, so that whoever reacts to it reads the new kind.
    kind_ = kind;
    NotifyChange();
  }
  return true;
}

// ---------------------------------------------------------------------------
// Curves

double ConvertSegments(int32_t raw, int n, const TConvertSegmentTable& table) {
  if (raw < 0) return kConvertSegmentsBelow;
  if (raw > table.Maximum) return kConvertSegmentsAbove;
  // Segment holds eight entries; the clamp keeps the search inside the array for any n.
  n = std::clamp(n, 0, 8);
  int i = 0;
  while (i < n && raw < table.Segment[i].Threshold) ++i;
  // Below the lowest threshold of a table without a closing entry the count
  // is under the probe's range: the low sentinel, not the high one.
  if (i >= table.Entries) return kConvertSegmentsBelow;
  // When no threshold is reached, i equals n. For the thermistor that is 5, its closing entry, so
  // 959 gives 959 * 0 + 0 = 0; the platinum tables have no entry 8 and have returned already.
  return raw * table.Segment[i].Slope + table.Segment[i].Offset;
}

double ConvertNiTemperature(int table, double ohms) {
  const double x = ohms / 100;
  // The whole part selects the middle point, saturated so that a huge resistance still ends in the
  // range checks. 750 ohms gives k = 7, which has no neighbour below.
  const int32_t k = FloatToIntSat(x);
  // Points exist for k = 7..21: interpolation needs k - 1 and k + 1.
  if (k < 8) return kConvertProbeBelow;
  if (k > 20) return kConvertProbeAbove;
  return Interpolate(table == 1 ? kNi5000Points : kNi6180Points, kNiFirstK, k, x);
}

double ConvertPtTemperature(int scale, double ohms) {
  // One point table serves both probes, as a Pt1000 has ten times the resistance: 1000 ohms at
  // scale 1 and 100 ohms at scale 0 both give x = 10.
  const double x = scale == 1 ? ohms / 100 : ohms / 10;
  const int32_t k = FloatToIntSat(x);
  // Points exist for k = 2..20.
  if (k < 3) return kConvertProbeBelow;
  if (k > 19) return kConvertProbeAbove;
  return Interpolate(kPtPoints, kPtFirstK, k, x);
}

double ConvertRaw(const TNodPropConvert* property, int32_t raw) {
  switch (property != nullptr ? property->Kind() : 0) {
    case 1:
      // Five segments are searched, not six: the sixth entry only supplies the 0 for counts under
      // 960.
      return ConvertSegments(raw, 5, kConvertTableCTN);
    case 2:
      return ConvertNiTemperature(1, CountToOhms(raw));
    case 3:
      return ConvertSegments(raw, 8, kConvertTablePt100);
    case 4:
      return raw * 0.001375;
    case 5:
      return raw * 0.00125;
    case 6:
      return ConvertSegments(raw, 8, kConvertTablePt1000);
    case 7:
      // A count of 0 would be -15 ohms and reads 0; the top is held at 2250 in the same way.
      return ClampFloat(CountToOhms(raw), 0, 2250);
    case 8:
      return ConvertNiTemperature(0, CountToOhms(raw));
    case 9:
      // Divides by a double so that odd counts keep their half: 7 gives 3.5.
      return raw / 2.0;
    default:
      return raw;
  }
}

// ---------------------------------------------------------------------------
// Names

std::string ConvertKindName(const TNodPropConvert* property, int kind) {
  (void)property;
  switch (kind) {
    case 1:
      return "CTN";
    case 2:
      return std::string(GetLangText(kTextNi1000_5000));
    case 3:
      return std::string(GetLangText(kTextPt100));
    case 4:
      return "Volt";
    case 5:
      return "Ampere";
    case 6:
      return std::string(GetLangText(kTextPt1000));
    case 7:
      return "0-2250 Ohms";
    case 8:
      return std::string(GetLangText(kTextNi1000_6180));
    case 9:
      return "Silicium";
    default:
      return std::string(GetLangText(kTextNo));
  }
}

void ConvertChoiceText(const TNodPropConvert* property, std::string& text) {
  text.clear();
  const int current = property != nullptr ? property->Kind() : 0;
  for (int kind = 0; kind <= kConvertKindMax; ++kind) {
    // With kind 4 set, the text runs "...|#4=Volt|5=Ampere|...". Without a property the mark
    // stands before kind 0.
    if (kind == current) text += '#';
    text += std::to_string(kind);
    text += '=';
    text += ConvertKindName(property, kind);
    text += '|';
  }
  // The cut is by length alone, so with long translated names the last entry may end in the
  // middle.
  if (text.size() > kValueTextMax) text.resize(kValueTextMax);
}

bool ConvertIsProbe(const TNodPropConvert* property) {
  switch (property != nullptr ? property->Kind() : 0) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
      return true;
    default:
      return false;
  }
}

void RegisterConversionClasses() {
  RegisterNodClass(TNodPropConvert::StaticClass());
}
