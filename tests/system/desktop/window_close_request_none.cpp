// Without the desktop (no X libraries) the desktop tests are skipped.
#include "tests/system/desktop/window_close_request.h"

bool SendWindowCloseRequest(const std::string&, const std::string&) { return false; }
