/*
 * Enters a fixed list of node classes in the class registry, then registers the protocol drivers,
 * so one call prepares both.
 */
#include "links/core/links_registry.h"

#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "links/core/net_lan.h"
#include "links/core/protocol_registry.h"
#include "tree/core/class_registry.h"

void RegisterLinksCoreClasses() {
  // The list holds addresses because an initializer list cannot hold references.
  for (const TNodClass* cls : {
           &TNodPropVirtualNetStatus::StaticClass(),
           &TNodPropVirtualNetError::StaticClass(),
           &TNodPropNetCnxMode::StaticClass(),
           &TNodPropNetProtocol::StaticClass(),
           &TNodPropAddIP::StaticClass(),
           &TNodPropAddIPDNS::StaticClass(),
           &TNodConnexionTCP::StaticClass(),
           &TNodNetTCPEthernet::StaticClass(),
       }) {
    RegisterNodClass(*cls);
  }
  RegisterLinksCoreProtocols();
}
