// The typed points' command panels on the small-screen pages: the forcing
// of each direction the point serves (digital: automatic or forced to a
// legend; analog: automatic or forced with the manual value) and, for the
// number points, their thresholds. The small-screen resource tab posts them
// (tokened, checked against the user's command right and each property's
// edit level in its handler).
#pragma once

// Registered once by the remote_core descriptor.
void RegisterIEPointCommandPanels();
