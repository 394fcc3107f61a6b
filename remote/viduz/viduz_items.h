// The request items of the calling side (viduz_driver.h, TVidUZItem):
//
// - TItemStart runs the start-up of every calling socket: IDENT? (which
//   finds or names the site and sets its kind from the product code), REF?
//   for the stations that need it, ACCES with the site's password, and the
//   clock check (DATE?/D?, then DATE!/D!/TIME! when the remote clock is 60 s
//   or more off; checked again every hour);
// - TItemEtat keeps the points of a site-network site in step: pending
//   exports and imports point by point (ETAT!/ETAT?, ACTIF!/ACTIF?, raw
//   commands, R?/R!), and a scan of the states of every point by ranges of
//   at most MaxReadRess resources.
//
// The reply readers below take only what a line carries; they are bounded
// and fuzzed (fuzz/viduz_reply_fuzz.cpp).
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "remote/viduz/viduz_driver.h"

class TNodRessIESiteTele;
class TNodRessIESiteVN;

// Start-up request codes.
enum : int32_t {
  kStartIdent = 1,
  kStartRef = 2,
  kStartAcces = 3,
  kStartDateRead = 4,
  kStartDateWrite = 5,
  kStartTimeRead = 6,
  kStartTimeWrite = 7,
  kStartBlanks = 8,
  kStartCancel = 9,
};

// State item request codes (the point request kinds of vn_points.h, and
// the scan).
enum : int32_t {
  kEtatExport = 1,
  kEtatImport = 2,
  kEtatScan = 3,
  kEtatCommand = 4,
  kEtatRegRead = 5,
  kEtatRegWrite = 6,
  kEtatPlanRead = 7,   // PA?
  kEtatPlanWrite = 8,  // PA!, a month a request
};

// ---- Reply readers -------------------------------------------------------------

// What IDENT= tells of the station.
struct TVidUZIdent {
  std::string Identity;
  std::string Version;
  std::string Product;
};
bool VidUZReadIdent(const TVidUZLine& line, TVidUZIdent& out);

// The station kind a product code gives (letter case ignored), and whether
// its requests are numbered from 0 (the kinds that number by version).
struct TVidUZProduct {
  int32_t Kind = 0;
  bool Numbered = false;
  bool AsksRef = false;
};
TVidUZProduct VidUZProductOf(std::string_view product, std::string_view version);
// A site-network station of kind 6 whose release's last "."-part is at
// least v.
bool VidUZSiteVersionAtLeast(const TNodRessIESiteVN& site, int32_t v);
// "a.b" as 10 x a + b, each part 0..255.
int32_t VidUZVersionNumber(std::string_view version);

// A state scan reply: the first resource number and the (letter, value)
// pairs of consecutive numbers.
struct TVidUZStatePair {
  std::string Letter;
  std::string Value;
};
bool VidUZReadScan(const TVidUZLine& line, int32_t& first, std::vector<TVidUZStatePair>& pairs);

// The value a state pair gives a point other than a site-network point: the
// last ":"-part of the value when it has two or more, else by the letter.
std::string VidUZPairValue(std::string_view letter, std::string_view value);

// The point status a VidUZ result gives (0 ok, 1 busy, 3 refused, 6 no
// reply, 8 rejected, 9 failed).
uint8_t VidUZPointStatus(uint8_t result);

// ---- Items -----------------------------------------------------------------------

class TItemStart : public TVidUZItem {
 public:
  explicit TItemStart(TSocketVidUZ& socket) : TVidUZItem(socket) {}
  std::string CodeText(int32_t code) override;
  void Event(uint8_t kind) override;
  bool BuildRequest(int32_t& code, TBuffer& buffer) override;
  void HandleReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t& result) override;

 private:
  void Identified(const TVidUZLine& line);
  void CheckDate(const TVidUZLine& line, int32_t& code, bool& keep);
  void PlanClockCheck(bool now);
  int32_t SiteKind() const;
  bool RemoteDateSyncro() const;

  bool started_ = false;
  int32_t next_check_ = 0;
  bool sync_ = false;
};

class TItemEtat : public TVidUZItem {
 public:
  explicit TItemEtat(TSocketVidUZ& socket) : TVidUZItem(socket) {}
  std::string CodeText(int32_t code) override;
  void Event(uint8_t kind) override;
  bool BuildRequest(int32_t& code, TBuffer& buffer) override;
  void HandleReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t& result) override;

 private:
  TNodRessIESiteVN* VNSite() const;
  TNodRessImportExport_* CurrentPoint() const;
  void Step();
  void StartExchange(TNodRessImportExport_& point);
  void StartScan();
  void ScanReply(const TVidUZLine& line, bool& keep, uint8_t result);
  void ExportReply(const TVidUZLine& line, int32_t code, uint8_t result);
  void ImportReply(const TVidUZLine& line, int32_t code, uint8_t result);
  void PlanWriteReply(bool& keep, uint8_t result);
  void EndScanRequest(bool building);
  bool ComputeRange();

  int32_t lowest_ = 0;
  int32_t highest_ = -1;
  bool range_known_ = false;
  std::string point_path_;
  bool busy_ = false;
  uint16_t export_number_ = 0;
  std::string export_text_;
  uint16_t import_number_ = 0;
  int32_t scan_pos_ = -1;
  int32_t scan_end_ = -2;
  int32_t scan_timer_ = 0;
};

// Journal request codes (J? by the oldest, by date, by index).
enum : int32_t {
  kJrnlOldest = 1,
  kJrnlByDate = 2,
  kJrnlByIndex = 3,
  kJrnlEvenRead = 4,    // EVEN? (FJRNL? for the stations that have it)
  kJrnlEvenAck = 5,     // EVEN! (FJRNL!)
  kJrnlLinesFirst = 6,  // JRNL? "<" (a concentrator's journal lines)
  kJrnlLinesNext = 7,   // JRNL? "+"
  kJrnlLinesSame = 8,   // JRNL? "=" (the last line again)
};

// One event of a "J=" reply (groups of ten fields from field 2).
struct TVidUZRemoteEvent {
  std::string Cursor;   // the group's first field ("#" and the remote id)
  uint32_t Date = 0;    // local kernel seconds
  int32_t Number = -1;  // the remote resource number
  std::string Label;
  uint8_t Kind = 0;
  std::string Text;
  char State = ' ';
  std::string Origin;
};
// The events of a "J=" reply, at most 100; false for another keyword.
bool VidUZReadJournal(const TVidUZLine& line, std::vector<TVidUZRemoteEvent>& out);
// The one event of an "EVEN=" or "FJRNL=" reply; the kind read exactly or
// loosely (JrnlEventTypeFromLetter); false for another keyword.
bool VidUZReadEven(const TVidUZLine& line, bool exact, TVidUZRemoteEvent& out);

// One "JRNL=" line of a concentrator: the station it names (field 7),
// whether it is an event (field 9 "Evenement") and that event. The kind is
// read exactly or loosely; false for another keyword.
struct TVidUZJournalLine {
  std::string Station;
  bool IsEvent = false;
  TVidUZRemoteEvent Event;
};
bool VidUZReadJournalLine(const TVidUZLine& line, bool exact, TVidUZJournalLine& out);

// The site-network site of a station name (its caption or identity, blanks
// trimmed, letters compared without case); nil when none.
TNodRessIESiteVN* VidUZFindVNSite(std::string_view name);

// The journal of a site-network station, fetched with J? from the last
// event date the site knows, then from the last event's index; each event
// is recorded in the local journal on the point of its resource number
// (the site itself without one). An event already held is not recorded
// again (the journal refuses an equal event), so a reply asked twice, a
// restart of either station or a wrapped remote journal adds nothing twice.
// A concentrator (kind 4) is read line by line (JRNL?); each event goes to
// the site of the station it names, made while the concentrator builds (at
// most kConcentratorSitesMax such sites a run), else to the concentrator.
inline constexpr int32_t kConcentratorSitesMax = 50;
class TItemJrnl : public TVidUZItem {
 public:
  explicit TItemJrnl(TSocketVidUZ& socket) : TVidUZItem(socket) {}
  std::string CodeText(int32_t code) override;
  void Event(uint8_t kind) override;
  bool BuildRequest(int32_t& code, TBuffer& buffer) override;
  void HandleReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t& result) override;

  const std::string& CursorText() const { return cursor_; }

 private:
  void Record(const TVidUZRemoteEvent& ev, bool with_caption);
  void RecordOn(TNodRessIESiteVN& site, const TVidUZRemoteEvent& ev, bool with_caption,
                bool make_point);
  void LinesReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t result);
  // The site of the station a concentrator's line names (made while the
  // concentrator builds); the concentrator's own without one.
  TNodRessIESiteVN* ConcentratedSite(TNodRessIESiteVN& concentrator, std::string_view name);
  void PollAfter(int32_t secs);
  // Stations that answer J? (the others are read event by event).
  bool AsksByIndex() const;
  bool HasFJrnl() const;
  // The direction of EVEN?/EVEN!: D or Q with a second character 1..5, I
  // or X stands for that character alone.
  std::string EvenDirection() const;
  void EvenReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t result);

  bool busy_ = false;
  int32_t next_poll_ = 0;
  int32_t date_cursor_ = 0;
  int32_t next_lines_code_ = kJrnlLinesFirst;
  std::string cursor_;
  std::string direction_;
};

// The trace item's one request code (T? or TRACE? for one block).
enum : int32_t { kTraceRead = 1 };

struct TVidUZTraceSample {
  int32_t Time = 0;  // local kernel seconds
  std::string Value;
};
// A "T=", "TC=" or "TRACE=" reply: the block number (-1 when out of
// 0..65535), the sampling period in seconds (0 when the samples carry
// their own times), the newest sample's time, the samples oldest first
// (none after the newest time) and how many sample fields the line held.
struct TVidUZTraceReply {
  int32_t Number = -1;
  double Period = 0;
  int32_t Newest = 0;
  std::vector<TVidUZTraceSample> Samples;
  size_t Fields = 0;
};
// False for another keyword. A digital block reads the TRACE= letter "A"
// as "True", any other as "False".
bool VidUZReadTrace(const TVidUZLine& line, bool digital, TVidUZTraceReply& out);

class TRessImportTrace;

// The trace blocks of a station: block after block of the site's function
// folder (the import trace blocks whose address is a 3-digit number), the
// samples newer than the local block's last one are asked and appended.
// A sample not newer than the block's last one is skipped, so a repeated
// reply adds nothing.
class TItemTrace : public TVidUZItem {
 public:
  explicit TItemTrace(TSocketVidUZ& socket) : TVidUZItem(socket) {}
  std::string CodeText(int32_t code) override;
  void Event(uint8_t kind) override;
  bool BuildRequest(int32_t& code, TBuffer& buffer) override;
  void HandleReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t& result) override;

 private:
  TRessImportTrace* Block(int32_t number) const;

  int32_t number_ = 0;
  int32_t next_poll_ = 0;
  bool busy_ = false;
};

// The build item's request codes.
enum : int32_t {
  kBuildRessRead = 1,    // RESS? from a number, ten at a time
  kBuildTraceRead = 2,   // TP? (TRACE? for the older kinds) of one trace
  kBuildDetailRead = 4,  // R? of one resource of a DORLE device
};

struct TVidUZRessEntry {
  int32_t Number = 0;
  std::string Caption;  // trimmed, at most 63 characters; empty: unused
};
// A "RESS=" reply: the first number (-1 when out of 0..999) and one entry
// per group of four fields (the fourth the caption), up to number 999;
// false for another keyword.
bool VidUZReadRessList(const TVidUZLine& line, int32_t& first, std::vector<TVidUZRessEntry>& out);

// The "R=" reply of a DORLE device (field 1 exactly): number (field 2; -1
// when out of 0..999), resource type (3), the byte strings of fields 5, 6
// and 7 (hex, 31 bytes each), the caption (8; trimmed, 63 characters) and
// the unit text (12). False for another keyword.
struct TVidUZDorleRess {
  int32_t Number = -1;
  int32_t Type = 0;
  std::string B5, B6, B7;
  std::string Caption;
  std::string Field12;
};
bool VidUZReadDorleRess(const TVidUZLine& line, TVidUZDorleRess& out);

// What a DORLE resource type sets on its point. Class and Kind (import only
// while ImportOnly, else both ways) go to every point; the unit and the
// witness limits only to a real point, the true and false texts only to a
// digital one. Limits are four bytes read as a big-endian IEEE 754 single
// (0 for four zero bytes).
struct TVidUZDorleConfig {
  bool CmdActif = false;  // types 4 to 7 and 19: ACTIF?/ACTIF!
  int32_t ClassNo = 0;
  bool ImportOnly = true;
  bool HasUnit = false;
  std::string Unit;
  bool HasLimits = false;
  double WMin = 0;
  double WMax = 0;
  bool HasTrue = false;
  bool HasFalse = false;
  std::string TrueStr;
  std::string FalseStr;
};
// The family (0..17) of a resource type; -1 for a type of none.
int32_t VidUZDorleFamily(int32_t type);
TVidUZDorleConfig VidUZDorleConfigOf(const TVidUZDorleRess& ress);

// A "TP=" (kinds 5, 7, 9, 14) or "TRACE=" reply of the build: whether the
// remote trace exists, its caption's tail and whether it is digital.
struct TVidUZTraceEntry {
  bool Exists = false;
  bool Digital = false;
  std::string Caption;  // after "Historical" and a blank
};
bool VidUZReadTraceEntry(const TVidUZLine& line, int32_t number, TVidUZTraceEntry& out);

// While a site-network site's Build is on: the remote resource list, ten
// numbers a request, gives one site-network point per resource that has a
// caption (an existing point of that number takes the caption; a point of
// another class is replaced). A DORLE device (kind 7) is then read resource
// by resource (R?): each makes a register point set up from its type.
// Then every remote trace (TP? or TRACE?, 1 to 99, 999 for kinds 9 and 14)
// gets a local import trace block of its number. At the end Build goes
// off, which releases the site's other items.
class TItemBuildDorle : public TVidUZItem {
 public:
  explicit TItemBuildDorle(TSocketVidUZ& socket) : TVidUZItem(socket) {}
  std::string CodeText(int32_t code) override;
  void Event(uint8_t kind) override;
  bool BuildRequest(int32_t& code, TBuffer& buffer) override;
  void HandleReply(const TVidUZLine& line, int32_t& code, bool& keep, uint8_t& result) override;

 private:
  // The site while it builds; nil otherwise.
  TNodRessIESiteVN* Site() const;
  TNodRessImportExport_* MakePoint(TNodRessIESiteVN& site, int32_t number,
                                   const std::string& caption, bool cmd_actif,
                                   bool registers = false);
  void ListReply(TNodRessIESiteVN& site, const TVidUZLine& line, bool& keep, uint8_t result);
  void DetailReply(TNodRessIESiteVN& site, const TVidUZLine& line, bool& keep, uint8_t result);
  void TraceReply(TNodRessIESiteVN& site, const TVidUZLine& line, bool& keep, uint8_t result);
  void MakeTraceBlock(TNodRessIESiteVN& site, bool digital, const std::string& caption);
  int32_t TraceNumberMax(const TNodRessIESiteVN& site) const;

  int32_t step_ = 0;
  int32_t list_start_ = 0;
  int32_t current_ = -1;
  int32_t trace_number_ = 1;
  std::bitset<1000> found_;
};

// The start-up item of a calling socket.
std::unique_ptr<TVidUZItem> MakeStartItem(TSocketVidUZ& socket);
