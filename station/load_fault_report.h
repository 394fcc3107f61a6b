// Telling the faults found while the stored files were loaded
// (kernel/lib/load_faults.h) once the tree they were loaded into is built:
// each new note becomes a system event of the journal, from the System
// node, that every user sees, and a line for the host's report (standard
// error). The System page
// and the console's INFO show the notes by themselves.
#pragma once

#include <functional>
#include <string_view>

// Journals and reports every note made since the last call; the count.
size_t ReportNewLoadFaults(const std::function<void(std::string_view)>& report);
