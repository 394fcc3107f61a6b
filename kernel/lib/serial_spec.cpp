/*
 * Reads "|"-separated serial settings into a TSerialSpec and writes them out again. Each reader
 * splits its text once, then turns the numbered fields into codes and flags through shared helpers
 * that replace missing or unknown input with a usable value. The variants differ in which field
 * comes first, which baud bounds apply and which settings are forced. Writing goes through one
 * function for each part, so the full, bus and line forms use the same wording. The functions hold
 * no state between calls.
 */
#include "kernel/lib/serial_spec.h"

#include <array>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"

namespace {

// The position is the baud code, so rows may not be sorted: codes 15 and 16 hold 256000 and
// 230400, in that order.
constexpr std::array<uint32_t, kBaudCodeMax + 1> kBaudRates = {
    110,   300,   600,   1200,  2400,   4800,   9600,   14400,  19200,
    38400, 56000, 57600, 96000, 115200, 128000, 256000, 230400, 460800,
};

// A rate gives the code of the first row whose bound it does not pass.
struct TBaudBound {
  int32_t up_to;
  uint8_t code;
};
// Sorted by rate for the search in BaudCodeOf, which takes the first row that fits. 200000 thus
// finds 230400 (code 16) before 256000 (code 15).
constexpr TBaudBound kFullBounds[] = {
    {110, 0},    {300, 1},    {600, 2},     {1200, 3},    {2400, 4},    {4800, 5},
    {9600, 6},   {14400, 7},  {19200, 8},   {38400, 9},   {56000, 10},  {57600, 11},
    {96000, 12}, {115200, 13}, {128000, 14}, {230400, 16}, {256000, 15}, {460800, 17},
};
// Ends at 115200 and skips 14400 and 56000; SerialBaudMaskModem lists the same codes.
constexpr TBaudBound kModemBounds[] = {
    {110, 0},   {300, 1},    {600, 2},    {1200, 3},    {2400, 4},   {4800, 5},
    {9600, 6},  {19200, 8},  {38400, 9},  {57600, 11},  {96000, 12}, {115200, 13},
};

template <size_t N>
uint8_t BaudCodeOf(int32_t rate, const TBaudBound (&bounds)[N]) {
  // Unlisted rates go up to the next row, so 5000 gives the code of 9600. Text without a number
  // that reads as 0 ends in the first row, code 0.
  for (const auto& b : bounds) {
    if (rate <= b.up_to) return b.code;
  }
  // Reached only when the rate is above the last row.
  return kBaud9600;
}

uint8_t LineBaudCode(int32_t rate) {
  // The first six modem rows end at 4800, so this branch returns codes 0 to 5 only.
  if (rate <= 4800) return BaudCodeOf(rate, kModemBounds);
  if (rate > 9600 && rate <= 19200) return kBaud19200;
  return kBaud9600;
}

// Safe substr: empty past the end.
std::string_view Part(std::string_view text, size_t from, size_t n = std::string_view::npos) {
  // Without the test, substr would throw for a start past the end, as with the two letters "CO"
  // and a start of 3.
  return from < text.size() ? text.substr(from, n) : std::string_view();
}

bool StartsWithLetters(std::string_view text, std::string_view letters) {
  // The length is checked first, so a text shorter than the letters is never a match.
  return text.size() >= letters.size() && StrSameText(text.substr(0, letters.size()), letters);
}

// The "|"-separated fields, in one pass.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  while (true) {
    const size_t bar = text.find('|');
    // At the last field bar is npos and substr takes all that remains. "A||B" gives three fields,
    // the middle one empty, so positions are kept.
    fields.push_back(text.substr(0, bar));
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return fields;
}

std::string_view FieldOf(const std::vector<std::string_view>& fields, size_t n) {
  // Field numbers start at 1; 0 or a number past the end gives an empty view instead of a bad
  // index.
  return n >= 1 && n <= fields.size() ? fields[n - 1] : std::string_view();
}

uint8_t ParityCode(std::string_view field, bool mark_and_space) {
  // The blank stands in for an empty field, which has no first letter to read, and leads to the
  // default case.
  switch (CharUpper(field.empty() ? ' ' : field[0])) {
    case 'E':
    case 'P': return kParityEven;
    case 'O':
    case 'I': return kParityOdd;
    case 'M': return mark_and_space ? kParityMark : kParityNone;
    case 'S': return mark_and_space ? kParitySpace : kParityNone;
    default: return kParityNone;
  }
}

void ReadPort(std::string_view field, TSerialSpec& spec) {
  // Returns before anything is set, so the spec keeps the port values it came with.
  if (field.empty() || field[0] == '-') return;
  // Text with neither prefix is read whole as a number and named COM, so "7" becomes COM7. A path
  // starting with "/" takes this way too.
  std::string_view digits = field;
  std::string_view prefix = "COM";
  if (StartsWithLetters(field, "CO")) {
    digits = Part(field, 3, 2);
  } else if (StartsWithLetters(field, "PI")) {
    digits = Part(field, 4, 2);
    prefix = "PIPE";
    spec.Pipe = 1;
  }
  // Clamping to 1..99 comes before the cast, so a negative or huge number cannot wrap in 16 bits.
  // The name is then built from the result.
  spec.PortNumber = static_cast<uint16_t>(ClampInt(TextToIntLoose(digits), 1, 99));
  spec.PortName = std::string(prefix) + IntToText(spec.PortNumber);
}

void ReadOption(std::string_view field, TSerialSpec& spec) {
  // A named option leaves this at -1, and 485 is the only number that sets a bit. Bits are or-ed
  // in, so a repeated option changes nothing.
  int32_t number = -1;
  if (StartsWithLetters(field, "RS")) {
    number = ClampInt(TextToIntLoose(Part(field, 2)), 0, 999);
  } else if (StartsWithLetters(field, "RTS")) {
    spec.Options |= kSerialRtsCts;
  } else if (StartsWithLetters(field, "DTR")) {
    spec.Options |= kSerialDtr;
  } else if (StartsWithLetters(field, "DCD")) {
    spec.Options |= kSerialDcd;
  } else {
    number = ClampInt(TextToIntLoose(field), 0, 999);
  }
  if (number == 485) spec.Options |= kSerialRs485;
}

std::string Joined(std::initializer_list<std::string> parts) {
  std::string text;
  for (const auto& p : parts) {
    // Assumes that the first part is not empty, or its bar would be missing and the fields would
    // shift. The callers start with the port or baud text, which always has characters.
    if (!text.empty()) text.push_back('|');
    text += p;
  }
  return text;
}

}  // namespace

// The range test keeps a bad code from indexing past the table; 0 is not a rate of any code.
uint32_t SerialBaudRate(uint8_t code) { return code <= kBaudCodeMax ? kBaudRates[code] : 0; }

TSerialSpec TextToSerialSpec(std::string_view text) {
  const std::vector<std::string_view> f = Fields(text);
  TSerialSpec spec;
  ReadPort(FieldOf(f, 1), spec);
  spec.BaudCode = BaudCodeOf(TextToIntLoose(FieldOf(f, 2)), kFullBounds);
  spec.Parity = ParityCode(FieldOf(f, 3), true);
  // Only the number matters, so "8 Data Bits" as written by DataBitsText reads as 8. Other numbers
  // mean seven bits.
  spec.EightBits = TextToIntLoose(FieldOf(f, 4)) == 8;
  spec.TwoStopBits = TextToIntLoose(FieldOf(f, 5)) == 2;
  // Needs fields without gaps: an empty one ends the options even if more follow.
  for (size_t n = 6; n <= f.size() && !f[n - 1].empty(); ++n) ReadOption(f[n - 1], spec);
  return spec;
}

TSerialSpec TextToSerialSpecBus(std::string_view text) {
  TSerialSpec spec = TextToSerialSpec(text);
  spec.EightBits = 1;
  spec.Parity = kParityNone;
  spec.TwoStopBits = 0;
  // Compares codes after rounding, so 7000 has already become 9600 and is kept, while 14400 turns
  // into 96000.
  if (spec.BaudCode != kBaud9600 && spec.BaudCode != kBaud19200 && spec.BaudCode != kBaud96000) {
    spec.BaudCode = kBaud96000;
  }
  return spec;
}

TSerialSpec TextToSerialLine(std::string_view text) {
  const std::vector<std::string_view> f = Fields(text);
  TSerialSpec spec;
  spec.BaudCode = LineBaudCode(TextToIntLoose(FieldOf(f, 1)));
  spec.Parity = ParityCode(FieldOf(f, 2), true);
  spec.EightBits = TextToIntLoose(FieldOf(f, 3)) == 8;
  spec.TwoStopBits = TextToIntLoose(FieldOf(f, 4)) == 2;
  // Both bits are set whatever the text says; fields after the fourth are not looked at.
  spec.Options = kSerialRs485 | kSerialLineBit1;
  return spec;
}

TSerialSpec TextToSerialLineModem(std::string_view text) {
  const std::vector<std::string_view> f = Fields(text);
  TSerialSpec spec;
  spec.BaudCode = BaudCodeOf(TextToIntLoose(FieldOf(f, 1)), kModemBounds);
  // With false, M and S give no parity, so only even, odd or none can result.
  spec.Parity = ParityCode(FieldOf(f, 2), false);
  spec.EightBits = TextToIntLoose(FieldOf(f, 3)) == 8;
  return spec;
}

std::string SerialSpecToText(const TSerialSpec& spec) {
  // The name says all that is written for a pipe; baud, parity and the rest are left out.
  if (spec.Pipe != 0) return SerialPortText(spec);
  std::string text = Joined({SerialPortText(spec), BaudText(spec), ParityText(spec),
                             DataBitsText(spec), StopBitsText(spec)}) +
                     SerialOptionsText(spec);
  return text.substr(0, kShortTextMax);
}

std::string SerialSpecToBusText(const TSerialSpec& spec) {
  // Two fields are enough for TextToSerialSpecBus, which sets data bits, parity and stop bits
  // itself.
  return Joined({SerialPortText(spec), BaudText(spec)});
}

std::string SerialLineToText(const TSerialSpec& spec) {
  return Joined({BaudText(spec), ParityText(spec), DataBitsText(spec), StopBitsText(spec)});
}

std::string SerialPortText(const TSerialSpec& spec) {
  // The "-" keeps the first field filled, and ReadPort takes it as no port.
  return spec.PortName.empty() ? "-" : spec.PortName.substr(0, kSerialPortNameMax);
}

std::string BaudText(const TSerialSpec& spec) {
  return CardinalToText(SerialBaudRate(spec.BaudCode)) + " Bauds";
}

std::string ParityText(const TSerialSpec& spec, bool short_form) {
  static constexpr std::array<std::string_view, 5> kShortNames = {"None", "Odd", "Even", "Mark",
                                                                  "Space"};
  // Must come before the lookup: kShortNames has five entries, for codes 0 to 4.
  if (spec.Parity > kParitySpace) return {};
  if (short_form) return std::string(kShortNames[spec.Parity]);
  return std::string(GetDictTextField(kTextParityNames, spec.Parity + 1));
}

std::string DataBitsText(const TSerialSpec& spec, bool short_form) {
  const char* digit = spec.EightBits != 0 ? "8" : "7";
  return std::string(digit) + (short_form ? " Bits" : " Data Bits");
}

std::string StopBitsText(const TSerialSpec& spec, bool short_form) {
  if (spec.TwoStopBits != 0) return short_form ? "2 Bits" : "2 Stop Bits";
  return short_form ? "1 Bit" : "1 Stop Bit";
}

std::string SerialOptionsText(const TSerialSpec& spec) {
  std::string text;
  // Each name carries a leading bar, so the result can be added straight to the joined fields, and
  // no options give an empty text.
  if (spec.Options & kSerialRs485) text += "|RS485";
  if (spec.Options & kSerialRtsCts) text += "|RTS-CTS";
  if (spec.Options & kSerialDtr) text += "|DTR";
  if (spec.Options & kSerialDcd) text += "|DCD";
  return text;
}

// Shifts one past the highest code and subtracts 1, which sets the bits of all codes from 0 to
// kBaudCodeMax.
uint32_t SerialBaudMaskFull() { return (1u << (kBaudCodeMax + 1)) - 1; }

// 0x7F covers codes 0 to 6 (110 to 9600), and bit 8 is 19200, the results LineBaudCode can give.
uint32_t SerialBaudMaskLine() { return 0x7Fu | 1u << 8; }

uint32_t SerialBaudMaskModem() { return 0x7Fu | 1u << 8 | 1u << 9 | 1u << 11 | 1u << 12 | 1u << 13; }
