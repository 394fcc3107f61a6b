// What the station's log says of its servers' listening ports: a server
// that cannot listen (port in use, no right to it) is reported once, with
// the reason, and again once it listens after all; the connection retries
// on its own (its TentaTempo) and shows the error on its page meanwhile.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/host/result_codes.h"

// "<protocol>: cannot listen on port <port>: <result text> (<detail>);
// trying again" the first time a port fails with this result.
void ReportListenFailure(std::string_view protocol, uint16_t port, TComResult result,
                         std::string_view detail);
// "<protocol>: listening on port <port>" when that port was reported failing.
void ReportListening(std::string_view protocol, uint16_t port);
// Forgets what was reported (tests).
void ResetListenReports();
