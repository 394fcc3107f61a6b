#include "kernel/flash/flash_image_load.h"

#include <cerrno>
#include <cstring>

#include "kernel/flash/flash_image.h"
#include "kernel/flash/flash_image_check.h"
#include "kernel/flash/flash_image_file.h"
#include "kernel/flash/load_fault_texts.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/load_faults.h"

namespace {

using TLoad = TFlashImageFile::TLoad;
using TSource = TImageLoad::TSource;

// What one of the two files gave.
struct TFileLook {
  TLoad Load = TLoad::kMissing;
  TImageCheck Check;
  THostError Error;

  bool Sound() const { return Load == TLoad::kRead && Check.Verdict == TImageVerdict::kSound; }
  bool Damaged() const { return Load == TLoad::kRead && Check.Verdict != TImageVerdict::kSound; }
};

void Erase(TFlashImage& image) { image.Blank(); }

// Reads the image file (or the previous one) into the erased image and
// looks at it.
TFileLook LookAt(TFlashImage& image, TFlashImageFile& file, bool previous) {
  TFileLook look;
  uint32_t got = 0;
  Erase(image);
  look.Load = previous ? file.LoadPrevious(image, got, &look.Error)
                       : file.Load(image, got, &look.Error);
  if (look.Load == TLoad::kRead) look.Check = CheckLoadedImage(image, got);
  return look;
}

TFaultWords Literal(std::string text) { return FaultLiteral(std::move(text)); }

// Renames a damaged file to a name no save writes; gives the words for the
// operator and the file's name from now on (path when it stayed).
std::string KeepAside(const std::string& path, TFaultWords& said, THostError& error) {
  const std::string aside = FreeAsideName(path);
  if (aside.empty()) HostFailWith("rename", EEXIST, &error);
  if (!aside.empty() && HostRenameFile(path, aside, &error)) {
    said = FaultText(kTextKeptAs, {Literal(aside)});
    return aside;
  }
  said = FaultText(kTextNotKeptAside, {Literal(error.Text())});
  return path;
}

}  // namespace

std::string FreeAsideName(const std::string& path) {
  for (int n = 1; n <= 999; ++n) {
    const std::string name = path + ".bad" + (n == 1 ? std::string() : std::to_string(n));
    if (!HostFileExists(name) && !HostDirExists(name)) return name;
  }
  return {};
}

TImageLoad LoadImageFiles(TFlashImage& image, TFlashImageFile& file) {
  TImageLoad out;
  const std::string& path = file.Path();
  const std::string& previous_path = file.PreviousPath();
  const TFileLook main = LookAt(image, file, false);
  if (main.Sound()) return out;

  // The image file is missing, damaged or unreadable: what was wrong, said
  // once with what the store starts from.
  std::vector<TFaultWords> said;
  std::string main_now = path;  // where the image file's bytes are now
  switch (main.Load) {
    case TLoad::kMissing:
      said.push_back(FaultText(kTextImageMissing, {Literal(path)}));
      break;
    case TLoad::kFailed:
      said.push_back(FaultText(kTextImageUnreadable, {Literal(path), Literal(main.Error.Text())}));
      out.Unreadable = true;
      out.Error = main.Error;
      break;
    case TLoad::kRead: {
      TFaultWords kept;
      main_now = KeepAside(path, kept, out.Error);
      said.push_back(FaultText(kTextImageDamaged, {Literal(path), main.Check.Why, kept}));
      // Still under its name: no save may write over it.
      out.Unreadable = main_now == path;
      break;
    }
  }

  const TFileLook prev = LookAt(image, file, true);
  if (prev.Sound()) {
    out.Source = TSource::kPrevious;
    out.Damaged = true;
    said.push_back(FaultText(kTextPreviousLoaded, {Literal(previous_path)}));
    // It takes the image file's name again, so the next save keeps it
    // whole beside the new one; else that save writes the image soon.
    if (!out.Unreadable) out.Changed = !HostRenameFile(previous_path, path);
    NoteLoadFault(FaultSentences(std::move(said)));
    return out;
  }
  if (prev.Load == TLoad::kFailed) {
    said.push_back(
        FaultText(kTextPreviousUnreadable, {Literal(previous_path), Literal(prev.Error.Text())}));
  }
  if (prev.Damaged()) {
    TFaultWords kept;
    THostError error;
    KeepAside(previous_path, kept, error);
    said.push_back(FaultText(kTextPreviousDamaged, {Literal(previous_path), prev.Check.Why, kept}));
  }

  if (main.Load == TLoad::kMissing && prev.Load == TLoad::kMissing) {
    // Nothing stored yet: a first start, no fault.
    Erase(image);
    out.Source = TSource::kFirstStart;
    out.Changed = true;
    out.NeedsHeader = true;
    return out;
  }
  out.Damaged = true;
  out.Changed = true;
  out.NeedsHeader = true;
  Erase(image);
  out.Source = TSource::kErased;
  const bool salvageable =
      (main.Check.Verdict == TImageVerdict::kShort && main.Check.BytesRead > 0) ||
      main.Check.Verdict == TImageVerdict::kWiped;
  if (main.Load == TLoad::kRead && salvageable) {
    // What a cut or partly wiped file holds may still be whole files: its
    // bytes again.
    size_t n = image.Size();
    if (HostReadFileBlock(main_now, image.LoadTarget(), n)) {
      out.Source = TSource::kSalvaged;
      out.NeedsHeader = !main.Check.HeaderFound;
      said.push_back(FaultText(kTextStartsFromWhatIsLeft));
    } else {
      Erase(image);
    }
  }
  if (out.Source == TSource::kErased) said.push_back(FaultText(kTextStartsErased));
  NoteLoadFault(FaultSentences(std::move(said)));
  return out;
}
