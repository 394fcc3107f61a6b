// The class-id factory: the persistent class ids of node records and the
// classes registered for them.
//
// The id table (id -> class name, class_registry.cpp) is part of the
// structure-file format: an id, once given to a class, keeps its meaning in
// every file ever written. Several ids may name one class (67, 68 and 71 all
// give TNodWEBFileImg) so that older ids stay readable.
//
// Registration. A class becomes makeable from a file when its subsystem
// registers it: RegisterNodClass(TNodX::StaticClass()) enters it under every
// id that the table gives its name. Each subsystem has one registration
// function (RegisterTreeCoreClasses here) that the station assembly and the
// subsystem's tests call at start; nothing includes every class. This
// library's own classes are registered on first use of the factory.
//
// Unknown ids. An id whose class is not registered gives TNod, which the
// loader takes as "unknown": it makes the class that the value-type table
// gives for the record's value type (a folder, or a value carrier of that
// type) and keeps the record's class id in the node (TNodMajor::
// SetCachedClassId), so the node is written back as it was read.
//
// Value carriers. Until the variables register TNodVarBoolean .. TNodVarBLOB
// under ids 33..40, the minimal carriers of plain_value.h stand there,
// registered as provisional: a registration under those ids replaces them.
#pragma once

#include <cstdint>
#include <string_view>

#include "tree/core/node.h"

// The class for the id; TNod when the id is 0, not in the table or not
// registered.
const TNodClass& NodClassByID(int32_t id);
// The class id the value-type table gives for a record's value type: 2 for
// none and types 9 and up, 33..40 for Boolean .. BLOB.
int32_t NodClassIdForValueType(uint8_t type);
// NodClassByID of NodClassIdForValueType.
const TNodClass& NodClassForValueType(uint8_t type);

// Enters the class under every id the table gives its name; false (nothing
// entered) when the name is not in the table or an id already holds another
// class that is not provisional.
bool RegisterNodClass(const TNodClass& cls);
// Enters the class under one id (1..65535); a provisional entry gives way to
// any later registration. False for an id out of range or held by another
// class that is not provisional.
bool RegisterNodClassAs(int32_t id, const TNodClass& cls, bool provisional = false);
// The class name the id table gives for the id; empty for a free id.
std::string_view NodClassTableName(int32_t id);
// True when a class is registered under the id.
bool NodClassKnown(int32_t id);

// This library's classes: TNodRoot, TNodFolder and the provisional value
// carriers. Called by the factory on first use; calling it again changes
// nothing.
void RegisterTreeCoreClasses();
