// TNodJrnlRAM: the journal file image and the attached files of events.
#include "tree/journal/jrnl_file.h"

#include <algorithm>
#include <cstring>

#include "kernel/lib/buffer.h"
#include "kernel/lib/crc.h"
#include "tree/journal/jrnl_links.h"
#include "tree/journal/jrnl_node.h"

namespace {

// Fills 128 bytes at p, the length byte plus the room for the text. Longer paths are stored cut to
// that room, and the rest is zeroed so that equal paths give equal bytes and the CRC does not
// depend on old buffer contents.
void PutPath(uint8_t* p, std::string_view path) {
  const size_t n = std::min<size_t>(path.size(), kJrnlFilePathRoom);
  p[0] = uint8_t(n);
  std::memcpy(p + 1, path.data(), n);
  std::memset(p + 1 + n, 0, kJrnlFilePathRoom - n);
}

// The result points into the record itself, so it is valid only as long as the image's bytes stay
// in place.
std::string_view GetPath(const uint8_t* p) {
  const size_t n = std::min<size_t>(p[0], kJrnlFilePathRoom);
  return {reinterpret_cast<const char*>(p + 1), n};
}

// Reserves the full size for count records but appends just the header, whose CRC bytes stay zero
// until SealImage. Gives null when the memory is not there.
std::unique_ptr<TBuffer> NewImage(int32_t count, uint8_t site_column) {
  const uint32_t size = kJrnlFileHeaderBytes + uint32_t(count) * kJrnlFileRecordBytes;
  auto image = std::unique_ptr<TBuffer>(new (std::nothrow) TBuffer(0, 0));
  if (image == nullptr || !image->Reserve(int32_t(size))) return nullptr;
  uint8_t header[kJrnlFileHeaderBytes] = {};
  header[4] = kJrnlFileFormat;
  header[5] = site_column;
  if (!image->AppendBytes(header, sizeof header)) return nullptr;
  return image;
}

// Must be the last change to an image, since the CRC covers all its bytes, padding included. The
// four CRC bytes are zeroed first because LoadFileImage computes it the same way.
void SealImage(TBuffer& image) {
  uint8_t* data = image.Data();
  std::memset(data, 0, 4);
  const uint32_t crc = Crc32Update(kCrc32Start, data, image.Count());
  data[0] = uint8_t(crc);
  data[1] = uint8_t(crc >> 8);
  data[2] = uint8_t(crc >> 16);
  data[3] = uint8_t(crc >> 24);
}

}  // namespace

// ---- Image ------------------------------------------------------------------------

std::unique_ptr<TBuffer> TNodJrnlRAM::BuildFileImage(int32_t most, bool pad) {
  // The scan leaves the record it found in current_. It stays open from here on, so all ways out,
  // failures included, go through EndScan.
  if (!FirstEvent(false, nullptr, 0, kJrnlDateMax, true)) {
    EndScan();
    return nullptr;
  }
  // A most of 0 or less, or one not below the capacity, means the whole capacity. With a capacity
  // of 5000, most = 1000 gives 1000 records and most = 0 gives 5000.
  const int32_t count = most > 0 && most < capacity_ ? most : capacity_;
  std::unique_ptr<TBuffer> image = NewImage(count, site_column_);
  if (image == nullptr) {
    EndScan();
    return nullptr;
  }
  TJrnlLinks& links = JrnlLinks();
  uint8_t record[kJrnlFileRecordBytes];
  int32_t written = 0;
  bool found = true;
  while (found && written < count) {
    JrnlEventWrite(current_, record);
    // The ids have no meaning after a restart, so they are turned into paths while the nodes can
    // still be asked. A node that is gone gives an empty path, and a record with an empty source
    // path is left out when the file is loaded.
    TNod* site = NodeOfId(current_.SiteNod);
    TNod* source = NodeOfId(current_.SourceNod);
    PutPath(record + kJrnlFileSitePathAt, site != nullptr ? site->FullPath() : std::string());
    PutPath(record + kJrnlFileSourcePathAt, source != nullptr ? source->FullPath() : std::string());
    if (!image->AppendBytes(record, sizeof record)) {
      EndScan();
      return nullptr;
    }
    links.LoopHook();
    ++written;
    found = NextEvent();
  }
  // With padding the size depends on count alone: ten events at a count of 1000 still give 256 +
  // 1000 x 1954 = 1954256 bytes.
  if (pad &&
      !image->SetLength(kJrnlFileHeaderBytes + uint32_t(count) * kJrnlFileRecordBytes, false)) {
    EndScan();
    return nullptr;
  }
  SealImage(*image);
  EndScan();
  return image;
}

// Has the size of a padded image but no events. LoadFileImage accepts it and places nothing,
// because its records read as id 0.
std::unique_ptr<TBuffer> TNodJrnlRAM::EmptyFileImage(int32_t count) const {
  std::unique_ptr<TBuffer> image = NewImage(count, site_column_);
  if (image == nullptr ||
      !image->SetLength(kJrnlFileHeaderBytes + uint32_t(count) * kJrnlFileRecordBytes, false)) {
    return nullptr;
  }
  SealImage(*image);
  return image;
}

bool TNodJrnlRAM::LoadFileImage(TBuffer& image) {
  if (!ring_.Allocated() || image.Count() < kJrnlFileHeaderBytes) return false;
  uint8_t* data = image.Data();
  const uint32_t length = image.Count();
  const uint32_t stored = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                          uint32_t(data[3]) << 24;
  // This changes the caller's image: the stored CRC is gone afterwards, so the buffer is not meant
  // to be loaded a second time.
  std::memset(data, 0, 4);
  if (Crc32Update(kCrc32Start, data, length) != stored) return false;
  // A bare header with a right CRC counts as a successful load and leaves the ring, the event
  // count and the last date alone.
  if (length < kJrnlFileHeaderBytes + kJrnlFileRecordBytes) return true;
  site_column_ = data[5];

  TJrnlLinks& links = JrnlLinks();
  int32_t placed = 0;
  int32_t greatest = 0;  // of the records placed
  uint32_t greatest_date = 0;
  int32_t greatest_seen = 0;  // of every record with an id, placed or not
  JrnlEvent ev;
  // Oldest first: from the last record back towards the header.
  for (int64_t at = int64_t(length) - kJrnlFileRecordBytes; at >= kJrnlFileHeaderBytes;
       at -= kJrnlFileRecordBytes) {
    links.LoopHook();
    const uint8_t* record = data + at;
    JrnlEventRead(record, ev);
    // Padding records read as id 0 and are passed over here. They lie at the end of the file, so
    // this loop meets them first.
    if (ev.EventID < 1) continue;
    // Taken before the node lookup, so that dropped records count too. If of the ids 1, 2 and 3
    // only 1 is placed, greatest is 1 but greatest_seen is 3, and the next event gets 4.
    greatest_seen = std::max(greatest_seen, ev.EventID);
    const std::string_view source_path = GetPath(record + kJrnlFileSourcePathAt);
    TNod* source = source_path.empty() ? nullptr : FindByPath(source_path);
    if (source == nullptr) continue;  // the event's node no longer exists
    const std::string_view site_path = GetPath(record + kJrnlFileSitePathAt);
    TNod* site = site_path.empty() ? nullptr : FindByPath(site_path);
    ev.SourceNod = source->NodId();
    // A missing site node is tolerated and becomes 0; only a missing source node drops the record.
    ev.SiteNod = site != nullptr ? site->NodId() : 0;
    ring_.Place(ev);
    ++placed;
    if (ev.EventID > greatest) {
      greatest = ev.EventID;
      greatest_date = ev.DateRec;
    }
  }
  // Ids stay unique even when the newest records were dropped.
  ring_.FinishPlacing(std::max(greatest, greatest_seen));
  if (placed > 0) {
    // The date belongs to the highest id placed, and stays unchanged when no record was placed.
    date_rec_last_ = greatest_date;
    NotifyChildChange(kJrnlPropDateRecLast);
  }
  event_count_ = placed;
  NotifyChildChange(kJrnlPropEventCount);
  return true;
}

// ---- Store ------------------------------------------------------------------------

bool TNodJrnlRAM::SaveFile() {
  // Reset first, so that after a false result save_failed_ tells a refused write from a save that
  // had nothing to write or could not build its image.
  save_failed_ = false;
  std::unique_ptr<TBuffer> image = BuildFileImage(kJrnlFileMostRecords, true);
  if (image == nullptr) {
    // Every event was deleted since the last save: an empty file keeps them
    // from coming back at the next start.
    if (!dirty_ || ring_.HeldCount() != 0) return false;
    // Reached only when there are unsaved changes and the ring holds nothing. A null image while
    // events are still held means that building it failed, and then the existing file must not be
    // replaced by an empty one.
    image = EmptyFileImage(std::min(kJrnlFileMostRecords, capacity_));
    if (image == nullptr) return false;
  }
  if (!JrnlLinks().FileWrite(kJrnlFileName, *image)) {
    save_failed_ = true;
    return false;
  }
  // Cleared only after the write succeeded, so changes stay marked as unsaved when the store
  // refuses them.
  dirty_ = false;
  return true;
}

bool TNodJrnlRAM::DeleteFile() {
  return JrnlLinks().FileDelete(kJrnlFileName);
}

void TNodJrnlRAM::LoadJournal() {
  TBuffer image;
  // The result is not used: with a missing or rejected file the journal simply carries on with the
  // ring it has.
  if (JrnlLinks().FileRead(kJrnlFileName, image)) LoadFileImage(image);
}

// ---- Attached files -------------------------------------------------------------------

bool TNodJrnlRAM::AttachFile(int32_t id, std::string_view name, const TBuffer& content) {
  // Files can be attached only to events the ring still holds.
  if (!ring_.Exists(id)) return false;
  auto file = std::make_unique<TJrnlRAMEventJointFile>();
  file->EventId = id;
  file->Kind = 2;
  file->Name.assign(name.substr(0, 127));
  file->Content = TBuffer::NewFromBytes(nullptr, content.Data(), content.Count());
  // Returning before push_back keeps a file without content out of the list.
  if (file->Content == nullptr) return false;
  files_.push_back(std::move(file));
  return true;
}

// Finds the n-th file of the event, counting from 1 in the order of attachment. The content
// pointer refers to a buffer owned by files_ and ends with that entry.
bool TNodJrnlRAM::GetAttachedFile(int32_t id, int32_t n, uint8_t& kind, std::string& name,
                                  const TBuffer*& content) {
  for (const auto& file : files_) {
    // The count goes down only for files of this event, because the id is compared first. An n of
    // 0 or less never reaches 0 and finds nothing.
    if (file->EventId != id || --n != 0) continue;
    if (file->Content == nullptr) return false;
    kind = file->Kind;
    name = file->Name;
    content = file->Content.get();
    return true;
  }
  return false;
}

// Id 0 stands for all events and empties the list. The result tells whether anything was removed.
bool TNodJrnlRAM::DeleteAttachedFiles(int32_t id) {
  const size_t before = files_.size();
  std::erase_if(files_, [id](const auto& file) { return id == 0 || file->EventId == id; });
  return files_.size() != before;
}

int32_t TNodJrnlRAM::AttachedFileCount(int32_t id) {
  return int32_t(std::count_if(files_.begin(), files_.end(),
                               [id](const auto& file) { return file->EventId == id; }));
}

// The check for 0 is essential: passed on, it would delete the files of all events.
void TNodJrnlRAM::FreeFilesOf(int32_t id) {
  if (id != 0 && !files_.empty()) DeleteAttachedFiles(id);
}
