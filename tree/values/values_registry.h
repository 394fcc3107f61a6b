// Registration of the value carriers with the class-id factory.
#pragma once

// Enters every class of this library that has a class id of its own: the
// typed properties, the variables (under the value-type fall-back ids, so
// unknown records load as variables of their value type), the aliases and
// links, the array variable and the conversion property. The station
// assembly and the tests call it at start; calling it again changes nothing.
void RegisterTreeValuesClasses();
