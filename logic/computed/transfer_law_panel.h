// The transfer law's command panel on the small-screen pages: the
// automatic/manual choice with the manual value, the editable maximum and
// minimum thresholds and the hysteresis shown. Registered by the computed
// resources' subsystem.
#pragma once

void RegisterTransferLawCommandPanel();
