// The classes of the standard nodes that the System and process nodes
// declare but that later subsystems provide: the users folder, the sessions,
// the journal, the resources folder, the GUI node and the others.
//
// The System and process nodes ask here for the class of each such child by
// its class name. A subsystem (or the station assembly) makes its class
// known with RegisterStandardNodeClass; a class that the class-id factory
// knows under the child's class id is taken as well. Until then the child is
// a plain folder of the same name, so the tree keeps its shape while the
// subsystems are built one by one.
//
// Register before the tree is built: a declared child keeps the class it was
// made with.
#pragma once

#include <cstdint>
#include <string_view>

#include "tree/core/node.h"

// Makes cls the class of the standard child whose class name is cls.Name().
// A later registration of the same name replaces it.
void RegisterStandardNodeClass(const TNodClass& cls);
// Forgets every registration (tests).
void ClearStandardNodeClasses();

// The class for a standard child: the one registered under class_name, else
// the class the factory has for class_id (when not 0 and registered), else
// TNodFolder.
const TNodClass& StandardNodeClass(std::string_view class_name, int32_t class_id);
