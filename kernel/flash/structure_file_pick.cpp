#include "kernel/flash/structure_file_pick.h"

#include <vector>

#include "kernel/flash/flash_store.h"
#include "kernel/host/hard.h"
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

// What is wrong with the file; empty when it loaded into buffer and passes.
std::string CandidateFault(TNodFlashFile& file, TBuffer& buffer) {
  buffer.Clear();
  if (!file.Load(TNodFlashFile::kLoadContents, &buffer)) {
    buffer.Clear();
    switch (file.FileState()) {
      case kFileErrPartLost:
        return "a part of it is missing";
      case kFileErrMem:
        return "no memory to read it";
      default:
        return "it cannot be read (" + std::string(file.StateName()) + ")";
    }
  }
  buffer.Seek(0);
  if (buffer.Count() == 0) return "it is empty";
  return StructureBytesFault(buffer);
}

}  // namespace

std::string StructureBytesFault(TBuffer& bytes) {
  const uint8_t* p = bytes.Data();
  if (bytes.Count() < 2 || p[0] != 'Z' || (p[1] != '4' && p[1] != '6')) {
    return "not a structure container";
  }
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
      return {};
    case kVZ4StatusNotContainer:
      return "not a structure container";
    case kVZ4StatusOtherKeyKind:
      return "written under another key kind";
    default:
      return "its check value does not match its bytes";
  }
}

TStructurePick PickStructureFile(TNodFlashDisk& store, std::string_view name,
                                 std::string_view backup_name, TBuffer& buffer) {
  TStructurePick pick;
  std::vector<std::string> said;  // one text per candidate that failed
  bool damaged = false;
  for (std::string_view candidate : {name, backup_name}) {
    TNodFlashFile* file = store.FindFile(candidate, false);
    if (file == nullptr) {
      said.push_back(std::string(candidate) + " is missing");
      continue;
    }
    // A busy store refuses reads: a rename queued for the candidate before
    // is done first.
    if (store.AgentCount() > 0) store.DrainAgents();
    const std::string fault = CandidateFault(*file, buffer);
    if (fault.empty()) {
      pick.Loaded = true;
      pick.Name = std::string(candidate);
      break;
    }
    damaged = true;
    std::string text = std::string(candidate) + " is damaged (" + fault + ")";
    const std::string aside = FreeAsideFileName(store, candidate);
    if (!aside.empty() && store.RenameFile(candidate, aside)) {
      text += ", kept as " + aside;
    } else {
      text += ", it could not be kept aside";
    }
    said.push_back(text);
  }
  if (!pick.Loaded) buffer.Clear();
  buffer.Seek(0);
  if (store.AgentCount() > 0) store.DrainAgents();

  std::string joined;
  for (const std::string& s : said) joined += (joined.empty() ? "" : "; ") + s;
  if (pick.Loaded) {
    if (!said.empty()) {
      std::string text = "Structure file " + joined + ": " + pick.Name + " was loaded in its place";
      // The copy also takes the file's name again, so that the next save,
      // which replaces the kept copy by the file, leaves two good copies.
      if (pick.Name != name && store.FindFile(name, false) == nullptr) {
        if (store.WriteFile(name, &buffer) && store.DrainAgents()) {
          text += " and copied to " + std::string(name);
        }
        buffer.Seek(0);
      }
      NoteLoadFault(text);
      pick.Fault = true;
    }
    return pick;
  }
  if (damaged || store.ImageDamaged()) {
    NoteLoadFault("No sound structure file (" + joined +
                  "): the station starts with a blank tree");
    pick.Fault = true;
  }
  return pick;
}
