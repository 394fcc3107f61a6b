// The heating points of a module's channels: the analog value (574), the
// pilot wire (575), the two-output point (561) and the valve regulation
// (570). Their classes belong to the resources (resources/outputs); this is
// where the site meets them: their bytes in its read requests, answers and
// writes, and the service through which they raise the site's writes.
//
// Read request and answer, in channel order: an analog value or a pilot
// wire 1 byte asked, 2 answered (the second the module's echo); a
// two-output point 2 asked, 4 answered; a regulation 2 asked, and in the
// answer 4 bytes in its place, then after the last channel the movement of
// each regulation, 2 bytes each, most significant first.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TNod;

enum class TKelBusOutputKind : uint8_t {
  kNone,
  kAnalogValue,
  kPilotWire,
  kTwoOutputs,
  kRegulation,
};

TKelBusOutputKind KelBusOutputKind(const TNod* point);

// The point's bytes of a read request.
void KelBusEncodeOutputRead(TNod* point, std::string& request);
// The point's bytes of a read answer from position (advanced, never past
// end). A regulation takes its four bytes; with movement, the two bytes of
// its movement instead.
void KelBusDecodeOutputRead(TNod* point, std::string_view frame, size_t end, size_t& position,
                            bool movement);
// The point's bytes of an output write: the digital form (command 6) of a
// two-output point or regulation, the analog form (command 8) of an analog
// value or pilot wire, the regulation form (command 11). changed tells
// whether a regulation sent a movement.
void KelBusEncodeDigitalWrite(TNod* point, std::string& request);
void KelBusEncodeAnalogWrite(TNod* point, std::string& request);
void KelBusEncodeRegulationWrite(TNod* point, std::string& request, bool& changed);

// Makes the site of a point raising a write hear it (at subsystem start).
void RegisterKelBusOutputs();
