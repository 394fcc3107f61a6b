#include "kernel/flash/structure_file_pick.h"

#include <vector>

#include "kernel/flash/flash_image.h"
#include "kernel/flash/flash_image_check.h"
#include "kernel/flash/flash_image_file.h"
#include "kernel/flash/flash_image_load.h"
#include "kernel/flash/flash_store.h"
#include "kernel/flash/load_fault_texts.h"
#include "kernel/lib/dictionary.h"
#include "kernel/host/hard.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/load_faults.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/vz4.h"

namespace {

constexpr std::string_view kAsideExt = "BAD";

// A free name of the store for a damaged copy of name.
std::string FreeAsideFileName(TNodFlashDisk& store, std::string_view name) {
  const std::string stem = THard::StripFileExt(name);
  for (int n = 1; n <= 99; ++n) {
    std::string aside = stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + "." +
                        std::string(kAsideExt);
    if (aside.size() > 127) return {};
    if (store.FindFile(aside, false) == nullptr) return aside;
  }
  return {};
}

// What is wrong with the bytes as a structure container; 0 when nothing.
uint32_t BytesFault(TBuffer& bytes) {
  const uint8_t* p = bytes.Data();
  if (bytes.Count() < 2 || p[0] != 'Z' || (p[1] != '4' && p[1] != '6')) return kTextNotAContainer;
  TVZ4 probe(kVZ4KeyKind, "", kVZ4Plain, 0, 0);
  probe.SwapData(&bytes);
  probe.Validate();
  const uint8_t status = probe.Status();
  probe.SwapData(&bytes);
  bytes.Seek(0);
  switch (status) {
    case kVZ4StatusOk:
    case kVZ4StatusOtherProduct:
    case kVZ4StatusNewer:
      return 0;
    case kVZ4StatusNotContainer:
      return kTextNotAContainer;
    case kVZ4StatusOtherKeyKind:
      return kTextOtherKeyKind;
    default:
      return kTextCheckValue;
  }
}

// What is wrong with the file; false when it loaded into buffer and passes.
bool CandidateFault(TNodFlashFile& file, TBuffer& buffer, TFaultWords& why) {
  buffer.Clear();
  if (!file.Load(TNodFlashFile::kLoadContents, &buffer)) {
    buffer.Clear();
    switch (file.FileState()) {
      case kFileErrPartLost:
        why = FaultText(kTextPartMissing);
        break;
      case kFileErrMem:
        why = FaultText(kTextNoMemoryToRead);
        break;
      default:
        why = FaultText(kTextCannotRead, {FaultLiteral(std::string(file.StateName()))});
        break;
    }
    return true;
  }
  buffer.Seek(0);
  const uint32_t fault = buffer.Count() == 0 ? kTextEmpty : BytesFault(buffer);
  if (fault == 0) return false;
  why = FaultText(fault);
  return true;
}

// The whole file of that name in a mapped image; false when it is not there
// whole.
bool ReadImageFile(const TFlashImage& image, std::string_view name, TBuffer& out) {
  const std::string stored = FlashStoredName(name);
  TFlashSectorHeader h;
  for (uint32_t n = 0; n <= image.HighestFileSector(); ++n) {
    if (!image.FileSectorHeader(n, h) || h.State() != kSectorValid || h.Part != 0) continue;
    if (image.StoredName(uint16_t(n)) != stored) continue;
    const TFlashPartList parts = image.CheckFile(h.FileId);
    if (parts.Status != kCheckOk) continue;
    out.Clear();
    for (uint16_t part = 0; part < parts.Count(); ++part) {
      const uint16_t sector = parts.Entries[part].Sector;
      const uint32_t at = image.SectorOffset(sector) + TFlashImage::DataOffset(part);
      out.AppendBytes(image.Data() + at, image.DataLength(image.SectorHeader(sector)));
    }
    return true;
  }
  return false;
}

// The first candidate that passes in the previous image the last save kept
// beside the image file (flash_image_file.h), into buffer; its name, empty
// for none.
std::string PickFromPreviousImage(TNodFlashDisk& store, std::string_view name,
                                  std::string_view backup_name, TBuffer& buffer) {
  TFlashImageFile* file = store.ImageFile();
  const TFlashImage& own = store.Image();
  TFlashImage image;
  // Most starts have none: no image is made for it.
  if (file == nullptr || !own.Exists() || !HostFileExists(file->PreviousPath()) ||
      !image.Create(own.SectorCount(), own.SectorSize())) {
    return {};
  }
  uint32_t got = 0;
  const TFlashImageFile::TLoad load = file->LoadPrevious(image, got, nullptr);
  if (load != TFlashImageFile::TLoad::kRead ||
      CheckLoadedImage(image, got).Verdict != TImageVerdict::kSound) {
    return {};
  }
  image.MapSectors();
  for (std::string_view candidate : {name, backup_name}) {
    if (!ReadImageFile(image, candidate, buffer)) continue;
    buffer.Seek(0);
    if (buffer.Count() != 0 && BytesFault(buffer) == 0) return std::string(candidate);
  }
  buffer.Clear();
  return {};
}

// The image as it was loaded, kept beside its file under a name no save
// writes; the words saying so (or why it could not be kept).
TFaultWords KeepImageAside(TNodFlashDisk& store) {
  const std::string aside = FreeAsideName(store.ImageFile()->Path());
  const TFlashImage& image = store.Image();
  THostError error;
  if (!aside.empty() && HostWriteFileAtomic(aside, image.Data(), image.Size(), &error)) {
    return FaultText(kTextKeptAs, {FaultLiteral(aside)});
  }
  return FaultText(kTextNotKeptAside,
                   {FaultLiteral(aside.empty() ? std::string("no free name") : error.Text())});
}

}  // namespace

std::string StructureBytesFault(TBuffer& bytes) {
  const uint32_t fault = BytesFault(bytes);
  return fault == 0 ? std::string() : FaultText(fault).In(kLangEnglish);
}

TStructurePick PickStructureFile(TNodFlashDisk& store, std::string_view name,
                                 std::string_view backup_name, TBuffer& buffer) {
  TStructurePick pick;
  std::vector<TFaultWords> said;  // one per candidate that failed
  bool damaged = false;
  for (std::string_view candidate : {name, backup_name}) {
    const TFaultWords file_name = FaultLiteral(std::string(candidate));
    TNodFlashFile* file = store.FindFile(candidate, false);
    if (file == nullptr) {
      said.push_back(FaultText(kTextFileMissing, {file_name}));
      continue;
    }
    // A busy store refuses reads: a rename queued for the candidate before
    // is done first.
    if (store.AgentCount() > 0) store.DrainAgents();
    TFaultWords why;
    if (!CandidateFault(*file, buffer, why)) {
      pick.Loaded = true;
      pick.Name = std::string(candidate);
      break;
    }
    damaged = true;
    const std::string aside = FreeAsideFileName(store, candidate);
    if (!aside.empty() && store.RenameFile(candidate, aside)) {
      said.push_back(FaultText(kTextFileDamagedKept, {file_name, why, FaultLiteral(aside)}));
    } else {
      said.push_back(FaultText(kTextFileDamagedNotKept, {file_name, why}));
    }
  }
  if (!pick.Loaded) buffer.Clear();
  buffer.Seek(0);
  if (store.AgentCount() > 0) store.DrainAgents();

  const TFaultWords joined = FaultSentences(said);
  const TFaultWords file_name = FaultLiteral(std::string(name));
  if (!pick.Loaded) {
    // Both copies of this image are bad, or both are gone from a sound
    // image: the previous image may hold a good one (a save keeps it until
    // the next one begins). One there means this image held a structure
    // file once and lost it: it is damaged, not a first start.
    if (const std::string found = PickFromPreviousImage(store, name, backup_name, buffer);
        !found.empty()) {
      TFaultWords image_damage;
      if (!damaged && !store.ImageDamaged()) {
        image_damage = FaultText(kTextImageDamaged,
                                 {FaultLiteral(store.ImageFile()->Path()),
                                  FaultText(kTextStructureGone), KeepImageAside(store)});
      }
      const TFaultWords previous = FaultLiteral(store.ImageFile()->PreviousPath());
      const TFaultWords loaded = FaultLiteral(found);
      TFaultWords text = FaultText(kTextPreviousCopyLoaded, {joined, loaded, previous});
      if (store.FindFile(name, false) == nullptr && store.WriteFile(name, &buffer) &&
          store.DrainAgents()) {
        text = FaultText(kTextPreviousCopyCopied, {joined, loaded, previous, file_name});
      }
      buffer.Seek(0);
      if (image_damage.Id != 0) text = FaultSentences({std::move(image_damage), std::move(text)});
      NoteLoadFault(std::move(text));
      pick.Loaded = true;
      pick.Name = found;
      pick.Fault = true;
      return pick;
    }
  }
  if (pick.Loaded) {
    if (!said.empty()) {
      const TFaultWords loaded = FaultLiteral(pick.Name);
      TFaultWords text = FaultText(kTextCopyLoaded, {joined, loaded});
      // The copy also takes the file's name again, so that the next save,
      // which replaces the kept copy by the file, leaves two good copies.
      if (pick.Name != name && store.FindFile(name, false) == nullptr) {
        if (store.WriteFile(name, &buffer) && store.DrainAgents()) {
          text = FaultText(kTextCopyLoadedCopied, {joined, loaded, file_name});
        }
        buffer.Seek(0);
      }
      NoteLoadFault(std::move(text));
      pick.Fault = true;
    }
    return pick;
  }
  if (damaged || store.ImageDamaged()) {
    NoteLoadFault(FaultText(kTextBlankTree, {joined}));
    pick.Fault = true;
  }
  return pick;
}
