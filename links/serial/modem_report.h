// TModemReportSink: a node above a modem network that shows what the
// modem's sub-protocols learn (a field-bus GSM module's site): the radio
// level the Hayes dialogue reads, and the address of the PPP link.
//
// The sub-protocols look for the nearest such ancestor of their network;
// a modem with none above it reports to nobody.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

class TNod;

class TModemReportSink {
 public:
  virtual ~TModemReportSink() = default;
  // The signal level in percent, 0..100.
  virtual void ModemRadioLevel(uint8_t percent) = 0;
  // The local address of the PPP link as dotted text; empty while none.
  virtual void ModemLinkAddress(std::string_view dotted) = 0;
};

// The nearest ancestor of node that takes the reports; nil when none.
TModemReportSink* ModemReportSinkAbove(const TNod* node);
