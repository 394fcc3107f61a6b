// TNodJrnl and TNodJrnlRAM: the station's event journal.
//
// There is one journal per station, the node "JRNL" (class TNodJrnlRAM,
// class id 304) that the process node declares; TNodJrnl::Instance() gives
// it. TNodJrnl holds what every journal has (properties, filters, the scan
// state, adding, acknowledging and the event feed) and declares the
// storage operations as virtuals with empty defaults; TNodJrnlRAM keeps the
// events in a ring in memory (TJrnlRing) and writes them to the journal
// file "Jrnl.BIN" (jrnl_file.h).
//
// Adding. Writers fill a JrnlEvent and call AddEvent(node, record). Events
// offered before the journal has read its file (before its first cyclic
// run) are queued and stored, in order, right after the file is read.
//
// Scans. The journal has one scan state, shared by its users in turn: set
// the extra filters, call FirstEvent, read CurrentEvent() while FirstEvent
// or NextEvent answers true, and finish with EndScan, which resets the
// filters. A scan runs within one call of its user; scans never nest.
//
// Node references. Events name their nodes by node id; the journal finds
// the node again through the tree (NodeOfId) and a node that is gone simply
// finds nothing.
//
// Saving. Firing BackUp asks for a save; the journal looks once a second and
// writes the file when the store is not busy (a failed write is tried again
// 10 s later). The journal also writes the file at an orderly stop when
// events changed since the last save (SaveAtStop; the stop action calls it).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kernel/lib/text_ids.h"
#include "tree/core/node.h"
#include "tree/core/prop_table.h"
#include "tree/journal/jrnl_event.h"
#include "tree/journal/jrnl_ring.h"
#include "tree/values/variables.h"

class TBuffer;

// Property numbers.
enum : int32_t {
  kJrnlPropBackUp = 1,
  kJrnlPropEventClear = 2,
  kJrnlPropDateRecGMT = 3,
  kJrnlPropDateRecLast = 4,
  kJrnlPropEventOld = 5,
  kJrnlPropEventMax = 6,
  kJrnlPropEventCount = 7,
  kJrnlPropExport = 8,
  kJrnlPropPrefJrnl = 9,
};

inline constexpr int32_t kJrnlClassId = 304;
inline constexpr uint32_t kIconJrnl = 71709;

// Broadcast and attached-file filters: 0 any, 1 with, 2 without.
// Acknowledgement view of CollectEventIds: 1 unacknowledged only, 2
// acknowledged only, other values all.

class TNodJrnl : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodJrnl)

 public:
  // Value type Boolean, class id 304, icon 71709, label "Log".
  static void Describe(TNodDescriptor& d);
  // The station's journal; nil when there is none.
  static TNodJrnl* Instance();

  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  // The event widgets of the synoptic pages (the event list and the event
  // count) get the answer the web layer installs with SetJrnlActorControl;
  // until then the answer every node gives.
  void ActorControl(TActCallCtx& ctx) override;

  // ---- Storage operations (TNodJrnlRAM implements them) ------------------

  // Gives the record the next id and stores it; the id, 0 when not stored.
  virtual int32_t StoreEvent(JrnlEvent& rec) {
    (void)rec;
    return 0;
  }
  // Sets the scan filter and finds the first match, which becomes the
  // current event.
  virtual bool FirstEvent(bool ongoing_only, TNod* node, uint32_t from, uint32_t to,
                          bool newest_first);
  // The next match after the current event, in the scan's direction.
  virtual bool NextEvent() { return false; }
  // Resets the filters and the current event; false.
  virtual bool EndScan();
  // The filters on a record; a match becomes the current event.
  virtual bool MatchEvent(const JrnlEvent& rec);
  virtual bool GetEvent(JrnlEvent& out, int32_t id) {
    (void)out, (void)id;
    return false;
  }
  virtual bool PutEvent(const JrnlEvent& rec, int32_t id) {
    (void)rec, (void)id;
    return false;
  }
  // An equal event (origin time, node when given, site, URL, status) is held.
  virtual bool IsDuplicate(uint32_t origin, TNod* node, std::string_view site, std::string_view url,
                           std::string_view status) {
    (void)origin, (void)node, (void)site, (void)url, (void)status;
    return false;
  }
  virtual bool EventExists(int32_t id) {
    (void)id;
    return false;
  }
  // Deletes a held event with its attached files.
  virtual bool KillEvent(int32_t id) {
    (void)id;
    return false;
  }
  // Deletes every event; the last id stays.
  virtual void ClearEvents() {}
  virtual void KillNodeEvents(TNod* node) { (void)node; }
  virtual bool SaveFile() { return false; }
  virtual bool DeleteFile() { return false; }
  // The next older (Prev) or newer (Next) match than the event of id.
  virtual bool PrevEventOf(TNod* node, int32_t id, uint32_t from, uint32_t to) {
    (void)node, (void)id, (void)from, (void)to;
    return false;
  }
  virtual bool NextEventOf(TNod* node, int32_t id, uint32_t from, uint32_t to) {
    (void)node, (void)id, (void)from, (void)to;
    return false;
  }
  virtual bool AttachFile(int32_t id, std::string_view name, const TBuffer& content) {
    (void)id, (void)name, (void)content;
    return false;
  }
  // The n-th (from 1) file attached to the event; content stays owned by
  // the journal.
  virtual bool GetAttachedFile(int32_t id, int32_t n, uint8_t& kind, std::string& name,
                               const TBuffer*& content) {
    (void)id, (void)n, (void)kind, (void)name, (void)content;
    return false;
  }
  // Frees the event's attached files (id 0: all); true when any was freed.
  virtual bool DeleteAttachedFiles(int32_t id) {
    (void)id;
    return false;
  }
  virtual int32_t AttachedFileCount(int32_t id) {
    (void)id;
    return 0;
  }
  // The last id given (ids only grow).
  virtual int32_t LastId() const { return 0; }

  // ---- Adding -------------------------------------------------------------

  // The entry for every writer: fills the missing fields of the record from
  // the node, refuses duplicates, stores it and tells the resource, the
  // counters and the export folder. The new id; 0 when nothing was stored
  // (no node, a duplicate, or queued until the file is read).
  int32_t AddEvent(TNod* node, JrnlEvent& rec);
  // Events waiting for the journal file to be read.
  size_t QueuedCount() const { return queue_.size(); }

  // ---- Filters and scans --------------------------------------------------

  // Node filter, date range (to 0: open; from past to becomes to),
  // direction; also turns ongoing-only off, activates a pending group
  // filter and clears the current event.
  void SetScanFilter(TNod* node, uint32_t from, uint32_t to, bool newest_first);
  // A set holding every defined group restricts nothing; any other set is
  // kept and becomes active for the next scan.
  void SetGroupFilter(const TJrnlMemberSet& set);
  // The node set at the path (relative to the journal); none when absent.
  void SetSetFilter(std::string_view path);
  void SetEquipmentFilter(int16_t member) { filters_.Equipment = member; }
  void SetZoneFilter(std::string_view path) { filters_.Zone.assign(path.substr(0, 127)); }
  void SetSitePathFilter(std::string_view path) { filters_.SitePath.assign(path.substr(0, 127)); }
  void SetLegendFilter(std::string_view text) { filters_.Legend.assign(text.substr(0, 255)); }
  void SetStatusFilter(std::string_view text) { filters_.Status.assign(text.substr(0, 255)); }
  void SetBroadcastFilter(uint8_t mode) { filters_.Broadcast = mode; }
  void SetAttachedFilter(uint8_t mode) { filters_.Files = mode; }
  void ResetFilters();

  bool FindOldestEvent(TNod* node, uint32_t from, uint32_t to);
  bool FindNewestEvent(TNod* node, uint32_t from, uint32_t to);
  // The event of that id against the filters (node filter set anew); the
  // filters are reset when it does not match.
  bool MatchEventById(TNod* node, int32_t id);
  // The match of the last scan step; EventID 0 when none.
  const JrnlEvent& CurrentEvent() const { return current_; }

  // The event feed: the next event after cursor that concerns the groups
  // (and is broadcast, with broadcast_only; and is at most age seconds old,
  // with age > 0). The caller sets its cursor to the returned event's id;
  // the call moves the cursor itself past events it skipped.
  bool NextEventForGroups(const TJrnlMemberSet& groups, int32_t& cursor, JrnlEvent& out,
                          bool broadcast_only, int32_t age);

  // Ids of the matching events for a grid (see jrnl_scan.cpp).
  void CollectEventIds(std::vector<int32_t>& ids, uint32_t from, uint32_t to, TNod* node,
                       int8_t sort_column, bool descending, int32_t id_floor, bool pulses,
                       bool appearances, bool disappearances, bool system, int ack_view,
                       bool ongoing_only);
  // Compare code of two held events on a grid column (0 when either is not
  // held or the column is unknown).
  int CompareEvents(int32_t a, int32_t b, int column);

  // ---- Acknowledgement ----------------------------------------------------

  // The current event's groups and acknowledged groups (both within the
  // active group filter, when there is one) differ.
  bool IsUnacknowledged() const;
  bool AcknowledgeEvent(int32_t id, const TJrnlMemberSet& groups, std::string_view entry);
  bool AcknowledgeByUser(int32_t id, TNod* user);
  bool AcknowledgeNodeEvents(TNod* user, TNod* node, uint32_t from, uint32_t to);
  bool AcknowledgeSameOrigin(int32_t id, TNod* user, uint32_t from, uint32_t to);

  // ---- Texts --------------------------------------------------------------

  // Expands an event text template ("^1".."^8", "^R", "^L", "^T").
  std::string FormatEventText(const JrnlEvent& ev, std::string_view tmpl);
  // Tab-separated export of a node's events (nil: all), newest first;
  // false (nothing written) when none matches.
  bool ExportText(TBuffer& out, TNod* node, uint32_t from, uint32_t to);
  static char TypeLetter(uint8_t type) { return JrnlEventTypeLetter(type); }

  // ---- State --------------------------------------------------------------

  int32_t Capacity() const { return capacity_; }
  int32_t EventCount() const { return event_count_; }
  uint32_t DateRecLast() const { return date_rec_last_; }
  bool DateRecGMT() const { return date_rec_gmt_; }
  bool EventOld() const { return event_old_; }
  bool SiteColumn() const { return site_column_ != 0; }
  bool Loaded() const { return loaded_; }
  void RequestBackUp() { backup_requested_ = true; }
  bool BackUpRequested() const { return backup_requested_; }
  // Writes the journal file when events changed since the last save; the
  // station calls it before it frees the tree, the stop action as a last
  // resort. True when written.
  bool SaveAtStop();
  // The node of an id in this tree; nil for 0 or when gone.
  TNod* NodeOfId(int32_t id);

 protected:
  TNodJrnl() = default;
  ~TNodJrnl() override;

  struct TFilters {
    bool OngoingOnly = false;
    bool HasNode = false;
    int32_t NodeId = 0;
    uint32_t From = 0;
    uint32_t To = kJrnlDateMax;
    bool NewestFirst = true;
    TJrnlMemberSet Groups = {};
    bool GroupPending = false;
    bool GroupActive = false;
    int16_t Equipment = -1;
    std::string SitePath;
    std::string Zone;
    std::string Legend;
    std::string Status;
    uint8_t Broadcast = 0;
    uint8_t Files = 0;
    int32_t SetId = 0;  // node id of the node set; 0 none
  };

  // The filter tests of MatchEvent, without copying.
  bool PassesFilters(const JrnlEvent& ev);
  // Capacity change; the RAM journal rebuilds its ring.
  virtual bool Resize(int32_t n) {
    capacity_ = n;
    return true;
  }
  // First cyclic run: read the file.
  virtual void LoadJournal() {}
  // Changes since the last save.
  void MarkDirty() { dirty_ = true; }
  // Steps 5 to 9 of adding, for a record already filled.
  int32_t StoreFilled(TNod* node, JrnlEvent& rec);
  void FlushQueue();
  void RunBackUp();

  TFilters filters_;
  JrnlEvent current_;
  int32_t capacity_ = kJrnlCapacityDefault;
  int32_t prev_capacity_ = kJrnlCapacityDefault;
  int32_t event_count_ = 0;
  uint32_t date_rec_last_ = 0;
  uint8_t site_column_ = 0;
  bool loaded_ = false;
  bool dirty_ = false;
  bool save_failed_ = false;  // the last SaveFile was refused by the store

 private:
  struct TQueued {
    std::string Path;  // of the event's node
    JrnlEvent Rec;
  };

  bool date_rec_gmt_ = false;
  bool event_old_ = true;
  bool backup_requested_ = false;
  int32_t backup_retry_at_ = 0;  // uptime of the next try after a failed write
  std::deque<TQueued> queue_;
  // Node lookup by id, valid while the tree's structure count is unchanged.
  std::unordered_map<int32_t, TNod*> node_ids_;
  uint64_t node_ids_epoch_ = 0;
  bool node_ids_built_ = false;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodJrnl>& Props();
};

// Attached file of an event: a named copy of some content, kept in memory
// only (never in the journal file).
struct TJrnlRAMEventJointFile {
  int32_t EventId = 0;
  uint8_t Kind = 2;  // content-type code of the web server; 2 text/plain
  std::string Name;  // 127 characters
  std::unique_ptr<TBuffer> Content;
};

class TNodJrnlRAM : public TNodJrnl {
  BRIXY_NOD_CLASS(TNodJrnlRAM)

 public:
  void Action(int action) override;

  int32_t StoreEvent(JrnlEvent& rec) override;
  bool FirstEvent(bool ongoing_only, TNod* node, uint32_t from, uint32_t to,
                  bool newest_first) override;
  bool NextEvent() override;
  bool GetEvent(JrnlEvent& out, int32_t id) override;
  bool PutEvent(const JrnlEvent& rec, int32_t id) override;
  bool IsDuplicate(uint32_t origin, TNod* node, std::string_view site, std::string_view url,
                   std::string_view status) override;
  bool EventExists(int32_t id) override { return ring_.Exists(id); }
  bool KillEvent(int32_t id) override;
  void ClearEvents() override;
  void KillNodeEvents(TNod* node) override;
  bool SaveFile() override;
  bool DeleteFile() override;
  bool PrevEventOf(TNod* node, int32_t id, uint32_t from, uint32_t to) override;
  bool NextEventOf(TNod* node, int32_t id, uint32_t from, uint32_t to) override;
  bool AttachFile(int32_t id, std::string_view name, const TBuffer& content) override;
  bool GetAttachedFile(int32_t id, int32_t n, uint8_t& kind, std::string& name,
                       const TBuffer*& content) override;
  bool DeleteAttachedFiles(int32_t id) override;
  int32_t AttachedFileCount(int32_t id) override;
  int32_t LastId() const override { return ring_.LastId(); }

  // The file image: header and at most `most` records (0: the capacity),
  // newest first, under the filters in force; padded to the full count
  // when pad is set. Nil when no event matches.
  std::unique_ptr<TBuffer> BuildFileImage(int32_t most, bool pad);
  // Reads a file image into the ring; true when its CRC is right. The
  // buffer's first four bytes are zeroed by the check.
  bool LoadFileImage(TBuffer& image);

  const TJrnlRing& Ring() const { return ring_; }

 protected:
  TNodJrnlRAM() = default;
  bool Resize(int32_t n) override;
  void LoadJournal() override;

 private:
  // Goes on from slot (not tested again) in the scan's direction up to the
  // write index; the first match becomes the current event.
  bool ScanOnFrom(int32_t slot);
  // Attached files of an event that left the ring.
  void FreeFilesOf(int32_t id);
  std::unique_ptr<TBuffer> EmptyFileImage(int32_t count) const;

  TJrnlRing ring_;
  std::vector<std::unique_ptr<TJrnlRAMEventJointFile>> files_;  // in attach order
};

// Registers TNodJrnlRAM under its class id.
void RegisterTreeJournalClasses();
// The journal's answer to the event widgets (the web layer's); nil restores
// the default answer.
void SetJrnlActorControl(TNodActorControlProc proc);

// The class of property 9 "PrefJrnl", the event list's grid preferences.
// The class belongs to the web layer, which names it here when it registers
// its pages; a journal created without it has no property 9. Nil goes back
// to none.
void SetJrnlPrefClass(const TNodClass* cls);
const TNodClass* JrnlPrefClass();

// A template expanded with a sample event (id 54728, now, "Site",
// "Ress0001", "ON", an appearance).
std::string JrnlSampleEventText(std::string_view tmpl);
// A grid's sort column clamped to 0..20.
int JrnlClampColumn(int n);
// The event's site label without control characters, exactly 15
// characters (cut or padded with blanks).
std::string JrnlSiteLabel15(const JrnlEvent& ev);
// The export folder's text line for a new event of node.
std::string JrnlExportLine(TNod* node, const JrnlEvent& ev);
