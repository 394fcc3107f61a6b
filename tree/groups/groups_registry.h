// Registration of this library's classes with the class-id factory.
#pragma once

// Enters the attribute-set properties (31, 83, 84), the zone (551) and the
// node set (5) under their class ids. The folders (attribute, family, zone
// and set folders) have no class id: the System and process nodes make them
// through their standard classes (the station assembly registers them
// there).
void RegisterTreeGroupsClasses();
