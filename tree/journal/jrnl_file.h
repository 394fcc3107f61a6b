// The journal file "Jrnl.BIN": a 256-byte header and records of 1954 bytes,
// little-endian, written whole.
//
// Header: CRC-32 of the whole file (computed with these four bytes zero;
// reflected table, start 0xFFFFFFFF, no final inversion) at 0, the format
// byte 1 at 4, the site-column flag at 5, zero up to 256.
// Record: the 1698-byte event (jrnl_event.h) at 0, then the full paths of
// the event's site node at 1698 and of its source node at 1826, each a
// counted text of at most 127 characters in 128 bytes. Records follow
// newest first; zero records pad the file to 256 + count x 1954 bytes,
// count being min(1000, the ring's capacity).
//
// TNodJrnlRAM::BuildFileImage and TNodJrnlRAM::LoadFileImage (jrnl_node.h)
// make and read the image; SaveFile and the first cyclic run move it to and
// from the store.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr std::string_view kJrnlFileName = "Jrnl.BIN";
inline constexpr uint32_t kJrnlFileHeaderBytes = 256;
inline constexpr uint32_t kJrnlFileRecordBytes = 1954;
inline constexpr uint8_t kJrnlFileFormat = 1;
// Records a saved file holds at most.
inline constexpr int32_t kJrnlFileMostRecords = 1000;
// Offsets inside a record.
inline constexpr uint32_t kJrnlFileSitePathAt = 1698;
inline constexpr uint32_t kJrnlFileSourcePathAt = 1826;
inline constexpr uint32_t kJrnlFilePathRoom = 127;
