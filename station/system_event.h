// Writing a system event into the journal: the station's own troubles (a
// damaged stored file, a flash image that cannot reach the disk) that every
// user must see, whatever groups the user follows.
//
// Main thread only.
#pragma once

#include <string_view>

class TNod;

// Adds a system event from source, its caption as legend; a text longer
// than the status text goes on in the event's extra text. Nothing without a
// journal or a source.
void JournalSystemEvent(TNod* source, std::string_view text);
