// The station tree's bootstrap: the root ":" and its four standard children
// "Net" (the hardware node), "System", "WEB" and "brix" (the process node),
// started, then filled from the structure file; and the converter that
// adapts structure files of older program versions while they are read.
//
// The children declare their own subtrees in their create actions; this
// file fixes only the skeleton, its order and its flags. The tree reaches
// the structure file through the hardware object (THard::LoadConfig and
// SaveConfig: the flash store on the board host).
//
// Classes of later subsystems (the web folder, the web service) are made
// with the class registered for them (standard_classes.h), a folder keeping
// the real class id until then.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tree/core/root.h"

// Builds the skeleton, starts it and loads the structure file; the root
// (never nil unless memory is refused).
TNodRootPtr BuildStationTree();

// The load converter's state for the file version being read (see
// ConverterStateFor); 0 outside a load.
enum : uint8_t {
  kConvertNone = 0,
  kConvertBefore150 = 1,   // before 1.5.0.0
  kConvertBefore700 = 2,   // 1.5.0.0 up to 7.0.0.0
  kConvertEarly7001 = 3,   // 7.0.0.1 built before 1 July 2013
  kConvert1002 = 6,        // 10.0.2.0 up to 10.0.4.0
};
// The state for a file's version number (major in the top byte, then
// minor, patch and build kind) and build date (kernel seconds).
uint8_t ConverterStateFor(uint32_t version, int32_t date);
uint8_t ConverterState();

// The root's load hook (codes of TNodRoot's kLoad*).
void ConvertOnLoad(TNod* node, TVODRecord& rec, int code);

// The energy meters' renaming of older point names: their resource layer
// installs it. meter_class: the meter resource class (TNodRessNEM);
// current_name: the present name of an old point name of that meter (false
// when the name is not an old one); find_meter: the meter at a path below
// the resources folder. Unset members: nothing is renamed.
struct TMeterRenaming {
  std::function<bool(TNod* meter, std::string_view old_name, std::string& current)> current_name;
  std::function<TNod*(std::string_view path)> find_meter;
};
void SetMeterRenaming(TMeterRenaming renaming);

// True when the node's class, or one of its ancestors, has that name (a
// class a later subsystem brings, known here by name only).
bool NodIsOfClassNamed(const TNod* node, std::string_view class_name);
