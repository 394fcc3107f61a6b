// The record-table items of the grapher: the fields of record tables
// ("VCI_" + table node id + "_" + cleaned field label) that the grapher
// lists and plots beside the trace blocks.
//
// Record tables belong to a layer above this one: that layer installs one
// provider at start (SetGrapherRecordItems); without one the grapher lists
// trace blocks only. Every operation sees only the tables whose view level
// the request's user reaches.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class THTMLBuffer;

class TGrapherRecordItems {
 public:
  virtual ~TGrapherRecordItems() = default;
  // The schema objects, comma-separated, of every field from the 4th on of
  // every record table, tables in tree order.
  virtual std::string AllSchemas(const THTMLBuffer& page) = 0;
  // Those of one data id: the named field, or every field from the 4th on
  // when the id names no field; empty when the id names no table.
  virtual std::string Schemas(const THTMLBuffer& page, std::string_view data_id) = 0;
  // The point objects {"T":..,"V":..}, comma-separated, of the named field
  // from `from` (UTC) on while not after `to`, at most max of them.
  virtual std::string Points(const THTMLBuffer& page, std::string_view data_id, int32_t from,
                             int32_t to, size_t max) = 0;
};

void SetGrapherRecordItems(TGrapherRecordItems* items);
TGrapherRecordItems* GrapherRecordItems();
