// The trace a resource offers on its schematic ("Add a Trace"): a trace
// block in the resource's folder of blocks that records the child its trace
// settings name.
#pragma once

class TNod;
class TNodRess;

// Adds a digital or analog trace block (as the resource's trace settings
// say) named "F" + 4 digits, titled with the resource's caption, with the
// settings' period, sampling flag and mode, its input linked to the
// settings' source. Nil when the resource offers no trace, has no folder of
// blocks, or the trace classes are not there.
TNod* AddResourceTrace(TNodRess& ress);
