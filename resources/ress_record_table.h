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
// A resource that feeds its table by steps (a script resource storing one
// record per step) also asks for the count of records held, the table's
// error state, the time of its last record and a new record at a time; it
// has the table make its "_" input pins, and lets it write and handle its
// part of the owner's page. The defaults stand for a table that holds
// nothing and is in trouble.
// A resource that shows its table's series (a dashboard) also has it step
// its periodic recording and reads, through the Series operations, the
// times of its oldest and newest records (UTC), its period index, its
// fields' labels and units and the difference of a field over a time span.
// The class is abstract: no node of it is made as such.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/values/variables.h"

class THTMLBuffer;
class TNodRess;

class TRessRecordTable : public TNodVarBLOB {
  BRIXY_NOD_CLASS(TRessRecordTable)

 public:
  virtual void Link(TNodRess* resource, bool option12) = 0;
  virtual void ResetTransfer() = 0;
  virtual void ResetCounters() = 0;

  virtual uint32_t StepRecordCount() { return 0; }
  // 1 while the table has no trouble.
  virtual uint8_t StepTableError() { return 0; }
  virtual int32_t StepLastTime() { return 0; }
  // A record stamped time of that kind; false when none was stored.
  virtual bool StepAppend(int32_t time, uint8_t kind) {
    (void)time, (void)kind;
    return false;
  }
  virtual void BuildOwnerInputs(TNodRess& owner, int32_t first_index) {
    (void)owner, (void)first_index;
  }
  virtual void HtmlOwnerSection(THTMLBuffer& page, int section) { (void)page, (void)section; }

  // ---- Series (dashboards) ----
  // Records on the table's period; run: the owner's run command.
  virtual bool StepRecording(bool run, bool no_start_record) {
    (void)run, (void)no_start_record;
    return false;
  }
  virtual int32_t OldestTime() { return 0; }
  virtual int32_t LastRecordTime() { return 0; }
  // The recording period's index (0: none).
  virtual int SeriesPeriodIndex() const { return 0; }
  // The recording period in seconds (0: none).
  virtual int32_t SeriesPeriodSeconds() const { return 0; }
  // Fields 1..count, the first three fixed.
  virtual int SeriesFieldCount() const { return 0; }
  virtual std::string SeriesFieldLabel(int n) const {
    (void)n;
    return {};
  }
  virtual std::string SeriesFieldUnit(int n) const {
    (void)n;
    return {};
  }
  // Field n's value at the last record at or before `to` less its value at
  // the last record at or before `from`; false when no record lies in
  // (from, to] or n is not a numeric field.
  virtual bool FieldDelta(int32_t from, int32_t to, int n, double& delta) {
    (void)from, (void)to, (void)n, (void)delta;
    return false;
  }
  // True when the posted action was the table's.
  virtual bool HandleOwnerPost(THTMLBuffer& page, int action, std::string_view value) {
    (void)page, (void)action, (void)value;
    return false;
  }

 protected:
  TRessRecordTable() = default;
};
