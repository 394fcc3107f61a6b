#include "links/core/protocol_registry.h"

void RegisterLinksCoreProtocols() {}
