// The grapher's record-table items: the fields of the station's record
// tables, listed and plotted by the grapher service of the trends pages
// (trends/graphs/grapher_items.h), which this library's registration
// installs.
#pragma once

#include <string>

class TNodVCA;

// The schema object of field n (4..Count) of the table.
std::string GrapherFieldSchema(TNodVCA& table, int n);
void InstallGrapherRecordItems();
