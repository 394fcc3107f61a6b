/*
 * Draws a list of row pointers as an HTML table with a search box, sortable headings, a pager and
 * filter drop-downs. The constructor takes page, filter and sort order from the request; Prepare
 * then fills, filters and sorts the rows, and a render call writes header, rows, pager and filter
 * bar in that order. The header settles the page size and the rows correct the current page, so
 * neither may move behind the pager. Search text, page number and fitted size are kept in session
 * variables, while filter and order travel in the links. Columns must exist before filtering and
 * sorting, which are skipped without a matching one.
 */
#include "web/controls/grid.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "web/controls/grid_pref.h"
#include "web/toolkit/html_text.h"

namespace {

// Built-in pictures.
constexpr uint32_t kPicSearchBox = 161850;
constexpr uint32_t kPicSearchCancel = 162197;
constexpr uint32_t kPicSearchEnable = 162309;
constexpr uint32_t kPicArrowDown = 11650;
constexpr uint32_t kPicArrowUp = 11574;
constexpr uint32_t kPicPageFirst = 11725;
constexpr uint32_t kPicPagePrev = 11868;
constexpr uint32_t kPicPageNext = 11970;
constexpr uint32_t kPicPageLast = 12078;
constexpr uint32_t kPicBlank = 5844;
constexpr int kKindGif = 2;

// Dictionary texts.
constexpr uint32_t kTextSearchColumns = 90930;

// Skin entries: the header picture and the lead row's colour.
constexpr int kSkinHeaderPicture = 26;
constexpr int kSkinLeadRowColour = 27;

// The limit for filter and search texts taken from a request. A filter value of exactly this
// length is matched by its beginning alone, see ApplyFilter.
constexpr size_t kShort = 255;

// Element kind of the actor that carries the grid's navigation.
constexpr int kActorNavKind = 3;

constexpr char kPagerFont[] = "<Font style=\"color: #000000; font-size: 13px; font-weight:Bold;\">";

// Stays null until a test function is installed; until then no node counts as a web actor.
bool (*g_web_actor_test)(const TNod*) = nullptr;

bool SameAscii(std::string_view a, std::string_view b) { return StrSameText(a, b); }

// Part n (1-based) of a text split at sep; empty when there is none.
std::string PartOf(std::string_view text, int n, char sep) { return StrField(text, n, sep); }

}  // namespace

// ---- actor context --------------------------------------------------------------

void TGridActorContext::HtmlItemLink(THTMLBuffer& page, int kind) const {
  // The link is left open. The caller writes its content and closes it with EndLink, as
  // WritePagerButton does.
  page.BeginLink(ItemURL(kind), {}, {}, false, {});
}

void SetGridWebActorTest(bool (*test)(const TNod* node)) { g_web_actor_test = test; }

bool GridNodeIsWebActor(const TNod* node) {
  return node && g_web_actor_test && g_web_actor_test(node);
}

// ---- THTMLGridAbstract ------------------------------------------------------------

THTMLGridAbstract::THTMLGridAbstract(THTMLBuffer* page, TNod* node, TGridActorContext* context)
    : THTMLControl(page, node, context) {}

THTMLGridAbstract::~THTMLGridAbstract() = default;

void THTMLGridAbstract::Render() {
  if (THTMLBuffer* page = Buffer()) page->SetCompact();
  WriteHeader();
  WriteRows(0);
  WriteFooter();
}

void THTMLGridAbstract::CreateRowList() { rows_ = std::make_unique<TObjList>(); }

int32_t THTMLGridAbstract::RowCount() const { return rows_ ? rows_->Count() : 0; }

// A null row is ignored and does not create the list. The list is otherwise made on first use, so
// RowCount answers 0 before that.
void THTMLGridAbstract::AddRow(void* row) {
  if (!row) return;
  NeedRowList(0);
  rows_->Add(row);
}

// Room for the present and the new rows is reserved at once. Null items are taken over as they
// are; ApplyFilter and WriteRows test for them.
void THTMLGridAbstract::AddRows(const TPtrList* list) {
  if (!list) return;
  NeedRowList(RowCount() + list->Count());
  for (int32_t i = 1; i <= list->Count(); ++i) rows_->Add(list->Item(i));
}

// A capacity of 0 only makes sure that the list exists, and a negative one does nothing. The list
// is tested again after CreateRowList, so a creation that yields none is tolerated.
void THTMLGridAbstract::NeedRowList(int32_t capacity) {
  if (capacity < 0) return;
  if (!rows_) CreateRowList();
  if (rows_ && capacity > 0) rows_->Reserve(capacity);
}

// ---- THTMLGrid: creation and columns ---------------------------------------------

THTMLGrid::THTMLGrid(THTMLBuffer* page, TNod* node, TGridActorContext* context, int32_t page_size,
                     bool no_sort, int32_t default_order, int32_t filter_field)
    : THTMLGridAbstract(page, node, context) {
  // With an actor the grid takes over the actor's style, and the row font settings in WriteRowOpen
  // then have no effect.
  if (context) {
    Style = context->Style();
  } else {
    // Every field zero but the size and two palette colours.
    Style.TextColor = 0;
    Style.BackColor = int32_t(PaletteColor(24));
    Style.FrameColor = 0;
    Style.ShadowColor = int32_t(PaletteColor(16));
    Style.FontSize = 8;
  }
  const std::string& id = ControlId();
  if (context) {
    // The key depends on the parent node alone, so grids whose contexts report the same parent
    // share one search text.
    SearchKey = Cut("GS_" + IntToText(context->ParentNodeId()), 18);
  } else {
    // The node's 8 hex digits as in ControlId, then the number of controls.
    const int32_t controls = page && page->Controls ? page->Controls->Count() : 1;
    // The id needs at least two characters, since substr throws when its start lies beyond the
    // end. The control count keeps several grids of one node on the same page apart.
    SearchKey = Cut("GS_" + id.substr(2, 8) + "_" + IntToText(controls), 31);
  }
  PageSize = page_size;

  // The three letters of the prefix leave 15 characters of the control id within the limit of 18.
  // The prefixes GP, GF and GC keep page, filter and fitted size apart.
  PageKey = Cut("GP_" + id, 18);
  std::string value;
  // A page number in the link wins over the remembered one. It is removed from the query so that
  // links built later don't carry it along, and stored so that the next request without it returns
  // to the same page.
  if (page && page->GetQueryParam(PageKey, value)) {
    page->DeleteQueryParam(PageKey);
    // A negative page (a forged link) is the first page.
    CurPage = std::max(TextToIntLoose(value), int32_t(0));
    page->SetSessVarInt(PageKey, CurPage);
  } else if (page) {
    CurPage = std::max(page->GetSessVarInt(PageKey, 0), int32_t(0));
  }

  FilterKey = Cut("GF_" + id, 18);
  // The filter value is not stored in the session here: it holds only as long as links carry it.
  if (page) page->GetQueryParam(FilterKey, FilterValue, kShort);
  FilterField = filter_field;
  NoSort = no_sort;

  // The sign of the order is the direction: -5 sorts field 5 descending. Zero, meaning no order in
  // the request, falls back to the default order.
  SetSortOrder(page ? page->GetQueryParamInt("FieldOrder") : 0);
  if (SortField == 0) SetSortOrder(default_order);
}

THTMLGrid::~THTMLGrid() {
  // Both lists can point to the same rows, so the filter's list goes first, while the row list
  // still exists.
  FilterList.reset();
  rows_.reset();
}

std::string THTMLGrid::FitKey() const { return Cut("GC_" + ControlId(), 18); }

// Columns beyond kMaxColumns are silently ignored, so later calls never write outside the array.
void THTMLGrid::AddColumn(int32_t width, uint8_t align, std::string_view caption, bool sortable,
                          bool filterable, int32_t field_id) {
  if (ColCount >= kMaxColumns) return;
  TGridColumn& c = Columns[ColCount++];
  c.Width = width;
  c.Align = align;
  c.Caption = Cut(std::string(caption), 31);
  c.Sortable = sortable;
  c.Filterable = filterable;
  // The sign is dropped because a negative id means descending order in FieldOrder; a column
  // passed as -5 is found as field 5.
  c.FieldId = field_id < 0 ? -field_id : field_id;
}

// Column numbers start at 1. Any other number up to 0 or above the count gives null, so callers
// need no range check of their own.
const TGridColumn* THTMLGrid::Column(int n) const {
  return n >= 1 && n <= ColCount ? &Columns[n - 1] : nullptr;
}

bool THTMLGrid::GetColumn(int n, TGridColumn& column) const {
  const TGridColumn* c = Column(n);
  // The output is reset to an empty column when the number is out of range, so no values of an
  // earlier call remain in it.
  column = c ? *c : TGridColumn{};
  return c != nullptr;
}

// The first column with the field decides. If that one is not sortable the answer is 0, even when
// a later column shows the same field and is sortable.
int THTMLGrid::SortableColumnOf(int32_t field_id) const {
  for (int n = 1; n <= ColCount; ++n)
    if (Columns[n - 1].FieldId == field_id) return Columns[n - 1].Sortable ? n : 0;
  return 0;
}

int THTMLGrid::FilterableColumnOf(int32_t field_id) const {
  for (int n = 1; n <= ColCount; ++n)
    if (Columns[n - 1].FieldId == field_id) return Columns[n - 1].Filterable ? n : 0;
  return 0;
}

void THTMLGrid::SetSortOrder(int32_t value) {
  SortDesc = value < 0;
  // The smallest 32-bit number has no positive counterpart and negating it would overflow, so it
  // is mapped to the largest one. An ordinary -7 becomes field 7, descending.
  SortField = value < 0 ? (value == INT32_MIN ? INT32_MAX : -value) : value;
}

// Turns the search row on and takes over a posted search text. The text goes into the session,
// from where SearchText reads it, so a search survives later requests that post nothing.
void THTMLGrid::EnableSearch() {
  ShowSearch = true;
  THTMLBuffer* page = Buffer();
  if (!page || !page->PostValid || page->Count() == 0) return;
  std::string value;
  if (page->IsPosted(SearchKey, value, kShort)) {
    page->SetSessVar(SearchKey, value);
  } else {
    // The raw body, for a form whose pairs the reader did not deliver.
    const std::string key = SearchKey + "=";
    uint32_t at = 0, amp = 0;
    // The value is what stands between the key's equals sign and the next ampersand. For a key
    // followed by "=pump&" the length is 4 and "pump" is stored.
    if (page->FindStr(key, 0, true, at) && page->FindByte('&', at + uint32_t(key.size()), amp)) {
      const uint32_t start = at + uint32_t(key.size());
      const uint32_t length = amp - start;
      if (length >= 1 && length <= kShort) page->SetSessVar(SearchKey, page->View().substr(start, length));
    }
  }
  // Button 10 is the cancel picture of the search box. Its form posts the old text as well, so the
  // deletion has to come after the storing above, or the text would be back at once.
  if (page->IsPosted(THTMLBuffer::ButtonKey(10), value)) page->DeleteSessVar(SearchKey);
}

std::string THTMLGrid::SearchText() const {
  THTMLBuffer* page = Buffer();
  return page ? page->GetSessVarStr(SearchKey, {}) : std::string();
}

void THTMLGrid::ApplyPrefs(const TNodPropGridPref* pref) {
  if (!pref) return;
  SmallText = pref->SmallText();
  BoldText = pref->BoldText();
  // Slots count from 1 and an empty slot answers 0, which is skipped. The columns are therefore
  // added in the order of their places, without gaps.
  for (int place = 1; place <= pref->PrefSlots(); ++place) {
    const int n = pref->PrefColumn(place);
    if (n != 0) AddPrefColumn(n);
  }
}

// ---- preparing the rows --------------------------------------------------------------

void THTMLGrid::Prepare() {
  // The filter works on the rows Fill has added, and sorting comes last so that only the rows that
  // were kept are compared.
  Fill();
  ApplyFilter();
  SortRows();
}

// The base treats all rows as equal. A derived grid with sortable columns supplies its own order,
// for which CompareRowText can serve.
int THTMLGrid::CompareRows(void* a, void* b, int32_t field_id) {
  (void)a, (void)b, (void)field_id;
  return kCompareEqual;
}

int THTMLGrid::CompareRowText(void* a, void* b, int32_t field_id) {
  // CellText may answer in one scratch text: the first is copied first.
  const std::string first = CellText(a, field_id);
  return CompareTextLocale(first, CellText(b, field_id));
}

// For the filter field the text comes from the cache filled by ApplyFilter. Otherwise the
// reference points to a scratch member that the next such call overwrites, so a caller must copy
// it before asking again.
const std::string& THTMLGrid::CellText(void* row, int32_t field_id) {
  if (field_id == FilterField) {
    auto it = filter_texts_.find(row);
    if (it != filter_texts_.end()) return it->second;
  }
  scratch_text_ = GetCellText(row, field_id);
  return scratch_text_;
}

std::string THTMLGrid::GetCellText(void* row, int32_t field_id) {
  (void)row, (void)field_id;
  return {};
}

void THTMLGrid::ApplyFilter() {
  FilterEmpty = false;
  // Without a filterable column for the field the rows stay as they are, and with no FilterList
  // made the filter bar is not written either.
  if (!ShowFilter || FilterField == 0 || !rows_ || FilterableColumnOf(FilterField) == 0) return;
  // This list keeps all rows, including those rejected below, so that the filter bar can go on
  // offering the values that are not selected.
  if (!FilterList) FilterList = std::make_unique<TObjList>();
  FilterList->Clear();
  FilterList->Reserve(rows_->Count());
  // Each row's filter text is read once for the sort, the test and the bar.
  filter_texts_.clear();
  filter_texts_.reserve(size_t(rows_->Count()));
  for (int32_t i = 1; i <= rows_->Count(); ++i) {
    void* row = rows_->Item(i);
    FilterList->Add(row);
    if (row) filter_texts_.emplace(row, GetCellText(row, FilterField));
  }
  const int32_t field = FilterField;
  // Sorting by text puts rows with the same leading parts next to each other. WriteFilterBar
  // depends on this to list each part once and to narrow its range.
  FilterList->Sort(0, FilterList->Count(), false, 0,
                   [this, field](void* a, void* b, intptr_t) { return CompareRowText(a, b, field); });

  const std::string& v = FilterValue;
  const size_t length = v.size();
  std::unordered_set<void*> rejected;
  for (int32_t i = 1; i <= FilterList->Count(); ++i) {
    void* row = FilterList->Item(i);
    if (!row || length == 0) continue;
    const std::string& t = CellText(row, FilterField);
    // The value must match a whole leading part. With "/" as separator, "A/B" keeps "A/B" and
    // "A/B/C" but rejects "A/BC", where the next character is no separator.
    const bool keep = t.size() >= length && SameAscii(std::string_view(t).substr(0, length), v) &&
                      (t.size() == length || length == kShort || t[length] == FilterSep);
    if (!keep) rejected.insert(row);
  }
  // Rows are taken out of the list only after the whole test, in one pass, instead of being
  // removed one by one. Null entries are left out as well.
  if (!rejected.empty()) {
    // One pass over the rows keeps their order: the list packed at once.
    std::vector<void*> kept;
    kept.reserve(size_t(rows_->Count()));
    for (int32_t i = 1; i <= rows_->Count(); ++i) {
      void* row = rows_->Item(i);
      if (row && !rejected.count(row)) kept.push_back(row);
    }
    rows_->Clear();
    rows_->Reserve(int32_t(kept.size()));
    for (void* row : kept) rows_->Add(row);
  }
  rows_->Pack();
  // WriteFilterBar needs this to stop after the first drop-down and to show the value that matched
  // nothing.
  FilterEmpty = rows_->Count() == 0;
}

void THTMLGrid::SortRows() {
  // If the sort field has no sortable column, the rows keep the order in which Fill added them.
  if (!rows_ || SortableColumnOf(SortField) == 0) return;
  const int32_t field = SortField;
  // The comparison itself is ascending; the direction is passed to Sort, so CompareRows need not
  // look at SortDesc.
  rows_->Sort(0, rows_->Count(), SortDesc, 0,
              [this, field](void* a, void* b, intptr_t) { return CompareRows(a, b, field); });
}

// ---- rendering ------------------------------------------------------------------------

bool THTMLGrid::InViewMode() const {
  const TGridActorContext* ctx = ActorContext();
  // A grid without an actor counts as viewed. In the other modes of an actor the headings carry no
  // sort links and the pager is disabled, so clicks don't leave the layout being edited.
  return !ctx || ctx->Mode() == 0;
}

std::string THTMLGrid::LinkURL() const {
  const THTMLBuffer* page = Buffer();
  // An actor supplies its own URL. Otherwise the link is built from the page's current query text,
  // which is why callers change that text first and restore it afterwards.
  if (const TGridActorContext* ctx = ActorContext()) return ctx->ItemURL(kActorNavKind);
  return page ? page->NodURL(Node(), page->Arg, page->QueryText) : std::string();
}

void THTMLGrid::Render() { RenderVariant(false, false, nullptr, 0, {}); }

void THTMLGrid::RenderOutset() { RenderVariant(true, false, nullptr, 0, {}); }

void THTMLGrid::RenderWithDropRow(const TNod* target, int32_t arg, std::string_view param_name) {
  RenderVariant(false, true, target, arg, param_name);
}

void THTMLGrid::RenderWithDropPostRow(std::string_view url) {
  // The URL is handed over through a member that lives only for this call: RenderVariant writes
  // the post row when it is not empty. Clearing it keeps a later render from repeating that row.
  drop_post_url_.assign(url);
  RenderVariant(false, true, nullptr, 0, {});
  drop_post_url_.clear();
}

void THTMLGrid::RenderVariant(bool outset, bool drop_row, const TNod* drop_target,
                              int32_t drop_arg, std::string_view drop_param) {
  THTMLBuffer* page = Buffer();
  if (!page) return;
  // This one flag selects both the opening and the closing of the table. A table opened through
  // the page's own methods has to be closed by EndTable, the other one by plain markup.
  const bool framed = page->SmallScreen || ActorContext() || GridNodeIsWebActor(Node());
  if (framed) {
    // A colour of -1 means none: without a shadow colour the outer border is 0 wide, and without a
    // frame colour the border attributes are left out.
    const std::string css =
        Style.ShadowColor == -1
            ? std::string("border-width:0px;")
            : "border-width:1px;border-style:solid;border-color:" + ColorToText(Style.ShadowColor) + ";";
    const std::string border =
        Style.FrameColor == -1 ? std::string()
                               : " border=\"1\" bordercolor=\"" + ColorToText(Style.FrameColor) + "\"";
    page->WriteMarkup(std::string(outset || drop_row ? "<table" : "<table class=\"grid\"") +
                      " width=\"100%\"" + border + " style=\"border-collapse:collapse;" +
                      (FixedLayout ? "table-layout: fixed;" : "") + css + "\">");
  } else {
    const std::string_view extra =
        outset ? "border:outset;border-left-color:white;border-top-color:white;"
                 "border-right-color:#EEEEEE;border-bottom-color:#EEEEEE;"
               : "";
    if (FullHeight)
      page->BeginFullHeightTable(24, TableBorder, false, extra);
    else
      page->BeginTable(24, TableBorder, -100, extra);
  }
  WriteHeader();
  if (drop_row && !drop_post_url_.empty())
    HtmlDropPostRow(*page, drop_post_url_, 8);
  else if (drop_row)
    HtmlDropTargetRow(*page, drop_target, drop_arg, drop_param);
  // Derived rows get 1 for the outset variant and 0 otherwise. This must run before WriteFooter,
  // since it corrects a current page that lies beyond the last one.
  WriteRows(outset ? 1 : 0);
  WriteFooter();
  WriteFilterBar();
  WriteFooterRow();
  if (framed)
    page->WriteMarkup("</table>");
  else
    page->EndTable();
}

void THTMLGrid::WriteHeader() {
  THTMLBuffer* page = Buffer();
  if (!page) return;
  // Page size fitted to the window the browser reported.
  if (PageSize <= 0 && page->WindowHeight != 0 && RowHeight != 0 && !ActorContext()) {
    // With a window height of 700, header and pager shown, 700 - 75 leaves 625; at a row height of
    // 25 that makes 25 rows, or 24 with the search row. The bounds keep extreme reported heights
    // from giving useless page sizes.
    const int32_t room = std::clamp(int32_t(page->WindowHeight) -
                                        (25 + 22 * int32_t(ShowHeader) + 28 * int32_t(ShowPager)),
                                    int32_t(50), int32_t(5000));
    // The fitted count is added to the size given by the caller, so a negative size reserves rows:
    // -3 turns 25 into 22.
    PageSize += room / RowHeight;
    if (ShowSearch && PageSize > 1) --PageSize;
    // The fitted size is remembered so that a request that doesn't report a window height can
    // still use it below.
    page->SetSessVarInt(FitKey(), PageSize);
  }
  // Also reached when the reserve used up all fitted rows. With nothing remembered, a page has 20
  // rows.
  if (PageSize < 1) PageSize = page->GetSessVarInt(FitKey(), 20);
  // The return stands after the page size is settled, because rows and pager need that size even
  // when no heading is written.
  if (ColCount == 0 || !Node()) return;

  std::string out = "<colgroup>";
  for (int n = 1; n <= ColCount; ++n)
    out += "<col" + HtmlWidthAttrText(Columns[n - 1].Width) + HtmlAlignAttrText(Columns[n - 1].Align) + ">";
  page->WriteMarkup(out + "</colgroup>");

  const std::string skin_picture = HtmlAttrEscapeRaw(SkinPictureURL(*page, kSkinHeaderPicture));
  if (ShowSearch) {
    const std::string search = SearchText();
    page->WriteMarkup("<tr ");
    page->WriteStyleAttr(Style, false);
    page->WriteMarkup(">");
    page->WriteMarkup("<TD colspan=\"" + IntToText(ColCount) +
                      "\" style=\"height:25px;line-height:25px;text-align:right;" +
                      (Style.Design == 0 ? "background:url('" + skin_picture + "')"
                                         : std::string()) +
                      "\">");
    page->WriteMarkup(
        "<div style=\"width:160px;height:21px;margin:2px;padding:0;background:url('" +
        HtmlAttrEscapeRaw(LibFileURL(kPicSearchBox)) +
        "') no-repeat;position:relative;float:right;\">");
    HtmlInputOpen(*page, 0);
    HtmlStyleAttr(
        *page, InputStyleFor(*page, 0) +
                   "position:absolute;left:24px;top:1px;width:100px;height:19px;line-height:19px;"
                   "outline:none;"
                   "margin:0;padding:0;font-size:12px;color:#000000;background-color:transparent;"
                   "border:0px;");
    HtmlNameAttr(*page, SearchKey);
    HtmlValueAttr(*page, search);
    page->WriteMarkup(
        " onkeypress=\"if(event.which == 13){ event.preventDefault(); this.getForm().submit(); }\">");
    auto image_button = [page](int n, uint32_t picture, uint32_t title_id, std::string_view css) {
      page->WriteMarkup("\r<input type=\"image\"");
      HtmlAttr(*page, "src", LibFileURLOfKind(picture, kKindGif));
      HtmlNameAttr(*page, THTMLBuffer::ButtonKey(n));
      HtmlAttr(*page, "title", GetLangText(title_id));
      HtmlStyleAttr(*page, css);
      page->WriteMarkup(">");
    };
    // Cancel is offered only while a search text is active. Its number 10 is the one EnableSearch
    // tests.
    if (!search.empty())
      image_button(10, kPicSearchCancel, kTextCancel,
                   "position:absolute;left:125px;top:4px;width:13px;height:13px;");
    image_button(12, kPicSearchEnable, kTextEnable,
                 "position:absolute;left:141px;top:4px;width:13px;height:13px;");
    page->WriteMarkup("</div>");
    page->WriteText(std::string(GetLangText(kTextSearchColumns)) + ": " + SearchCols);
    page->WriteMarkup("</td></tr>");
  }

  if (ShowHeader) {
    TWebStyleRec head = Style;
    // The heading is a third larger than the rows, in whole numbers: 12 becomes 16 and 8 becomes
    // 10. Zero stays zero.
    if (head.FontSize != 0) head.FontSize = int16_t(head.FontSize * 4 / 3);
    head.FontStyle = 1;
    head.BackColor = head.ShadowColor;
    page->WriteMarkup("<tr style=\"padding:0 2px;" + page->StyleToCSS(head, false) + "\">");
    // Heading cells may change the query while they build their links. It is put back after the
    // row, so the pager's links start from the original query.
    const std::string saved_query = page->QueryText;
    for (int n = 1; n <= ColCount; ++n) {
      const uint8_t align = Columns[n - 1].Align;
      page->WriteMarkup("<TD style=\"" +
                        (Style.Design == 0 ? "background-image:url(" + skin_picture + ");"
                                           : std::string()) +
                        (align != 0 ? CssTextAlignText(align) : std::string()) + "\">");
      WriteHeaderCell(n);
      page->WriteMarkup("</td>");
    }
    page->QueryText = saved_query;
    page->WriteMarkup("</tr>");
  }
}

void THTMLGrid::WriteHeaderCell(int n) {
  THTMLBuffer* page = Buffer();
  const TGridColumn* c = Column(n);
  if (!page || !c) return;
  // A heading that may not be sorted, or is not in view mode, is written as plain text; one with
  // an empty caption leaves its cell empty.
  if (!NoSort && c->Sortable && InViewMode()) {
    // Every link asks for the opposite of the current direction.
    const int32_t order = SortDesc ? c->FieldId : -c->FieldId;
    uint32_t arrow = 0;
    if (SortField == c->FieldId) arrow = SortDesc ? kPicArrowDown : kPicArrowUp;
    const std::string saved_query = page->QueryText;
    // The order is put into the query just for LinkURL and taken out again, so that the next
    // heading does not inherit it.
    page->SetQueryParamInt("FieldOrder", order);
    page->WriteLink(LinkURL(), c->Caption, {}, arrow, 0, false, 3);
    page->QueryText = saved_query;
  } else if (!c->Caption.empty()) {
    page->WriteText(c->Caption);
  }
}

void THTMLGrid::WriteRows(int flag) {
  THTMLBuffer* page = Buffer();
  if (!page) return;
  if (rows_) {
    const bool lead = LeadRowText != 0;
    int32_t n = RowCount() + (lead ? 1 : 0);
    // The remembered page may no longer exist after filtering. With 45 rows of 20 a page, page 5
    // becomes 44 / 20 = 2, the last one. No rows and a size of 1 would give -1, which max turns
    // into 0.
    if (PageSize != 0 && (n - 1) / PageSize < CurPage) {
      CurPage = std::max((n - 1) / PageSize, int32_t(0));
      page->SetSessVarInt(PageKey, CurPage);
    }
    // The lead row belongs to the first page and takes up one of its places, which is why the
    // count starts at 1 below when there is one.
    if (lead && CurPage == 0) {
      std::string colour = FrameSkinValue(kSkinLeadRowColour);
      if (colour.empty()) colour = "#C0C0C0";
      page->WriteMarkup("<tr bgcolor=" + HtmlAttrEscapeRaw(colour) + page->StyleAttr + ">");
      HtmlDragNodCells(*page, 0, 1, Node(), LeadRowText);
      page->WriteMarkup("</tr>");
    }
    const bool paged = ShowPager && PageSize > 0;
    // Pages count from 0 and rows from 1: page 2 with 20 rows starts at row 41 and ends at 60. The
    // product is formed in 64 bits so that it can't overflow.
    const int64_t first = int64_t(CurPage) * PageSize + 1;
    int32_t i = lead ? 1 : 0;
    // The count is read once, so rows added to the list while it is being drawn are not written.
    const int32_t count = rows_->Count();
    for (int32_t j = 1; j <= count; ++j) {
      void* row = rows_->Item(j);
      if (!row) continue;
      ++i;
      // Raw rows are all written regardless of the page, and WriteFooter accordingly shows no page
      // buttons for them.
      if (RawRows) {
        WriteRawRow(row);
        continue;
      }
      // Without a pager only the first PageSize rows are shown, or all of them when the size is 0.
      // WriteRow gets the position in the list, which can differ from the running number that
      // decides the page.
      const bool on_page =
          paged ? (first <= i && i < first + PageSize) : (PageSize == 0 || i <= PageSize);
      if (on_page) WriteRow(row, j, flag);
    }
  }
  // An empty row that takes up the remaining height, so that the real rows are not stretched in a
  // table of full height. Small screens do without it.
  if (!page->SmallScreen) {
    HtmlTrOpen(*page, "height: 100%;");
    page->WriteMarkup("<TD colspan=\"" + IntToText(ColCount) + "\"></TD></tr>");
  }
}

void THTMLGrid::WritePagerButton(uint32_t picture, int32_t page_no, bool enabled, bool navigate) {
  THTMLBuffer* page = Buffer();
  page->WriteMarkup("<td>");
  // The target page must be in the query before the URL is built from it. It is deleted at the
  // end, so the next button starts clean; the constructor has already removed any value that came
  // with the request.
  page->SetQueryParamInt(PageKey, page_no);
  if (navigate && enabled) {
    if (const TGridActorContext* ctx = ActorContext()) {
      ctx->HtmlItemLink(*page, kActorNavKind);
      HtmlLibImage(*page, picture);
      page->EndLink();
    } else {
      page->WriteLink(page->NodURL(Node(), page->Arg, page->QueryText), {}, {}, picture, 0, false, 1);
    }
  } else {
    // A blank picture takes the place of a button that leads nowhere, so the cell is still filled
    // on the first and last page.
    HtmlLibImage(*page, kPicBlank);
  }
  page->WriteMarkup("</td>");
  page->DeleteQueryParam(PageKey);
}

void THTMLGrid::WriteFooter() {
  THTMLBuffer* page = Buffer();
  if (!page || !ShowPager || !Node()) return;
  const bool navigate = InViewMode();
  TWebStyleRec shade = Style;
  shade.BackColor = shade.ShadowColor;
  page->WriteMarkup("\r<tr WPrint=\"H\"><td align=\"center\" colspan=" + IntToText(ColCount) +
                    " height=\"5px\"");
  page->WriteStyleAttr(shade, false);
  if (Style.Design == 0)
    page->WriteMarkup(" background=\"" +
                      HtmlAttrEscapeRaw(SkinPictureURL(*page, kSkinHeaderPicture)) + "\"");
  page->WriteMarkup(">\r<table><tr>");
  WritePagerExtra();
  const int32_t n = RowCount() + (LeadRowText != 0 ? 1 : 0);
  if (!RawRows && n > 0) {
    // The last page counted from 0: 40 rows at 20 a page give 1, and 41 give 2. With 0 there is a
    // single page and no buttons are written.
    const int32_t last = PageSize < 1 ? 0 : (n - 1) / PageSize;
    if (last > 0) {
      WritePagerButton(kPicPageFirst, 0, CurPage > 0, navigate);
      WritePagerButton(kPicPagePrev, std::clamp(CurPage - 1, int32_t(0), last), CurPage > 0, navigate);
      page->WriteMarkup(std::string("<td>") + kPagerFont);
      page->WriteText(GetLangText(kTextPage));
      page->WriteMarkup("</Font></td><td>");
      const int32_t width = last < 10 ? 40 : last < 100 ? 50 : last < 1000 ? 55 : 60;
      WriteNavSelect(PageKey, width, navigate);
      // The option values count from 0 as CurPage does, while the captions count from 1: value 0
      // is shown as 1.
      for (int32_t p = 0; p <= last; ++p)
        page->WriteOption(IntToText(p), IntToText(p + 1), {}, p == CurPage);
      page->WriteMarkup("</select>");
      page->WriteMarkup(std::string("</td><td>") + kPagerFont + "/ " + IntToText(last + 1) +
                        "</Font></td>");
      WritePagerButton(kPicPageNext, std::clamp(CurPage + 1, int32_t(0), last), CurPage < last,
                       navigate);
      WritePagerButton(kPicPageLast, last, CurPage < last, navigate);
    }
  }
  page->WriteMarkup("</tr></table></td></tr>");
}

// Writes the opening tag of a drop-down that loads a new page when changed. The caller adds the
// options and the closing tag; each option's value is appended to the URL after the key.
void THTMLGrid::WriteNavSelect(std::string_view key, int32_t width, bool enabled) {
  THTMLBuffer* page = Buffer();
  if (!page) return;
  const TGridActorContext* ctx = ActorContext();
  page->WriteMarkup(enabled ? "<select" : "<select disabled");
  // SetStyle overwrites the page's current text style, which the surrounding output still needs;
  // it is restored at the end.
  const std::string saved_css = page->StyleCss, saved_attr = page->StyleAttr;
  page->SetStyle(9, 1, false, false, true);
  // One style attribute: the width joins the text style (a second style
  // attribute would be ignored by browsers).
  HtmlStyleAttr(*page, page->StyleCss + (width != 0 ? CssWidthText(width) : std::string()));
  if (ctx) HtmlNameAttr(*page, ctx->ElementId(kActorNavKind));
  HtmlSizeAttr(*page, 1);
  std::string saved_value;
  // The key is taken out while the URL is built, because the script appends it with the chosen
  // value and it would otherwise occur twice. Afterwards it is put back for the caller.
  const bool had_value = page->GetQueryParam(key, saved_value);
  page->DeleteQueryParam(key);
  std::string url;
  if (ctx) {
    url = ctx->ItemURL(kActorNavKind);
  } else {
    url = page->NodURL(Node(), page->Arg, page->QueryText);
    if (url.find('?') == std::string::npos) url += "?";
  }
  page->WriteMarkup(" onChange=\"self.location.href='" + JSEscapeUrl(url + std::string(key) + "=") +
                    "'+this.value;\"");
  if (had_value) page->SetQueryParam(key, saved_value);
  page->WriteMarkup(">");
  page->StyleCss = saved_css;
  page->StyleAttr = saved_attr;
}

void THTMLGrid::WriteFilterBar() {
  THTMLBuffer* page = Buffer();
  if (!page) return;
  // Done even when no bar follows, so that links written after the grid don't carry its filter.
  // The pager and the headings come earlier and still keep it.
  page->DeleteQueryParam(FilterKey);
  if (!ShowFilter || FilterField == 0 || !FilterList) return;
  page->WriteMarkup("<tr><TD align=left colspan=" + IntToText(ColCount) + ">");
  if (const int col = FilterableColumnOf(FilterField)) {
    page->WriteText(Columns[col - 1].Caption);
    page->WriteMarkup("&nbsp;&nbsp;&nbsp;&nbsp;");
  }
  // One level more than the chosen value has parts, so that the user can refine it: for "A/B" a
  // third list is tried. Without a value the loop ends after the first list.
  const int levels = FilterValue.empty() ? 0 : StrFieldCount(FilterValue, FilterSep) + 1;
  // The range of FilterList that matches the parts chosen so far. It shrinks with each level, and
  // works because the list is sorted by the filter text.
  int32_t first = 1, last = FilterList->Count();
  std::string prefix, back;
  // Filter texts keep their blanks in option values: the page loads
  // key=value with the value as the browser reads it from the option.
  auto option = [page](std::string_view value, std::string_view caption, bool selected) {
    page->WriteMarkup("<option value=\"" + HtmlAttrEscapeRaw(value) + "\"" +
                      (selected ? " selected" : "") + ">");
    page->WriteText(caption);
    page->WriteMarkup("</option>\r");
  };
  for (int j = 1;; ++j) {
    // Remembers where this drop-down starts, so that it can be cut off again if no option turns
    // up.
    const uint32_t mark = page->Count();
    WriteNavSelect(FilterKey, 0, true);
    // The "..." option carries the value without this level's part. For "A/B" it is empty in the
    // first list and "A" in the second, so choosing it goes back one level.
    option(back, "...", false);
    back = prefix;
    const std::string cur = PartOf(FilterValue, j, FilterSep);
    std::string previous;
    bool in_selected = false, written = false;
    // The end is fixed before the loop because last changes inside it. The options after the
    // selected one must still be listed, though only the selected block counts for the next level.
    const int32_t stop = last;
    for (int32_t r = first; r <= stop; ++r) {
      void* row = FilterList->Item(r);
      if (!row) continue;
      const std::string p = PartOf(CellText(row, FilterField), j, FilterSep);
      // Equal parts are adjacent, so comparing with the previous one is enough to offer each part
      // once. Rows without a part at this level give no option.
      if (p.empty() || SameAscii(p, previous)) continue;
      previous = p;
      if (in_selected) {
        // The first row with a different part ends the selected block, so the block reaches to the
        // row before it.
        last = r - 1;
        in_selected = false;
      }
      if (SameAscii(p, cur)) {
        in_selected = true;
        first = r;
      }
      option(prefix + p, p, in_selected);
      written = true;
    }
    if (!written) {
      // None of the rows goes deeper, so the drop-down begun above is removed from the answer
      // together with its "..." option.
      page->SetLength(mark, false);
      break;
    }
    page->WriteMarkup("</select>");
    back += cur;
    if (j >= levels) break;
    // For "A/B" the prefix is empty, then "A/", then "A/B/", so each option holds the full path
    // and not just its own part.
    prefix = back + FilterSep;
    if (FilterEmpty) break;
  }
  // Shows the value that matched nothing, as the lists stop after the first level in that case and
  // would not reveal it.
  if (FilterEmpty) page->WriteText(" (" + FilterValue + ")");
  page->WriteMarkup("</td></tr>");
}

void THTMLGrid::WriteRowStart() { WriteRowOpen(false, 0); }

void THTMLGrid::WriteRowStartColor(int32_t colour) { WriteRowOpen(true, colour); }

// Opens the row and leaves it open for the caller to write the cells and the end tag. Inside an
// actor the actor's style stands, so the colour argument and the small and bold settings count
// only outside one.
void THTMLGrid::WriteRowOpen(bool with_colour, int32_t colour) {
  THTMLBuffer* page = Buffer();
  if (!page) return;
  // Works on a copy, so the colour of one row does not carry over to the next.
  TWebStyleRec s = Style;
  if (!ActorContext()) {
    s.FontSize = SmallText ? 10 : 12;
    if (BoldText) s.FontStyle = 1;
    if (with_colour) s.BackColor = colour;
  }
  page->WriteMarkup("\r<tr border=\"1\"  style=\"padding:0 2px;" + page->StyleToCSS(s, false) + "\">");
}
