// Storing helpers shared by the stored properties and the variables.
#pragma once

#include <memory>

#include "tree/core/node.h"

class TBuffer;

// The BLOB rule of stored values: an absent or empty source empties the
// buffer and always announces the change; an equal content changes nothing;
// otherwise the content is copied into the buffer, whose block is fitted to
// it, and the change announced. Nothing without a buffer. The node announces
// itself.
void StoreBlobValue(TNod* self, std::unique_ptr<TBuffer>& field, const TVODRecord& rec);
