// TRessRecordTable: what a resource asks of its record table ("VCA",
// property 28).
//
// Contract. The record-table layer's table class derives from
// TRessRecordTable. A resource with option bit 11 makes its "VCA" child of
// its VCAClass (by default the class registered in the RecordTable slot,
// ress_plugin_classes.h), only when that class derives from
// TRessRecordTable; otherwise no child is made. The resource then calls:
// - Link(resource, option12): once, when the table is made, with option bit
//   12 of the resource;
// - ResetTransfer: the resource's commands are refreshed;
// - ResetCounters: the resource's caption changed.
// The class is abstract: no node of it is made as such.
#pragma once

#include "tree/values/variables.h"

class TNodRess;

class TRessRecordTable : public TNodVarBLOB {
  BRIXY_NOD_CLASS(TRessRecordTable)

 public:
  virtual void Link(TNodRess* resource, bool option12) = 0;
  virtual void ResetTransfer() = 0;
  virtual void ResetCounters() = 0;

 protected:
  TRessRecordTable() = default;
};
