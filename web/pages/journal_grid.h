// THTMLGridJrnl: the grid that lists journal events. Its rows are event ids
// found by the journal's own scan (TNodJrnl::CollectEventIds, which also
// sorts them), one column kind per event field, icon columns for the
// actions on an event, header buttons that act on every listed event, and
// a text export.
//
// A page makes one per request: construct, set the filter fields, ApplyPrefs
// (or ApplyJournalGridPrefs), Prepare, act (AcknowledgeAll), then Render or
// ExportText. The grid's node is the page that owns it (the journal, a user
// page): every action link the grid writes comes back to that page, which
// acts on the request keys:
//   "EvAcq" = id, "EvKill" = id, "EvAcqAll" = 1, "EvKillAll" = 1.
// The links and header buttons never change anything by themselves: each
// posts the page's query with the session's request token, and the page
// checks the token and the viewer's rights before it acts. A page that
// grants "EvKillAll" turns RawRows on: rendering then deletes every listed
// event instead of drawing it.
//
// What a viewer sees and may do follows the request's user: the listed
// events are those of the viewer's journal groups (within the group set
// given), acknowledging needs level 2, and the delete icons level 4 and the
// journal's edit level (never on small screens).
//
// Inside a synoptic actor (a context given) the actor's style and item
// addresses are used, and its flags narrow the actions: acknowledging needs
// its action and edit flags, the delete column its action flag and the
// delete links also its edit flag. The action links then go to the actor's
// synoptic page (element kind 3 with the event, 4 acknowledge-all, 5
// delete-all), where the journal acts on them under the same rules as on
// its own page; the pager offers the export (the page's argument 13).
//
// Main thread only, within one request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tree/journal/jrnl_event.h"
#include "web/controls/grid.h"

class TNod;
class TNodJrnl;
class TNodPropGridPref;
class THTMLBuffer;

// How a journal grid is made (the grid's creation arguments).
struct TJrnlGridSetup {
  TNodJrnl* Journal = nullptr;   // nil: the grid stays empty
  int32_t PageSize = 0;          // 0: fitted to the window
  bool NoSort = false;
  int32_t DefaultOrder = 0;      // column number, negative for descending
  int32_t FilterField = 0;
  uint32_t DateFrom = 0;         // kernel seconds; 0 open
  uint32_t DateTo = 0;
  bool LatestOnly = false;       // the ongoing view: each resource's last event
  // Contents allowed in the broadcast, attached-files, note, synoptic-link,
  // site-link and resource-number columns.
  bool Broadcast = true;
  bool AttachedFiles = true;
  bool Note = true;
  bool SynopticLink = true;
  bool SiteLink = true;
  bool ResourceNumber = true;
  // The acknowledge column's header offers to acknowledge every listed event.
  bool AcknowledgeAll = false;
  // Groups asked for; the grid keeps those that are also the viewer's.
  TJrnlMemberSet Groups = JrnlSetFull();
};

class THTMLGridJrnl : public THTMLGrid {
 public:
  THTMLGridJrnl(THTMLBuffer* page, TNod* node, TGridActorContext* context,
                const TJrnlGridSetup& setup);

  void Fill() override;
  // The journal's scan has sorted the ids already.
  void SortRows() override {}
  // Inside an actor: its Export button.
  void WritePagerExtra() override;
  void WriteHeaderCell(int n) override;
  void WriteRow(void* row, int32_t pos, int flag) override;
  // Deletes the event (kill-all mode).
  void WriteRawRow(void* row) override;
  // The legend for column 6; the toolkit's answer for the others.
  std::string GetCellText(void* row, int32_t field_id) override;
  void AddPrefColumn(int n) override;
  // Tab before each field, CR LF after each line; see journal_grid.cpp.
  void ExportText(TBuffer& buffer) override;

  // Reads the filter keys the journal page applied for the session (view
  // 0: the event list's "Jrnl…", 1: the ongoing list's "JrnlEC…") into the
  // filters, before Prepare. Unset, the date window is the past 24 hours.
  void ApplyFilterVars(THTMLBuffer& page, int view);

  // Acknowledges every listed event for a user, in his name and for his
  // journal groups; nothing for another node. True when any changed.
  bool AcknowledgeAll(TNod* user);

  // The listed event ids, in list order.
  const std::vector<int32_t>& EventIds() const { return ids_; }
  TNodJrnl* Journal() const { return jrnl_; }
  bool MayAcknowledge() const { return may_ack_; }
  bool MayDelete() const { return may_delete_cell_; }
  bool OffersAcknowledgeAll() const { return ack_all_; }

  // ---- filters (set before Prepare) ----
  TNod* ResourceFilter = nullptr;  // only this node's events
  int32_t MinEventId = 0;          // only broadcast events above this id (0: all)
  int AckFilter = 0;               // 0 all, 1 awaiting acknowledgement, 2 done
  bool WithPulses = true;
  bool WithAppearances = true;
  bool WithDisappearances = true;
  bool WithSystem = true;
  std::string SitePath;            // ":" the station, else a site's full path
  std::string SetPath;             // a node set's full path
  int16_t EquipmentIndex = -1;     // -1 all
  std::string ZonePath;            // empty all
  uint8_t FilesFilter = 0;         // 0 all, 1 with attached files, 2 without
  uint8_t BroadcastFilter = 0;     // 0 all, 1 broadcast, 2 not broadcast
  TJrnlMemberSet Groups = {};      // the viewer's groups within those asked for

  // ---- presentation ----
  // Row colour per event type 0..4 (types above 4 take 0); -1: the colour
  // the class folder gives to the event's class and type.
  int32_t RowColours[5] = {-1, -1, -1, -1, -1};
  int32_t StatusWidth = 40;        // cut lengths inside an actor
  int32_t LegendWidth = 30;
  std::string SiteLinkTarget = "_blank";

 private:
  bool AwaitsAcknowledgement(const JrnlEvent& ev) const;
  int32_t RowColour(const JrnlEvent& ev) const;
  void WriteRowOpen(const JrnlEvent& ev);
  void WriteCell(const JrnlEvent& ev, int kind);
  void WriteTextCell(std::string_view text);
  void WriteCutTextCell(std::string_view text, int32_t length);
  void WriteDateCell(const JrnlEvent& ev, uint32_t secs);
  void WriteAcknowledgeCell(const JrnlEvent& ev);
  void WriteAttachedFilesCell(const JrnlEvent& ev);
  void WriteNoteCell(TNod* resource);
  void WriteSynopticLinkCell(TNod* resource);
  void WriteSiteLinkCell(TNod* resource);
  void WriteDeleteCell(const JrnlEvent& ev);
  // The page's address with the query and key=value added, for the
  // action links and header buttons.
  std::string ActionURL(std::string_view key, int32_t value) const;
  // A header button's posting script ("EvAcqAll" / "EvKillAll"); empty
  // when the actor suppresses scripts.
  std::string HeaderScript(std::string_view key) const;
  // The event's node when it is a resource; nil otherwise.
  TNod* OwningResource(const JrnlEvent& ev) const;
  std::string ExportField(const JrnlEvent& ev, int kind) const;

  TNodJrnl* jrnl_ = nullptr;
  uint32_t date_from_ = 0;
  uint32_t date_to_ = 0;
  bool latest_only_ = false;
  bool broadcast_ = true;
  bool attached_files_ = true;
  bool note_ = true;
  bool synoptic_link_ = true;
  bool site_link_ = true;
  bool resource_number_ = true;
  bool ack_all_ = false;
  bool may_ack_ = false;
  bool may_delete_cell_ = false;
  bool may_delete_link_ = false;
  bool truncate_ = false;       // the viewer's TruncJrnl preference
  std::vector<int32_t> ids_;    // the rows point into it; filled once per Fill
};

// The columns of the journal's PrefJrnl preferences, or the preference's
// default columns when the journal has none.
void ApplyJournalGridPrefs(THTMLGridJrnl& grid, TNod& jrnl);
// Puts a column into slot n of a journal preference when n is not above its
// slot count.
void JrnlPrefSetSlot(TNodPropGridPref* pref, int slot, int column);
