// Dictionary texts of the faults found while the stored files are loaded
// (flash_image_load.h, structure_file_pick.h): each "%s" takes a path, a
// number, a host error's text or another of these texts.
#pragma once

#include <cstdint>

enum : uint32_t {
  kTextImageMissing = 170001,         // "Flash image %s is missing"
  kTextImageUnreadable = 170201,      // "Flash image %s cannot be read (%s); ..."
  kTextImageDamaged = 170401,         // "Flash image %s is damaged (%s); %s"
  kTextKeptAs = 170601,               // "kept as %s"
  kTextNotKeptAside = 170801,         // "it could not be kept aside (%s) and ..."
  kTextPreviousLoaded = 171001,       // "the previous image %s was loaded in its place"
  kTextPreviousUnreadable = 171201,   // "the previous image %s cannot be read (%s)"
  kTextPreviousDamaged = 171401,      // "the previous image %s is damaged too (%s), %s"
  kTextStartsFromWhatIsLeft = 171601, // "the station starts from what it still holds"
  kTextStartsErased = 171801,         // "the station starts with an erased flash store"
  kTextNotAnImage = 172001,           // "not a flash image (%s sectors ...)"
  kTextWiped = 172201,                // "%s file sectors wiped to zeros"
  kTextWipedNoHeader = 172401,        // "... wiped to zeros, no hardware header"
  kTextZeroBytes = 172601,            // "0 bytes"
  kTextCutShort = 172801,             // "cut short (%s of %s bytes)"
  kTextFileMissing = 173001,          // "%s is missing"
  kTextFileDamagedKept = 173201,      // "%s is damaged (%s), kept as %s"
  kTextFileDamagedNotKept = 173401,   // "%s is damaged (%s), it could not be kept aside"
  kTextCopyLoaded = 173601,           // "Structure file %s: %s was loaded in its place"
  kTextCopyLoadedCopied = 173801,     // "... and copied to %s"
  kTextPreviousCopyLoaded = 174001,   // "Structure file %s: %s of the previous image %s ..."
  kTextPreviousCopyCopied = 174201,   // "... and copied to %s"
  kTextBlankTree = 174401,            // "No sound structure file (%s): ... blank tree"
  kTextPartMissing = 174601,          // "a part of it is missing"
  kTextNoMemoryToRead = 174801,       // "no memory to read it"
  kTextCannotRead = 175001,           // "it cannot be read (%s)"
  kTextEmpty = 175201,                // "it is empty"
  kTextNotAContainer = 175401,        // "not a structure container"
  kTextOtherKeyKind = 175601,         // "written under another key kind"
  kTextCheckValue = 175801,           // "its check value does not match its bytes"
  kTextStructureGone = 176501,        // "its structure file is gone"
};
