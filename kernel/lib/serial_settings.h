// Serial link settings and their text form "COM1|9600|None|8|1".
//
// Serial networks keep their port settings as such a text in a property and
// read it into a TSerialSpec for the serial ports. The text has "|"-separated
// fields: port ("COMn", "PIPEn", a bare number, a host device path of at
// most 15 characters such as "/dev/ttyUSB0", or "-" for none), baud rate,
// parity (by its first letter), data bits (8 or 7), stop bits (2 or 1), then
// options ("RS485", "RTS-CTS", "DTR", "DCD" or the number 485). Reading is
// loose and never fails: unreadable fields fall back to no port, 110 baud, no
// parity, 7 data bits and 1 stop bit. SerialSpecToText writes a text that
// reads back to the same settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum : uint8_t {
  kParityNone = 0,
  kParityOdd = 1,
  kParityEven = 2,
  kParityMark = 3,
  kParitySpace = 4,
};

// Option bits. Bit 1 has no meaning here; TextToSerialLine sets it with
// bit 0.
enum : uint8_t {
  kSerialRs485 = 1 << 0,
  kSerialLineBit1 = 1 << 1,
  kSerialRtsCts = 1 << 3,
  kSerialDtr = 1 << 4,
  kSerialDcd = 1 << 5,
};

// Baud codes 0..17: 110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200,
// 38400, 56000, 57600, 96000, 115200, 128000, 256000, 230400, 460800.
enum : uint8_t {
  kBaud110 = 0,
  kBaud9600 = 6,
  kBaud19200 = 8,
  kBaud96000 = 12,
  kBaudCodeMax = 17,
};

inline constexpr size_t kSerialPortNameMax = 15;

struct TSerialSpec {
  std::string PortName;     // "COMn" or "PIPEn"; empty for no port
  uint16_t PortNumber = 0;  // 1..99, 0 for no port
  uint8_t Pipe = 0;         // 1 for a named pipe
  uint8_t BaudCode = kBaud110;
  uint8_t Parity = kParityNone;
  uint8_t EightBits = 0;    // 1 eight data bits, 0 seven
  uint8_t TwoStopBits = 0;  // 1 two stop bits, 0 one
  uint8_t Options = 0;
};

// The rate of a baud code; 0 for codes past 17.
uint32_t SerialBaudRate(uint8_t code);

// The full text: port, baud, parity, data bits, stop bits, options.
TSerialSpec TextToSerialSpec(std::string_view text);
// For a field-bus link: 8 data bits, no parity, 1 stop bit, and a baud code
// other than 9600, 19200 or 96000 becomes 96000.
TSerialSpec TextToSerialSpecBus(std::string_view text);
// Baud (110..4800, 9600 or 19200), parity, data bits, stop bits; options
// bits 0 and 1; no port.
TSerialSpec TextToSerialLine(std::string_view text);
// Baud (the modem rates), parity (even, odd or none), data bits; one stop
// bit, no options, no port.
TSerialSpec TextToSerialLineModem(std::string_view text);

// "COM1|9600 Bauds|None|8 Data Bits|1 Stop Bit" and its options; a pipe
// gives its name alone. At most 255 characters.
std::string SerialSpecToText(const TSerialSpec& spec);
// Port, "|", baud.
std::string SerialSpecToBusText(const TSerialSpec& spec);
// Baud, parity, data bits, stop bits joined by "|".
std::string SerialLineToText(const TSerialSpec& spec);

// The parts. The full forms are those of the setting texts; the short forms
// ("7 Bits", "1 Bit", "None", "Odd", ...) are for pages.
std::string SerialPortText(const TSerialSpec& spec);  // "-" for no port
std::string BaudText(const TSerialSpec& spec);        // "9600 Bauds"
std::string ParityText(const TSerialSpec& spec, bool short_form = false);
std::string DataBitsText(const TSerialSpec& spec, bool short_form = false);
std::string StopBitsText(const TSerialSpec& spec, bool short_form = false);
// "|" and the name of each option bit set: RS485, RTS-CTS, DTR, DCD.
std::string SerialOptionsText(const TSerialSpec& spec);

// Baud codes the readers produce, bit n for code n (pages offer these).
uint32_t SerialBaudMaskFull();   // 0..17
uint32_t SerialBaudMaskLine();   // 0..6, 8
uint32_t SerialBaudMaskModem();  // 0..6, 8, 9, 11, 12, 13
