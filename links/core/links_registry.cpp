#include "links/core/links_registry.h"

#include "links/core/connexion.h"
#include "links/core/protocol_registry.h"
#include "tree/core/class_registry.h"

void RegisterLinksCoreClasses() {
  RegisterNodClass(TNodPropVirtualNetStatus::StaticClass());
  RegisterNodClass(TNodPropVirtualNetError::StaticClass());
  RegisterNodClass(TNodPropNetCnxMode::StaticClass());
  RegisterNodClass(TNodPropNetProtocol::StaticClass());
  RegisterLinksCoreProtocols();
}
