// Loads arbitrary bytes as a flash image and works the store on it: the look
// the loader takes at an image before trusting it, the start scan, every
// file read, the choice of the structure file to load, the console's
// listings and check, the agents the scan and the check queue, and a write
// and read-back of a new file.
//
// The image is a small one (18 sectors of 64 KB). The input is cut into
// slices of 32 bytes, one at the start of each sector from sector 1 on,
// where the sector headers and the names lie; the rest stays erased.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kernel/flash/flash_commands.h"
#include "kernel/flash/flash_image_check.h"
#include "kernel/flash/flash_store.h"
#include "kernel/flash/structure_file_pick.h"
#include "kernel/lib/load_faults.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "tree/core/root.h"

namespace {

constexpr uint16_t kSectors = 18;
constexpr uint32_t kSectorSize = 65536;
constexpr size_t kSlice = 32;

TManualClockSource& Clock() {
  static TManualClockSource clock;
  return clock;
}

void Pass(TNodRoot& root) {
  Clock().Advance(10);
  ClockTick();
  root.RunTasks();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (kSectors - 1) * kSlice) return 0;
  // One started tree for the whole run (a root is costly to make).
  static TNodRoot* const root = [] {
    RegisterFlashClasses();
    KernelClock().SetSource(&Clock());
    ClockInit();
    ClockTick();
    TNodRoot* r = TNodRoot::CreateRoot().release();
    r->RunTasks();
    return r;
  }();

  // No image directory: the image lives in memory only.
  TNodFlashDisk* store = DeclareFlashDisk(root, 5, "FlashDisk", kSectors, kSectorSize, "");
  if (store == nullptr) abort();
  store->SetSpaceReserve(0);
  TFlashImage& image = store->Image();
  for (size_t at = 0, sector = 1; at < size; at += kSlice, ++sector) {
    const size_t n = size - at < kSlice ? size - at : kSlice;
    if (!image.Program(data + at, image.SectorOffset(uint16_t(sector)), uint32_t(n))) abort();
  }
  const TImageCheck check = CheckLoadedImage(image, uint32_t(size));
  if (check.Verdict != TImageVerdict::kSound && check.Reason.empty()) abort();
  store->ApplyAction(kActStart);  // map the sectors, build the file table

  const TNodClass& cls = TNodFlashFile::StaticClass();
  TBuffer contents;
  for (TNod* n = store->NextInTreeOfClass(store, cls); n != nullptr;
       n = n->NextInTreeOfClass(store, cls)) {
    auto* file = static_cast<TNodFlashFile*>(n);
    if (file->Load(TNodFlashFile::kLoadContents, &contents) && contents.Count() != file->Size()) {
      abort();
    }
  }
  {
    TBuffer structure;
    const TStructurePick pick = PickStructureFile(*store, "Structure.VZ4", "Structure.BAK", structure);
    if (pick.Loaded != (structure.Count() > 0)) abort();
    ClearLoadFaults();
  }
  for (const char* command : {"INFO", "DIR", "MAP", "AL", "CHK"}) {
    FlashConsoleCommand(*store, command, "1");
  }
  for (int i = 0; i < 400 && store->AgentCount() > 0; ++i) Pass(*root);
  Pass(*root);

  TBuffer bytes;
  bytes.AppendStr("fuzz");
  if (store->WriteFile("fuzz.bin", &bytes)) {
    for (int i = 0; i < 400 && store->AgentCount() > 0; ++i) Pass(*root);
    Pass(*root);
    TBuffer back;
    TNodFlashFile* file = store->FindFile("fuzz.bin", false);
    if (file != nullptr && file->FileState() == kFileOk &&
        (!store->ReadFile("fuzz.bin", &back) || !back.SameData(&bytes))) {
      abort();
    }
  }
  FlashConsoleCommand(*store, "CHK", "");
  TNod::Free(store);
  return 0;
}
