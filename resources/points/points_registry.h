// Registration of the basic points with the class-id factory.
#pragma once

// Enters TNodRessDigital (558), TNodRessAnalog (559) and TNodRessString
// (560) under their class ids, after the resource core's classes. Calling
// it again changes nothing.
void RegisterResourcesPointsClasses();
