// The actor classes of the synoptic pages.
#pragma once

// Enters every actor class under its class id.
void RegisterSynopticActorClasses();
