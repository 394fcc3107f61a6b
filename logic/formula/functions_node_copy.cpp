// Web file (85-90) and node copy (187-199) functions: the station's web
// folders, and subtrees renamed, copied, deleted and moved through record
// streams in BLOBs and files.
//
// Whatever would replace or delete the formula's own owner node or one of
// its ancestors is refused (the owner-node guard): a formula never pulls
// the ground from under itself.
#include <memory>
#include <string>

#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod.h"
#include "kernel/lib/vod_record.h"
#include "logic/formula/function_table.h"
#include "logic/formula/functions_script_objects.h"
#include "logic/formula/station_files.h"
#include "tree/core/node.h"
#include "web/gui/web_folder.h"

namespace {

constexpr uint32_t kStreamStep = 102400;

// The owner-node guard: the owner is the target or lies below it.
bool Guarded(const TEvalCall& c, const TNod* target) {
  return c.Owner == target || c.Owner->IsWithin(target);
}

// ---- Web files ------------------------------------------------------------------

// "ObjectDir";"Name": the folder node and the name text.
TNod* NextWebDir(TEvalCall& c, std::string& name) {
  TNod* dir = c.NextArgNode();
  TShortText s;
  name = c.NextText(s);
  return dir;
}

void FnWebFileCreate(TEvalCall& c) {
  std::string name;
  TNod* dir = NextWebDir(c, name);
  TNod* file = dir != nullptr && !name.empty() ? CreateWebFileNod(name, dir) : nullptr;
  c.Out.SetText({});
  if (file == nullptr) return;
  if (c.NextArg() && !file->IsA(TNodWEBFolder::StaticClass())) {
    file->SetChildLong(4, ValLong(c.Arg()));  // expiry
  }
  c.Out.SetText(file->FullPath());
}

void FnWebFolderCreate(TEvalCall& c) {
  std::string name;
  TNod* dir = NextWebDir(c, name);
  TNod* folder = dir != nullptr && !name.empty() ? CreateWebFolderNod(name, dir) : nullptr;
  c.Out.SetText(folder != nullptr ? folder->FullPath() : std::string());
}

TNodForWEB* FindWeb(TEvalCall& c) {
  std::string name;
  TNod* dir = NextWebDir(c, name);
  return dir != nullptr && !name.empty() ? FindWebFileNod(name, dir) : nullptr;
}

void FnWebExists(TEvalCall& c) {
  c.Out.SetBool(FindWeb(c) != nullptr);
}

void FnWebFind(TEvalCall& c) {
  TNodForWEB* node = FindWeb(c);
  c.Out.SetText(node != nullptr ? node->FullPath() : std::string());
}

void FnWebDelete(TEvalCall& c) {
  TNodForWEB* node = FindWeb(c);
  c.Out.SetBool(false);
  if (node == nullptr || !node->IsIdle() || Guarded(c, node)) return;
  TNod::Free(node);
  c.Out.SetBool(true);
}

void FnWebRename(TEvalCall& c) {
  TNodForWEB* node = FindWeb(c);
  TShortText s;
  const std::string name(c.NextText(s));
  c.Out.SetBool(false);
  if (node == nullptr || name.empty()) return;
  node->SetFileName(name);
  c.Out.SetBool(true);
}

// ---- Nodes ----------------------------------------------------------------------

void FnVodRename(TEvalCall& c) {
  TNod* node = c.NextArgNode();
  TShortText s;
  const std::string name(c.NextText(s));
  c.Out.SetBool(node != nullptr && !name.empty() && node->Rename(name));
}

void FnVodExist(TEvalCall& c) {
  c.Out.SetBool(c.NextArgNode() != nullptr);
}

void FnVodDelete(TEvalCall& c) {
  TNod* node = c.NextArgNode();
  c.Out.SetBool(false);
  if (node == nullptr || node->Parent() == nullptr || !node->IsIdle() || Guarded(c, node)) return;
  TNod::Free(node);
  c.Out.SetBool(true);
}

void FnVodDuplicate(TEvalCall& c) {
  TNod* node = c.NextArgNode();
  TShortText s;
  const std::string name(c.NextText(s));
  c.Out.SetBool(node != nullptr && node->Parent() != nullptr && !name.empty() &&
                node->Duplicate(name) != nullptr);
}

void FnVodPublic(TEvalCall& c) {
  TNod* node = c.NextArgNode();
  const bool on = c.NextBool();
  const bool deep = c.NextBool();
  c.Out.SetBool(false);  // always, as stored formulas expect
  if (node == nullptr) return;
  node->SetPublic(on);
  if (!deep) return;
  for (TNod* n = node->NextInTree(node, false); n != nullptr; n = n->NextInTree(node, false)) {
    n->SetPublic(on);
  }
}

std::unique_ptr<TVOD> StreamOf(TNod* node, bool saved_only, bool& ok) {
  auto stream = std::make_unique<TVOD>(kStreamStep, kStreamStep);
  ok = node->WriteRecords(*stream, saved_only);
  return stream;
}

template <bool SavedOnly>
void FnVodCopyToBlob(TEvalCall& c) {
  TNod* node = c.NextArgNodePlain();
  TBuffer* dest = c.NextArgBLOB();
  c.Out.SetBool(false);
  if (node == nullptr || dest == nullptr) return;
  bool ok = false;
  std::unique_ptr<TVOD> stream = StreamOf(node, SavedOnly, ok);
  dest->Clear();
  dest->AppendBuffer(stream.get());
  dest->Shrink(false);
  c.Out.SetBool(ok);
}

template <bool SavedOnly>
void FnVodCopyToFile(TEvalCall& c) {
  TNod* node = c.NextArgNode();
  TShortText s;
  std::string file;
  const bool named = StationFileName(c.NextText(s), file);
  c.Out.SetBool(false);
  if (node == nullptr || !named || Hard() == nullptr) return;
  bool ok = false;
  std::unique_ptr<TVOD> stream = StreamOf(node, SavedOnly, ok);
  c.Out.SetBool(ok && Hard()->FileWrite(file, stream.get()));
}

// Rebuilds dest (plain path) from the stream, which must begin with dest.
bool PasteInto(TEvalCall& c, const TBuffer& bytes, TNod* dest) {
  if (dest == nullptr || Guarded(c, dest)) return false;
  TVOD stream(kStreamStep, kStreamStep);
  if (!stream.AppendBuffer(&bytes)) return false;
  // The stream must begin with the destination itself, or another subtree
  // would be forced into its place.
  TVODRecord first;
  stream.Seek(0);
  if (!stream.ReadRecord(first) || !StrSameText(first.Name(), dest->GetName().View())) {
    return false;
  }
  stream.Seek(0);
  return dest->LoadFromStream(stream);
}

// A new child of dest from the stream, named name (or by its first record).
bool AppendInto(TEvalCall& c, const TBuffer& bytes, TNod* dest, std::string_view name) {
  if (dest == nullptr || Guarded(c, dest)) return false;
  if (!name.empty() && dest->ChildByName(name) != nullptr) return false;
  TVOD stream(kStreamStep, kStreamStep);
  if (!stream.AppendBuffer(&bytes)) return false;
  stream.Seek(0);
  return dest->InsertFromStream(stream, name, 0, false) != nullptr;
}

void FnVodPasteFromBlob(TEvalCall& c) {
  const TBuffer* src = c.NextArgBLOB();
  TNod* dest = c.NextArgNodePlain();
  c.Out.SetBool(src != nullptr && PasteInto(c, *src, dest));
}

void FnVodAppendFromBlob(TEvalCall& c) {
  const TBuffer* src = c.NextArgBLOB();
  TNod* dest = c.NextArgNodePlain();
  TShortText s;
  const std::string name(StrTrim(c.NextText(s)));
  c.Out.SetBool(src != nullptr && AppendInto(c, *src, dest, name));
}

// Reads a station file whole; false for a refused name or an unreadable file.
bool ReadStationFile(TEvalCall& c, TBuffer& out) {
  TShortText s;
  std::string file;
  return StationFileName(c.NextText(s), file) && Hard() != nullptr && Hard()->FileRead(file, &out);
}

void FnVodPasteFromFile(TEvalCall& c) {
  TBuffer bytes;
  const bool read = ReadStationFile(c, bytes);
  TNod* dest = c.NextArgNodePlain();
  c.Out.SetBool(read && PasteInto(c, bytes, dest));
}

void FnVodAppendFromFile(TEvalCall& c) {
  TBuffer bytes;
  const bool read = ReadStationFile(c, bytes);
  TNod* dest = c.NextArgNodePlain();
  TShortText s;
  const std::string name(StrTrim(c.NextText(s)));
  c.Out.SetBool(read && AppendInto(c, bytes, dest, name));
}

constexpr TEvalFnImpl kNodeCopyImpls[] = {
    {85, FnWebFileCreate},
    {86, FnWebFolderCreate},
    {87, FnWebExists},
    {88, FnWebFind},
    {89, FnWebDelete},
    {90, FnWebRename},
    {187, FnVodRename},
    {188, FnVodExist},
    {189, FnVodDelete},
    {190, FnVodDuplicate},
    {191, FnVodPublic},
    {192, FnVodCopyToBlob<true>},
    {193, FnVodCopyToBlob<false>},
    {194, FnVodPasteFromBlob},
    {195, FnVodAppendFromBlob},
    {196, FnVodCopyToFile<true>},
    {197, FnVodCopyToFile<false>},
    {198, FnVodPasteFromFile},
    {199, FnVodAppendFromFile},
};

}  // namespace

void RegisterNodeCopyFunctions() {
  RegisterEvalFunctions(kNodeCopyImpls);
}
