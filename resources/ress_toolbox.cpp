/*
 * Provides calculation helpers whose state lives in records the caller owns and passes by
 * reference. The controller and the output delay compare deadlines stored in those records, so
 * they advance only when called repeatedly; the threshold and the filter move on with each value
 * given. A PidState is set up with PidStateInit before its first step, and PidStepping then
 * carries error, integral and sum from one step to the next. The text and bit helpers keep no
 * state.
 */
#include "resources/ress_toolbox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"

// ---------------------------------------------------------------------------
// Controller

void PidStateInit(PidState& pid) {
  pid.CoefP = 20;
  pid.CoefI = 120;
  pid.CoefD = 1;
  // Kind 4 is PI on a proportional band: with CoefP 20, an error of 1 contributes 100 / 20 = 5.
  pid.Kind = 4;
  pid.LoopTime = 10;
  pid.Maximum = 100;
  pid.Minimum = 0;
  PidStateReset(pid);
}

void PidStateReset(PidState& pid) {
  pid.LastError = 0;
  pid.Integral = 0;
  pid.LastSum = 0;
  pid.Output = 0;
  pid.Delta = 0;
  pid.StepTimer = 0;
}

void PidPreset(PidState& pid, double value) {
  pid.LastError = 0;
  pid.Integral = 0;
  pid.Output = ClampFloat(value, pid.Minimum, pid.Maximum);
  // Maps an output of 0 to 100 onto -100 to 100: a preset of 75 gives a delta of 50.
  pid.Delta = pid.Output * 2 - 100;
  pid.LastSum = 0;
}

bool PidStep(PidState& pid, double setpoint, double measure) {
  // Between steps nothing in the record changes, so callers may call as often as they like.
  if (!SecTimerDone(pid.StepTimer)) return false;
  if (pid.LoopTime < 1) pid.LoopTime = 1;
  SecTimerStart(pid.StepTimer, pid.LoopTime);

  const double e = pid.Reverse != 0 ? measure - setpoint : setpoint - measure;
  // Kinds 0 to 2 multiply by a gain, the others divide by a band: with CoefP 20, an error of 2
  // gives 40 or 10.
  double p = pid.Kind <= 2 ? e * pid.CoefP : e * 100 / pid.CoefP;
  if (pid.Kind == 1 || pid.Kind == 2 || pid.Kind == 4 || pid.Kind == 5) {
    // With CoefI 120 and LoopTime 10, each step adds a twelfth of p. The clamp bounds how far a
    // lasting error can wind the integral up.
    pid.Integral =
        ClampFloat(p / (pid.CoefI / pid.LoopTime) + pid.Integral, -kPidSumLimit, kPidSumLimit);
    p += pid.Integral;
  }
  if (pid.Kind == 2 || pid.Kind == 5) p = (e - pid.LastError) * pid.CoefD + p;
  pid.LastError = e;

  // The output moves by the change of the sum, not to the sum itself. With the initial settings
  // and a steady error of 1, the first sum is 5 + 0.417, so the output rises by 5.417; the next
  // step adds only 0.417.
  pid.Delta = ClampFloat(p - pid.LastSum, -100, 100);
  pid.LastSum = ClampFloat(p, -kPidSumLimit, kPidSumLimit);
  // A saturated controller keeps pushing the actuator.
  if (pid.LastSum == kPidSumLimit && pid.Delta < 0.1) {
    pid.Delta = 0.1;
  } else if (pid.LastSum == -kPidSumLimit && pid.Delta > -0.1) {
    pid.Delta = -0.1;
  }
  if (std::fabs(pid.Delta) < 0.01) {
    pid.Delta = 0;
  } else {
    pid.Output = ClampFloat(pid.Output + pid.Delta, pid.Minimum, pid.Maximum);
  }
  return true;
}

std::string PidKindText(int kind) {
  if (kind < 0 || kind > 5) return {};
  static const char* const heads[] = {"P (", "PI (", "PID ("};
  // The remainder picks the form and the half picks the unit: kind 4 gives "PI (Proportional
  // band)".
  std::string text = heads[kind % 3];
  text += kind <= 2 ? "Gain" : "Proportional band";
  text += ")";
  return text;
}

// ---------------------------------------------------------------------------
// Output delays

bool OutputDelay(bool input, bool output, OutputDelayRecord& rec) {
  // The first call adopts the caller's present output as the settled state, so an input that
  // already agrees with it starts no change.
  if (!rec.Started) {
    rec.Started = true;
    rec.State = output;
  }
  if (input == rec.State) {
    // A change must then persist for the whole delay.
    SecTimerStart(rec.ChangeDue, rec.State ? rec.DownDelay : rec.UpDelay);
    // Past the maximum the output drops although State stays true, so it returns only after the
    // input has settled false and then true again.
    if (rec.MaxTrueDue > 0 && SecTimerDone(rec.MaxTrueDue)) return false;
    if (rec.MinTrueDue > 0 && SecTimerDone(rec.MinTrueDue) && !input) return false;
    return output;
  }
  if (!SecTimerDone(rec.ChangeDue)) return output;

  rec.State = input;
  if (rec.MinTrue <= 0) {
    rec.MinTrueDue = 0;
  } else if (input) {
    // Started only on a rise; a later fall leaves this deadline alone, because the minimum counts
    // from the moment the state became true.
    SecTimerStart(rec.MinTrueDue, rec.MinTrue);
  }
  if (rec.MaxTrue > 0) {
    // Raises the maximum in the caller's record, so that it cannot cut the minimum short.
    if (rec.MinTrue > 0 && rec.MaxTrue < rec.MinTrue) rec.MaxTrue = rec.MinTrue;
    SecTimerStart(rec.MaxTrueDue, rec.MaxTrue);
  } else {
    rec.MaxTrueDue = 0;
  }
  if (input) {
    SecTimerStart(rec.ChangeDue, rec.DownDelay);
    return true;
  }
  SecTimerStart(rec.ChangeDue, rec.UpDelay);
  // The output stays true until the minimum duration has passed.
  if (rec.MinTrueDue == 0 || SecTimerDone(rec.MinTrueDue)) return false;
  return output;
}

// ---------------------------------------------------------------------------
// Threshold state

bool UpdateThresholdState(ThresholdRecord& rec, double value) {
  if (rec.High < rec.Low) rec.High = rec.Low;
  switch (rec.State) {
    case kThresholdNormal:
      if (value > rec.High) {
        rec.State = kThresholdHigh;
      } else if (value < rec.Low) {
        rec.State = kThresholdLow;
      }
      break;
    case kThresholdHigh:
      // With High 30 and Hysteresis 2, the state is entered above 30 and left at 28 or below, so a
      // value hovering near 30 does not make it flicker.
      if (value <= rec.High - rec.Hysteresis) {
        rec.State = value >= rec.Low ? kThresholdNormal : kThresholdLow;
      }
      break;
    case kThresholdLow:
      if (value >= rec.Low + rec.Hysteresis) {
        rec.State = value > rec.High ? kThresholdHigh : kThresholdNormal;
      }
      break;
    default:
      // An unknown state is reset without judging the value; the next call does that.
      rec.State = kThresholdNormal;
      break;
  }
  return rec.State != kThresholdNormal;
}

// ---------------------------------------------------------------------------
// Five-sample filter

void ClearSample5(Sample5Record& rec) {
  rec.Count = 0;
  rec.Samples.fill(0);
}

int32_t TrimmedMean5(int32_t sample, Sample5Record& rec) {
  if (rec.Count == 0 || rec.Count > 5) {
    rec.Count = 1;
    // Filling all five slots makes the first result equal the first sample instead of being pulled
    // towards zero.
    rec.Samples.fill(sample);
    return sample;
  }
  // Count is also the position of the newest sample: it runs 1 to 5 and wraps, so the oldest slot
  // is overwritten.
  rec.Count = rec.Count >= 5 ? 1 : uint8_t(rec.Count + 1);
  rec.Samples[rec.Count - 1] = sample;
  // 64 bits, because five 32-bit samples can overflow a 32-bit sum.
  int64_t sum = 0;
  int32_t lo = rec.Samples[0];
  int32_t hi = rec.Samples[0];
  for (int32_t s : rec.Samples) {
    sum += s;
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  // One lowest and one highest sample drop out: 10, 12, 11, 50, 9 sum to 92, less 9 and 50 leaves
  // 33, giving 11.
  return int32_t((sum - lo - hi) / 3);
}

// ---------------------------------------------------------------------------
// Texts and bits

namespace {

// Exponent form with `digits` significant digits: "," for the point, the
// exponent on two digits, every "+" dropped.
std::string ExponentText(double value, int digits) {
  char raw[40];
  std::snprintf(raw, sizeof raw, "%.*E", digits - 1, value);
  std::string text;
  for (const char* p = raw; *p != 0; ++p) {
    if (*p == '+') continue;
    text += *p == '.' ? kDecimalSeparator : *p;
  }
  return text;
}

}  // namespace

std::string FormatRealText10(int decimals, double value) {
  decimals = std::clamp(decimals, 0, 7);
  value = RoundFloat(decimals, SanitizeDouble(value));
  std::string text;
  if (std::fabs(value) <= 999999999.0) {
    if (std::fabs(value) > 10000000.0) decimals = 0;
    text = FloatToTextDec(decimals, value);
    // A negative number gets one more character for its sign; what lies beyond is cut, not
    // rounded.
    const size_t keep = value >= 0 ? 9 : 10;
    if (text.size() > keep) text.resize(keep);
  } else {
    text = ExponentText(value, 5);
    // A negative value with a three-digit exponent takes 11 characters, as "-1,2346E100"; one
    // digit less makes it fit.
    if (text.size() > 10) text = ExponentText(value, 4);
  }
  if (text.size() >= 10) return text.substr(0, 10);
  return std::string(10 - text.size(), ' ') + text;
}

void SetBitsToBooleans15(uint16_t set, std::array<uint8_t, 15>& out) {
  // Bit 0 goes to out[0] and bit 15 is ignored: a set of 5 gives 1, 0, 1 and then zeros.
  for (int i = 0; i < 15; ++i) out[i] = (set >> i) & 1;
}
