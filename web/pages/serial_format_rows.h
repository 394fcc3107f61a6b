// The rows of a serial line's settings on a network page: the port among the
// host's serial ports, then the speed, the parity, the data bits and the
// stop bits, each its own drop-down list.
//
// Every list posts into the network's Format property, in page order: the
// port as a whole link text on the chosen port (the rest of the line as it
// is shown), then the edit codes "V_", "P_", "D_" and "S_" with the new
// part (links/serial/net_com.h), so each list changes only its own part.
// A network that takes them as such: the COM network and the modem network.
//
// Without the right to change the property, each row shows its setting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/lib/serial_settings.h"

class THTMLBuffer;
class TNod;

// Captions (data/dictionary/links_serial.tsv).
inline constexpr uint32_t kTextSerialDestPort = 47186;
inline constexpr uint32_t kTextSerialSpeed = 325101;
inline constexpr uint32_t kTextSerialParity = 325121;
inline constexpr uint32_t kTextSerialData = 325141;
inline constexpr uint32_t kTextSerialStop = 325161;
inline constexpr uint32_t kTextSerialParityNames = 325181;
inline constexpr uint32_t kTextSerialDataBitsNames = 325261;
inline constexpr uint32_t kTextSerialStopBitsNames = 325301;

struct TSerialFormatRows {
  int32_t FormatIndex = 0;      // the Format property of page.PageNode
  bool WithPort = true;         // the port row
  uint32_t BaudMask = 0x3FFFF;  // speeds offered, bit n for baud code n
};

// The port names offered: the host's (THard::SerialPortNames), with the
// current one added when the host does not list it.
std::vector<std::string> SerialPortChoices(const TSerialSpec& settings);

// The rows for the line settings, into the open form table of the page.
void WriteSerialFormatRows(THTMLBuffer& page, const TSerialSpec& settings,
                           const TSerialFormatRows& rows);
