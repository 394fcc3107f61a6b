// Choosing the structure file a station starts from, so that a damaged one
// never turns silently into a blank tree.
//
// The candidates, in order: the structure file by its name, then the copy
// the last save kept ("BAK"). The first one that is whole in the store (no
// part missing, not empty) and validates as a structure container (its
// CRC-32; an older container without one is taken as it is) is loaded.
// A candidate that is there but does not pass is kept aside in the store
// under a name no save writes ("<name>.BAD", "<name>-2.BAD" ...), so the
// next saves, which replace the BAK copy, never destroy it.
// When neither passes, the same two are looked for in the previous image
// the last save kept beside the image file; one that passes there is
// loaded and written back under the file's name. When both were simply
// gone from a sound image, the image held a structure file once and lost
// it: it is damaged, and kept as it was loaded beside its file
// ("<file>.bad" ...).
// Every fault is noted (load_faults.h), also a start with a blank tree when
// no candidate passed and something was wrong: a candidate found damaged,
// the copy loaded in place of a missing file, or a flash image that was not
// loaded as it was. A store that never held a structure file is a first
// start, and no fault.
#pragma once

#include <string>
#include <string_view>

class TBuffer;
class TNodFlashDisk;

struct TStructurePick {
  bool Loaded = false;
  std::string Name;  // the file loaded
  bool Fault = false;  // something was noted
};

// Fills buffer with the structure file to load (empty when none passes).
TStructurePick PickStructureFile(TNodFlashDisk& store, std::string_view name,
                                 std::string_view backup_name, TBuffer& buffer);

// Why the bytes are no structure container to load; empty when they are
// one (checked as TVZ4::Validate does, the bytes left as they are).
std::string StructureBytesFault(TBuffer& bytes);
