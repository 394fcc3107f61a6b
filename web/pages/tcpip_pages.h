// The page of the own TCP/IP stack node: its settings, the IP networks
// registered with it, the port-forwarding rules and translations, and the
// name servers with the name cache.
#pragma once

void RegisterTcpipPages();
