// Registration of the user-defined, script, script-driver, mail and
// journal-printer resources with the class-id factory, and of the text
// printer driver (protocol 24) with the protocol registry.
#pragma once

// Calling it again changes nothing.
void RegisterLogicScriptedClasses();
