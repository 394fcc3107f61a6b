// TNodRessVOPExport (class id 345, "Push Publication"): a resource that
// records every change of the nodes it publishes (its items) and markers of
// its own life in a ring (vop_ring.h), and hands them out as the lines of a
// push text (vop_push_text.h): pushed by the VOP session of its connection
// (PushCnx) as a BLOB written on the peer's "VOPImport".
//
// Properties 35..55:
//   35 ItemList (the items' full paths, each followed by CR; writing it
//      removes every item and keeps the text, whose paths are the items at
//      the next start), 36 ItemAdd and 37 ItemSub (write-only paths from
//      this node; a node set stands for its members), 38 ItemClear, 39
//      PushAll, 40 PushClear, 41 PushHold (Boolean input pins acting on a
//      change to true; PushHold while true), 42 ItemCount, 43 PushWaiting,
//      44 PushCount (integer output pins), 45 PushConnected (digital output
//      pin: a peer asked within the last 10 s), 46 PushWatchDog (seconds of
//      idleness before a "WATCHDOG" marker; default 30; 0 none), 47
//      PushJrnl, 48 PushRoute, 49 PushOnCnx (a build at start and each time
//      PushConnected rises), 50 PushIdentity, 51 PushLast (a new value
//      replaces the item's entry still waiting), 52 TraceIdentExt, 53
//      PushCnx (alias to the connection), 54 PushAutoStart (start PushCnx
//      when entries wait), 55 PushLogin.
//
// The push header carries a log-in. Older stations sent the local Anonymous
// user's name and password there; here it is PushLogin, a credential of the
// publication's own ("user:password", write-only: read back empty except
// into the structure file), so no local account's password ever leaves.
//
// Push cycle (the VOP session's Poll on a calling connection):
//   BuildPush gives the text of the entries from the read index on (at most
//   1298 bytes) or nothing (not running, no PushCnx, three refusals in a
//   row, held, nothing waiting: then the watchdog marker when due).
//   PushDone(status): 0 acknowledges (read index past the last line sent,
//   PushCount + 1); 3 counts a refusal (at 3: Fault, no more pushes until a
//   restart); no reply at all changes nothing: the next poll builds the same
//   lines again.
// Builds (PushAll, PushOnCnx, a Ping's "B"): once nothing waits,
// "BuildBegin", one value line per item, "BuildEnd|count", in one pass. A
// Ping's "T" alone lists the trace blocks, its "V" alone the other items.
//
// A trace block as an item publishes each sample it records as a T line:
// date; path; caption (with TraceIdentExt, its resource's caption and "."
// first); T1 digital or T6 analog with the block's W and R; the value text
// "yyyymmddhhmmss|sample", the sample's own time in UTC, which the peer's
// import takes into its trace block of that path.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "remote/vop/vop_ring.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodAlias;
class TNodPropIOInBoolean;
class TRessTraceBlock;

enum : int32_t {
  kPubPropItemList = 35,
  kPubPropItemAdd = 36,
  kPubPropItemSub = 37,
  kPubPropItemClear = 38,
  kPubPropPushAll = 39,
  kPubPropPushClear = 40,
  kPubPropPushHold = 41,
  kPubPropItemCount = 42,
  kPubPropPushWaiting = 43,
  kPubPropPushCount = 44,
  kPubPropPushConnected = 45,
  kPubPropPushWatchDog = 46,
  kPubPropPushJrnl = 47,
  kPubPropPushRoute = 48,
  kPubPropPushOnCnx = 49,
  kPubPropPushIdentity = 50,
  kPubPropPushLast = 51,
  kPubPropTraceIdentExt = 52,
  kPubPropPushCnx = 53,
  kPubPropPushAutoStart = 54,
  kPubPropPushLogin = 55,
};

inline constexpr int32_t kClassIdVOPExport = 345;
// Peer requests (indexes of the Ping's marks) and their states.
enum : uint8_t { kPubReqEvents = 0, kPubReqTraces = 2, kPubReqValues = 4, kPubReqBuild = 12 };
enum : uint8_t { kPubReqIdle = 0, kPubReqAsked = 1, kPubReqListing = 2, kPubReqDone = 3 };
inline constexpr int32_t kPubFailLimit = 3;
inline constexpr int32_t kPubPushCountMax = 2000000000;

class TNodRessVOPExport : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessVOPExport)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  void RunStateChanged() override;
  // "Connected" while a peer asked within the last 10 s, else "Unconnected".
  std::string ValueText() override;
  // Pages (vop_publication_pages.cpp): the status, and for installers the
  // "Parameters" tab; its log-in field is write-only and taken from an
  // installer's tokened post only.
  // Installers: a button opening the folder's links page for it.
  void HtmlToolButtons(TRessPage& page) override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleToggleAction(TRessPage& page) override;

  // ---- Items ---------------------------------------------------------------
  // A node set adds (removes) each of its members as they are now, those
  // of the sets among them included; the set itself is no item.
  void AddItem(TNod* node);
  void RemoveItem(TNod* node);
  void ClearItems();
  // Moves an item one place up (-1) or down (+1) in the list; false when
  // it is no item or already at that end.
  bool MoveItem(TNod* node, int delta);
  const std::vector<TNod*>& Items() const { return items_; }

  // ---- Entries ---------------------------------------------------------------
  void AddValue(TNod* node, bool from_change);
  void AddMarker(std::string_view text);
  // A value another station published, relayed (PushRoute): the entry's
  // node is the point's import pin (node), the value parsed from the text
  // by type (1..7), dated date (UTC).
  void AddRouted(TNod* node, std::string_view value, int32_t date, uint8_t type);
  // A journal text: "|"-separated object path, caption, date (14 digits),
  // event text, letter and number; a build listing of a resource with its
  // date left 0. Cut to 127 characters.
  void AddJournalLine(std::string_view text, bool build);
  void RequestBuildAll() { requests_[kPubReqBuild] = kPubReqAsked; }
  // The Ping's option letters: each present letter asks, each absent one
  // returns to idle.
  void ApplyOptions(std::string_view letters);
  void ResetRing();

  // ---- The push ----------------------------------------------------------------
  // The push text, or false when there is nothing to push now.
  bool BuildPush(std::string& text);
  void PushDone(uint8_t status);
  // The line of a ring entry; empty for one that gives none.
  std::string PushLine(const TVOPRingEntry& entry) const;

  // ---- A VidUZ peer's GET? ------------------------------------------------
  // The answer to a GET? whose "#" named line acknowledged (-1: none): the
  // lines after the last one handed out, at most max_lines, counted as
  // taken. Returns kGetLines with "GET=" and the lines in answer, or the
  // VidUZ status to answer (3: nothing to send, 17: the line named is the
  // one before the last handed out), or kGetNothing for no answer at all.
  static constexpr int kGetNothing = -1;
  static constexpr int kGetLines = 0;
  int AnswerGet(int64_t acknowledged, std::string& answer, int32_t max_lines);
  // The GET line of the entry at index (TAB-separated, "#" and index + 1
  // first); empty for an entry that gives none.
  std::string GetLine(uint32_t index) const;
  std::string PublishedIdentity() const;
  // PushIdentity as set; empty when the station's identity stands.
  const std::string& PublishedIdentityOwn() const { return identity_; }
  TNod* Connexion();

  const TVOPRing* Ring() const { return ring_.get(); }
  int32_t PushCount() const { return push_count_; }
  int32_t FailCount() const { return fail_count_; }
  uint8_t LastStatus() const { return last_status_; }
  uint8_t Request(int index) const { return requests_[size_t(index) % requests_.size()]; }
  bool Connected() const;
  bool PublishesJournal() const { return jrnl_; }
  bool RoutesValues() const { return route_; }

 protected:
  TNodRessVOPExport() = default;

 private:
  static const TPropTable<TNodRessVOPExport>& Props();
  void ItemEvent(TNod* node, int notice);
  void AddListedItems(std::string_view list);
  std::string ItemListText() const;
  void BuildStep();
  void ListJournaledResources();
  bool HeldOrEmpty();
  void WatchdogStep();
  void AutoStartStep();
  bool PinRose(TNodPropIOInBoolean* pin, bool& last);
  void ArmWatchdog();

  // Trace blocks as items (vop_publication_traces.cpp): each sample is an
  // entry of its own (PushLast never folds them), dated by the sample.
  void AddTrace(TNod* node, const TRessTraceBlock& block);
  std::string TracePushLine(const TVOPRingEntry& e) const;
  std::string TraceGetLine(const TVOPRingEntry& e) const;
  // Whether a build listing for the requests now being listed takes the item.
  bool ListsItem(TNod* item) const;

  std::vector<TNod*> items_;
  std::unique_ptr<TVOPRing> ring_;
  std::array<uint8_t, 15> requests_{};
  int32_t item_cursor_ = 0;
  int32_t build_count_ = 0;
  int32_t fail_count_ = 0;
  int32_t push_count_ = 0;
  bool hold_memory_ = false;
  bool bulk_ = false;
  bool was_connected_ = false;
  int32_t last_waiting_ = -1;
  int32_t connected_until_ = 0;  // uptime seconds
  int32_t watchdog_due_ = 0;     // local seconds
  uint8_t last_status_ = 0;
  std::string pending_list_;  // ItemList written, applied at the next start

  int32_t watchdog_secs_ = 30;
  bool jrnl_ = false;
  bool route_ = false;
  bool on_cnx_ = false;
  std::string identity_;
  bool push_last_ = false;
  bool trace_ident_ext_ = false;
  bool auto_start_ = false;
  std::string login_;

  TNodPropIOInBoolean* item_clear_ = nullptr;
  TNodPropIOInBoolean* push_all_ = nullptr;
  TNodPropIOInBoolean* push_clear_ = nullptr;
  TNodPropIOInBoolean* push_hold_ = nullptr;
  bool last_item_clear_ = false;
  bool last_push_all_ = false;
  bool last_push_clear_ = false;
};

void RegisterVOPPublicationClasses();
