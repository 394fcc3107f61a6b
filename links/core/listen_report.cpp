/*
 * Remembers, by port, the last failure written to the log, so a connection that keeps retrying
 * adds a line only when the result changes or the port listens at last.
 */
#include "links/core/listen_report.h"

#include <map>
#include <string>

#include "kernel/lib/id_texts.h"
#include "links/core/link_runtime.h"

namespace {

// Ports reported failing, with the result they failed with.
std::map<uint16_t, uint8_t>& Failing() {
  static std::map<uint16_t, uint8_t> ports;
  return ports;
}

}  // namespace

void ReportListenFailure(std::string_view protocol, uint16_t port, TComResult result,
                         std::string_view detail) {
  // The port alone is the key, and the detail is not compared: Busy twice gives one line, Busy
  // then Refused gives two.
  auto [at, added] = Failing().emplace(port, ComCode(result));
  if (!added && at->second == ComCode(result)) return;
  at->second = ComCode(result);
  std::string line = std::string(protocol) + ": cannot listen on port " + std::to_string(port) +
                     ": " + std::string(ComStatusText(ComCode(result)));
  if (!detail.empty()) line += " (" + std::string(detail) + ")";
  line += "; trying again";
  LinkReport(line);
}

void ReportListening(std::string_view protocol, uint16_t port) {
  if (Failing().erase(port) == 0) return;
  LinkReport(std::string(protocol) + ": listening on port " + std::to_string(port));
}

void ResetListenReports() { Failing().clear(); }
