// The small-screen node TNodPPC ("PPC" under the GUI node): the start page
// of hand-held browsers (a request marked small-screen for the station
// root), with a journal tab, a state tab over the resources of a set and a
// resource tab (its state, command panel, attributes and journal), and the
// small writers those pages and the resources' command panels use.
//
// The page's choices (set path, journal view) are session values, taken
// only from a tokened POST. Posted values are applied only on the resource
// tab, to nodes inside the resource, for a tokened POST of a user who may
// command it there (the resource allows small-screen commands, the user's
// command groups share one of its groups, and the resource's command right).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tree/journal/jrnl_node.h"
#include "tree/users/rights_set.h"
#include "tree/values/variables.h"
#include "web/controls/grid.h"

class THTMLBuffer;
class TNodSet;

// A small-screen grid: a table of class "Grid" whose rows WriteRow writes,
// the rows 1, 2, ... of the row list up to an empty entry or the row limit
// (0 = none).
class THTMLGridPPC : public THTMLGridAbstract {
 public:
  THTMLGridPPC(THTMLBuffer* page, TNod* page_node, TGridActorContext* context, int32_t row_limit);
  void WriteHeader() override;
  void WriteRows(int flag) override;
  void WriteFooter() override;
  virtual void WriteRow(void* row) { (void)row; }

  int32_t RowLimit = 0;
};

// The resources of a set that are in service and share a group with the
// user's viewing groups, in member order.
class THTMLGridPPCEtat : public THTMLGridPPC {
 public:
  THTMLGridPPCEtat(THTMLBuffer* page, TNod* page_node, TGridActorContext* context, TNodSet* set);
  void Prepare() override;
  void WriteRow(void* row) override;

 private:
  TNodSet* set_;
};

// Journal events (every type), newest origin first, within the user's
// journal groups AND the given set, from the start time on, of one
// resource when given, ongoing only when asked; the newest up to the limit.
class THTMLGridPPCJrnl : public THTMLGridPPC {
 public:
  THTMLGridPPCJrnl(THTMLBuffer* page, TNod* page_node, TNod* resource, TGridActorContext* context,
                   TNodJrnl* jrnl, uint32_t start, uint32_t end, int32_t row_limit,
                   bool ongoing_only, const TAttribSet& groups);
  void Prepare() override;
  void WriteRows(int flag) override;
  // The events that matched, before the limit.
  int32_t Matched() const { return int32_t(ids_.size()); }

 private:
  void WriteEvent(int32_t id);

  TNodJrnl* jrnl_;
  uint32_t start_;
  uint32_t end_;
  bool ongoing_;
  TAttribSet groups_;
  TNod* resource_;
  std::vector<int32_t> ids_;
};

class TNodPPC : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodPPC)

 public:
  static void Describe(TNodDescriptor& d);
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodPPC() = default;
};

// Journal views of the small-screen journal tab (0..5).
inline constexpr int32_t kPPCJrnlViews = 6;
// The most events a view lists (view 0: 10).
int32_t PPCViewLimit(int32_t kind);
// Seconds back from now of a view; 0: no start time.
int32_t PPCViewSpan(int32_t kind);

// A text longer than the limit (lowered by the suffix's length plus 3 when
// a suffix is given) becomes a link of class "alert" whose click shows the
// whole text, written as its first limit-3 characters and "..."; a shorter
// one is written as it is (escaped).
void HtmlCutTextAlert(std::string_view text, std::string_view suffix, int32_t limit,
                      THTMLBuffer& out);

// Rows of resources' command panels: a forced-mode choice (Small node,
// 0 automatic, 1 forced with off_text, 2 forced with on_text), an
// automatic/manual choice with the value editor, a labelled value editor,
// and the editor itself (by the node's value type; an editor only on an
// editable page for a settable node).
void HtmlForcedModeRow(THTMLBuffer& page, TNod* mode, std::string_view on_text,
                       std::string_view off_text, uint32_t label_id);
void HtmlAutoManualRow(THTMLBuffer& page, TNod* mode, TNod* value, uint32_t label_id);
void HtmlNodValueRowById(THTMLBuffer& page, TNod* node, uint32_t label_id, bool editable,
                         int32_t width);
void HtmlNodValueRow(THTMLBuffer& page, TNod* node, std::string_view label, bool editable,
                     int32_t width);
void HtmlNodValueEditor(THTMLBuffer& page, TNod* node, bool editable, int32_t width);
// A new full-width row inside a small-screen grid.
void HtmlGridLastCell(THTMLBuffer& page);

// One tab of the small-screen tab bar.
void HtmlPpcTab(std::string_view caption, const TNod* page_node, const TNod* item, int32_t arg,
                THTMLBuffer& page);

// Makes TNodPPC the class of the GUI node's "PPC" child.
void RegisterSmallScreenPages();
