// The structure file saved over several scheduler passes.
//
// TNodRoot::SaveStructure writes the whole tree, packs it and hands it to the
// store in one pass; a station holding many balance archives (megabytes of
// table rows) would stop its loop for that long. A sliced save instead:
//
//   1. takes the tree as it is now, in one pass: every saved node's record
//      goes into a stream of its own, except the bytes of the large BLOB
//      properties whose owners freeze them (TFrozenBlob): such a record is
//      written with an empty BLOB and its frozen bytes are kept aside;
//   2. builds the file over the next passes, each slice at most
//      kStructureSaveSliceBytes and about a millisecond: the record stream
//      with each frozen BLOB put back in its record (length and bytes), then
//      the body encrypted and the CRC-32 computed as TVZ4::Pack would;
//   3. hands the whole file to the store in a pass of its own; the store
//      keeps the previous file until the new one is whole.
//
// The file is byte for byte the one SaveStructure writes of the tree as it
// was in step 1: later changes (values, nodes added or removed, table rows
// written) reach the next save only. A frozen BLOB's owner never changes the
// frozen bytes; it makes a copy of its own before a change (copy on write).
// Nothing reaches the store before step 3, so a stop before then leaves the
// previous structure file as it was.
//
// A BLOB property is deferred when its owner's class registered a freezer
// (RegisterFrozenBlobs) and the freezer gives frozen bytes for its index.
#pragma once

#include <cstdint>
#include <memory>

class TNod;
class TNodClass;
class TNodRoot;

// Bytes that never change once made; read in pieces.
class TFrozenBlob {
 public:
  virtual ~TFrozenBlob() = default;
  virtual uint32_t Length() const = 0;
  // Bytes [offset, offset + n) into out; the range lies within Length().
  virtual void CopyTo(uint32_t offset, uint8_t* out, uint32_t n) const = 0;
};

using TFrozenBlobPtr = std::shared_ptr<const TFrozenBlob>;
// The frozen bytes of the owner's property, or nil to write it as usual.
using TFrozenBlobFreezer = TFrozenBlobPtr (*)(TNod* owner, int32_t property);

// Owners of exactly that class (not derived ones) defer their BLOB
// properties through the freezer. Registering a class again replaces it.
void RegisterFrozenBlobs(const TNodClass& owner_class, TFrozenBlobFreezer freezer);

// How a whole file reaches the store without a copy: takes the buffer
// (moves it out) and answers 1 when the write is queued, 0 when it failed
// (the configuration state tells why), -1 when the store is still busy with
// the previous file (asked again at the next pass, the buffer left as it
// is). Without one the root's TStructureStore::SaveConfig gets the file.
class TBuffer;
using TStructureHandOver = int (*)(TNodRoot& root, std::unique_ptr<TBuffer>& file);
void SetStructureHandOver(TStructureHandOver hand_over);

// The file's buffer outlives a save: the store gives it back once the file
// is written, and the next save builds in it again, its memory already
// mapped (touching fresh pages costs more than building the bytes). One
// buffer is kept; Take gives it emptied, or a new one.
std::unique_ptr<TBuffer> TakeStructureBuffer();
void ReturnStructureBuffer(std::unique_ptr<TBuffer> buffer);

// Bytes a pass builds, encrypts or checks at most.
inline constexpr uint32_t kStructureSaveSliceBytes = 1048576;
// Another slice size (tests and benches); 0 restores the default.
void SetStructureSaveSliceBytes(uint32_t bytes);

// Starts a sliced save of the root's tree (step 1 runs now). False when no
// store is installed, the memory for the file is refused, or the
// tree cannot be written; a sliced save already running is dropped first.
bool StartStructureSave(TNodRoot& root);
// One slice of the running save (the root's pass calls it); true while it
// still runs after this slice.
bool StepStructureSave(TNodRoot& root);
bool StructureSaveRunning(const TNodRoot& root);
// Drops a running sliced save without storing anything.
void CancelStructureSave(TNodRoot& root);
// Result of the last sliced save that ended: 1 stored, 0 failed, -1 none
// (or a whole save came after it).
int LastStructureSaveResult(const TNodRoot& root);
// Bytes of the structure file last stored: the last sliced save's when it
// is the latest save, else the root's StructureSize.
uint32_t StructureFileSize(const TNodRoot& root);
