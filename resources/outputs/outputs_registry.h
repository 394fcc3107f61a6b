// Registration of the output and control points with the class-id factory.
#pragma once

// Enters the intrusion alarm (347), the PID (509) and valve regulations
// (676, 570), the pilot wire (575), the setpoints (327, 328, 329), the valve
// (507), the double output (561) and the analog output (574) under their
// class ids, after the resource core's classes. Calling it again changes
// nothing.
void RegisterResourcesOutputsClasses();
