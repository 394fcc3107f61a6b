// The resource toolbox: small routines shared by resource classes and some
// function blocks. Each keeps its state in a record owned by the caller and
// nothing of its own; records start zeroed (or from PidStateInit /
// ClearSample5) and set themselves up on first use.
//
// Times are second timers on the uptime (kernel/lib/clock.h): a deadline is
// the uptime at which it falls due, and a zeroed deadline counts as due.
//
// The page rows that go with these routines (forcing choices, controller
// type, report format) belong to the page toolkit and come with the pages.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// Controller (PID points and the PID block)

// Kinds: 0 P, 1 PI, 2 PID with a gain; 3 P, 4 PI, 5 PID with a
// proportional band.
struct PidState {
  uint8_t Kind = 4;
  double CoefP = 20;   // gain, or proportional band in %
  double CoefI = 120;  // integral time in s
  double CoefD = 1;    // derivative factor
  uint8_t Reverse = 0;  // 1: the error is measure - setpoint
  int16_t LoopTime = 10;  // s between steps, at least 1
  int8_t Maximum = 100;
  int8_t Minimum = 0;
  int32_t StepTimer = 0;  // second timer of the next step
  double LastError = 0;
  double Integral = 0;  // within +-1,000,000
  double LastSum = 0;   // within +-1,000,000
  double Output = 0;    // within Minimum..Maximum
  double Delta = 0;     // within +-100: what the actuator travels this step
};

inline constexpr double kPidSumLimit = 1000000.0;

// The defaults above (Reverse unchanged), then PidStateReset.
void PidStateInit(PidState& pid);
// LastError, Integral, LastSum, Output, Delta and StepTimer to 0.
void PidStateReset(PidState& pid);
// Forces the output: Output := value within Minimum..Maximum, Delta :=
// Output * 2 - 100 (so 100 opens and 0 closes an actuator fully).
void PidPreset(PidState& pid, double value);
// One incremental step when the loop time has passed; true when a step was
// made. Callers keep CoefP (band kinds) and CoefI above 0.
bool PidStep(PidState& pid, double setpoint, double measure);
// "P (", "PI (" or "PID (", then "Gain" or "Proportional band", then ")";
// empty for a kind outside 0..5.
std::string PidKindText(int kind);

// ---------------------------------------------------------------------------
// Output delays of a digital point

struct OutputDelayRecord {
  int32_t UpDelay = 0;    // false to true, s
  int32_t DownDelay = 0;  // true to false, s
  int32_t MinTrue = 0;    // minimum duration of true, s (0 none)
  int32_t MaxTrue = 0;    // maximum duration of true, s (0 none)
  int32_t ChangeDue = 0;
  int32_t MinTrueDue = 0;
  int32_t MaxTrueDue = 0;
  bool State = false;  // the accepted input
  bool Started = false;
};

// The new output for an input: it follows the input after UpDelay (rising)
// or DownDelay (falling), stays true for at least MinTrue, and falls after
// MaxTrue even while the input stays true, until the input changes. The
// first call takes the current output as the accepted state.
bool OutputDelay(bool input, bool output, OutputDelayRecord& rec);

// ---------------------------------------------------------------------------
// Threshold state with hysteresis

enum : uint8_t {
  kThresholdNormal = 0,
  kThresholdHigh = 1,  // above High
  kThresholdLow = 2,   // below Low
};

struct ThresholdRecord {
  double Low = 0;
  double High = 0;
  double Hysteresis = 0;
  uint8_t State = kThresholdNormal;
};

// Moves State for the value (a High below Low is raised to Low first); a
// state is left only once the value is back by the hysteresis. True while
// State is not normal.
bool UpdateThresholdState(ThresholdRecord& rec, double value);

// ---------------------------------------------------------------------------
// Five-sample filter of raw counts

struct Sample5Record {
  uint8_t Count = 0;  // 0 empty, else index 1..5 of the last sample written
  std::array<int32_t, 5> Samples{};
};

void ClearSample5(Sample5Record& rec);
// The mean of the three middle samples of the last five (the first sample
// fills all five), truncated toward zero.
int32_t TrimmedMean5(int32_t sample, Sample5Record& rec);

// ---------------------------------------------------------------------------
// Texts and bits

// Exactly 10 characters, right-aligned: the value rounded to at most 7
// decimals with "," (no decimals above 10,000,000 in magnitude), cut to 9
// characters (10 for a negative value); beyond 999,999,999 in exponent
// notation with 5 (else 4) significant digits, two exponent digits, no "+".
std::string FormatRealText10(int decimals, double value);
// out[i] := bit i of the set, for i = 0..14.
void SetBitsToBooleans15(uint16_t set, std::array<uint8_t, 15>& out);
