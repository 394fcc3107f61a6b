// The lists of the graph folder's page: every trace block of the resources
// (THTMLGridGraphFolder) and the graph preparations (THTMLGridGrphPrep).
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/zone.h"
#include "tree/system/process_node.h"
#include "trends/graphs/graph_folder.h"
#include "trends/graphs/graph_prep.h"
#include "trends/graphs/graph_texts.h"
#include "trends/traces/trace_blocks.h"
#include "web/controls/grid.h"
#include "web/gui/gui_menu.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr uint32_t kTextRessource = 8654;
constexpr uint32_t kTextSeeHistorical = 129724;
constexpr uint32_t kTextSeeInTable = 129815;
constexpr uint32_t kTextSeeOrigin = 90351;
constexpr uint32_t kTextEdit = 16802;
constexpr uint32_t kPicEdit = 15622;
// The rank that a negative id takes when the list is sorted by number.
constexpr int32_t kNegativeIdRank = 10000;

// Null when no resource is found above the block; the callers test for it.
TNod* OwnerRess(TNod* block) { return block->AncestorOfClass(TNodRess::StaticClass()); }

// The row order is coded as 0 for equal, 1 when the first is greater and 2 when it is smaller, not
// as a signed difference: (7, 3) gives 1 and (3, 7) gives 2.
int CompareInt(int32_t a, int32_t b) { return a == b ? 0 : (a > b ? 1 : 2); }

// Lists the trace blocks with the columns the preferences ask for. Each column keeps its kind as
// field id, and sorting and cell writing go by that id, so columns may be moved or left out
// freely. Rows are held as untyped pointers and cast back to TNodFnctTrace without a check, so
// Fill must add nothing else.
class THTMLGridGraphFolder : public THTMLGrid {
 public:
  explicit THTMLGridGraphFolder(THTMLBuffer* page, TNodGraphFolder* folder)
      : THTMLGrid(page, folder, nullptr, 0, false, kGFColRessource, 0), folder_(folder) {
    // Has to be known before the preferences are applied, because AddPrefColumn reads it to decide
    // on the link column.
    ress_link_ = page != nullptr && page->UserLevel >= 4;
  }

  void AddPrefColumn(int n) override {
    const TNodProcess* process = ProcessNode();
    switch (n) {
      case kGFColIconTrace:
      case kGFColIconValues: AddColumn(1, 2, {}, false, false, n); break;
      case kGFColIconRess:
        // Below level 4 the column is not created at all, so WriteRow never reaches its cell.
        if (ress_link_) AddColumn(1, 2, {}, false, false, n);
        break;
      case kGFColRessource: AddColumn(0, 1, Lang(kTextRessource), true, false, n); break;
      case kGFColLegend: AddColumn(0, 1, Lang(kTextLegend), false, false, n); break;
      case kGFColNumber:
        // The ids are shown only where the process has this option; without it the page has no id
        // fields to post either.
        if (process != nullptr && process->Option(kProcOptVumoNet))
          AddColumn(-1, 1, Lang(14837), true, false, n);
        break;
      case kGFColKind: AddColumn(-1, 1, Lang(9458), false, false, n); break;
      case kGFColCount:
      case kGFColLast:
      case kGFColEquipment:
      case kGFColZone:
        AddColumn(-1, 3, Lang(TNodPropGridPrefGraphCaption(n)), false, false, n);
        break;
      default: break;
    }
  }

  void Fill() override {
    TNodFolderRessource* ress = TNodFolderRessource::Instance();
    if (ress == nullptr) return;
    const std::string search = SearchText();
    // Walks the whole tree below the resource folder, so traces at any depth are listed.
    for (TNod* n = ress->NextInTreeOfClass(ress, TNodFnctTrace::StaticClass()); n != nullptr;
         n = n->NextInTreeOfClass(ress, TNodFnctTrace::StaticClass())) {
      TNod* owner = OwnerRess(n);
      // A trace stays in the list if the search text is in its own caption or in that of its
      // resource: "Boiler" also keeps a trace "Flow" whose resource is called "Boiler 1". A trace
      // without a resource is judged by its own caption alone.
      if (!search.empty() && !StrContainsText(search, n->GetCaption()) &&
          (owner == nullptr || !StrContainsText(search, owner->GetCaption())))
        continue;
      AddRow(n);
    }
  }

  int CompareRows(void* a, void* b, int32_t field_id) override {
    auto* x = static_cast<TNodFnctTrace*>(a);
    auto* y = static_cast<TNodFnctTrace*>(b);
    if (field_id == kGFColRessource) {
      TNod* ox = OwnerRess(x);
      TNod* oy = OwnerRess(y);
      // A trace without a resource is compared as if the caption were empty.
      const int c = CompareTextLocale(ox != nullptr ? ox->GetCaption() : std::string(),
                                      oy != nullptr ? oy->GetCaption() : std::string());
      return c == 0 ? 0 : (c > 0 ? 1 : 2);
    }
    if (field_id == kGFColNumber) {
      // Negative ids are moved behind the usual ones: -1 against 25 is compared as 10000 against
      // 25 and gives 1, so -1 comes later.
      const int32_t ix = x->Id() < 0 ? kNegativeIdRank : x->Id();
      const int32_t iy = y->Id() < 0 ? kNegativeIdRank : y->Id();
      return CompareInt(ix, iy);
    }
    return 2;
  }

  void WriteRow(void* row, int32_t pos, int flag) override {
    (void)pos, (void)flag;
    auto* block = static_cast<TNodFnctTrace*>(row);
    THTMLBuffer* page = Buffer();
    WriteRowStart();
    // Columns are counted from 1. Every field must write exactly one cell, even an empty one, or
    // the rest of the row would slide under the wrong headings.
    for (int c = 1; c <= ColCount; ++c) {
      const TGridColumn* column = Column(c);
      if (column != nullptr) WriteCell(*page, block, column->FieldId);
    }
    page->WriteMarkup("</tr>");
  }

 private:
  static uint32_t TNodPropGridPrefGraphCaption(int n) {
    // Only kinds 8 to 11 take their caption from here; the others are given theirs in
    // AddPrefColumn, hence the zeros. The range test relies on kGFColumnKinds, so the table must
    // grow together with the enum.
    static constexpr uint32_t kCaptions[] = {0, 0, 0, 0, 0, 0, 0, 0, 129653, 129542, 15117, 14954};
    return n >= 0 && n < kGFColumnKinds ? kCaptions[n] : 0;
  }

  void WriteViewCell(THTMLBuffer& page, TNodFnctTrace* block) {
    const bool html = GraphPageMode() == 4;
    // WriteGraphView reads "MoTRA" according to the same mode: a node id for the built-in graph, a
    // web path for the grapher. The two places have to change together.
    const std::string x = html ? IntToText(block->NodId()) : block->WebPath();
    const int32_t width = html ? 700 : 800;
    const std::string url = page.NodURL(folder_, kGraphFolderArgGraph, QueryPair("MoTRA", x));
    // The window has a fixed name, so a click on another trace reuses the open graph window, and
    // focus() brings it to the front.
    page.WriteToolScriptCell(kPicHistory, Lang(kTextSeeHistorical),
                             "window.open('" + JSEscapeUrl(url) + "','Graph','width=" +
                                 IntToText(width) +
                                 " ,height=600,resizable=yes,top=150,left=300').focus();",
                             {});
  }

  void WriteCell(THTMLBuffer& page, TNodFnctTrace* block, int32_t field) {
    TNod* owner = OwnerRess(block);
    auto* ress = NodCast<TNodRess>(owner);
    switch (field) {
      case kGFColIconTrace: WriteViewCell(page, block); return;
      case kGFColIconValues:
        // The table is the page of the trace's export property; a trace without that property gets
        // an empty cell.
        if (TNod* table = block->PropertyNode(TNodFnctTrace::kPropExport)) {
          page.WriteToolScriptCell(block->IconID(), Lang(kTextSeeInTable),
                                   "window.open('" + JSEscapeUrl(page.NodURL(table, 0, {})) +
                                       "','TGrid','width=420,height=670,resizable=yes,top=150,"
                                       "left=100').focus();",
                                   {});
        } else {
          HtmlTdEmptyStyled(page, {});
        }
        return;
      case kGFColIconRess:
        page.WriteMarkup("<td>");
        // The cell tags stand outside the test, so a trace without a resource still fills its
        // column.
        if (owner != nullptr)
          WriteChoiceLink(page, TNodFolderRessource::Instance(), owner, Lang(kTextSeeOrigin),
                          owner->IconID(), 0);
        page.WriteMarkup("</td>");
        return;
      case kGFColRessource:
        if (owner != nullptr)
          HtmlTextTd(page, owner->GetCaption());
        else
          HtmlTdEmptyStyled(page, {});
        return;
      case kGFColLegend:
        HtmlTextTd(page, block->GetCaption());
        return;
      case kGFColNumber:
        // From level 3 the id is an input field. Its name is padded to eight digits, as
        // ApplyTraceIds accepts only names of ten characters: node 1234 becomes "C_00001234". The
        // field alone grants nothing, because the right to change is tested again when the form is
        // posted.
        if (page.UserLevel >= 3) {
          page.WriteMarkup("<td><input type=\"text\" name=\"C_" +
                           IntToTextPadded(block->NodId(), 8) + "\" value=\"" +
                           IntToText(block->Id()) + "\" size=4" +
                           HtmlAttrEscapeRaw(page.StyleAttr) + "></td>");
        } else {
          HtmlTextTd(page, IntToText(block->Id()));
        }
        return;
      case kGFColKind:
        HtmlTextTd(page, GetLangText(block->LabelID()));
        return;
      case kGFColCount:
        HtmlTextTd(page, IntToText(block->SampleCount()));
        return;
      case kGFColLast:
        HtmlTextTd(page, FormatSecsOrEmpty(block->LastSampleTime(), 2));
        return;
      case kGFColEquipment:
        // Equipment and zone belong to the resource, not to the trace, so both cells stay empty
        // when there is none.
        HtmlTextTd(page, ress != nullptr
                             ? AttribMemberCaption(TNodAttribFolderEquipment::Instance(),
                                                   ress->Equipment())
                             : std::string());
        return;
      case kGFColZone:
        if (ress != nullptr && ress->Zone() != nullptr)
          HtmlTextTd(page, ress->Zone()->GetCaption());
        else
          HtmlTdEmptyStyled(page, {});
        return;
      default: return;
    }
  }

  TNodGraphFolder* folder_;
  bool ress_link_ = false;
};

// Lists the preparations in two forms: a plain one with icon and legend, and a managed one that
// adds moving, editing, the name, copying and deleting. The flag is fixed at construction, since
// columns, search and cells all depend on it.
class THTMLGridGrphPrep : public THTMLGrid {
 public:
  THTMLGridGrphPrep(THTMLBuffer* page, TNodGraphFolder* folder, bool managed)
      : THTMLGrid(page, folder, nullptr, 0, true, 0, 0), folder_(folder), managed_(managed) {
    RowHeight = 30;
    // The search box says which columns it reads: the legend, and the name
    // where the grid shows it.
    SearchCols = managed_ ? Lang(kTextLegend) + ", " + Lang(kTextLabel) : Lang(kTextLegend);
    // The columns must match the cells of WriteRow in number and order. Managed: move, graph,
    // edit, legend, name, copy, delete; plain: graph and legend.
    if (managed_) {
      AddColumn(-3, 0, {}, false, false, 1);
      AddColumn(-2, 0, {}, false, false, 2);
      AddColumn(-3, 0, {}, false, false, 3);
      AddColumn(0, 1, Lang(kTextLegend), false, false, 4);
      AddColumn(-10, 1, Lang(kTextLabel), false, false, 5);
      AddColumn(-3, 0, {}, false, false, 6);
      AddColumn(-3, 0, {}, false, false, 7);
    } else {
      AddColumn(1, 0, {}, false, false, 1);
      AddColumn(0, 1, Lang(kTextLegend), false, false, 2);
    }
  }

  void Fill() override {
    const std::string search = SearchText();
    // Goes through the direct children in sibling order, which is the order the move links change.
    for (TNod* c = folder_->FirstChild(); c != nullptr; c = c->NextSibling()) {
      if (!c->IsA(TNodGrphPrep::StaticClass())) continue;
      // The name counts only in the managed list, where it is visible; otherwise a row could match
      // for a reason the user cannot see.
      if (!search.empty() && !StrContainsText(search, c->GetCaption()) &&
          !(managed_ && StrContainsText(search, c->GetName().View())))
        continue;
      AddRow(c);
    }
  }

  void WriteRow(void* row, int32_t pos, int flag) override {
    (void)pos, (void)flag;
    auto* prep = static_cast<TNodGrphPrep*>(row);
    THTMLBuffer* page = Buffer();
    WriteRowStart();
    if (managed_) {
      // Moving changes the folder: the links carry the session's token.
      const page_access::TTokenInQuery token(*page);
      // Arguments 4 and 5 are the two moves that ApplyPrepActions carries out. The token object
      // lives only to the end of this block, which is why the copy link below adds the token
      // itself.
      HtmlMoveUpDownCell(*page, prep, folder_, 4, 5);
    }
    page->WritePopupLinkCell(prep, kPrepArgGraph, 2, {}, {}, prep->GetName().Str(),
                             prep->IconID(), prep->LabelID(), 1040, 768, true, true);
    if (managed_) page->WriteToolLinkCell(prep, kPrepArgEdit, {}, kPicEdit, kTextEdit, {});
    HtmlTextTd(*page, prep->GetCaption());
    if (managed_) {
      HtmlTextTd(*page, prep->GetName().Str());
      // Argument 7 is the copy in ApplyPrepActions, which finds its source by "ITEM".
      page->WriteToolLinkCell(folder_, 7, {}, kPicDuplicate, kTextDuplicate,
                              QueryPair("ITEM", prep->WebPath()) + page_access::LinkToken(*page));
      page->WriteDeleteCell(prep);
    }
    page->WriteMarkup("</tr>");
  }

 private:
  TNodGraphFolder* folder_;
  bool managed_;
};

}  // namespace

void WriteGraphFolderTraceGrid(THTMLBuffer& page, TNodGraphFolder& folder) {
  // Freed with the page's controls.
  auto* grid = new THTMLGridGraphFolder(&page, &folder);
  grid->EnableSearch();
  page.TBuffer::Clear();
  // The columns come from the preferences, so this has to happen before the grid is prepared.
  grid->ApplyPrefs(folder.TracePrefs());
  if (page.UserLevel >= 3) {
    if (TNodPropGridPref* pref = folder.TracePrefs())
      page.AddTitleButton(pref->IconID(), NodClassLabel(pref->Class()),
                          page.WindowOpenScript(pref, 0, false, 500, 300, "PrefTraces", {}));
  }
  // Must precede BeginForm, whose title shows the number of rows.
  grid->Prepare();
  uint64_t actions = ActionBit(kActionRefresh) | ActionBit(kActionPrint);
  // Offered from the same level at which the id cells become input fields.
  if (page.UserLevel >= 3) actions |= ActionBit(kActionEnable);
  page.BeginForm(Lang(kTextHistories) + " (" + IntToText(grid->RowCount()) + ")", kPicHistory,
                 false, true, actions, kGraphFolderArgTraces, &folder);
  grid->Render();
}

void WriteGraphFolderPrepGrid(THTMLBuffer& page, TNodGraphFolder& folder, bool managed,
                              uint64_t actions) {
  auto* grid = new THTMLGridGrphPrep(&page, &folder, managed);
  grid->EnableSearch();
  page.TBuffer::Clear();
  grid->Prepare();
  // A folder without a label of its own is titled by its kind, not its path.
  const std::string title =
      folder.CaptionNode() != nullptr ? folder.GetCaption() : NodClassLabel(folder.Class());
  // The form carries the argument of the list being shown, so that what is sent from it comes back
  // to the same list, managed or plain.
  page.BeginForm(title, folder.IconID(), false, true, actions,
                 managed ? kGraphFolderArgPrepsManaged : kGraphFolderArgPreps, &folder);
  grid->WriteFilterBar();
  grid->Render();
}
