/*
 * Converts between a "|"-separated setting text and a TSerialSpec, in both directions. A reader
 * splits the text with Fields, picks fields by number with FieldOf and gives them to small parsers
 * that settle on some value for odd input, so a short text still yields a full spec. The writers
 * join the part texts in the field order of the readers and put the deciding digit or letter
 * first. No state is kept between calls, but the bound tables, the readers and the masks at the
 * end describe the same codes and have to change together.
 */
#include "kernel/lib/serial_settings.h"

#include <array>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"

namespace {

// Indexed by baud code, so the order follows the codes and not the rates: 256000 (15) stands
// before 230400 (16).
constexpr std::array<uint32_t, kBaudCodeMax + 1> kBaudRates = {
    110,   300,   600,   1200,  2400,   4800,   9600,   14400,  19200,
    38400, 56000, 57600, 96000, 115200, 128000, 256000, 230400, 460800,
};

// A rate gives the code of the first row whose bound it does not pass.
struct TBaudBound {
  int32_t up_to;
  uint8_t code;
};
// The rows must rise by rate, because BaudCodeOf stops at the first one that fits. Code 16
// therefore comes before 15: with the two swapped, 230400 would stop at the 256000 row.
constexpr TBaudBound kFullBounds[] = {
    {110, 0},    {300, 1},    {600, 2},     {1200, 3},    {2400, 4},    {4800, 5},
    {9600, 6},   {14400, 7},  {19200, 8},   {38400, 9},   {56000, 10},  {57600, 11},
    {96000, 12}, {115200, 13}, {128000, 14}, {230400, 16}, {256000, 15}, {460800, 17},
};
// There are no rows for 14400 and 56000, so these rates go up to 19200 and 57600.
constexpr TBaudBound kModemBounds[] = {
    {110, 0},   {300, 1},    {600, 2},    {1200, 3},    {2400, 4},   {4800, 5},
    {9600, 6},  {19200, 8},  {38400, 9},  {57600, 11},  {96000, 12}, {115200, 13},
};

// Rounds up to the next listed rate: 111 passes the 110 row and gives code 1 (300). Zero and
// negative rates stop at the first row, code 0. A rate above the last row gives 9600, not the
// highest rate.
template <size_t N>
uint8_t BaudCodeOf(int32_t rate, const TBaudBound (&bounds)[N]) {
  for (const auto& b : bounds) {
    if (rate <= b.up_to) return b.code;
  }
  return kBaud9600;
}

// Up to 4800 the modem rows decide. Above that only two codes are left: 7000 gives 9600, 12000
// gives 19200, and 38400 is back at 9600.
uint8_t LineBaudCode(int32_t rate) {
  if (rate <= 4800) return BaudCodeOf(rate, kModemBounds);
  if (rate > 9600 && rate <= 19200) return kBaud19200;
  return kBaud9600;
}

// Safe substr: empty past the end.
std::string_view Part(std::string_view text, size_t from, size_t n = std::string_view::npos) {
  // The test is needed because substr throws when it starts past the end: for "PI", ReadPort asks
  // for the text from position 4.
  return from < text.size() ? text.substr(from, n) : std::string_view();
}

bool StartsWithLetters(std::string_view text, std::string_view letters) {
  return text.size() >= letters.size() && StrSameText(text.substr(0, letters.size()), letters);
}

// The "|"-separated fields, in one pass.
std::vector<std::string_view> Fields(std::string_view text) {
  // The views point into the caller's text and are valid only as long as it is. An empty text
  // gives one empty field, so the result is never empty.
  std::vector<std::string_view> fields;
  while (true) {
    const size_t bar = text.find('|');
    fields.push_back(text.substr(0, bar));
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return fields;
}

// Counts fields from 1. A missing field reads as empty, which lets the readers accept texts that
// end early.
std::string_view FieldOf(const std::vector<std::string_view>& fields, size_t n) {
  return n >= 1 && n <= fields.size() ? fields[n - 1] : std::string_view();
}

// Only the first letter counts, in either case, so "pair" and "impair" work like "Even" and "Odd".
// Without mark_and_space, M and S mean no parity.
uint8_t ParityCode(std::string_view field, bool mark_and_space) {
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

void ReadPort(std::string_view field, TSerialSpec& line) {
  // The spec keeps its defaults here: empty name, number 0, no pipe. Anything after the "-" is
  // ignored.
  if (field.empty() || field[0] == '-') return;
  // A host device path names the device itself (a port without a number).
  if (field[0] == '/') {
    // PortNumber stays 0, so a device path is known by its name alone.
    line.PortName = std::string(field.substr(0, kSerialPortNameMax));
    return;
  }
  std::string_view digits = field;
  std::string_view prefix = "COM";
  if (StartsWithLetters(field, "CO")) {
    // At most two digits are taken after the prefix: "COM123" is port 12. A bare number is not
    // cut, so "250" reaches the clamp and becomes 99.
    digits = Part(field, 3, 2);
  } else if (StartsWithLetters(field, "PI")) {
    digits = Part(field, 4, 2);
    prefix = "PIPE";
    line.Pipe = 1;
  }
  // The name is rebuilt from the clamped number, so name and number agree: "COM0" and "COM" both
  // become COM1.
  line.PortNumber = static_cast<uint16_t>(ClampInt(TextToIntLoose(digits), 1, 99));
  line.PortName = std::string(prefix) + IntToText(line.PortNumber);
}

void ReadOption(std::string_view field, TSerialSpec& line) {
  // Stays -1 for the named options, so that they cannot match 485 below. "RS232" gives 232 and
  // sets nothing.
  int32_t number = -1;
  if (StartsWithLetters(field, "RS")) {
    number = ClampInt(TextToIntLoose(Part(field, 2)), 0, 999);
  } else if (StartsWithLetters(field, "RTS")) {
    line.Options |= kSerialRtsCts;
  } else if (StartsWithLetters(field, "DTR")) {
    line.Options |= kSerialDtr;
  } else if (StartsWithLetters(field, "DCD")) {
    line.Options |= kSerialDcd;
  } else {
    number = ClampInt(TextToIntLoose(field), 0, 999);
  }
  if (number == 485) line.Options |= kSerialRs485;
}

std::string Joined(std::initializer_list<std::string> parts) {
  std::string text;
  for (const auto& p : parts) {
    // An empty part after the first still gets its bar, which keeps the later fields in their
    // places.
    if (!text.empty()) text.push_back('|');
    text += p;
  }
  return text;
}

}  // namespace

uint32_t SerialBaudRate(uint8_t code) { return code <= kBaudCodeMax ? kBaudRates[code] : 0; }

TSerialSpec TextToSerialSpec(std::string_view text) {
  const std::vector<std::string_view> f = Fields(text);
  TSerialSpec line;
  ReadPort(FieldOf(f, 1), line);
  line.BaudCode = BaudCodeOf(TextToIntLoose(FieldOf(f, 2)), kFullBounds);
  line.Parity = ParityCode(FieldOf(f, 3), true);
  line.EightBits = TextToIntLoose(FieldOf(f, 4)) == 8;
  line.TwoStopBits = TextToIntLoose(FieldOf(f, 5)) == 2;
  // Options start at field 6 and end at the first empty field: "DTR||DCD" sets DTR only.
  for (size_t n = 6; n <= f.size() && !f[n - 1].empty(); ++n) ReadOption(f[n - 1], line);
  return line;
}

TSerialSpec TextToSerialSpecBus(std::string_view text) {
  // Port and options stay as read; the lines below overwrite the rest, except for the three
  // allowed baud codes.
  TSerialSpec line = TextToSerialSpec(text);
  line.EightBits = 1;
  line.Parity = kParityNone;
  line.TwoStopBits = 0;
  if (line.BaudCode != kBaud9600 && line.BaudCode != kBaud19200 && line.BaudCode != kBaud96000) {
    line.BaudCode = kBaud96000;
  }
  return line;
}

TSerialSpec TextToSerialLine(std::string_view text) {
  const std::vector<std::string_view> f = Fields(text);
  TSerialSpec line;
  line.BaudCode = LineBaudCode(TextToIntLoose(FieldOf(f, 1)));
  line.Parity = ParityCode(FieldOf(f, 2), true);
  line.EightBits = TextToIntLoose(FieldOf(f, 3)) == 8;
  line.TwoStopBits = TextToIntLoose(FieldOf(f, 4)) == 2;
  line.Options = kSerialRs485 | kSerialLineBit1;
  return line;
}

TSerialSpec TextToSerialLineModem(std::string_view text) {
  const std::vector<std::string_view> f = Fields(text);
  // Stop bits are never read, so a fourth field has no effect and TwoStopBits stays 0.
  TSerialSpec line;
  line.BaudCode = BaudCodeOf(TextToIntLoose(FieldOf(f, 1)), kModemBounds);
  line.Parity = ParityCode(FieldOf(f, 2), false);
  line.EightBits = TextToIntLoose(FieldOf(f, 3)) == 8;
  return line;
}

std::string SerialSpecToText(const TSerialSpec& line) {
  if (line.Pipe != 0) return SerialPortText(line);
  // The options text brings its own leading bars and is added outside Joined. A doubled bar would
  // make an empty field, at which the reader stops.
  std::string text = Joined({SerialPortText(line), BaudText(line), ParityText(line),
                             DataBitsText(line), StopBitsText(line)}) +
                     SerialOptionsText(line);
  return text.substr(0, kShortTextMax);
}

std::string SerialSpecToBusText(const TSerialSpec& line) {
  return Joined({SerialPortText(line), BaudText(line)});
}

std::string SerialLineToText(const TSerialSpec& line) {
  return Joined({BaudText(line), ParityText(line), DataBitsText(line), StopBitsText(line)});
}

std::string SerialPortText(const TSerialSpec& line) {
  return line.PortName.empty() ? "-" : line.PortName.substr(0, kSerialPortNameMax);
}

std::string BaudText(const TSerialSpec& line) {
  return CardinalToText(SerialBaudRate(line.BaudCode)) + " Bauds";
}

std::string ParityText(const TSerialSpec& line, bool short_form) {
  static constexpr std::array<std::string_view, 5> kShortNames = {"None", "Odd", "Even", "Mark",
                                                                  "Space"};
  // Guards the index into the five names; a parity past kParitySpace gives an empty text.
  if (line.Parity > kParitySpace) return {};
  if (short_form) return std::string(kShortNames[line.Parity]);
  // Parity codes start at 0 and the dictionary fields at 1, hence the + 1.
  return std::string(GetDictTextField(kTextParityNames, line.Parity + 1));
}

std::string DataBitsText(const TSerialSpec& line, bool short_form) {
  const char* digit = line.EightBits != 0 ? "8" : "7";
  return std::string(digit) + (short_form ? " Bits" : " Data Bits");
}

std::string StopBitsText(const TSerialSpec& line, bool short_form) {
  if (line.TwoStopBits != 0) return short_form ? "2 Bits" : "2 Stop Bits";
  return short_form ? "1 Bit" : "1 Stop Bit";
}

std::string SerialOptionsText(const TSerialSpec& line) {
  // kSerialLineBit1 has no name and leaves no trace in the text.
  std::string text;
  if (line.Options & kSerialRs485) text += "|RS485";
  if (line.Options & kSerialRtsCts) text += "|RTS-CTS";
  if (line.Options & kSerialDtr) text += "|DTR";
  if (line.Options & kSerialDcd) text += "|DCD";
  return text;
}

uint32_t SerialBaudMaskFull() { return (1u << (kBaudCodeMax + 1)) - 1; }

// Bits 0 to 6 and bit 8. Code 7 (14400) is left out because LineBaudCode never returns it.
uint32_t SerialBaudMaskLine() { return 0x7Fu | 1u << 8; }

// Has one bit for each code in kModemBounds, so a row added there needs its bit here.
uint32_t SerialBaudMaskModem() { return 0x7Fu | 1u << 8 | 1u << 9 | 1u << 11 | 1u << 12 | 1u << 13; }
