/*
 * Checks the serial setting readers and writers against fixed texts, mostly through tables of
 * input and expected value. The cases concentrate on the edges: clamped port numbers, rates
 * between two listed ones, missing fields and unknown letters. Two tests go further: one writes
 * specs and reads them back, the other sweeps rates to compare the readers with the baud masks.
 * The tests share no state and can run in any order.
 */
#include "kernel/lib/serial_settings.h"

#include <gtest/gtest.h>

namespace {

// Compares all eight fields of TSerialSpec. A field added to the struct has to be added here too,
// or the round-trip test will not notice its loss.
bool SameSpec(const TSerialSpec& a, const TSerialSpec& b) {
  return a.PortName == b.PortName && a.PortNumber == b.PortNumber && a.Pipe == b.Pipe &&
         a.BaudCode == b.BaudCode && a.Parity == b.Parity && a.EightBits == b.EightBits &&
         a.TwoStopBits == b.TwoStopBits && a.Options == b.Options;
}

TEST(SerialSpec, ReadsTheUsualTexts) {
  const TSerialSpec a = TextToSerialSpec("COM1|9600|None|8|1");
  EXPECT_EQ(a.PortName, "COM1");
  EXPECT_EQ(a.PortNumber, 1);
  EXPECT_EQ(a.Pipe, 0);
  EXPECT_EQ(a.BaudCode, kBaud9600);
  EXPECT_EQ(a.Parity, kParityNone);
  EXPECT_EQ(a.EightBits, 1);
  EXPECT_EQ(a.TwoStopBits, 0);
  EXPECT_EQ(a.Options, 0);

  // Port 3 with even parity, seven data bits and two stop bits moves each setting away from the
  // first case, and two options show that their bits add up.
  const TSerialSpec b = TextToSerialSpec("COM3|19200|E|7|2|RS485|RTS-CTS");
  EXPECT_EQ(b.PortName, "COM3");
  EXPECT_EQ(b.BaudCode, kBaud19200);
  EXPECT_EQ(b.Parity, kParityEven);
  EXPECT_EQ(b.EightBits, 0);
  EXPECT_EQ(b.TwoStopBits, 1);
  EXPECT_EQ(b.Options, kSerialRs485 | kSerialRtsCts);

  // Only the port field is present; the number comes from the digits after the four letters of the
  // prefix.
  const TSerialSpec p = TextToSerialSpec("PIPE2");
  EXPECT_EQ(p.PortName, "PIPE2");
  EXPECT_EQ(p.PortNumber, 2);
  EXPECT_EQ(p.Pipe, 1);
}

TEST(SerialSpec, Ports) {
  // The rows cover the clamp at both ends (COM0 becomes 1, 250 becomes 99), the two-digit cut
  // (COM123 becomes 12), prefixes without a number, lower case, and "-" followed by other text.
  struct Case {
    const char* text;
    const char* name;
    uint16_t number;
    uint8_t pipe;
  } cases[] = {
      {"3", "COM3", 3, 0},       {"COM", "COM1", 1, 0},       {"-", "", 0, 0},
      {"", "", 0, 0},            {"com12", "COM12", 12, 0},   {"COM123", "COM12", 12, 0},
      {"COM0", "COM1", 1, 0},    {"pipe7", "PIPE7", 7, 1},    {"PI", "PIPE1", 1, 1},
      {"250", "COM99", 99, 0},   {"abc", "COM1", 1, 0},       {"-COM4", "", 0, 0},
      // Device paths stay as they are, cut to 15 characters.
      {"/dev/ttyUSB0", "/dev/ttyUSB0", 0, 0},
      {"/tmp/brixy-pty-abc/a", "/tmp/brixy-pty-", 0, 0},
  };
  for (const auto& c : cases) {
    // The baud field is added so that the port has to end at the bar and not at the end of the
    // text.
    const TSerialSpec s = TextToSerialSpec(std::string(c.text) + "|9600");
    EXPECT_EQ(s.PortName, c.name) << c.text;
    EXPECT_EQ(s.PortNumber, c.number) << c.text;
    EXPECT_EQ(s.Pipe, c.pipe) << c.text;
  }
}

TEST(SerialSpec, BaudRates) {
  // Rates between two rows go up: 111 gives code 1 and 200000 gives 16. Below the table the code
  // is 0; above it, as with 500000, it is 6 for 9600. "1200 Bauds" shows that the word after the
  // number does no harm.
  struct Case {
    const char* field;
    uint8_t code;
  } cases[] = {
      {"", 0},          {"0", 0},          {"110", 0},        {"111", 1},
      {"1200 Bauds", 3}, {"9600", 6},       {"14400", 7},      {"56000", 10},
      {"96000", 12},    {"115200", 13},    {"128000", 14},    {"200000", 16},
      {"230400", 16},   {"256000", 15},    {"460800", 17},    {"500000", 6},
      {"-9600", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToSerialSpec(std::string("COM1|") + c.field).BaudCode, c.code) << c.field;
  }
  // Each code is written as a rate and read back, so each rate in the code table must land on its
  // own row of the bounds.
  for (uint8_t code = 0; code <= kBaudCodeMax; ++code) {
    TSerialSpec s;
    s.BaudCode = code;
    EXPECT_EQ(TextToSerialSpec("1|" + BaudText(s)).BaudCode, code);
  }
  // Codes 15 and 16 are out of rate order, and 18 is the first code past the table.
  EXPECT_EQ(SerialBaudRate(15), 256000u);
  EXPECT_EQ(SerialBaudRate(16), 230400u);
  EXPECT_EQ(SerialBaudRate(18), 0u);
}

TEST(SerialSpec, ParityAndOptions) {
  // "pair" and "impair" are read by their first letters, P and I; an unknown letter or an empty
  // field means no parity.
  struct Case {
    const char* parity;
    uint8_t code;
  } parities[] = {{"E", 2}, {"pair", 2}, {"Odd", 1}, {"impair", 1}, {"m", 3},
                  {"Space", 4}, {"None", 0}, {"", 0}, {"x", 0}};
  for (const auto& c : parities) {
    EXPECT_EQ(TextToSerialSpec(std::string("1|9600|") + c.parity).Parity, c.code) << c.parity;
  }
  EXPECT_EQ(TextToSerialSpec("1|9600|N|8|1|485").Options, kSerialRs485);
  EXPECT_EQ(TextToSerialSpec("1|9600|N|8|1|rs485").Options, kSerialRs485);
  // The number after RS is read, but only 485 sets a bit.
  EXPECT_EQ(TextToSerialSpec("1|9600|N|8|1|RS232").Options, 0);
  EXPECT_EQ(TextToSerialSpec("1|9600|N|8|1|dtr|DCD|rts").Options,
            kSerialDtr | kSerialDcd | kSerialRtsCts);
  // Options stop at the first empty field.
  EXPECT_EQ(TextToSerialSpec("1|9600|N|8|1|DTR||DCD").Options, kSerialDtr);
  EXPECT_EQ(TextToSerialSpec("1|9600|N|8 Data Bits|2 Stop Bits").EightBits, 1);
  EXPECT_EQ(TextToSerialSpec("1|9600|N|8 Data Bits|2 Stop Bits").TwoStopBits, 1);
  // Values other than 8 and 2 are not errors; they mean seven data bits and one stop bit.
  EXPECT_EQ(TextToSerialSpec("1|9600|N|9|3").EightBits, 0);
}

TEST(SerialSpec, WritesTextThatReadsBackTheSame) {
  EXPECT_EQ(SerialSpecToText(TextToSerialSpec("COM1|9600|N|8|1")),
            "COM1|9600 Bauds|None|8 Data Bits|1 Stop Bit");
  EXPECT_EQ(SerialSpecToText(TextToSerialSpec("COM3|19200|E|7|2|RS485|RTS-CTS|DTR|DCD")),
            "COM3|19200 Bauds|Even (Pair)|7 Data Bits|2 Stop Bits|RS485|RTS-CTS|DTR|DCD");
  // A pipe is written as its name alone, so the baud rate and parity given here do not appear.
  EXPECT_EQ(SerialSpecToText(TextToSerialSpec("PIPE2|9600|E")), "PIPE2");
  EXPECT_EQ(SerialSpecToText(TextToSerialSpec("-|300|O")),
            "-|300 Bauds|Odd (Impair)|7 Data Bits|1 Stop Bit");
  // The comparison is between specs, not texts, since the written form is longer: "7" comes back
  // as "COM7" and "485" as "RS485". The pipe case carries no line settings because the writer
  // drops them.
  for (const char* text : {"COM1|9600|N|8|1", "COM3|19200|E|7|2|RS485|RTS-CTS", "PIPE2",
                           "COM99|460800|M|8|2|DTR|DCD", "-|110|S|7|1", "7|56000|o|8|1|485"}) {
    const TSerialSpec first = TextToSerialSpec(text);
    EXPECT_TRUE(SameSpec(TextToSerialSpec(SerialSpecToText(first)), first)) << text;
  }
}

TEST(SerialSpec, OtherForms) {
  const TSerialSpec bus = TextToSerialSpecBus("COM2|4800|E|7|2");
  // 4800 is not one of the three bus rates and becomes 96000; the parity, data bits and stop bits
  // of the text are overruled.
  EXPECT_EQ(bus.BaudCode, kBaud96000);
  EXPECT_EQ(bus.Parity, kParityNone);
  EXPECT_EQ(bus.EightBits, 1);
  EXPECT_EQ(bus.TwoStopBits, 0);
  EXPECT_EQ(TextToSerialSpecBus("COM2|19200").BaudCode, kBaud19200);
  EXPECT_EQ(TextToSerialSpecBus("COM1|96000").BaudCode, kBaud96000);
  EXPECT_EQ(SerialSpecToBusText(TextToSerialSpecBus("COM1|96000")), "COM1|96000 Bauds");

  const TSerialSpec line = TextToSerialLine("19200|E|8|2");
  EXPECT_EQ(line.BaudCode, kBaud19200);
  EXPECT_EQ(line.Parity, kParityEven);
  EXPECT_EQ(line.EightBits, 1);
  EXPECT_EQ(line.TwoStopBits, 1);
  EXPECT_EQ(line.Options, kSerialRs485 | kSerialLineBit1);
  EXPECT_EQ(line.PortName, "");
  // 7000 lies between 4800 and 9600 and goes up, while 38400 is above the line rates and falls
  // back to 9600.
  EXPECT_EQ(TextToSerialLine("7000").BaudCode, kBaud9600);
  EXPECT_EQ(TextToSerialLine("38400").BaudCode, kBaud9600);
  EXPECT_EQ(TextToSerialLine("1200").BaudCode, 3);
  EXPECT_EQ(SerialLineToText(line), "19200 Bauds|Even (Pair)|8 Data Bits|2 Stop Bits");

  const TSerialSpec modem = TextToSerialLineModem("57600|M|8|2");
  EXPECT_EQ(modem.BaudCode, 11);
  EXPECT_EQ(modem.Parity, kParityNone);  // mark is not a modem parity
  EXPECT_EQ(modem.EightBits, 1);
  EXPECT_EQ(modem.TwoStopBits, 0);
  // The modem table has no 14400, so the next rate, 19200 (code 8), is taken. 200000 is past its
  // last row.
  EXPECT_EQ(TextToSerialLineModem("14400").BaudCode, 8);
  EXPECT_EQ(TextToSerialLineModem("200000").BaudCode, kBaud9600);

  EXPECT_EQ(ParityText(line, true), "Even");
  EXPECT_EQ(DataBitsText(modem, true), "8 Bits");
  EXPECT_EQ(StopBitsText(modem, true), "1 Bit");
  EXPECT_EQ(StopBitsText(line, true), "2 Bits");
}

TEST(SerialSpec, BaudMasksHoldWhatTheReadersProduce) {
  // The sweep reaches each row of the bound tables and runs past the highest rate, 460800, so the
  // fallback to 9600 is covered too. Shifting binds tighter than "&", so each line tests the
  // single bit of the code that was read.
  for (int32_t rate = 0; rate <= 600000; rate += 50) {
    const std::string r = std::to_string(rate);
    EXPECT_TRUE(SerialBaudMaskFull() >> TextToSerialSpec("1|" + r).BaudCode & 1);
    EXPECT_TRUE(SerialBaudMaskLine() >> TextToSerialLine(r).BaudCode & 1);
    EXPECT_TRUE(SerialBaudMaskModem() >> TextToSerialLineModem(r).BaudCode & 1);
  }
}

}  // namespace
