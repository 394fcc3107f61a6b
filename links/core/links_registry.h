// Registration of the link layer's node classes (class-id factory) and of
// its own protocol drivers (protocol registry). The station assembly and the
// tests call it at start; calling it again changes nothing.
#pragma once

void RegisterLinksCoreClasses();
