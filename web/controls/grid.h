// THTMLGrid: the list control of node pages. An HTML table of rows built
// from a list of row objects, with declared columns, paging fitted to the
// browser window, sorting by a column, a search box and a cascading filter on
// one column.
//
// A grid class declares its columns in its constructor (AddColumn), fills the
// row list (Fill, with AddRow / AddRows) and writes one row (WriteRow,
// usually opened by WriteRowStart); grids with sortable columns also compare
// rows (CompareRows), and grids that filter give a row's text (GetCellText).
//
// Calling order on a page (the grid is a local object of the page code):
//   construct -> [EnableSearch] -> [ApplyPrefs] -> Prepare -> [RowCount]
//   -> Render -> destroy.
// EnableSearch reads the posted body, so it runs before the page empties
// the buffer. A grid left alive is freed with the page's controls when the
// page ends: a page that ends itself (EndPage) makes its grids with new; a
// grid on the stack must be gone before the page ends.
//
// State between requests. In the user's session: the current page
// (PageKey), the fitted page size ("GC_" + ControlId) and the search text
// (SearchKey). In the query of the links the grid writes: the sort order
// ("FieldOrder": the field id, negative for descending), a page chosen by a
// pager link (PageKey, moved into the session and removed from the query) and
// the filter value (FilterKey, removed from the query by the filter bar so
// links written after the grid do not carry it). The keys follow the node's
// identity and the grid's place among the page's controls, so the same grid
// on the same node finds its state again.
//
// Rows are referenced, never owned: the row objects belong to the tree or to
// the grid class. Main thread only, within one request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kernel/lib/ptr_list.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"

class TNod;
class TNodPropGridPref;

// A declared column.
struct TGridColumn {
  int32_t Width = 0;     // size rule: below 2 percent of the absolute value, else pixels, 0 none
  uint8_t Align = 0;     // 0 none, 1 left, 2 center, 3 right, 4 justify
  std::string Caption;   // 31 characters
  bool Sortable = false;
  bool Filterable = false;
  int32_t FieldId = 0;   // the grid class's number of the column's field, always positive
};

// What a grid shown by a synoptic actor needs of that actor; the actor layer
// implements it and passes it as the grid's context.
class TGridActorContext {
 public:
  virtual ~TGridActorContext() = default;
  // 0 view, 1 layout, 2 design.
  virtual uint8_t Mode() const = 0;
  // The actor's effective style.
  virtual const TWebStyleRec& Style() const = 0;
  // Node id of the actor's parent node.
  virtual int32_t ParentNodeId() const = 0;
  // URL that reports a click on the actor's element of the kind, with the
  // request's query as it stands now.
  virtual std::string ItemURL(int kind) const = 0;
  // Id of the actor's element of the kind.
  virtual std::string ElementId(int kind) const = 0;
  // Opens a link to ItemURL(kind) on the grid's page; the caller closes it
  // with EndLink.
  virtual void HtmlItemLink(THTMLBuffer& page, int kind) const;
  // What the actor lets its grid offer: the action flag (the actor takes
  // clicks) and the edit flag (its clicks may change what it shows). A
  // context that does not tell offers nothing.
  virtual bool ActionFlag() const { return false; }
  virtual bool EditFlag() const { return false; }
  // Set: no header scripts (and no sorting links) are written.
  virtual bool ScriptsSuppressed() const { return false; }
  // URL of the actor's synoptic page with the argument and the query;
  // empty when unknown.
  virtual std::string PageURL(int32_t arg, std::string_view query) const {
    (void)arg, (void)query;
    return {};
  }
};

// Whether a node is a synoptic actor (its grids are framed). The actor layer
// installs the test at start; until then no node is one.
void SetGridWebActorTest(bool (*test)(const TNod* node));
bool GridNodeIsWebActor(const TNod* node);

// The list skeleton: a row list and the render order header, rows, footer.
class THTMLGridAbstract : public THTMLControl {
 public:
  THTMLGridAbstract(THTMLBuffer* page, TNod* node, TGridActorContext* context);
  ~THTMLGridAbstract() override;

  // SetCompact, then WriteHeader, WriteRows(0), WriteFooter.
  void Render() override;
  virtual void WriteHeader() {}
  virtual void WriteRows(int flag) { (void)flag; }
  virtual void WriteFooter() {}
  // Makes Rows (a list class of a grid's own is rare).
  virtual void CreateRowList();
  // Entries of Rows, holes included; 0 without list.
  virtual int32_t RowCount() const;
  virtual void Prepare() {}

  // Appends a row; nil is ignored.
  void AddRow(void* row);
  // Appends every entry of another list; nil is ignored.
  void AddRows(const TPtrList* list);
  // Makes the list when missing and reserves room; nothing for a negative
  // capacity.
  void NeedRowList(int32_t capacity);

  TObjList* Rows() const { return rows_.get(); }
  TGridActorContext* ActorContext() const { return static_cast<TGridActorContext*>(Context()); }

 protected:
  std::unique_ptr<TObjList> rows_;
};

class THTMLGrid : public THTMLGridAbstract {
 public:
  static constexpr int kMaxColumns = 30;

  // page_size <= 0 asks for the window fit (a negative size takes that many
  // rows off it); default_order: field id, negative for descending, used
  // when the query holds no "FieldOrder"; filter_field 0: no filter.
  THTMLGrid(THTMLBuffer* page, TNod* node, TGridActorContext* context, int32_t page_size,
            bool no_sort, int32_t default_order, int32_t filter_field);
  ~THTMLGrid() override;

  // ---- columns ----
  // Ignored once 30 are declared; the caption is cut to 31 characters.
  void AddColumn(int32_t width, uint8_t align, std::string_view caption, bool sortable,
                 bool filterable, int32_t field_id);
  // Column n (1-based); false and a cleared record outside 1..ColCount.
  bool GetColumn(int n, TGridColumn& column) const;
  const TGridColumn* Column(int n) const;
  // Number of the first column of the field when it is sortable
  // (filterable); 0 otherwise.
  int SortableColumnOf(int32_t field_id) const;
  int FilterableColumnOf(int32_t field_id) const;
  // SortDesc := value < 0, SortField := its absolute value.
  void SetSortOrder(int32_t value);
  // Shows the search row and takes a posted search text into the session.
  void EnableSearch();
  // The user's text flags and columns (AddPrefColumn per chosen column).
  void ApplyPrefs(const TNodPropGridPref* pref);
  // The session's search text (empty without one).
  std::string SearchText() const;

  // ---- rendering ----
  void Render() override;
  void RenderOutset();
  void RenderWithDropRow(const TNod* target, int32_t arg, std::string_view param_name);
  // The drop row posts the dropped text (appended to url) with the
  // session's token, for a drop that changes the tree.
  void RenderWithDropPostRow(std::string_view url);
  void WriteHeader() override;
  void WriteRows(int flag) override;
  void WriteFooter() override;
  void WriteFilterBar();
  void WriteRowStart();
  // A drop-down that loads the page with key = the chosen option's value;
  // the caller writes the options and "</select>".
  void WriteNavSelect(std::string_view key, int32_t width, bool enabled);

  // ---- what grid classes supply ----
  // Fill, ApplyFilter, SortRows.
  void Prepare() override;
  // Compare code of two rows on a field: 0 equal, 1 a after b, 2 a before b.
  virtual int CompareRows(void* a, void* b, int32_t field_id);
  // GetCellText of both, in the locale's order without case.
  virtual int CompareRowText(void* a, void* b, int32_t field_id);
  // Puts the rows into the list, applying the session's search text when
  // the grid offers search.
  virtual void Fill() {}
  virtual void ApplyFilter();
  virtual void SortRows();
  // Cells written at the start of the pager row.
  virtual void WritePagerExtra() {}
  virtual void WriteHeaderCell(int n);
  // One complete "<tr>" for the row; pos is its 1-based list position.
  virtual void WriteRow(void* row, int32_t pos, int flag) { (void)row, (void)pos, (void)flag; }
  virtual void WriteRawRow(void* row) { (void)row; }
  // Rows after the filter bar (button bars, upload forms).
  virtual void WriteFooterRow() {}
  virtual void WriteRowStartColor(int32_t colour);
  // The text of a row's field (filtering, sorting by text).
  virtual std::string GetCellText(void* row, int32_t field_id);
  // Declares the column a preference column number stands for.
  virtual void AddPrefColumn(int n) { (void)n; }
  // The rows as text: a caption line and one line per row, CR-ended.
  virtual void ExportText(TBuffer& buffer) { (void)buffer; }

  // ---- fields ----
  TWebStyleRec Style;
  bool FixedLayout = false;
  bool ShowHeader = true;
  bool ShowPager = true;
  bool ShowFilter = true;
  bool ShowSearch = false;
  std::string SearchKey;   // 31
  std::string SearchCols;  // 255
  int32_t PageSize = 0;
  uint32_t LeadRowText = 0;
  uint16_t RowHeight = 26;
  uint16_t TableBorder = 1;
  std::unique_ptr<TObjList> FilterList;
  bool RawRows = false;
  TGridColumn Columns[kMaxColumns];
  uint8_t ColCount = 0;
  int32_t CurPage = 0;
  std::string PageKey;    // 31
  std::string FilterKey;  // 31
  int32_t SortField = 0;
  bool SortDesc = false;
  bool NoSort = false;
  int32_t FilterField = 0;
  char FilterSep = '.';
  std::string FilterValue;  // 255
  bool FilterEmpty = false;
  bool FullHeight = true;
  bool SmallText = false;
  bool BoldText = false;

  // Session-variable name of the fitted page size.
  std::string FitKey() const;

 private:
  void RenderVariant(bool outset, bool drop_row, const TNod* drop_target, int32_t drop_arg,
                     std::string_view drop_param);
  void WriteRowOpen(bool with_colour, int32_t colour);
  void WritePagerButton(uint32_t picture, int32_t page_no, bool enabled, bool navigate);
  // The URL of the grid's links with the query as it stands.
  std::string LinkURL() const;
  bool InViewMode() const;
  // GetCellText, read once per row for the filter field while the rows of
  // one render are kept.
  const std::string& CellText(void* row, int32_t field_id);

  std::unordered_map<void*, std::string> filter_texts_;
  std::string scratch_text_;
  std::string drop_post_url_;  // set while RenderWithDropPostRow runs
};
