// Registers the IEC 60870-5 node classes and protocols (the subsystem and
// the tests share it).
#pragma once

void RegisterIecClasses();
