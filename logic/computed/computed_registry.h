// Registration of the computed resources with the class-id factory.
#pragma once

// Enters TNodRessCptDcpt (307), TNodRessChrono (308), TNodRessLT (318),
// TNodRessPlanningAction (342) and TNodRessSnapShot (649) under their class
// ids, after the resource core's classes, and gives the add panel their
// categories (the flow meter's too). Calling it again changes nothing.
void RegisterLogicComputedClasses();
