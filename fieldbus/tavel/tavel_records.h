// The channel records of the TAVEL I/O point types: what each point reads
// from its channel's reply bytes and writes into its request bytes. The
// point nodes keep one of these and hand it their settings; the module
// hands it the bytes at the channel's offset. Multi-byte values are low
// byte first.
//
//   digital input   reply 5: status, 32-bit value   request 5: command, 32-bit value
//   digital output  reply 1: status                 request 3: command, 16-bit value
//   analog input    reply 5: status, signed 32-bit  request 3: command, 16-bit value
//   analog output   reply 1: status                 request 5: command, 32-bit value
//   pilot wire      reply 1: status                 request 1: command
//
// One-shot marks (a preset, a duty, a safety value, a default order) are
// set by the point and cleared by the request that carries them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr size_t kTavelDIRecord = 5;
inline constexpr size_t kTavelDORequest = 3;
inline constexpr size_t kTavelAIReply = 5;
inline constexpr size_t kTavelAIRequest = 3;
inline constexpr size_t kTavelAORequest = 5;

void TavelPutU16(char* at, uint32_t value);
void TavelPutU32(char* at, uint32_t value);
uint32_t TavelGetU32(const char* at);

// Digital input (225): the count, its preset, the contact.
struct TTavelDigitalInput {
  bool Raw = false;
  bool Fault = false;
  bool PresetPending = false;
  int32_t CountIndex = 0;

  // Returns true when CountIndex changed.
  bool Decode(const char* reply);
  struct TSettings {
    bool Fall = false;
    bool Running = false;
    bool Forced = false;
    bool AcMode = false;
    int32_t Integration = 0;
  };
  void Encode(const TSettings& s, char* request);
  // Clear turning true: the count restarts at 0 in the module too.
  void Clear() {
    CountIndex = 0;
    PresetPending = true;
  }
};

// Digital output (226): kinds 1 simple, 2 positive pulse, 3 negative pulse,
// 4 TeleBreaker.
enum : uint8_t { kTavelDOSimple = 1, kTavelDOPositive = 2, kTavelDONegative = 3, kTavelDOTeleBreaker = 4 };
void TavelDigitalOutputEncode(bool command, bool def_value, uint8_t kind, bool forced,
                              int32_t delay, char* request);
// The command from Output: inverted by Not for the simple and TeleBreaker
// kinds only (a pulse is made by the module).
bool TavelDigitalOutputCommand(bool output, bool not_, uint8_t kind);

// The TeleBreaker: a rising edge of InLink toggles the output; with a
// Delay above 0 an output switched on this way goes off after Delay seconds
// while InLink stays put. now_secs is the caller's seconds clock.
struct TTavelTeleBreaker {
  bool Input = false;
  bool LastInLink = false;
  bool Timing = false;
  int64_t OffAt = 0;

  bool Step(bool in_link, int32_t delay_secs, int64_t now_secs);
};

// Chrono-proportional output (229).
struct TTavelDutyCycle {
  int32_t Output = 0;
  uint8_t Duty = 0;  // bit 7: a duty waiting to be sent
  bool Refresh = false;

  // a is ManualVal when forced, else InLink. Output is clamped to 0..100
  // like its writes; a changed Output (or a refresh) queues the duty once.
  void Cycle(int32_t a);
  void Start() {
    Output = 0;
    Refresh = true;
  }
  void Encode(bool running, bool def_value, bool forced, int32_t period_ms, char* request);
};

// Three-point command (232, 230): the point's movement drives two
// channels, the first opening, the second closing.
struct TTavelThreePoint {
  int32_t Movement = 0;  // positive opens, negative closes (seconds)
  bool Sent = true;

  void Move(int32_t movement) {
    Movement = movement;
    Sent = false;
  }
  // second: the closing channel. Marks the movement sent when it goes out.
  void Encode(bool running, bool second, char* request);
};

// Analog input (227) and its ranges.
struct TTavelAnalogRange {
  std::string_view Label;
  uint8_t RangeCode;
  double Divisor;
  uint8_t Conversion;  // 0 none, 5..8 the temperature conversions
};
inline constexpr uint8_t kTavelAnalogRangeCount = 9;
const TTavelAnalogRange& TavelAnalogInputRange(uint8_t convert);

struct TTavelAnalogInput {
  uint8_t Expected = 0;  // the range code last sent
  bool HasValue = false;
  bool Invalid = false;
  double Measure = 0;

  // Valid when status bit 7 is clear and bits 0-3 name the range last sent.
  bool Decode(const char* reply, uint8_t convert);
  void Encode(uint8_t convert, bool filter, uint16_t module_version, bool running, bool forced,
              char* request);
  // The Input of the measure in the range, before Offset.
  double Input(uint8_t convert) const;
};

// Analog output (228) and the regulated output (231).
// mV (Convert 0: x100 with Average else x1000, 0..10000) or µA (Convert 1:
// x200 with Average else x1000, 0..22000), truncated toward zero.
int32_t TavelAnalogOutputScale(uint8_t convert, bool average, double value);
// The regulated output is in percent: x100 up to 10000, x200 up to 20000.
int32_t TavelRegulatedOutputScale(uint8_t convert, double percent);
void TavelAnalogOutputEncode(uint8_t convert, bool forced, bool safety, int32_t scaled,
                             char* request);
// Fault when bit 7 is set or bits 0-4 name another signal than Convert.
bool TavelAnalogOutputFault(uint8_t reply, uint8_t convert);

// Pilot wire (233, 234).
struct TTavelPilotWire {
  bool DefaultPending = true;
  uint8_t Mismatches = 0;
  bool Fault = false;

  uint8_t Encode(uint8_t order, uint8_t def_value, bool forced);
  // The seventh mismatch in a row sets Fault; a matching echo clears it.
  void Decode(uint8_t reply, uint8_t order);
};
