// The trace blocks as the VidUZ server reads them (T?, TP?): the blocks below
// the resource folder, depth first, and their samples.
#pragma once

// Installs the reader on the server (nil: removes it).
void InstallVidUZTraceSource(bool on);
