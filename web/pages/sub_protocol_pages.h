// The parts that a modem network's sub-protocols (Hayes dialogue,
// automatic configuration, PPP) write on the network's page, by section:
// 0 the main tab (the switch), 1..3 their own tabs, 7 the status rows that
// the trace page shows for the active one.
#pragma once

#include <cstdint>

class THTMLBuffer;
class TNod;
class TNodSubProtocol;

enum : int32_t {
  kSubSectionMain = 0,
  kSubSectionStatus = 7,
};

void SubProtocolHtmlPage(TNodSubProtocol& protocol, THTMLBuffer& page, int32_t section);

// A row with the label and a select bound to the node offering the peer
// kinds 0..14 whose bit is set in the mask (0: all), each by its name, the
// node's value (clamped to 0..14) chosen. Site pages use it.
void PeerKindSelect(THTMLBuffer& page, uint32_t label_id, TNod* node, uint16_t mask);
