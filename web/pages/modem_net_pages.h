// The modem network's page (TNodNetU and its GSM and embedded variants):
// the sections the network page asks its class for (net_pages.h), and the
// parts its sub-protocols write on it (sub_protocol_pages.h).
//
// Tabs: after the connection list, one per existing and enabled
// sub-protocol: "Hayes" (1), "AutoConf" (2), "PPP" (3). The main tab holds
// the modem's own settings, its SMS statistics and every sub-protocol's
// switch; tab 6 adds the call test's number to the connection list. The
// trace page shows the active sub-protocol with its status rows and, to
// users who may edit the network, the buttons that launch and stop the
// call test.
//
// Commands: 40 resets the SMS counters (main tab), 25 clears PPP's byte
// counters (PPP tab). Secrets (the PIN, the Hayes log-in password) have
// write-only editors.
#pragma once

#include <cstdint>

enum : int32_t {
  kModemTabHayes = 1,
  kModemTabAutoConf = 2,
  kModemTabPPP = 3,
};

enum : uint8_t {
  kModemCmdResetSms = 40,
  kModemCmdPppStatsClear = 25,
};

void RegisterModemNetPages();
