// Loads arbitrary bytes as a journal file "Jrnl.BIN". Inputs whose first
// byte is odd get a right CRC, so the record reader and the path lookups
// run; the ring is then scanned to check that every held id sits in its
// own slot.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernel/lib/buffer.h"
#include "kernel/lib/crc.h"
#include "tree/core/root.h"
#include "tree/journal/jrnl_file.h"
#include "tree/journal/jrnl_node.h"
#include "tree/values/values_registry.h"

namespace {

struct TStation {
  TNodRootPtr root;
  TNodJrnlRAM* journal = nullptr;

  TStation() {
    RegisterTreeValuesClasses();
    RegisterTreeJournalClasses();
    root = TNodRoot::CreateRoot();
    TNod* brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
    journal = static_cast<TNodJrnlRAM*>(brix->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", false));
    TNod* ress = brix->AddChild(TNodFolder::StaticClass(), "RESS", false);
    ress->AddChild(TNodFolder::StaticClass(), "R1", false);
    root->AssignMissingIDs();
    journal->SetChildLong(kJrnlPropEventMax, 10);
    root->RunTasks();  // start
    root->RunTasks();  // first cycle
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static TStation station;
  TNodJrnlRAM* journal = station.journal;
  TBuffer image;
  if (!image.AppendBytes(data, uint32_t(size))) return 0;
  if (size >= kJrnlFileHeaderBytes && (data[0] & 1) != 0) {
    std::memset(image.Data(), 0, 4);
    const uint32_t crc = Crc32Update(kCrc32Start, image.Data(), image.Count());
    for (int i = 0; i < 4; ++i) image.Data()[i] = uint8_t(crc >> (8 * i));
  }
  journal->LoadFileImage(image);
  const TJrnlRing& ring = journal->Ring();
  int32_t held = 0;
  for (bool found = journal->FirstEvent(false, nullptr, 0, 0, true); found;
       found = journal->NextEvent()) {
    const int32_t id = journal->CurrentEvent().EventID;
    if (id < 1 || id > ring.LastId() || ring.Find(id) == nullptr) abort();
    ++held;
  }
  journal->EndScan();
  if (held != ring.HeldCount()) abort();
  if ((size & 7) == 0) journal->ClearEvents();
  return 0;
}
