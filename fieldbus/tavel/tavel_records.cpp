/*
 * Converts between the points' settings and state and the byte records exchanged with the I/O
 * modules. Encoding is not a pure read of state: for several types it uses up a one-shot mark, so
 * a request that is built and then dropped loses its preset, duty, movement or default order. For
 * analog inputs the order matters as well, since encoding stores the range code against which
 * later replies are checked. Values are clamped before they are narrowed to the width of their
 * field.
 */
#include "fieldbus/tavel/tavel_records.h"

#include <algorithm>
#include <cmath>

#include "tree/values/conversions.h"

void TavelPutU16(char* at, uint32_t value) {
  at[0] = static_cast<char>(value & 0xFF);
  at[1] = static_cast<char>((value >> 8) & 0xFF);
}

void TavelPutU32(char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t TavelGetU32(const char* at) {
  uint32_t v = 0;
  // Goes from the high byte down, so each shift makes room for the next lower byte; the unsigned
  // cast stops sign bits from spreading over the bytes already gathered.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(at[i]);
  return v;
}

// ---- Digital input ----------------------------------------------------------------

bool TTavelDigitalInput::Decode(const char* reply) {
  const uint8_t status = static_cast<uint8_t>(reply[0]);
  Raw = (status & 0x01) != 0;
  Fault = (status & 0x02) != 0;
  if ((status & 0x04) == 0) {
    // The module lost its count: it gets ours back.
    PresetPending = true;
    // CountIndex stays as it was, because Encode will send it back as the preset.
    return false;
  }
  // Until the preset has gone out, the module's count must not replace ours; after Clear, a reply
  // still carrying 1234 would undo the zero.
  if (PresetPending) return false;
  // Drops bit 31, so the count stays within 0 to 2147483647 and the conversion to a signed value
  // cannot turn negative.
  const int32_t count = static_cast<int32_t>(TavelGetU32(reply + 1) & 0x7FFFFFFFu);
  if (count == CountIndex) return false;
  CountIndex = count;
  return true;
}

void TTavelDigitalInput::Encode(const TSettings& s, char* request) {
  uint8_t command = 0;
  if (s.Fall) command |= 0x02;
  if (PresetPending) command |= 0x04;
  if (s.Running) command |= 0x08;
  if (s.Forced) command |= 0x40;
  request[0] = static_cast<char>(command);
  uint32_t value = 0;
  // One value field serves three uses, and the preset comes first; command bit 2 marks it as a
  // count. The integration or AC value returns with the next request.
  if (PresetPending) {
    value = static_cast<uint32_t>(CountIndex);
  } else if (s.AcMode) {
    value = 0xFFFF;
  } else {
    value = static_cast<uint32_t>(std::clamp(s.Integration, 0, 60000));
  }
  TavelPutU32(request + 1, value);
  PresetPending = false;
}

// ---- Digital output ---------------------------------------------------------------

bool TavelDigitalOutputCommand(bool output, bool not_, uint8_t kind) {
  const bool inverts = kind == kTavelDOSimple || kind == kTavelDOTeleBreaker;
  // For booleans, != is an exclusive or: output false with not_ true gives a true command.
  return inverts ? output != not_ : output;
}

void TavelDigitalOutputEncode(bool command, bool def_value, uint8_t kind, bool forced,
                              int32_t delay, char* request) {
  uint8_t c = 0;
  if (command) c |= 0x01;
  if (def_value) c |= 0x02;
  switch (kind) {
    case kTavelDOPositive:
      c |= 0x08;
      break;
    case kTavelDONegative:
      c |= 0x0C;
      break;
    default:
      c |= 0x04;
      break;
  }
  if (forced) c |= 0x40;
  request[0] = static_cast<char>(c);
  // The field holds delay divided by 10, with the remainder dropped: 250 gives 25 and 5 gives 0.
  // Clamping saturates long delays at 65535 instead of letting them wrap in 16 bits.
  const int32_t value = std::clamp(delay / 10, 0, 65535);
  TavelPutU16(request + 1, static_cast<uint32_t>(value));
}

bool TTavelTeleBreaker::Step(bool in_link, int32_t delay_secs, int64_t now_secs) {
  // Edges are handled before the timeout and return at once, so a step that sees InLink change
  // does not also check OffAt. LastInLink starts false, which makes a first call with in_link true
  // a rising edge.
  if (in_link != LastInLink) {
    LastInLink = in_link;
    if (in_link) {
      Input = !Input;
      Timing = Input && delay_secs > 0;
      if (Timing) OffAt = now_secs + delay_secs;
    }
    return Input;
  }
  if (Input && Timing && delay_secs > 0 && now_secs >= OffAt) {
    Input = false;
    Timing = false;
  }
  return Input;
}

// ---- Chrono-proportional output ---------------------------------------------------

void TTavelDutyCycle::Cycle(int32_t a) {
  const int32_t next = std::clamp(a, 0, 100);
  // Start leaves Output at 0, so a first duty of 0 would look unchanged; Refresh forces it to be
  // queued anyway.
  if (next != Output || Refresh) {
    Output = next;
    Refresh = false;
    // Bit 7 tells a queued duty of 0 (0x80) from nothing queued (0). A duty of 100 becomes 0xE4.
    Duty = static_cast<uint8_t>(0x80 | next);
  }
}

void TTavelDutyCycle::Encode(bool running, bool def_value, bool forced, int32_t period_ms,
                             char* request) {
  uint8_t c = 0;
  // The stopped frame leaves Duty alone, so a queued duty goes out with the first request after
  // the point runs again.
  if (!running) {
    c = 0x04;
  } else if ((Duty & 0x80) != 0) {
    c = Duty;
    Duty = 0;
  } else {
    c = 0x10;
    if (def_value) c |= 0x02;
    if (forced) c |= 0x40;
  }
  request[0] = static_cast<char>(c);
  TavelPutU16(request + 1, static_cast<uint32_t>(std::clamp(period_ms / 10, 0, 65535)));
}

// ---- Three-point command ----------------------------------------------------------

void TTavelThreePoint::Encode(bool running, bool second, char* request) {
  uint8_t c = 0x04;
  uint32_t value = 0;
  // The sign of Movement selects one channel, and that channel alone clears the shared mark. A
  // Movement of 0 drives neither, and both send 0x04.
  const bool drives = second ? Movement < 0 : Movement > 0;
  if (running && drives) {
    c = 0x08;
    if (!Sent) {
      Sent = true;
      c = 0x09;
      // Widened to 64 bits before the absolute value and the product, so large movements cannot
      // overflow: 30 gives 300, and -9000 gives 90000, cut to 60000.
      const int64_t ms = 10 * std::llabs(int64_t{Movement});
      value = static_cast<uint32_t>(std::min<int64_t>(ms, 60000));
    }
  }
  request[0] = static_cast<char>(c);
  TavelPutU16(request + 1, value);
}

// ---- Analog input -----------------------------------------------------------------

namespace {

// The row position is the convert value, so the order must hold. Raising kTavelAnalogRangeCount
// without adding a row would leave a zero-filled one with a divisor of 0.
constexpr TTavelAnalogRange kRanges[kTavelAnalogRangeCount] = {
    {"0-1 Volts", 4, 100000, 0},
    {"0-20 Volts", 0, 10000, 0},
    {"0-20 mA", 1, 10000, 0},
    {"0-200 Ohms", 2, 1000, 0},
    {"0-2000 Ohms", 3, 1000, 0},
    {"Pt100", 2, 1000, 5},
    {"Pt1000", 3, 1000, 6},
    {"Ni1000 (6180 ppm/K)", 3, 1000, 7},
    {"Ni1000 (5000 ppm/K)", 3, 1000, 8},
};

}  // namespace

const TTavelAnalogRange& TavelAnalogInputRange(uint8_t convert) {
  // An out-of-range convert falls back to row 1, "0-20 Volts", so callers get a usable row.
  return kRanges[convert < kTavelAnalogRangeCount ? convert : 1];
}

bool TTavelAnalogInput::Decode(const char* reply, uint8_t convert) {
  const uint8_t status = static_cast<uint8_t>(reply[0]);
  // A refused reply leaves Measure and HasValue untouched; the last good measure stays readable
  // while Invalid is set.
  if ((status & 0x80) != 0 || (status & 0x0F) != Expected) {
    Invalid = true;
    return false;
  }
  Invalid = false;
  HasValue = true;
  // The cast back to signed restores negative measures: -5000 on the "0-1 Volts" row gives -0.05.
  const int32_t raw = static_cast<int32_t>(TavelGetU32(reply + 1));
  Measure = raw / TavelAnalogInputRange(convert).Divisor;
  return true;
}

void TTavelAnalogInput::Encode(uint8_t convert, bool filter, uint16_t module_version, bool running,
                               bool forced, char* request) {
  Expected = TavelAnalogInputRange(convert).RangeCode;
  uint8_t c = Expected;
  // The version comparison ignores the top four bits, so 0x1200 counts as 0x200 and qualifies for
  // the filter.
  if (filter && (module_version & 0x0FFF) >= 0x200) c |= 0x10;
  if (!running) c |= 0x20;
  if (forced) c |= 0x40;
  request[0] = static_cast<char>(c);
  TavelPutU16(request + 1, 500);
}

double TTavelAnalogInput::Input(uint8_t convert) const {
  // Converted on each call from the stored Measure, so rows sharing a range code, such as "0-200
  // Ohms" and "Pt100", differ here and not in Decode.
  switch (TavelAnalogInputRange(convert).Conversion) {
    case 5:
      return ConvertPtTemperature(0, Measure);
    case 6:
      return ConvertPtTemperature(1, Measure);
    case 7:
      return ConvertNiTemperature(0, Measure);
    case 8:
      return ConvertNiTemperature(1, Measure);
    default:
      return Measure;
  }
}

// ---- Analog output ----------------------------------------------------------------

int32_t TavelAnalogOutputScale(uint8_t convert, bool average, double value) {
  double scaled = 0;
  double top = 0;
  if (convert == 0) {
    scaled = value * (average ? 100 : 1000);
    top = 10000;
  } else {
    scaled = value * (average ? 200 : 1000);
    top = 22000;
  }
  scaled = std::trunc(scaled);
  // Written as a negated comparison so that NaN also gives 0, along with zero and negative values.
  // The upper limit is applied before the cast, which keeps the conversion within int32_t.
  if (!(scaled > 0)) return 0;
  return static_cast<int32_t>(std::min(scaled, top));
}

int32_t TavelRegulatedOutputScale(uint8_t convert, double percent) {
  const double scaled = std::trunc(percent * (convert == 0 ? 100 : 200));
  const double top = convert == 0 ? 10000 : 20000;
  if (!(scaled > 0)) return 0;
  return static_cast<int32_t>(std::min(scaled, top));
}

void TavelAnalogOutputEncode(uint8_t convert, bool forced, bool safety, int32_t scaled,
                             char* request) {
  uint8_t c = convert;
  if (forced) c |= 0x40;
  if (safety) c |= 0x80;
  request[0] = static_cast<char>(c);
  TavelPutU32(request + 1, static_cast<uint32_t>(scaled));
}

bool TavelAnalogOutputFault(uint8_t reply, uint8_t convert) {
  // Bits 5 and 6 of the echo are ignored. A convert above 31 could not match the five-bit mask and
  // would report a fault each time.
  return (reply & 0x80) != 0 || (reply & 0x1F) != convert;
}

// ---- Pilot wire -------------------------------------------------------------------

uint8_t TTavelPilotWire::Encode(uint8_t order, uint8_t def_value, bool forced) {
  uint8_t c = order;
  // The first request after construction carries the default order in place of the current one,
  // which follows in the next request: default 3 goes out as 0x83.
  if (DefaultPending) {
    c = static_cast<uint8_t>(def_value | 0x80);
    DefaultPending = false;
  }
  if (forced) c |= 0x08;
  return c;
}

void TTavelPilotWire::Decode(uint8_t reply, uint8_t order) {
  if ((reply & 0x07) == order) {
    Mismatches = 0;
    Fault = false;
    return;
  }
  // The counter stops at 6, so a long run of mismatches cannot wrap it and Fault stays set until
  // an echo matches.
  if (Mismatches < 6) {
    ++Mismatches;
    return;
  }
  Fault = true;
}
