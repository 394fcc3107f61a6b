// Import of resource models from an uploaded structure container (a file
// that the models folder or one model exported, on this station or
// another).
//
// The container is opened and checked first (CRC, key kind, product; files
// of another product family or a newer version are read). Its record
// stream is then checked whole before the folder is touched: every record
// must read to the end of the stream, every model's "Data" must itself be a
// record stream that reads whole, and at most kRessModelImportMax models
// may come. Only then is each record of class 611 added as a new model
// "RM" + n with the record's label, and the records at depth 1 below it
// restore its properties of the same name ("Data"). Records before the
// first model are skipped. A refused file adds nothing.
#pragma once

#include <cstdint>

class TBuffer;
class TNodFolderRessModel;

struct TRessModelImport {
  // The container status (vz4.h): 0, 2 (other product) and 3 (newer) were
  // read; 1 unreadable or a broken stream, 4 not a container, 5 other key.
  uint8_t Status = 0;
  int32_t Added = 0;
  bool Ok() const { return (Status == 0 || Status == 2 || Status == 3) && Added > 0; }
};

TRessModelImport ImportRessModels(TNodFolderRessModel& folder, const TBuffer* file);
