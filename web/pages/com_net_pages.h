// The COM network's page (TNodNetCom) and its connection's tab
// (TNodConnexionCOM), as sections of the network page (net_pages.h).
//
// The main tab of a network with its own Format holds the section "Format":
// the port (for a network neither fixed nor declared by its parent: the
// station's own "COM1" keeps its name), the speed, the parity, the data and
// stop bits, each its own list (serial_format_rows.h). The connection's tab
// is the common connection part followed by its "Application" part, where a
// switched-off connection chooses its protocol.
#pragma once

void RegisterComNetPages();
