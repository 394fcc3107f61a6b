// What the node-bound actor controls of the web layer use of the resources:
// the resource a node lies in, its status text and its state icon.
#pragma once

// Registers them (SetActorResources); RegisterResourcesCoreClasses calls it.
void RegisterResourceActorService();
