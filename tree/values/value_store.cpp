/*
 * Replaces a node's buffer content from a BLOB record and notifies through the node.
 */
#include "tree/values/value_store.h"

#include "kernel/lib/buffer.h"

void StoreBlobValue(TNod* self, std::unique_ptr<TBuffer>& field, const TVODRecord& rec) {
  if (!field) return;
  TBuffer* source = ValueAsBLOB(rec);
  // Writing a node's own read back changes nothing.
  if (source == field.get()) return;
  if (source == nullptr || source->Count() == 0) {
    field->Reset();
  } else {
    if (field->SameData(source)) return;
    // SetStr sizes the block exactly to the content.
    if (!field->SetStr(source->View())) return;
  }
  self->NotifyChange();
}
