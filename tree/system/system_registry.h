// Registration of this library's classes with the class-id factory.
#pragma once

// Enters TNodSystem (80) and TNodProcess (12) under their class ids, and
// the typed properties and variables they are built of. The station
// assembly and the tests call it at start; calling it again changes nothing.
void RegisterTreeSystemClasses();
